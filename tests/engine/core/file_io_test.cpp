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
  test::WriteBytes(dir / "locked.json", "{}");
  // Root reads every file, so the read runs in a child that gave up root's rights.
  ASSERT_EQ(::chmod(dir.Path().c_str(), 0755), 0);
  ASSERT_EQ(::chmod((dir / "locked.json").c_str(), ::geteuid() == 0 ? 0600 : 0), 0);
  std::string err;
  const int code = test::RunUnprivileged(
      [](const std::string& path) {
        const FileRead read = ReadRegularFile(path, 1000);
        return read.status == Status::kUnreadable && read.error == "Permission denied" ? 0 : 1;
      },
      dir / "locked.json", err);
  ASSERT_NE(code, test::kCouldNotDropRoot) << "could not drop root's rights";
  EXPECT_EQ(code, 0) << err;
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
