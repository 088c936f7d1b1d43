// The user-interface canvas: layout on several screens, presses and clicks, canvas groups, dropdowns,
// scripted clicks, the hand-over of the pointer input between canvases, the draw list and load checks.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/world.h"
#include "engine/platform/headless.h"
#include "engine/scene/registry.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/dropdown.h"
#include "engine/ui/image.h"
#include "engine/ui/rect.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_input.h"
#include "engine/world/create_world.h"
#include "support/test_world.h"

namespace {

using engine::PointerEvent;
using engine::PointerPhase;
using engine::ScreenBox;
using engine::Vec2;
using Log = std::vector<std::string>;

/// What the scene's buttons call: records the argument of each call in order.
class UiTestTarget : public engine::Component {
 public:
  static void Declare(engine::TypeBuilder<UiTestTarget>& t) { t.RS_OP(Record); }
  // Taking the text by value lets it be moved into the log. The log grows across presses until a
  // test clears it, so a test that looks at one press alone must clear it first.
  void Record(std::string what) { log.push_back(std::move(what)); }
  Log log;
};

/// A shooting pad: takes the raw press and release like the game's joystick does.
class UiTestPad : public engine::Component, public engine::UiPointerReceiver {
 public:
  void OnPointerDown(const PointerEvent& e) override { log.push_back("down " + Where(e.position)); }
  void OnPointerUp(const PointerEvent& e) override { log.push_back("up " + Where(e.position)); }
  // The casts cut the fraction off, so 100.9 reads as 100. The expected log strings therefore
  // compare whole pixels only.
  static std::string Where(Vec2 p) { return std::to_string(int(p.x)) + "," + std::to_string(int(p.y)); }
  Log log;
};

/// Listens to a button's and a dropdown's events, writing into a shared log.
struct Listener {
  // Not owned. The log must outlive the subscription, because both handlers write through this
  // pointer without a check.
  Log* log;
  void Clicked() { log->push_back("event"); }
  void Changed(int v) { log->push_back("event " + std::to_string(v)); }
};

// Must run before a scene holding these components is loaded, since it ties the type names to the
// classes. Many tests call it in one process, so the same names are registered repeatedly.
void RegisterTestTypes() {
  auto& r = engine::Registry::Instance();
  r.Register<UiTestTarget>("UiTestTarget");
  r.Register<UiTestPad>("UiTestPad");
}

// The id tells fingers apart. Tests with a single finger leave it at 0, and a press is finished
// only by a release with the same id.
PointerEvent Down(float x, float y, int id = 0) { return {PointerPhase::Down, {x, y}, id}; }
PointerEvent Move(float x, float y, int id = 0) { return {PointerPhase::Move, {x, y}, id}; }
PointerEvent Up(float x, float y, int id = 0) { return {PointerPhase::Up, {x, y}, id}; }

// The tolerance absorbs float rounding from the scale factor. These are EXPECT checks, so one
// wrong edge still lets the other three be reported, each with the name of its case.
void ExpectBox(const ScreenBox& got, Vec2 min, Vec2 max, const std::string& what) {
  EXPECT_NEAR(got.min.x, min.x, 1e-3) << what;
  EXPECT_NEAR(got.min.y, min.y, 1e-3) << what;
  EXPECT_NEAR(got.max.x, max.x, 1e-3) << what;
  EXPECT_NEAR(got.max.y, max.y, 1e-3) << what;
}

/// A world whose headless screen has a chosen size.
class SizedWorld {
 public:
  explicit SizedWorld(Vec2 size) {
    engine::WorldConfig config;
    config.assetsDir = test::AssetsDir();
    // A fixed step of a sixtieth of a second keeps frames independent of the machine's real speed.
    config.clock = std::make_unique<engine::FixedClock>(1.0 / 60.0);
    config.services.window = std::make_unique<engine::HeadlessWindow>(size);
    // The configuration carries the clock and the window it owns, so it has to be moved into the
    // world.
    world_ = engine::CreateWorld(std::move(config));
  }
  bool Load(const std::string& file) {
    world_->LoadScene(file);
    // One frame runs before the failure flag is read, so a fault raised during that frame makes
    // the load fail too.
    world_->RunFrame();
    return !world_->Failed();
  }
  engine::World& operator*() { return *world_; }
  engine::World* operator->() { return world_.get(); }

