// The services of the layers above the core that the frame loop drives: physics each frame, the scene
// files at the start of a frame and for instantiation. The core names them by these interfaces only;
// engine/physics and engine/scene implement them, and engine/world assembles a world with them.
#pragma once

#include <string>
#include <vector>

#include "engine/core/load_error.h"
#include "engine/math/math.h"

namespace engine {

class GameObject;
class ObjectTemplate;
class Transform;

/// The physics simulation, advanced once per frame.
class PhysicsStage {
 public:
  virtual ~PhysicsStage() = default;
  /// The physics step: adds the scaled frame time to the accumulator and runs the fixed steps it holds;
  /// returns how many ran.
  virtual int Advance(float scaledDelta, float fixedStep) = 0;
};

/// A scene that a load request names.
struct SceneChoice {
  std::string file;  ///< the scene file
  std::string name;  ///< its name in the scene list, or the file for one outside it
  int index = -1;    ///< its index in the scene list, -1 for a file outside it
};

/// Where a world's scenes and templates come from.
class SceneSource {
 public:
  virtual ~SceneSource() = default;
  /// The scene at `index` of the scene list, or (index < 0) the one named `nameOrFile` (a list name or a
  /// file); false with the reasons when there is none.
  virtual bool Choose(int index, const std::string& nameOrFile, SceneChoice& out,
                      std::vector<LoadError>& errors) = 0;
  /// Builds a scene file into the world; nothing of it starts unless the whole file is sound.
  virtual bool Load(const std::string& file, std::vector<LoadError>& errors) = 0;
  /// A template by name, checked; null after a fault.
  virtual const ObjectTemplate* FindTemplate(const std::string& name) = 0;
  /// A copy of a template at a world placement, optionally under `parent`; the copy's creation hooks run at
  /// once.
  virtual GameObject* Instantiate(const ObjectTemplate& tpl, Vec3 position, Quat rotation,
                                  Transform* parent) = 0;
};

}  // namespace engine
