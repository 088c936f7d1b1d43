// Writing the fields of a trace line straight into its kept text, spelled exactly as the JSON serializer
// spells the same values. Which line is written when, and where it goes, is the trace's.
#include "engine/core/trace_fields.h"

#include <algorithm>
#include <cstddef>
#include <memory>
#include <string>

#include "engine/core/transform.h"

namespace engine {

namespace {

constexpr std::size_t kNone = static_cast<std::size_t>(-1);
constexpr std::size_t kTextRoom = 1024;
constexpr std::size_t kPathRoom = 256;
constexpr std::size_t kFieldRoom = 16;

// How a string is written: plain ASCII as it is, other ASCII with the serializer's escapes; anything beyond
// ASCII goes through the serializer itself, which also refuses broken UTF-8 as it always has.
enum class Spelling { kPlain, kEscaped, kSerialized };

Spelling SpellingOf(std::string_view text) {
  Spelling s = Spelling::kPlain;
  for (const char c : text) {
    const auto u = static_cast<unsigned char>(c);
    if (u >= 0x80) return Spelling::kSerialized;
    if (c == '"' || c == '\\' || u < 0x20) s = Spelling::kEscaped;
  }
  return s;
}

// Escapes as the serializer does: the short forms it has, \u00xx (lower-case) for other control characters.
void Escaped(std::string& out, std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  for (const char c : text) {
    switch (c) {
      case '\b':
        out += "\\b";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\f':
        out += "\\f";
        break;
      case '\r':
        out += "\\r";
        break;
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      default:
        if (static_cast<unsigned char>(c) < 0x20) {
          out += "\\u00";
          out += kHex[(static_cast<unsigned char>(c) >> 4) & 0xF];
          out += kHex[static_cast<unsigned char>(c) & 0xF];
        } else {
          out += c;
        }
    }
  }
}

void Quoted(TraceLine& line, std::string_view text) {
  switch (SpellingOf(text)) {
    case Spelling::kPlain:
      line.text += '"';
      line.text += text;
      line.text += '"';
      break;
    case Spelling::kEscaped:
      line.text += '"';
      Escaped(line.text, text);
      line.text += '"';
      break;
    case Spelling::kSerialized:
      line.Value(Json(text));
      break;
  }
}

}  // namespace

TraceLine::TraceLine()
    : serializer(std::make_shared<nlohmann::detail::output_string_adapter<char>>(text), ' ',
                 Json::error_handler_t::strict) {
  text.reserve(kTextRoom);
  path.reserve(kPathRoom);
  fields.reserve(kFieldRoom);
}

void TraceFields::BeginField(std::string_view key) {
  std::string& text = line_.text;
  const std::size_t start = text.size();
  text += ',';
  Quoted(line_, key);
  const std::string_view written = std::string_view(text).substr(start + 1);
  line_.again = kNone;
  for (std::size_t i = 0; i < line_.fields.size() && line_.again == kNone; ++i) {
    const TraceLine::Placed& f = line_.fields[i];
    if (std::string_view(text).substr(f.keyBegin, f.keyEnd - f.keyBegin) == written) line_.again = i;
  }
  if (line_.again == kNone) {
    line_.fields.push_back({start + 1, text.size(), 0});
    text += ':';
    return;
  }
  // Only the new value is written, at the end; EndField moves it to where the key was first set.
  text.resize(start);
  line_.againValue = start;
}

void TraceFields::EndField() {
  std::string& text = line_.text;
  if (line_.again == kNone) {
    line_.fields.back().valueEnd = text.size();
    return;
  }
  TraceLine::Placed& first = line_.fields[line_.again];
  const std::size_t oldBegin = first.keyEnd + 1;
  const std::size_t oldSize = first.valueEnd - oldBegin;
  const std::size_t newSize = text.size() - line_.againValue;
  text.erase(oldBegin, oldSize);
  const auto at = text.begin() + static_cast<std::ptrdiff_t>(oldBegin);
  std::rotate(at, text.end() - static_cast<std::ptrdiff_t>(newSize), text.end());
  first.valueEnd = oldBegin + newSize;
  for (std::size_t i = line_.again + 1; i < line_.fields.size(); ++i) {
    TraceLine::Placed& f = line_.fields[i];
    f.keyBegin = f.keyBegin - oldSize + newSize;
    f.keyEnd = f.keyEnd - oldSize + newSize;
    f.valueEnd = f.valueEnd - oldSize + newSize;
  }
}

void TraceFields::Merge(const Json& object) {
  if (!object.is_object()) return;
  for (const auto& [key, value] : object.get_ref<const Json::object_t&>()) (*this)[key] = value;
}

void TraceFields::PutBool(bool value) { line_.text += value ? "true" : "false"; }
void TraceFields::PutSigned(int64_t value) { line_.Value(Json(value)); }
void TraceFields::PutUnsigned(uint64_t value) { line_.Value(Json(value)); }
void TraceFields::PutDouble(double value) { line_.Value(Json(value)); }
void TraceFields::PutNull() { line_.text += "null"; }
void TraceFields::PutJson(const Json& value) { line_.Value(value); }
void TraceFields::PutString(std::string_view text) { Quoted(line_, text); }

void TraceFields::PutFloats(const float* values, int count) {
  BeginList();
  for (int i = 0; i < count; ++i) {
    NextInList();
    line_.Value(FloatJson(values[i]));
  }
  EndList();
}

void TraceFields::PutPath(const Transform* transform) {
  if (!transform) {
    PutNull();
    return;
  }
  line_.path.clear();
  transform->AppendPath(line_.path);
  Quoted(line_, line_.path);
}

void TraceFields::BeginList() { line_.text += '['; }
// No element ends in '[' (an empty list ends in ']'), so a '[' last means the list has none yet.
void TraceFields::NextInList() {
  if (line_.text.back() != '[') line_.text += ',';
}
void TraceFields::EndList() { line_.text += ']'; }

}  // namespace engine
