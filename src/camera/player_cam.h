// The camera rig that follows the character: for now its game camera and the requests it takes
// (turn to an encounter, follow again, change direction); the views and their transitions come next.
#pragma once

#include "engine/core/component.h"

namespace engine {
class Camera;
template <class T>
class TypeBuilder;
}  // namespace engine

namespace railshot {

class PathTrigger;
namespace Actions {
class Action;
}

/// The rig's state as the character and the encounters see it.
enum class PlayerCamState { menu = 0, follow = 1, lookAt = 2, finish = 3, die = 4 };

/// The camera rig; a singleton.
class PlayerCam : public engine::Component {
 public:
  static void Declare(engine::TypeBuilder<PlayerCam>& t);

  /// The level's rig, or null.
  static PlayerCam* Instance() { return instance_.Get(); }
  /// The game camera (the first camera below the rig), for screen rays.
  static engine::Camera* Camera() { return camera_.Get(); }

  /// Hook 1: becomes the instance and finds its camera.
  void Awake() override;
  /// Starts the turn towards an encounter.
  void LookAt(Actions::Action* action);
  /// Back to following the runner over `animDuration` seconds.
  void Follow(float animDuration);
  /// A path trigger's camera setting.
  void ChangeDirection(PathTrigger* trigger);

 private:
  static inline engine::Ref<PlayerCam> instance_;
  static inline engine::Ref<engine::Camera> camera_;

  engine::Ref<Actions::Action> _lookAction;
  engine::Ref<PathTrigger> _lastTrigger;
  bool _following = false;
};

}  // namespace railshot
