// The canvas scale, the search for live canvases and the hand-over of the world's pointer input.
// What a press hits and what it does is the input's (ui_input.cpp).
#include "engine/ui/canvas.h"

#include <algorithm>
#include <cmath>

#include "engine/core/game_object.h"
#include "engine/core/world.h"
#include "engine/ui/ui_input.h"

namespace engine {

namespace {

// Depth first over active objects; `visit` returns true to stop.
template <class F>
bool AnyCanvas(GameObject& o, F& visit) {
  if (!o.ActiveInHierarchy()) return false;
  std::vector<Canvas*> here;
  o.GetComponents(here);
  for (Canvas* c : here) {
    if (visit(*c)) return true;
  }
  for (Transform* child : o.transform().Children()) {
    if (AnyCanvas(child->gameObject(), visit)) return true;
  }
  return false;
}

template <class F>
bool AnyCanvas(World& world, F visit) {
  for (GameObject* root : world.Roots()) {
    if (AnyCanvas(*root, visit)) return true;
  }
  return false;
}

void CollectRoots(GameObject& o, std::vector<Canvas*>& out) {
  if (!o.ActiveInHierarchy()) return;
  std::vector<Canvas*> here;
  o.GetComponents(here);
  for (Canvas* c : here) {
    // A canvas inside another is drawn as part of the outer tree.
    if (c->Live()) {
      out.push_back(c);
      return;
    }
  }
  for (Transform* child : o.transform().Children()) CollectRoots(child->gameObject(), out);
}

}  // namespace

Canvas::Canvas() = default;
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

void Canvas::RootCanvases(World& world, std::vector<Canvas*>& out) {
  out.clear();
  for (GameObject* root : world.Roots()) CollectRoots(*root, out);
  std::stable_sort(out.begin(), out.end(),
                   [](const Canvas* a, const Canvas* b) { return a->sortingOrder < b->sortingOrder; });
}

UiInput* Canvas::InstalledInput(World& world) {
  UiInput* found = nullptr;
  AnyCanvas(world, [&found](Canvas& c) {
    if (c.installed_) found = c.input_.get();
    return found != nullptr;
  });
  return found;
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
  AnyCanvas(world(), [this, &next](Canvas& c) {
    if (&c != this && c.live_) next = &c;
    return next != nullptr;
  });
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
