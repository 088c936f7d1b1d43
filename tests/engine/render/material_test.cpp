// Materials and overrides: files and inline values, shared assets, load errors with their paths, the
// order in which overrides, materials and defaults apply, swapping at run time, and the game's own files.
#include "engine/render/material.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>

#include "engine/render/mesh_renderer.h"
#include "engine/render/texture.h"
#include "engine/scene/asset_reader.h"
#include "support/test_world.h"

namespace {

using engine::Color;
using engine::Material;
using engine::MaterialPropertyBlock;
using engine::MeshRenderer;

// Each test loads a scene through the fixture's TestWorld, picks MeshRenderers by path, changes
// either a renderer's own property block or the material it shares, and reads the outcome back
// through Surface(). That call resolves each property from the override first, then the material,
// then a default, so the tests compare the same few fields before and after a change. googletest
// builds a new fixture per test, so no world or override carries over from one test to the next.
class MaterialScene : public ::testing::Test {
 protected:
  // The component is dereferenced unchecked, so the path must name an object that has a
  // MeshRenderer. Fetch the reference again after a Load, as the looped test below does.
  MeshRenderer& Renderer(const char* path) { return *w_.Get(path).GetComponent<MeshRenderer>(); }
  test::TestWorld w_{1.0 / 60.0, test::Fixture("render/assets")};
};

TEST_F(MaterialScene, AssetsAreSharedAndInlineMaterialsAreOwn) {
  ASSERT_TRUE(w_.Load("materials")) << w_.Errors();
  const auto& a = Renderer("/A").SharedMaterial();
  const auto& b = Renderer("/B").SharedMaterial();
  EXPECT_EQ(a.name, "materials/red");
  // Pointers are compared, not values: two separate loads of the file would have equal values and
  // still not be shared.
  EXPECT_EQ(a.material, b.material) << "one copy per asset name";
  EXPECT_EQ(a.material->GetColor("_Color"), (Color{0.8f, 0.1f, 0.1f, 1}));
  EXPECT_EQ(a.material->GetFloat("_Shininess"), 32);

  const auto& inline_material = Renderer("/Inline").SharedMaterial();
  EXPECT_TRUE(inline_material.name.empty());
  EXPECT_EQ(inline_material.material->GetColor("_Emission"), (Color{0, 0.5f, 0, 1}));
  // A renderer without a material has a null pointer here, so it must be checked before use.
  // Surface() still works on such a renderer, as the next test shows with the same object.
  EXPECT_EQ(Renderer("/Bare").SharedMaterial().material, nullptr);
}

TEST_F(MaterialScene, SurfaceTakesOverridesThenMaterialThenDefaults) {
  ASSERT_TRUE(w_.Load("materials")) << w_.Errors();
  MeshRenderer& a = Renderer("/A");
  // A copy of the values: later changes to the renderer don't reach s, so it is assigned again
  // after the overrides are set.
  engine::SurfaceValues s = a.Surface();
  EXPECT_EQ(s.color, (Color{0.8f, 0.1f, 0.1f, 1}));
  EXPECT_EQ(s.specColor, (Color{0.2f, 0.2f, 0.2f, 1}));
  EXPECT_EQ(s.emission, (Color{0, 0, 0, 0})) << "not in the file: the default";
  EXPECT_EQ(s.shininess, 32);

  a.SetColor("_Color", {0, 1, 0, 1});
  a.SetFloat("_Shininess", 4);
  s = a.Surface();
  EXPECT_EQ(s.color, (Color{0, 1, 0, 1}));
  EXPECT_EQ(s.shininess, 4);
  // Resolution goes property by property: overriding the colour and shininess leaves the specular
  // colour coming from the material.
  EXPECT_EQ(s.specColor, (Color{0.2f, 0.2f, 0.2f, 1}));
  EXPECT_EQ(Renderer("/B").Surface().color, (Color{0.8f, 0.1f, 0.1f, 1}))
      << "the shared material is untouched";

  // This drops both overrides at once, so the red of the material shows again.
  a.ClearPropertyBlock();
  EXPECT_FALSE(a.HasPropertyBlock());
  EXPECT_EQ(a.Surface().color, (Color{0.8f, 0.1f, 0.1f, 1}));

  // With neither material nor override, these are the bare defaults. The shininess of 16 is also
  // what the table further down expects when a material sets none.
  const engine::SurfaceValues bare = Renderer("/Bare").Surface();
  EXPECT_EQ(bare.color, (Color{1, 1, 1, 1}));
  EXPECT_EQ(bare.specColor, (Color{0.5f, 0.5f, 0.5f, 1}));
  EXPECT_EQ(bare.shininess, 16);
}

TEST_F(MaterialScene, PropertyBlocksCopyInAndOut) {
  ASSERT_TRUE(w_.Load("materials")) << w_.Errors();
  MeshRenderer& a = Renderer("/A");
  MaterialPropertyBlock block;
  block.SetColor("_SpecColor", {1, 1, 0, 1});
  block.SetFloat("_Cutoff", 0.3f);
  a.SetPropertyBlock(block);
  block.SetColor("_SpecColor", {0, 0, 0, 1});  // the renderer holds a copy
  MaterialPropertyBlock read;
  a.GetPropertyBlock(read);
  EXPECT_EQ(read.GetColor("_SpecColor"), (Color{1, 1, 0, 1}));
  EXPECT_EQ(read.GetFloat("_Cutoff"), 0.3f);
  // The getter returns an optional, so a property that was never set can be told apart from one
  // set to black.
  EXPECT_FALSE(read.GetColor("_Color").has_value());
  // Reading back, adding and applying again keeps what others set.
  read.SetColor("_Color", {0, 0, 1, 1});
  a.SetPropertyBlock(read);
  EXPECT_EQ(a.Surface().specColor, (Color{1, 1, 0, 1}));
  EXPECT_EQ(a.Surface().color, (Color{0, 0, 1, 1}));
}

TEST_F(MaterialScene, SwappingTheMaterialAtRunTime) {
  ASSERT_TRUE(w_.Load("materials")) << w_.Errors();
  MeshRenderer& a = Renderer("/A");
  // Set before the swap, and on the renderer rather than the material, so the check below shows
  // that the block isn't tied to the material it was first used with.
  a.SetColor("_Emission", {1, 1, 1, 1});
  EXPECT_TRUE(a.SetMaterialAsset("materials/dead"));
  EXPECT_EQ(a.SharedMaterial().name, "materials/dead");
  EXPECT_EQ(a.Surface().color, (Color{0.2f, 0.2f, 0.2f, 1}));
  EXPECT_EQ(a.Surface().emission, (Color{1, 1, 1, 1})) << "overrides outlive the swap";
  // The same asset swapped in twice is the same shared object.
  ASSERT_TRUE(Renderer("/B").SetMaterialAsset("materials/dead"));
  EXPECT_EQ(Renderer("/B").SharedMaterial().material, a.SharedMaterial().material);

  EXPECT_FALSE(a.SetMaterialAsset("materials/nowhere"));
  EXPECT_EQ(a.SharedMaterial().name, "materials/dead") << "a failed swap keeps the material";

  // Through the declared operation, as a binding or an input script would.
  const engine::OpInfo* op = a.Type()->FindOp("SetMaterial", 1);
  // Stops the test here, since op is dereferenced on the next line.
  ASSERT_NE(op, nullptr);
  // Arguments travel as a JSON array even when there is just one, and the result is an error text,
  // empty on success.
  EXPECT_EQ(op->call(a, engine::Json::array({"materials/red"})), "");
  EXPECT_EQ(a.SharedMaterial().name, "materials/red");
}

// A renderer keeps the surface it resolved by name; every way of changing what it shows must reach the next
// read, also one that goes round the renderer (the shared material written through a handle of its own).
TEST_F(MaterialScene, KeptSurfaceFollowsEveryChange) {
  // A change receives the renderer and also the test's own handle to the material, by reference,
  // so that a case can write to the material behind the renderer's back or give the handle up.
  struct Case {
    const char* what;
    std::function<void(MeshRenderer&, std::shared_ptr<Material>&)> change;
    Color color;
    float shininess;
  };
  const Color red{0.8f, 0.1f, 0.1f, 1};
  const Color green{0, 1, 0, 1};
  const Case cases[] = {
      {"nothing changed", [](MeshRenderer&, auto&) {}, {0.1f, 0.2f, 0.3f, 1}, 8},
      {"an override", [&](MeshRenderer& r, auto&) { r.SetColor("_Color", green); }, green, 8},
      {"an override written through the block",
       [](MeshRenderer& r, auto&) { r.PropertyBlock().SetFloat("_Shininess", 2); },
       {0.1f, 0.2f, 0.3f, 1},
       2},
      {"overrides replaced by a copy",
       [&](MeshRenderer& r, auto&) {
         // The block holds a colour only, so the shininess expected is still the material's 8.
         MaterialPropertyBlock b;
         b.SetColor("_Color", green);
         r.SetPropertyBlock(b);
       },
       green, 8},
      {"the shared material written after the first read",
       [&](MeshRenderer&, auto& shared) { shared->SetColor("_Color", green); }, green, 8},
      {"another material", [&](MeshRenderer& r, auto&) { ASSERT_TRUE(r.SetMaterialAsset("materials/red")); },
       red, 32},
      {"the material dropped: the defaults",
       [](MeshRenderer& r, auto&) { r.SetMaterial({}); },
       {1, 1, 1, 1},
       16},
      {"a new material in place of a freed one",
       [&](MeshRenderer& r, auto& shared) {
         // The renderer lets go first so that the reset on the next line drops the last reference
         // and frees the material. A kept surface recognised by the material's address alone could
         // then take the new material for the old one. The new one sets no shininess, hence the
         // expected 16.
         r.SetMaterial({});
         shared.reset();  // its memory may well hold the next one
         auto next = std::make_shared<Material>();
         next->SetColor("_Color", green);
         r.SetMaterial({"", next});
       },
       green, 16},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Loading again gives every case a renderer without the block or material of the case before.
    ASSERT_TRUE(w_.Load("materials")) << w_.Errors();
    MeshRenderer& r = Renderer("/Bare");
    auto shared = std::make_shared<Material>();
    shared->SetColor("_Color", {0.1f, 0.2f, 0.3f, 1});
    shared->SetFloat("_Shininess", 8);
    r.SetMaterial({"", shared});
    // Without this read there would be no kept surface to go stale, and the cases would prove
    // nothing about it.
    ASSERT_EQ(r.Surface().color, (Color{0.1f, 0.2f, 0.3f, 1}));  // resolved and kept
    c.change(r, shared);
    EXPECT_EQ(r.Surface().color, c.color);
    EXPECT_EQ(r.Surface().shininess, c.shininess);
  }
}

TEST(PropertyBlocks, VersionNamesTheValues) {
  MaterialPropertyBlock a;
  EXPECT_EQ(a.Version(), 0u) << "never written";
  a.SetColor("_Color", {1, 0, 0, 1});
  const uint64_t first = a.Version();
  // Equal versions therefore imply equal values. The reverse doesn't hold, as the next write
  // shows.
  MaterialPropertyBlock b = a;
  EXPECT_EQ(b.Version(), first) << "a copy holds the same values";
  b.SetColor("_Color", {1, 0, 0, 1});
  EXPECT_NE(b.Version(), first) << "any write, even of the same value, is a new version";
  MaterialPropertyBlock moved = std::move(a);
  EXPECT_EQ(moved.Version(), first);
  // The new block gets one write, just as the first did, yet must end on a different number. A
  // counter kept per block would repeat it.
  a = MaterialPropertyBlock();
  a.SetColor("_Color", {0, 1, 0, 1});
  EXPECT_NE(a.Version(), first);
  EXPECT_NE(a.Version(), b.Version());
  a.Clear();
  EXPECT_NE(a.Version(), 0u) << "cleared is a change too";
}

TEST_F(MaterialScene, BadMaterialsAreReportedWithTheirPlace) {
  EXPECT_FALSE(w_.Load("bad_materials"));
  const std::string errors = w_.Errors();
  const char* expected[] = {
      "materials/nowhere.json",                   // missing file
      "bad_values.json: /_Color",                 // three numbers are no colour
      "bad_values.json: /_Shininess",             // a string is no number
      "expected a material of property values",   // a list is no material
      "/objects/3/components/0/material/_Color",  // inline values have the scene path
      "teapot",                                   // the mesh is an enumeration
  };
  // All fragments are sought in the errors of a single load, so one bad material must not hide the
  // others.
  for (const char* e : expected) EXPECT_NE(errors.find(e), std::string::npos) << e << " not in:\n" << errors;
}

TEST(MaterialFiles, EveryGameMaterialLoads) {
  const std::filesystem::path dir = test::AssetsDir() + "/materials";
  ASSERT_TRUE(std::filesystem::is_directory(dir));
  int count = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    if (entry.path().extension() != ".json") continue;
    ++count;
    std::vector<engine::LoadError> errors;
    engine::Json doc;
    ASSERT_TRUE(engine::AssetReader(entry.path().string(), errors).Parse(doc)) << entry.path();
    EXPECT_NE(Material::Load(doc, entry.path().string(), errors), nullptr) << entry.path();
    // A non-null material isn't enough: any error collected while loading it fails the test too.
    for (const auto& e : errors) ADD_FAILURE() << e.ToString();
  }
  // Keeps the test from passing when the directory holds no material at all.
  EXPECT_GT(count, 0);
}

TEST(PropertyBlocks, NamesAreReplacedAndEqualityIgnoresOrder) {
  MaterialPropertyBlock a, b;
  a.SetColor("_Color", {1, 0, 0, 1});
  a.SetFloat("_Glossiness", 0.5f);
  a.SetColor("_Color", {0, 1, 0, 1});
  EXPECT_EQ(a.Colors().size(), 1u);
  EXPECT_EQ(a.GetColor("_Color"), (Color{0, 1, 0, 1}));
  // The same values in the opposite order. Each write also made a new version, so equality can't
  // depend on versions either.
  b.SetFloat("_Glossiness", 0.5f);
  b.SetColor("_Color", {0, 1, 0, 1});
  EXPECT_TRUE(a == b);
  b.SetFloat("_Glossiness", 0.6f);
  EXPECT_FALSE(a == b);
  auto tex = engine::Texture::Solid({1, 1, 1, 1});
  a.SetTexture("_MainTex", tex);
  EXPECT_EQ(a.GetTexture("_MainTex"), tex);
  EXPECT_EQ(a.GetTexture("_Other"), nullptr);
  a.Clear();
  EXPECT_TRUE(a.IsEmpty());
}

}  // namespace
