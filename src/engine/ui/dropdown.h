// A dropdown: its options, the chosen value, the value-changed bindings and event, and the open list of
// option rows (their screen rectangles) while it is shown. Which press opens or picks is the input's.
#pragma once

#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/debug_draw.h"
#include "engine/core/event.h"
#include "engine/core/ref.h"
#include "engine/scene/binding.h"
#include "engine/scene/registry.h"
#include "engine/ui/rect.h"

namespace engine {

class Text;

/// A choice among labelled options; a click opens a list of rows under (or over) it, a click on a row picks.
class Dropdown : public Component {
 public:
  static void Declare(TypeBuilder<Dropdown>& t);

  /// When created: shows the chosen option in captionText.
  void Awake() override { RefreshShownValue(); }
  /// When disabled: closes the list.
  void OnDisable() override { open_ = false; }

  /// Removes every option; the value goes back to 0 without notice.
  void ClearOptions();
  /// Appends options in order.
  void AddOptions(std::vector<std::string> labels);
  /// Chooses an option (clamped to the list); when that changes the value, calls onValueChanged and raises
  /// OnValueChanged. Does nothing without options.
  void SetValue(int index);
  /// Chooses an option without calling or raising anything.
  void SetValueWithoutNotify(int index);
  /// The option labels, in order.
  const std::vector<std::string>& Options() const { return options; }
  /// The index of the chosen option.
  int Value() const { return value; }
  /// Writes the chosen option's label into captionText, if there is one.
  void RefreshShownValue();
  /// True when its own flag and every canvas group above allow it, and it is active and enabled.
  bool IsInteractable() const;

  /// Opens the list of option rows.
  void Show() { open_ = IsActiveAndEnabled(); }
  /// Closes the list.
  void Hide() { open_ = false; }
  /// True while the list of option rows is shown.
  bool IsOpen() const { return open_; }
  /// Number of rows of the open list (0 while closed).
  int RowCount() const { return open_ ? static_cast<int>(options.size()) : 0; }
  /// The screen rectangle of row `row` (0 at the top): each as big as the dropdown, stacked below it, or
  /// above it when the list would leave the bottom of the screen and fits above.
  ScreenBox RowRect(int row) const;
  /// The row under a screen point, or -1.
  int RowAt(Vec2 screen) const;
  /// A click on a row: closes the list, then SetValue(row).
  void PickRow(int row);

  /// Raised with the new value after the onValueChanged bindings whenever SetValue changes it.
  Event<int> OnValueChanged;

  // Scene data.
  std::vector<std::string> options;
  int value = 0;
  bool interactable = true;
  std::vector<Binding> onValueChanged;
  Ref<Text> captionText;                   ///< shows the chosen option; optional
  Color rowColor{0.95f, 0.95f, 0.95f, 1};  ///< the open list's row background
  Color rowTextColor{0.1f, 0.1f, 0.12f, 1};
  float rowFontSize = 32;  ///< reference pixels

 private:
  void Choose(int index, bool notify);
  bool ListBelow(const ScreenBox& self, float rowHeight) const;

  bool open_ = false;
};

}  // namespace engine
