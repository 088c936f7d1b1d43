// Watches sampled while a shipped level plays: each sample writes one line per watch, and once the trace's
// buffers have grown a sample of the usual kinds (numbers, transforms, the clock, events, the mixer)
// allocates nothing. What a watch name means is the watcher's own; these only count lines and allocations.
#include "engine/scene/watch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

#include "app/allocation_counter.h"
#include "engine/core/file_io.h"
#include "engine/core/trace.h"
#include "support/command_line.h"
#include "support/temp_folder.h"
#include "support/test_world.h"

namespace {

TEST(Watch, SamplesOfTheUsualKindsAllocateNothing) {
  test::TestWorld w;
  ASSERT_TRUE(w.Load("level1")) << w.Errors();
  test::TempFolder tmp;
  engine::OutputFile file;
  std::string error;
  ASSERT_TRUE(file.Open(tmp / "trace.jsonl", error)) << error;
  w->trace().SetOutputFile(&file);
  const std::vector<std::string> names = {
      "/Player:PathMover._distance",  "/Player:transform.position", "time.scale",
      "event:Game.OnStartGameAction", "audio.MusicLowCutoff",
      "/Nobody:transform.position",  // an object that is not there: null
  };
  engine::Watcher watcher;
  for (const std::string& name : names) ASSERT_EQ(watcher.Add(name), "") << name;

  constexpr int kWarm = 3;
  constexpr int kSamples = 60;
  for (int i = 0; i < kWarm; ++i) {
    w.Step();
    watcher.Sample(w.world());
  }
  uint64_t allocations = 0;
  for (int i = 0; i < kSamples; ++i) {
    w.Step();
    const uint64_t before = railshot::AllocationsOnThisThread();
    watcher.Sample(w.world());
    allocations += railshot::AllocationsOnThisThread() - before;
  }
  EXPECT_EQ(allocations, 0u);

  w->trace().SetOutputFile(nullptr);
  ASSERT_TRUE(file.Close());
  const std::vector<std::string> lines = test::ReadLines(tmp / "trace.jsonl");
  const auto watched = std::count_if(lines.begin(), lines.end(),
                                     [](const std::string& l) { return l.find(R"("watch":)") != l.npos; });
  EXPECT_EQ(watched, static_cast<std::ptrdiff_t>(names.size()) * (kWarm + kSamples));
  EXPECT_NE(lines.back().find(R"("watch":"/Nobody:transform.position","v":null)"), std::string::npos)
      << lines.back();
}

}  // namespace
