// A user-interface element's rectangle: anchors in the parent's rectangle, pivot, offset and size in
// reference pixels, and the screen rectangle that follows. The canvas gives the scale; drawing is not here.
#pragma once

#include <string_view>

#include "engine/anim/animatable.h"
#include "engine/core/component.h"
#include "engine/math/math.h"
#include "engine/scene/registry.h"

namespace engine {

class GameObject;

/// An axis-aligned area of the screen in pixels, origin bottom-left, y up.
struct ScreenBox {
  Vec2 min{0, 0};
  Vec2 max{0, 0};

  /// Width and height.
  Vec2 Size() const { return max - min; }
  /// The middle point, where scripted clicks press.
  Vec2 Center() const { return (min + max) * 0.5f; }
  /// True when `p` lies inside or on the edge.
  bool Contains(Vec2 p) const { return p.x >= min.x && p.x <= max.x && p.y >= min.y && p.y <= max.y; }
};

/// Where an element sits, and how many screen pixels one reference pixel of its children spans (the
/// canvas's scale factor times every transform scale on the way down).
struct RectPlacement {
  ScreenBox box;
  Vec2 scale{1, 1};
};

/// The rectangle of one element, laid out in its parent's rectangle (or the whole screen under a canvas).
class Rect : public Component, public Animatable {
 public:
  static void Declare(TypeBuilder<Rect>& t);

  /// The rectangle on the screen now, from the canvas down through every parent's rectangle and scale.
  ScreenBox ScreenRect() const { return AreaOf(gameObject()); }
  /// Moves the pivot to (x, y) reference pixels from the anchors' reference point.
  void SetAnchoredPosition(float x, float y) { anchoredPosition = {x, y}; }
  /// Sets how much bigger than the anchors' span the element is, in reference pixels.
  void SetSizeDelta(float x, float y) { sizeDelta = {x, y}; }

  /// Writes "anchoredPosition.x/y", "sizeDelta.x/y", "anchorMin.x/y", "anchorMax.x/y" or "pivot.x/y".
  bool SetAnimatedFloat(std::string_view property, float value) override;
  /// Reads the same properties.
  bool GetAnimatedFloat(std::string_view property, float& value) const override;

  /// The screen area of any object of a user-interface tree: its rectangle; the parent's area whole for an
  /// object without one; the whole screen for a canvas's own object.
  static ScreenBox AreaOf(const GameObject& object);
  /// The placement of `object` (and the scale its children inherit), from the canvas down.
  static RectPlacement PlacementOf(const GameObject& object);
  /// The placement of `object` inside its parent's placement; the canvas walk calls this top-down.
  static RectPlacement PlaceIn(const GameObject& object, const RectPlacement& parent);

  // Scene data, in reference pixels where they are lengths.
  Vec2 anchorMin{0.5f, 0.5f};
  Vec2 anchorMax{0.5f, 0.5f};
  Vec2 pivot{0.5f, 0.5f};
  Vec2 anchoredPosition{0, 0};
  Vec2 sizeDelta{100, 100};
};

}  // namespace engine
