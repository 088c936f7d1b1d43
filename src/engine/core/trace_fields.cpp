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

// How a string is written: plain ASCII as it is, other text with the serializer's escapes (well-formed UTF-8
// goes through byte for byte, as the serializer writes it); broken UTF-8 goes through the serializer itself,
// which refuses it as it always has.
enum class Spelling { kPlain, kEscaped, kSerialized };

// The length of the well-formed UTF-8 sequence that starts `text` (its first byte beyond ASCII), or 0 when
// it is broken: no overlong forms, no surrogates, nothing past U+10FFFF.
std::size_t Utf8Sequence(std::string_view text) {
  const auto at = [&text](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = at(0);
  std::size_t length = 0;
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  if (text.size() < length) return 0;
  if (at(1) < low || at(1) > high) return 0;
  for (std::size_t i = 2; i < length; ++i) {
    if (at(i) < 0x80 || at(i) > 0xBF) return 0;
  }
  return length;
}

Spelling SpellingOf(std::string_view text) {
  Spelling s = Spelling::kPlain;
  for (std::size_t i = 0; i < text.size();) {
    const char c = text[i];
    const auto u = static_cast<unsigned char>(c);
    if (u >= 0x80) {
      const std::size_t length = Utf8Sequence(text.substr(i));
      if (length == 0) return Spelling::kSerialized;
      s = Spelling::kEscaped;
      i += length;
      continue;
    }
    if (c == '"' || c == '\\' || u < 0x20) s = Spelling::kEscaped;
    ++i;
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
        // Bytes beyond ASCII are only ever met in well-formed UTF-8 here: they go through as they are.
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

void TraceValue::PutBool(bool value) { line_.text += value ? "true" : "false"; }
void TraceValue::PutSigned(int64_t value) { line_.Value(Json(value)); }
void TraceValue::PutUnsigned(uint64_t value) { line_.Value(Json(value)); }
void TraceValue::PutDouble(double value) { line_.Value(Json(value)); }
void TraceValue::Null() { line_.text += "null"; }
void TraceValue::PutJson(const Json& value) { line_.Value(value); }
void TraceValue::PutString(std::string_view text) { Quoted(line_, text); }
void TraceValue::Float(float value) { line_.Value(FloatJson(value)); }

void TraceValue::Floats(const float* values, int count) {
  BeginList();
  for (int i = 0; i < count; ++i) {
    NextInList();
    Float(values[i]);
  }
  EndList();
}

void TraceValue::PutPath(const Transform* transform) {
  if (!transform) {
    Null();
    return;
  }
  line_.path.clear();
  transform->AppendPath(line_.path);
  Quoted(line_, line_.path);
}

void TraceValue::BeginList() { line_.text += '['; }
// No element ends in '[' (an empty list ends in ']'), so a '[' last means the list has none yet.
void TraceValue::NextInList() {
  if (line_.text.back() != '[') line_.text += ',';
}
void TraceValue::EndList() { line_.text += ']'; }

void TraceValue::BeginObject() { line_.text += '{'; }
// As with lists: no value ends in '{', so a '{' last means the object has no key yet.
void TraceValue::Key(std::string_view key) {
  if (line_.text.back() != '{') line_.text += ',';
  Quoted(line_, key);
  line_.text += ':';
}
void TraceValue::EndObject() { line_.text += '}'; }

}  // namespace engine
