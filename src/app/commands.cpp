// Parsing the command line and running its commands.
// The runs themselves are the simulation runner's and the desktop host's.
#include "app/commands.h"

#include <fmt/format.h>

#include <CLI/CLI.hpp>
#include <cstdio>
#include <iostream>

#include "app/play.h"
#include "app/sim_runner.h"
#include "engine/core/world.h"
#include "engine/scene/loader.h"
#include "engine/scene/registry.h"

namespace railshot {

namespace {

// Playing with no display runs the scene list headless for this long.
constexpr int kHeadlessPlayFrames = 1800;

// What sim and play share; sim adds --dt, play its window.
void AddRunOptions(CLI::App& cmd, SimOptions& o) {
  cmd.add_option("--frames", o.frames, "frames to run")->check(CLI::NonNegativeNumber);
  cmd.add_option("--seed", o.seed, "seed of the random stream");
  cmd.add_option("--trace", o.traceFile, "JSON-lines trace file ('-' for standard output)");
  cmd.add_option("--watch", o.watches, "a value to write to the trace every frame")->take_all();
  cmd.add_option("--assets", o.assetsDir, "assets folder");
  cmd.add_option("--input", o.inputFile, "JSON-lines input script: presses, releases, clicks, calls");
  cmd.add_option("--prefs", o.prefsFile, "the preference file (default: in the player's data folder)");
  cmd.add_option("--analytics", o.analyticsFile, "the analytics file (default: in the player's data folder)");
}

// "540x960" to a width and a height.
std::string ParseWindowSize(const std::string& text, PlayOptions& o) {
  int w = 0, h = 0;
  char x = 0, rest = 0;
  if (std::sscanf(text.c_str(), "%d%c%d%c", &w, &x, &h, &rest) != 3 || (x != 'x' && x != 'X') || w < 64 ||
      h < 64 || w > 16384 || h > 16384) {
    return "expected WIDTHxHEIGHT in pixels, 64 to 16384 each, such as 540x960";
  }
  o.width = w;
  o.height = h;
  return "";
}

int Finish(const SimResult& result, std::ostream& summary) {
  PrintSummary(result, summary);
  if (result.exitCode != 0) return result.exitCode;
  return result.ok ? 0 : 1;
}

}  // namespace

int CheckFiles(const std::vector<std::string>& files, const std::string& assetsDir, std::ostream& out) {
  RegisterAll();
  engine::WorldConfig config;
  config.assetsDir = assetsDir.empty() ? DefaultAssetsDir() : assetsDir;
  engine::World world(std::move(config));
  std::vector<engine::LoadError> errors = world.LoadErrors();
  for (const std::string& f : files) world.Loader().Check(f, errors);
  for (const auto& e : errors) out << e.ToString() << '\n';
  if (errors.empty()) {
    out << files.size() << (files.size() == 1 ? " file" : " files") << " checked, no problems\n";
    return 0;
  }
  out << errors.size() << (errors.size() == 1 ? " problem" : " problems") << '\n';
  return 1;
}

void PrintFields(std::ostream& out, bool asJson) {
  RegisterAll();
  const auto types = engine::Registry::Instance().Types();
  if (asJson) {
    engine::Json all = engine::Json::array();
    for (const engine::TypeInfo* t : types) {
      const engine::Json defaults = t->Defaults();
      engine::Json jt{{"type", t->Name()},
                      {"base", t->Base() ? engine::Json(t->Base()->Name()) : engine::Json(nullptr)}};
      engine::Json fields = engine::Json::array();
      for (const auto& f : t->Fields()) {
        engine::Json constraints = engine::Json::array();
        for (const auto& k : f.constraints) {
          engine::Json jk{{"kind", k.KindName()}};
          if (k.kind != engine::FieldConstraint::Kind::Required) jk["value"] = k.value;
          if (!k.why.empty()) jk["why"] = k.why;
          constraints.push_back(jk);
        }
        fields.push_back({{"name", f.name},
                          {"type", f.typeName()},
                          {"role", f.role == engine::FieldRole::Tuning ? "tuning" : "run-time"},
                          {"default", defaults[f.name]},
                          {"constraints", constraints}});
      }
      jt["fields"] = fields;
      engine::Json ops = engine::Json::array();
      for (const auto& op : t->Ops()) ops.push_back(op.name + op.signature);
      jt["operations"] = ops;
      engine::Json needs = engine::Json::array();
      for (const auto& n : t->Needs()) {
        const engine::TypeInfo* wanted = engine::TypeInfo::NeededType(n);
        needs.push_back({{"type", wanted ? wanted->Name() : std::string("?")},
                         {"why", n.why},
                         {"conditional", static_cast<bool>(n.when)}});
      }
      jt["needsInScene"] = needs;
      jt["writesWorldPosition"] = t->WritesWorldPosition();
      all.push_back(jt);
    }
    out << all.dump(2) << '\n';
    return;
  }
  out << fmt::format("every number in scene data lies within ±{}; world positions and scales within ±{}\n",
                     engine::FormatLimit(engine::kMaxSceneNumber),
                     engine::FormatLimit(engine::kMaxWorldCoordinate));
  for (const engine::TypeInfo* t : types) {
    out << t->Name();
    if (t->Base()) out << " : " << t->Base()->Name();
    out << '\n';
    const engine::Json defaults = t->Defaults();
    for (const auto& f : t->Fields()) {
      std::string limits;
      for (const auto& k : f.constraints) limits += (limits.empty() ? "  [" : ", ") + k.Describe();
      if (!limits.empty()) limits += "]";
      out << fmt::format("  {:<28} {:<36} {:<8} = {}{}\n", f.name, f.typeName(),
                         f.role == engine::FieldRole::Tuning ? "tuning" : "run-time", defaults[f.name].dump(),
                         limits);
    }
    for (const auto& op : t->Ops()) out << "  operation " << op.name << op.signature << '\n';
    for (const auto& n : t->Needs()) {
      const engine::TypeInfo* wanted = engine::TypeInfo::NeededType(n);
      out << "  needs in scene " << (wanted ? wanted->Name() : std::string("?"))
          << (n.when ? " (when it applies)" : "") << ": " << n.why << '\n';
    }
    if (t->WritesWorldPosition())
      out << "  writes its world position (its parents are not scaled to nothing)\n";
  }
  const auto events = engine::Registry::Instance().StaticEvents();
  if (!events.empty()) {
    out << "static events:";
    for (const auto& e : events) out << ' ' << e;
    out << '\n';
  }
}

int RunCommandLine(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  CLI::App app{"railshot: an on-rails shooter with slow motion"};
  app.require_subcommand(0, 1);

  SimOptions sim;
  CLI::App* simCmd = app.add_subcommand("sim", "run a scene headless with a fixed time step");
  simCmd->add_option("scene", sim.scene, "a scene file, a scene name, or an index into the scene list")
      ->required();
  AddRunOptions(*simCmd, sim);
  simCmd->add_option("--dt", sim.dt, "real seconds per frame")->check(CLI::PositiveNumber);

  PlayOptions play;
  play.sim.frames = -1;
  CLI::App* playCmd = app.add_subcommand("play", "play a scene in a window on the wall clock");
  playCmd->add_option("scene", play.sim.scene, "a scene file, a scene name, or an index into the scene list")
      ->required();
  AddRunOptions(*playCmd, play.sim);
  playCmd->get_option("--frames")->description("frames to run (default: until the window is closed)");
  playCmd->add_option("--screenshot", play.screenshotFile, "save the last frame as a PNG file");
  playCmd->add_option("--window", "window size in pixels (default 540x960)")
      ->type_name("WxH")
      ->each([&play](const std::string& v) {
        const std::string problem = ParseWindowSize(v, play);
        if (!problem.empty()) throw CLI::ValidationError("--window", problem);
      });
  playCmd->add_flag("--fullscreen", play.fullscreen, "fill the screen");

  std::vector<std::string> checkFiles;
  std::string checkAssets;
  CLI::App* checkCmd = app.add_subcommand("check", "validate scene and template files");
  checkCmd->add_option("files", checkFiles, "files to check")->required();
  checkCmd->add_option("--assets", checkAssets, "assets folder");

  bool fieldsJson = false;
  CLI::App* fieldsCmd = app.add_subcommand("fields", "list every component type, its fields and operations");
  fieldsCmd->add_flag("--json", fieldsJson, "print JSON");

  std::vector<std::string> argv{"railshot"};
  argv.insert(argv.end(), args.begin(), args.end());
  std::vector<const char*> cargs;
  for (const auto& a : argv) cargs.push_back(a.c_str());
  try {
    app.parse(static_cast<int>(cargs.size()), cargs.data());
  } catch (const CLI::CallForHelp&) {
    out << app.help();
    return 0;
  } catch (const CLI::ParseError& e) {
    err << e.what() << '\n';
    return 2;
  }

  if (*checkCmd) return CheckFiles(checkFiles, checkAssets, out);
  if (*fieldsCmd) {
    PrintFields(out, fieldsJson);
    return 0;
  }
  if (*simCmd) return Finish(RunSim(sim), sim.traceFile == "-" ? err : out);
  if (*playCmd) return Finish(RunPlay(play), play.sim.traceFile == "-" ? err : out);

  // No command: play the scene list from scene 0 in a window, or, with no display, headless and bounded.
  play.sim.scene = "0";
  std::string noDisplay = NoDisplayReason();
  if (noDisplay.empty()) {
    bool noWindow = false;
    SimResult result = RunPlay(play, &noWindow);
    if (!noWindow) return Finish(result, out);
    noDisplay = result.errors.empty() ? "no window" : result.errors.front().message;
  }
  err << "railshot: " << noDisplay << "; running the game headless for " << kHeadlessPlayFrames
      << " frames\n";
  sim.scene = "0";
  sim.frames = kHeadlessPlayFrames;
  return Finish(RunSim(sim), out);
}

}  // namespace railshot
