// Running the program's command line inside a test, reading the JSON-lines files a run writes, and skipping
// a windowed test where no window can open.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/commands.h"
#include "engine/core/json.h"

namespace test {

/// Runs `railshot ARGS...`; returns the exit code and, when asked, what it printed.
inline int RunCli(const std::vector<std::string>& args, std::string* out = nullptr,
                  std::string* err = nullptr) {
  std::ostringstream o, e;
  const int code = railshot::RunCommandLine(args, o, e);
  if (out) *out = o.str();
  if (err) *err = e.str();
  return code;
}

/// Every line of a text file.
inline std::vector<std::string> ReadLines(const std::string& path) {
  std::ifstream in(path);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

/// Every non-empty line of a JSON-lines file (a trace, the analytics file), parsed.
inline std::vector<engine::Json> ReadJsonLines(const std::string& path) {
  std::vector<engine::Json> lines;
  for (const std::string& line : ReadLines(path)) {
    if (!line.empty()) lines.push_back(engine::Json::parse(line));
  }
  return lines;
}

/// True when a windowed run's output says that no window could open (no display, no GL).
inline bool NoWindow(const std::string& output) {
  return output.find("cannot open a window") != std::string::npos;
}

}  // namespace test

/// Skips the test when a windowed run printed `output` without getting a window.
#define SKIP_WITHOUT_WINDOW(output) \
  if (test::NoWindow(output)) GTEST_SKIP() << (output)