 private:
  std::unique_ptr<engine::World> world_;
};

// ---- layout ----

struct LayoutCase {
  const char* path;
  // The origin is the lower left corner and y grows upwards: the top bar spans y 880 to 960 on a
  // screen 960 high.
  Vec2 min, max;  // on the headless 540x960 screen, where a reference pixel is a screen pixel
};

// Anchors, pivots, stretching, a parent's scale acting on its child's offset, an object without a rectangle.
const LayoutCase kLayout[] = {
    {"/UI/Center", {230, 475}, {330, 525}},
    {"/UI/TopBar", {0, 880}, {540, 960}},
    {"/UI/BottomLeft", {20, 30}, {220, 130}},
    {"/UI/Inset", {20, 20}, {520, 940}},
    {"/UI/Inset/LowerRightQuarter", {270, 20}, {520, 480}},
    {"/UI/Scaled", {270, 480}, {370, 530}},
    {"/UI/Scaled/Offset", {335, 500}, {345, 510}},
    {"/UI/Group/Corner", {530, 950}, {540, 960}},
};

TEST(UiLayout, AnchorsPlaceElementsOnThePortraitScreen) {
  RegisterTestTypes();
  test::TestWorld w;
  ASSERT_TRUE(w.Load(test::Fixture("ui/layout.json"))) << w.Errors();
  for (const LayoutCase& c : kLayout) {
    ExpectBox(w.Get(c.path).GetComponent<engine::Rect>()->ScreenRect(), c.min, c.max, c.path);
  }
}

TEST(UiLayout, ADoubleDensityScreenDoublesEveryRectangle) {
  // 1080/540 and 1920/960 are both 2, so the scale factor is 2 however width and height are
  // weighted. Offsets and sizes double along with the anchors, which is why the whole table can
  // simply be multiplied.
  SizedWorld w({1080, 1920});
  ASSERT_TRUE(w.Load(test::Fixture("ui/layout.json")));
  for (const LayoutCase& c : kLayout) {
    ExpectBox(w->Find(c.path)->GetComponent<engine::Rect>()->ScreenRect(), c.min * 2.0f, c.max * 2.0f,
              c.path);
  }
}

TEST(UiLayout, ALandscapeScreenKeepsAnchorsAndScalesSizes) {
  SizedWorld w({800, 600});
  ASSERT_TRUE(w.Load(test::Fixture("ui/layout.json")));
  const float s = 0.9622504f;  // sqrt(800/540 * 600/960): width and height ratios met halfway
  auto box = [&](const char* path) { return w->Find(path)->GetComponent<engine::Rect>()->ScreenRect(); };
  // The anchor stays at the true screen centre (400, 300), and only the offset (10, 20) and the
  // size 100x50 are scaled. The box runs from about (361.5, 295.2) to (457.7, 343.3).
  ExpectBox(box("/UI/Center"), {400 + (10 - 50) * s, 300 + (20 - 25) * s}, {400 + 60 * s, 300 + 45 * s},
            "Center");
  // The bar is stretched between the side edges, so its width is the full 800 without any scaling.
  // Only its height of 80 shrinks, to about 77 pixels.
  ExpectBox(box("/UI/TopBar"), {0, 600 - 80 * s}, {800, 600}, "TopBar");
  ExpectBox(box("/UI/BottomLeft"), {20 * s, 30 * s}, {220 * s, 130 * s}, "BottomLeft");
  ExpectBox(box("/UI/Inset"), {20 * s, 20 * s}, {800 - 20 * s, 600 - 20 * s}, "Inset");
  // The left and top edges hang on the centre of the inset. Its margins are equal on opposite
  // sides, so that centre is exactly (400, 300) and the scale drops out of those two edges.
  ExpectBox(box("/UI/Inset/LowerRightQuarter"), {400, 20 * s}, {800 - 20 * s, 300}, "LowerRightQuarter");
  ExpectBox(box("/UI/Group/Corner"), {800 - 10 * s, 600 - 10 * s}, {800, 600}, "Corner");
}

TEST(UiLayout, ScaleFactorFollowsWidthHeightOrBoth) {
  struct Case {
    Vec2 screen;
    float match;
    float scale;
  };
  // A match of 0 follows the width ratio, 1 the height ratio, and 0.5 takes their geometric mean.
  // For 270x960 the ratios are 0.5 and 1, giving sqrt(0.5) = 0.7071; an arithmetic mean would give
  // 0.75 and fail the case.
  const Case cases[] = {
      {{540, 960}, 0.5f, 1},         {{1080, 1920}, 0.5f, 2},        {{800, 600}, 0, 800.0f / 540},
      {{800, 600}, 1, 600.0f / 960}, {{800, 600}, 0.5f, 0.9622504f}, {{270, 960}, 0.5f, 0.7071068f},
  };
  for (const Case& c : cases) {
    SizedWorld w(c.screen);
    ASSERT_TRUE(w.Load(test::Fixture("ui/layout.json")));
    auto* canvas = w->Find("/UI")->GetComponent<engine::Canvas>();
    // The field changes after the load's frame and no other frame follows, so ScaleFactor has to
    // work from the current value and not from one kept since the load.
    canvas->matchWidthOrHeight = c.match;
    EXPECT_NEAR(canvas->ScaleFactor(), c.scale, 1e-5)
        << c.screen.x << "x" << c.screen.y << " match " << c.match;
  }
}

TEST(UiLayout, AnimatedPropertiesReachTheRectangleGraphicsAndGroups) {
  RegisterTestTypes();
  test::TestWorld w;
  ASSERT_TRUE(w.Load(test::Fixture("ui/menu.json"))) << w.Errors();
  auto& start = w.Get("/UI/MenuPanel/StartButton");
  auto* rect = start.GetComponent<engine::Rect>();
  ASSERT_TRUE(rect->SetAnimatedFloat("anchoredPosition.x", 50));
  ASSERT_TRUE(rect->SetAnimatedFloat("sizeDelta.y", 60));
  // The button started at x 120..420, y 200..320. The offset of 50 shifts both sides to 170..470.
  // Its pivot is at the bottom edge, so halving the height keeps y 200 and brings the top down to
  // 260.
  ExpectBox(rect->ScreenRect(), {170, 200}, {470, 260}, "moved and shrunk by a clip");
  EXPECT_FALSE(rect->SetAnimatedFloat("scale", 2)) << "scale belongs to the transform";
  // A false result means that the component has no such property. The anchored position has an x
  // and a y but no z.
  EXPECT_FALSE(rect->SetAnimatedFloat("anchoredPosition.z", 1));

  auto* image = start.GetComponent<engine::Image>();
  ASSERT_TRUE(image->SetAnimatedFloat("color.g", 0.25f));
  // Only the green channel may change. The other three keep the values from the scene, so a clip
  // can drive one channel by itself.
  EXPECT_EQ(image->color, (engine::Color{1, 0.25f, 0.1f, 0.8f}));
  EXPECT_FALSE(image->SetAnimatedFloat("color.x", 0));
  auto* label = w.Get("/UI/MenuPanel/StartButton/Label").GetComponent<engine::Text>();
  ASSERT_TRUE(label->SetAnimatedFloat("color.a", 0.5f));
  float a = 0;
  ASSERT_TRUE(label->GetAnimatedFloat("color.a", a));
  EXPECT_EQ(a, 0.5f);
  auto* group = w.Get("/UI/MenuPanel").GetComponent<engine::CanvasGroup>();
  // A value out of range is accepted and clamped, not refused, so the call still returns true.
  ASSERT_TRUE(group->SetAnimatedFloat("alpha", 1.5f));
  EXPECT_EQ(group->alpha, 1) << "a group's alpha stays within [0, 1]";
}

// ---- presses and clicks ----

// Public, so that the case tables' setup steps can reach the world and the helpers.
class UiPress : public ::testing::Test {
 public:
  void SetUp() override {
    RegisterTestTypes();
    ASSERT_TRUE(w_.Load(test::Fixture("ui/menu.json"))) << w_.Errors();
  }
  // Queues everything first and then runs a single frame, so one call's events are all handled in
  // that frame, in order. Use separate calls when a test has to look at the state between two
  // events.
  void Send(const std::vector<PointerEvent>& events) {
    for (const PointerEvent& e : events) w_->input().Queue(e);
    w_.Step();
  }
  // Press and release arrive in the same frame, and that must still count as a full click.
  void Tap(float x, float y) { Send({Down(x, y), Up(x, y)}); }
  // Looked up anew on each call, because SetUp may have replaced the scene. A reference kept
  // across a reload would point into the old scene.
  Log& Clicks() { return w_.Get("/Target").GetComponent<UiTestTarget>()->log; }
  Log& Pad() { return w_.Get("/UI/MenuPanel/Pad").GetComponent<UiTestPad>()->log; }
  engine::Button* Button(const char* path) { return w_.Get(path).GetComponent<engine::Button>(); }
  engine::CanvasGroup* Group(const char* path) { return w_.Get(path).GetComponent<engine::CanvasGroup>(); }
  // Asks the hit test alone, without queuing events or running a frame, so it can be used between
  // presses without disturbing them.
  std::string HitPath(float x, float y) {
    engine::GameObject* o = engine::UiHit(w_.world(), {x, y});
    return o ? o->transform().Path() : "nothing";
  }

