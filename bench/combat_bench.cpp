// The busiest encounter the levels may hold: ten enemies of which two have fallen as ragdolls, a chain of
// three barrels gone off, a shattered glass pane, 30 bullets in flight (15 of the character's, 15 of the
// enemies', a third of those aimed to hit), kept topped up as they end, and the effects: sparks where the
// enemies' bullets strike, and an explosion, a hit on a person and a bullet's dust every two seconds. Reports
// the game's logic and physics per frame (drawing is headless) and heap allocations per frame, over all
// frames and over the steady ones that make no object; a variant that tops up only now and then, for long
// steady stretches; and, apart, the frame in which the barrels' chain goes off.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "alloc_counter.h"
#include "app/sim_runner.h"
#include "destruction/glass.h"
#include "destruction/hit_explosion.h"
#include "destruction/particles.h"
#include "encounters/action_controller.h"
#include "encounters/enemy.h"
#include "encounters/enemy_bullet.h"
#include "encounters/enemy_weapon.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "engine/particles/particle_system.h"
#include "engine/physics/physics_world.h"
#include "engine/world/create_world.h"
#include "game/game.h"
#include "player/bullet.h"
#include "player/player.h"
#include "player/player_weapon_controller.h"

namespace {

constexpr int kEachSide = 15;  // bullets in flight of the character's and of the enemies'

class Encounter {
 public:
  Encounter() {
    static const bool registered = (railshot::RegisterAll(), true);
    (void)registered;
    engine::WorldConfig config;
    config.assetsDir = RAILSHOT_ASSETS_DIR;
    config.clock = std::make_unique<engine::FixedClock>(1.0 / 60.0);
    config.seed = 7;
    world_ = engine::CreateWorld(std::move(config));
    world_->LoadScene(std::string(RAILSHOT_BENCH_FIXTURES_DIR) + "/busiest_encounter.json");
    world_->RunFrame();
    if (world_->Failed()) {
      error_ = world_->LoadErrors().front().ToString();
      return;
    }
    railshot::Game::Instance()->OnStartClick();
    for (int i = 0; i < 1800 && !Ready(); ++i) world_->RunFrame();
    if (!Ready()) error_ = "the encounter never became ready to shoot";
    weapon_ = world_->Find("/Player")->GetComponent<railshot::PlayerWeaponController>();
  }

  bool Ok() const { return error_.empty(); }
  const std::string& Error() const { return error_; }
  engine::World& world() { return *world_; }

  railshot::Enemy* EnemyAt(int i) const {
    return world_->Find("/Enemy" + std::to_string(i))->GetComponent<railshot::Enemy>();
  }

  /// Two enemies fall as ragdolls (their bodies turn dynamic at the end of the frame).
  void KillTwo() {
    EnemyAt(0)->Hit(1000, engine::Vec3(0, 0, 1));
    EnemyAt(1)->Hit(1000, engine::Vec3(0, 0, 1));
    world_->RunFrame();
  }

  void SetOffBarrels() { world_->Find("/Barrel0")->GetComponent<railshot::HitExplosion>()->Hit(); }

  /// The pane breaks into its loose shards, which stay until the (endless) encounter ends.
  void ShatterPane() {
    world_->Find("/Pane")->GetComponent<railshot::Glass>()->Destroy(engine::Vec3(0, 0, 1));
  }
  bool PaneShattered() const {
    const engine::GameObject* broken = world_->Find("/Pane/Broken");
    return broken && broken->ActiveInHierarchy();
  }

  /// Fires until 15 bullets of each side are in flight; every `effectsEvery` calls an explosion, a hit on a
  /// person and a bullet's dust go off beside the roof, so that a few of each are alive at any time.
  void TopUp(int effectsEvery = 120) {
    if (frames_++ % effectsEvery == 0) {
      railshot::Particles* fx = railshot::Particles::Instance();
      const engine::Vec3 at = railshot::Player::Instance()->Position() + engine::Vec3(3, 0, 12);
      fx->BarrelExplosion(at);
      fx->HumanHit(at + engine::Vec3(-2, 1, 2), engine::kBack);
      fx->BulletHit(at + engine::Vec3(-4, 0, 2), engine::kUp);
    }
    std::erase_if(ours_, [](const engine::Ref<railshot::Bullet>& b) { return !b || b->Ended(); });
    std::erase_if(theirs_, [](const engine::Ref<railshot::EnemyBullet>& b) { return !b; });
    const engine::Vec3 sky = railshot::Player::Instance()->Position() + engine::Vec3(0, 60, 80);
    while (static_cast<int>(ours_.size()) < kEachSide) {
      railshot::Bullet* b = weapon_->Shoot(sky, true);
      if (!b) break;
      ours_.emplace_back(b);
    }
    while (static_cast<int>(theirs_.size()) < kEachSide) {
      railshot::Enemy* shooter = EnemyAt(2 + shots_ % 8);
      railshot::EnemyBullet* b = shooter->Weapon()->ShootToPlayer(shots_ % 3 == 0);
      ++shots_;
      if (!b) break;
      theirs_.emplace_back(b);
    }
  }

 private:
  bool Ready() const {
    railshot::Player* player = railshot::Player::Instance();
    return player && player->IsReadyToShoot() && railshot::Actions::ActionController::Instance()->Active();
  }

