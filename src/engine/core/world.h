// The world: every scene object, the frame loop in its fixed order, the clocks, routines, removal and scene
// loads. Physics, scene files, windows, drawing and sound sit behind the interfaces the frame loop drives;
// engine/world assembles a world with their real or headless sides.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/audio_device.h"
#include "engine/core/debug_draw.h"
#include "engine/core/game_object.h"
#include "engine/core/input.h"
#include "engine/core/load_error.h"
#include "engine/core/random.h"
#include "engine/core/renderer.h"
#include "engine/core/routine.h"
#include "engine/core/time.h"
#include "engine/core/trace.h"
#include "engine/core/update_system.h"
#include "engine/core/window.h"
#include "engine/core/world_extension.h"
#include "engine/core/world_services.h"

namespace engine {

// Named here only as the types of the accessors below; their own layers define them.
class ObjectTemplate;
class PhysicsWorld;
class SceneList;
class SceneLoader;

/// What a world runs with besides its objects, installed once by its assembly (engine/world). The plain
/// pointers are views into the owned services, typed for the code that uses them.
struct WorldServices {
  std::unique_ptr<PhysicsStage> physicsStage;
  PhysicsWorld* physics = nullptr;
  std::unique_ptr<SceneSource> sceneSource;
  SceneLoader* loader = nullptr;
  const SceneList* scenes = nullptr;
  std::unique_ptr<Window> window;
  std::unique_ptr<Renderer> renderer;
  std::unique_ptr<AudioDevice> audio;
};

/// Owns the scene objects and runs frames.
class World {
 public:
  /// A world with no objects yet; `clock` gives the real deltas, `seed` seeds the random stream, and
  /// `assetsDir` holds the scene list, the layer names, the scenes and the templates.
  World(std::unique_ptr<Clock> clock, uint64_t seed, std::string assetsDir);
  ~World();
  World(const World&) = delete;
  World& operator=(const World&) = delete;

  /// Runs one frame: scene load, clocks, first-frame hooks, physics, input, updates, routines, animation,
  /// late updates, drawing, sound, end-of-frame routines, removals.
  void RunFrame();
  /// Installs the services; once, before the first frame.
  void Install(WorldServices services);

  /// True once a scene load failed; the errors say why and nothing of that scene started.
  bool Failed() const { return !loadErrors_.empty(); }
  const std::vector<LoadError>& LoadErrors() const { return loadErrors_; }
  /// Adds problems found while assembling the world (a damaged layer file); the first frame then fails.
  void AddLoadErrors(const std::vector<LoadError>& errors) {
    loadErrors_.insert(loadErrors_.end(), errors.begin(), errors.end());
  }
  /// Asks the program to stop after this frame with an exit code and a reason for the player.
  void RequestQuit(int exitCode, std::string reason) {
    quitRequested_ = true;
    exitCode_ = exitCode;
    quitReason_ = std::move(reason);
  }
  bool QuitRequested() const { return quitRequested_; }
  int ExitCode() const { return exitCode_; }
  const std::string& QuitReason() const { return quitReason_; }

  // Scenes.
  /// Asks for the scene at `index` of the scene list; it loads at the start of the next frame.
  void LoadScene(int index);
  /// Asks for a scene by its name in the scene list (or a path to a scene file).
  void LoadScene(const std::string& nameOrFile);
  const SceneList& Scenes() const { return *services_.scenes; }
  /// Index in the scene list of the scene now loaded (-1 for a file outside the list).
  int CurrentSceneIndex() const { return currentIndex_; }
  const std::string& CurrentSceneName() const { return currentName_; }
  const std::string& AssetsDir() const { return assetsDir_; }
  /// The loader of this world's scene and template files.
  SceneLoader& Loader() { return *services_.loader; }
  /// A template by name, checked (null after a fault; see LoadErrors of a check for why).
  const ObjectTemplate* FindTemplate(const std::string& name);

  // Objects.
  /// Creates an empty object in the current scene (under `parent` if given), named `name#N` with the
  /// scene's next run-time number (see NextRunTimeName); hooks follow AddComponent.
  GameObject& CreateObject(std::string name, Transform* parent = nullptr);
  /// Creates an engine helper's root object (one per scene at most, such as the invoker's) under its plain
  /// `name`: it takes no run-time number, so the game's numbering never depends on when a helper is first
  /// needed, and the helper's path stays the same in every scene.
  GameObject& CreateHelperObject(std::string name);
  /// Instantiates a template at a world placement, its root named `root#N` with the scene's next run-time
  /// number (its other objects keep their names); the copy's creation hooks run at once.
  GameObject* Instantiate(const ObjectTemplate& tpl, Vec3 position, Quat rotation,
                          Transform* parent = nullptr);
  /// Removes an object and its subtree at the end of this frame, or at the first end of frame after
  /// `delay` game seconds.
  void Destroy(GameObject* object, double delay = 0);
  /// Removes one component at the end of this frame.
  void Destroy(Component* component);
  /// Keeps a root object (and its subtree) alive across scene loads.
  void DontDestroyOnLoad(GameObject* object);
  /// The object at an absolute path such as "/Path/P1", or null.
  GameObject* Find(std::string_view path) const;
  /// The scene's root objects, in order.
  const std::vector<GameObject*>& Roots() const {
    if (rootsStale_) DropRemovedRoots();
    return roots_;
  }
  std::size_t ObjectCount() const { return objects_.size(); }
  /// Objects created since the world began (by scene loads, instances and CreateObject).
  uint64_t ObjectsMade() const { return objectsMade_; }

