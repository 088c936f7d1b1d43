// Layout of element rectangles: anchors, pivot, offsets and transform scale down from the canvas.
// Which elements are drawn or take presses is the canvas walk's business (ui_input.cpp).
#include "engine/ui/rect.h"

#include <vector>

#include "engine/core/game_object.h"
#include "engine/core/world.h"
#include "engine/ui/canvas.h"

namespace engine {

void Rect::Declare(TypeBuilder<Rect>& t) {
  t.RS_FIELD(anchorMin)
      .RS_FIELD(anchorMax)
      .RS_FIELD(pivot)
      .RS_FIELD(anchoredPosition)
      .RS_FIELD(sizeDelta)
      .RS_OP(SetAnchoredPosition)
      .RS_OP(SetSizeDelta)
      .Check([](const Rect& r, Validation& v) {
        if (r.anchorMin.x > r.anchorMax.x || r.anchorMin.y > r.anchorMax.y) {
          v.Error(r, "anchorMin", "anchorMin must not lie right of or above anchorMax");
        }
      });
}

namespace {

// The float behind an animated property name, const or not as the rectangle is.
template <class R>
auto* PropertyOf(R& r, std::string_view property) {
  using Out = decltype(&r.pivot.x);
  const std::size_t dot = property.rfind('.');
  if (dot == std::string_view::npos || dot + 2 != property.size()) return Out{nullptr};
  const std::string_view name = property.substr(0, dot);
  const char axis = property.back();
  if (axis != 'x' && axis != 'y') return Out{nullptr};
  decltype(&r.pivot) v = nullptr;
  if (name == "anchoredPosition") {
    v = &r.anchoredPosition;
  } else if (name == "sizeDelta") {
    v = &r.sizeDelta;
  } else if (name == "anchorMin") {
    v = &r.anchorMin;
  } else if (name == "anchorMax") {
    v = &r.anchorMax;
  } else if (name == "pivot") {
    v = &r.pivot;
  } else {
    return Out{nullptr};
  }
  return axis == 'x' ? &v->x : &v->y;
}

}  // namespace

bool Rect::SetAnimatedFloat(std::string_view property, float value) {
  float* p = PropertyOf(*this, property);
  if (!p) return false;
  *p = value;
  return true;
}

bool Rect::GetAnimatedFloat(std::string_view property, float& value) const {
  const float* p = PropertyOf(*this, property);
  if (!p) return false;
  value = *p;
  return true;
}

RectPlacement Rect::PlaceIn(const GameObject& object, const RectPlacement& parent) {
  // Every canvas spans the screen, whatever lies above it.
  if (const Canvas* canvas = object.GetComponent<Canvas>()) return canvas->Placement();

  // An object without a rectangle fills its parent's: anchored at both corners, no offsets.
  Vec2 aMin{0, 0}, aMax{1, 1}, piv{0.5f, 0.5f}, offset{0, 0}, delta{0, 0};
  if (const Rect* r = object.GetComponent<Rect>()) {
    aMin = r->anchorMin;
    aMax = r->anchorMax;
    piv = r->pivot;
    offset = r->anchoredPosition;
    delta = r->sizeDelta;
  }
  const Vec3 local = object.transform().LocalScale();
  const Vec2 ownScale{local.x, local.y};

  const Vec2 parentSize = parent.box.Size();
  const Vec2 cornerMin = parent.box.min + aMin * parentSize;
  const Vec2 cornerMax = parent.box.min + aMax * parentSize;
  // Offsets are written in the parent's reference pixels; the element's own scale acts about its pivot.
  const Vec2 size = (cornerMax - cornerMin + delta * parent.scale) * ownScale;
  const Vec2 pivotAt = cornerMin + (cornerMax - cornerMin) * piv + offset * parent.scale;
  const Vec2 a = pivotAt - piv * size;
  const Vec2 b = a + size;

  RectPlacement out;
  out.box.min = glm::min(a, b);  // a negative scale mirrors the rectangle; the area stays the same
  out.box.max = glm::max(a, b);
  out.scale = parent.scale * ownScale;
  return out;
}

RectPlacement Rect::PlacementOf(const GameObject& object) {
  // Laid out from the canvas (or the root) inwards; the chain up to it is walked by recursion rather than
  // gathered in a list, so that placing an element each frame allocates nothing.
  const Transform& t = object.transform();
  RectPlacement outer;
  if (object.GetComponent<Canvas>() || !t.Parent()) {
    // Outside any canvas an element is laid out on the bare screen at reference scale 1.
    outer.box.max = object.world().window().Size();
  } else {
    outer = PlacementOf(t.Parent()->gameObject());
  }
  return PlaceIn(object, outer);
}

ScreenBox Rect::AreaOf(const GameObject& object) { return PlacementOf(object).box; }

}  // namespace engine
