// Reading input scripts and applying their lines at the frame and time they name.
// Clicks go through the user interface's own hit test; calls through the registry's operations.
#include "app/input_script.h"

#include <fmt/format.h>

#include <climits>
#include <cmath>
#include <string_view>

#include "app/autoplayer.h"
#include "app/sim_runner.h"
#include "engine/core/file_io.h"
#include "engine/core/world.h"
#include "engine/scene/asset_reader.h"
#include "engine/scene/registry.h"
#include "engine/ui/ui_input.h"

namespace railshot {

namespace {

// A message as one line: control characters (a newline in a quoted path, a stray carriage return) escaped.
std::string OneLine(std::string_view text) {
  std::string s;
  for (const char c : text) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) {
      s += fmt::format("\\x{:02x}", static_cast<unsigned char>(c));
    } else {
      s += c;
    }
  }
  return s;
}

bool ReadPoint(const engine::Json& j, engine::Vec2& out) {
  if (!j.is_array() || j.size() != 2 || !j[0].is_number() || !j[1].is_number()) return false;
  out = {j[0].get<float>(), j[1].get<float>()};
  return std::isfinite(out.x) && std::isfinite(out.y);
}

bool ReadFingerId(const engine::Json& j, int& out) {
  if (j.is_number_unsigned()) {
    if (j.get<uint64_t>() > uint64_t{INT_MAX}) return false;
  } else if (!j.is_number_integer() || j.get<int64_t>() < INT_MIN || j.get<int64_t>() > INT_MAX) {
    return false;
  }
  out = j.get<int>();
  return true;
}

// The last in-order value of one kind of line ("frame" or "t") and where it was.
template <class T>
struct LastSeen {
  bool any = false;
  T value{};
  int line = 0;
};

constexpr const char* kActions[] = {"down", "move", "up", "click", "call", "dt"};

// What a line may hold, for the message on a line that is no object.
constexpr std::string_view kLineShape =
    "{ \"frame\" or \"t\", and one of \"down\", \"move\", \"up\", \"click\", \"call\", \"dt\" }";

}  // namespace

bool InputScript::Load(const std::string& path, std::vector<engine::LoadError>& errors) {
  file = path;
  // Never a pipe or a device: a script is a file whole, or it is refused before the run.
  const engine::FileRead read = engine::ReadRegularFile(path, engine::kAssetFileCap);
  if (!read.Ok()) {
    errors.push_back({path, "", "", "", "", "cannot read the input script: " + read.error});
    return false;
  }
  std::string_view rest = read.text;
  if (rest.substr(0, 3) == "\xEF\xBB\xBF") rest.remove_prefix(3);  // a byte order mark, as editors may save
  engine::AssetReader reader(path, errors, "an input script");
  LastSeen<uint64_t> lastFrame;
  LastSeen<double> lastT;
  std::map<uint64_t, int> deltaLines;  // the line of each frame's "dt"
  for (int number = 1; !rest.empty(); ++number) {
    const std::size_t end = rest.find('\n');
    const std::string text(rest.substr(0, end));
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    const std::size_t first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos || text.compare(first, 2, "//") == 0) continue;
    reader.SetLine(number);
    engine::Json j;
    if (!reader.ParseLine(text, j)) continue;
    engine::JsonObjectReader in(reader, j, "", "an input line", kLineShape);
    if (!in.IsObject()) continue;
    auto fail = [&](std::string_view key, const std::string& message) {
      in.Error(key.empty() ? std::string() : "/" + std::string(key), message);
    };
    // Every key a line may hold is taken before the line is judged: a line refused for one value still has
    // its unknown keys told.
    const engine::Json* frame = in.Get("frame");
    const engine::Json* t = in.Get("t");
    const engine::Json* id = in.Get("id");
    InputLine line;
    line.line = number;
    int actions = 0;
    for (const char* k : kActions) {
      if (in.Get(k)) {
        line.kind = k;
        ++actions;
      }
    }
    // Only a click or a call takes arguments; on any other line "args" is a key that means nothing.
    const bool takesArgs = actions != 1 || line.kind == "click" || line.kind == "call";
    const engine::Json* args = takesArgs ? in.Get("args") : nullptr;
    in.Finish();
    if (frame) {
      if (!frame->is_number_unsigned() || frame->get<uint64_t>() == 0) {
        fail("frame", "\"frame\" is a whole number counting from 1, not " + engine::ShownJson(*frame));
        continue;
      }
      line.frame = frame->get<uint64_t>();
    }
    if (t) {
      if (!t->is_number() || t->get<double>() < 0) {
        fail("t", "\"t\" is real seconds, 0 or more, not " + engine::ShownJson(*t));
        continue;
      }
      line.t = t->get<double>();
    }
    if (line.frame.has_value() == line.t.has_value()) {
      fail("", "each line gives either \"frame\" or \"t\"");
      continue;
    }
    if (id && !ReadFingerId(*id, line.id)) {
      fail("id", "\"id\" names a finger with an integer, not " + engine::ShownJson(*id));
      continue;
    }
    if (actions != 1) {
      fail("", "each line does one of down, move, up, click, call or dt");
      continue;
    }
    const engine::Json& v = *in.Get(line.kind);
    if (line.kind == "down" || line.kind == "move" || line.kind == "up") {
      if (!ReadPoint(v, line.position)) {
        fail(line.kind, "\"" + line.kind + "\" takes a pixel position [x, y]");
        continue;
      }
    } else if (line.kind == "click" || line.kind == "call") {
      if (!v.is_string() || v.get_ref<const std::string&>().empty()) {
        fail(line.kind, "\"" + line.kind + "\" takes " +
                            (line.kind == "click" ? "an object path" : "\"PATH:Type.Method\""));
        continue;
      }
      line.target = v.get<std::string>();
      if (args) {
        if (!args->is_array()) {
          fail("args", "\"args\" is a list");
          continue;
        }
        line.args = *args;
      }
    } else {
      // A recorded windowed run never exceeds the wall clock's cap; a second is the most any run is given.
      if (!line.frame) {
        fail("t", "\"dt\" lines give the frame they belong to, not a time");
        continue;
      }
      if (!v.is_number() || !(v.get<double>() > 0 && v.get<double>() <= kMaxRunDelta)) {
        fail("dt", fmt::format("\"dt\" is real seconds, more than 0 and at most {}, not {}", kMaxRunDelta,
                               engine::ShownJson(v)));
        continue;
      }
      line.dt = v.get<double>();
      if (const auto at = deltaLines.find(*line.frame); at != deltaLines.end()) {
        fail("frame",
             fmt::format("another \"dt\" for frame {} (the first is on line {})", *line.frame, at->second));
        continue;
      }
    }
    // The lines apply in file order, each waiting for its own moment: one out of order would hold back the
    // lines after it, or fire late without a word.
    if (line.frame) {
      if (lastFrame.any && *line.frame < lastFrame.value) {
        fail("frame", fmt::format("out of order: \"frame\" {} after \"frame\" {} on line {}", *line.frame,
                                  lastFrame.value, lastFrame.line));
        continue;
      }
      lastFrame = {true, *line.frame, number};
    } else {
      if (lastT.any && *line.t < lastT.value) {
        fail("t", fmt::format("out of order: \"t\" {} after \"t\" {} on line {}", engine::ShownJson(*t),
                              engine::ShownJson(lastT.value), lastT.line));
        continue;
      }
      lastT = {true, *line.t, number};
    }
    if (line.kind == "dt") {
      deltaLines.emplace(*line.frame, number);
      deltas[*line.frame] = line.dt;
      continue;
    }
    lines.push_back(std::move(line));
  }
  return reader.Ok();
}

