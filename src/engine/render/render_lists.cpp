// Which list each drawing class joins, and the world's slot for the lists.
// The order the lists keep is the core's (component_list); reading them is the frame builder's.
#include "engine/render/render_lists.h"

#include "engine/core/world.h"
#include "engine/render/camera.h"
#include "engine/render/light.h"
#include "engine/render/object_renderer.h"
#include "engine/render/render_settings.h"

namespace engine {

namespace {

const char kKey = 0;

template <class T>
TypedComponentList<T>& ListOf(RenderLists& lists);
template <>
TypedComponentList<ObjectRenderer>& ListOf(RenderLists& lists) {
  return lists.renderers;
}
template <>
TypedComponentList<Camera>& ListOf(RenderLists& lists) {
  return lists.cameras;
}
template <>
TypedComponentList<RenderSettings>& ListOf(RenderLists& lists) {
  return lists.settings;
}
template <>
TypedComponentList<Light>& ListOf(RenderLists& lists) {
  return lists.lights;
}

}  // namespace

RenderLists& RenderLists::Of(World& world) { return world.Extension<RenderLists>(&kKey); }

template <class T>
const ListMembership* RenderLists::Membership() {
  static const ListMembership membership{
      [](Component& c) { ListOf<T>(Of(c.world())).Add(static_cast<T&>(c)); },
      [](Component& c) { ListOf<T>(Of(c.world())).Remove(static_cast<T&>(c)); },
  };
  return &membership;
}

template const ListMembership* RenderLists::Membership<ObjectRenderer>();
template const ListMembership* RenderLists::Membership<Camera>();
template const ListMembership* RenderLists::Membership<RenderSettings>();
template const ListMembership* RenderLists::Membership<Light>();

}  // namespace engine
