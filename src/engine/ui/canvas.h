// The root of a user-interface tree: the screen it spans, the scale from reference pixels, and the world's
// one pointer input, which the first active canvas owns. Elements, hit tests and drawing live elsewhere.
#pragma once

#include <memory>
#include <vector>

#include "engine/core/component.h"
#include "engine/math/math.h"
#include "engine/scene/registry.h"
#include "engine/ui/rect.h"

namespace engine {

class UiInput;
class World;

/// A screen-space canvas: its elements are laid out in reference pixels and drawn in hierarchy order.
class Canvas : public Component {
 public:
  Canvas();
  ~Canvas() override;
  static void Declare(TypeBuilder<Canvas>& t);

  /// When enabled: when no other canvas holds the pointer input, installs its own. (It has joined the
  /// world's canvases just before.)
  void OnEnable() override;
  /// When disabled: leaves; hands the pointer input (and presses in progress) to another active canvas, if
  /// any.
  void OnDisable() override;

  /// The screen in pixels (the window's size).
  Vec2 ScreenSize() const;
  /// Screen pixels per reference pixel: width and height ratios blended in log space by matchWidthOrHeight.
  float ScaleFactor() const;
  /// The whole screen, with the scale factor for the elements below.
  RectPlacement Placement() const { return {{{0, 0}, ScreenSize()}, Vec2(ScaleFactor())}; }
  /// True between OnEnable and OnDisable.
  bool Live() const { return live_; }
  /// True while this canvas's input is the world's pointer handler.
  bool HoldsInput() const { return installed_; }

  /// The live canvases that are not inside another one, in drawing order: by sortingOrder, then hierarchy.
  static void RootCanvases(World& world, std::vector<Canvas*>& out);
  /// The same in storage of the world's, valid until the next call for the same world.
  static const std::vector<Canvas*>& RootCanvases(World& world);
  /// The world's installed pointer input, or null while no canvas is active.
  static UiInput* InstalledInput(World& world);

  // Scene data.
  Vec2 referenceSize{540, 960};
  float matchWidthOrHeight = 0.5f;
  int sortingOrder = 0;

 private:
  void Install(UiInput* takeOverFrom);

  std::unique_ptr<UiInput> input_;
  bool live_ = false;
  bool installed_ = false;
};

}  // namespace engine