std::string CallOperation(engine::World& world, const std::string& target, const engine::Json& args) {
  const std::size_t colon = target.rfind(':');
  const std::size_t dot = target.rfind('.');
  if (colon == std::string::npos || dot == std::string::npos || dot < colon) {
    return "expected \"PATH:Type.Method\", got \"" + target + "\"";
  }
  const std::string path = target.substr(0, colon);
  const std::string typeName = target.substr(colon + 1, dot - colon - 1);
  const std::string method = target.substr(dot + 1);
  const engine::TypeInfo* type = engine::Registry::Instance().Find(typeName);
  if (!type) return "unknown component type \"" + typeName + "\"";
  engine::GameObject* object = world.Find(path);
  if (!object) return "no object at \"" + path + "\"";
  for (const auto& c : object->Components()) {
    if (c->Type() && c->Type()->IsA(type)) {
      const engine::OpInfo* op = c->Type()->FindOp(method, static_cast<int>(args.size()));
      if (!op) op = c->Type()->FindOp(method);
      if (!op) return fmt::format("{} has no operation \"{}\"", typeName, method);
      return op->call(*c, args);
    }
  }
  return "object " + path + " has no " + typeName + " component";
}

void ScriptedWindow::Poll(engine::Input& input) {
  if (!world_) return;
  const uint64_t frame = world_->time().FrameCount();
  const double now = world_->time().RealTime();
  // Lines apply in file order; a line waits for its frame or time, and so do the lines after it.
  while (next_ < script_.lines.size()) {
    const InputLine& line = script_.lines[next_];
    const bool due = line.frame ? frame >= *line.frame : now + engine::Scheduler::kWaitTolerance >= *line.t;
    if (!due) break;
    Apply(line, input);
    ++next_;
  }
  // The same queue as the script's presses, so both reach the game the same way in this frame.
  if (autoplayer_) autoplayer_->Poll(*world_, input);
}

void ScriptedWindow::Apply(const InputLine& line, engine::Input& input) {
  std::string problem;
  if (line.kind == "down") {
    input.Queue({engine::PointerPhase::Down, line.position, line.id});
  } else if (line.kind == "move") {
    input.Queue({engine::PointerPhase::Move, line.position, line.id});
  } else if (line.kind == "up") {
    input.Queue({engine::PointerPhase::Up, line.position, line.id});
  } else if (line.kind == "click") {
    if (!engine::ClickElement(*world_, line.target, problem) && problem.empty())
      problem = "the click did not land";
  } else if (line.kind == "call") {
    problem = CallOperation(*world_, line.target, line.args);
  }
  if (!problem.empty()) {
    engine::LoadError e{
        script_.file, "", "",
        "",           "", OneLine(line.kind + " " + engine::ShownJson(line.target) + ": " + problem)};
    e.line = line.line;
    errors_.push_back(std::move(e));
  }
}

}  // namespace railshot
