// The test program: registers the game's component types, then runs every test.
// Test-only component types register themselves in their own test files.
#include <gtest/gtest.h>

#include "app/sim_runner.h"
#include "support/probe.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  railshot::RegisterAll();
  test::RegisterTestComponents();
  return RUN_ALL_TESTS();
}
