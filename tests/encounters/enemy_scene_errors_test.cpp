// Scene data that would break an enemy's fight or death is refused at load, with the reason: an enemy in no
// encounter or in two, one without the parts its death uses, a ragdoll beside the enemy's own body,
// templates of the wrong kind, and enemy bullets without a forward speed.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "support/partial_world.h"
#include "support/test_world.h"

namespace {

struct Case {
  const char* file;
  std::vector<const char*> messages;  // each must appear in the load errors
  std::set<std::string> waived;       // scene-wide needs the fixture leaves out
};

TEST(EnemySceneErrors, EachFaultIsReportedWithItsReason) {
  const std::vector<Case> cases = {
      {"enemy_in_no_encounter", {"/Stray: Enemy: is listed in no encounter's enemies"}, {"PlayerCam"}},
      {"enemy_in_two_encounters",
       {"/Twice: Enemy: is listed in the enemies of several encounters (/First, /Second)"},
       {"PlayerCam"}},
      {"enemy_without_companions",
       {"needs a Ragdoll on it or below it", "needs an EnemyAnimator on its own object",
        "needs a rigid body on its own object", "needs a collider on its own object",
        "needs an EnemyAimIK on it or below it", "needs a FigureRenderer on it or below it"},
       {}},
      {"ragdoll_on_enemy_body", {"/Enemy: Ragdoll: a ragdoll on an enemy's object"}, {}},
      {"wrong_templates",
       {"Enemy._weaponTemplate: the template's root has no EnemyWeapon",
        "EnemyWeapon.bulletTemplate: the template's root has no EnemyBullet"},
       {}},
      {"bullet_without_speed", {"/Still: EnemyBullet._speed", "/Backwards: EnemyBullet._speed"}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    test::TestWorld w;
    std::string errors;
    {
      std::unique_ptr<test::PartialWorld> partial;
      if (!c.waived.empty()) partial = std::make_unique<test::PartialWorld>(w.world(), c.waived);
      EXPECT_FALSE(w.Load(test::Fixture(std::string("encounters/errors/") + c.file + ".json")));
      errors = w.Errors();
    }
    for (const char* m : c.messages) EXPECT_NE(errors.find(m), std::string::npos) << m << "\nin:\n" << errors;
  }
}

TEST(EnemySceneErrors, TheEnemyTemplateAndItsWeaponsAreWholeOnTheirOwnAndInAScene) {
  test::TestWorld w;
  EXPECT_TRUE(w.Load(test::Fixture("encounters/enemies.json"))) << w.Errors();
}

}  // namespace
