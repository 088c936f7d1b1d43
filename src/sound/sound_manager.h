// The game's sound effects, one operation per sound. Each play is announced in the trace with the sound's
// name and where it plays; the clips, sources and the mixer behind them are still to come, so for now the
// game is silent.
#pragma once

#include <optional>
#include <string_view>

#include "engine/core/component.h"
#include "engine/core/transform.h"
#include "engine/math/math.h"
#include "engine/scene/declare.h"

namespace railshot {

/// Plays the game's sounds; a singleton.
class SoundManager : public engine::Component {
 public:
  static void Declare(engine::TypeBuilder<SoundManager>& t);

  /// The sound object, or null in a scene without one (nothing is then heard).
  static SoundManager* Instance() { return instance_.Get(); }
  /// When created: becomes the instance.
  void Awake() override { instance_ = this; }

  /// A shot of the character's, from the weapon at `source`.
  void PlayShot(const engine::Transform& source);
  /// An enemy's shot, from its weapon at `source`.
  void PlayEnemyShot(const engine::Transform& source);
  /// An explosion at `point`.
  void PlayExplosion(engine::Vec3 point);
  /// Breaking glass at `point`.
  void PlayGlassBreak(engine::Vec3 point);
  /// The tutorial's tip, as its shoot point shows.
  void PlayTip();

 private:
  void Play(std::string_view sound, std::optional<engine::Vec3> position);

  static inline engine::Ref<SoundManager> instance_;
};

}  // namespace railshot
