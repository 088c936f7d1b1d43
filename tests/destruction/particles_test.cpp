// The level's effects: each operation puts its shipped template in the scene root at the point (the
// explosion unrotated, the others looking along the direction), traces the count it emits at once, and the
// effect removes itself once played; a template that is not set only traces; an effect template that would
// never end is a scene error.
#include "destruction/particles.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "engine/core/world.h"
#include "engine/particles/particle_system.h"
#include "engine/scene/loader.h"
#include "support/test_world.h"
#include "support/trace_events.h"

namespace {

using engine::Vec3;
using railshot::Particles;

// The scene's root objects whose names start with `prefix`.
std::vector<engine::GameObject*> RootsNamed(engine::World& w, const std::string& prefix) {
  std::vector<engine::GameObject*> out;
  for (engine::GameObject* o : w.Roots()) {
    // With a start position of 0, rfind can match only at the beginning of the name, which makes
    // this a prefix test.
    if (o->Name().rfind(prefix, 0) == 0) out.push_back(o);
  }
  return out;
}

// This sums the particles alive now, which equals what was emitted at once only while no frame has
// been stepped since the effect was made.
int EmittedBelow(engine::GameObject& o) {
  std::vector<engine::ParticleSystem*> systems;
  o.GetComponentsInChildren(systems);
  int n = 0;
  for (const engine::ParticleSystem* s : systems) n += s->ParticleCount();
  return n;
}

class Effects : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(w_.Load(test::Fixture("destruction/effects.json"))) << w_.Errors();
    // Attached after the load, so the trace holds only what the test itself causes.
    trace_.Attach(w_.world());
    // The tests dereference Instance() without a check, so a scene without the component has to
    // stop here.
    ASSERT_NE(Particles::Instance(), nullptr);
  }

  test::TestWorld w_;
  // Declared after the world and therefore destroyed before it, while the world it is attached to
  // still exists.
  test::TraceEvents trace_;
};

TEST_F(Effects, EachEffectIsItsTemplateInTheRootAtThePointAndTracesWhatItEmitsAtOnce) {
  Particles& p = *Particles::Instance();
  // The vector has length 1.5, so this gives about (0.67, 0.33, -0.67). At unit length its dot
  // product with a unit forward reaches 1 only when both point the same way.
  const Vec3 normal = engine::Normalize(Vec3(1, 0.5f, -1));
  const struct {
    const char* kind;
    const char* root;  // the template's root name
    bool turned;       // looks along the direction
  } cases[] = {{"explosion", "Explosion", false},
               {"death", "Explosion", false},
               {"humanHit", "HumanHit", true},
               {"bulletHit", "BulletHit", true},
               {"sparks", "Sparks", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kind);
    // Explosion and death share a template name and no frame is stepped between cases, so death
    // finds the first effect still there and its count goes from 1 to 2.
    const std::size_t before = RootsNamed(w_.world(), std::string(c.root) + "#").size();
    const Vec3 at{3, 12, 40};
    const std::string kind = c.kind;
    if (kind == "explosion") p.BarrelExplosion(at);
    if (kind == "death") p.Death(at);
    if (kind == "humanHit") p.HumanHit(at, normal);
    if (kind == "bulletHit") p.BulletHit(at, normal);
    if (kind == "sparks") p.BulletHitSparks(at, normal);

    const auto made = RootsNamed(w_.world(), std::string(c.root) + "#");
    ASSERT_EQ(made.size(), before + 1);
    // Taking the last one relies on Roots() listing newer objects after older ones.
    engine::GameObject& effect = *made.back();
    EXPECT_EQ(effect.transform().Parent(), nullptr) << "in the scene root";
    EXPECT_NEAR(engine::Distance(effect.transform().Position(), at), 0, 1e-4f);
    const Vec3 forward = effect.transform().Forward();
    if (c.turned) {
      EXPECT_NEAR(engine::Dot(forward, normal), 1, 1e-4f);
      EXPECT_GT(effect.transform().Up().y, 0) << "world up stays up";
    } else {
      EXPECT_NEAR(engine::Dot(forward, engine::kForward), 1, 1e-4f) << "unrotated";
    }
    const auto events = trace_.Where("effect", "kind", c.kind);
    // The kind in the trace tells explosion and death apart although their template is the same,
    // so each has exactly one event.
    ASSERT_EQ(events.size(), 1u);
    const int emitted = EmittedBelow(effect);
    // Without this check the next comparison could pass with 0 on both sides.
    EXPECT_GT(emitted, 0);
    EXPECT_EQ(events[0]["particles"], emitted);
    EXPECT_EQ(events[0]["point"], engine::Vec3Json(at));
  }
}

