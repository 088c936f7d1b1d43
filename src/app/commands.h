// The command line: play (in a window, headless without a display), sim, check and fields.
// Each command is a function so that tests can run it without a process.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace railshot {

/// Runs the program with `args` (without the program name); returns the exit code.
int RunCommandLine(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

/// `railshot check [--kind KIND] FILE...`: each file checked as `kind`, or else as the kind its place says;
/// 0 when every file is sound, 2 for a kind that does not exist.
int CheckFiles(const std::vector<std::string>& files, const std::string& assetsDir, std::ostream& out,
               const std::string& kind = "");
/// `railshot fields`: every component type with its fields and operations.
void PrintFields(std::ostream& out, bool asJson);

}  // namespace railshot
