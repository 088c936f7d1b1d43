// Per-renderer overrides: what an update writes (and skips), that overrides of others stay and two updates
// equal one, the Method mode clearing on enable, the renderer used when none is named, a main colour set
// before any update, and the scene errors of overrides without a renderer or with misspelt records.
#include "destruction/change_material_property.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/render/object_renderer.h"
#include "engine/render/texture.h"
#include "support/test_world.h"

namespace {

using engine::Color;
using railshot::ChangeMaterialProperty;

// gtest builds a new fixture object for each test, so a block that one test changes or clears is
// back to its loaded state in the next.
class Overrides : public ::testing::Test {
 protected:
  // A fatal failure in SetUp keeps the test body from running, so no test works on a scene that
  // did not load.
  void SetUp() override { ASSERT_TRUE(w_.Load(test::Fixture("destruction/overrides.json"))) << w_.Errors(); }
  // The component pointer is dereferenced unchecked, here and in Renderer, so a path must name an
  // object that carries the component.
  ChangeMaterialProperty& Change(const char* path) {
    return *w_.Get(path).GetComponent<ChangeMaterialProperty>();
  }
  engine::ObjectRenderer& Renderer(const char* path) {
    return *w_.Get(path).GetComponent<engine::ObjectRenderer>();
  }

  test::TestWorld w_;
};

TEST_F(Overrides, AnUpdateWritesColoursNumbersAndTexturesAndSkipsAnEmptyTextureEntry) {
  // No update is requested here: /Applied is in the WhenEnabled mode, so loading the scene has
  // already filled the block.
  const engine::MaterialPropertyBlock& block = Renderer("/Applied").PropertyBlock();
  EXPECT_EQ(block.GetColor("_Color"), (Color{0.9f, 0.6f, 0.3f, 1}));
  EXPECT_EQ(block.GetColor("_Emission"), (Color{0.1f, 0, 0, 0}));
  EXPECT_FALSE(block.HasColor("_SpecColor")) << "not asked for";
  EXPECT_EQ(block.GetFloat("_Shininess"), 4);
  EXPECT_EQ(block.GetFloat("_Wear"), 0) << "a number entry is always written";
  ASSERT_NE(block.GetTexture("_MainTex"), nullptr);
  EXPECT_EQ(block.GetTexture("_MainTex")->Pixels(), (std::vector<uint8_t>{255, 0, 0, 255}));
  // A count of one also rules out an entry stored under its name with a null texture.
  ASSERT_EQ(block.Textures().size(), 1u) << "the entry without a texture is skipped, name and all";
  // The shader reads the colour override.
  EXPECT_EQ(Renderer("/Applied").Surface().color, (Color{0.9f, 0.6f, 0.3f, 1}));
}

TEST_F(Overrides, OverridesOfOthersStayAndTwoUpdatesEqualOne) {
  engine::ObjectRenderer& r = Renderer("/Applied");
  r.SetFloat("_Other", 7);  // set by someone else after the first update
  ChangeMaterialProperty& change = Change("/Applied");
  change.UpdateMaterial();
  // This must be a copy. A reference would follow the second update, and the block would then be
  // compared with itself.
  const engine::MaterialPropertyBlock once = r.PropertyBlock();
  EXPECT_EQ(once.GetFloat("_Other"), 7);
  change.UpdateMaterial();
  EXPECT_EQ(r.PropertyBlock(), once);
  ASSERT_NE(change.Property(), nullptr);
  // `once` holds _Other at 7, so equality here means that the component's own block has taken in
  // the foreign override too.
  EXPECT_EQ(*change.Property(), once);
}

TEST_F(Overrides, TheMethodModeClearsTheRendererWhenEnabledUntilAsked) {
  ChangeMaterialProperty& change = Change("/OnRequest");
  engine::ObjectRenderer& r = Renderer("/OnRequest");
  EXPECT_FALSE(r.HasPropertyBlock()) << "nothing applied at load";
  EXPECT_EQ(change.Property(), nullptr);
  r.SetColor("_Color", Color::Red());
  // Switching off first makes the next call a real change from off to on, which is what triggers
  // the clearing.
  change.SetEnabled(false);
  change.SetEnabled(true);
  EXPECT_FALSE(r.HasPropertyBlock()) << "enabling clears what others set";
  change.UpdateMaterial();
  EXPECT_EQ(r.PropertyBlock().GetColor("_Color"), (Color{0.2f, 0.4f, 0.6f, 1}));
  // The WhenEnabled mode applies again on every enable, over a cleared renderer.
  Renderer("/Applied").ClearPropertyBlock();
  Change("/Applied").SetEnabled(false);
  Change("/Applied").SetEnabled(true);
  // The block was emptied just before, so the 4 can only come from this enable. Without the
  // clearing, the value left from the load would pass.
  EXPECT_EQ(Renderer("/Applied").PropertyBlock().GetFloat("_Shininess"), 4);
}

TEST_F(Overrides, WithoutANamedRendererItsOwnObjectsIsUsedAndANamedOneLeavesItsOwnAlone) {
  EXPECT_EQ(Change("/Applied").Renderer(), &Renderer("/Applied"));
  // Addresses are compared, so it must be the very same renderer. /Pointer has one of its own, and
  // the named /Target still wins over it.
  EXPECT_EQ(Change("/Pointer").Renderer(), &Renderer("/Target"));
  EXPECT_EQ(Renderer("/Target").PropertyBlock().GetColor("_SpecColor"), (Color{0.5f, 0.5f, 0.5f, 1}));
  EXPECT_FALSE(Renderer("/Pointer").HasPropertyBlock());
}

TEST_F(Overrides, AMainColourBeforeAnyUpdateStartsFromTheRenderersOverrides) {
  ChangeMaterialProperty& change = Change("/OnRequest");
  engine::ObjectRenderer& r = Renderer("/OnRequest");
  r.SetFloat("_Shininess", 3);
  ASSERT_EQ(change.Property(), nullptr);
  change.SetMainColor(Color::Green());
  ASSERT_NE(change.Property(), nullptr);
  EXPECT_EQ(r.PropertyBlock().GetColor("_Color"), Color::Green());
  // The 3 was set on the renderer directly and is in no update, so it survives only if the new
  // block is seeded from the renderer's. A block started empty would drop it.
  EXPECT_EQ(r.PropertyBlock().GetFloat("_Shininess"), 3) << "kept";
  // ResetMaterial shows the shared material unchanged.
  change.ResetMaterial();
  // The whole block goes, including the _Shininess that did not come from the component.
  EXPECT_FALSE(r.HasPropertyBlock());
}

TEST(OverrideSceneErrors, OverridesWithoutARendererOrWithMisspeltRecordsAreRefused) {
  struct Case {
    const char* file;
    std::vector<const char*> messages;
  };
  const std::vector<Case> cases = {
      {"overrides_without_renderer",
       {"/Bare: ChangeMaterialProperty._renderer: is none and its own object has no renderer"}},
      {"overrides_bad_records",
       {"_changeFloats/0/_value", "unknown key", "_changeTextures/0/_texture", "solid"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    // A new world for each case keeps the errors of one scene out of the next one's text.
    test::TestWorld w;
    EXPECT_FALSE(w.Load(test::Fixture(std::string("destruction/errors/") + c.file + ".json")));
    const std::string errors = w.Errors();
    // Messages are looked up as fragments in any order, and a missing one does not stop the loop,
    // so one run lists them all.
    for (const char* m : c.messages) EXPECT_NE(errors.find(m), std::string::npos) << m << "\nin:\n" << errors;
  }
}

}  // namespace