TEST_F(Effects, EveryShippedEffectRemovesItselfOncePlayed) {
  Particles& p = *Particles::Instance();
  p.BarrelExplosion({0, 0, 0});
  p.HumanHit({1, 0, 0}, engine::kUp);
  p.BulletHit({2, 0, 0}, engine::kBack);
  p.BulletHitSparks({3, 0, 0}, engine::kRight);
  const std::size_t withEffects = w_->Roots().size();
  // Half a second at 60 frames per second. The next check needs just one of the effects to be gone
  // by then.
  w_.Step(30);
  EXPECT_LT(w_->Roots().size(), withEffects) << "the hits are short";
  EXPECT_EQ(RootsNamed(w_.world(), "Explosion#").size(), 1u) << "the smoke lingers";
  w_.Step(180);  // three seconds: the explosion's longest smoke puff is 2.4 s
  // By now 210 frames, or 3.5 s, have passed, well beyond the longest puff.
  EXPECT_EQ(w_->Roots().size(), 1u) << "only the systems object is left";
}

TEST(EffectsUnset, WithoutATemplateAnEffectIsOnlyTraced) {
  test::TestWorld w;
  ASSERT_TRUE(w.Load(test::Fixture("destruction/no_effects.json"))) << w.Errors();
  test::TraceEvents trace;
  trace.Attach(w.world());
  Particles::Instance()->BarrelExplosion({1, 2, 3});
  Particles::Instance()->BulletHit({1, 2, 3}, engine::kUp);
  EXPECT_EQ(w->Roots().size(), 1u);
  const auto events = trace.Of("effect");
  ASSERT_EQ(events.size(), 2u);
  // The event is still sent, with a count of 0, so a trace shows the effect was asked for.
  for (const auto& e : events) EXPECT_EQ(e["particles"], 0);
}

TEST(EffectChecks, AnEffectTemplateThatWouldNeverEndIsRefused) {
  const struct {
    const char* scene;  // under tests/fixtures/destruction/never_ending/scenes
    const char* field;
    const char* message;
  } cases[] = {
      {"loops", "barrelExplosion", "a particle system in it loops for ever, so it is never done"},
      {"kept", "_humanHit", "its root needs a particle system with removeWhenDone"},
      {"loops_kept", "_bulletHit", "loops for ever and its root has no particle system with removeWhenDone"},
      {"child_loops", "_bulletHitSparks", "a particle system in it loops for ever, so it is never done"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.scene);
    // Here the world is given a folder and Load a bare scene name, where the other tests pass the
    // path of a fixture.
    test::TestWorld w(1.0 / 60.0, test::Fixture("destruction/never_ending"));
    EXPECT_FALSE(w.Load(c.scene));
    // Exactly one error is expected even for loops_kept, whose two faults must come as one
    // message. It is fatal because the first entry is read next.
    ASSERT_EQ(w->LoadErrors().size(), 1u) << w.Errors();
    const engine::LoadError& e = w->LoadErrors()[0];
    EXPECT_EQ(e.objectPath, "/Systems") << e.ToString();
    EXPECT_EQ(e.component, "Particles") << e.ToString();
    EXPECT_EQ(e.field, c.field) << e.ToString();
    // Path, component and field must match exactly, while the message needs only to contain the
    // fragment, so its other wording may change.
    EXPECT_NE(e.message.find(c.message), std::string::npos) << e.ToString();
  }
}

}  // namespace
