// Parsing the command line and running its commands.
// The runs themselves are the simulation runner's and the desktop host's.
#include "app/commands.h"

#include <fmt/format.h>

#include <CLI/CLI.hpp>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <limits>
#include <optional>
#include <set>
#include <string_view>
#include <type_traits>

#include "app/file_kind.h"
#include "app/play.h"
#include "app/run_stats.h"
#include "app/sim_runner.h"
#include "engine/core/world.h"
#include "engine/scene/loader.h"
#include "engine/scene/registry.h"
#include "engine/scene/scene_list.h"
#include "engine/world/create_world.h"

namespace railshot {

namespace {

// Playing with no display runs the scene list headless for this long.
constexpr int kHeadlessPlayFrames = 1800;

// What a numeric option accepts; `aboveLow` refuses the low end itself (a delta must be more than 0).
template <class T>
struct Range {
  T low;
  T high;
  bool aboveLow = false;
};

constexpr Range<int> kFrameRange{0, std::numeric_limits<int>::max()};
constexpr Range<uint64_t> kSeedRange{0, std::numeric_limits<uint64_t>::max()};
constexpr Range<double> kDeltaRange{0.0, kMaxRunDelta, true};
constexpr Range<int> kWindowSideRange{64, 16384};
constexpr Range<double> kReactionRange{0.0, kMaxAutoplayValue, true};
constexpr Range<double> kSpreadRange{0.0, kMaxAutoplayValue};

// A value as it goes into a one-line message: control characters escaped, anything long cut short.
std::string Shown(std::string_view text) {
  constexpr std::size_t kLongest = 40;
  if (text.empty()) return "\"\"";
  std::string s;
  for (const char c : text.substr(0, kLongest)) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) {
      s += fmt::format("\\x{:02x}", static_cast<unsigned char>(c));
    } else {
      s += c;
    }
  }
  if (text.size() > kLongest) s += "...";
  return s;
}

template <class T>
std::string RangeWords(const Range<T>& r) {
  if (r.aboveLow) return fmt::format("more than {}, at most {}", r.low, r.high);
  return fmt::format("{} to {}", r.low, r.high);
}

// Plain decimal `text` (no sign for unsigned values, no hex, no spaces) to a number within `range`. Returns
// "" with `out` set, or what is wrong with `out` untouched: "not a whole number", "out of range (0 to 9)".
template <class T>
std::string NumberProblem(std::string_view text, const Range<T>& range, T& out) {
  constexpr bool whole = std::is_integral_v<T>;
  const char* first = text.data();
  const char* last = first + text.size();
  T value{};
  std::from_chars_result res{};
  if constexpr (whole) {
    // from_chars refuses a minus sign for unsigned values; "-1" is still a whole number, only too small.
    if (std::is_unsigned_v<T> && text.size() > 1 && text[0] == '-') {
      long long negative = 0;
      const auto neg = std::from_chars(first, last, negative);
      if (neg.ec != std::errc::invalid_argument && neg.ptr == last)
        return "out of range (" + RangeWords(range) + ")";
    }
    res = std::from_chars(first, last, value, 10);
  } else {
    res = std::from_chars(first, last, value, std::chars_format::general);
  }
  if (text.empty() || res.ec == std::errc::invalid_argument || res.ptr != last) {
    return whole ? "not a whole number" : "not a number";
  }
  if constexpr (!whole) {
    if (res.ec == std::errc{} && !std::isfinite(value)) return "not a finite number";
  }
  if (res.ec == std::errc::result_out_of_range || value < range.low || value > range.high ||
      (range.aboveLow && value == range.low)) {
    return "out of range (" + RangeWords(range) + ")";
  }
  out = value;
  return "";
}

// The same, with the value the problem is about: "not a whole number: 0x10".
template <class T>
std::string ParseDecimal(std::string_view text, const Range<T>& range, T& out) {
  const std::string problem = NumberProblem(text, range, out);
  return problem.empty() ? problem : problem + ": " + Shown(text);
}

// An option whose value is a number: parsed by ParseDecimal into `target`, refused with a one-line message.
template <class T>
CLI::Option* AddNumber(CLI::App& cmd, const std::string& name, T& target, const Range<T>& range,
                       const std::string& help) {
  return cmd.add_option(name, help)
      ->type_name(std::is_integral_v<T> ? "N" : "S")
      ->check(
          CLI::Validator([&target, range](std::string& v) { return ParseDecimal(v, range, target); }, ""));
}