  test::TestWorld w_;
};

TEST_F(UiPress, AClickNeedsThePressAndTheReleaseOnTheSameButton) {
  struct Case {
    const char* name;
    std::vector<PointerEvent> events;
    Log clicks;
  };
  // The start button has two bindings, so one click on it leaves two entries, in binding order.
  const Log start{"start-a", "start-b"};
  const Case cases[] = {
      {"press and release on it", {Down(270, 240), Up(270, 240)}, start},
      {"released off it", {Down(270, 240), Up(270, 700)}, {}},
      {"pressed off it, released on it", {Down(270, 700), Up(270, 240)}, {}},
      {"moved off and back before the release",
       {Down(270, 240), Move(270, 700), Move(260, 250), Up(260, 250)},
       start},
      {"pressed on one button, released on another", {Down(270, 240), Up(270, 380)}, {}},
      {"where two overlap, the one drawn later", {Down(270, 300), Up(270, 300)}, {"other"}},
      {"an image inside a button presses that button", {Down(400, 380), Up(400, 380)}, {"other"}},
      {"a second finger's release does not finish the first's press",
       {Down(270, 240, 0), Down(270, 380, 1), Up(270, 240, 1), Up(270, 240, 0)},
       start},
  };
  // The scene is not reloaded between these cases, only the log is cleared. Each case must
  // therefore release every finger it presses, or the held press would leak into the next one.
  for (const Case& c : cases) {
    Clicks().clear();
    // In the two-finger case, finger 1 presses the other button and lets go over the start button,
    // which clicks neither. Finger 0 then completes its own press, so the start entries appear
    // exactly once.
    Send(c.events);
    EXPECT_EQ(Clicks(), c.clicks) << c.name;
  }
}

TEST_F(UiPress, BindingsRunInOrderThenTheClickEvent) {
  // Writing into the same log as the bindings makes the order between bindings and event visible
  // in one comparison.
  Listener listener{&Clicks()};
  Button("/UI/MenuPanel/StartButton")->OnClick.Subscribe<&Listener::Clicked>(&listener);
  Tap(270, 240);
  EXPECT_EQ(Clicks(), (Log{"start-a", "start-b", "event"}));
  // The listener is a local variable, so it must leave the event before the test returns, or the
  // event would keep a pointer to a dead object.
  Button("/UI/MenuPanel/StartButton")->OnClick.Unsubscribe<&Listener::Clicked>(&listener);
}

TEST_F(UiPress, PressedShowsWhileTheHeldPointerIsOverTheButton) {
  engine::Button* start = Button("/UI/MenuPanel/StartButton");
  // Each step is sent in a frame of its own, so that the pressed look can be read while the finger
  // is still held.
  Send({Down(270, 240)});
  EXPECT_TRUE(start->Pressed());
  Send({Move(270, 700)});
  EXPECT_FALSE(start->Pressed());
  Send({Move(270, 250)});
  EXPECT_TRUE(start->Pressed());
  Send({Up(270, 250)});
  EXPECT_FALSE(start->Pressed());
  Group("/UI/MenuPanel")->interactable = false;
  Send({Down(270, 240)});
  EXPECT_FALSE(start->Pressed()) << "a button that cannot respond does not look pressed";
}

TEST_F(UiPress, APadGetsItsPressAndItsReleaseWhereverThatIs) {
  Send({Down(100, 700)});
  // The finger ends over the start button, yet the release goes to the element that took the
  // press. The position passed along is where the finger was lifted, not where it went down.
  Send({Move(270, 240), Up(270, 240)});
  EXPECT_EQ(Pad(), (Log{"down 100,700", "up 270,240"}));
  EXPECT_TRUE(Clicks().empty()) << "the press began on the pad, not the button";
  Pad().clear();
  Tap(270, 240);
  EXPECT_TRUE(Pad().empty()) << "a press on a button does not reach the pad behind it";
}

TEST_F(UiPress, TopmostElementWinsAndLabelsLetPressesThrough) {
  EXPECT_EQ(HitPath(270, 240), "/UI/MenuPanel/StartButton") << "the label over it takes no presses";
  // This point lies inside both buttons: the start button reaches up to y 320, and the other
  // button overlaps it there and is drawn later.
  EXPECT_EQ(HitPath(270, 300), "/UI/MenuPanel/OtherButton");
  EXPECT_EQ(HitPath(400, 380), "/UI/MenuPanel/OtherButton/Icon");
  EXPECT_EQ(HitPath(270, 700), "/UI/MenuPanel/Pad");
  // No frame runs before the next hit test, so the flag has to take effect at once.
  w_.Get("/UI/MenuPanel/StartButton/Label").GetComponent<engine::Text>()->raycastTarget = true;
  EXPECT_EQ(HitPath(270, 240), "/UI/MenuPanel/StartButton/Label");
  Tap(270, 240);
  EXPECT_EQ(Clicks(), (Log{"start-a", "start-b"})) << "a label that takes presses hands them to its button";
}

TEST_F(UiPress, ATransformScaleShrinksTheAreaThatTakesPresses) {
  w_.Get("/UI/MenuPanel/StartButton").transform().SetLocalScale({0.5f, 0.5f, 1});
  // The pivot sits at the bottom centre, so the button now spans x 195..345, y 200..260.
  Tap(150, 210);
  // The point (150, 210) is inside the unscaled button, which spans x 120..420. A click here would
  // mean that the hit test ignored the transform's scale.
  EXPECT_TRUE(Clicks().empty());
  Tap(270, 230);
  EXPECT_EQ(Clicks(), (Log{"start-a", "start-b"}));
}

TEST_F(UiPress, CanvasGroupsActOnTheirSubtree) {
  struct Case {
    const char* name;
    // Runs on the freshly loaded scene, just before the hit test and the tap. It must not rely on
    // changes made by an earlier case.
    std::function<void(UiPress&)> setup;
    Log clicks;
    const char* hit;
  };
  const Log start{"start-a", "start-b"};
  const Case cases[] = {
      {"an invisible but blocking cover takes the press",
       [](UiPress& t) { t.w_.Get("/UI/Overlay").SetActive(true); },
       {},
       "/UI/Overlay"},
      {"a cover that does not block lets the press through",
       [](UiPress& t) {
         t.w_.Get("/UI/Overlay").SetActive(true);
         t.Group("/UI/Overlay")->SetBlocksRaycasts(false);
       },
       start, "/UI/MenuPanel/StartButton"},
      {"a disabled group does not stop its cover from blocking",
       [](UiPress& t) {
         t.w_.Get("/UI/Overlay").SetActive(true);
         t.Group("/UI/Overlay")->SetBlocksRaycasts(false);
         // Disabling the group takes its settings out of force, including the one that let presses
         // through. The cover's image then blocks again, as it would without a group.
         t.Group("/UI/Overlay")->SetEnabled(false);
       },
       {},
       "/UI/Overlay"},
      {"a panel that is not interactable still takes the press but clicks nothing",
       [](UiPress& t) { t.Group("/UI/MenuPanel")->SetInteractable(false); },
       {},
       "/UI/MenuPanel/StartButton"},
      {"a panel at alpha 0 still clicks", [](UiPress& t) { t.Group("/UI/MenuPanel")->SetAlpha(0); }, start,
       "/UI/MenuPanel/StartButton"},
      {"a button that is not interactable clicks nothing",
       [](UiPress& t) { t.Button("/UI/MenuPanel/StartButton")->interactable = false; },
       {},
       "/UI/MenuPanel/StartButton"},
  };
  for (const Case& c : cases) {
    SetUp();  // a fresh copy of the menu for each case
    c.setup(*this);
    EXPECT_EQ(HitPath(270, 240), c.hit) << c.name;
    // Being over the interface is a separate question from clicking something: the answer stays
    // true for a cover or a button that does not respond.
    EXPECT_EQ(engine::PointerOverUi(w_.world(), {270, 240}), true) << c.name;
    Tap(270, 240);
    EXPECT_EQ(Clicks(), c.clicks) << c.name;
  }
}

TEST_F(UiPress, InactivePanelsAndDisabledImagesTakeNothing) {
  Tap(270, 240);
  EXPECT_EQ(Clicks(), (Log{"start-a", "start-b"})) << "the hidden panel drawn on top is inactive";
  Clicks().clear();
  w_.Get("/UI/HiddenPanel").SetActive(true);
  Tap(270, 240);
  EXPECT_EQ(Clicks(), (Log{"hidden"}));
  Clicks().clear();
  // The button component itself stays enabled. Its pressable area comes from the image, so without
  // it the press falls through to the start button below.
  w_.Get("/UI/HiddenPanel/HiddenButton").GetComponent<engine::Image>()->SetEnabled(false);
  Tap(270, 240);
  EXPECT_EQ(Clicks(), (Log{"start-a", "start-b"})) << "a button whose image is disabled has no area";
}

TEST_F(UiPress, ClosingAPanelBetweenPressAndReleaseCancelsTheClick) {
  Send({Down(270, 240)});
  // The press was accepted while the panel was still interactable, so only a second check at the
  // release can stop the click.
  Group("/UI/MenuPanel")->SetInteractable(false);
  Send({Up(270, 240)});
  EXPECT_TRUE(Clicks().empty()) << "interactability is asked at the release";
}

// ---- scripted clicks ----

TEST_F(UiPress, ClickElementPressesThroughTheHitTest) {
  struct Case {
    const char* name;
    std::function<void(UiPress&)> setup;
    const char* path;
    bool ok;
    const char* error;  // a part of the message
    Log clicks;
  };
  const Log start{"start-a", "start-b"};
  const auto none = [](UiPress&) {};
  const Case cases[] = {
      {"a visible button", none, "/UI/MenuPanel/StartButton", true, "", start},
      {"a label inside a button", none, "/UI/MenuPanel/StartButton/Label", true, "", start},
      {"a missing path", none, "/UI/MenuPanel/Nope", false, "no object at /UI/MenuPanel/Nope", {}},
      {"an inactive button", none, "/UI/HiddenPanel/HiddenButton", false, "is inactive", {}},
      {"a covered button",
       [](UiPress& t) { t.w_.Get("/UI/Overlay").SetActive(true); },
       "/UI/MenuPanel/StartButton",
       false,
       "covered at its centre (270.0, 260.0) by /UI/Overlay",
       {}},
      {"a button under another's edge",
       [](UiPress& t) {
         // Moves the other button down over the start button's centre (270, 260). The scripted
         // click tests that one point, so it is refused even if other parts of the button remain
         // uncovered.
         t.w_.Get("/UI/MenuPanel/OtherButton").GetComponent<engine::Rect>()->anchoredPosition.y = 200;
       },
       "/UI/MenuPanel/StartButton",
       false,
       "by /UI/MenuPanel/OtherButton",
       {}},
      {"a button that does not respond now",
       [](UiPress& t) { t.Group("/UI/MenuPanel")->SetInteractable(false); },
       "/UI/MenuPanel/StartButton",
       false,
       "/UI/MenuPanel/StartButton is not interactable",
       {}},
      {"nothing there takes presses",
       [](UiPress& t) {
         t.w_.Get("/UI/MenuPanel/StartButton").GetComponent<engine::Image>()->raycastTarget = false;
         // The pad behind the button must be switched off as well. Otherwise it would take the
         // press at the centre, and the message would name a covering element instead of finding
         // nothing.
         t.w_.Get("/UI/MenuPanel/Pad").GetComponent<engine::Image>()->raycastTarget = false;
       },
       "/UI/MenuPanel/StartButton/Label",
       false,
       "nothing at the centre",
       {}},
  };
  for (const Case& c : cases) {
    SetUp();
    c.setup(*this);
    std::string error;
    EXPECT_EQ(engine::ClickElement(w_.world(), c.path, error), c.ok) << c.name << ": " << error;
    EXPECT_NE(error.find(c.error), std::string::npos) << c.name << ": " << error;
    // A scripted click needs a frame before its bindings have run. For a refused click the same
    // frame shows that no press was left in the queue.
    w_.Step();
    EXPECT_EQ(Clicks(), c.clicks) << c.name;
  }
}

// ---- dropdowns ----

class UiDropdown : public UiPress {
 protected:
  // The order matters: the scene has to be loaded before the dropdown and the log can be found,
  // and the listener needs its log before it is subscribed.
  void SetUp() override {
    RegisterTestTypes();
    ASSERT_TRUE(w_.Load(test::Fixture("ui/dropdown.json"))) << w_.Errors();
    level_ = w_.Get("/UI/Level").GetComponent<engine::Dropdown>();
    listener_.log = &Clicks();
    level_->OnValueChanged.Subscribe<&Listener::Changed>(&listener_);
  }
  // The listener is a member of this class and is destroyed before the world, which belongs to the
  // base class. Unsubscribing here keeps the dropdown from holding a dangling pointer in between.
  void TearDown() override { level_->OnValueChanged.Unsubscribe<&Listener::Changed>(&listener_); }
  std::string Caption() { return w_.Get("/UI/Level/Caption").GetComponent<engine::Text>()->text; }

