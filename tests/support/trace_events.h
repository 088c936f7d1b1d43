// Reading a world's trace in tests: attach a buffer, then pick the events of one name as parsed JSON.
// What each event says is its emitter's; this only collects lines.
#pragma once

#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/json.h"
#include "engine/core/world.h"

namespace test {

/// The trace lines a world writes from `Attach` on.
class TraceEvents {
 public:
  /// Sends the world's trace here, dropping what was collected before.
  void Attach(engine::World& world) {
    out_.str("");
    world.trace().SetOutput(&out_);
  }
  /// Every event named `name`, in order.
  std::vector<engine::Json> Of(std::string_view name) const {
    std::vector<engine::Json> found;
    std::istringstream in(out_.str());
    for (std::string line; std::getline(in, line);) {
      if (line.empty()) continue;
      engine::Json j = engine::Json::parse(line, nullptr, false);
      if (j.is_object() && j.value("ev", "") == name) found.push_back(std::move(j));
    }
    return found;
  }
  std::size_t Count(std::string_view name) const { return Of(name).size(); }
  /// The events named `name` whose `key` is `value`.
  std::vector<engine::Json> Where(std::string_view name, const std::string& key,
                                  const engine::Json& value) const {
    std::vector<engine::Json> found;
    for (engine::Json& j : Of(name)) {
      if (j.contains(key) && j[key] == value) found.push_back(std::move(j));
    }
    return found;
  }
  std::string Text() const { return out_.str(); }

 private:
  std::ostringstream out_;
};

}  // namespace test
