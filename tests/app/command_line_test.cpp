// The command line's numbers: every numeric option of sim and play takes a plain decimal within its range and
// refuses anything else with one short line before anything runs; what it takes is what the run uses.
#include "support/command_line.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "app/commands.h"
#include "support/test_world.h"

namespace {

int RunCli(const std::vector<std::string>& args, std::string& out, std::string& err) {
  return test::RunCli(args, &out, &err);
}

// `command` runs the fixture scene "second"; `options` follow it.
std::vector<std::string> Args(const std::string& command, const std::vector<std::string>& options) {
  std::vector<std::string> args{command, "1", "--assets", test::Fixture("assets")};
  args.insert(args.end(), options.begin(), options.end());
  return args;
}

TEST(CommandLineNumbers, AnythingButAPlainDecimalInRangeIsRefusedWithOneShortLine) {
  struct Case {
    const char* command;
    std::vector<std::string> options;
    std::string says;
  };
  const std::string longNumber(100, '7');
  const Case cases[] = {
      // Whole numbers: decimal digits only.
      {"sim", {"--frames", "abc"}, "--frames: not a whole number: abc"},
      {"sim", {"--frames", "0x10"}, "--frames: not a whole number: 0x10"},  // not 16
      {"sim", {"--frames", "1e3"}, "--frames: not a whole number: 1e3"},
      {"sim", {"--frames", "16.0"}, "--frames: not a whole number: 16.0"},
      {"sim", {"--frames", "+5"}, "--frames: not a whole number: +5"},
      {"sim", {"--frames", " 5"}, "--frames: not a whole number:  5"},
      {"sim", {"--frames", ""}, "--frames: not a whole number: \"\""},
      {"sim", {"--frames", "1\n2"}, "--frames: not a whole number: 1\\x0a2"},  // still one line
      {"sim", {"--frames", "-1"}, "--frames: out of range (0 to 2147483647): -1"},
      {"sim", {"--frames", "2147483648"}, "--frames: out of range (0 to 2147483647): 2147483648"},
      {"sim",
       {"--frames", longNumber},
       "--frames: out of range (0 to 2147483647): " + longNumber.substr(0, 40) + "..."},
      {"sim", {"--seed", ""}, "--seed: not a whole number: \"\""},
      {"sim", {"--seed", "0x10"}, "--seed: not a whole number: 0x10"},
      {"sim", {"--seed", "1.5"}, "--seed: not a whole number: 1.5"},
      {"sim", {"--seed", "-1"}, "--seed: out of range (0 to 18446744073709551615): -1"},
      {"sim",
       {"--seed", "18446744073709551616"},
       "--seed: out of range (0 to 18446744073709551615): 18446744073709551616"},
      // The real delta of a headless frame: a finite number, more than 0 and at most a second.
      {"sim", {"--dt", "nan"}, "--dt: not a finite number: nan"},
      {"sim", {"--dt", "inf"}, "--dt: not a finite number: inf"},
      {"sim", {"--dt", "-infinity"}, "--dt: not a finite number: -infinity"},
      {"sim", {"--dt", "0"}, "--dt: out of range (more than 0, at most 1): 0"},
      {"sim", {"--dt", "-0"}, "--dt: out of range (more than 0, at most 1): -0"},
      {"sim", {"--dt", "-0.5"}, "--dt: out of range (more than 0, at most 1): -0.5"},
      {"sim", {"--dt", "1.5"}, "--dt: out of range (more than 0, at most 1): 1.5"},
      {"sim", {"--dt", "1e999"}, "--dt: out of range (more than 0, at most 1): 1e999"},
      {"sim", {"--dt", "0x1p-2"}, "--dt: not a number: 0x1p-2"},
      {"sim", {"--dt", "0.5s"}, "--dt: not a number: 0.5s"},
      {"sim", {"--dt", ""}, "--dt: not a number: \"\""},
      {"play", {"--dt", "nan"}, "--dt: not a finite number: nan"},
      {"play", {"--dt", "2"}, "--dt: out of range (more than 0, at most 1): 2"},
      // play reads the options it shares with sim the same way, and its window size side by side.
      {"play", {"--frames", "abc"}, "--frames: not a whole number: abc"},
      {"play", {"--seed", "0x10"}, "--seed: not a whole number: 0x10"},
      {"play", {"--window", "540"}, "--window: not WIDTHxHEIGHT (such as 540x960): 540"},
      {"play", {"--window", "0x10"}, "--window: width out of range (64 to 16384) in WIDTHxHEIGHT: 0x10"},
      {"play",
       {"--window", "540x99999999999"},
       "--window: height out of range (64 to 16384) in WIDTHxHEIGHT: 540x99999999999"},
      {"play", {"--window", "+540x960"}, "--window: width not a whole number in WIDTHxHEIGHT: +540x960"},
      {"play", {"--window", "540x 960"}, "--window: height not a whole number in WIDTHxHEIGHT: 540x 960"},
      // The autoplayer's reaction time is more than 0 seconds, its spread 0 pixels or more.
      {"sim",
       {"--autoplay-reaction", "0"},
       "--autoplay-reaction: out of range (more than 0, at most 1000000): 0"},
      {"sim",
       {"--autoplay-reaction", "-0.15"},
       "--autoplay-reaction: out of range (more than 0, at most 1000000): -0.15"},
      {"sim", {"--autoplay-reaction", "abc"}, "--autoplay-reaction: not a number: abc"},
      {"play", {"--autoplay-reaction", "nan"}, "--autoplay-reaction: not a finite number: nan"},
      {"play", {"--autoplay-reaction", "0.15s"}, "--autoplay-reaction: not a number: 0.15s"},
      {"sim", {"--autoplay-spread", "-1"}, "--autoplay-spread: out of range (0 to 1000000): -1"},
      {"play", {"--autoplay-spread", "1e7"}, "--autoplay-spread: out of range (0 to 1000000): 1e7"},
      {"sim", {"--autoplay-spread", "5px"}, "--autoplay-spread: not a number: 5px"},
  };
  for (const Case& c : cases) {
    const std::vector<std::string> args = Args(c.command, c.options);
    SCOPED_TRACE(std::string(c.command) + " " + c.options[0] + " '" + c.options[1] + "'");
    std::string out, err;
    EXPECT_EQ(RunCli(args, out, err), 2);
    EXPECT_EQ(err, c.says + "\n");
    EXPECT_EQ(out, "");  // nothing ran
  }
}

TEST(CommandLineNumbers, TheValueGivenIsTheValueUsed) {
  struct Case {
    std::vector<std::string> options;
    std::string says;
  };
  const Case cases[] = {
      {{"--frames", "010"}, "ran 10 frames: 0.166667 s real"},  // decimal, not octal
      {{"--frames", "0"}, "ran 0 frames: 0 s real"},
      // Above the wall clock's cap of a third of a second: a headless run takes the delta as it is.
      {{"--frames", "2", "--dt", "0.4"}, "ran 2 frames: 0.8 s real, 0.8 s game time"},
      {{"--frames", "3", "--dt", "1"}, "ran 3 frames: 3 s real"},
      {{"--frames", "4", "--dt", "1e-3"}, "ran 4 frames: 0.004 s real"},
      {{"--frames", "1", "--seed", "18446744073709551615"}, "ran 1 frames"},
      {{"--frames", "1", "--autoplay", "--autoplay-reaction", "1e-3", "--autoplay-spread", "0"},
       "ran 1 frames"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.options[1]);
    std::string out, err;
    EXPECT_EQ(RunCli(Args("sim", c.options), out, err), 0) << out << err;
    EXPECT_NE(out.find(c.says), std::string::npos) << out;
  }
}

}  // namespace
