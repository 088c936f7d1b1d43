// Batching without GL: which instances share a draw (mesh, shared material, pass), the order of opaque
// batches and of blended instances, what figures and inactive objects add, in headless worlds.
#include "engine/render/draw_list.h"

#include <gtest/gtest.h>

#include "engine/core/world.h"
#include "engine/render/figure_renderer.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"
#include "engine/render/mesh_renderer.h"
#include "support/test_world.h"

namespace {

using engine::Batch;
using engine::BatchKey;
using engine::Color;
using engine::DrawList;
using engine::Material;
using engine::MaterialRef;
using engine::Mesh;
using engine::MeshRenderer;
using engine::MeshShape;
using engine::SurfaceValues;
using engine::Vec3;

// Fills draw lists by hand or from headless worlds, arranges them for an eye position and view
// direction, and checks the batches, instances and ribbon vertices that come out. An instance
// enters with a mesh, a material, surface values and a matrix; Arrange groups opaque ones by key
// and sorts blended ones and ribbons by depth, while Collect gathers and arranges a whole world.
// The results are read only after one of those two calls. Hand-filled lists take materials as
// plain pointers, so each test holds the shared pointer returned here while it reads the batches.
std::shared_ptr<const Material> Solid(Color c) {
  auto m = std::make_shared<Material>();
  m->SetColor("_Color", c);
  return m;
}

TEST(BatchKeys, MeshMaterialAndPassDecide) {
  const Mesh& box = Mesh::Builtin(MeshShape::box);
  const Mesh& sphere = Mesh::Builtin(MeshShape::sphere);
  const auto red = Solid({1, 0, 0, 1}), blue = Solid({0, 0, 1, 1});
  SurfaceValues opaque, tinted, clear;
  tinted.color = {0, 1, 0, 1};  // an override changes the values, not the key
  // Only the values decide blending: the blended case pairs this alpha of 0.5 with the opaque red
  // material and must still get a different key.
  clear.color = {1, 1, 1, 0.5f};
  const BatchKey base = DrawList::KeyFor(box, red.get(), opaque);
  const struct {
    const char* what;
    BatchKey key;
    bool same;
  } cases[] = {
      {"same mesh and material", DrawList::KeyFor(box, red.get(), opaque), true},
      {"an override on one renderer", DrawList::KeyFor(box, red.get(), tinted), true},
      {"another mesh", DrawList::KeyFor(sphere, red.get(), opaque), false},
      {"another material", DrawList::KeyFor(box, blue.get(), opaque), false},
      {"no material", DrawList::KeyFor(box, nullptr, opaque), false},
      {"blended", DrawList::KeyFor(box, red.get(), clear), false},
      {"a ribbon", BatchKey{nullptr, nullptr, true, true}, false},
  };
  for (const auto& c : cases) EXPECT_EQ(c.key == base, c.same) << c.what;
}

TEST(DrawListArrange, OpaqueBatchesKeepFirstAppearanceAndGatherTheirInstances) {
  const Mesh& box = Mesh::Builtin(MeshShape::box);
  const Mesh& sphere = Mesh::Builtin(MeshShape::sphere);
  const auto red = Solid({1, 0, 0, 1});
  DrawList list;
  SurfaceValues s;
  auto at = [](float x) { return glm::translate(engine::Mat4(1), Vec3(x, 0, 0)); };
  list.Add(box, red.get(), s, at(0));
  list.Add(sphere, red.get(), s, at(1));
  list.Add(box, red.get(), s, at(2));
  list.Add(sphere, nullptr, s, at(3));
  list.Add(box, red.get(), s, at(4));
  list.Arrange({0, 0, -10}, {0, 0, 1});
  // Five instances make three keys: red box, red sphere, and sphere with no material. The boxes at
  // x 2 and 4 join the batch opened at x 0, ahead of spheres added before them.
  ASSERT_EQ(list.Batches().size(), 3u);
  const Batch& boxes = list.Batches()[0];
  EXPECT_EQ(boxes.key.mesh, &box);
  EXPECT_EQ(boxes.count, 3u);
  EXPECT_EQ(list.Batches()[1].count, 1u);
  EXPECT_EQ(list.Batches()[2].key.material, nullptr);
  // The boxes' instances sit together, in the order they were added.
  const auto& inst = list.Instances();
  EXPECT_EQ(inst[boxes.first].model[3].x, 0);
  EXPECT_EQ(inst[boxes.first + 1].model[3].x, 2);
  EXPECT_EQ(inst[boxes.first + 2].model[3].x, 4);
}

TEST(DrawListArrange, BlendedInstancesComeLastFarthestFirst) {
  const Mesh& quad = Mesh::Builtin(MeshShape::quad);
  const Mesh& box = Mesh::Builtin(MeshShape::box);
  const auto glass = Solid({0.7f, 0.9f, 1, 0.4f});
  SurfaceValues clear, opaque;
  clear.color = {0.7f, 0.9f, 1, 0.4f};
  DrawList list;
  auto at = [](float z) { return glm::translate(engine::Mat4(1), Vec3(0, 0, z)); };
  list.Add(quad, glass.get(), clear, at(5));
  list.Add(quad, glass.get(), clear, at(20));
  list.Add(box, nullptr, opaque, at(1));
  list.Add(quad, glass.get(), clear, at(12));
  // A blended box between the quads at 20 and 12 breaks their run. Grouping all three quads by key
  // would save a batch but draw 12 and 5 before 15, so blended instances may merge only with depth
  // neighbours of the same key.
  list.Add(box, nullptr, clear, at(15));
  list.Arrange({0, 0, 0}, {0, 0, 1});
  // Opaque box first; then by depth 20 (glass), 15 (box), 12 and 5 (glass, merged into one run).
  ASSERT_EQ(list.Batches().size(), 4u);
  EXPECT_FALSE(list.Batches()[0].key.transparent);
  std::vector<float> depths;
  for (std::size_t i = 1; i < list.Batches().size(); ++i) {
    const Batch& b = list.Batches()[i];
    EXPECT_TRUE(b.key.transparent);
    for (uint32_t k = 0; k < b.count; ++k) depths.push_back(list.Instances()[b.first + k].model[3].z);
  }
  EXPECT_EQ(depths, (std::vector<float>{20, 15, 12, 5}));
  EXPECT_EQ(list.Batches()[3].count, 2u);
}

// A straight ribbon of `points` points along x at height y and depth z.
void AddRibbon(DrawList& list, int points, float y, float z) {
  // Points are added between BeginRibbon and EndRibbon. A ribbon of n points, from two up, gives n
  // - 1 segments of 6 vertices: 5 points make 24, 3 make 12.
  list.BeginRibbon();
  for (int i = 0; i < points; ++i) list.AddRibbonPoint({float(i), y, z}, 0.2f, {1, 1, 0, 1});
  list.EndRibbon();
}

TEST(DrawListRibbons, RibbonsWithNothingBlendedBetweenShareOneBatch) {
  DrawList list;
  for (int i = 0; i < 30; ++i) AddRibbon(list, 5, float(i), 10 + float(i % 3));
  AddRibbon(list, 1, 0, 10);  // a single point makes no ribbon
  list.BeginRibbon();
  list.EndRibbon();  // nor does none
  list.Add(Mesh::Builtin(MeshShape::box), nullptr, SurfaceValues{}, engine::Mat4(1));
  list.Arrange({0, 0, 0}, {0, 0, 1});
  ASSERT_EQ(list.Batches().size(), 2u);
  EXPECT_FALSE(list.Batches()[0].key.ribbon) << "the opaque box first";
  const Batch& ribbons = list.Batches()[1];
  EXPECT_TRUE(ribbons.key.ribbon);
  EXPECT_TRUE(ribbons.key.transparent);
  // A ribbon batch's first and count index RibbonVertices, not Instances, so this is 0 although
  // the box's batch comes earlier. The total is 720.
  EXPECT_EQ(ribbons.first, 0u);
  EXPECT_EQ(ribbons.count, 30u * 4 * 6) << "four segments of two triangles each";
  EXPECT_EQ(list.RibbonVertices().size(), ribbons.count);
}

TEST(DrawListRibbons, GlassBetweenRibbonsKeepsTheDepthOrder) {
  const auto glass = Solid({0.7f, 0.9f, 1, 0.4f});
  SurfaceValues clear;
  clear.color = {0.7f, 0.9f, 1, 0.4f};
  DrawList list;
  AddRibbon(list, 3, 0, 5);
  list.Add(Mesh::Builtin(MeshShape::quad), glass.get(), clear,
           glm::translate(engine::Mat4(1), Vec3(0, 0, 8)));
  AddRibbon(list, 3, 0, 20);
  AddRibbon(list, 3, 1, 12);
  list.Arrange({0, 0, 0}, {0, 0, 1});
  // Farthest first: the ribbons at 20 and 12 together, the glass at 8, the ribbon at 5.
  ASSERT_EQ(list.Batches().size(), 3u);
  EXPECT_TRUE(list.Batches()[0].key.ribbon);
  // Two ribbons of 12 vertices. Vertices follow the sorted order, not the order of adding: the
  // ribbon at depth 5, added first, starts at vertex 24, behind those at 20 and 12.
  EXPECT_EQ(list.Batches()[0].count, 24u);
  EXPECT_FALSE(list.Batches()[1].key.ribbon);
  EXPECT_TRUE(list.Batches()[2].key.ribbon);
  EXPECT_EQ(list.Batches()[2].first, 24u);
  EXPECT_FLOAT_EQ(list.RibbonVertices()[0].position.z, 20);
  EXPECT_FLOAT_EQ(list.RibbonVertices()[24].position.z, 5);
}

TEST(DrawListRibbons, ARibbonTurnsItsFaceToTheEye) {
  DrawList list;
  // Alpha falling from 1 to 0 along the single segment tells its ends apart: vertices 0 and 1 are
  // the two sides of the opaque end, and vertex 2 belongs to the clear one.
  list.BeginRibbon();
  list.AddRibbonPoint({0, 0, 10}, 0.5f, {1, 1, 1, 1});
  list.AddRibbonPoint({1, 0, 10}, 0.5f, {1, 1, 1, 0});
  list.EndRibbon();
  // A ribbon along x, seen from in front and from above: across is y, then z.
  const struct {
    Vec3 eye;
    Vec3 across;
  } cases[] = {{{0.5f, 0, 0}, {0, 1, 0}}, {{0.5f, 30, 10}, {0, 0, 1}}};
  // The same list is arranged for each eye, so the vertices have to be rebuilt from the stored
  // points each time and not added to: the count stays 6.
  for (const auto& c : cases) {
    list.Arrange(c.eye, {0, 0, 1});
    const auto& v = list.RibbonVertices();
    ASSERT_EQ(v.size(), 6u);
    const Vec3 d = v[1].position - v[0].position;
    EXPECT_NEAR(glm::length(d), 0.5f, 1e-5f);
    EXPECT_NEAR(std::abs(glm::dot(glm::normalize(d), c.across)), 1, 1e-4f);
    EXPECT_EQ(v[0].color.w, 1);
    EXPECT_EQ(v[2].color.w, 0);
  }
  // Seen end on, the ribbon still gets a width rather than none or NaN.
  list.Arrange({-10, 0, 10}, {1, 0, 0});
  for (const auto& v : list.RibbonVertices()) EXPECT_FALSE(glm::any(glm::isnan(v.position)));
  EXPECT_NEAR(glm::length(list.RibbonVertices()[1].position - list.RibbonVertices()[0].position), 0.5f,
              1e-5f);
}

class SceneDrawList : public ::testing::Test {
 protected:
  MeshRenderer& AddBox(const std::string& name, Vec3 at, const std::shared_ptr<const Material>& m) {
    engine::GameObject& o = w_->CreateObject(name);
    o.transform().SetPosition(at);
    auto& r = o.AddComponent<MeshRenderer>();
    r.material = MaterialRef{"", m};
    return r;
  }
  void Collect() { list_.Collect(w_.world(), {0, 0, -10}, {0, 0, 1}); }

