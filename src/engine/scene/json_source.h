// Parsing JSON scene data with comments, reporting syntax errors with line and column.
// What the parsed data means is for the loader to judge.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/core/json.h"
#include "engine/core/load_error.h"

namespace engine {

/// Parses `text` (comments allowed); on a syntax error appends it with line and column and returns false.
bool ParseJsonText(const std::string& file, const std::string& text, Json& out,
                   std::vector<LoadError>& errors);
/// A key as it appears in a JSON path, with '~' and '/' escaped ("a/b" becomes "a~1b").
std::string EscapeJsonPathKey(std::string_view key);
/// Reads and parses a file; a missing file is reported as an error.
bool ParseJsonFile(const std::string& file, Json& out, std::vector<LoadError>& errors);

}  // namespace engine
