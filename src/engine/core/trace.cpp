// Formatting and counting of trace lines, written straight into buffers that live as long as the trace.
// The content of each event belongs to the component that raises it.
#include "engine/core/trace.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string>

#include "engine/core/file_io.h"
#include "engine/core/game_object.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"

namespace engine {

namespace {
constexpr std::size_t kTextRoom = 1024;
constexpr std::size_t kPathRoom = 256;
constexpr std::size_t kFieldRoom = 16;
}  // namespace

Json FloatJson(float f) {
  if (!std::isfinite(f)) return nullptr;
  char buf[32];
  auto res = std::to_chars(buf, buf + sizeof(buf) - 1, f);
  *res.ptr = 0;
  return std::strtod(buf, nullptr);
}

// A line being written: its text, the parser library's own serializer (which writes every value exactly as
// Json::dump() would, without the new string dump() returns) writing into it, room to spell a path in, and
// where each field's key and value sit, for a key set twice. All of it is kept from line to line.
struct TraceLine {
  // Room for the longest lines and paths a level writes, taken once: the first of them allocates nothing.
  TraceLine()
      : serializer(std::make_shared<nlohmann::detail::output_string_adapter<char>>(text), ' ',
                   Json::error_handler_t::strict) {
    text.reserve(kTextRoom);
    path.reserve(kPathRoom);
    fields.reserve(kFieldRoom);
  }

  void Value(const Json& value) { serializer.dump(value, false, false, 0); }

  // A field as written: `"key"` from keyBegin to keyEnd, then ':' and the value up to valueEnd.
  struct Placed {
    std::size_t keyBegin;
    std::size_t keyEnd;
    std::size_t valueEnd;
  };

  std::string text;
  nlohmann::detail::serializer<Json> serializer;
  std::string path;
  std::vector<Placed> fields;
  std::size_t again = 0;       // the field whose key the one being written repeats, or kNone
  std::size_t againValue = 0;  // where that repeat's new value begins
};

namespace {

constexpr std::size_t kNone = static_cast<std::size_t>(-1);
constexpr std::size_t kNameRoom = 8192;
constexpr std::size_t kNamesCounted = 256;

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

// The names from the root down, each after a '/', as Transform::Path() spells them.
void AppendPath(const Transform& t, std::string& out) {
  if (const Transform* parent = t.Parent()) AppendPath(*parent, out);
  out += '/';
  out += t.gameObject().Name();
}

}  // namespace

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
  AppendPath(*transform, line_.path);
  Quoted(line_, line_.path);
}

void TraceFields::BeginList() { line_.text += '['; }
// No element ends in '[' (an empty list ends in ']'), so a '[' last means the list has none yet.
void TraceFields::NextInList() {
  if (line_.text.back() != '[') line_.text += ',';
}
void TraceFields::EndList() { line_.text += ']'; }

Trace::Trace() : names_(std::make_unique<char[]>(kNameRoom)) {
  counts_.reserve(kNamesCounted);
  lines_.push_back(std::make_unique<TraceLine>());
}

Trace::~Trace() = default;

double Trace::Stamp(double seconds) { return std::round(seconds * 1e6) / 1e6; }

void Trace::Count(std::string_view name) {
  const auto it = std::lower_bound(counts_.begin(), counts_.end(), name,
                                   [](const Counted& c, std::string_view n) { return c.name < n; });
  if (it != counts_.end() && it->name == name) {
    ++it->count;
    return;
  }
  char* kept = nullptr;
  if (namesUsed_ + name.size() <= kNameRoom) {
    kept = names_.get() + namesUsed_;
    namesUsed_ += name.size();
  } else {
    moreNames_.push_back(std::make_unique<char[]>(name.size() + 1));
    kept = moreNames_.back().get();
  }
  std::copy(name.begin(), name.end(), kept);
  counts_.insert(it, Counted{std::string_view(kept, name.size()), 1});
}

std::map<std::string, uint64_t, std::less<>> Trace::Counts() const {
  std::map<std::string, uint64_t, std::less<>> out;
  for (const Counted& c : counts_) out.emplace(std::string(c.name), c.count);
  return out;
}

Json& Trace::StartPayload() {
  // Clearing keeps the object and its room for keys: a payload of numbers under short keys allocates nothing.
  if (payload_.is_object()) {
    payload_.clear();
  } else {
    payload_ = Json::object();
  }
  return payload_;
}

TraceLine& Trace::BeginLine() {
  const auto depth = static_cast<std::size_t>(depth_);
  while (lines_.size() <= depth) lines_.push_back(std::make_unique<TraceLine>());
  TraceLine& line = *lines_[depth];
  std::string& text = line.text;
  text.clear();
  line.fields.clear();
  text += "{\"frame\":";
  line.Value(Json(time_ ? time_->FrameCount() : 0));
  text += ",\"t\":";
  line.Value(Json(Stamp(time_ ? time_->RealTime() : 0.0)));
  text += ",\"gt\":";
  line.Value(Json(Stamp(time_ ? time_->GameTime() : 0.0)));
  return line;
}

TraceLine& Trace::BeginEvent(std::string_view name) {
  Count(name);
  TraceLine& line = BeginLine();
  line.text += ",\"ev\":";
  Quoted(line, name);
  return line;
}

void Trace::Watch(std::string_view name, const Json& value) {
  if (!Active()) return;
  TraceLine& line = BeginLine();
  line.text += ",\"watch\":";
  Quoted(line, name);
  line.text += ",\"v\":";
  line.Value(value);
  Finish(line);
}

void Trace::Watch(std::string_view name, const float* values, int count) {
  if (!Active()) return;
  TraceLine& line = BeginLine();
  line.text += ",\"watch\":";
  Quoted(line, name);
  line.text += ",\"v\":";
  TraceFields(line).PutFloats(values, count);
  Finish(line);
}

void Trace::Finish(TraceLine& line) {
  line.text += "}\n";
  if (file_) file_->Write(line.text);
  if (out_) *out_ << line.text;
}

}  // namespace engine
