// The world's drawing members in hierarchy order: renderers, cameras, render settings and lights, filed as
// they are enabled and disabled (ListMembership), so that a frame reads them without searching the scene.
// What each one draws or means is its own; the frame's use of them is the frame builder's.
#pragma once

#include "engine/core/component_list.h"
#include "engine/core/world_extension.h"

namespace engine {

class Camera;
class Light;
class ObjectRenderer;
class RenderSettings;
class World;

/// One world's active, enabled drawing components.
class RenderLists final : public WorldExtension {
 public:
  /// The lists of `world`, made on first use.
  static RenderLists& Of(World& world);

  /// How the components of T join and leave their list here (T is one of the four member classes).
  template <class T>
  static const ListMembership* Membership();

  TypedComponentList<ObjectRenderer> renderers;
  TypedComponentList<Camera> cameras;
  TypedComponentList<RenderSettings> settings;
  TypedComponentList<Light> lights;
};

}  // namespace engine
