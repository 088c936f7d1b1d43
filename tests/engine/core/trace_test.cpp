// The trace: an event with nothing written only counts and never builds its payload; written lines read
// exactly as the JSON of the same values; kept buffers never carry one line's keys into the next; and steady
// lines allocate nothing once the buffers have grown.
#include "engine/core/trace.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "app/allocation_counter.h"
#include "engine/core/file_io.h"
#include "engine/core/time.h"
#include "support/temp_folder.h"

namespace engine {
namespace {

std::vector<std::string> Lines(const std::ostringstream& out) {
  std::vector<std::string> lines;
  std::istringstream in(out.str());
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The line as the trace has always spelled it: the stamps, the name, then the fields, dumped as one object.
std::string Expected(std::string_view name, const Json& fields) {
  Json line;
  line["frame"] = 0;
  line["t"] = 0.0;
  line["gt"] = 0.0;
  line["ev"] = name;
  for (const auto& [k, v] : fields.items()) line[k] = v;
  return line.dump();
}

TEST(Trace, WithNothingWrittenAnEventOnlyCountsAndNeverBuildsItsPayload) {
  for (const bool counting : {false, true}) {
    SCOPED_TRACE(counting ? "counting" : "not counting");
    Trace trace;
    trace.SetCounting(counting);
    int built = 0;
    for (int i = 0; i < 3; ++i) {
      trace.Event("shot", [&](Json& j) {
        ++built;
        j["n"] = i;
      });
    }
    trace.Event("plain");
    EXPECT_EQ(built, 0);
    if (counting) {
      EXPECT_EQ(trace.Counts(), (std::map<std::string, uint64_t, std::less<>>{{"plain", 1}, {"shot", 3}}));
    } else {
      EXPECT_TRUE(trace.Counts().empty());
    }
    EXPECT_FALSE(trace.Active());
  }
}

TEST(Trace, WrittenLinesReadAsTheJsonOfTheSameValues) {
  struct Case {
    const char* label;
    std::string name;
    Json fields;
  };
  const std::vector<Case> cases = {
      {"no fields", "player.die", Json::object()},
      {"numbers", "enemy.hit", {{"damage", 3}, {"big", 18446744073709551615ull}, {"neg", -7}, {"f", 0.1}}},
      {"a float as the trace writes it",
       "shot",
       {{"speed", FloatJson(0.4f)}, {"inf", FloatJson(1.0f / 0.0f)}}},
      {"strings that need escapes", "ui.open", {{"panel", "/Win \"Panel\"\\\n\x01"}, {"u", "caf\xC3\xA9"}}},
      {"nested values",
       "effect",
       {{"at", {1.5, -2, 0}}, {"o", {{"a", nullptr}, {"b", true}}}, {"e", Json::array()}}},
      {"a name that needs escapes", "we\"ird\\name", {{"k", 1}}},
      {"a key that needs escapes", "odd", {{"key \"quoted\"", 1}, {"tab\tkey", 2}}},
      {"a long string", "long", {{"s", std::string(300, 'x')}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    std::ostringstream out;
    Trace trace;
    trace.SetOutput(&out);
    trace.Event(c.name, [&](Json& j) {
      for (const auto& [k, v] : c.fields.items()) j[k] = v;
    });
    ASSERT_EQ(Lines(out).size(), 1u);
    EXPECT_EQ(Lines(out)[0], Expected(c.name, c.fields));
  }
}

TEST(Trace, EachLineHoldsOnlyItsOwnFieldsAndStamps) {
  std::ostringstream out;
  Time time;
  Trace trace;
  trace.SetClock(&time);
  trace.SetOutput(&out);
  trace.Event("a", [](Json& j) {
    j["x"] = 1;
    j["y"] = "two";
  });
  time.BeginFrame();
  time.Advance(0.25);
  trace.Event("a", [](Json& j) { j["y"] = 3; });
  // A payload replaced whole by its filler, and an event raised while another's payload is filled.
  trace.Event("b", [](Json& j) { j = Json::array({1, 2}); });
  trace.Event("outer", [&](Json& j) {
    j["before"] = 1;
    trace.Event("inner", [](Json& k) { k["deep"] = true; });
    j["after"] = 2;
  });
  trace.Event("c");
  trace.Watch("time.scale", Json(1.0));
  const float v[3] = {0.4f, -1.0f, 2.5f};
  trace.Watch("/Player:transform.position", v, 3);

  const std::vector<std::string> lines = Lines(out);
  ASSERT_EQ(lines.size(), 8u);
  EXPECT_EQ(lines[0], R"({"frame":0,"t":0.0,"gt":0.0,"ev":"a","x":1,"y":"two"})");
  const Json second = Json::parse(lines[1]);
  EXPECT_EQ(second, Json::parse(R"({"frame":1,"t":0.25,"gt":0.25,"ev":"a","y":3})")) << lines[1];
  EXPECT_EQ(Json::parse(lines[2]), Json::parse(R"({"frame":1,"t":0.25,"gt":0.25,"ev":"b"})")) << lines[2];
  EXPECT_EQ(Json::parse(lines[3])["ev"], "inner");
  EXPECT_EQ(Json::parse(lines[3])["deep"], true);
  EXPECT_EQ(Json::parse(lines[4]),
            Json::parse(R"({"frame":1,"t":0.25,"gt":0.25,"ev":"outer","before":1,"after":2})"))
      << lines[4];
  EXPECT_EQ(Json::parse(lines[5]), Json::parse(R"({"frame":1,"t":0.25,"gt":0.25,"ev":"c"})")) << lines[5];
  EXPECT_EQ(lines[6], R"({"frame":1,"t":0.25,"gt":0.25,"watch":"time.scale","v":1.0})");
  Json vector = Json::array({FloatJson(0.4f), FloatJson(-1.0f), FloatJson(2.5f)});
  EXPECT_EQ(lines[7], R"({"frame":1,"t":0.25,"gt":0.25,"watch":"/Player:transform.position","v":)" +
                          vector.dump() + "}");
  EXPECT_EQ(trace.Counts().at("a"), 2u);
}

TEST(Trace, SteadyLinesAllocateNothingOnceTheBuffersHaveGrown) {
  struct Case {
    const char* label;
    bool written;
  };
  for (const Case& c : {Case{"nothing written", false}, Case{"written", true}}) {
    SCOPED_TRACE(c.label);
    // A file, as a run's trace is: a string stream would allocate as it grows.
    test::TempFolder tmp;
    OutputFile file;
    std::string error;
    ASSERT_TRUE(file.Open(tmp / "trace.jsonl", error)) << error;
    Trace trace;
    trace.SetCounting(true);
    if (c.written) trace.SetOutputFile(&file);
    const float v[3] = {1, 2, 3};
    auto frame = [&](int i) {
      trace.Event("enemy.hit", [&](Json& j) {
        j["damage"] = i;
        j["dead"] = i % 2 == 0;
        j["at"] = 0.5 * i;
      });
      trace.Event("player.die");
      trace.Watch("frame", Json(i));
      trace.Watch("/Player:transform.position", v, 3);
    };
    for (int i = 0; i < 3; ++i) frame(i);
    const uint64_t before = railshot::AllocationsOnThisThread();
    for (int i = 0; i < 100; ++i) frame(i);
    EXPECT_EQ(railshot::AllocationsOnThisThread() - before, 0u);
    EXPECT_EQ(trace.Counts().at("enemy.hit"), 103u);
    EXPECT_TRUE(file.Close());
    if (c.written) {
      const std::string text = test::ReadBytes(tmp / "trace.jsonl");
      EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 103 * 4);
    }
  }
}

}  // namespace
}  // namespace engine
