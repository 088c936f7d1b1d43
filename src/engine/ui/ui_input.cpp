// The canvas walk in drawing order, the hit test, the press-release rule and the draw list.
// Element layout is the rectangles'; the effects of a click are the buttons' and dropdowns'.
#include "engine/ui/ui_input.h"

#include <fmt/core.h>

#include <algorithm>
#include <array>

#include "engine/core/game_object.h"
#include "engine/core/world.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/dropdown.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"

namespace engine {

namespace {

// What the canvas groups above an element leave it, with its placement.
struct Layer {
  RectPlacement place;
  float alpha = 1;
  bool blocks = true;
  bool interactable = true;
};

bool Taking(const Component& c) { return c.Life()->alive && c.IsActiveAndEnabled(); }

// Depth first in drawing order; `visit(object, component, layer)` sees every live component.
template <class F>
void Walk(GameObject& o, const Layer& parent, F& visit) {
  if (!o.ActiveInHierarchy()) return;
  Layer here = parent;
  here.place = Rect::PlaceIn(o, parent.place);
  for (const auto& c : o.Components()) {
    const auto* g = dynamic_cast<const CanvasGroup*>(c.get());
    if (!g || !Taking(*g)) continue;
    here.alpha *= Clamp01(g->alpha);
    here.blocks = here.blocks && g->blocksRaycasts;
    here.interactable = here.interactable && g->interactable;
  }
  for (const auto& c : o.Components()) {
    if (Taking(*c)) visit(o, *c, here);
  }
  for (Transform* child : o.transform().Children()) Walk(child->gameObject(), here, visit);
}

template <class F>
void WalkCanvases(World& world, F visit) {
  for (Canvas* canvas : Canvas::RootCanvases(world)) {
    Layer top;
    top.place = canvas->Placement();
    Walk(canvas->gameObject(), top, visit);
  }
}

// What lies under a screen point: the element, or an open list (and its row) above everything.
struct Target {
  GameObject* element = nullptr;
  Dropdown* list = nullptr;
  int row = -1;
};

Target TargetAt(World& world, Vec2 p) {
  Target t;
  Dropdown* open = nullptr;
  WalkCanvases(world, [&](GameObject& o, Component& c, const Layer& layer) {
    bool takes = false;
    if (const auto* image = dynamic_cast<const Image*>(&c)) {
      takes = image->raycastTarget;
    } else if (const auto* text = dynamic_cast<const Text*>(&c)) {
      takes = text->raycastTarget;
    } else if (auto* dropdown = dynamic_cast<Dropdown*>(&c); dropdown && dropdown->IsOpen()) {
      open = dropdown;
    }
    // Drawn later means on top, so the last element that contains the point wins.
    if (takes && layer.blocks && layer.place.box.Contains(p)) t.element = &o;
  });
  if (open) {
    // An open list sits over everything and catches every press outside its rows, to close it.
    t.element = &open->gameObject();
    t.list = open;
    t.row = open->RowAt(p);
  }
  return t;
}

// The nearest Button or Dropdown from `o` up: the one a click on `o` is for.
Component* ClickerOf(GameObject* o) {
  for (Transform* t = o ? &o->transform() : nullptr; t; t = t->Parent()) {
    for (const auto& c : t->gameObject().Components()) {
      if (!Taking(*c)) continue;
      if (dynamic_cast<Button*>(c.get()) || dynamic_cast<Dropdown*>(c.get())) return c.get();
    }
  }
  return nullptr;
}

// The nearest object from `o` up with an active pointer receiver.
GameObject* ReceiverOf(GameObject* o) {
  for (Transform* t = o ? &o->transform() : nullptr; t; t = t->Parent()) {
    for (const auto& c : t->gameObject().Components()) {
      if (Taking(*c) && dynamic_cast<UiPointerReceiver*>(c.get())) return &t->gameObject();
    }
  }
  return nullptr;
}

template <class F>
void ForEachReceiver(GameObject& o, F f) {
  // Collected first: a receiver may add or remove components while it runs. An object has a few at most;
  // the list goes to the heap only past that.
  constexpr std::size_t kFew = 8;
  std::array<Ref<Component>, kFew> few;
  std::size_t count = 0;
  std::vector<Ref<Component>> more;
  for (const auto& c : o.Components()) {
    if (!Taking(*c) || !dynamic_cast<UiPointerReceiver*>(c.get())) continue;
    if (count < kFew) {
      few[count++] = Ref<Component>(c.get());
    } else {
      more.emplace_back(c.get());
    }
  }
  auto call = [&](const Ref<Component>& r) {
    if (Component* c = r.Get(); c && c->IsActiveAndEnabled()) f(*dynamic_cast<UiPointerReceiver*>(c));
  };
  for (std::size_t i = 0; i < count; ++i) call(few[i]);
  for (const Ref<Component>& r : more) call(r);
}

bool Responds(Component* clicker) {
  if (auto* b = dynamic_cast<Button*>(clicker)) return b->IsInteractable();
  if (auto* d = dynamic_cast<Dropdown*>(clicker)) return d->IsInteractable();
  return false;
}

void Activate(Component* clicker) {
  if (!Responds(clicker)) return;
  if (auto* b = dynamic_cast<Button*>(clicker)) b->Click();
  if (auto* d = dynamic_cast<Dropdown*>(clicker)) d->Show();
}

void ShowPressed(Component* clicker, bool pressed) {
  if (auto* b = dynamic_cast<Button*>(clicker)) b->SetPressed(pressed && b->IsInteractable());
}

std::string Where(Vec2 p) { return fmt::format("({:.1f}, {:.1f})", p.x, p.y); }

}  // namespace

void CollectUiDrawList(World& world, std::vector<UiDrawItem>& out) {
  out.clear();
  // Kept from frame to frame, so that drawing a frame allocates nothing once the lists have grown.
  thread_local std::vector<std::pair<Dropdown*, Layer>> lists;
  lists.clear();
  WalkCanvases(world, [&](GameObject& o, Component& c, const Layer& layer) {
    const float cornerScale = std::min(std::abs(layer.place.scale.x), std::abs(layer.place.scale.y));
    if (const auto* image = dynamic_cast<const Image*>(&c)) {
      UiDrawItem item;
      item.kind = UiDrawItem::Kind::Rectangle;
      item.object = &o;
      item.source = image;
      item.box = layer.place.box;
      item.color = image->color;
      item.color.a *= layer.alpha;
      item.cornerRadius = image->cornerRadius * cornerScale;
      out.push_back(item);
    } else if (const auto* text = dynamic_cast<const Text*>(&c)) {
      UiDrawItem item;
      item.kind = UiDrawItem::Kind::Label;
      item.object = &o;
      item.source = text;
      item.box = layer.place.box;
      item.color = text->color;
      item.color.a *= layer.alpha;
      item.text = text->text;
      item.fontSize = text->fontSize * std::abs(layer.place.scale.y);
      item.alignment = text->alignment;
      out.push_back(item);
    } else if (auto* dropdown = dynamic_cast<Dropdown*>(&c); dropdown && dropdown->IsOpen()) {
      lists.emplace_back(dropdown, layer);
    }
  });
  for (const auto& [dropdown, layer] : lists) {
    for (int i = 0; i < dropdown->RowCount(); ++i) {
      UiDrawItem row;
      row.object = &dropdown->gameObject();
      row.source = dropdown;
      row.row = i;
      row.box = dropdown->RowRect(i);
      row.color = dropdown->rowColor;
      if (i == dropdown->Value()) {
        // The chosen option reads as a slightly darker row.
        row.color.r *= 0.8f;
        row.color.g *= 0.8f;
        row.color.b *= 0.8f;
      }
      row.color.a *= layer.alpha;
      out.push_back(row);
      UiDrawItem label = row;
      label.kind = UiDrawItem::Kind::Label;
      label.color = dropdown->rowTextColor;
      label.color.a *= layer.alpha;
      label.text = dropdown->Options()[static_cast<std::size_t>(i)];
      label.fontSize = dropdown->rowFontSize * std::abs(layer.place.scale.y);
      out.push_back(label);
    }
  }
}

GameObject* UiHit(World& world, Vec2 screen) { return TargetAt(world, screen).element; }

bool PointerOverUi(World& world, Vec2 screen) { return UiHit(world, screen) != nullptr; }

UiInput* UiInputFor(World& world) { return Canvas::InstalledInput(world); }

void UiInput::OnPointer(const PointerEvent& e) {
  switch (e.phase) {
    case PointerPhase::Down:
      Down(e);
      break;
    case PointerPhase::Move:
      Move(e);
      break;
    case PointerPhase::Up:
      Up(e);
      break;
  }
}

void UiInput::TakeOver(UiInput& other) {
  for (Press& p : other.presses_) presses_.push_back(std::move(p));
  other.presses_.clear();
}

void UiInput::Down(const PointerEvent& e) {
  // A finger that went down again without a release: forget the old press.
  std::erase_if(presses_, [&](const Press& p) {
    if (p.id == e.id) ShowPressed(p.clicker.Get(), false);
    return p.id == e.id;
  });
  const Target t = TargetAt(*world_, e.position);
  if (!t.element) return;
  Press press;
  press.id = e.id;
  if (t.list) {
    press.list = t.list;
    press.row = t.row;
  } else {
    press.receiver = ReceiverOf(t.element);
    press.clicker = ClickerOf(t.element);
  }
  presses_.push_back(press);
  if (GameObject* r = press.receiver.Get()) {
    ForEachReceiver(*r, [&e](UiPointerReceiver& x) { x.OnPointerDown(e); });
  }
  ShowPressed(press.clicker.Get(), true);
}

void UiInput::Move(const PointerEvent& e) {
  for (const Press& p : presses_) {
    if (p.id != e.id) continue;
    Component* clicker = p.clicker.Get();
    if (!clicker) continue;
    const Target t = TargetAt(*world_, e.position);
    ShowPressed(clicker, !t.list && ClickerOf(t.element) == clicker);
  }
}

void UiInput::Up(const PointerEvent& e) {
  const auto it =
      std::find_if(presses_.begin(), presses_.end(), [&](const Press& p) { return p.id == e.id; });
  if (it == presses_.end()) return;
  const Press press = *it;
  presses_.erase(it);

  if (GameObject* r = press.receiver.Get()) {
    ForEachReceiver(*r, [&e](UiPointerReceiver& x) { x.OnPointerUp(e); });
  }
  ShowPressed(press.clicker.Get(), false);

  // A click needs the release over what the press landed on; the receivers above may have changed that.
  const Target t = TargetAt(*world_, e.position);
  if (Dropdown* list = press.list.Get()) {
    if (t.list != list || t.row != press.row) return;
    // Outside the rows, or on a dropdown that stopped responding, the click only closes the list.
    if (press.row >= 0 && list->IsInteractable()) {
      list->PickRow(press.row);
    } else {
      list->Hide();
    }
    return;
  }
  Component* clicker = press.clicker.Get();
  if (clicker && !t.list && ClickerOf(t.element) == clicker) Activate(clicker);
}

bool ClickElement(World& world, std::string_view objectPath, std::string& error) {
  error.clear();
  GameObject* o = world.Find(objectPath);
  const std::string_view path = objectPath;
  if (!o) {
    error = fmt::format("no object at {}", path);
    return false;
  }
  if (!o->ActiveInHierarchy()) {
    error = fmt::format("{} is inactive", path);
    return false;
  }
  const Vec2 centre = Rect::AreaOf(*o).Center();
  const Target t = TargetAt(world, centre);
  if (!t.element) {
    error = fmt::format(
        "nothing at the centre {} of {} takes presses (no raycast-target image or text there, a canvas group "
        "that lets presses through, or no active canvas)",
        Where(centre), path);
    return false;
  }
  if (t.list && t.element != o) {
    error = fmt::format("the open list of {} covers the centre {} of {}", t.element->transform().Path(),
                        Where(centre), path);
    return false;
  }
  // A press on a part of the element (a label inside a button) or on another part of the same button counts.
  Component* clicker = ClickerOf(o);
  const bool onIt = t.element == o || t.element->transform().IsChildOf(&o->transform()) ||
                    (clicker && !t.list && ClickerOf(t.element) == clicker);
  if (!onIt) {
    error = fmt::format("{} is covered at its centre {} by {}", path, Where(centre),
                        t.element->transform().Path());
    return false;
  }
  world.input().Queue({PointerPhase::Down, centre, 0});
  world.input().Queue({PointerPhase::Up, centre, 0});
  // The press goes out as a finger's would; a button that ignores it is still worth telling the script.
  Component* pressed = t.list ? nullptr : ClickerOf(t.element);
  if (pressed && !Responds(pressed)) {
    error = pressed->gameObject().transform().Path() +
            " is not interactable now (its own flag or a canvas group above it)";
    return false;
  }
  return true;
}

}  // namespace engine
