// A frame's user interface without GL: canvases in drawing order as they are sorted, nested, switched off,
// moved and removed; labels laid out when their text, size or box changes and kept otherwise; the text
// cache's key and its forgetting of labels that went.
#include "engine/render/frame_builder.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/render/font.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "support/test_world.h"

namespace {

using engine::Canvas;
using engine::FrameBuilder;
using engine::ScreenBox;
using engine::TextAlignment;
using engine::TextCache;
using Names = std::vector<std::string>;

constexpr engine::Vec2 kScreen{540, 960};

// Each test gets the canvases fixture loaded into its own world. SetUp may be called again in the
// middle of a test to go back to the scene as loaded, and the table of canvas changes relies on
// that.
class FrameUi : public ::testing::Test {
 public:
  void SetUp() override { ASSERT_TRUE(w_.Load(test::Fixture("render/canvases.json"))) << w_.Errors(); }

  // Reduces the collected draw list to object paths, keeping its order, so one comparison checks
  // both which objects draw and what covers what: later names are drawn over earlier ones.
  Names Drawn() {
    std::vector<engine::UiDrawItem> items;
    engine::CollectUiDrawList(w_.world(), items);
    Names names;
    for (const auto& item : items) names.push_back(item.object->transform().Path());
    return names;
  }
  // The component pointer is dereferenced unchecked, here and in TextAt, so the path must name an
  // object that carries that component.
  Canvas& CanvasAt(std::string_view path) { return *w_.Get(path).GetComponent<Canvas>(); }
  engine::Text& TextAt(std::string_view path) { return *w_.Get(path).GetComponent<engine::Text>(); }

