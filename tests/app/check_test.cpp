// `railshot check`: every file checked as the kind it is, by its folder under the assets folder (the
// animation folder's kinds by their content) or by --kind, and every shipped file sound.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "app/commands.h"
#include "support/command_line.h"
#include "support/temp_folder.h"
#include "support/test_world.h"

namespace {

// An assets folder of one sound scene, a scene list and layer names, for one file of each case beside them.
class AssetsFolder {
 public:
  AssetsFolder() {
    Write("scenes.json", R"({ "scenes": ["main"] })");
    Write("layers.json", R"({ "layers": ["Default"] })");
    Write("scenes/main.json", R"({ "objects": [] })");
  }
  void Write(const std::string& name, const std::string& text) const {
    std::filesystem::create_directories(std::filesystem::path(dir_ / name).parent_path());
    test::WriteBytes(dir_ / name, text);
  }
  std::string operator/(const std::string& name) const { return dir_ / name; }
  const std::string& Path() const { return dir_.Path(); }

 private:
  test::TempFolder dir_;
};

TEST(Check, EveryShippedFileIsSoundAsTheKindItsFolderSays) {
  // Materials and animation files once failed here as "not a scene".
  std::vector<std::string> files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(test::AssetsDir())) {
    if (entry.is_regular_file() && entry.path().extension() == ".json")
      files.push_back(entry.path().string());
  }
  ASSERT_GT(files.size(), 20u);
  for (const std::string& file : files) {
    SCOPED_TRACE(file);
    std::ostringstream out;
    EXPECT_EQ(railshot::CheckFiles({file}, test::AssetsDir(), out), 0) << out.str();
    EXPECT_EQ(out.str(), "1 file checked, no problems\n");
  }
  std::ostringstream out;
  EXPECT_EQ(railshot::CheckFiles(files, test::AssetsDir(), out), 0) << out.str();
}

