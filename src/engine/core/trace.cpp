// Formatting and counting of trace lines, written through buffers that live as long as the trace.
// The content of each event belongs to the component that raises it.
#include "engine/core/trace.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string>

#include "engine/core/file_io.h"
#include "engine/core/time.h"

namespace engine {

Json FloatJson(float f) {
  if (!std::isfinite(f)) return nullptr;
  char buf[32];
  auto res = std::to_chars(buf, buf + sizeof(buf) - 1, f);
  *res.ptr = 0;
  return std::strtod(buf, nullptr);
}

// The parser library's own serializer writes every value exactly as Json::dump() would, without the new
// string dump() returns; made once, it writes into the one line buffer from then on.
struct Trace::Lines {
  Lines()
      : serializer(std::make_shared<nlohmann::detail::output_string_adapter<char>>(text), ' ',
                   Json::error_handler_t::strict) {}

  void Value(const Json& value) { serializer.dump(value, false, false, 0); }

  std::string text;
  nlohmann::detail::serializer<Json> serializer;
};

namespace {

// Names and keys are plain words almost always; those need no escapes and are copied as they are.
bool Plain(std::string_view text) {
  for (const char c : text) {
    if (c == '"' || c == '\\' || static_cast<unsigned char>(c) < 0x20) return false;
  }
  return true;
}

}  // namespace

namespace {
constexpr std::size_t kNameRoom = 8192;
constexpr std::size_t kNamesCounted = 256;
}  // namespace

Trace::Trace() : names_(std::make_unique<char[]>(kNameRoom)), lines_(std::make_unique<Lines>()) {
  counts_.reserve(kNamesCounted);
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

void Trace::Quoted(std::string_view text) {
  if (Plain(text)) {
    lines_->text += '"';
    lines_->text += text;
    lines_->text += '"';
  } else {
    lines_->Value(Json(text));
  }
}

void Trace::Key(std::string_view key) {
  Quoted(key);
  lines_->text += ':';
}

void Trace::Header() {
  std::string& text = lines_->text;
  text.clear();
  text += "{\"frame\":";
  lines_->Value(Json(time_ ? time_->FrameCount() : 0));
  text += ",\"t\":";
  lines_->Value(Json(Stamp(time_ ? time_->RealTime() : 0.0)));
  text += ",\"gt\":";
  lines_->Value(Json(Stamp(time_ ? time_->GameTime() : 0.0)));
  text += ',';
}

void Trace::Emit(std::string_view name, const Json& payload) {
  Count(name);
  Header();
  Key("ev");
  Quoted(name);
  std::string& text = lines_->text;
  if (payload.is_object()) {
    for (const auto& [key, value] : payload.get_ref<const Json::object_t&>()) {
      text += ',';
      Key(key);
      lines_->Value(value);
    }
  }
  Finish();
}

void Trace::Watch(std::string_view name, const Json& value) {
  if (!Active()) return;
  Header();
  Key("watch");
  Quoted(name);
  lines_->text += ',';
  Key("v");
  lines_->Value(value);
  Finish();
}

void Trace::Watch(std::string_view name, const float* values, int count) {
  if (!Active()) return;
  Header();
  Key("watch");
  Quoted(name);
  lines_->text += ',';
  Key("v");
  lines_->text += '[';
  for (int i = 0; i < count; ++i) {
    if (i > 0) lines_->text += ',';
    lines_->Value(FloatJson(values[i]));
  }
  lines_->text += ']';
  Finish();
}

void Trace::Finish() {
  std::string& text = lines_->text;
  text += "}\n";
  if (file_) file_->Write(text);
  if (out_) *out_ << text;
}

}  // namespace engine
