// Dropdown options and value, its notifications, and the layout of the open list's rows.
// Presses that open the list, pick a row or close it arrive from the pointer input.
#include "engine/ui/dropdown.h"

#include <algorithm>

#include "engine/core/game_object.h"
#include "engine/core/world.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/text.h"

namespace engine {

void Dropdown::Declare(TypeBuilder<Dropdown>& t) {
  t.RS_FIELD(options)
      .RS_FIELD(value)
      .RS_FIELD(interactable)
      .RS_FIELD(onValueChanged)
      .RS_FIELD(captionText)
      .RS_FIELD(rowColor)
      .RS_FIELD(rowTextColor)
      .RS_FIELD(rowFontSize)
      .Positive()
      .Computed("open", "bool", [](const Dropdown& d) { return d.IsOpen(); })
      .RS_OP(SetValue)
      .RS_OP(SetValueWithoutNotify)
      .RS_OP(ClearOptions)
      .RS_OP(Show)
      .RS_OP(Hide)
      .Check([](const Dropdown& d, Validation& v) {
        const int n = static_cast<int>(d.options.size());
        // An empty list accepts only 0, the value ClearOptions leaves behind; with three options,
        // 0 to 2 pass.
        if (n > 0 ? (d.value < 0 || d.value >= n) : d.value != 0) {
          v.Error(d, "value",
                  "the value " + std::to_string(d.value) + " names no option (there are " +
                      std::to_string(n) + ")");
        }
        if (!HasPressableGraphic(d.gameObject())) {
          v.Error(d, "options",
                  "the dropdown has no UI.Image (or UI.Text) with raycastTarget on its object or below, so "
                  "nothing can open it");
        }
      });
}

void Dropdown::ClearOptions() {
  options.clear();
  value = 0;
  RefreshShownValue();
}

// The chosen index stays as it is and nothing is notified, but the caption may change: value 0 on
// an empty list shows nothing until the first label arrives.
void Dropdown::AddOptions(std::vector<std::string> labels) {
  options.insert(options.end(), std::make_move_iterator(labels.begin()),
                 std::make_move_iterator(labels.end()));
  RefreshShownValue();
}

void Dropdown::SetValue(int index) { Choose(index, true); }

void Dropdown::SetValueWithoutNotify(int index) { Choose(index, false); }

void Dropdown::Choose(int index, bool notify) {
  if (options.empty()) return;
  // The clamp needs the empty check above, since its upper bound would otherwise be -1. It runs
  // before the comparison, so with three options and value 2, asking for 9 becomes 2 and notifies
  // nobody.
  index = std::clamp(index, 0, static_cast<int>(options.size()) - 1);
  if (index == value) return;
  value = index;
  RefreshShownValue();
  if (!notify) return;
  InvokeBindings(onValueChanged, *this);
  // Reads the field again after the bindings have run, so if one of them chose another option, the
  // event carries that newer value.
  OnValueChanged.Raise(value);
}

void Dropdown::RefreshShownValue() {
  if (!captionText) return;
  const bool valid = value >= 0 && value < static_cast<int>(options.size());
  captionText->SetText(valid ? options[static_cast<std::size_t>(value)] : std::string());
}

bool Dropdown::IsInteractable() const {
  return interactable && IsActiveAndEnabled() && CanvasGroup::EffectiveInteractable(gameObject());
}

// For three rows 40 high under a box from y 100 to 140, the list would end at 100 - 120 = -20; its
// top at 260 fits a 960 high screen, so it goes above.
bool Dropdown::ListBelow(const ScreenBox& self, float rowHeight) const {
  const float length = rowHeight * static_cast<float>(options.size());
  if (self.min.y - length >= 0) return true;
  const float screenTop = world().window().Size().y;
  return self.max.y + length > screenTop;  // fits neither way: keep it below, where lists are looked for
}

ScreenBox Dropdown::RowRect(int row) const {
  const ScreenBox self = Rect::AreaOf(gameObject());
  const float h = self.Size().y;
  ScreenBox r;
  r.min.x = self.min.x;
  r.max.x = self.max.x;
  if (ListBelow(self, h)) {
    r.max.y = self.min.y - h * static_cast<float>(row);
  } else {
    // Row 0 stays topmost here too: with that same box, row 0 spans 220 to 260 and row 2 spans 140
    // to 180, touching the dropdown.
    r.max.y = self.max.y + h * static_cast<float>(static_cast<int>(options.size()) - row);
  }
  r.min.y = r.max.y - h;
  return r;
}

// A closed list has no rows and gives -1. Boxes include their edges, so a point on a shared edge
// belongs to the upper row.
int Dropdown::RowAt(Vec2 screen) const {
  for (int i = 0; i < RowCount(); ++i) {
    if (RowRect(i).Contains(screen)) return i;
  }
  return -1;
}

void Dropdown::PickRow(int row) {
  // Closing comes first, so handlers run by SetValue see a closed list and may open it again.
  Hide();
  SetValue(row);
}

}  // namespace engine
