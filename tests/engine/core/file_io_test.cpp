// Whole-file reads refuse what is not a regular file or is too large, without blocking; outputs refuse
// devices and pipes and report a write that fails.
#include "engine/core/file_io.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "support/temp_folder.h"
#include "support/unprivileged.h"

namespace engine {
namespace {

using Status = FileRead::Status;

TEST(FileIo, ReadsOnlyRegularFilesWithinTheCap) {
  test::TempFolder dir;
  test::WriteBytes(dir / "small.json", "{}");
  test::WriteBytes(dir / "big.json", std::string(2000, 'x'));
  ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0600), 0);
  struct Case {
    std::string path;
    Status status;
  };
  const Case cases[] = {
      {dir / "small.json", Status::kOk},
      {dir / "big.json", Status::kTooLarge},
      {dir / "missing.json", Status::kMissing},
      {dir / "small.json/below", Status::kMissing},
      {dir.Path(), Status::kNotRegular},
      {dir / "pipe", Status::kNotRegular},  // would block forever if opened for a blocking read
      {"/dev/zero", Status::kNotRegular},   // would read until memory runs out
      {"/dev/null", Status::kNotRegular},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    const FileRead read = ReadRegularFile(c.path, 1000);
    EXPECT_EQ(read.status, c.status) << read.error;
    if (c.status != Status::kOk) {
      EXPECT_FALSE(read.error.empty());
    }
  }
  EXPECT_EQ(ReadRegularFile(dir / "small.json", 1000).text, "{}");
}

TEST(FileIo, AFileWithoutReadPermissionIsUnreadableNotMissing) {
  test::TempFolder dir;
  ASSERT_EQ(::chmod(dir.Path().c_str(), 0755), 0);  // the folder itself stays open to everyone
  test::WriteBytes(dir / "locked.json", "{}");
  ASSERT_EQ(::chmod((dir / "locked.json").c_str(), 0), 0);
  EXPECT_TRUE(test::AsUnprivilegedUser(
      [&] { return ReadRegularFile(dir / "locked.json", 1000).status == Status::kUnreadable; }));
}

TEST(FileIo, OutputsAreRegularFilesNewFilesOrStandardOutput) {
  test::TempFolder dir;
  ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0600), 0);
  std::string error;
  OutputFile out;
  EXPECT_TRUE(out.Open(dir / "new.jsonl", error)) << error;
  EXPECT_TRUE(out.Write("line\n"));
  EXPECT_TRUE(out.Close());
  EXPECT_EQ(test::ReadBytes(dir / "new.jsonl"), "line\n");
  EXPECT_TRUE(out.Open("-", error));
  EXPECT_TRUE(out.Close());
  for (const std::string& bad : {dir / "pipe", dir.Path(), std::string("/dev/null"), dir / "no/such/dir/f"}) {
    SCOPED_TRACE(bad);
    error.clear();
    EXPECT_FALSE(out.Open(bad, error));
    EXPECT_FALSE(error.empty());
  }
}

TEST(FileIo, AWriteToAFullDeviceFailsWithItsReason) {
  // /dev/full is a device, so it is refused at open: the check that matters for a full disk is Close's.
  std::string error;
  OutputFile out;
  EXPECT_FALSE(out.Open("/dev/full", error));
  EXPECT_NE(error.find("not a regular file"), std::string::npos) << error;
}

}  // namespace
}  // namespace engine
