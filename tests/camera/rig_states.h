// Brings the camera rig of a loaded scene into each of its states the way a run does: an encounter's end
// asking it to follow, an encounter's approach, a win, the character's death. What each state does is the
// rig's.
#pragma once

#include <gtest/gtest.h>

#include "camera/player_cam.h"
#include "encounters/action.h"
#include "game/game.h"
#include "player/player.h"
#include "support/test_world.h"

namespace test {

/// A glide back long enough to outlast every wait of a test: the rig stays in transit meanwhile.
inline constexpr float kLongGlideSeconds = 10;

/// Steps until the rig is in `state`, at most `limit` frames; the number of frames, or -1.
inline int StepUntilRigState(TestWorld& w, railshot::PlayerCam::State state, int limit = 1000) {
  for (int n = 1; n <= limit; ++n) {
    w.Step();
    if (railshot::PlayerCam::Instance()->CurrentState() == state) return n;
  }
  return -1;
}

/// Takes the rig from its menu view into `state` through the requests the game makes, stepping the frames
/// they take; `encounter` is an action with a camera target. The game itself is not started, so the
/// character stands still. Check with ASSERT_NO_FATAL_FAILURE.
inline void ReachRigState(TestWorld& w, railshot::PlayerCam::State state,
                          railshot::Actions::Action& encounter) {
  using State = railshot::PlayerCam::State;
  railshot::PlayerCam& cam = *railshot::PlayerCam::Instance();
  ASSERT_EQ(cam.CurrentState(), State::menu);
  switch (state) {
    case State::menu:
      return;
    case State::playerFollow:
      // An encounter's end asks for the follow view; a zero glide reaches it in its first step.
      cam.Follow(0);
      ASSERT_EQ(StepUntilRigState(w, State::playerFollow, 2), 2);
      return;
    case State::lookAtTarget:
      ReachRigState(w, State::playerFollow, encounter);
      cam.LookAt(&encounter);
      ASSERT_GT(StepUntilRigState(w, State::lookAtTarget), 0);
      return;
    case State::transit:
      cam.Follow(kLongGlideSeconds);
      w.Step();
      ASSERT_EQ(cam.CurrentState(), State::transit);
      return;
    case State::finish:
      railshot::Game::OnWinGameAction.Raise();
      ASSERT_EQ(cam.CurrentState(), State::finish);
      return;
    case State::die:
      // The character dies; the end of the encounter then asks for the follow view and gets the death view.
      railshot::Player::Instance()->BulletHit(1e6f);
      ASSERT_FALSE(railshot::Player::Instance()->Alive());
      cam.Follow(0);
      ASSERT_EQ(cam.CurrentState(), State::die);
      return;
  }
}

}  // namespace test
