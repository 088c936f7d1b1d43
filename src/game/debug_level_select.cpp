// Listing the level scenes in the dropdown and loading the one picked.
// Which scene is a level is the scene list's layout: index 0 is the loader.
#include "game/debug_level_select.h"

#include "engine/core/world.h"
#include "engine/scene/registry.h"
#include "engine/scene/scene_list.h"
#include "engine/ui/dropdown.h"

namespace railshot {

void DebugLevelSelect::Declare(engine::TypeBuilder<DebugLevelSelect>& t) {
  t.RS_FIELD(_dropdown).Required("the level select lists the levels in it");
}

std::string DebugLevelSelect::GetSceneName(const engine::World& world, int index) {
  const std::string& name = world.Scenes().Name(index);
  return name.empty() ? "Scene " + std::to_string(index) : name;
}

void DebugLevelSelect::CreateList() {
  _dropdown->ClearOptions();
  std::vector<std::string> labels;
  // The last scene of the list is not offered.
  for (int i = 1; i <= world().Scenes().Count() - 2; ++i) labels.push_back(GetSceneName(world(), i));
  _dropdown->AddOptions(labels);
}

void DebugLevelSelect::Start() {
  CreateList();
  _dropdown->SetValue(world().CurrentSceneIndex() - 1);
  Subscribe<&DebugLevelSelect::OnValueChanged>(*_dropdown, _dropdown->OnValueChanged);
}

void DebugLevelSelect::OnValueChanged(int option) { world().LoadScene(option + 1); }

}  // namespace railshot
