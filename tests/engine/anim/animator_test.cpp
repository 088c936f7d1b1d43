// The animator on fixture panels and spinners: real against game time under slow motion, triggers and
// exit times, cross-fades, playing by name, holding the pose while off, loop events, swapping override sets
// at run time, and bad animation files.
#include "engine/anim/animator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "engine/anim/animatable.h"
#include "engine/anim/animation_clip.h"
#include "engine/core/world.h"
#include "engine/scene/asset_reader.h"
#include "engine/scene/loader.h"
#include "engine/scene/registry.h"
#include "support/test_world.h"

namespace {

// What clips drive in these tests: an "alpha" property, and a Mark operation for events to call.
class AnimTestTarget : public engine::Component, public engine::Animatable {
 public:
  static void Declare(engine::TypeBuilder<AnimTestTarget>& t) { t.RS_FIELD(alpha).RS_OP(Mark); }

  bool SetAnimatedFloat(std::string_view property, float value) override {
    if (property != "alpha") return false;
    alpha = value;
    return true;
  }
  bool GetAnimatedFloat(std::string_view property, float& value) const override {
    if (property != "alpha") return false;
    value = alpha;
    return true;
  }

  void Mark(const std::string& what) {
    marks.emplace_back(what, world().time().FrameCount());
    if (onMark) onMark(what);
  }

  /// The frames in which `what` was marked.
  std::vector<uint64_t> FramesOf(const std::string& what) const {
    std::vector<uint64_t> frames;
    for (const auto& [name, frame] : marks) {
      if (name == what) frames.push_back(frame);
    }
    return frames;
  }
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const auto& m : marks) names.push_back(m.first);
    return names;
  }

  float alpha = 1;
  std::vector<std::pair<std::string, uint64_t>> marks;
  std::function<void(const std::string&)> onMark;
};

void RegisterAnimTestTarget() { engine::Registry::Instance().Register<AnimTestTarget>("AnimTestTarget"); }

using Frames = std::vector<uint64_t>;

// A world on the fixture assets; frame 1 loads the scene, so the default state's first frame is frame 1.
class AnimatorTest : public ::testing::Test {
 protected:
  AnimatorTest() { RegisterAnimTestTarget(); }

  void Load(const std::string& scene) { ASSERT_TRUE(w_.Load(scene)) << w_.Errors(); }
  engine::Animator& Anim(std::string_view path) { return *w_.Get(path).GetComponent<engine::Animator>(); }
  AnimTestTarget& Target(std::string_view path) { return *w_.Get(path).GetComponent<AnimTestTarget>(); }
  float ScaleX(std::string_view path) { return w_.Get(path).transform().LocalScale().x; }
  float ContentAlpha(std::string_view path) {
    return w_.Get(path).transform().Find("Content")->gameObject().GetComponent<AnimTestTarget>()->alpha;
  }
  uint64_t Frame() { return w_->time().FrameCount(); }

  test::TestWorld w_{1.0 / 60.0, test::Fixture("anim/assets")};
};

