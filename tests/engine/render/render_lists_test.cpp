// The renderer's lists of renderers and cameras: members join and leave as components are switched on and
// off, objects activated, moved, made and removed, and the lists stay in the order a walk of the whole scene
// gives (checked against that walk, case by case and over a long run of random changes). The main camera by
// tag, also when the tag comes after loading.
#include "engine/render/render_lists.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "engine/core/ref.h"
#include "engine/render/camera.h"
#include "engine/render/draw_list.h"
#include "engine/render/mesh_renderer.h"
#include "support/test_world.h"

namespace {

using engine::Component;
using engine::GameObject;
using engine::ObjectRenderer;
using Names = std::vector<std::string>;

// "/Pair:1": the object's path and the component's place on it.
std::string NameOf(const Component& c) {
  // The place is found by address, since an object can carry several renderers: the two on /Pair
  // become "/Pair:0" and "/Pair:1".
  const auto& all = c.gameObject().Components();
  const auto at = std::find_if(all.begin(), all.end(), [&](const auto& p) { return p.get() == &c; });
  return c.transform().Path() + ":" + std::to_string(at - all.begin());
}

Names Listed(engine::World& world) {
  // Names instead of pointers, so a failed comparison prints which renderers differ and where.
  Names names;
  for (const ObjectRenderer* r : engine::RenderLists::Of(world).renderers.Items())
    names.push_back(NameOf(*r));
  return names;
}

// What the lists stand in for: every enabled renderer on an active object, root by root, depth first.
Names Walked(engine::World& world) {
  Names names;
  std::vector<ObjectRenderer*> found;
  for (GameObject* root : world.Roots()) {
    // Emptied for each root, so that renderers of an earlier root can't be named a second time.
    found.clear();
    root->GetComponentsInChildren(found);
    for (const ObjectRenderer* r : found) {
      // Only the component's own switch is tested here. Leaving out inactive objects is up to
      // GetComponentsInChildren, which is why /Hidden/Child is missing from the loaded list.
      if (r->Enabled()) names.push_back(NameOf(*r));
    }
  }
  return names;
}

// Members are public because the lambdas in the case table reach them through a plain
// RenderListsTest reference, which protected access from the derived test class would not allow.
// SetUp doubles as the reset between cases.
class RenderListsTest : public ::testing::Test {
 public:
  void SetUp() override { ASSERT_TRUE(w_.Load(test::Fixture("render/lists.json"))) << w_.Errors(); }

  GameObject& At(std::string_view path) { return w_.Get(path); }
  template <class T = engine::MeshRenderer>
  T& RendererAt(std::string_view path) {
    // The type picks the component: on /Pair the default finds the mesh renderer at place 1, not
    // the other renderer at place 0. The result is dereferenced unchecked, so the object must have
    // one.
    return *At(path).GetComponent<T>();
  }

