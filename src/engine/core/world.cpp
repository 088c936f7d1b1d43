// The frame loop in its fixed order, object registration and removal, scene loads.
// What each component does in its hooks is its own; what a scene file holds is the loader's.
#include "engine/core/world.h"

#include <algorithm>

#include "engine/core/assert.h"

namespace engine {

World::World(std::unique_ptr<Clock> clock, uint64_t seed, std::string assetsDir)
    : assetsDir_(std::move(assetsDir)),
      clock_(clock ? std::move(clock) : std::make_unique<FixedClock>(1.0 / 60.0)),
      seed_(seed),
      random_(seed) {
  trace_.SetClock(&time_);
  // Room for an encounter's worth of removals (bullets ending, effects and shards going, a ragdoll's
  // subtree), so that the first frames to remove objects do not grow these lists in the middle of play; the
  // object lists among them grow with the storage (AddObject), the component lists stay at this room.
  constexpr std::size_t kRemovalRoom = 256;
  removals_.reserve(kRemovalRoom);
  removalsRun_.reserve(kRemovalRoom);
  componentRemovals_.reserve(kRemovalRoom);
  componentRemovalsRun_.reserve(kRemovalRoom);
  subtreeScratch_.reserve(kRemovalRoom);
  graveyard_.reserve(kRemovalRoom);
  componentGraveyard_.reserve(kRemovalRoom);
  parentsWithGaps_.reserve(kRemovalRoom);
}

void World::Install(WorldServices services) {
  RS_ASSERT(!services_.sceneSource, "a world's services are installed once");
  RS_ASSERT(services.physicsStage && services.physics && services.sceneSource && services.loader &&
                services.scenes && services.window && services.renderer && services.audio,
            "a world needs every service");
  services_ = std::move(services);
}

World::~World() {
  // Every object goes with its hooks, so that static events lose their subscribers.
  const std::vector<GameObject*> roots = roots_;
  for (GameObject* r : roots) RemoveNow(r);
  FreeRemoved();
  // Extensions go after the objects, so an object's last hooks may still use them.
  extensions_.clear();
}

// ---- extensions ----

WorldExtension* World::FindExtension(const void* key) const {
  for (const auto& [k, e] : extensions_)
    if (k == key) return e.get();
  return nullptr;
}

WorldExtension& World::SetExtension(const void* key, std::unique_ptr<WorldExtension> extension) {
  RS_ASSERT(extension, "an extension is an object");
  for (auto& [k, e] : extensions_) {
    if (k == key) {
      e = std::move(extension);
      return *e;
    }
  }
  extensions_.emplace_back(key, std::move(extension));
  return *extensions_.back().second;
}

void World::AddUpdateSystem(UpdateSystem* system) { updateSystems_.push_back(system); }

void World::RemoveUpdateSystem(UpdateSystem* system) { std::erase(updateSystems_, system); }

// ---- scenes ----

void World::LoadScene(int index) { request_ = {true, index, {}}; }

void World::LoadScene(const std::string& nameOrFile) { request_ = {true, -1, nameOrFile}; }

const ObjectTemplate* World::FindTemplate(const std::string& name) {
  return services_.sceneSource->FindTemplate(name);
}

void World::StepLoadScene() {
  if (!request_.pending) return;
  const SceneRequest req = std::move(request_);
  request_ = {};

  SceneChoice choice;
  std::vector<LoadError> errors;
  if (!services_.sceneSource->Choose(req.index, req.nameOrFile, choice, errors)) {
    loadErrors_.insert(loadErrors_.end(), errors.begin(), errors.end());
    return;
  }
  const std::string& name = choice.name;
  const int index = choice.index;

  const std::vector<GameObject*> roots = roots_;
  for (GameObject* r : roots) {
    if (!r->persistent_) RemoveNow(r);
  }
  FreeRemoved();

  ++sceneSerial_;
  runTimeObjects_ = 0;
  // Whatever is left came from earlier scenes: only those objects can hold a run-time name of this one.
  carriedOver_ = objects_.size();
  carried_.assign(objects_.size(), {});
  for (std::size_t i = 0; i < objects_.size(); ++i) carried_[i] = objects_[i].get();
  currentIndex_ = index;
  currentName_ = name;
  trace_.Event("scene.load", [&](auto& j) {
    j["scene"] = name;
    j["index"] = index;
  });
  if (!services_.sceneSource->Load(choice.file, errors)) {
    loadErrors_.insert(loadErrors_.end(), errors.begin(), errors.end());
    return;
  }
  // By index: a hook may make objects, which then get theirs too.
  for (std::size_t i = carriedOver_; i < objects_.size(); ++i) {
    GameObject& o = *objects_[i];
    for (std::size_t k = 0; k < o.components_.size(); ++k) {
      if (!o.components_[k]->destroyed_) o.components_[k]->OnSceneLoaded();
    }
  }
}

// ---- objects ----

GameObject& World::CreateObject(std::string name, Transform* parent) {
  return NewObject(NextRunTimeName(name, parent), parent);
}

GameObject& World::CreateHelperObject(std::string name) { return NewObject(std::move(name), nullptr); }

std::string World::NextRunTimeName(std::string_view base, const Transform* parent) {
  // Within a scene the numbers alone keep run-time names apart, and file names never hold '#'; only an
  // object that outlived an earlier scene's load (kept, or made while that scene was going) can hold one.
  // So the search walks those objects alone, not every root or sibling: building thousands of instances
  // stays linear, with or without objects kept from an earlier scene.
  auto taken = [&](const std::string& candidate) {
    if (carriedOver_ == 0) return false;
    for (const Ref<GameObject>& kept : carried_) {
      const GameObject* o = kept.Get();
      if (o && o->transform_.Parent() == parent && o->Name() == candidate) return true;
    }
    return false;
  };
  std::string name;
  do {
    name = std::string(base) + "#" + std::to_string(++runTimeObjects_);
  } while (taken(name));
  return name;
}

GameObject& World::NewObject(std::string name, Transform* parent) {
  auto owned = std::make_unique<GameObject>(*this, std::move(name));
  GameObject* o = owned.get();
  std::vector<std::unique_ptr<GameObject>> list;
  list.push_back(std::move(owned));
  Commit({o}, std::move(list), parent);
  return *o;
}

GameObject* World::Instantiate(const ObjectTemplate& tpl, Vec3 position, Quat rotation, Transform* parent) {
  return services_.sceneSource->Instantiate(tpl, position, rotation, parent);
}

void World::AddObject(std::unique_ptr<GameObject> object) {
  object->registered_ = true;
  object->scene_ = sceneSerial_;
  object->storageIndex_ = objects_.size();
  objects_.push_back(std::move(object));
  // Any object may become a root in a frame that makes nothing (a bullet lets its trail go when it ends), and
  // in such a frame the root list, removed roots included, never holds more than the storage has held. So it
  // keeps room for every object: it grows with the storage, in frames that make objects, and never when an
  // object is let go to the top.
  if (roots_.capacity() < objects_.capacity()) {
    const std::size_t room = objects_.capacity();
    roots_.reserve(room);
    // The removal lists likewise: one frame removes at most every object held (a pending removal is
    // asked once for each, as objects are), so removing more than ever before never grows them there.
    removals_.reserve(room);
    removalsRun_.reserve(room);
    subtreeScratch_.reserve(room);
    graveyard_.reserve(room);
    parentsWithGaps_.reserve(room);
  }
  ++objectsMade_;
}

void World::Commit(const std::vector<GameObject*>& roots, std::vector<std::unique_ptr<GameObject>> objects,
                   Transform* parent, const Placement* place) {
  std::vector<GameObject*> order;
  order.reserve(objects.size());
  for (auto& o : objects) {
    order.push_back(o.get());
    AddObject(std::move(o));
  }
  for (GameObject* r : roots) {
    if (parent) {
      r->transform().Attach(parent);
      r->transform().MarkDirty();
    } else {
      roots_.push_back(r);
    }
  }
  if (place && !roots.empty())
    roots.front()->transform().SetPositionAndRotation(place->position, place->rotation);
  // Active flags follow the parent chain, parents first (the build order).
  for (GameObject* o : order) {
    const Transform* p = o->transform().Parent();
    o->activeInHierarchy_ = o->activeSelf_ && (!p || p->gameObject().activeInHierarchy_);
  }
  for (GameObject* o : order) {
    for (const auto& c : o->components_) Register(c.get());
  }
  for (GameObject* o : order) {
    if (!o->Alive() || o->removing_ || !o->activeInHierarchy_) continue;
    for (std::size_t i = 0; i < o->components_.size(); ++i) Wake(o->components_[i].get());
  }
}

void World::AddRoot(GameObject* object) { roots_.push_back(object); }

void World::RemoveRoot(GameObject* object) {
  auto it = std::find(roots_.begin(), roots_.end(), object);
  if (it != roots_.end()) roots_.erase(it);
}

void World::Register(Component* c) {
  if (c->hooks_ & kHookUpdate) updaters_.push_back(c);
  if (c->hooks_ & kHookLateUpdate) lateUpdaters_.push_back(c);
  if (c->hooks_ & kHookGizmos) gizmoDrawers_.push_back(c);
  if (c->hooks_ & kHookAnimate) animators_.push_back(c);
  pendingStart_.push_back(c);
}

void World::Wake(Component* c) {
  if (c->destroyed_) return;
  if (!c->awoken_) {
    c->awoken_ = true;
    c->Awake();
  }
  if (c->enabled_ && !c->enableDelivered_ && !c->destroyed_ && c->object_->activeInHierarchy_) {
    c->DeliverEnable();
  }
}

void World::Sleep(Component* c) {
  if (c->enableDelivered_) c->DeliverDisable();
  scheduler_.StopAll(c);
}

void World::Destroy(GameObject* object, double delay) {
  if (!object || !object->Alive()) return;
  removals_.push_back({Ref<GameObject>(object), time_.GameTime() + std::max(0.0, delay)});
}

void World::Destroy(Component* component) {
  if (!component || component->destroyed_) return;
  componentRemovals_.push_back(component);
}

void World::DontDestroyOnLoad(GameObject* object) {
  if (!object) return;
  // Survival is decided per root: the whole tree of the object's root stays.
  Transform* t = &object->transform();
  while (t->Parent()) t = t->Parent();
  t->gameObject().persistent_ = true;
}

GameObject* World::Find(std::string_view path) const {
  if (path.empty() || path.front() != '/') return nullptr;
  std::string_view rest = path.substr(1);
  const std::size_t slash = rest.find('/');
  const std::string_view rootName = rest.substr(0, slash);
  for (GameObject* r : roots_) {
    if (r->Name() != rootName || !r->Alive()) continue;
    if (slash == std::string_view::npos) return r;
    if (Transform* t = r->transform().Find(rest.substr(slash + 1))) return &t->gameObject();
  }
  return nullptr;
}

void World::CollectGizmos() {
  debugDraw_.Clear();
  for (Component* c : gizmoDrawers_) {
    if (!c->destroyed_ && c->IsActiveAndEnabled()) {
      debugDraw_.SetColor(Color::White());
      c->DrawGizmos(debugDraw_);
    }
  }
}

// ---- removal ----

void World::DisableTree(GameObject* o) {
  o->removing_ = true;
  for (const auto& c : o->components_) {
    if (c->destroyed_) continue;
    Sleep(c.get());
  }
  for (Transform* child : o->transform_.Children()) DisableTree(&child->gameObject());
}

void World::DestroyTree(GameObject* o) {
  for (const auto& c : o->components_) {
    if (c->destroyed_) continue;
    scheduler_.StopAll(c.get());
    c->destroyed_ = true;
    if (c->awoken_) c->OnDestroy();
    scheduler_.StopAll(c.get());  // OnDestroy may not start new ones, but be sure
    c->subscriptions_.Clear();
    c->life_->alive = false;
  }
  for (Transform* child : o->transform_.Children()) DestroyTree(&child->gameObject());
}

void World::RemoveNow(GameObject* object) {
  if (!object->Alive() || object->removing_) return;
  DisableTree(object);
  DestroyTree(object);
  // Collect the subtree, then take it out of the hierarchy and the storage. The hooks have run by now, so
  // the kept list cannot be wanted by a removal they start.
  std::vector<GameObject*>& subtree = subtreeScratch_;
  subtree.assign(1, object);
  for (std::size_t i = 0; i < subtree.size(); ++i) {
    for (Transform* child : subtree[i]->transform_.Children()) subtree.push_back(&child->gameObject());
  }
  // Out of its parent's list (or the root list) at once for every reader, and out of its storage with the
  // rest of the batch: one pass per list, however many of its members go.
  if (object->transform_.Parent()) {
    if (Transform* parent = object->transform_.DetachForRemoval()) parentsWithGaps_.push_back(parent);
  } else {
    rootsStale_ = true;
  }
  for (GameObject* o : subtree) {
    o->life_->alive = false;
    if (o->scene_ != sceneSerial_) --carriedOver_;
    const std::size_t idx = o->storageIndex_;
    std::unique_ptr<GameObject> owned = std::move(objects_[idx]);
    if (idx + 1 != objects_.size()) {
      objects_[idx] = std::move(objects_.back());
      objects_[idx]->storageIndex_ = idx;
    }
    objects_.pop_back();
    graveyard_.push_back(std::move(owned));
  }
  listsDirty_ = true;
}

void World::StepRemovals() {
  if (!componentRemovals_.empty()) {
    // Swapped with a kept list, so that both keep their room from frame to frame.
    std::vector<Component*>& list = componentRemovalsRun_;
    list.clear();
    std::swap(list, componentRemovals_);
    for (Component* c : list) {
      if (c->destroyed_) continue;
      Sleep(c);
      c->destroyed_ = true;
      if (c->awoken_) c->OnDestroy();
      scheduler_.StopAll(c);
      c->subscriptions_.Clear();
      c->life_->alive = false;
      auto& comps = c->object_->components_;
      auto it = std::find_if(comps.begin(), comps.end(), [c](const auto& p) { return p.get() == c; });
      componentGraveyard_.push_back(std::move(*it));
      comps.erase(it);
      listsDirty_ = true;
    }
  }
  if (!removals_.empty()) {
    removalsRun_.clear();
    const double now = time_.GameTime() + Scheduler::kWaitTolerance;
    std::size_t kept = 0;
    for (PendingRemoval& r : removals_) {
      if (!r.object) continue;
      if (r.dueGameTime <= now) {
        removalsRun_.push_back(std::move(r));
      } else {
        removals_[kept++] = std::move(r);
      }
    }
    removals_.resize(kept);
    for (PendingRemoval& r : removalsRun_) {
      if (GameObject* o = r.object.Get()) RemoveNow(o);
    }
    removalsRun_.clear();
  }
  FreeRemoved();
}

void World::DropRemovedRoots() const {
  std::erase_if(roots_, [](const GameObject* r) { return !r->Alive(); });
  rootsStale_ = false;
}

void World::FreeRemoved() {
  if (!listsDirty_) return;
  if (rootsStale_) DropRemovedRoots();
  // Before the removed objects are freed: the gaps point at them.
  for (const Transform* parent : parentsWithGaps_) parent->DropGoneChildren();
  parentsWithGaps_.clear();
  auto gone = [](Component* c) { return c->destroyed_; };
  std::erase_if(updaters_, gone);
  std::erase_if(lateUpdaters_, gone);
  std::erase_if(gizmoDrawers_, gone);
  std::erase_if(animators_, gone);
  std::erase_if(pendingStart_, gone);
  graveyard_.clear();
  componentGraveyard_.clear();
  listsDirty_ = false;
}

// ---- the frame ----

void World::StepStart() {
  bool any = false;
  for (std::size_t i = 0; i < pendingStart_.size(); ++i) {
    Component* c = pendingStart_[i];
    if (c->started_ || c->destroyed_) {
      any = true;
      continue;
    }
    if (c->IsActiveAndEnabled()) {
      c->started_ = true;
      any = true;
      c->Start();
    }
  }
  if (any) std::erase_if(pendingStart_, [](Component* c) { return c->started_ || c->destroyed_; });
}

void World::StepUpdate() {
  const Frame f = time_.Current();
  // Batched passes first: the step of the components they carry comes before every other Update.
  for (std::size_t i = 0; i < updateSystems_.size(); ++i) updateSystems_[i]->Update(f);
  for (std::size_t i = 0; i < updaters_.size(); ++i) {
    Component* c = updaters_[i];
    if (c->started_ && !c->destroyed_ && c->enabled_ && c->object_->activeInHierarchy_) c->Update(f);
  }
}

void World::StepAnimate() {
  const Frame f = time_.Current();
  for (std::size_t i = 0; i < animators_.size(); ++i) {
    Component* c = animators_[i];
    if (c->started_ && !c->destroyed_ && c->enabled_ && c->object_->activeInHierarchy_) c->Animate(f);
  }
}

void World::StepLateUpdate() {
  const Frame f = time_.Current();
  for (std::size_t i = 0; i < lateUpdaters_.size(); ++i) {
    Component* c = lateUpdaters_[i];
    if (c->started_ && !c->destroyed_ && c->enabled_ && c->object_->activeInHierarchy_) c->LateUpdate(f);
  }
}

void World::RunFrame() {
  time_.BeginFrame();
  scheduler_.SetNow(time_.FrameCount(), time_.GameTime(), time_.RealTime());
  StepLoadScene();
  time_.Advance(clock_->NextDelta());
  scheduler_.SetNow(time_.FrameCount(), time_.GameTime(), time_.RealTime());
  StepStart();
  services_.physicsStage->Advance(time_.Delta(), time_.FixedStep());
  services_.window->Poll(input_);
  input_.Deliver(pointerHandler_);
  StepUpdate();
  scheduler_.ResumeFrameWaits(time_.FrameCount(), time_.GameTime(), time_.RealTime());
  StepAnimate();
  StepLateUpdate();
  services_.renderer->Draw(*this);
  services_.audio->EndFrame(*this);
  scheduler_.ResumeEndOfFrame();
  StepRemovals();
}

}  // namespace engine
