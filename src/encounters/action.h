// An encounter placed on a path point: its enemies and the tuning that the camera, the character and
// the time control read while it runs. Starting, timing and ending it belong to the action controller.
#pragma once

#include <span>
#include <vector>

#include "encounters/enemy.h"
#include "engine/core/component.h"
#include "engine/core/transform.h"
#include "engine/scene/registry.h"
#include "player/animation_type.h"

namespace railshot {

class PathPoint;

namespace Actions {

/// Which side offset the camera takes while it looks at an encounter.
enum class CameraPosition { Default = 0, Left = 1, Right = 2 };

inline std::span<const engine::EnumEntry> EnumEntries(CameraPosition) {
  static constexpr engine::EnumEntry kEntries[] = {{"Default", 0}, {"Left", 1}, {"Right", 2}};
  return kEntries;
}

/// One encounter of the run, on the path point where it starts.
class Action : public engine::Component {
 public:
  static void Declare(engine::TypeBuilder<Action>& t);

  /// Before the first frame: charges the damage countdown and initialises every enemy.
  void Start() override;
  /// Called by the controller once the start delay has passed: the encounter, its enemies and its clock run.
  void StartAction();
  /// Called by the controller when it ends the encounter: survivors stand down, end triggers apply.
  void EndAction();
  /// Asked by an enemy each time it shoots: whether this shot may hurt the character (charges the countdown).
  bool CanDamagePlayer();
  /// Called by an enemy at the start of its death.
  void OnEnemyDie(Enemy* enemy);

  /// Path distance before the action's point at which the camera starts turning to it.
  float PreActionDistance() const { return _preActionDistance; }
  /// Real seconds between reaching the point and the start of the encounter.
  float StartDelay() const { return startDelay; }
  /// The point the encounter is about, or null.
  engine::Transform* CamTarget() const { return camTarget.Get(); }
  /// Degrees by which the camera's position turns about the direction towards the target.
  float CameraAngleZ() const { return _cameraAngleZ; }
  /// Roll of the character's body, in degrees, while it faces the target.
  float BodyAngleZ() const { return _bodyAngleZ; }
  /// The share of the time limit used up, 0 to 1.
  float ActionTime() const { return actionTime; }
  /// True while the encounter runs.
  bool Active() const { return active; }
  /// Every enemy the scene lists for this encounter, in its order.
  const std::vector<engine::Ref<Enemy>>& Enemies() const { return enemies; }
  /// The enemies of this encounter that are still alive, in the order the scene lists them.
  const std::vector<engine::Ref<Enemy>>& AliveEnemies() const { return _aliveEnemies; }
  /// Character animation at the start of the encounter.
  AnimationType StartAnimation() const { return _startAnimation; }
  /// Character animation at the end of the encounter.
  AnimationType EndAnimation() const { return _endAnimation; }
  /// Field-of-view value of the encounter's look-at view.
  float FOV() const { return _fov; }
  /// The camera's side during the encounter.
  Actions::CameraPosition CameraPosition() const { return _cameraPosition; }
  /// Seconds for the camera's turn towards the target.
  float LookDuration() const { return _lookDuration; }
  /// Seconds for the camera's return to the follow view at the end.
  float OutLookDuration() const { return _outLookDuration; }

 private:
  engine::Routine StartActionAnim();

  // Scene data.
  bool _drawGizmos = true;  // the level overlay switch
  std::vector<engine::Ref<Enemy>> enemies;
  float time = 5;
  float _damageShotCooldown = 1;
  engine::Ref<engine::Transform> camTarget;
  float _lookDuration = 1;
  float _preActionDistance = 10;
  float _fov = 60;  // "_FOV" in scene files and watches
  Actions::CameraPosition _cameraPosition = Actions::CameraPosition::Default;
  float _cameraAngleZ = 0;
  float startDelay = 0;
  float _bodyAngleZ = 0;
  AnimationType _startAnimation = AnimationType::current;
  AnimationType _endAnimation = AnimationType::flying;
  float _outLookDuration = 1;

  // Run-time state.
  bool active = false;
  float actionTime = 0;
  float _curDamageShotCooldown = 0;
  std::vector<engine::Ref<Enemy>> _aliveEnemies;
  engine::Ref<PathPoint> _pathPoint;  // looked up for the overlay only
};

}  // namespace Actions
}  // namespace railshot