  test::TestWorld w_;
};

// /Off is left out because its renderer is disabled, /Hidden/Child because its parent is inactive.
// Cases whose changes cancel out expect this same list.
const Names kLoaded = {"/A:0", "/A/A1:0", "/A/Plain/A2:0", "/B:0", "/Pair:0", "/Pair:1"};

TEST_F(RenderListsTest, MembersFollowEveryChangeInTheNextFrame) {
  // Checked before any step: the list must be complete straight after loading.
  ASSERT_EQ(Listed(w_.world()), kLoaded);
  ASSERT_EQ(Walked(w_.world()), kLoaded);

  struct Case {
    const char* what;
    std::function<void(RenderListsTest&)> change;
    Names expected;
  };
  const Case cases[] = {
      {"a renderer switched off leaves",
       [](RenderListsTest& t) { t.RendererAt("/A/A1").SetEnabled(false); },
       {"/A:0", "/A/Plain/A2:0", "/B:0", "/Pair:0", "/Pair:1"}},
      {"a renderer switched on joins at its place, not at the end",
       [](RenderListsTest& t) { t.RendererAt("/Off").SetEnabled(true); },
       {"/A:0", "/A/A1:0", "/A/Plain/A2:0", "/Off:0", "/B:0", "/Pair:0", "/Pair:1"}},
      {"switched off and on again in one frame it keeps its place",
       [](RenderListsTest& t) {
         t.RendererAt("/A/A1").SetEnabled(false);
         t.RendererAt("/A/A1").SetEnabled(true);
       },
       kLoaded},
      {"a deactivated object leaves with everything below it",
       [](RenderListsTest& t) { t.At("/A").SetActive(false); },
       {"/B:0", "/Pair:0", "/Pair:1"}},
      {"activating an inactive parent brings its child in at its place",
       [](RenderListsTest& t) { t.At("/Hidden").SetActive(true); },
       {"/A:0", "/A/A1:0", "/A/Plain/A2:0", "/B:0", "/Hidden/Child:0", "/Pair:0", "/Pair:1"}},
      {"switched on under an inactive parent it waits for the parent",
       [](RenderListsTest& t) {
         // Toggled while the parent is inactive: the component ends enabled, but its object is
         // still not active, so it must not join.
         t.RendererAt("/Hidden/Child").SetEnabled(false);
         t.RendererAt("/Hidden/Child").SetEnabled(true);
       },
       kLoaded},
      {"switched off under an inactive parent it stays out when the parent comes back",
       [](RenderListsTest& t) {
         // The reverse order of concerns: the parent becomes active, yet the component's own
         // switch keeps it out.
         t.RendererAt("/Hidden/Child").SetEnabled(false);
         t.At("/Hidden").SetActive(true);
       },
       kLoaded},
      {"a removed object leaves at the end of the frame",
       [](RenderListsTest& t) { t.w_->Destroy(&t.At("/A/Plain")); },
       {"/A:0", "/A/A1:0", "/B:0", "/Pair:0", "/Pair:1"}},
      {"a removed component leaves, the other on its object stays",
       [](RenderListsTest& t) { t.w_->Destroy(&t.RendererAt("/Pair")); },
       {"/A:0", "/A/A1:0", "/A/Plain/A2:0", "/B:0", "/Pair:0"}},
      {"a component added at run time joins at its object's place",
       [](RenderListsTest& t) { t.At("/A/Plain").AddComponent<engine::MeshRenderer>(); },
       {"/A:0", "/A/A1:0", "/A/Plain:0", "/A/Plain/A2:0", "/B:0", "/Pair:0", "/Pair:1"}},
      {"an object made under a parent joins after the parent's other children",
       [](RenderListsTest& t) {
         // An object made at run time appears under the path /A/New#1, so the expected name
         // carries that suffix.
         t.w_->CreateObject("New", &t.At("/A").transform()).AddComponent<engine::MeshRenderer>();
       },
       {"/A:0", "/A/A1:0", "/A/Plain/A2:0", "/A/New#1:0", "/B:0", "/Pair:0", "/Pair:1"}},
      {"moved to another parent, a subtree's renderers move with it",
       [](RenderListsTest& t) { t.At("/A/Plain").transform().SetParent(&t.At("/Pair").transform()); },
       {"/A:0", "/A/A1:0", "/B:0", "/Pair:0", "/Pair:1", "/Pair/Plain/A2:0"}},
      {"moved to the scene root, a renderer comes last",
       [](RenderListsTest& t) { t.At("/A/A1").transform().SetParent(nullptr); },
       {"/A:0", "/A/Plain/A2:0", "/B:0", "/Pair:0", "/Pair:1", "/A1:0"}},
      {"moved under an inactive parent it leaves",
       [](RenderListsTest& t) { t.At("/B").transform().SetParent(&t.At("/Hidden").transform()); },
       {"/A:0", "/A/A1:0", "/A/Plain/A2:0", "/Pair:0", "/Pair:1"}},
      {"moved out of an inactive parent it joins",
       [](RenderListsTest& t) { t.At("/Hidden/Child").transform().SetParent(&t.At("/A").transform()); },
       {"/A:0", "/A/A1:0", "/A/Plain/A2:0", "/A/Child:0", "/B:0", "/Pair:0", "/Pair:1"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();  // the scene again, from its file
    c.change(*this);
    // Removal takes effect at the end of the frame, so the lists are compared after one whole
    // step.
    w_.Step();
    EXPECT_EQ(Listed(w_.world()), c.expected);
    EXPECT_EQ(Walked(w_.world()), c.expected) << "the walk disagrees with the case itself";
    // What is listed is what draws: every mesh renderer listed adds its one instance.
    engine::DrawList list;
    list.Collect(w_.world(), {0, 0, -20}, {0, 0, 1});
    // /Pair:0 is a renderer but not a mesh renderer, so it is left out of the count: the six names
    // of the loaded scene give five instances.
    const auto meshes = std::count_if(c.expected.begin(), c.expected.end(),
                                      [](const std::string& n) { return n != "/Pair:0"; });
    EXPECT_EQ(list.Size(), static_cast<std::size_t>(meshes));
  }
}

TEST_F(RenderListsTest, OrderMatchesAWalkOfTheSceneThroughRandomChanges) {
  // A fixed seed repeats the same changes on every run with the same standard library, so a
  // failing step can be replayed.
  std::mt19937 random(16);
  // Gives 0 to n - 1. n must be at least 1, because 0 - 1 wraps round to the largest size_t.
  auto pick = [&](std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(random); };
  // Refs turn empty once their object is gone, where plain pointers would dangle.
  std::vector<engine::Ref<GameObject>> objects;
  auto live = [&] {
    // Removing one object can take its children along, so several entries may drop out at once.
    std::erase_if(objects, [](const engine::Ref<GameObject>& o) { return !o; });
    return objects.size();
  };
  for (const char* path : {"/A", "/A/A1", "/A/Plain", "/A/Plain/A2", "/Off", "/B", "/Hidden", "/Hidden/Child",
                           "/Pair", "/Empty"}) {
    objects.emplace_back(&At(path));
  }
  for (int step = 0; step < 600; ++step) {
    // The pick on the next line needs at least one object to choose from.
    ASSERT_GT(live(), 0u);
    GameObject& o = *objects[pick(objects.size())].Get();
    switch (pick(8)) {
      case 0:
        o.SetActive(!o.ActiveSelf());
        break;
      case 1:
      case 2:
        // Two of the eight draws land here, so switching is tried more often than the other
        // changes. Objects without a renderer are passed over.
        if (auto* r = o.GetComponent<ObjectRenderer>()) r->SetEnabled(!r->Enabled());
        break;
      case 3: {
        // Anywhere that is not inside the object itself, the scene root included.
        GameObject& to = *objects[pick(objects.size())].Get();
        // Hanging an object below one of its own descendants would close a loop in the hierarchy.
        if (!to.transform().IsChildOf(&o.transform())) {
          // One permitted move in four goes to the scene root.
          o.transform().SetParent(pick(4) == 0 ? nullptr : &to.transform());
        }
        break;
      }
      case 4: {
        GameObject& made = w_->CreateObject("Made", pick(3) == 0 ? nullptr : &o.transform());
        made.AddComponent<engine::MeshRenderer>();
        // The new object joins the pool, so later steps can move, switch or remove it. Growing the
        // vector leaves o valid, since it refers to the object and not to the vector's element.
        objects.emplace_back(&made);
        break;
      }
      case 5:
        // Repeated draws put several renderers on one object, which also tests their order within
        // it.
        o.AddComponent<engine::MeshRenderer>();
        break;
      case 6:
        // Keeps removals from emptying the pool early in the run.
        if (objects.size() > 4) w_->Destroy(&o);
        break;
      default:
        w_.Step();
        break;
    }
    // Compared after each change, mostly without a step in between, so this asks more than the
    // table above: list and walk must agree in the middle of a frame too.
    ASSERT_EQ(Listed(w_.world()), Walked(w_.world())) << "after step " << step;
  }
}

TEST(MainCamera, TaggedCameraWinsAlsoWhenTaggedAfterLoading) {
  test::TestWorld w;
  ASSERT_TRUE(w.Load(test::Fixture("render/cameras.json"))) << w.Errors();
  // A missing camera becomes "none", so the table can expect it like any path.
  auto main = [&] {
    const engine::Camera* c = engine::Camera::Main(w.world());
    return c ? c->transform().Path() : std::string("none");
  };
  auto camera = [&](const char* path) { return w.Get(path).GetComponent<engine::Camera>(); };
  EXPECT_EQ(main(), "/First") << "no tag: the first enabled camera";

  // Unlike the cases above, these steps build on each other with no reload, so their order
  // matters. /Stored/Third already carries the tag but counts only once its parent is active. It
  // later loses the tag and is found merely as the next enabled camera, because /Rig/Second is
  // still switched off. The last step finds /Rig/Second again by the tag it kept.
  struct Step {
    const char* what;
    std::function<void()> change;
    const char* expected;
  };
  const Step steps[] = {
      {"tagged after loading", [&] { w.Get("/Rig/Second").SetTag("MainCamera"); }, "/Rig/Second"},
      {"a second tagged camera further on does not take over", [&] { w.Get("/Stored").SetActive(true); },
       "/Rig/Second"},
      {"the tagged camera switched off hands over to the next tagged one",
       [&] { camera("/Rig/Second")->SetEnabled(false); }, "/Stored/Third"},
      {"untagged again, the first enabled camera", [&] { w.Get("/Stored/Third").SetTag("Untagged"); },
       "/First"},
      {"the first removed, the next enabled one", [&] { w->Destroy(&w.Get("/First")); }, "/Stored/Third"},
      {"the last one under a parent made inactive: none", [&] { w.Get("/Stored").SetActive(false); }, "none"},
      {"switched back on", [&] { camera("/Rig/Second")->SetEnabled(true); }, "/Rig/Second"},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    s.change();
    w.Step();
    EXPECT_EQ(main(), s.expected);
  }
}

}  // namespace
