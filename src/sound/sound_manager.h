// The game's sound effects: a table of sounds, each a few alternative clips and the source that plays them,
// and one operation per sound. The sound object outlives level loads; the mixer's effects are the
// SoundController's, mixing and the voices the engine's sound layer's.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "engine/audio/audio_source.h"
#include "engine/audio/clip_bank.h"
#include "engine/core/component.h"
#include "engine/core/random.h"
#include "engine/core/transform.h"
#include "engine/math/math.h"
#include "engine/scene/declare.h"

namespace railshot {

/// Plays the game's sounds; a singleton on the sound object, which survives scene loads.
class SoundManager : public engine::Component {
 public:
  /// One sound: its alternative clips and the source that plays them (or the template of positional copies).
  struct SoundInfo {
    std::vector<engine::AudioClipRef> _clips;
    engine::Ref<engine::AudioSource> _source;

    const std::vector<engine::AudioClipRef>& Clips() const { return _clips; }
    engine::AudioSource* Source() const { return _source.Get(); }
  };

  static void Declare(engine::TypeBuilder<SoundManager>& t);

  /// The sound object, or null in a scene without one (nothing is then heard).
  static SoundManager* Instance() { return instance_.Get(); }
  /// When created: the first becomes the instance, leaves its parent, starts its controller and survives
  /// scene loads; a later one removes its whole object.
  void Awake() override;

  /// The player shot's source, which each player weapon copies onto itself.
  engine::AudioSource* ShotSource() const { return _shootSound.Source(); }
  /// The enemy shot's source, which each enemy weapon copies onto itself.
  engine::AudioSource* EnemyShotSource() const { return _enemyShootSound.Source(); }

  /// A shot of the character's, on the weapon's copy of the shot source.
  void PlayShot(engine::AudioSource* source);
  /// An enemy's shot, on its weapon's copy of the enemy shot source.
  void PlayEnemyShot(engine::AudioSource* source);
  /// A running step (called by scene data).
  void PlayRunStep();
  /// The start button (called by scene data).
  void PlayStartButton();
  /// The tutorial's tip, as its shoot point shows.
  void PlayTip();
  /// An explosion, from a new copy of its source at `point`.
  void PlayExplosion(engine::Vec3 point);
  /// The end-of-level jingle (called by scene data).
  void PlayEndLevelDigital();
  /// A hang-up (called by scene data).
  void PlayPhoneHangUp();
  /// A jump's take-off (called by scene data).
  void PlayJumpUp();
  /// A jump's landing (called by scene data).
  void PlayJumpDown();
  /// The kill effect, on `source` (called by scene data).
  void PlayKillGlitch(engine::AudioSource* source);
  /// Breaking glass, from a new copy of its source at `position`.
  void PlayGlassBreak(engine::Vec3 position);

 private:
  void PlaySound(const SoundInfo& info, std::string_view sound);
  void PlaySound(const SoundInfo& info, engine::AudioSource* source, std::string_view sound);
  void PlaySound(const SoundInfo& info, engine::Vec3 position, std::string_view sound);
  void Play(const SoundInfo& info, engine::AudioSource* source, std::string_view sound,
            std::optional<engine::Vec3> position);

  static inline engine::Ref<SoundManager> instance_;

  SoundInfo _startButton;
  SoundInfo _shootSound;
  SoundInfo _enemyShootSound;
  SoundInfo _stepSound;
  SoundInfo _jumpUp;
  SoundInfo _jumpDown;
  SoundInfo _killGlitch;
  SoundInfo _tipSound;
  SoundInfo _explosion;
  SoundInfo _endLevelDigital;
  SoundInfo _phoneHangUp;
  SoundInfo _glassBreak;
  // The clip choices sound and nothing more: a stream of their own, so a play never moves the game's.
  engine::Random random_;
};

}  // namespace railshot

namespace engine {

/// { "_clips": [CLIP, ...], "_source": { "ref": PATH } }.
template <>
struct FieldTraits<railshot::SoundManager::SoundInfo> {
  static std::string TypeName() { return "SoundManager.SoundInfo"; }
  static Json Get(const railshot::SoundManager::SoundInfo& v);
  static void Write(TraceValue& out, const railshot::SoundManager::SoundInfo& v);
  static bool Set(railshot::SoundManager::SoundInfo& v, const Json& j, FieldContext& ctx);
};

}  // namespace engine
