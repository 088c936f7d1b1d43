// The canvas scale, the search for live canvases and the hand-over of the world's pointer input.
// What a press hits and what it does is the input's (ui_input.cpp).
#include "engine/ui/canvas.h"

#include <algorithm>
#include <cmath>

#include "engine/core/component_list.h"
#include "engine/core/game_object.h"
#include "engine/core/world.h"
#include "engine/ui/ui_input.h"

namespace engine {

namespace {

const char kKey = 0;

// The world's active, enabled canvases in hierarchy order, and the storage of the root canvases' order.
struct Canvases final : WorldExtension {
  // The roots are gathered for every tap: room for a screen's worth from the start.
  Canvases() { roots.reserve(16); }
  TypedComponentList<Canvas> live;
  std::vector<Canvas*> roots;
};

Canvases& CanvasesOf(World& world) { return world.Extension<Canvases>(&kKey); }

const ListMembership kMembership{
    [](Component& c) { CanvasesOf(c.world()).live.Add(static_cast<Canvas&>(c)); },
    [](Component& c) { CanvasesOf(c.world()).live.Remove(static_cast<Canvas&>(c)); },
};

// True when `o` and every object above it are active now. While an object's subtree is being deactivated its
// children still read active for a moment; a canvas among them takes no input on the way.
bool ActiveUpward(const GameObject& o) {
  for (const Transform* t = &o.transform(); t; t = t->Parent()) {
    if (!t->gameObject().ActiveInHierarchy()) return false;
  }
  return true;
}

}  // namespace

Canvas::Canvas() { SetListMembership(&kMembership); }
Canvas::~Canvas() = default;

void Canvas::Declare(TypeBuilder<Canvas>& t) {
  t.RS_FIELD(referenceSize)
      .Positive()
      // 0 follows the width, 1 the height.
      .RS_FIELD(matchWidthOrHeight)
      .Range(0, 1)
      .RS_FIELD(sortingOrder);
}

Vec2 Canvas::ScreenSize() const { return world().window().Size(); }

float Canvas::ScaleFactor() const {
  const Vec2 screen = ScreenSize();
  if (!(referenceSize.x > 0 && referenceSize.y > 0 && screen.x > 0 && screen.y > 0)) return 1;
  // Blending the logarithms keeps a screen twice as wide and half as high at scale 1 for a match of 0.5.
  const float logWidth = std::log2(screen.x / referenceSize.x);
  const float logHeight = std::log2(screen.y / referenceSize.y);
  return std::exp2(LerpUnclamped(logWidth, logHeight, Clamp01(matchWidthOrHeight)));
}

void Canvas::RootCanvases(World& world, std::vector<Canvas*>& out) { out = RootCanvases(world); }

const std::vector<Canvas*>& Canvas::RootCanvases(World& world) {
  Canvases& canvases = CanvasesOf(world);
  std::vector<Canvas*>& out = canvases.roots;
  out.clear();
  // In hierarchy order a canvas inside another comes after it and before anything outside it, so only the
  // last root taken can hold it. A second canvas on the root's own object is inside it too.
  const Transform* lastRoot = nullptr;
  for (Canvas* c : canvases.live.Items()) {
    if (!c->live_ || (lastRoot && c->transform().IsChildOf(lastRoot))) continue;
    out.push_back(c);
    lastRoot = &c->transform();
  }
  // Stable, and in place: there are only a few.
  for (std::size_t i = 1; i < out.size(); ++i) {
    Canvas* c = out[i];
    std::size_t j = i;
    for (; j > 0 && out[j - 1]->sortingOrder > c->sortingOrder; --j) out[j] = out[j - 1];
    out[j] = c;
  }
  return out;
}

UiInput* Canvas::InstalledInput(World& world) {
  for (Canvas* c : CanvasesOf(world).live.Items()) {
    if (c->installed_ && ActiveUpward(c->gameObject())) return c->input_.get();
  }
  return nullptr;
}

void Canvas::OnEnable() {
  live_ = true;
  if (!InstalledInput(world())) Install(nullptr);
}

void Canvas::OnDisable() {
  live_ = false;
  if (!installed_) return;
  installed_ = false;
  Canvas* next = nullptr;
  for (Canvas* c : CanvasesOf(world()).live.Items()) {
    if (c != this && c->live_ && ActiveUpward(c->gameObject())) {
      next = c;
      break;
    }
  }
  if (next) {
    next->Install(input_.get());
  } else {
    world().SetPointerHandler(nullptr);
  }
}

void Canvas::Install(UiInput* takeOverFrom) {
  if (!input_) input_ = std::make_unique<UiInput>(world());
  if (takeOverFrom) input_->TakeOver(*takeOverFrom);
  world().SetPointerHandler(input_.get());
  installed_ = true;
}

}  // namespace engine
