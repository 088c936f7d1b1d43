// The tutorial's course: when it runs, when the shoot point shows and over what, and when it ends.
// The forced shot is the character's; the freeze and the speed-up after shots are the time control's.
#include "ui/tutorial.h"

#include <string>

#include "camera/player_cam.h"
#include "encounters/action.h"
#include "encounters/action_controller.h"
#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "engine/core/world.h"
#include "engine/render/camera.h"
#include "engine/scene/field_traits.h"
#include "engine/scene/registry.h"
#include "engine/ui/rect.h"
#include "game/key_save.h"
#include "sound/sound_manager.h"
#include "ui/tutorial_shoot_point.h"

namespace railshot {

namespace {

constexpr double kShowDelaySeconds = 0.5;

// The shoot point goes over the target of each encounter by the encounter's place in the run, so every
// encounter the level holds needs its own target.
void CheckTargets(const std::vector<const engine::Component*>& components, engine::Validation& v) {
  int encounters = 0;
  std::vector<const Tutorial*> tutorials;
  for (const engine::Component* c : components) {
    if (dynamic_cast<const Actions::Action*>(c)) ++encounters;
    if (const auto* t = dynamic_cast<const Tutorial*>(c)) tutorials.push_back(t);
  }
  for (const Tutorial* t : tutorials) {
    const int targets = static_cast<int>(t->ActionTargets().size());
    if (targets != encounters) {
      v.Error(*t, "_actionTargets",
              "holds " + std::to_string(targets) + " targets for the scene's " + std::to_string(encounters) +
                  " encounters: the tutorial needs one target per encounter, in the order they come");
    }
  }
}

}  // namespace

void Tutorial::Declare(engine::TypeBuilder<Tutorial>& t) {
  t.RS_FIELD(_tutorialPanel)
      .Required("the tutorial shows it while it runs")
      .RS_FIELD(_shootPanel)
      .Required("the tutorial shows it over each encounter's target")
      .RS_FIELD(_actionTargets)
      .Required("the shoot point goes over it")
      .RS_RUNTIME(_curActionTarget)
      .RS_RUNTIME(_level)
      .RS_RUNTIME(_shootShown)
      .Computed("_active", "bool", [](const Tutorial&) { return Tutorial::Active(); })
      .RS_OP(OnShootClick)
      .Check([](const Tutorial& tu, engine::Validation& v) {
        if (!tu._shootPanel->gameObject().GetComponent<engine::Rect>())
          v.Error(tu, "_shootPanel", "needs a UI.Rect: it is placed on the screen over its target");
      })
      .SceneCheck(CheckTargets)
      .NeedsInScene<PlayerCam>("the shoot point is placed as the game camera sees its target")
      .NeedsInScene<Actions::ActionController>("the tutorial follows the encounters");
}

void Tutorial::Start() {
  _level = KeySave::GetInt(KeySave::level);
  if (_level > 1) {
    // A tutorial of an earlier round may not leave its flag behind in this one.
    _active = false;
    world().Destroy(this);
    return;
  }
  _instance = this;
  _active = true;
  _tutorialPanel->SetActive(true);
  actions_.Add<&Tutorial::OnStartAction>(Actions::ActionController::OnStartAction, this);
  actions_.Add<&Tutorial::OnEndAction>(Actions::ActionController::OnEndAction, this);
  world().trace().Event("tutorial.start", [&](auto& j) { j["level"] = _level; });
}

void Tutorial::OnDestroy() {
  actions_.Clear();
  if (_instance.Unchecked() == this) _active = false;
}

void Tutorial::OnStartAction(Actions::Action*) { showing_ = StartRoutine(ShowShootPanelDelay()); }

engine::Routine Tutorial::ShowShootPanelDelay() {
  co_await engine::WaitRealSeconds(kShowDelaySeconds);
  // An encounter beyond the level's list of targets (one started twice) has nothing to point at.
  if (_curActionTarget < 0 || _curActionTarget >= static_cast<int>(_actionTargets.size())) co_return;
  const engine::Transform* target = _actionTargets[_curActionTarget].Get();
  if (!target) co_return;
  _shootShown = true;
  engine::Vec2 screen{0, 0};
  const bool inFront = PlaceShootPanel(screen);
  world().trace().Event("tutorial.point", [&](auto& j) {
    j["target"] = engine::TracePath(target);
    j["screen"] = inFront ? std::optional(screen) : std::nullopt;
  });
  if (SoundManager* sound = SoundManager::Instance()) sound->PlayTip();
}

void Tutorial::LateUpdate(const engine::Frame&) {
  if (!_shootShown) return;
  engine::Vec2 screen;
  PlaceShootPanel(screen);
}

bool Tutorial::PlaceShootPanel(engine::Vec2& screen) {
  engine::GameObject& panel = _shootPanel->gameObject();
  const engine::Transform* target = _curActionTarget < static_cast<int>(_actionTargets.size())
                                        ? _actionTargets[_curActionTarget].Get()
                                        : nullptr;
  const engine::Camera* camera = PlayerCam::Camera();
  if (!target || !camera) {
    panel.SetActive(false);
    return false;
  }
  const engine::Vec3 p = camera->WorldToScreenPoint(target->Position());
  // A target behind the camera projects to a mirrored point: nothing would be there to tap.
  if (p.z <= 0) {
    panel.SetActive(false);
    return false;
  }
  screen = {p.x, p.y};
  engine::Rect* rect = panel.GetComponent<engine::Rect>();
  const engine::Transform* parent = _shootPanel->Parent();
  engine::RectPlacement outer;
  outer.box.max = world().window().Size();
  if (parent) outer = engine::Rect::PlacementOf(parent->gameObject());
  // The anchored position that puts the pivot on the screen point, in the parent's reference pixels.
  const engine::Vec2 size = outer.box.Size();
  const engine::Vec2 cornerMin = outer.box.min + rect->anchorMin * size;
  const engine::Vec2 cornerMax = outer.box.min + rect->anchorMax * size;
  const engine::Vec2 reference = cornerMin + (cornerMax - cornerMin) * rect->pivot;
  const engine::Vec2 offset = (screen - reference) / outer.scale;
  rect->SetAnchoredPosition(offset.x, offset.y);
  panel.SetActive(true);
  return true;
}

void Tutorial::OnShootClick() {
  _shootShown = false;
  if (_level == 0 && _curActionTarget == 1) Disable();
}

void Tutorial::OnEndAction(Actions::Action*) {
  const int previous = _curActionTarget;
  _curActionTarget = previous + 1;
  // The encounter's shoot point goes with it, and one still waiting to show never does.
  StopRoutine(showing_);
  HideShootPanel();
  if (previous == 0 && _level == 1) Disable();
}

const TutorialShootPoint* Tutorial::ShownShootPoint() const {
  if (!_shootShown || !_shootPanel || !_shootPanel->gameObject().ActiveInHierarchy()) return nullptr;
  return _shootPanel->gameObject().GetComponentInChildren<TutorialShootPoint>();
}

void Tutorial::HideShootPanel() {
  _shootShown = false;
  if (_shootPanel) _shootPanel->gameObject().SetActive(false);
}

void Tutorial::Disable() {
  if (!_active) return;  // ended already (OnShootClick may also come from a scene binding)
  _active = false;
  actions_.Clear();
  if (_tutorialPanel) _tutorialPanel->SetActive(false);
  world().trace().Event("tutorial.end", [&](auto& j) {
    j["level"] = _level;
    j["encounter"] = _curActionTarget;
  });
}

}  // namespace railshot