TEST(Check, AFileIsCheckedAsTheKindItsFolderSays) {
  // Each file has a fault that only its own kind finds, or that only its own kind says this way.
  struct Case {
    std::string file;  // under the assets folder
    std::string text;
    std::string shown;  // after "FILE: "
  };
  const Case cases[] = {
      {"scenes/s.json", R"({ "objects": [ { "name": "A", "colour": 1 } ] })",
       "/objects/0/colour: unknown key \"colour\""},
      // Two roots make a sound scene, but no template.
      {"templates/t.json", R"({ "objects": [ { "name": "A" }, { "name": "B" } ] })",
       "/objects: a template file holds one root object, not 2"},
      {"templates/deep/t.json", R"({ "objects": [ { "name": "A", "tag": 1 } ] })",
       "/objects/0/tag: object /A: tag: expected a string, got 1"},
      {"materials/m.json", R"({ "_Color": "red" })",
       "/_Color: a material property is a colour [r, g, b, a] or a number, got \"red\""},
      {"anim/c.json", R"({ "states": {} })", "/states: a controller needs at least one state"},
      {"anim/o.json", R"({ "controller": 5 })", "/controller: expected a string, got 5"},
      {"anim/k.json", R"({ "tracks": 5 })", "/tracks: expected a list, got 5"},
      // A material among the animations is told for what it is.
      {"anim/tint.json", R"({ "_Color": [0, 1, 0, 1] })",
       "check expects an animation clip, the file is a material; --kind material checks it as one"},
      {"scenes.json", R"({ "scenes": ["main"], "levels": [] })", "/levels: unknown key \"levels\""},
      // The assets folder's layer names are read with the world, and told once.
      {"layers.json", R"({ "layers": ["Default", 8] })", "/layers/1: expected a string, got 8"},
      // Beside the folders, a file is a scene.
      {"loose.json", R"([{ "_Color": [0, 1, 0, 1] }])",
       "expected a scene file { \"objects\": [ ... ] }, got [{\"_Color\":[0,1,0,1]}]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    AssetsFolder dir;
    dir.Write(c.file, c.text);
    std::ostringstream out;
    EXPECT_EQ(railshot::CheckFiles({dir / c.file}, dir.Path(), out), 1);
    EXPECT_EQ(out.str(), dir / c.file + ": " + c.shown + "\n1 problem\n");
  }
}

TEST(Check, KindChecksEveryFileAsTheKindItNames) {
  test::TempFolder elsewhere;
  test::WriteBytes(elsewhere / "red.json", R"({ "_Color": [1, 0, 0, 1] })");
  test::WriteBytes(elsewhere / "two.json", R"({ "objects": [ { "name": "A" }, { "name": "B" } ] })");
  test::WriteBytes(elsewhere / "list.json", R"({ "scenes": ["nowhere"] })");
  test::WriteBytes(elsewhere / "names.json", R"({ "layers": [1] })");
  const std::string anim = test::Fixture("loader/assets/anim/");
  const std::string script = test::Fixture("app/frames_out_of_order.input.jsonl");
  struct Case {
    std::string kind;
    std::string file;
    std::string shown;  // the whole output
  };
  const Case cases[] = {
      // Outside the assets folder a file is a scene, as it always was.
      {"", elsewhere / "red.json",
       elsewhere / "red.json: a scene file needs \"objects\"\n" + elsewhere / "red.json" +
           ": /_Color: unknown key \"_Color\"\n2 problems\n"},
      {"material", elsewhere / "red.json", "1 file checked, no problems\n"},
      {"clip", anim + "blink.json", "1 file checked, no problems\n"},
      {"controller", anim + "blinker.json", "1 file checked, no problems\n"},
      {"override", anim + "blink_override.json", "1 file checked, no problems\n"},
      {"scene", elsewhere / "two.json", "1 file checked, no problems\n"},
      {"template", elsewhere / "two.json",
       elsewhere / "two.json: /objects: a template file holds one root object, not 2\n1 problem\n"},
      {"scenes", elsewhere / "list.json",
       elsewhere / "list.json: /scenes/0: the scene \"nowhere\" has no file " +
           elsewhere / "scenes/nowhere.json" + "\n1 problem\n"},
      {"layers", elsewhere / "names.json",
       elsewhere / "names.json: /layers/0: expected a string, got 1\n1 problem\n"},
      {"input", script,
       script + ":4: /frame: out of order: \"frame\" 20 after \"frame\" 30 on line 3\n1 problem\n"},
      // The kind named wins over the folder.
      {"clip", test::AssetsDir() + "/materials/enemy.json",
       test::AssetsDir() +
           "/materials/enemy.json: check expects an animation clip, the file is a material; --kind material "
           "checks it as one\n1 problem\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind + " " + c.file);
    std::ostringstream out;
    const int exit = railshot::CheckFiles({c.file}, test::AssetsDir(), out, c.kind);
    EXPECT_EQ(out.str(), c.shown);
    EXPECT_EQ(exit, c.shown.find("no problems") != std::string::npos ? 0 : 1);
  }
}

TEST(Check, TheCommandLineTakesTheKnownKindsOnly) {
  std::string out, err;
  const std::string material = test::AssetsDir() + "/materials/enemy.json";
  EXPECT_EQ(test::RunCli({"check", material}, &out), 0) << out;
  EXPECT_EQ(out, "1 file checked, no problems\n");
  EXPECT_EQ(test::RunCli({"check", "--kind", "material", material}, &out), 0) << out;
  EXPECT_EQ(test::RunCli({"check", "--kind", "materials", material}, &out, &err), 2);
  EXPECT_NE(err.find("--kind"), std::string::npos) << err;
  std::ostringstream direct;
  EXPECT_EQ(railshot::CheckFiles({material}, test::AssetsDir(), direct, "sound"), 2);
  EXPECT_EQ(direct.str(), "--kind: not a kind of file: sound\n");
}

}  // namespace
