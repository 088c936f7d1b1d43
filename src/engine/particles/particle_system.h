// A particle system: bursts and a steady rate on game time, each particle flying from a cone with its own
// speed, lifetime and size, under gravity, changing colour and size over its life. Batching the instances
// and drawing them is the draw list's and the GL renderer's; what an effect looks like is its template's.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "engine/core/random.h"
#include "engine/render/object_renderer.h"
#include "engine/scene/field_traits.h"

namespace engine {

/// Where the particles live once emitted: `world` leaves them behind when the object moves, `local` carries
/// them along with it.
enum class SimulationSpace : uint8_t { local, world };
std::span<const EnumEntry> EnumEntries(SimulationSpace);

/// `count` particles at once, `time` game seconds into each cycle.
struct ParticleBurst {
  float time = 0;
  int count = 0;
  friend bool operator==(const ParticleBurst&, const ParticleBurst&) = default;
};

/// Bursts are written as { "time": 0, "count": 30 }.
template <>
struct FieldTraits<ParticleBurst> {
  static std::string TypeName() { return "burst {time, count}"; }
  static Json Get(const ParticleBurst& b) { return Json{{"time", FloatJson(b.time)}, {"count", b.count}}; }
  static void Write(TraceValue& out, const ParticleBurst& b) {
    out.BeginObject();
    out.Key("time");
    out.Float(b.time);
    out.Key("count");
    out.Put(b.count);
    out.EndObject();
  }
  static bool Set(ParticleBurst& v, const Json& j, FieldContext& ctx);
};

/// Emits and simulates particles and draws them as small spheres in the blended pass, one instance each,
/// so every particle of one material is one batch. A cycle lasts `duration` game seconds: bursts fire at
/// their times in it and `rate` particles a second come between; a looping system starts the next cycle
/// at once, any other stops emitting at the end of its first. Each particle starts `shapeRadius` at most
/// from the object, flying within `coneAngle` degrees of the object's forward axis at a speed in
/// [speedMin, speedMax] × speedMultiplier, and lives [lifetimeMin, lifetimeMax] × lifetimeMultiplier
/// seconds; over its life its colour goes from startColor to endColor (times the material's colour) and its
/// diameter from startSize to endSize (times a random factor in [1 - sizeVariation, 1]). Everything runs on
/// game time, so at time scale 0 the system stands still. Its random numbers come from a stream of its
/// own, seeded from the run's seed and the object's path, so drawing effects never changes the game.
class ParticleSystem : public ObjectRenderer {
 public:
  /// One live particle; position and velocity are in world space or in the object's space (see `space`).
  struct Particle {
    Vec3 position{0, 0, 0};
    Vec3 velocity{0, 0, 0};
    float age = 0;
    float lifetime = 1;
    float sizeFactor = 1;
  };

  /// The fields listed on the class; the watchable particleCount and emitting; the operations Play and Stop.
  static void Declare(TypeBuilder<ParticleSystem>& t);

  /// When created: seeds the system's own random stream.
  void Awake() override;
  /// When enabled: starts playing if playOnAwake (the bursts at time 0 are emitted at once).
  void OnEnable() override;
  /// Each frame: ages and moves the particles, emits what the cycle asks for, and removes the object once
  /// it is done if removeWhenDone.
  void Update(const Frame& f) override;
  /// When drawing: one sphere per live particle.
  void Submit(DrawList& out) const override;

  /// Starts emitting from the start of a cycle, on this system and every system below it.
  void Play();
  /// Stops emitting on this system and every system below it; the live particles finish their lives.
  void Stop();
  /// Whether the system is emitting (it may still have live particles when not).
  bool IsEmitting() const { return emitting_; }
  /// Whether neither this system nor any active one below it emits or has a live particle.
  bool IsDone() const;
  /// How many particles are alive.
  int ParticleCount() const { return static_cast<int>(particles_.size()); }
  /// The live particles, oldest first.
  const std::vector<Particle>& Live() const { return particles_; }
  /// Where a live particle is in the world.
  Vec3 WorldPosition(const Particle& p) const;

  // Scene data.
  float duration = 1;                 ///< game seconds of one cycle, at least 0.01
  bool looping = false;               ///< true: cycles again and again until stopped
  bool playOnAwake = true;            ///< starts playing when enabled
  float rate = 0;                     ///< particles a second while emitting
  std::vector<ParticleBurst> bursts;  ///< particles at set times in each cycle
  int maxParticles = 1000;            ///< no more alive at once; further emissions are dropped
  float lifetimeMin = 1;              ///< game seconds a particle lives, at least
  float lifetimeMax = 1;              ///< and at most
  float lifetimeMultiplier = 1;       ///< times both
  float speedMin = 1;                 ///< start speed in units a second, at least
  float speedMax = 1;                 ///< and at most
  float speedMultiplier = 1;          ///< times both
  float coneAngle = 25;               ///< degrees from the forward axis; 180 flies every way
  float shapeRadius = 0;              ///< particles start this far from the object at most
  float gravityModifier = 0;          ///< times the world's 9.81 downwards
  float drag = 0;                     ///< share of the speed lost each second
  float startSize = 0.1f;             ///< diameter when born
  float endSize = 0.1f;               ///< diameter when it dies
  float sizeVariation = 0;            ///< how much smaller a particle may be drawn, 0 to 1
  Color startColor{1, 1, 1, 1};       ///< colour when born, times the material's colour
  Color endColor{1, 1, 1, 0};         ///< colour when it dies
  /// Share of its colour a particle shows unlit: 0 lit like any mesh, 1 its own colour, more brighter.
  float glow = 1;
  SimulationSpace space = SimulationSpace::world;  ///< where the particles live
  bool removeWhenDone = false;  ///< removes the object once it and the systems below are done

 private:
  void PlaySelf();
  void StopSelf() { emitting_ = false; }
  void Emit(int count);
  void FireBursts(float from, float to, bool includeFrom);
  Vec3 Gravity() const;

  Random random_;
  std::vector<Particle> particles_;
  bool emitting_ = false;
  float cycleTime_ = 0;    // game seconds into the current cycle
  int emittedByRate_ = 0;  // what the rate has emitted in the current cycle
  bool removing_ = false;
};

}  // namespace engine
