// The test program: registers the game's component types, then runs every test.
// Test-only component types register themselves in their own test files.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>

#include "app/sim_runner.h"
#include "engine/analytics/analytics_reporter.h"
#include "engine/store/pref_store.h"
#include "engine/store/settings.h"
#include "support/probe.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  // Tests never touch the player's own data folder.
  const std::string scratch = ::testing::TempDir() + "/railshot-tests-" + std::to_string(::getpid());
  // Whatever defaults to the data folder (play, the bare command) finds this one instead.
  ::setenv("XDG_DATA_HOME", (scratch + "/data").c_str(), 1);
  engine::SetPrefsFile(scratch + "/prefs.json");
  engine::SetSettingsFile(scratch + "/settings.json");
  engine::AnalyticsService().SetSink(
      std::make_unique<engine::JsonLinesFileSink>(scratch + "/analytics.jsonl"));
  railshot::RegisterAll();
  test::RegisterTestComponents();
  return RUN_ALL_TESTS();
}
