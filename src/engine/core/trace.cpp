// Formatting and counting of trace lines.
// The content of each event belongs to the component that raises it.
#include "engine/core/trace.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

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

double Trace::Stamp(double seconds) { return std::round(seconds * 1e6) / 1e6; }

Json Trace::Header() const {
  Json line;
  line["frame"] = time_ ? time_->FrameCount() : 0;
  line["t"] = Stamp(time_ ? time_->RealTime() : 0.0);
  line["gt"] = Stamp(time_ ? time_->GameTime() : 0.0);
  return line;
}

void Trace::Emit(std::string_view name, const Json& line) {
  auto it = counts_.find(name);
  if (it == counts_.end()) {
    counts_.emplace(std::string(name), 1);
  } else {
    ++it->second;
  }
  Write(line);
}

void Trace::Watch(std::string_view name, const Json& value) {
  if (!out_ && !file_) return;
  Json line = Header();
  line["watch"] = name;
  line["v"] = value;
  Write(line);
}

void Trace::Write(const Json& line) {
  if (!out_ && !file_) return;
  std::string text = line.dump();
  text += '\n';
  if (file_) file_->Write(text);
  if (out_) *out_ << text;
}

}  // namespace engine