  test::TestWorld w_;
  DrawList list_;
};

TEST_F(SceneDrawList, SharedMaterialIsOneBatchAndOverridesTravelPerInstance) {
  const auto red = Solid({1, 0, 0, 1});
  for (int i = 0; i < 10; ++i) AddBox("Box" + std::to_string(i), {float(i), 0, 0}, red);
  MeshRenderer& tinted = AddBox("Tinted", {20, 0, 0}, red);
  tinted.SetColor("_Color", {0, 1, 0, 1});
  tinted.SetColor("_Emission", {0, 0, 0.5f, 1});
  w_.Step();
  Collect();
  ASSERT_EQ(list_.Batches().size(), 1u);
  EXPECT_EQ(list_.Batches()[0].count, 11u);
  // Tinted is created last and instances keep their order within a batch, so it is at the back.
  // Its override replaces the material's colour in its own instance, while the front one still
  // shows the material's red.
  const engine::DrawInstance& last = list_.Instances().back();
  EXPECT_EQ(last.color, engine::Vec4(0, 1, 0, 1));
  EXPECT_EQ(last.emission, engine::Vec4(0, 0, 0.5f, 1));
  EXPECT_EQ(list_.Instances().front().color, engine::Vec4(1, 0, 0, 1));
}

TEST_F(SceneDrawList, InactiveDisabledAndRemovedRenderersAddNothing) {
  const auto red = Solid({1, 0, 0, 1});
  AddBox("Shown", {0, 0, 0}, red);
  AddBox("Off", {1, 0, 0}, red).gameObject().SetActive(false);
  AddBox("Disabled", {2, 0, 0}, red).SetEnabled(false);
  engine::GameObject& parent = w_->CreateObject("Parent");
  parent.SetActive(false);
  // Active itself but under an inactive parent: what counts is the state of the whole chain of
  // parents, not the object's own flag.
  AddBox("UnderInactive", {3, 0, 0}, red).transform().SetParent(&parent.transform());
  MeshRenderer& gone = AddBox("Gone", {4, 0, 0}, red);
  w_->Destroy(&gone.gameObject());
  w_.Step();
  Collect();
  EXPECT_EQ(list_.Size(), 1u);
}

TEST_F(SceneDrawList, ArrangingAgainReusesStorage) {
  const auto red = Solid({1, 0, 0, 1});
  for (int i = 0; i < 50; ++i) AddBox("Box" + std::to_string(i), {float(i), 0, 0}, red);
  w_.Step();
  Collect();
  const engine::DrawInstance* first = list_.Instances().data();
  // The second Collect must empty the list but keep its memory: a moved pointer would mean a fresh
  // allocation, and a size of 100 that the first pass was kept.
  Collect();
  EXPECT_EQ(list_.Instances().data(), first);
  EXPECT_EQ(list_.Instances().size(), 50u);
}

TEST(FigureDrawList, BonesBecomeSpheresAndCylindersAndWeaponsStayTheirOwn) {
  test::TestWorld w(1.0 / 60.0, test::Fixture("render/assets"));
  ASSERT_TRUE(w.Load("figure")) << w.Errors();
  DrawList list;
  list.Collect(w.world(), {0, 1, -5}, {0, 0, 1});
  const Mesh* sphere = &Mesh::Builtin(MeshShape::sphere);
  const Mesh* cylinder = &Mesh::Builtin(MeshShape::cylinder);
  const Mesh* box = &Mesh::Builtin(MeshShape::box);
  std::size_t spheres = 0, cylinders = 0, boxes = 0;
  // Meshes are told apart by address, which needs Builtin to give the same object for a shape on
  // each call.
  for (const Batch& b : list.Batches()) {
    spheres += b.key.mesh == sphere ? b.count : 0;
    cylinders += b.key.mesh == cylinder ? b.count : 0;
    boxes += b.key.mesh == box ? b.count : 0;
  }
  // Seven bones (the root object above the pelvis, the gun and the inactive child are not), six segments.
  EXPECT_EQ(spheres, 7u);
  EXPECT_EQ(cylinders, 6u);
  EXPECT_EQ(boxes, 1u);
  EXPECT_EQ(list.Batches().size(), 3u);
}

TEST(FigureDrawList, SegmentsRunFromBoneToChildWithTheBoneRadius) {
  test::TestWorld w(1.0 / 60.0, test::Fixture("render/assets"));
  ASSERT_TRUE(w.Load("figure")) << w.Errors();
  DrawList list;
  list.Collect(w.world(), {0, 1, -5}, {0, 0, 1});
  const Mesh* cylinder = &Mesh::Builtin(MeshShape::cylinder);
  const Mesh* sphere = &Mesh::Builtin(MeshShape::sphere);
  // The checks below sit inside conditions on position, so a missing segment or head would skip
  // them unnoticed; these flags turn that into a failure.
  bool sawSpine = false, sawHead = false;
  for (const Batch& b : list.Batches()) {
    for (uint32_t i = 0; i < b.count; ++i) {
      const engine::Mat4& m = list.Instances()[b.first + i].model;
      const Vec3 centre(m[3]);
      const Vec3 axisY(m[1]);
      const float width = glm::length(Vec3(m[0]));
      if (b.key.mesh == cylinder && glm::distance(centre, Vec3(0, 1.25f, 0)) < 1e-4f) {
        // Pelvis (radius 0.08 from the figure) to chest, 0.5 long: the unit cylinder is 2 high, 1 wide.
        sawSpine = true;
        // The length of a matrix column is the scale on that axis. A midpoint at y 1.25 and a
        // length of 0.5 put the ends at 1.0 and 1.5; a mesh 2 high needs scale 0.5 / 2 = 0.25, and
        // one 1 wide needs 2 x 0.08 = 0.16.
        EXPECT_NEAR(glm::length(axisY), 0.25f, 1e-4f);
        EXPECT_NEAR(width, 0.16f, 1e-4f);
        EXPECT_NEAR(glm::normalize(axisY).y, 1, 1e-4f);
      }
      if (b.key.mesh == sphere && glm::distance(centre, Vec3(0, 1.8f, 0)) < 1e-4f) {
        sawHead = true;
        EXPECT_NEAR(width, 0.24f, 1e-4f);  // its FigureBone radius 0.12
      }
    }
  }
  EXPECT_TRUE(sawSpine);
  EXPECT_TRUE(sawHead);
}

}  // namespace