// What sim and play share; sim adds --dt, play its window.
void AddRunOptions(CLI::App& cmd, SimOptions& o) {
  AddNumber(cmd, "--frames", o.frames, kFrameRange, "frames to run");
  AddNumber(cmd, "--seed", o.seed, kSeedRange, "seed of the random stream");
  cmd.add_option("--trace", o.traceFile, "JSON-lines trace file ('-' for standard output)");
  cmd.add_option("--watch", o.watches, "a value to write to the trace every frame")->take_all();
  cmd.add_option("--assets", o.assetsDir, "assets folder");
  cmd.add_option("--input", o.inputFile, "JSON-lines input script: presses, releases, clicks, calls");
  cmd.add_flag("--autoplay", o.autoplay, "tap the nearest living enemy of each encounter, as a player would");
  AddNumber(cmd, "--autoplay-reaction", o.autoplayReaction, kReactionRange,
            "real seconds from one autoplayed tap to the next (default 0.15)");
  AddNumber(cmd, "--autoplay-spread", o.autoplaySpread, kSpreadRange,
            "pixels an autoplayed tap may land from the enemy's chest, uniform in a disc (default 0)");
  // Without these, play uses the player's own files and sim keeps its stores in memory (playerFiles).
  cmd.add_option("--prefs", o.prefsFile,
                 "the preference file (default: play the player's own, sim in memory)");
  cmd.add_option("--settings", o.settingsFile,
                 "the settings file (default: play the player's own, sim in memory)");
  cmd.add_option(
      "--analytics", o.analyticsFile,
      "the analytics file, '-' for standard output (default: play the player's own, sim in memory)");
}

// "540x960" to a width and a height, each side read like any other number.
std::string ParseWindowSize(std::string_view text, PlayOptions& o) {
  const std::size_t x = text.find_first_of("xX");
  std::string problem;
  int w = 0, h = 0;
  if (x == std::string_view::npos) {
    problem = "not WIDTHxHEIGHT (such as 540x960)";
  } else if (problem = NumberProblem(text.substr(0, x), kWindowSideRange, w); !problem.empty()) {
    problem = "width " + problem + " in WIDTHxHEIGHT";
  } else if (problem = NumberProblem(text.substr(x + 1), kWindowSideRange, h); !problem.empty()) {
    problem = "height " + problem + " in WIDTHxHEIGHT";
  } else {
    o.width = w;
    o.height = h;
    return "";
  }
  return problem + ": " + Shown(text);
}

int Finish(const SimResult& result, std::ostream& summary) {
  PrintSummary(result, summary);
  if (result.exitCode != 0) return result.exitCode;
  return result.ok ? 0 : 1;
}

}  // namespace

