// The autoplayer of `sim --autoplay` and `play --autoplay`: taps the nearest living enemy of the running
// encounter like a quick player, through the frame's pointer queue. Shooting is the character's, as for a
// finger.
#pragma once

#include <cstdint>
#include <functional>

#include "engine/core/random.h"
#include "engine/math/math.h"

namespace engine {
class Input;
class TraceFields;
class World;
}  // namespace engine

namespace railshot {

/// How the autoplayer plays.
struct AutoplayOptions {
  double reaction = 0.15;  ///< real seconds from one tap to the next; more than 0
  double spread = 0;  ///< the largest offset of a tap from the chest's screen point, in pixels; 0 or more
  uint64_t seed = 0;  ///< the run's seed; the autoplayer's own stream is drawn from it
};

/// Taps for the player. Polled in the frame's input step, after the input script's lines of that frame: it
/// releases the press of the frame before, then, when the character is ready to shoot, a living enemy of the
/// running encounter is on screen and the reaction time has passed since its last tap (in real time), presses
/// on the screen point of the chest of the enemy nearest to the character, offset by a random point of a disc
/// of radius `spread`. While a tutorial's shoot point is up it presses the shoot point instead, where it
/// stands, with no spread. Presses and releases are finger 0's, queued like a finger's or a script's, and
/// every press is traced as `autoplay.tap`.
class Autoplayer {
 public:
  explicit Autoplayer(const AutoplayOptions& options);

  /// The input step of a frame: queues this frame's release and press, if any.
  void Poll(engine::World& world, engine::Input& input);
  /// Presses made so far.
  int Taps() const { return taps_; }

  /// What the seed of the run is mixed with for the autoplayer's stream, so that its draws are not the
  /// game's own (which starts from the plain seed).
  static constexpr uint64_t kStreamSalt = 0x6175746f706c6179;  // "autoplay"

 private:
  // Queues a press at `point` and traces it; `what` adds what was tapped.
  void Press(engine::World& world, engine::Input& input, engine::Vec2 point,
             const std::function<void(engine::TraceFields&)>& what);

  AutoplayOptions options_;
  engine::Random random_;
  bool pressed_ = false;  // a press waits for its release in the next frame
  engine::Vec2 pressedAt_{0, 0};
  bool tapped_ = false;
  double lastTap_ = 0;  // real time of the last press
  int taps_ = 0;
};

}  // namespace railshot
