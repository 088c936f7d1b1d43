// The trace: an event with nothing written only counts and never runs its fill; fields written straight into
// the line and payloads built as Json read exactly as the JSON of the same values; kept buffers never carry
// one line's keys into the next; and steady lines allocate nothing once the buffers have grown.
#include "engine/core/trace.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "app/allocation_counter.h"
#include "engine/core/file_io.h"
#include "engine/core/game_object.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/scene/field_traits.h"
#include "support/temp_folder.h"
#include "support/test_world.h"

namespace engine {
namespace {

// Splits what was written into lines with their newlines removed. A final newline adds no empty
// entry, so the size equals the number of lines written, and output without a newline at its end
// still counts as a line.
std::vector<std::string> Lines(const std::ostringstream& out) {
  std::vector<std::string> lines;
  std::istringstream in(out.str());
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The line as the trace has always spelled it: the stamps, the name, then the fields, dumped as one object.
std::string Expected(std::string_view name, const Json& fields) {
  // Callers compare the result as text, so key order matters: the stamps go in first and the
  // fields follow in the order given. The zero stamps are those of a trace with no clock set, so
  // this helper fits only such traces. The times are 0.0 and not 0 because a double dumps with its
  // decimal point.
  Json line;
  line["frame"] = 0;
  line["t"] = 0.0;
  line["gt"] = 0.0;
  line["ev"] = name;
  for (const auto& [k, v] : fields.items()) line[k] = v;
  return line.dump();
}

// No output is set in this test, so no fill may run, whether or not counting is on. Both kinds of
// fill, Json and TraceFields, raise the shared counter if they are ever called.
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
      trace.Event("shot", [&](TraceFields& f) {
        ++built;
        f["n"] = i;
      });
    }
    trace.Event("plain");
    EXPECT_EQ(built, 0);
    if (counting) {
      // Three passes with two events each give six shots, and the event without a fill adds one
      // plain. Comparing the whole map also shows that no other name was counted.
      EXPECT_EQ(trace.Counts(), (std::map<std::string, uint64_t, std::less<>>{{"plain", 1}, {"shot", 6}}));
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
  // Braced pairs that start with a string become a Json object and other braced lists become an
  // array, so {1.5, -2, 0} is a list of three. Empty ones are spelled out with object() or
  // array(), since bare braces would give null. The value of big is the largest unsigned 64-bit
  // number, which neither a signed integer nor a double can hold exactly.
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
    // Fields are copied in one at a time, so the payload gets its keys in the same order as the
    // expected line, and the text comparison below depends on that.
    trace.Event(c.name, [&](Json& j) {
      for (const auto& [k, v] : c.fields.items()) j[k] = v;
    });
    // This has to be an ASSERT: with no line written, the index below would read past the end of
    // an empty vector.
    ASSERT_EQ(Lines(out).size(), 1u);
    EXPECT_EQ(Lines(out)[0], Expected(c.name, c.fields));
  }
}

// What a fill sets through TraceFields reads as the same values set on a Json payload always did: numbers as
// Json stores them, floats as FloatJson and Vec3Json spell them, strings and keys escaped as the serializer
// escapes them (beyond ASCII through the serializer itself), Json values as they dump, lists, and a key set
// again in its first place with its last value.
TEST(Trace, FieldsWrittenStraightReadAsTheJsonOfTheSameValues) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  const std::vector<int> counts = {3, 0, -2};
  const std::vector<int> none;
  const std::vector<std::vector<int>> nested = {{1}, {}, {2, 3}};
  struct Case {
    const char* label;
    std::function<void(TraceFields&)> fill;
    Json expected;
  };
  // Each case pairs a fill with the Json it must match. The two are compared as dumped text, so
  // the order of the keys and the spelling of the numbers count as well as the values.
  const std::vector<Case> cases = {
      {"numbers, bools and null as Json stores them",
       [](TraceFields& f) {
         f["i"] = -7;
         f["u"] = std::numeric_limits<uint64_t>::max();
         f["size"] = std::size_t{3};
         f["d"] = 0.1;
         // A bare float is widened to double, as Json does it, so 0.4f comes out as roughly
         // 0.40000000596. The next case passes the same number through FloatJson, whose spelling
         // is a separate one.
         f["f"] = 0.4f;
         f["big"] = 1e300;
         f["yes"] = true;
         f["no"] = false;
         f["null"] = nullptr;
       },
       {{"i", -7},
        {"u", std::numeric_limits<uint64_t>::max()},
        {"size", 3},
        {"d", 0.1},
        {"f", 0.4f},
        {"big", 1e300},
        {"yes", true},
        {"no", false},
        {"null", nullptr}}},
      {"floats as FloatJson spells them, vectors as Vec3Json writes them",
       [&](TraceFields& f) {
         f["x"] = FloatJson(0.4f);
         f["inf"] = FloatJson(inf);
         // JSON has no spelling for infinity or NaN. The expected value is built by Vec3Json from
         // the same vector, so the two ways of writing must agree on every component.
         f["v"] = Vec3(0.4f, -inf, nan);
         f["p"] = Vec2(1.5f, 1e-7f);
         // An empty optional still writes its key, with null as the value; the key is not left
         // out.
         f["none"] = std::optional<Vec3>();
         f["some"] = std::optional(Vec3(0.1f, 0.2f, 0.3f));
       },
       {{"x", FloatJson(0.4f)},
        {"inf", nullptr},
        {"v", Vec3Json(Vec3(0.4f, -inf, nan))},
        {"p", {FloatJson(1.5f), FloatJson(1e-7f)}},
        {"none", nullptr},
        {"some", Vec3Json(Vec3(0.1f, 0.2f, 0.3f))}}},
      {"strings that need escapes",
       [](TraceFields& f) {
         // Covers the short escapes, control characters that have none, and two characters that
         // need no care in JSON, 0x7f and the slash. The space after \x1f ends the hex escape;
         // without it the d would be read as another hex digit.
         f["s"] = std::string("q\" b\\ n\n t\t r\r b\b f\f c\x01\x1f d\x7f /");
         f["view"] = std::string_view("a\"b");
         f["literal"] = "plain";
         f["u"] = "caf\xC3\xA9 \"x\"";
         f["empty"] = "";
       },
       {{"s", "q\" b\\ n\n t\t r\r b\b f\f c\x01\x1f d\x7f /"},
        {"view", "a\"b"},
        {"literal", "plain"},
        {"u", "caf\xC3\xA9 \"x\""},
        {"empty", ""}}},
      {"keys that need escapes, and long ones",
       [](TraceFields& f) {
         f["key \"quoted\""] = 1;
         f["tab\tkey\x02"] = 2;
         f["a key longer than any short string"] = 3;
       },
       {{"key \"quoted\"", 1}, {"tab\tkey\x02", 2}, {"a key longer than any short string", 3}}},
      {"a long string",
       [](TraceFields& f) { f["s"] = std::string(300, 'x'); },
       {{"s", std::string(300, 'x')}}},
      {"Json values",
       [](TraceFields& f) {
         f["o"] = Json{{"a", nullptr}, {"b", {1, 2.5, "x\n"}}};
         f["e"] = Json::array();
         f["eo"] = Json::object();
       },
       {{"o", {{"a", nullptr}, {"b", {1, 2.5, "x\n"}}}}, {"e", Json::array()}, {"eo", Json::object()}}},
      {"lists",
       [&](TraceFields& f) {
         // The function is applied to each element as the list is written: 3, 0, -2 become 6, 0,
         // -4.
         f["n"] = TraceList(counts, [](int n) { return n * 2; });
         f["none"] = TraceList(none, [](int n) { return n; });
         f["names"] = TraceList(counts, [](int n) { return n > 0 ? "up" : "down"; });
         // The inner function returns a list of its own, so lists nest. The empty middle element
         // must give [] and keep its place between the other two.
         f["nested"] = TraceList(
             nested, [](const std::vector<int>& v) { return TraceList(v, [](int n) { return n; }); });
       },
       {{"n", {6, 0, -4}},
        {"none", Json::array()},
        {"names", {"up", "down", "down"}},
        {"nested", {{1}, Json::array(), {2, 3}}}}},
      {"a key set again keeps its first place and takes its last value",
       [](TraceFields& f) {
         // The keys are replaced by longer and by shorter values, and out of order, so the text
         // after each one has to move both ways without harm. The line ends as a, b, c, the order
         // in which they were first set, with the values 0, null and the vector.
         f["a"] = 1;
         f["b"] = "two";
         f["a"] = "a longer value than before";
         f["c"] = 3;
         f["b"] = nullptr;
         f["c"] = Vec3(1, 2, 3);
         f["a"] = 0;
       },
       {{"a", 0}, {"b", nullptr}, {"c", {1.0, 2.0, 3.0}}}},
      {"a Json object merged, over fields already set",
       [](TraceFields& f) {
         // The merge brings a before b, yet b stays first because it was already set, and takes
         // the new value 2; a is added after it. Merging an array changes nothing, as it has no
         // keys to offer.
         f["b"] = 1;
         f.Merge({{"a", "x"}, {"b", 2}});
         f.Merge(Json::array({1, 2}));
       },
       {{"b", 2}, {"a", "x"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    std::ostringstream out;
    Trace trace;
    trace.SetOutput(&out);
    // Twice: the kept buffers start each line afresh.
    for (int i = 0; i < 2; ++i) trace.Event("ev.name", c.fill);
    ASSERT_EQ(Lines(out).size(), 2u);
    // The first line is checked against the expected text and the second against the first, so a
    // failure of only the second check points to something left over from the line before.
    EXPECT_EQ(Lines(out)[0], Expected("ev.name", c.expected));
    EXPECT_EQ(Lines(out)[1], Lines(out)[0]);
  }
}

// Text beyond ASCII is written as the serializer writes it: well-formed UTF-8 byte for byte (at the edges of
// each sequence length and around the surrogates), and broken UTF-8 refused just as dump() refuses it.
TEST(Trace, TextBeyondAsciiIsWrittenOrRefusedAsTheSerializerWouldDoIt) {
  // The first nine strings are well formed and the remaining eleven are broken. The code does not
  // mark which is which: the serializer decides for each string, and the total is checked after
  // the loop.
  const std::string kinds[] = {"\xC2\x80", "\xDF\xBF \"q\"\n", "\xE0\xA0\x80", "\xED\x9F\xBF", "\xEE\x80\x80",
                               "\xEF\xBF\xBF", "\xF0\x90\x80\x80", "\xF4\x8F\xBF\xBF", "a\xC3\xA9\x01b",
                               // broken: an overlong form, surrogates, past U+10FFFF, cut short, a lone
                               // continuation, a lead at the end
                               "\xC0\xAF", "\xC1\xBF", "\xE0\x9F\xBF", "\xED\xA0\x80", "\xF0\x8F\xBF\xBF",
                               "\xF4\x90\x80\x80", "\xF5\x80\x80\x80", "\xE2\x9C", "x\x80y", "\xC3",
                               "\xE2\x9C\x93\xFF"};
  int refusals = 0;
  for (const std::string& text : kinds) {
    std::string bytes;
    // The label shows bytes in hex, since broken text may not print. The cast is needed where char
    // is signed, as bytes from 0x80 up would otherwise be formatted as negative numbers.
    for (const char c : text) bytes += fmt::format("{:02x} ", static_cast<unsigned char>(c));
    SCOPED_TRACE(bytes);
    std::string dumped;
    bool refused = false;
    try {
      // In its default strict mode dump() throws a type_error on invalid UTF-8, so its behaviour
      // serves as the reference for both the refusal and the exact text.
      dumped = Json(text).dump();
    } catch (const Json::type_error&) {
      refused = true;
    }
    std::ostringstream out;
    Trace trace;
    trace.SetOutput(&out);
    if (refused) {
      ++refusals;
      // Both ways of writing text, an event's field and a watched value, must refuse with the same
      // type of exception as the serializer.
      EXPECT_THROW(trace.Event("ui.open", [&](TraceFields& f) { f["s"] = text; }), Json::type_error) << text;
      EXPECT_THROW(trace.Watch("/UI:UI.Text.text", [&](TraceValue& v) { v.Put(text); }), Json::type_error);
      continue;
    }
    trace.Event("ui.open", [&](TraceFields& f) { f["s"] = text; });
    trace.Watch("/UI:UI.Text.text", [&](TraceValue& v) { v.Put(text); });
    ASSERT_EQ(Lines(out).size(), 2u);
    EXPECT_EQ(Lines(out)[0], Expected("ui.open", {{"s", text}}));
    // The dumped text already carries its own quotes, so it is joined in as it is. A watch line
    // has the stamps, then watch and v, where an event line has ev and its fields.
    EXPECT_EQ(Lines(out)[1], R"({"frame":0,"t":0.0,"gt":0.0,"watch":"/UI:UI.Text.text","v":)" + dumped + "}");
  }
  // Without this total the test would still pass if the serializer and the trace both accepted
  // broken text, since the loop only checks that they agree.
  EXPECT_EQ(refusals, 11);
}

// Objects are named by their paths as Transform::Path() spells them, whatever their names hold.
TEST(Trace, PathsReadAsTheTransformsSpellThem) {
  test::TestWorld w;
  // Each object is the child of the one before, giving paths one to four levels deep. The names
  // hold quotes, a tab and a letter beyond ASCII, so the path has to be escaped as well as joined.
  GameObject& root = w->CreateObject("Rooftop");
  GameObject& mid = w->CreateObject("Encounter \"2\"", &root.transform());
  GameObject& leaf = w->CreateObject("Enemy\twith a long name", &mid.transform());
  GameObject& far = w->CreateObject("Caf\xC3\xA9", &leaf.transform());
  const std::vector<const GameObject*> all = {&root, &mid, &leaf, &far};
  std::ostringstream out;
  Trace trace;
  trace.SetOutput(&out);
  trace.Event("named", [&](TraceFields& f) {
    // The path can be given by reference or by pointer. The pointer form accepts null and writes
    // null, as the third field shows.
    f["root"] = TracePath(root.transform());
    f["leaf"] = TracePath(&leaf.transform());
    f["none"] = TracePath(nullptr);
    f["all"] = TraceList(all, [](const GameObject* o) { return TracePath(o->transform()); });
  });
  Json paths = Json::array();
  for (const GameObject* o : all) paths.push_back(o->transform().Path());
  ASSERT_EQ(Lines(out).size(), 1u);
  EXPECT_EQ(Lines(out)[0], Expected("named", {{"root", root.transform().Path()},
                                              {"leaf", leaf.transform().Path()},
                                              {"none", nullptr},
                                              {"all", paths}}));
}

// An event raised while another's fields are set is written first, on its own line, at any depth and with
// either kind of fill; the outer line goes on where it was.
TEST(Trace, AnEventRaisedWhileAnotherIsFilledIsWrittenFirst) {
  // Events nest three deep here, with both kinds of fill, so each level needs room of its own: an
  // inner event must not disturb the half-written line around it.
  std::ostringstream out;
  Trace trace;
  trace.SetOutput(&out);
  trace.SetCounting(true);
  // The second round runs on buffers the first one has already used at every depth, and must give
  // exactly the same five lines.
  for (int round = 0; round < 2; ++round) {
    trace.Event("outer", [&](TraceFields& f) {
      f["before"] = "a long value written before the inner events";
      trace.Event("inner", [&](TraceFields& g) {
        g["deep"] = true;
        trace.Event("innermost", [](TraceFields& h) { h["n"] = 3; });
        // The temporary vector lives until the end of this statement, which is long enough because
        // the list is written during the assignment. A list kept in a variable would outlast its
        // elements.
        g["after"] = TraceList(std::vector<int>{1, 2}, [](int n) { return n; });
      });
      trace.Event("json", [&](Json& j) {
        j["k"] = "v";
        trace.Event("json.inner", [](Json& k) { k["x"] = 1; });
      });
      f["after"] = 2;
      // Goes back to a field set before the inner events and replaces its long text with a short
      // number. This works only if the outer line still knows where that field stands, and it must
      // leave the field after it whole.
      f["before"] = 1;
    });
  }
  // A line is written when its fill returns, so the deepest event comes first: innermost ends
  // inside inner, json.inner inside json, and outer last of all.
  std::vector<std::string> expected = {
      Expected("innermost", {{"n", 3}}),
      Expected("inner", {{"deep", true}, {"after", {1, 2}}}),
      Expected("json.inner", {{"x", 1}}),
      Expected("json", {{"k", "v"}}),
      Expected("outer", {{"before", 1}, {"after", 2}}),
  };
  // The copy is needed because a vector may not insert a range of its own elements into itself:
  // growing could move the elements while they are being read.
  const std::vector<std::string> once = expected;
  expected.insert(expected.end(), once.begin(), once.end());
  EXPECT_EQ(Lines(out), expected);
  EXPECT_EQ(trace.Counts().at("innermost"), 2u);
  EXPECT_EQ(trace.Counts().at("outer"), 2u);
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
  // One frame of a quarter second moves the stamps to frame 1 with t and gt both at 0.25. The
  // event before this ran with the clock still at zero.
  time.BeginFrame();
  time.Advance(0.25);
  // Same event name as before but without x, so an x on this line could only have come from the
  // earlier payload.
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
  // This form of Watch takes a pointer and a length. The three floats are written as one list,
  // each spelled as FloatJson spells it.
  const float v[3] = {0.4f, -1.0f, 2.5f};
  trace.Watch("/Player:transform.position", v, 3);

  const std::vector<std::string> lines = Lines(out);
  // Eight lines: a twice, b, inner, outer, c and the two watches. Inner stands at index 3, ahead
  // of outer at index 4, because it was raised during outer's fill.
  ASSERT_EQ(lines.size(), 8u);
  EXPECT_EQ(lines[0], R"({"frame":0,"t":0.0,"gt":0.0,"ev":"a","x":1,"y":"two"})");
  const Json second = Json::parse(lines[1]);
  EXPECT_EQ(second, Json::parse(R"({"frame":1,"t":0.25,"gt":0.25,"ev":"a","y":3})")) << lines[1];
  // The array that replaced the payload has no keys, so only the stamps and the name are left, and
  // nothing from the earlier lines shows up in their place.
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
  // Counting is never switched on in this test, so this also shows that a trace counts by default
  // while it writes.
  EXPECT_EQ(trace.Counts().at("a"), 2u);
}

// Runs the same frame with and without a file, since an event that is only counted must be as free
// of allocations as one that is written. The buffers and the map of counts may grow in the first
// few frames and must then be reused.
TEST(Trace, SteadyLinesAllocateNothingOnceTheBuffersHaveGrown) {
  struct Case {
    const char* label;
    bool written;
  };
  for (const Case& c : {Case{"nothing written", false}, Case{"written", true}}) {
    SCOPED_TRACE(c.label);
    // A file, as a run's trace is: a string stream would allocate as it grows.
    test::TempFolder tmp;
    // Declared before the trace, which is given a pointer to it, so the file outlives the trace
    // that writes to it.
    OutputFile file;
    std::string error;
    ASSERT_TRUE(file.Open(tmp / "trace.jsonl", error)) << error;
    Trace trace;
    trace.SetCounting(true);
    if (c.written) trace.SetOutputFile(&file);
    const float v[3] = {1, 2, 3};
    // Long names, to need more than a short string's room, as a level's deeper objects do.
    test::TestWorld w;
    GameObject& rooftop = w->CreateObject("RooftopWithALongName");
    GameObject& enemy = w->CreateObject("EnemyWithALongName", &rooftop.transform());
    const std::vector<const GameObject*> enemies = {&rooftop, &enemy, &enemy};
    // Far longer than a string can hold without heap memory, so a copy made on the way to the line
    // would show up in the count. The view passed below makes none.
    const std::string reason(200, 'r');
    auto frame = [&](int i) {
      trace.Event("enemy.hit", [&](Json& j) {
        j["damage"] = i;
        j["dead"] = i % 2 == 0;
        j["at"] = 0.5 * i;
      });
      trace.Event("prop.explode", [&](TraceFields& f) {
        f["prop"] = TracePath(enemy.transform());
        f["center"] = Vec3(0.5f * static_cast<float>(i), 1, 2);
        f["enemies"] = TraceList(enemies, [](const GameObject* o) { return TracePath(o->transform()); });
        f["reason"] = std::string_view(reason);
        f["radius"] = FloatJson(2.5f);
        // Replaces 200 characters with a few, so the steady frames cover setting a key again as
        // well as adding new ones.
        f["reason"] = "set again";
        // Raised in the middle of another event's fill, so the buffers for a nested line have to
        // be kept from frame to frame too.
        trace.Event("anim.trigger", [&](auto& g) {
          g["animator"] = TracePath(enemy.transform());
          g["trigger"] = "aimLeft";
        });
      });
      trace.Event("player.die");
      // A number is stored inside the Json value itself, so this temporary needs no heap memory; a
      // string or a list would.
      trace.Watch("frame", Json(i));
      trace.Watch("/Player:transform.position", v, 3);
    };
    // Three warm-up frames let the buffers grow and enter each name in the counts. The measured
    // loop starts again at 0 and runs to 99, so slightly longer numbers must still fit in the room
    // already gained.
    for (int i = 0; i < 3; ++i) frame(i);
    const uint64_t before = railshot::AllocationsOnThisThread();
    for (int i = 0; i < 100; ++i) frame(i);
    // The counter covers this thread only, and the difference spans all 100 frames, so a single
    // allocation in any one of them fails the test.
    EXPECT_EQ(railshot::AllocationsOnThisThread() - before, 0u);
    // Counts include the warm-up: 3 + 100 = 103 frames with one hit each.
    EXPECT_EQ(trace.Counts().at("enemy.hit"), 103u);
    // Raised inside a fill, which runs only when lines are written.
    EXPECT_EQ(trace.Counts().count("anim.trigger") ? trace.Counts().at("anim.trigger") : 0u,
              c.written ? 103u : 0u);
    // Closed before the file is read back, so that the line count below is taken from the finished
    // file.
    EXPECT_TRUE(file.Close());
    if (c.written) {
      const std::string text = test::ReadBytes(tmp / "trace.jsonl");
      // Each frame writes six lines: enemy.hit, the nested anim.trigger, prop.explode, player.die
      // and two watches. That makes 103 * 6 = 618 newlines, which shows that the frames without
      // allocations did write their lines.
      EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 103 * 6);
    }
  }
}

}  // namespace
}  // namespace engine
