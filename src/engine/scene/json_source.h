// Parsing JSON asset text: comments, byte-order marks, duplicate keys, where each syntax error is, and
// messages that stay on one line. Reading files and what the data means are the asset reader's.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/core/json.h"
#include "engine/core/load_error.h"
#include "engine/core/printable_text.h"

namespace engine {

/// Deepest nesting of arrays and objects a file may have: no file can exhaust the stack of the code that
/// walks it.
inline constexpr int kMaxJsonDepth = 200;

/// Parses `text` (comments allowed, a leading UTF-8 byte-order mark skipped); on a syntax error, a number out
/// of range, too deep a nesting or a key given twice in one object appends the problem with line and column
/// and returns false, leaving `out` alone.
bool ParseJsonText(const std::string& file, const std::string& text, Json& out,
                   std::vector<LoadError>& errors);

/// A key as it appears in a JSON path, with '~' and '/' escaped ("a/b" becomes "a~1b").
std::string EscapeJsonPathKey(std::string_view key);

}  // namespace engine
