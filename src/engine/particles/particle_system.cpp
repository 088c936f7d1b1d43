// Emitting, ageing and moving particles on game time, and handing them to the draw list as sphere instances.
// Sorting them among the blended objects and drawing them instanced are the draw list's and the GL
// renderer's.
#include "engine/particles/particle_system.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "engine/core/world.h"
#include "engine/render/draw_list.h"
#include "engine/render/mesh.h"
#include "engine/scene/registry.h"

namespace engine {

namespace {

constexpr std::array<EnumEntry, 2> kSpaces{{{"local", 0}, {"world", 1}}};
constexpr float kGravity = 9.81f;
// Ages add up a float delta each frame: without an allowance a 1 s particle at 1/60 s per frame would live
// 60 or 61 frames depending on rounding.
constexpr float kAgeTolerance = 1e-4f;
// A rate so high that a cycle's count leaves int is held here; the cap on live particles bites long before.
constexpr double kMostDue = 1e9;
// A cycle this short at least, so that a looping system steps through a frame in a bounded number of cycles.
constexpr double kShortestCycle = 0.01;
// Keeps the particles' stream apart from the game's and the autoplayer's, which start from the same seed.
constexpr uint64_t kStreamSalt = 0x70a271c1e5ull;

// FNV-1a: two systems of one run draw different numbers, and the same system the same ones in every run.
uint64_t HashPath(const std::string& path) {
  uint64_t h = 1469598103934665603ull;
  for (const char c : path) {
    h ^= static_cast<unsigned char>(c);
    h *= 1099511628211ull;
  }
  return h;
}

// Low enough in faces that hundreds of particles stay cheap, round enough to read as a puff or a spark.
const Mesh& ParticleMesh() {
  static const Mesh mesh = Mesh::Sphere(0.5f, 8, 5);
  return mesh;
}

Color Mix(Color a, Color b, float t) {
  return {LerpUnclamped(a.r, b.r, t), LerpUnclamped(a.g, b.g, t), LerpUnclamped(a.b, b.b, t),
          LerpUnclamped(a.a, b.a, t)};
}

}  // namespace

std::span<const EnumEntry> EnumEntries(SimulationSpace) { return kSpaces; }

bool FieldTraits<ParticleBurst>::Set(ParticleBurst& v, const Json& j, FieldContext& ctx) {
  if (!j.is_object()) {
    ctx.Fail("expected a burst { \"time\": SECONDS, \"count\": N }, got " + j.dump());
    return false;
  }
  bool ok = true;
  for (const auto& [key, value] : j.items()) {
    if (key == "time") {
      ok = ReadNumber(value, v.time, ctx, "/time") && ok;
      if (ok && v.time < 0) {
        ctx.Fail("a burst's time is at least 0, got " + value.dump(), "/time");
        ok = false;
      }
    } else if (key == "count") {
      const bool read = FieldTraits<int>::Set(v.count, value, ctx);
      if (read && v.count < 0) ctx.Fail("a burst's count is at least 0, got " + value.dump(), "/count");
      ok = read && v.count >= 0 && ok;
    } else {
      ctx.Fail("unknown key \"" + key + "\" in a burst (time, count)", "/" + key);
      ok = false;
    }
  }
  return ok;
}

void ParticleSystem::Declare(TypeBuilder<ParticleSystem>& t) {
  t.RS_FIELD(duration)
      .Min(kShortestCycle)
      .RS_FIELD(looping)
      .RS_FIELD(playOnAwake)
      .RS_FIELD(rate)
      .Min(0)
      .RS_FIELD(bursts)
      .RS_FIELD(maxParticles)
      .Min(0)
      .RS_FIELD(lifetimeMin)
      .Positive()
      .RS_FIELD(lifetimeMax)
      .Positive()
      .RS_FIELD(lifetimeMultiplier)
      .Positive()
      .RS_FIELD(speedMin)
      .RS_FIELD(speedMax)
      .RS_FIELD(speedMultiplier)
      .RS_FIELD(coneAngle)
      .Range(0, 180)
      .RS_FIELD(shapeRadius)
      .Min(0)
      .RS_FIELD(gravityModifier)
      .RS_FIELD(drag)
      .Min(0)
      .RS_FIELD(startSize)
      .Min(0)
      .RS_FIELD(endSize)
      .Min(0)
      .RS_FIELD(sizeVariation)
      .Range(0, 1)
      .RS_FIELD(startColor)
      .RS_FIELD(endColor)
      .RS_FIELD(glow)
      .Min(0)
      .RS_FIELD(space)
      .RS_FIELD(removeWhenDone)
      .Computed("particleCount", "int", [](const ParticleSystem& s) { return s.ParticleCount(); })
      .Computed("emitting", "bool", [](const ParticleSystem& s) { return s.IsEmitting(); })
      .RS_OP(Play)
      .RS_OP(Stop);
}

void ParticleSystem::Awake() {
  random_.Seed(world().Seed() ^ kStreamSalt ^ HashPath(transform().Path()));
  // Room for one cycle's particles at once, so that an effect's burst grows its list once.
  double cycle = std::ceil(static_cast<double>(rate) * duration);
  for (const ParticleBurst& b : bursts) cycle += b.count;
  particles_.reserve(static_cast<std::size_t>(std::min(cycle, static_cast<double>(maxParticles))));
}

void ParticleSystem::OnEnable() {
  if (playOnAwake && !emitting_) PlaySelf();
}

// Starting and stopping touch only the systems' own state, so the hierarchy is walked without a list: an
// effect played in the middle of an encounter allocates nothing.
void ParticleSystem::Play() {
  gameObject().ForEachInChildren<ParticleSystem>([](ParticleSystem* s) {
    if (!s->emitting_) s->PlaySelf();
  });
}

void ParticleSystem::Stop() {
  gameObject().ForEachInChildren<ParticleSystem>([](ParticleSystem* s) { s->StopSelf(); }, true);
}

void ParticleSystem::PlaySelf() {
  emitting_ = true;
  cycleTime_ = 0;
  emittedByRate_ = 0;
  // The bursts at the very start come now, so an effect shows (and counts) from the frame it is made.
  FireBursts(0, 0, true);
}

namespace {

// Walks the transforms rather than gathering the systems in a list: a finished effect asks every frame.
bool TreeDone(const Transform& t) {
  const GameObject& o = t.gameObject();
  if (!o.ActiveInHierarchy()) return true;
  for (const auto& c : o.Components()) {
    const auto* s = dynamic_cast<const ParticleSystem*>(c.get());
    if (s && s->Enabled() && (s->IsEmitting() || s->ParticleCount() > 0)) return false;
  }
  for (const Transform* child : t.Children()) {
    if (!TreeDone(*child)) return false;
  }
  return true;
}

}  // namespace

bool ParticleSystem::IsDone() const { return TreeDone(transform()); }

Vec3 ParticleSystem::Gravity() const {
  const Vec3 g{0, -kGravity * gravityModifier, 0};
  return space == SimulationSpace::world ? g : glm::inverse(transform().Rotation()) * g;
}

Vec3 ParticleSystem::WorldPosition(const Particle& p) const {
  if (space == SimulationSpace::world) return p.position;
  return Vec3(transform().LocalToWorld() * Vec4(p.position, 1));
}

void ParticleSystem::FireBursts(float from, float to, bool includeFrom) {
  // Shifted by the same allowance as the ages, so a burst half a second in comes in the frame that reaches
  // half a second however the float deltas round; the shifted spans of successive frames still tile.
  for (const ParticleBurst& b : bursts) {
    const bool afterFrom = includeFrom ? b.time >= from : b.time > from + kAgeTolerance;
    if (afterFrom && b.time <= to + kAgeTolerance) Emit(b.count);
  }
}

void ParticleSystem::Emit(int count) {
  const float cosCone = std::cos(std::clamp(coneAngle, 0.0f, 180.0f) * kDegToRad);
  const Quat rotation = transform().Rotation();
  const Mat4& toWorld = transform().LocalToWorld();
  for (int i = 0; i < count && ParticleCount() < maxParticles; ++i) {
    // Uniform over the cap within the cone around +z.
    const float z = random_.Range(cosCone, 1.0f);
    const float around = random_.Range(0.0f, 2 * 3.14159265f);
    const float r = std::sqrt(std::max(0.0f, 1 - z * z));
    const Vec3 direction{r * std::cos(around), r * std::sin(around), z};
    Particle p;
    const Vec3 offset = shapeRadius > 0 ? random_.InsideUnitSphere() * shapeRadius : kZero;
    const float speed = random_.Range(speedMin, speedMax) * speedMultiplier;
    p.lifetime = random_.Range(lifetimeMin, lifetimeMax) * lifetimeMultiplier;
    p.sizeFactor = 1 - random_.Range(0.0f, sizeVariation);
    if (space == SimulationSpace::world) {
      p.position = Vec3(toWorld * Vec4(offset, 1));
      p.velocity = rotation * direction * speed;
    } else {
      p.position = offset;
      p.velocity = direction * speed;
    }
    particles_.push_back(p);
  }
}

void ParticleSystem::Update(const Frame& f) {
  const float dt = f.dt;
  if (dt > 0) {
    // The live ones first, so that those born this frame start where they are emitted.
    const Vec3 g = Gravity();
    const float keep = std::max(0.0f, 1 - drag * dt);
    std::erase_if(particles_, [dt](Particle& p) {
      p.age += dt;
      return p.age >= p.lifetime - kAgeTolerance;
    });
    for (Particle& p : particles_) {
      p.velocity = (p.velocity + g * dt) * keep;
      p.position += p.velocity * dt;
    }

    if (emitting_) {
      float from = cycleTime_;
      float left = dt;
      while (emitting_ && left > 0) {
        const float step = std::min(left, duration - from);
        FireBursts(from, from + step, false);
        left -= step;
        from += step;
        // Counted from the start of the cycle rather than added up frame by frame, so that 20 a second
        // is 20 in a second at any frame rate.
        const double due = std::min(std::floor(static_cast<double>(rate) * from + kAgeTolerance), kMostDue);
        Emit(static_cast<int>(due) - emittedByRate_);
        emittedByRate_ = static_cast<int>(due);
        if (from >= duration) {
          if (!looping) {
            emitting_ = false;
            break;
          }
          from = 0;
          emittedByRate_ = 0;
          FireBursts(0, 0, true);  // the next cycle's opening bursts
        }
      }
      cycleTime_ = from;
    }
  }
  if (removeWhenDone && !removing_ && IsDone()) {
    removing_ = true;
    world().Destroy(&gameObject());
  }
}

void ParticleSystem::Submit(DrawList& out) const {
  if (particles_.empty()) return;
  const SurfaceValues base = Surface();
  const Material* shared = material.material.get();
  for (const Particle& p : particles_) {
    const float t = std::clamp(p.age / p.lifetime, 0.0f, 1.0f);
    const Color c = Mix(startColor, endColor, t);
    SurfaceValues s;
    const Color tinted{c.r * base.color.r, c.g * base.color.g, c.b * base.color.b, c.a * base.color.a};
    // Fire shows its own colour whatever the light; smoke is lit like the scene around it.
    const float lit = std::max(0.0f, 1 - glow);
    s.color = {tinted.r * lit, tinted.g * lit, tinted.b * lit, tinted.a};
    s.specColor = {0, 0, 0, 1};
    s.emission = {tinted.r * glow, tinted.g * glow, tinted.b * glow, 0};
    const float size = LerpUnclamped(startSize, endSize, t) * p.sizeFactor;
    const Mat4 model = glm::scale(glm::translate(Mat4(1), WorldPosition(p)), Vec3(size));
    out.Add(ParticleMesh(), shared, s, model, true);
  }
}

}  // namespace engine
