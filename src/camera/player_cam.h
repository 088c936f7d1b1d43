// The camera rig: its states, the menu, follow and look-at views, the per-frame placement and the eased
// transitions between views. The engine camera below it draws; the character and the encounters say when.
#pragma once

#include <span>

#include "encounters/action.h"
#include "engine/core/component.h"
#include "engine/core/curve.h"
#include "engine/core/transform.h"
#include "engine/math/math.h"
#include "engine/scene/declare.h"
#include "engine/scene/field_traits.h"
#include "path/path_trigger.h"

namespace engine {
class Camera;
}  // namespace engine

namespace railshot {

/// The game camera rig that shows the character; a singleton.
class PlayerCam : public engine::Component {
 public:
  /// What the rig is doing; `transit` while a transition routine places it.
  enum class State { menu = 0, playerFollow = 1, lookAtTarget = 2, finish = 3, die = 4, transit = 5 };

  static void Declare(engine::TypeBuilder<PlayerCam>& t);

  /// The level's rig, or null.
  static PlayerCam* Instance() { return instance_.Get(); }
  /// The game camera (the first camera below the rig), for screen rays and screen markers.
  static engine::Camera* Camera() { return instance_ ? instance_->_camera.Get() : nullptr; }

  /// When created: becomes the instance and finds its camera.
  void Awake() override;
  /// Before the first frame: takes the follow offset from the scene placement, detaches, listens to the game.
  void Start() override;
  /// Every frame after animation: places the rig for its state.
  void LateUpdate(const engine::Frame& f) override;

  /// The character nears an encounter: turns to it, only while following.
  void LookAt(Actions::Action* action);
  /// An encounter ended: back to following over `animDuration` real seconds, or the death view.
  void Follow(float animDuration);
  /// A path trigger changes the follow mode.
  void ChangeDirection(PathTrigger* trigger);

  /// The rig's world position (enemies and billboards look at it).
  engine::Vec3 Position() const { return transform().Position(); }
  /// The rig's state.
  State CurrentState() const { return state; }
  /// The follow mode the last direction change left.
  CameraDirection Direction() const { return _direction; }
  /// The look-at view's distance behind its pivot: the length of the follow offset.
  float OffsetDistance() const { return _offsetDistance; }

  // The views the transitions blend between; see the field comments for the inputs.
  /// Menu view position: the menu offset turned 225° in the character's frame.
  engine::Vec3 MenuPosition() const;
  /// Menu view rotation: looking from the rig at the menu view target.
  engine::Quat MenuRotation() const;
  /// Follow view position in mode `d`.
  engine::Vec3 PlayerFollowPosition(CameraDirection d) const;
  /// Follow view rotation in mode `d`, from the rig's current position.
  engine::Quat PlayerFollowRotation(CameraDirection d) const;
  /// Look-at view position for the current encounter target.
  engine::Vec3 LookAtTargetPosition() const;
  /// Look-at view rotation; turns the rig as a side effect, so callers set the rotation right after.
  engine::Quat LookAtTargetRotation();
  /// Advances the bob's phase by this frame's scaled time and returns the bob offset.
  engine::Vec3 FloatingOffset();
  /// Turns the rig towards the follow rotation, snapping first and smoothing in as the power grows.
  void PlayerFollowTransformRotation();

  // The transitions: each is started on this component by the entry points above and runs on real time.
  /// Game start: from the menu view into the follow view over 1 s, widening and fading the bob in.
  engine::Routine StartGameFollowAnim();
  /// Turn to the encounter's look-at view over the encounter's look duration, fading the bob out.
  engine::Routine LookAtAnim();
  /// Back from the look-at view to the follow view over `animDuration`; leaves a win's finish alone.
  engine::Routine FollowAnim(float animDuration);
  /// From the look-at-point follow mode to the forward one over 1 s.
  engine::Routine FollowForwardAnim();
  /// From the forward follow mode to the look-at-point one over 1 s.
  engine::Routine FollowLookAtAnim();
  /// Ramps the camera's field of view to half of `fov` over `time` real seconds, from its current value.
  engine::Routine ChangeFOVAnim(float time, float fov);

 private:
  friend std::span<const engine::EnumEntry> EnumEntries(State) {
    static constexpr engine::EnumEntry kEntries[] = {{"menu", 0},   {"playerFollow", 1}, {"lookAtTarget", 2},
                                                     {"finish", 3}, {"die", 4},          {"transit", 5}};
    return kEntries;
  }

  void Game_OnStartGameAction();
  void Game_OnFinishGameAction();
  engine::Routine BlendFollowModes(CameraDirection from, CameraDirection to);
  /// The character's position and rotation.
  engine::Vec3 P() const;
  engine::Quat Rp() const;
  float ScaledDelta() const;
  float RealDelta() const;
  void SetBob(engine::Vec3 local);
  /// Remembers where the rig stands, the start and end of views that have no target to look at.
  void HoldPlacement();

  static inline engine::Ref<PlayerCam> instance_;

  // Scene data.
  engine::Ref<engine::Transform> _menuViewTarget;
  engine::Ref<engine::Transform> _flyViewTarget;
  float _actionTargetHeight = 0;
  engine::Vec3 _actionCameraOffset{0, 0, 0};  // x for Left, y for Default, z for Right
  float _lerpDirection = 0;
  float _flyingFOV = 60;
  engine::Vec3 _menuOffset{0, 0, 0};
  float _floatingSpeed = 1;
  engine::Curve _floatingCurve;
  engine::Vec2 _floatingScale{1, 1};
  engine::Ref<engine::Transform> _floatingTransform;

  // Run-time state.
  engine::Ref<engine::Camera> _camera;
  State state = State::menu;
  engine::Vec3 _offsetPosition{0, 0, 0};
  float _offsetDistance = 0;
  engine::Ref<engine::Transform> _lookAtTarget;
  float _targetFOV = 0;
  float _lookAtTargetAnglez = 0;
  float _lerpDirectionPower = 0;
  Actions::CameraPosition _cameraPosition = Actions::CameraPosition::Default;
  float _curFloatingTime = 0;
  float _lookAtDuration = 0;
  CameraDirection _direction = CameraDirection::doNotChange;
  CameraLookAxis _lookAxis = CameraLookAxis::XYZ;
  engine::Ref<engine::Transform> _lookTargetTransform;
  // Where the rig stood when a view without a target to look at began.
  engine::Vec3 heldPosition_{0, 0, 0};
  engine::Quat heldRotation_ = engine::kIdentity;
};

}  // namespace railshot
