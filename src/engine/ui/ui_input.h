// The user interface's event system: hit tests over the canvases in drawing order, presses turned into
// pointer calls and clicks, scripted clicks, the renderer's draw list. What a click does is the buttons'.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/core/debug_draw.h"
#include "engine/core/input.h"
#include "engine/core/ref.h"
#include "engine/math/math.h"
#include "engine/ui/rect.h"
#include "engine/ui/text.h"

namespace engine {

class Component;
class Dropdown;
class GameObject;
class World;

/// A component on an element that wants the raw press and release (a shooting pad, a tap target). Derive a
/// component from it too; the nearest object from the hit element up that has one active gets the calls.
class UiPointerReceiver {
 public:
  virtual ~UiPointerReceiver() = default;
  /// At input delivery: a pointer went down on this element.
  virtual void OnPointerDown(const PointerEvent&) {}
  /// At input delivery: the pointer that went down here went up, wherever it is now.
  virtual void OnPointerUp(const PointerEvent&) {}
};

/// One thing to draw, back to front; the renderer draws the list in order.
struct UiDrawItem {
  enum class Kind : uint8_t { Rectangle, Label };
  Kind kind = Kind::Rectangle;
  const GameObject* object = nullptr;  ///< the element (for an open list's rows, the dropdown)
  const Component* source = nullptr;   ///< the image or text it shows (for a list's rows, the dropdown)
  ScreenBox box;                       ///< screen pixels, origin bottom-left
  Color color;                         ///< alpha already multiplied by every canvas group above
  float cornerRadius = 0;              ///< screen pixels (rectangles)
  std::string_view text;               ///< labels; valid until the element's text changes
  float fontSize = 0;                  ///< screen pixels (labels)
  TextAlignment alignment = TextAlignment::middleCenter;
  int row = -1;  ///< the option row of an open dropdown list, else -1
};

/// Every image and label of the live canvases in drawing order (canvas by canvas, parents before
/// children, components in order), then the rows of open dropdown lists on top of everything.
void CollectUiDrawList(World& world, std::vector<UiDrawItem>& out);

/// The topmost element under a screen point that takes pointer events, or null. An open dropdown list
/// covers the whole screen: its dropdown is returned wherever the point is.
GameObject* UiHit(World& world, Vec2 screen);
/// True when a press at this point would land on the user interface rather than the game.
bool PointerOverUi(World& world, Vec2 screen);

/// The world's event system: one per world, owned and installed as the pointer handler by its first
/// active canvas (Canvas::InstalledInput finds it).
class UiInput final : public PointerHandler {
 public:
  /// Room for every finger's press from the start, so that a tap in play allocates nothing.
  explicit UiInput(World& world) : world_(&world) { presses_.reserve(10); }

  /// At input delivery: a press records what it hit and calls its receivers; a move updates the pressed look;
  /// a release calls the receivers and clicks when it is over the same button, dropdown or list row.
  void OnPointer(const PointerEvent& e) override;
  /// See UiHit.
  GameObject* Hit(Vec2 screen) const { return UiHit(*world_, screen); }
  /// See PointerOverUi.
  bool PointerOverUi(Vec2 screen) const { return UiHit(*world_, screen) != nullptr; }
  /// Takes over another input's presses in progress (a canvas hands the input on).
  void TakeOver(UiInput& other);

 private:
  struct Press {
    int id = 0;
    Ref<GameObject> receiver;  // whose UiPointerReceivers got the press
    Ref<Component> clicker;    // the Button or Dropdown a matching release clicks
    Ref<Dropdown> list;        // set when the press landed on an open list
    int row = -1;              // the list row pressed, -1 for outside the rows
  };

  void Down(const PointerEvent& e);
  void Move(const PointerEvent& e);
  void Up(const PointerEvent& e);

  World* world_;
  std::vector<Press> presses_;
};

/// The world's installed event system, or null while no canvas is active.
UiInput* UiInputFor(World& world);

/// A press and a release at the centre of the element at `objectPath`, through the normal hit test, queued
/// together for the next delivery (in the same frame when called from a window's poll). False,
/// with a reason in `error`, when the path is missing or inactive, another element (or an open list) covers
/// that centre, or nothing there takes presses; also false when the press goes out but the button or
/// dropdown it lands on does not respond now.
bool ClickElement(World& world, std::string_view objectPath, std::string& error);

}  // namespace engine
