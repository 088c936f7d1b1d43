// A debugging dropdown that jumps to any level: it lists the level scenes and loads the one picked.
// The dropdown itself is the user interface's; the scene list is the world's.
#pragma once

#include <string>

#include "engine/core/component.h"
#include "engine/scene/declare.h"

namespace engine {
class Dropdown;
class World;
}  // namespace engine

namespace railshot {

/// Fills a dropdown with the levels and loads the picked one.
class DebugLevelSelect : public engine::Component {
 public:
  static void Declare(engine::TypeBuilder<DebugLevelSelect>& t);

  /// Before the first frame: fills the list, selects the current level, then listens for picks.
  void Start() override;

 private:
  void CreateList();
  void OnValueChanged(int option);
  static std::string GetSceneName(const engine::World& world, int index);

  engine::Ref<engine::Dropdown> _dropdown;
};

}  // namespace railshot