  engine::Dropdown* level_ = nullptr;
  Listener listener_{nullptr};
};

TEST_F(UiDropdown, AClickOpensTheListAndAClickOnARowPicksIt) {
  EXPECT_EQ(Caption(), "Level 1");
  Tap(270, 680);
  ASSERT_TRUE(level_->IsOpen());
  ASSERT_EQ(level_->RowCount(), 3);
  // Rows are 80 high and stack downwards from y 640, so row i spans 640 - 80(i + 1) to 640 - 80i.
  // Row 2 is therefore 400..480, and the tap at y 440 below lands in it.
  ExpectBox(level_->RowRect(0), {120, 560}, {420, 640}, "row 0 right under the dropdown");
  ExpectBox(level_->RowRect(2), {120, 400}, {420, 480}, "row 2");
  EXPECT_EQ(HitPath(270, 100), "/UI/Level") << "the open list covers the screen";
  Tap(270, 440);
  EXPECT_FALSE(level_->IsOpen());
  EXPECT_EQ(level_->Value(), 2);
  EXPECT_EQ(Caption(), "Level 3");
  // The binding from the scene runs before the code subscriber, and each of them is told once.
  EXPECT_EQ(Clicks(), (Log{"changed", "event 2"}));
  Clicks().clear();
  Tap(270, 680);
  Tap(270, 440);
  EXPECT_TRUE(Clicks().empty()) << "picking the chosen row changes nothing";
}

TEST_F(UiDropdown, AClickElsewhereClosesTheListAndPressesNothingBehind) {
  Tap(270, 680);
  ASSERT_TRUE(level_->IsOpen());
  Tap(270, 900);
  EXPECT_FALSE(level_->IsOpen());
  EXPECT_EQ(level_->Value(), 0);
  EXPECT_TRUE(Clicks().empty()) << "the button behind must not take the closing press";
  // The same tap now reaches the button, which proves that the open list alone had kept the press
  // from it.
  Tap(270, 900);
  EXPECT_EQ(Clicks(), (Log{"behind"}));
}

TEST_F(UiDropdown, APressOnARowReleasedOnAnotherPicksNothing) {
  Tap(270, 680);
  // The press is on row 0 (y 560..640) and the release on row 2 (y 400..480). Unlike a click
  // outside the rows, this leaves the list open.
  Send({Down(270, 600), Up(270, 440)});
  EXPECT_TRUE(level_->IsOpen());
  EXPECT_EQ(level_->Value(), 0);
}

TEST_F(UiDropdown, ValueSettersNotifyOnlyOnChange) {
  level_->SetValueWithoutNotify(1);
  EXPECT_EQ(level_->Value(), 1);
  EXPECT_EQ(Caption(), "Level 2");
  EXPECT_TRUE(Clicks().empty());
  // The value is already 1 from the silent setter, so there is no change to announce.
  level_->SetValue(1);
  EXPECT_TRUE(Clicks().empty());
  // With three options the highest index is 2, so 7 becomes 2. Listeners receive the clamped
  // value, not the one asked for.
  level_->SetValue(7);
  EXPECT_EQ(level_->Value(), 2) << "clamped to the last option";
  level_->SetValue(-3);
  EXPECT_EQ(level_->Value(), 0);
  EXPECT_EQ(Clicks(), (Log{"changed", "event 2", "changed", "event 0"}));
}

TEST_F(UiDropdown, OptionsCanBeReplaced) {
  level_->SetValueWithoutNotify(2);
  // Resets the value from 2 to 0 without telling anyone: the log is still empty at the end of the
  // test.
  level_->ClearOptions();
  EXPECT_EQ(level_->Value(), 0);
  EXPECT_EQ(Caption(), "");
  level_->SetValue(1);
  EXPECT_EQ(level_->Value(), 0) << "nothing to choose from";
  level_->AddOptions({"first", "second"});
  // A second call appends to the options and does not replace them. The value stays 0, so the
  // caption keeps showing the first option.
  level_->AddOptions({"third"});
  EXPECT_EQ(level_->Options(), (std::vector<std::string>{"first", "second", "third"}));
  EXPECT_EQ(Caption(), "first");
  EXPECT_TRUE(Clicks().empty());
}

TEST_F(UiDropdown, ListAtTheBottomEdgeOpensUpwards) {
  auto* low = w_.Get("/UI/Low").GetComponent<engine::Dropdown>();
  Tap(270, 80);
  ASSERT_TRUE(low->IsOpen());
  // Three rows of 80 need 240 pixels, but the dropdown's top edge is only at y 120, so they cannot
  // fit below it. The list keeps its reading order when it opens upwards: row 0 is farthest from
  // the dropdown, and the tap at y 230 hits row 1 (200..280).
  ExpectBox(low->RowRect(0), {120, 280}, {420, 360}, "row 0 at the top");
  ExpectBox(low->RowRect(2), {120, 120}, {420, 200}, "row 2 right over the dropdown");
  Tap(270, 230);
  EXPECT_EQ(low->Value(), 1);
}

TEST_F(UiDropdown, ANonInteractableDropdownStaysClosed) {
  level_->interactable = false;
  Tap(270, 680);
  EXPECT_FALSE(level_->IsOpen());
  EXPECT_TRUE(Clicks().empty()) << "its own area still takes the press";
}

// ---- canvases and the pointer input ----

TEST(UiCanvas, TheFrontCanvasTakesPressesAndHandsTheInputOnWhenItGoes) {
  RegisterTestTypes();
  test::TestWorld w;
  ASSERT_TRUE(w.Load(test::Fixture("ui/two_canvases.json"))) << w.Errors();
  Log& clicks = w.Get("/Target").GetComponent<UiTestTarget>()->log;
  // Both canvases have a button at this point, so the log tells which canvas was in front when the
  // press was handled.
  auto tap = [&w] {
    w->input().Queue(Down(270, 480));
    w->input().Queue(Up(270, 480));
    w.Step();
  };
  ASSERT_NE(engine::UiInputFor(w.world()), nullptr);
  EXPECT_TRUE(w.Get("/Front").GetComponent<engine::Canvas>()->HoldsInput()) << "the first active canvas";
  tap();
  EXPECT_EQ(clicks, (Log{"front"})) << "the higher sorting order is drawn on top";

  w.Get("/Front").SetActive(false);
  // Checked without running a frame, so the input has to change hands during the deactivation
  // itself.
  EXPECT_TRUE(w.Get("/Back").GetComponent<engine::Canvas>()->HoldsInput());
  tap();
  EXPECT_EQ(clicks, (Log{"front", "back"}));

  w.Get("/Back").SetActive(false);
  EXPECT_EQ(engine::UiInputFor(w.world()), nullptr);
  // With no active canvas these events are dropped, not saved up. After the back canvas returns,
  // one tap adds exactly one entry.
  tap();
  EXPECT_EQ(clicks, (Log{"front", "back"}));

  w.Get("/Back").SetActive(true);
  tap();
  EXPECT_EQ(clicks, (Log{"front", "back", "back"}));
}

TEST(UiCanvas, APressInProgressSurvivesTheHandOver) {
  RegisterTestTypes();
  test::TestWorld w;
  ASSERT_TRUE(w.Load(test::Fixture("ui/two_canvases.json"))) << w.Errors();
  // With the front canvas away, the back one holds the input and its button receives the press.
  w.Get("/Front").SetActive(false);
  w->input().Queue(Down(270, 480));
  w.Step();
  w.Get("/Front").SetActive(true);
  auto* back = w.Get("/Back").GetComponent<engine::Canvas>();
  // A canvas that comes back does not reclaim the input, even when it is drawn on top. The holder
  // keeps it until it is disabled or deactivated.
  ASSERT_TRUE(back->HoldsInput());
  back->SetEnabled(false);
  ASSERT_TRUE(w.Get("/Front").GetComponent<engine::Canvas>()->HoldsInput());
  w->input().Queue(Up(270, 480));
  w.Step();
  EXPECT_EQ(w.Get("/Back/Button").GetComponent<UiTestPad>()->log, (Log{"down 270,480", "up 270,480"}))
      << "the front canvas's input finished the press the back canvas's began";
  EXPECT_TRUE(w.Get("/Target").GetComponent<UiTestTarget>()->log.empty()) << "released over another button";
}

TEST(UiCanvas, ReloadingTheSceneKeepsPressesWorking) {
  RegisterTestTypes();
  test::TestWorld w;
  ASSERT_TRUE(w.Load(test::Fixture("ui/menu.json"))) << w.Errors();
  // The second load replaces a scene whose canvas held the input. The click below works only if
  // the new canvas has taken over and nothing still refers to the old one.
  ASSERT_TRUE(w.Load(test::Fixture("ui/menu.json"))) << w.Errors();
  std::string error;
  ASSERT_TRUE(engine::ClickElement(w.world(), "/UI/MenuPanel/StartButton", error)) << error;
  w.Step();
  EXPECT_EQ(w.Get("/Target").GetComponent<UiTestTarget>()->log, (Log{"start-a", "start-b"}));
}

// ---- drawing ----

TEST(UiDraw, TheDrawListFollowsTheHierarchyAndMultipliesAlpha) {
  RegisterTestTypes();
  test::TestWorld w;
  ASSERT_TRUE(w.Load(test::Fixture("ui/menu.json"))) << w.Errors();
  w.Get("/UI/MenuPanel").GetComponent<engine::CanvasGroup>()->SetAlpha(0.5f);
  std::vector<engine::UiDrawItem> items;
  engine::CollectUiDrawList(w.world(), items);
  std::vector<std::string> order;
  // The list runs from back to front: a parent comes before its children, and siblings keep their
  // scene order. The hidden panel and the overlay are missing because they are inactive.
  for (const auto& i : items) order.push_back(i.object->transform().Path());
  EXPECT_EQ(order, (std::vector<std::string>{"/UI/MenuPanel/Pad", "/UI/MenuPanel/StartButton",
                                             "/UI/MenuPanel/StartButton/Label", "/UI/MenuPanel/OtherButton",
                                             "/UI/MenuPanel/OtherButton/Icon"}));
  // An ASSERT, because the checks below index into the list.
  ASSERT_EQ(items.size(), 5u);
  EXPECT_NEAR(items[1].color.a, 0.4f, 1e-6) << "0.8 from the image times 0.5 from the panel";
  EXPECT_EQ(items[1].cornerRadius, 30);
  EXPECT_EQ(items[2].kind, engine::UiDrawItem::Kind::Label);
  EXPECT_EQ(items[2].text, "START");
  ExpectBox(items[1].box, {120, 200}, {420, 320}, "start button");
}

TEST(UiDraw, LabelsScaleWithTheScreenAndKeepTheirLineBreaks) {
  SizedWorld w({1080, 1920});
  ASSERT_TRUE(w.Load(test::Fixture("ui/layout.json")));
  std::vector<engine::UiDrawItem> items;
  engine::CollectUiDrawList(*w, items);
  // The scene has many rectangles but only one drawn item: a rectangle without an image or a text
  // places things and draws nothing.
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0].text, "COMPLETE\nLEVEL 1");
  // The scale factor is 2 on this screen, so the font size in the draw list is already in screen
  // pixels, twice the reference size.
  EXPECT_EQ(items[0].fontSize, 80);
  EXPECT_EQ(items[0].alignment, engine::TextAlignment::upperCenter);
}