TEST_F(AnimatorTest, PanelKeepsItsPaceOnRealTimeAndSlowsOnGameTime) {
  struct Case {
    const char* panel;
    float scale;
    int openedFrame;  // -1: never within 200 frames
    float poseAtFrame9;
  };
  // 0.3 s at 1/60 s per frame is 18 frames of real time; the override's clip is twice as long.
  const Case cases[] = {{"/RealPanel", 1.0f, 18, 0.5f},      {"/RealPanel", 0.2f, 18, 0.5f},
                        {"/RealPanel", 0.0f, 18, 0.5f},      {"/GamePanel", 1.0f, 18, 0.5f},
                        {"/GamePanel", 0.2f, 90, 0.1f},      {"/GamePanel", 0.0f, -1, 0.0f},
                        {"/FastPanel", 1.0f, 9, 1.0f},       {"/SlowPanel", 1.0f, 36, 0.25f},
                        {"/SlowPanelBoth", 1.0f, 36, 0.25f}, {"/SlowPanel", 0.2f, 180, 0.05f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.panel << " at time scale " << c.scale);
    test::TestWorld w(1.0 / 60.0, test::Fixture("anim/assets"));
    w->time().SetScale(c.scale);
    ASSERT_TRUE(w.Load("panel")) << w.Errors();
    engine::GameObject& panel = w.Get(c.panel);
    const auto& marks = *panel.GetComponent<AnimTestTarget>();
    const auto& content = *panel.transform().Find("Content")->gameObject().GetComponent<AnimTestTarget>();
    w.Step(8);
    ASSERT_EQ(w->time().FrameCount(), 9u);
    EXPECT_NEAR(panel.transform().LocalScale().x, c.poseAtFrame9, 1e-4);
    EXPECT_NEAR(panel.transform().LocalScale().y, c.poseAtFrame9, 1e-4);
    EXPECT_NEAR(content.alpha, c.poseAtFrame9, 1e-4);
    w.Step(191);
    EXPECT_EQ(marks.FramesOf("opening"), Frames{1});
    auto& animator = *panel.GetComponent<engine::Animator>();
    if (c.openedFrame < 0) {
      EXPECT_TRUE(marks.FramesOf("opened").empty());
      EXPECT_TRUE(animator.IsInState("Opening"));
    } else {
      EXPECT_EQ(marks.FramesOf("opened"), Frames{static_cast<uint64_t>(c.openedFrame)});
      EXPECT_TRUE(animator.IsInState("Open"));
      EXPECT_FLOAT_EQ(panel.transform().LocalScale().x, 1.0f);
      EXPECT_FLOAT_EQ(content.alpha, 1.0f);
    }
  }
}

TEST_F(AnimatorTest, ExitTimeMovesOnTheFrameAfterTheClipEnds) {
  Load("panel");
  w_.Step(17);
  EXPECT_TRUE(Anim("/GamePanel").IsInState("Opening"));
  EXPECT_EQ(Target("/GamePanel").FramesOf("opened"), Frames{18});
  w_.Step();
  EXPECT_TRUE(Anim("/GamePanel").IsInState("Open"));
  EXPECT_NEAR(Anim("/GamePanel").StateTime(), 1.0 / 60.0, 1e-6);
}

TEST_F(AnimatorTest, CloseTriggerPlaysTheClosingOnceAndIsTaken) {
  Load("panel");
  w_.Step(29);
  engine::Animator& a = Anim("/RealPanel");
  ASSERT_TRUE(a.IsInState("Open"));
  a.SetTrigger("Close");
  w_.Step();
  EXPECT_TRUE(a.IsInState("Closing"));
  const uint64_t closingFrom = Frame();
  w_.Step(120);
  // Had the trigger stayed set, "any -> Closing" would have started the closing again from Closed.
  EXPECT_EQ(Target("/RealPanel").FramesOf("closed"), Frames{closingFrom + 17});
  EXPECT_TRUE(a.IsInState("Closed"));
  EXPECT_FLOAT_EQ(ScaleX("/RealPanel"), 0.0f);
  EXPECT_FLOAT_EQ(ContentAlpha("/RealPanel"), 0.0f);
  EXPECT_EQ(a.Type()->FindField("state")->get(a).get<std::string>(), "Closed");
}

TEST_F(AnimatorTest, AnyTransitionDoesNotRestartItsOwnTarget) {
  Load("panel");
  w_.Step(29);
  engine::Animator& a = Anim("/GamePanel");
  a.SetTrigger("Close");
  w_.Step(5);
  // Set again while closing: the closing goes on, and the trigger waits for a state it can leave.
  a.SetTrigger("Close");
  w_.Step(60);
  EXPECT_EQ(Target("/GamePanel").FramesOf("closed"), (Frames{48, 67}));
  EXPECT_TRUE(a.IsInState("Closed"));
}

