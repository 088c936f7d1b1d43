// JSON parsing for scene data: comments, line and column of syntax errors, and a nesting limit so that no
// file can exhaust the stack of the code that walks it.
#include "engine/scene/json_source.h"

#include <stdexcept>

#include "engine/scene/scene_list.h"

namespace engine {
namespace {

constexpr int kMaxDepth = 200;

struct TooDeep : std::runtime_error {
  explicit TooDeep(std::size_t at) : std::runtime_error("nesting too deep"), byte(at) {}
  std::size_t byte;
};

void LineColumn(const std::string& text, std::size_t byte, int& line, int& column) {
  line = 1;
  column = 1;
  for (std::size_t i = 0; i < byte && i < text.size(); ++i) {
    if (text[i] == '\n') {
      ++line;
      column = 1;
    } else {
      ++column;
    }
  }
}

std::string CleanMessage(const std::string& what) {
  // "[json.exception.parse_error.101] parse error at line 1, column 5: syntax error ..." -> "syntax error
  // ..."
  const std::size_t colon = what.find(": ", what.find("column"));
  return colon == std::string::npos ? what : what.substr(colon + 2);
}

}  // namespace

bool ParseJsonText(const std::string& file, const std::string& text, Json& out,
                   std::vector<LoadError>& errors) {
  try {
    Json::parser_callback_t guard = [](int depth, Json::parse_event_t, Json&) {
      if (depth > kMaxDepth) throw TooDeep(0);
      return true;
    };
    out = Json::parse(text, guard, /*allow_exceptions=*/true, /*ignore_comments=*/true);
    return true;
  } catch (const Json::parse_error& e) {
    LoadError err{file, "", "", "", "", CleanMessage(e.what())};
    LineColumn(text, e.byte > 0 ? e.byte - 1 : 0, err.line, err.column);
    errors.push_back(std::move(err));
  } catch (const TooDeep&) {
    errors.push_back({file, "", "", "", "", "nesting deeper than " + std::to_string(kMaxDepth) + " levels"});
  } catch (const std::exception& e) {
    errors.push_back({file, "", "", "", "", e.what()});
  }
  return false;
}

std::string EscapeJsonPathKey(std::string_view key) {
  std::string out;
  for (char c : key) {
    if (c == '~') {
      out += "~0";
    } else if (c == '/') {
      out += "~1";
    } else {
      out += c;
    }
  }
  return out;
}

bool ParseJsonFile(const std::string& file, Json& out, std::vector<LoadError>& errors) {
  std::string text;
  if (!ReadTextFile(file, text)) {
    errors.push_back({file, "", "", "", "", "cannot read the file"});
    return false;
  }
  return ParseJsonText(file, text, out, errors);
}

std::string LoadError::ToString() const {
  std::string s = file;
  // Appended piece by piece: g++ 12 warns falsely (-Wrestrict) on chains of operator+ when optimising.
  if (line > 0) {
    s += ':';
    s += std::to_string(line);
    if (column > 0) {
      s += ':';
      s += std::to_string(column);
    }
  }
  if (!jsonPath.empty()) {
    s += ": ";
    s += jsonPath;
  }
  if (!objectPath.empty()) {
    s += ": object ";
    s += objectPath;
  }
  if (!component.empty())
    s += ": " + component + (field.empty() ? "" : "." + field);
  else if (!field.empty())
    s += ": " + field;
  return s + ": " + message;
}

}  // namespace engine
