// The character's body test scene (tests/fixtures/player/body.json): the rig, its parts and solvers by name,
// encounters started and ended as the controller does, and time frozen as the tutorial freezes it.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "encounters/action.h"
#include "encounters/action_controller.h"
#include "engine/core/transform.h"
#include "engine/ik/aim_ik.h"
#include "engine/ik/limb_ik.h"
#include "engine/particles/particle_system.h"
#include "engine/render/trail_renderer.h"
#include "player/player.h"
#include "player/player_flames.h"
#include "player/player_foots_ik.h"
#include "player/player_hands_ik.h"
#include "player/player_inertia.h"
#include "player/player_path_mover.h"
#include "support/fields.h"
#include "support/test_world.h"
#include "timing/time_slower.h"

namespace test {

/// Loads the body scene and names its pieces.
class BodyScene : public ::testing::Test {
 protected:
  static constexpr const char* kLeftArm = "/Player/Body/Figure/Chest/LeftUpperArm";
  static constexpr const char* kRightArm = "/Player/Body/Figure/Chest/RightUpperArm";
  static constexpr const char* kLeftHand = "/Player/Body/Figure/Chest/LeftUpperArm/LeftLowerArm/LeftHand";
  static constexpr const char* kRightHand = "/Player/Body/Figure/Chest/RightUpperArm/RightLowerArm/RightHand";
  static constexpr const char* kLeftThigh = "/Player/Body/Figure/LeftThigh";
  static constexpr const char* kRightThigh = "/Player/Body/Figure/RightThigh";
  static constexpr const char* kLeftFoot = "/Player/Body/Figure/LeftThigh/LeftShin/LeftFoot";
  static constexpr const char* kRightFoot = "/Player/Body/Figure/RightThigh/RightShin/RightFoot";

  void SetUp() override { ASSERT_TRUE(w_.Load(Fixture("player/body.json"))) << w_.Errors(); }

  railshot::Player& Character() { return *railshot::Player::Instance(); }
  railshot::PlayerPathMover& Mover() { return *Character().PathMover(); }
  engine::GameObject& Body() { return w_.Get("/Player/Body"); }
  railshot::PlayerHandsIK& Hands() { return *Body().GetComponent<railshot::PlayerHandsIK>(); }
  railshot::PlayerFootsIK& Feet() { return *Body().GetComponent<railshot::PlayerFootsIK>(); }
  railshot::PlayerInertia& Inertia() { return *Body().GetComponent<railshot::PlayerInertia>(); }
  railshot::PlayerFlames& Flames() { return *Body().GetComponent<railshot::PlayerFlames>(); }
  engine::LimbIK& Limb(const char* arm) { return *w_.Get(arm).GetComponent<engine::LimbIK>(); }
  engine::AimIK& Aim(const char* boneWithAim) { return *w_.Get(boneWithAim).GetComponent<engine::AimIK>(); }
  engine::ParticleSystem& Flame(const char* bone) {
    return *w_.Get(std::string(bone) + "/Flame").GetComponent<engine::ParticleSystem>();
  }
  engine::TrailRenderer& Trail(const char* hand) {
    return *w_.Get(std::string(hand) + "/Trail").GetComponent<engine::TrailRenderer>();
  }
  railshot::Actions::Action& Encounter() {
    return *w_.Get("/Path/P2").GetComponent<railshot::Actions::Action>();
  }
  railshot::Actions::ActionController& Controller() {
    return *railshot::Actions::ActionController::Instance();
  }

  /// Starts the encounter as the controller does without a start delay: in the next frame, which this runs.
  void StartEncounter() {
    Controller().StartAction(&Encounter());
    w_.Step();
    ASSERT_TRUE(Controller().Active());
  }
  /// Ends the current encounter at once.
  void EndEncounter() { Controller().EndAction(false); }
  /// Holds the time scale at `scale` from now on: the encounter's slow-motion ramps are dropped.
  void HoldScale(float scale) {
    railshot::TimeSlower::Instance()->StopAllRoutines();
    w_->time().SetScale(scale);
    w_->time().SetFixedStep(0.02f * scale);
  }
  /// Runs frames for `seconds` of real time at the world's 1/60 s.
  void StepSeconds(double seconds) { w_.Step(static_cast<int>(seconds * 60 + 0.5)); }

  /// A run-time field of a part, as a watch in a trace reads it.
  template <class T>
  static T Watched(const engine::Component& c, const char* field) {
    return FieldAs<T>(c, field);
  }
  railshot::PlayerHandsIK::State HandsState() {
    return Watched<railshot::PlayerHandsIK::State>(Hands(), "_state");
  }

  TestWorld w_{1.0 / 60.0};
};

}  // namespace test