  std::unique_ptr<engine::World> world_;
  std::string error_;
  railshot::PlayerWeaponController* weapon_ = nullptr;
  std::vector<engine::Ref<railshot::Bullet>> ours_;
  std::vector<engine::Ref<railshot::EnemyBullet>> theirs_;
  int shots_ = 0;
  int frames_ = 0;
};

// Every particle alive in the world.
int LiveParticles(engine::World& world) {
  std::vector<engine::ParticleSystem*> systems;
  int n = 0;
  for (engine::GameObject* root : world.Roots()) {
    systems.clear();
    root->GetComponentsInChildren(systems);
    for (const engine::ParticleSystem* s : systems) n += s->ParticleCount();
  }
  return n;
}

// Allocations over the steady frames alone: those in which no object was made (a top-up's bullets and
// effects are made in the frame they are fired in). Cheap enough to run around every measured frame.
class SteadyCount {
 public:
  void Begin(const engine::World& world) {
    made_ = world.ObjectsMade();
    allocs_ = bench::Allocations();
  }
  void End(const engine::World& world) {
    if (world.ObjectsMade() != made_) return;
    const uint64_t n = bench::Allocations() - allocs_;
    ++frames_;
    total_ += n;
    max_ = std::max(max_, n);
  }
  void Report(benchmark::State& state) const {
    state.counters["steady frames"] = static_cast<double>(frames_);
    state.counters["steady allocs/frame"] =
        static_cast<double>(total_) / static_cast<double>(std::max<uint64_t>(frames_, 1));
    state.counters["steady allocs max"] = static_cast<double>(max_);
  }

 private:
  uint64_t made_ = 0;
  uint64_t allocs_ = 0;
  uint64_t frames_ = 0;
  uint64_t total_ = 0;
  uint64_t max_ = 0;
};

// Brings the scene to the measured state: two ragdolls, the barrels' chain gone off, the pane shattered,
// and two seconds of topped-up fighting so that lists and pools reach their size.
bool PlayOut(Encounter& e, benchmark::State& state) {
  e.KillTwo();
  e.SetOffBarrels();
  e.ShatterPane();
  e.world().RunFrame();
  if (!e.EnemyAt(0)->Dead() || !e.EnemyAt(1)->Dead() || e.world().Find("/Barrel2") || e.EnemyAt(2)->Dead() ||
      !e.PaneShattered()) {
    state.SkipWithError(
        "the scene did not play out: two ragdolls, three barrels gone, a pane shattered, eight enemies "
        "alive");
    return false;
  }
  for (int i = 0; i < 120; ++i) {  // the chain's frame is measured apart; lists and pools reach their size
    e.TopUp();
    e.world().RunFrame();
  }
  return true;
}

void BM_BusiestEncounter_Frame(benchmark::State& state) {
  Encounter e;
  if (!e.Ok()) {
    state.SkipWithError(e.Error().c_str());
    return;
  }
  if (!PlayOut(e, state)) return;
  SteadyCount steady;
  const uint64_t allocsBefore = bench::Allocations();
  int64_t frames = 0;
  for (auto _ : state) {
    steady.Begin(e.world());
    e.TopUp();
    e.world().RunFrame();
    steady.End(e.world());
    ++frames;
  }
  state.counters["allocs/frame"] =
      benchmark::Counter(static_cast<double>(bench::Allocations() - allocsBefore) /
                         static_cast<double>(std::max<int64_t>(frames, 1)));
  steady.Report(state);
  state.counters["bodies"] = static_cast<double>(e.world().physics().BodyCount());
  state.counters["objects"] = static_cast<double>(e.world().ObjectCount());
  state.counters["particles"] = static_cast<double>(LiveParticles(e.world()));
}

// The same fight in steady stretches: bullets are topped up and effects set off only every 20th frame, so
// that the 19 frames between make nothing while bullets fly, strike and end, ragdolls and shards settle,
// enemies aim, particles and trails run and sounds play. Every frame is measured; the steady figures are
// those of the frames that made nothing.
void BM_BusiestEncounter_SteadyFrame(benchmark::State& state) {
  constexpr int kStretch = 20;
  Encounter e;
  if (!e.Ok()) {
    state.SkipWithError(e.Error().c_str());
    return;
  }
  if (!PlayOut(e, state)) return;
  for (int i = 0; i < 10 * kStretch; ++i) {  // stretches' own lists reach their size too
    if (i % kStretch == 0) e.TopUp(120 / kStretch);
    e.world().RunFrame();
  }
  SteadyCount steady;
  int64_t frames = 0;
  for (auto _ : state) {
    steady.Begin(e.world());
    if (frames % kStretch == 0) e.TopUp(120 / kStretch);
    e.world().RunFrame();
    steady.End(e.world());
    ++frames;
  }
  steady.Report(state);
  state.counters["objects"] = static_cast<double>(e.world().ObjectCount());
  state.counters["particles"] = static_cast<double>(LiveParticles(e.world()));
}

void BM_BusiestEncounter_BarrelChainFrame(benchmark::State& state) {
  uint64_t allocs = 0;
  int64_t frames = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto e = std::make_unique<Encounter>();
    if (!e->Ok()) {
      state.SkipWithError(e->Error().c_str());
      return;
    }
    e->KillTwo();
    for (int i = 0; i < 30; ++i) {
      e->TopUp();
      e->world().RunFrame();
    }
    e->TopUp();
    const uint64_t before = bench::Allocations();
    state.ResumeTiming();
    e->SetOffBarrels();
    e->world().RunFrame();
    state.PauseTiming();
    allocs += bench::Allocations() - before;
    ++frames;
    e.reset();
    state.ResumeTiming();
  }
  state.counters["allocs/frame"] =
      benchmark::Counter(static_cast<double>(allocs) / static_cast<double>(std::max<int64_t>(frames, 1)));
}

BENCHMARK(BM_BusiestEncounter_Frame)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BusiestEncounter_SteadyFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BusiestEncounter_BarrelChainFrame)->Unit(benchmark::kMicrosecond)->Iterations(20);

}  // namespace
