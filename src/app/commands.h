// The command line: play (in a window, headless without a display), sim, check and fields.
// Each command is a function so that tests can run it without a process.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace railshot {

/// Runs the program with `args` (without the program name); returns the exit code.
int RunCommandLine(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

/// `railshot check FILE...`: 0 when every file is sound.
int CheckFiles(const std::vector<std::string>& files, const std::string& assetsDir, std::ostream& out);
/// `railshot fields`: every component type with its fields and operations.
void PrintFields(std::ostream& out, bool asJson);

}  // namespace railshot