  // Services.
  Time& time() { return time_; }
  const Time& time() const { return time_; }
  Random& random() { return random_; }
  /// The run's seed, for streams of their own (what only shows or sounds) that must not draw from random().
  uint64_t Seed() const { return seed_; }
  Scheduler& routines() { return scheduler_; }
  Input& input() { return input_; }
  Trace& trace() { return trace_; }
  DebugDraw& debugDraw() { return debugDraw_; }
  PhysicsWorld& physics() { return *services_.physics; }
  Window& window() { return *services_.window; }
  Renderer& renderer() { return *services_.renderer; }
  AudioDevice& audio() { return *services_.audio; }
  void SetPointerHandler(PointerHandler* handler) { pointerHandler_ = handler; }

  // Extensions: services of higher layers that the core must not name, one per key (the address of a
  // static of the layer that owns it), created on first use and freed after the world's objects.
  /// The extension kept under `key`, or null.
  WorldExtension* FindExtension(const void* key) const;
  /// Keeps `extension` under `key` (replacing any earlier one) and returns it.
  WorldExtension& SetExtension(const void* key, std::unique_ptr<WorldExtension> extension);
  /// The extension of type T kept under `key`, made with T's default constructor on first use.
  template <class T>
  T& Extension(const void* key) {
    if (WorldExtension* e = FindExtension(key)) return static_cast<T&>(*e);
    return static_cast<T&>(SetExtension(key, std::make_unique<T>()));
  }

  /// Runs `system` at the start of every frame's every-frame step, after the systems added before it, until
  /// it is removed (a system removes itself before it goes).
  void AddUpdateSystem(UpdateSystem* system);
  void RemoveUpdateSystem(UpdateSystem* system);

  /// Clears and refills the debug drawing from every component's overlay.
  void CollectGizmos();

  // Used by the loader and by GameObject.
  struct Placement {
    Vec3 position;
    Quat rotation;
  };
  /// Registers a built tree (not yet in the world), places its first root under `parent` at `place` (world
  /// space) if given, and runs the creation hooks over it in file order.
  void Commit(const std::vector<GameObject*>& roots, std::vector<std::unique_ptr<GameObject>> objects,
              Transform* parent = nullptr, const Placement* place = nullptr);
  void AddRoot(GameObject* object);
  void RemoveRoot(GameObject* object);
  void Register(Component* component);
  /// Runs the creation (and enable) hooks for a component whose object is active.
  void Wake(Component* component);
  /// The disable hook and the routines dropped, for a component leaving the scene's active set.
  void Sleep(Component* component);
  int CurrentScene() const { return sceneSerial_; }
  /// The name of the next object created at run time from `base`: `base#N`, where N counts this scene's
  /// run-time objects from 1 (each scene load starts again at 1). A number whose name an object already
  /// holds under `parent` (the roots for null), one carried over from an earlier scene, is passed over, so
  /// that no two siblings share a path.
  std::string NextRunTimeName(std::string_view base, const Transform* parent);

 private:
  struct PendingRemoval {
    Ref<GameObject> object;
    double dueGameTime;
  };
  struct SceneRequest {
    bool pending = false;
    int index = -1;
    std::string nameOrFile;
  };

  void StepLoadScene();
  void StepStart();
  void StepUpdate();
  void StepLateUpdate();
  void StepAnimate();
  void StepRemovals();
  void RemoveNow(GameObject* object);
  void DisableTree(GameObject* object);
  void DestroyTree(GameObject* object);
  void FreeRemoved();
  /// Closes the root list's gaps, the roots a removal batch took so far.
  void DropRemovedRoots() const;
  void AddObject(std::unique_ptr<GameObject> object);
  GameObject& NewObject(std::string name, Transform* parent);

  std::string assetsDir_;
  std::unique_ptr<Clock> clock_;
  WorldServices services_;
  Time time_;
  uint64_t seed_ = 0;
  Random random_;
  Scheduler scheduler_;
  Input input_;
  Trace trace_;
  DebugDraw debugDraw_;
  PointerHandler* pointerHandler_ = nullptr;

  std::vector<std::unique_ptr<GameObject>> objects_;
  std::vector<std::unique_ptr<GameObject>> graveyard_;
  std::vector<std::unique_ptr<Component>> componentGraveyard_;
  // Removed roots stay listed until the list is next read or the removal batch ends, so that a batch taking
  // many roots compacts the list once; the list is mutable to const readers for that.
  mutable std::vector<GameObject*> roots_;
  std::vector<Component*> pendingStart_;
  std::vector<Component*> updaters_;
  std::vector<Component*> lateUpdaters_;
  std::vector<Component*> gizmoDrawers_;
  std::vector<Component*> animators_;
  std::vector<UpdateSystem*> updateSystems_;
  std::vector<PendingRemoval> removals_;
  std::vector<PendingRemoval> removalsRun_;
  std::vector<Component*> componentRemovals_;
  std::vector<Component*> componentRemovalsRun_;
  std::vector<GameObject*> subtreeScratch_;        // RemoveNow's, kept so that removals allocate nothing
  std::vector<const Transform*> parentsWithGaps_;  // parents whose children the running removal batch took
  bool listsDirty_ = false;
  mutable bool rootsStale_ = false;       // removed roots are still in roots_
  std::size_t carriedOver_ = 0;           // live objects made before the current scene's load
  std::vector<Ref<GameObject>> carried_;  // those objects, for NextRunTimeName
  uint64_t objectsMade_ = 0;

  SceneRequest request_;
  bool quitRequested_ = false;
  int exitCode_ = 0;
  std::string quitReason_;
  std::vector<LoadError> loadErrors_;
  int sceneSerial_ = 0;
  int runTimeObjects_ = 0;  // numbers handed out by NextRunTimeName in this scene
  int currentIndex_ = -1;
  std::string currentName_;
  std::vector<std::pair<const void*, std::unique_ptr<WorldExtension>>> extensions_;  // few: a list will do
};

}  // namespace engine