TEST(UiDraw, AnOpenListIsDrawnOverEverything) {
  RegisterTestTypes();
  test::TestWorld w;
  ASSERT_TRUE(w.Load(test::Fixture("ui/dropdown.json"))) << w.Errors();
  // Opens the list directly, with no press and no frame, so the draw list has to reflect the open
  // state immediately.
  w.Get("/UI/Level").GetComponent<engine::Dropdown>()->Show();
  std::vector<engine::UiDrawItem> items;
  engine::CollectUiDrawList(w.world(), items);
  ASSERT_EQ(items.size(), 4u + 6u);  // three images and a caption, then a background and a label per row
  for (int i = 0; i < 3; ++i) {
    // The first four items belong to the scene, and each row then adds a pair, background first so
    // that the label lies on top. Row 2 is at items 8 and 9.
    const auto& back = items[4 + 2 * i];
    const auto& label = items[5 + 2 * i];
    EXPECT_EQ(back.row, i);
    EXPECT_EQ(back.kind, engine::UiDrawItem::Kind::Rectangle);
    EXPECT_EQ(label.kind, engine::UiDrawItem::Kind::Label);
    EXPECT_EQ(label.text, "Level " + std::to_string(i + 1));
  }
}

// ---- scene checks ----

TEST(UiLoad, FaultsInElementDataAreReportedAtLoad) {
  RegisterTestTypes();
  test::TestWorld w;
  EXPECT_FALSE(w.Load(test::Fixture("ui/bad_elements.json")));
  // One load has to report all of these faults together, so checking must go on after the first
  // bad element.
  const std::string errors = w.Errors();
  for (const char* expected :
       {"UI.Canvas.matchWidthOrHeight", "/UI/Unpressable", "nothing can press it", "/UI/Picker",
        "the value 5 names no option", "UI.CanvasGroup.alpha", "/UI/Crossed", "anchorMin must not lie"}) {
    EXPECT_NE(errors.find(expected), std::string::npos) << expected << " in\n" << errors;
  }
}

}  // namespace
