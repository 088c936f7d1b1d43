// Scene data that would pose the character's body wrongly is refused at load, with the reason: the arms or
// legs before the inertia or apart from it, the legs before the arms, the inertia on the object its mover
// turns, solvers left out, and flames without a foot flame.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/test_world.h"

namespace {

struct Case {
  const char* file;
  std::vector<const char*> messages;  // each must appear in the load errors
};

TEST(BodySceneErrors, EachFaultIsReportedWithItsReason) {
  const std::vector<Case> cases = {
      {"hands_before_inertia",
       {"/Body: PlayerHandsIK: the PlayerInertia must come before the arms and legs on the body object"}},
      {"feet_before_hands", {"/Body: PlayerFootsIK: the PlayerHandsIK must come before the PlayerFootsIK"}},
      {"parts_apart",
       {"/Limbs: PlayerHandsIK: the body's parts sit together on the body object",
        "/Limbs: PlayerFootsIK: the body's parts sit together on the body object"}},
      {"inertia_on_mover",
       {"/Root: PlayerInertia: the body's inertia cannot sit on the path mover's own object"}},
      {"missing_solvers",
       {"PlayerHandsIK._leftHandLimbIK", "PlayerHandsIK._rightHandLimbIK", "PlayerHandsIK._leftHandAimIK",
        "PlayerHandsIK._rightHandAimIK", "PlayerFootsIK._leftFootAim", "PlayerFootsIK._rightFootAim"}},
      {"empty_feet",
       {"/NoFeet: PlayerFlames._feet: needs at least one foot flame",
        "/Hole: PlayerFlames._feet: foot flame 1"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    test::TestWorld w;
    EXPECT_FALSE(w.Load(test::Fixture(std::string("player/errors/") + c.file + ".json")));
    const std::string errors = w.Errors();
    for (const char* m : c.messages) EXPECT_NE(errors.find(m), std::string::npos) << m << "\nin:\n" << errors;
  }
}

TEST(BodySceneErrors, TheBodyInTheRightOrderLoads) {
  test::TestWorld w;
  EXPECT_TRUE(w.Load(test::Fixture("player/body.json"))) << w.Errors();
}

}  // namespace
