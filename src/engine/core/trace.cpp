// Stamping, counting and writing out trace lines, made in buffers that live as long as the trace.
// The content of each event belongs to the component that raises it; spelling its fields, to TraceFields.
#include "engine/core/trace.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string>

#include "engine/core/file_io.h"
#include "engine/core/time.h"

namespace engine {

namespace {
constexpr std::size_t kNameRoom = 8192;
constexpr std::size_t kNamesCounted = 256;
}  // namespace

Json FloatJson(float f) {
  if (!std::isfinite(f)) return nullptr;
  // One byte is held back from to_chars, which writes no terminator, for the zero that strtod
  // needs.
  char buf[32];
  auto res = std::to_chars(buf, buf + sizeof(buf) - 1, f);
  *res.ptr = 0;
  return std::strtod(buf, nullptr);
}

Trace::Trace() : names_(std::make_unique<char[]>(kNameRoom)) {
  counts_.reserve(kNamesCounted);
  lines_.push_back(std::make_unique<TraceLine>());
}

Trace::~Trace() = default;

// For example, 0.1 + 0.2 sums to 0.30000000000000004 and is written as 0.3.
double Trace::Stamp(double seconds) { return std::round(seconds * 1e6) / 1e6; }

void Trace::Count(std::string_view name) {
  const auto it = std::lower_bound(counts_.begin(), counts_.end(), name,
                                   [](const Counted& c, std::string_view n) { return c.name < n; });
  if (it != counts_.end() && it->name == name) {
    ++it->count;
    return;
  }
  // The name is copied because the caller's characters may not outlive the call. Neither the block
  // nor an overflow array ever moves, so the views in counts_ stay valid when the vectors grow.
  char* kept = nullptr;
  if (namesUsed_ + name.size() <= kNameRoom) {
    kept = names_.get() + namesUsed_;
    namesUsed_ += name.size();
  } else {
    moreNames_.push_back(std::make_unique<char[]>(name.size() + 1));
    kept = moreNames_.back().get();
  }
  std::copy(name.begin(), name.end(), kept);
  // Inserting at the lower bound keeps counts_ sorted, which the binary search above relies on.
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
    // A fill receives the Json itself and may have left it as something other than an object.
    payload_ = Json::object();
  }
  return payload_;
}

TraceLine& Trace::BeginLine() {
  // depth_ rises only while a fill runs, so an outermost line uses lines_[0] and an event raised
  // in its fill uses lines_[1], leaving the unfinished text alone.
  const auto depth = static_cast<std::size_t>(depth_);
  while (lines_.size() <= depth) lines_.push_back(std::make_unique<TraceLine>());
  TraceLine& line = *lines_[depth];
  std::string& text = line.text;
  text.clear();
  // The recorded fields are offsets into the old text, so they must go with it.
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
  TraceValue(line).PutString(name);
  return line;
}

TraceLine& Trace::BeginWatch(std::string_view name) {
  TraceLine& line = BeginLine();
  line.text += ",\"watch\":";
  TraceValue(line).PutString(name);
  // The line stays open here: the caller must write exactly one value and then call Finish.
  line.text += ",\"v\":";
  return line;
}

void Trace::Watch(std::string_view name, const Json& value) {
  if (!Active()) return;
  TraceLine& line = BeginWatch(name);
  line.Value(value);
  Finish(line);
}

void Trace::Watch(std::string_view name, const float* values, int count) {
  if (!Active()) return;
  TraceLine& line = BeginWatch(name);
  TraceValue(line).Floats(values, count);
  Finish(line);
}

void Trace::Finish(TraceLine& line) {
  line.text += "}\n";
  if (file_) file_->Write(line.text);
  if (out_) *out_ << line.text;
}

}  // namespace engine
