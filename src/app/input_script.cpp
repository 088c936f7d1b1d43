// Reading input scripts and applying their lines at the frame and time they name.
// Clicks go through the user interface's own hit test; calls through the registry's operations.
#include "app/input_script.h"

#include <fstream>

#include "engine/core/world.h"
#include "engine/scene/registry.h"
#include "engine/ui/ui_input.h"

namespace railshot {

namespace {

bool ReadPoint(const engine::Json& j, engine::Vec2& out) {
  if (!j.is_array() || j.size() != 2 || !j[0].is_number() || !j[1].is_number()) return false;
  out = {j[0].get<float>(), j[1].get<float>()};
  return true;
}

}  // namespace

bool InputScript::Load(const std::string& path, std::vector<engine::LoadError>& errors) {
  file = path;
  std::ifstream in(path);
  if (!in) {
    errors.push_back({path, "", "", "", "", "cannot read the input script"});
    return false;
  }
  const std::size_t before = errors.size();
  std::string text;
  int number = 0;
  while (std::getline(in, text)) {
    ++number;
    const std::size_t first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos || text.compare(first, 2, "//") == 0) continue;
    auto fail = [&](const std::string& message) {
      engine::LoadError e{path, "", "", "", "", message};
      e.line = number;
      e.column = 1;
      errors.push_back(std::move(e));
    };
    engine::Json j;
    try {
      j = engine::Json::parse(text, nullptr, true, true);
    } catch (const std::exception&) {
      fail("not a JSON object");
      continue;
    }
    if (!j.is_object()) {
      fail("not a JSON object");
      continue;
    }
    InputLine line;
    line.line = number;
    if (j.contains("frame")) {
      if (!j["frame"].is_number_unsigned() || j["frame"].get<uint64_t>() == 0) {
        fail("\"frame\" counts from 1");
        continue;
      }
      line.frame = j["frame"].get<uint64_t>();
    }
    if (j.contains("t")) {
      if (!j["t"].is_number() || j["t"].get<double>() < 0) {
        fail("\"t\" is real seconds, 0 or more");
        continue;
      }
      line.t = j["t"].get<double>();
    }
    if (line.frame.has_value() == line.t.has_value()) {
      fail("each line gives either \"frame\" or \"t\"");
      continue;
    }
    if (j.contains("id")) {
      if (!j["id"].is_number_integer()) {
        fail("\"id\" names a finger with an integer");
        continue;
      }
      line.id = j["id"].get<int>();
    }
    int kinds = 0;
    for (const char* k : {"down", "move", "up", "click", "call", "dt"}) {
      if (j.contains(k)) {
        line.kind = k;
        ++kinds;
      }
    }
    if (kinds != 1) {
      fail("each line does one of down, move, up, click, call or dt");
      continue;
    }
    const engine::Json& v = j[line.kind];
    if (line.kind == "down" || line.kind == "move" || line.kind == "up") {
      if (!ReadPoint(v, line.position)) {
        fail("\"" + line.kind + "\" takes a pixel position [x, y]");
        continue;
      }
    } else if (line.kind == "click" || line.kind == "call") {
      if (!v.is_string() || v.get_ref<const std::string&>().empty()) {
        fail("\"" + line.kind + "\" takes " +
             (line.kind == "click" ? "an object path" : "\"PATH:Type.Method\""));
        continue;
      }
      line.target = v.get<std::string>();
      if (j.contains("args")) {
        if (!j["args"].is_array()) {
          fail("\"args\" is a list");
          continue;
        }
        line.args = j["args"];
      }
    } else {
      if (!v.is_number() || v.get<double>() <= 0 || !line.frame) {
        fail("\"dt\" lines give a frame and a positive real delta");
        continue;
      }
      deltas[*line.frame] = v.get<double>();
      continue;
    }
    lines.push_back(std::move(line));
  }
  return errors.size() == before;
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
      if (!op) return typeName + " has no operation \"" + method + "\"";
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
    engine::LoadError e{script_.file, "", "", "", "", line.kind + " \"" + line.target + "\": " + problem};
    e.line = line.line;
    e.column = 1;
    errors_.push_back(std::move(e));
  }
}

}  // namespace railshot