TEST_F(AnimatorTest, TriggerStaysSetUntilATransitionTakesIt) {
  struct Case {
    bool reset;
    const char* endState;
    std::size_t openings;
  };
  // "Open" is set while opening, where no transition takes it; it waits for Closed -> Opening.
  const Case cases[] = {{false, "Open", 2}, {true, "Closed", 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reset ? "reset" : "kept");
    test::TestWorld w(1.0 / 60.0, test::Fixture("anim/assets"));
    ASSERT_TRUE(w.Load("panel")) << w.Errors();
    auto& a = *w.Get("/GamePanel").GetComponent<engine::Animator>();
    const auto& marks = *w.Get("/GamePanel").GetComponent<AnimTestTarget>();
    w.Step(4);
    a.SetTrigger("Open");
    if (c.reset) a.ResetTrigger("Open");
    w.Step(20);
    EXPECT_TRUE(a.IsInState("Open"));
    a.SetTrigger("Close");
    w.Step(60);
    EXPECT_TRUE(a.IsInState(c.endState)) << a.CurrentStateName();
    EXPECT_EQ(marks.FramesOf("opening").size(), c.openings);
    EXPECT_EQ(marks.FramesOf("closed").size(), 1u);
  }
}

TEST_F(AnimatorTest, PlayJumpsToTheStateByName) {
  Load("panel");
  w_.Step(4);
  engine::Animator& a = Anim("/GamePanel");
  a.Play("Closing");
  EXPECT_TRUE(a.IsInState("Closing"));
  EXPECT_EQ(a.StateTime(), 0.0);
  a.Play("NoSuchState");
  EXPECT_TRUE(a.IsInState("Closing"));
  const uint64_t from = Frame() + 1;
  w_.Step();
  EXPECT_FLOAT_EQ(ScaleX("/GamePanel"), 1.0f - 1.0f / 18.0f);
  w_.Step(60);
  EXPECT_TRUE(Target("/GamePanel").FramesOf("opened").empty());
  EXPECT_EQ(Target("/GamePanel").FramesOf("closed"), Frames{from + 17});
}

TEST_F(AnimatorTest, StatePlayedBeforeTheObjectWakesIsKept) {
  Load("panel");
  w_.Step(3);
  engine::GameObject& hidden = *w_->Find("/HiddenPanel");
  engine::Animator& a = *hidden.GetComponent<engine::Animator>();
  a.Play("Closing");
  hidden.SetActive(true);
  w_.Step();
  EXPECT_TRUE(a.IsInState("Closing"));
  EXPECT_FLOAT_EQ(hidden.transform().LocalScale().x, 1.0f - 1.0f / 18.0f);
  EXPECT_TRUE(Target("/HiddenPanel").FramesOf("opening").empty());
}

TEST_F(AnimatorTest, StateLeftAtOnceStillCallsItsTimeZeroEvents) {
  Load("panel");
  w_.Step(29);
  engine::Animator& a = Anim("/GamePanel");
  a.SetTrigger("Close");
  a.Play("Opening");  // "any -> Closing" takes it in the next step, before it has advanced at all
  w_.Step();
  EXPECT_TRUE(a.IsInState("Closing"));
  EXPECT_EQ(Target("/GamePanel").FramesOf("opening"), (Frames{1, Frame()}));
  EXPECT_EQ(Target("/GamePanel").FramesOf("opened"), Frames{18});
}