  test::TestWorld w_;
};

TEST_F(FrameUi, CanvasesDrawBySortingOrderThenHierarchy) {
  EXPECT_EQ(Drawn(), (Names{"/Menu/Back", "/Menu/Title", "/Hud/Score", "/Hud/Popup/Box"}))
      << "the menu (order 0) behind the display (order 1); the pop-up inside the display is drawn with it";
  struct Case {
    const char* what;
    std::function<void(FrameUi&)> change;
    Names expected;
  };
  // Every case starts from the loaded scene, where the menu has order 0 and the display order 1,
  // so the rows are independent and can be reordered.
  const Case cases[] = {
      {"the menu sorted in front",
       [](FrameUi& t) { t.CanvasAt("/Menu").sortingOrder = 2; },
       {"/Hud/Score", "/Hud/Popup/Box", "/Menu/Back", "/Menu/Title"}},
      {"equal orders: hierarchy order",
       [](FrameUi& t) { t.CanvasAt("/Hud").sortingOrder = 0; },
       {"/Hud/Score", "/Hud/Popup/Box", "/Menu/Back", "/Menu/Title"}},
      {"the outer canvas switched off: the one inside draws on its own, first in the hierarchy",
       [](FrameUi& t) { t.CanvasAt("/Hud").SetEnabled(false); },
       {"/Hud/Popup/Box", "/Menu/Back", "/Menu/Title"}},
      {"the menu moved inside the pop-up draws as part of the display",
       [](FrameUi& t) { t.w_.Get("/Menu").transform().SetParent(&t.w_.Get("/Hud/Popup").transform()); },
       {"/Hud/Score", "/Hud/Popup/Box", "/Hud/Popup/Menu/Back", "/Hud/Popup/Menu/Title"}},
      {"the display deactivated",
       [](FrameUi& t) { t.w_.Get("/Hud").SetActive(false); },
       {"/Menu/Back", "/Menu/Title"}},
      {"the menu removed",
       [](FrameUi& t) { t.w_->Destroy(&t.w_.Get("/Menu")); },
       {"/Hud/Score", "/Hud/Popup/Box"}},
      {"a canvas made at run time goes by its order among the others",
       [](FrameUi& t) {
         // Order 1 ties with the display, and the new object comes after it in the hierarchy, so
         // its box is expected last. The expected path carries #1 and #2 on the objects made here,
         // in the order of creation.
         engine::GameObject& o = t.w_->CreateObject("Late");
         o.AddComponent<Canvas>().sortingOrder = 1;
         engine::GameObject& box = t.w_->CreateObject("Box", &o.transform());
         // The image gives the canvas something to draw. The object holding only the canvas adds
         // no item of its own, as the expected list shows.
         box.AddComponent<engine::Image>();
       },
       {"/Menu/Back", "/Menu/Title", "/Hud/Score", "/Hud/Popup/Box", "/Late#1/Box#2"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Reloads the scene; without this, one case's change would leak into the next.
    SetUp();
    c.change(*this);
    w_.Step();
    EXPECT_EQ(Drawn(), c.expected);
  }
}

// The scene's canvases stand in the order display, pop-up, menu. Disabling the display's canvas
// component leaves the pop-up inside it live, while deactivating the whole object takes the pop-up
// out too, so the input passes on twice.
TEST_F(FrameUi, TheFirstLiveCanvasHoldsTheInputAndHandsItOn) {
  ASSERT_TRUE(CanvasAt("/Hud").HoldsInput());
  CanvasAt("/Hud").SetEnabled(false);
  EXPECT_TRUE(CanvasAt("/Hud/Popup").HoldsInput()) << "the next live canvas in hierarchy order";
  w_.Get("/Hud").SetActive(false);
  EXPECT_TRUE(CanvasAt("/Menu").HoldsInput()) << "not one inside the object being deactivated";
  EXPECT_EQ(engine::UiInputFor(w_.world()), Canvas::InstalledInput(w_.world()));
  // Rules out the equality above holding merely because both sides are null.
  EXPECT_NE(Canvas::InstalledInput(w_.world()), nullptr);
}

// Adds a builder that lives as long as the test, so its text cache carries over from frame to
// frame. The skip comes before the scene is loaded, and the builder is made only once there is a
// font to give it.
class FrameLabels : public FrameUi {
 public:
  void SetUp() override {
    font_ = engine::Font::Default();
    if (!font_) GTEST_SKIP() << "no font at " << engine::kDefaultFontPath;
    FrameUi::SetUp();
    frame_ = std::make_unique<FrameBuilder>(*font_);
  }
  // Runs a frame and builds what it draws; returns the labels laid out for it.
  std::size_t Frame() {
    w_.Step();
    // Layouts is a running total, so the count for one frame is the difference around Build.
    const std::size_t before = frame_->Labels().Layouts();
    frame_->Build(w_.world(), kScreen, false);
    return frame_->Labels().Layouts() - before;
  }

  const engine::Font* font_ = nullptr;
  std::unique_ptr<FrameBuilder> frame_;
};

TEST_F(FrameLabels, TextIsLaidOutWhenItChangesAndOnlyThen) {
  EXPECT_EQ(Frame(), 2u) << "both labels, the first time";
  EXPECT_EQ(Frame(), 0u);
  EXPECT_EQ(Frame(), 0u);
  // Taken after a frame that laid out nothing, so the check at the end shows that such a frame
  // still paints.
  const std::size_t glyphs = frame_->Painter().Vertices().size();

  struct Step {
    const char* what;
    std::function<void(FrameLabels&)> change;
    std::size_t laidOut;
  };
  // Unlike the canvas cases, these steps build on one another in a single world. Writing the same
  // text again needs the step before it, and the label can only come back after it was hidden.
  const Step steps[] = {
      {"new text", [](FrameLabels& t) { t.TextAt("/Hud/Score").SetText("SCORE 20"); }, 1},
      {"the same text written again", [](FrameLabels& t) { t.TextAt("/Hud/Score").SetText("SCORE 20"); }, 0},
      {"a colour is not layout", [](FrameLabels& t) { t.TextAt("/Menu/Title").color.a = 0.5f; }, 0},
      {"another size", [](FrameLabels& t) { t.TextAt("/Menu/Title").fontSize = 40; }, 1},
      {"another alignment",
       [](FrameLabels& t) { t.TextAt("/Menu/Title").alignment = TextAlignment::upperLeft; }, 1},
      {"its box moved",
       [](FrameLabels& t) {
         // Only the position changes, not the size, yet one layout is expected because the label's
         // screen box is part of what the cache compares.
         t.w_.Get("/Hud/Score").GetComponent<engine::Rect>()->SetAnchoredPosition(30, -20);
       },
       1},
      {"the canvas above sorted differently only reorders",
       [](FrameLabels& t) { t.CanvasAt("/Menu").sortingOrder = 5; }, 0},
      {"a label hidden for a frame", [](FrameLabels& t) { t.w_.Get("/Hud/Score").SetActive(false); }, 0},
      {"is laid out again when it comes back", [](FrameLabels& t) { t.w_.Get("/Hud/Score").SetActive(true); },
       1},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    s.change(*this);
    EXPECT_EQ(Frame(), s.laidOut);
    // For the hidden label this second frame also passes without it, so its entry is gone by the
    // time it returns and one layout is due.
    EXPECT_EQ(Frame(), 0u) << "and not again in the frame after";
  }
  EXPECT_GT(glyphs, 0u);
}

// The first frame fills the cache, the second lays out the new text and the third reuses it, so
// the vertices compared come from kept glyphs.
TEST_F(FrameLabels, KeptGlyphsAreTheGlyphsALayoutGives) {
  Frame();
  TextAt("/Hud/Score").SetText("SCORE 99");
  Frame();
  Frame();
  const std::vector<engine::PaintVertex> kept = frame_->Painter().Vertices();
  // A builder of its own lays everything out anew for the same frame.
  FrameBuilder fresh(*font_);
  // The world is not stepped in between, so both builders see the same state and can differ only
  // in how they got their glyphs.
  fresh.Build(w_.world(), kScreen, false);
  // Must stop the test on a mismatch, as the loop indexes both lists by the size of the kept one.
  ASSERT_EQ(fresh.Painter().Vertices().size(), kept.size());
  for (std::size_t i = 0; i < kept.size(); ++i) {
    ASSERT_EQ(fresh.Painter().Vertices()[i].position, kept[i].position) << "vertex " << i;
    ASSERT_EQ(fresh.Painter().Vertices()[i].uv, kept[i].uv) << "vertex " << i;
  }
}

TEST(TextCacheTest, KeyIsTheWholeLabelNotOnlyItsOwner) {
  const engine::Font* font = engine::Font::Default();
  if (!font) GTEST_SKIP() << "no font at " << engine::kDefaultFontPath;
  TextCache cache(*font);
  const ScreenBox box{{0, 0}, {200, 50}};
  const int a = 0, b = 0;  // two owners: only their addresses matter
  // The second argument is the row: the same owner with -1 and with 0 makes two entries, even
  // though text, size, box and alignment are equal.
  cache.Glyphs(&a, -1, "HELLO", 20, box, TextAlignment::middleCenter);
  cache.Glyphs(&b, -1, "HELLO", 20, box, TextAlignment::middleCenter);
  cache.Glyphs(&a, 0, "HELLO", 20, box, TextAlignment::middleCenter);
  EXPECT_EQ(cache.Layouts(), 3u) << "each owner and row has its own entry";
  // Closes the frame: entries asked for since the last call stay and the others are dropped. All
  // three were asked for, so all three stay.
  cache.EndFrame();

  // Asked in another order, each still finds its own.
  cache.Glyphs(&a, 0, "HELLO", 20, box, TextAlignment::middleCenter);
  cache.Glyphs(&b, -1, "HELLO", 20, box, TextAlignment::middleCenter);
  const auto& glyphs = cache.Glyphs(&a, -1, "HELLO", 20, box, TextAlignment::middleCenter);
  EXPECT_EQ(cache.Layouts(), 3u);
  EXPECT_EQ(glyphs.size(), 5u);
  cache.EndFrame();

  // Only b asked for: a's entries go, and come back laid out anew.
  cache.Glyphs(&b, -1, "HELLO", 20, box, TextAlignment::middleCenter);
  // Of three entries only b's was used in this frame, so both of a's go and one is left.
  cache.EndFrame();
  EXPECT_EQ(cache.Size(), 1u);
  cache.Glyphs(&a, -1, "HELLO", 20, box, TextAlignment::middleCenter);
  // The total does not fall when entries are dropped: three layouts before, plus one for a's
  // return, makes four.
  EXPECT_EQ(cache.Layouts(), 4u);
  // Same owner, a string of other bytes but the same length.
  EXPECT_EQ(cache.Glyphs(&a, -1, "HELL0", 20, box, TextAlignment::middleCenter).size(), 5u);
  // The last letter became a zero, so a comparison by length alone would have returned the old
  // glyphs and left the total at four.
  EXPECT_EQ(cache.Layouts(), 5u);
  EXPECT_TRUE(cache.Glyphs(&a, -1, "", 20, box, TextAlignment::middleCenter).empty());
}

}  // namespace