int CheckFiles(const std::vector<std::string>& files, const std::string& assetsDir, std::ostream& out,
               const std::string& kind) {
  namespace fs = std::filesystem;
  const std::optional<FileKind> named = kind.empty() ? std::nullopt : FileKindNamed(kind);
  if (!kind.empty() && !named) {
    out << "--kind: not a kind of file: " << Shown(kind) << '\n';
    return 2;
  }
  RegisterAll();
  engine::WorldConfig config;
  config.assetsDir = assetsDir.empty() ? DefaultAssetsDir() : assetsDir;
  const std::string dir = config.assetsDir;
  const std::unique_ptr<engine::World> owned = engine::CreateWorld(std::move(config));
  engine::World& world = *owned;
  std::vector<engine::LoadError> errors = world.LoadErrors();
  auto key = [](const std::string& file) {
    std::error_code ec;
    const fs::path canonical = fs::weakly_canonical(file, ec);
    return ec ? file : canonical.string();
  };
  // The scene list is what the game starts from and what `sim NAME` looks names up in: a designer hears
  // about a damaged list, or a listed scene without a file, whichever files were named. The assets
  // folder's layer table was read with the world. Each list or table is checked once.
  std::set<std::string> checked{key(dir + "/layers.json")};
  if (checked.insert(key(dir + "/scenes.json")).second)
    CheckFileAs(world, dir + "/scenes.json", FileKind::kSceneList, errors);
  for (const std::string& f : files) {
    const FileKind k = named ? *named : FileKindOf(f, dir);
    if ((k == FileKind::kSceneList || k == FileKind::kLayers) && !checked.insert(key(f)).second) continue;
    CheckFileAs(world, f, k, errors);
  }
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
  AddNumber(*simCmd, "--dt", sim.dt, kDeltaRange, "real seconds per frame, more than 0 and at most 1");
  simCmd->add_flag("--stats", sim.stats,
                   "after the run, print its frame times, allocations per frame and load times as one JSON "
                   "line, the last of standard output");
  simCmd->add_option(
      "--audio-out", sim.audioOut,
      "render the run's sound into this WAV file (48 kHz, stereo, 16-bit), a frame's real time "
      "of samples per frame");

  PlayOptions play;
  play.sim.frames = -1;
  play.sim.playerFiles = true;
  CLI::App* playCmd = app.add_subcommand("play", "play a scene in a window on the wall clock");
  playCmd->add_option("scene", play.sim.scene, "a scene file, a scene name, or an index into the scene list")
      ->required();
  AddRunOptions(*playCmd, play.sim);
  playCmd->get_option("--frames")->description("frames to run (default: until the window is closed)");
  playCmd->add_option("--screenshot", play.screenshotFile, "save the last frame as a PNG file");
  playCmd->add_option("--window", "window size in pixels (default 540x960)")
      ->type_name("WxH")
      ->check(CLI::Validator([&play](std::string& v) { return ParseWindowSize(v, play); }, ""));
  playCmd->add_flag("--fullscreen", play.fullscreen, "fill the screen");
  CLI::Option* playDt = AddNumber(*playCmd, "--dt", play.sim.dt, kDeltaRange,
                                  "a fixed step of real seconds per frame instead of the wall clock");

  std::vector<std::string> checkFiles;
  std::string checkAssets;
  std::string checkKind;
  CLI::App* checkCmd = app.add_subcommand("check", "validate asset files, each as the kind of file it is");
  checkCmd->add_option("files", checkFiles, "files to check")->required();
  checkCmd->add_option("--assets", checkAssets, "assets folder");
  checkCmd
      ->add_option("--kind", checkKind,
                   "check every file as this kind (default: by its folder under the assets folder; a scene "
                   "elsewhere)")
      ->check(CLI::IsMember(FileKindNames()));

  bool fieldsJson = false;
  CLI::App* fieldsCmd = app.add_subcommand("fields", "list every component type, its fields and operations");
  fieldsCmd->add_flag("--json", fieldsJson, "print JSON");

  std::vector<std::string> argv{"railshot"};
  argv.insert(argv.end(), args.begin(), args.end());
  std::vector<const char*> cargs;
  cargs.reserve(argv.size());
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

  if (*checkCmd) return CheckFiles(checkFiles, checkAssets, out, checkKind);
  if (*fieldsCmd) {
    PrintFields(out, fieldsJson);
    return 0;
  }
  if (*simCmd) {
    const SimResult result = RunSim(sim);
    const int code = Finish(result, sim.traceFile == "-" ? err : out);
    // After the summary and the trace, so that tools read the figures from the last line.
    if (sim.stats) out << (result.stats.empty() ? RunStats().ToJson() : result.stats) << '\n' << std::flush;
    return code;
  }
  if (*playCmd) {
    play.fixedStep = playDt->count() > 0;
    return Finish(RunPlay(play), play.sim.traceFile == "-" ? err : out);
  }

  // No command: play the scene list from scene 0 in a window, or, with no display, headless and bounded.
  play.sim.scene = "0";
  std::string noDisplay = NoDisplayReason();
  if (noDisplay.empty()) {
    bool noWindow = false;
    SimResult result = RunPlay(play, &noWindow);
    if (!noWindow) return Finish(result, out);
    noDisplay = result.problems.empty() ? "no window" : result.problems.front().message;
  }
  err << "railshot: " << noDisplay << "; running the game headless for " << kHeadlessPlayFrames
      << " frames\n";
  sim.scene = "0";
  sim.frames = kHeadlessPlayFrames;
  sim.playerFiles = true;
  return Finish(RunSim(sim), out);
}

}  // namespace railshot
