// Opening, closing and delayed opening of a screen; the interactable flag follows the animations' ends.
// Delays are counted by the invoker in real time.
#include "ui/animated_ui_panel.h"

#include "engine/anim/animator.h"
#include "engine/core/world.h"
#include "engine/scene/registry.h"
#include "engine/ui/canvas_group.h"
#include "ui/invoker.h"

namespace railshot {

void AnimatedUIPanel::Declare(engine::TypeBuilder<AnimatedUIPanel>& t) {
  t.RS_RUNTIME(_animator)
      .RS_RUNTIME(_canvasGroup)
      .Op("Open", static_cast<void (AnimatedUIPanel::*)()>(&AnimatedUIPanel::Open))
      .Op("Open", static_cast<void (AnimatedUIPanel::*)(float)>(&AnimatedUIPanel::Open))
      .RS_OP(Close)
      .RS_OP(OnAnimationOpen)
      .RS_OP(OnAnimationClose)
      .Check([](const AnimatedUIPanel& p, engine::Validation& v) {
        if (!p.gameObject().GetComponent<engine::Animator>())
          v.Error(p, "", "a screen needs an Animator on its object");
        if (!p.gameObject().GetComponent<engine::CanvasGroup>()) {
          v.Error(p, "", "a screen needs a UI.CanvasGroup on its object");
        }
      });
}

void AnimatedUIPanel::Awake() {
  _animator = GetComponent<engine::Animator>();
  _canvasGroup = GetComponent<engine::CanvasGroup>();
}

void AnimatedUIPanel::Open() {
  world().trace().Event("ui.open", [this](auto& j) { j["panel"] = engine::TracePath(transform()); });
  gameObject().SetActive(true);
  // A screen closed before (or still closing) would come back faded out and never respond: it opens again.
  _animator->PlayDefaultState();
}

void AnimatedUIPanel::Open(float delay) {
  Invoker::InvokeDelayed(world(), Invokable::Bind<&AnimatedUIPanel::OpenNow>(this), delay);
}

void AnimatedUIPanel::Close() {
  world().trace().Event("ui.close", [this](auto& j) { j["panel"] = engine::TracePath(transform()); });
  _canvasGroup->SetInteractable(false);
  _animator->Play("Close");
}

void AnimatedUIPanel::OnAnimationOpen() { _canvasGroup->SetInteractable(true); }

void AnimatedUIPanel::OnAnimationClose() { gameObject().SetActive(false); }

}  // namespace railshot