TEST_F(AnimatorTest, AnimatorThatIsOffHoldsItsPoseAndGoesOnWhereItWas) {
  struct Case {
    const char* how;
    std::function<void(engine::GameObject&, bool)> set;
  };
  const Case cases[] = {
      {"animator disabled",
       [](engine::GameObject& o, bool on) { o.GetComponent<engine::Animator>()->SetEnabled(on); }},
      {"object deactivated", [](engine::GameObject& o, bool on) { o.SetActive(on); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    test::TestWorld w(1.0 / 60.0, test::Fixture("anim/assets"));
    ASSERT_TRUE(w.Load("panel")) << w.Errors();
    engine::GameObject& panel = w.Get("/GamePanel");
    w.Step(8);
    c.set(panel, false);
    w.Step(30);
    EXPECT_NEAR(panel.transform().LocalScale().x, 0.5f, 1e-4);
    EXPECT_TRUE(panel.GetComponent<AnimTestTarget>()->FramesOf("opened").empty());
    c.set(panel, true);
    EXPECT_TRUE(panel.GetComponent<engine::Animator>()->IsInState("Opening"));
    w.Step(9);
    EXPECT_EQ(panel.GetComponent<AnimTestTarget>()->FramesOf("opened"), Frames{9 + 30 + 9});
  }
}

TEST_F(AnimatorTest, LoopingClipCallsItsEventsOncePerCycle) {
  Load("loop");
  w_.Step(14);
  EXPECT_NEAR(w_.Get("/Spinner").transform().LocalEulerAngles().z, 180.0f, 1e-3);
  w_.Step(105);
  const AnimTestTarget& t = Target("/Spinner");
  // Three cycles of 30 frames; the end of one cycle and the start of the next share a frame.
  EXPECT_EQ(t.FramesOf("start"), (Frames{1, 30, 60, 90}));
  EXPECT_EQ(t.FramesOf("half"), (Frames{15, 45, 75}));
  EXPECT_EQ(t.FramesOf("end"), (Frames{30, 60, 90}));
  EXPECT_EQ(t.Names()[1], "half");
  EXPECT_EQ(t.Names()[2], "end");
  EXPECT_EQ(t.Names()[3], "start");
  EXPECT_TRUE(Anim("/Spinner").IsInState("Done"));
}

TEST_F(AnimatorTest, FrameSpanningSeveralCyclesCallsEachCycleInOrder) {
  test::TestWorld w(1.0 / 3.0, test::Fixture("anim/assets"));
  ASSERT_TRUE(w.Load("loop")) << w.Errors();
  // Speed 5 at 1/3 s: 5/3 s of clip in the first frame, three cycles of 0.5 s and the start of a fourth.
  const std::vector<std::string> expected = {"start", "half",  "end",  "start", "half",
                                             "end",   "start", "half", "end",   "start"};
  const auto& t = *w.Get("/FastSpinner").GetComponent<AnimTestTarget>();
  EXPECT_EQ(t.Names(), expected);
  w.Step();
  EXPECT_TRUE(w.Get("/FastSpinner").GetComponent<engine::Animator>()->IsInState("Done"));
  EXPECT_EQ(t.Names(), expected);
}

TEST_F(AnimatorTest, EventThatPlaysAStateEndsTheOldStatesEvents) {
  test::TestWorld w(1.0 / 3.0, test::Fixture("anim/assets"));
  ASSERT_TRUE(w.Load("loop")) << w.Errors();
  auto& t = *w.Get("/Spinner").GetComponent<AnimTestTarget>();
  auto& a = *w.Get("/Spinner").GetComponent<engine::Animator>();
  t.marks.clear();
  t.onMark = [&a](const std::string& what) {
    if (what == "end") a.Play("Spin");
  };
  // From 1/3 s to 2/3 s the first cycle ends and the second starts; restarting at "end" drops that start.
  w.Step();
  EXPECT_EQ(t.Names(), (std::vector<std::string>{"end"}));
  EXPECT_TRUE(a.IsInState("Spin"));
  EXPECT_EQ(a.StateTime(), 0.0);
  t.onMark = nullptr;
  w.Step();
  EXPECT_EQ(t.Names(), (std::vector<std::string>{"end", "start", "half"}));
}

// The arm's angles and the hand's height on a stance figure.
struct StancePose {
  float armX, armZ, handY;
};

// Local Euler angles in (-180, 180].
engine::Vec3 Angles(const engine::Transform& t) {
  engine::Vec3 a = t.LocalEulerAngles();
  for (int i = 0; i < 3; ++i) {
    if (a[i] > 180) a[i] -= 360;
  }
  return a;
}

TEST_F(AnimatorTest, SwappingOverridesKeepsTheStateAndItsTimeAndRebindsTheClips) {
  Load("stance");
  auto pose = [&](std::string_view figure) {
    const engine::Transform& arm = *w_.Get(figure).transform().Find("Arm");
    const engine::Vec3 angles = Angles(arm);
    return StancePose{angles.x, angles.z, arm.Find("Hand")->LocalPosition().y};
  };
  engine::Animator& a = Anim("/Figure");
  w_.Step(29);  // frame 30: half a second into the idle loop
  ASSERT_TRUE(a.IsInState("Idle"));
  const double halfway = a.StateTime();
  EXPECT_NEAR(halfway, 0.5, 1e-6);

  std::vector<engine::LoadError> errors;
  engine::AssetRef<engine::AnimatorOverride> pistol(
      "anim/stance_pistol", std::static_pointer_cast<const engine::AnimatorOverride>(w_->Loader().Asset(
                                "anim/stance_pistol", engine::AnimatorOverride::Kind(), errors)));
  ASSERT_TRUE(pistol) << errors.size();
  a.SetOverrides(pistol);
  EXPECT_TRUE(a.IsInState("Idle"));
  EXPECT_EQ(a.StateTime(), halfway) << "the swap itself moves no time";
  EXPECT_NEAR(pose("/Figure").armZ, 45, 1e-3) << "nor the pose";

  w_.Step();  // frame 31: the pistol clip drives the arm about x and the hand; z holds where it was
  StancePose p = pose("/Figure");
  EXPECT_NEAR(p.armX, 45 * 31 / 60.0f, 1e-3);
  EXPECT_NEAR(p.handY, 31 / 60.0f, 1e-4);
  EXPECT_NEAR(p.armZ, 45, 1e-3);
  EXPECT_NEAR(a.StateTime(), 31 / 60.0, 1e-6);
  EXPECT_NEAR(pose("/Twin").armZ, 90 * 31 / 60.0f, 1e-3) << "the twin plays the controller's clip";

  w_.Step(59);  // frame 90
  // The state was never entered again: its time-0 event came once, then the pistol clip's on the next cycle.
  EXPECT_EQ(Target("/Figure").FramesOf("idle"), Frames{1});
  EXPECT_EQ(Target("/Figure").FramesOf("pistol"), Frames{60});
  EXPECT_EQ(Target("/Twin").FramesOf("idle"), (Frames{1, 60}));

  // Back to none, through the operation scene bindings use: the controller's clip drives z again.
  const engine::OpInfo* op = a.Type()->FindOp("SetOverrides");
  ASSERT_NE(op, nullptr);
  EXPECT_EQ(op->call(a, engine::Json::array({""})), "");
  EXPECT_FALSE(a.overrides);
  w_.Step();  // frame 91
  p = pose("/Figure");
  EXPECT_NEAR(p.armZ, 90 * (91 / 60.0f - 1), 1e-3);
  EXPECT_NEAR(p.armX, 45 * (90 / 60.0f - 1), 1e-3) << "the pistol's last pose holds";
  EXPECT_NEAR(p.handY, 90 / 60.0f - 1, 1e-4);

  // Three cycles of state time, whatever played them: both figures come to rest in the same frame.
  while (!Anim("/Twin").IsInState("Rest") && Frame() < 400) {
    w_.Step();
    EXPECT_EQ(a.IsInState("Rest"), Anim("/Twin").IsInState("Rest")) << "frame " << Frame();
  }
  EXPECT_EQ(Frame(), 181u);

  // A latched trigger survives a swap.
  a.SetTrigger("Brace");
  EXPECT_TRUE(op->call(a, engine::Json::array({"anim/stance_pistol"})).empty());
  EXPECT_TRUE(a.overrides);
  w_.Step();
  EXPECT_TRUE(a.IsInState("Braced"));
}

TEST_F(AnimatorTest, AnOverrideThatBringsTheOnlyControllerCanBeTakenAwayAndGiven) {
  Load("stance");
  engine::Animator& a = Anim("/Pistolero");
  const engine::Transform& arm = *w_.Get("/Pistolero").transform().Find("Arm");
  w_.Step(29);
  const engine::AssetRef<engine::AnimatorOverride> pistol = a.overrides;
  a.SetOverrides({});
  EXPECT_EQ(a.Controller(), nullptr);
  EXPECT_EQ(a.CurrentStateName(), "");
  const float held = Angles(arm).x;
  w_.Step(10);
  EXPECT_NEAR(Angles(arm).x, held, 1e-4) << "with nothing to run it holds its pose";
  // Written straight into the field, the set is taken up at the next step, where the state left off.
  a.overrides = pistol;
  w_.Step();
  EXPECT_TRUE(a.IsInState("Idle"));
  EXPECT_NEAR(a.StateTime(), 31 / 60.0, 1e-6);
  EXPECT_NEAR(Angles(arm).x, 45 * 31 / 60.0f, 1e-3);
  EXPECT_FALSE(a.SetOverridesAsset("anim/no_such_set"));
  EXPECT_TRUE(a.overrides) << "an asset that cannot be read changes nothing";
}

TEST_F(AnimatorTest, ClipDrivesOnlyItsOwnAxes) {
  std::vector<engine::LoadError> errors;
  engine::Json doc;
  const std::string file = test::Fixture("anim/assets/anim/tilt.json");
  ASSERT_TRUE(engine::AssetReader(file, errors).Parse(doc));
  auto clip = engine::AnimationClip::Load(doc, file, errors);
  ASSERT_TRUE(clip) << errors.front().ToString();
  engine::GameObject& o = w_->CreateObject("Tilted");
  o.transform().SetLocalPosition({5, 0, 7});
  o.transform().SetLocalRotation(engine::Euler(0, 20, 0));
  clip->Sample(o, 0.5f);
  EXPECT_TRUE(engine::ApproxEqual(o.transform().LocalPosition(), {5, 1, 7}));
  EXPECT_LT(engine::QuatAngle(o.transform().LocalRotation(), engine::Euler(15, 20, 45)), 0.01f);
}

// The arm's pose on a fade figure, and the pose a cross-fade at weight w of two poses gives.
struct ArmPose {
  engine::Vec3 position;
  engine::Quat rotation;
  float scaleX;
};

ArmPose ArmOf(test::TestWorld& w, std::string_view figure) {
  const engine::Transform& arm = *w.Get(figure).transform().Find("Arm");
  return {arm.LocalPosition(), arm.LocalRotation(), arm.LocalScale().x};
}

ArmPose Blend(const ArmPose& a, const ArmPose& b, float w) {
  const engine::Quat to = glm::dot(a.rotation, b.rotation) < 0 ? -b.rotation : b.rotation;
  return {a.position + (b.position - a.position) * w, glm::normalize(a.rotation * (1 - w) + to * w),
          a.scaleX + (b.scaleX - a.scaleX) * w};
}

ArmPose Walk(float t) { return {{t, 0, 0}, engine::Euler(0, 0, 0), 1}; }
const ArmPose kRaised{{4, 2, 0}, engine::Euler(0, 0, 90), 3};
const ArmPose kTurned{{0, 0, 0}, engine::Euler(0, 0, -90), 1};

void ExpectArm(test::TestWorld& w, std::string_view figure, const ArmPose& expected) {
  const ArmPose got = ArmOf(w, figure);
  EXPECT_NEAR(got.position.x, expected.position.x, 1e-4);
  EXPECT_NEAR(got.position.y, expected.position.y, 1e-4);
  EXPECT_NEAR(got.scaleX, expected.scaleX, 1e-4);
  EXPECT_LT(engine::QuatAngle(got.rotation, expected.rotation), 0.01f);
}

TEST_F(AnimatorTest, CrossFadeBlendsTheRunningOutgoingPoseIntoTheNewOneAndEndsOnItsDuration) {
  Load("fade");
  w_.Step(29);  // frame 30: half a second into the walk
  engine::Animator& a = Anim("/GameFigure");
  a.SetTrigger("Raise");
  w_.Step();  // frame 31 takes it: the watchables tell the new state at once
  EXPECT_TRUE(a.IsInState("Raise"));
  EXPECT_NEAR(a.StateTime(), 1 / 60.0, 1e-6);
  EXPECT_EQ(a.Type()->FindField("state")->get(a).get<std::string>(), "Raise");
  ExpectArm(w_, "/GameFigure", Blend(Walk(31 / 60.0f), kRaised, 1 / 12.0f));
  w_.Step(5);  // 0.1 s of 0.2: halfway, while the walk has gone on to 0.6 s
  ExpectArm(w_, "/GameFigure", Blend(Walk(0.6f), kRaised, 0.5f));
  ExpectArm(w_, "/GameFigure", {{2.3f, 1, 0}, engine::Euler(0, 0, 45), 2});
  w_.Step(5);
  ExpectArm(w_, "/GameFigure", Blend(Walk(41 / 60.0f), kRaised, 11 / 12.0f));
  w_.Step();  // 12 frames: exactly the raised pose
  const ArmPose end = ArmOf(w_, "/GameFigure");
  EXPECT_FLOAT_EQ(end.position.x, 4);
  EXPECT_FLOAT_EQ(end.scaleX, 3);
  ExpectArm(w_, "/GameFigure", kRaised);
}

TEST_F(AnimatorTest, CrossFadeRunsOnTheAnimatorsOwnClock) {
  for (const float scale : {1.0f, 0.2f, 0.0f}) {
    SCOPED_TRACE(testing::Message() << "time scale " << scale);
    test::TestWorld w(1.0 / 60.0, test::Fixture("anim/assets"));
    w->time().SetScale(scale);
    ASSERT_TRUE(w.Load("fade")) << w.Errors();
    w.Step(29);
    for (const char* figure : {"/GameFigure", "/RealFigure"}) {
      w.Get(figure).GetComponent<engine::Animator>()->SetTrigger("Raise");
    }
    w.Step(6);  // frame 36
    for (const auto& [figure, pace] : {std::pair{"/GameFigure", scale}, std::pair{"/RealFigure", 1.0f}}) {
      SCOPED_TRACE(figure);
      const float weight = std::min(1.0f, 6 * pace / 60 / 0.2f);
      ExpectArm(w, figure, Blend(Walk(36 * pace / 60), kRaised, weight));
    }
  }
}

TEST_F(AnimatorTest, TransitionDuringAFadeStartsFromTheBlendedPose) {
  Load("fade");
  w_.Step(29);
  engine::Animator& a = Anim("/GameFigure");
  a.SetTrigger("Raise");
  w_.Step(6);  // halfway from walking to raised
  const ArmPose halfway = ArmOf(w_, "/GameFigure");
  a.SetTrigger("Turn");
  w_.Step();
  EXPECT_TRUE(a.IsInState("Turn"));
  EXPECT_NEAR(a.StateTime(), 1 / 60.0, 1e-6);
  // Something else moves the figure itself meanwhile: the fade moves only what the clips drive.
  w_.Get("/GameFigure").transform().SetLocalPosition({5, 0, 0});
  w_.Step(5);  // the halfway pose held still, not the walk going on, fades to the turned one
  ExpectArm(w_, "/GameFigure", Blend(halfway, kTurned, 0.5f));
  EXPECT_FLOAT_EQ(w_.Get("/GameFigure").transform().LocalPosition().x, 5);
  ExpectArm(w_, "/GameFigure", {{1.15f, 0.5f, 0}, engine::Euler(0, 0, -22.5f), 1.5f});
  w_.Step(6);
  ExpectArm(w_, "/GameFigure", kTurned);
}

TEST_F(AnimatorTest, PlayAndATransitionOfDurationZeroCut) {
  struct Case {
    const char* how;
    std::function<void(engine::Animator&)> go;
  };
  const Case cases[] = {{"Play during a fade", [](engine::Animator& a) { a.Play("Walk"); }},
                        {"duration 0 during a fade", [](engine::Animator& a) { a.SetTrigger("Walk"); }}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    test::TestWorld w(1.0 / 60.0, test::Fixture("anim/assets"));
    ASSERT_TRUE(w.Load("fade")) << w.Errors();
    auto& a = *w.Get("/GameFigure").GetComponent<engine::Animator>();
    a.SetTrigger("Turn");
    w.Step(3);
    c.go(a);
    w.Step();
    EXPECT_TRUE(a.IsInState("Walk"));
    ExpectArm(w, "/GameFigure", Walk(1 / 60.0f));
  }
  // The cut from a resting state too: a Play while no fade runs jumps straight to the new pose.
  Load("fade");
  w_.Step(10);
  Anim("/GameFigure").Play("Raise");
  w_.Step();
  ExpectArm(w_, "/GameFigure", kRaised);
}

struct ExpectedError {
  const char* file;  // suffix of the file named
  const char* jsonPath;
  const char* message;  // part of the message
};

void ExpectErrors(test::TestWorld& w, const std::string& scene, std::initializer_list<ExpectedError> expected,
                  std::initializer_list<const char*> objects) {
  EXPECT_FALSE(w.Load(scene));
  const std::vector<engine::LoadError>& errors = w->LoadErrors();
  for (const ExpectedError& e : expected) {
    const bool found = std::any_of(errors.begin(), errors.end(), [&](const engine::LoadError& got) {
      const std::string suffix = e.file;
      return got.file.size() >= suffix.size() &&
             got.file.compare(got.file.size() - suffix.size(), suffix.size(), suffix) == 0 &&
             got.jsonPath == e.jsonPath && got.message.find(e.message) != std::string::npos;
    });
    EXPECT_TRUE(found) << "missing: " << e.file << " " << e.jsonPath << " \"" << e.message << "\"\ngot:\n"
                       << w.Errors();
  }
  // Nothing of a faulty scene starts.
  for (const char* path : objects) EXPECT_EQ(w->Find(path), nullptr) << path;
}

TEST_F(AnimatorTest, BadAnimationFilesAreReportedWhereTheFaultIs) {
  ExpectErrors(
      w_, "bad_assets",
      {
          {"scenes/bad_assets.json", "/objects/0/components/0/controller",
           "\"anim/bad_states\" cannot be used"},
          {"anim/bad_states.json", "/states/Open/clip", "animation clip \"no_such_clip\" cannot be used"},
          {"anim/no_such_clip.json", "", "cannot read"},
          {"anim/bad_states.json", "/transitions/0/to", "no state \"Nowhere\""},
          {"anim/bad_states.json", "/transitions/1/trigger", "no trigger \"Shut\""},
          {"anim/bad_states.json", "/transitions/2", "a transition goes on a \"trigger\""},
          {"anim/bad_states.json", "/transitions/3/duration", "a transition's duration is not negative"},
          {"anim/bad_curve.json", "/states/Open/clip", "\"bad_curve_clip\" cannot be used"},
          {"anim/bad_curve_clip.json", "/tracks/0/curve/keys/0/1", "expected a number"},
          {"anim/bad_curve_clip.json", "/tracks/1/property", "\"localScale.w\""},
          {"anim/bad_curve_clip.json", "/tracks/2/component", "unknown component type \"UI.Nothing\""},
          {"anim/bad_curve_clip.json", "/tracks/3/property", "no animated property \"beta\""},
          {"anim/bad_curve_clip.json", "/events/0/time", "lies in [0, length]"},
          {"scenes/bad_assets.json", "/objects/2/components/0/overrides",
           "\"anim/bad_override\" cannot be used"},
          {"anim/bad_override.json", "/clips/nope", "plays no clip \"nope\""},
      },
      {"/A", "/B", "/C"});
}

TEST_F(AnimatorTest, AnimatorsWhoseObjectsLackTheTargetsAreReported) {
  ExpectErrors(
      w_, "bad_bindings",
      {
          {"scenes/bad_bindings.json", "/objects/0/components/0/controller", "no object \"Content\""},
          {"scenes/bad_bindings.json", "/objects/0/components/0/controller",
           "calls Mark, which no component on this object declares"},
          {"scenes/bad_bindings.json", "/objects/1/components/0/controller", "needs a controller"},
          {"scenes/bad_bindings.json", "/objects/2/components/0/overrides", "replaces clips of"},
          {"scenes/bad_bindings.json", "/objects/3/components/1/controller",
           "AnimTestTarget.Mark(string) with []"},
      },
      {"/NoTarget", "/NoController", "/WrongOverride", "/BadArgs"});
}

}  // namespace
