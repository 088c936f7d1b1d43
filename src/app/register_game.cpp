// The one list of the game's component types, registered in dependency order (bases first).
// Each class declares its own fields in its Declare function.
#include "app/register_game.h"

#include "camera/look_at_camera.h"
#include "camera/player_cam.h"
#include "camera/shake_camera.h"
#include "destruction/barrel.h"
#include "destruction/change_material_property.h"
#include "destruction/destroy_scene_object.h"
#include "destruction/destroyable.h"
#include "destruction/floating_behaviour.h"
#include "destruction/glass.h"
#include "destruction/glass_shard.h"
#include "destruction/helicopter.h"
#include "destruction/hit_explosion.h"
#include "destruction/particles.h"
#include "destruction/rotation_behaviour.h"
#include "encounters/action.h"
#include "encounters/action_controller.h"
#include "encounters/enemy.h"
#include "encounters/enemy_aim_ik.h"
#include "encounters/enemy_animator.h"
#include "encounters/enemy_bullet.h"
#include "encounters/enemy_weapon.h"
#include "encounters/ragdoll.h"
#include "engine/scene/registry.h"
#include "game/debug_level_select.h"
#include "game/game.h"
#include "game/level_loader.h"
#include "path/control_point.h"
#include "path/enemy_path_mover.h"
#include "path/path.h"
#include "path/path_mover.h"
#include "path/path_point.h"
#include "path/path_trigger.h"
#include "path/smooth_path.h"
#include "player/bullet.h"
#include "player/joystick.h"
#include "player/player.h"
#include "player/player_animator.h"
#include "player/player_flames.h"
#include "player/player_foots_ik.h"
#include "player/player_hands_ik.h"
#include "player/player_inertia.h"
#include "player/player_path_mover.h"
#include "player/player_weapon_controller.h"
#include "sound/clip_synth.h"
#include "sound/sound_controller.h"
#include "sound/sound_manager.h"
#include "timing/time_slower.h"
#include "ui/animated_ui_panel.h"
#include "ui/invoker.h"
#include "ui/tutorial.h"
#include "ui/tutorial_shoot_point.h"
#include "ui/ui_controller.h"
#include "ui/ui_health.h"

namespace railshot {

// Fills the given registry with the game's component classes, each under a text name, and with
// named counters for its static events, then sets up the game's clips. RunScene reaches this
// through RegisterAll, after the engine's own components and before the world is created or a
// scene is loaded, so the names are in place by then. A derived class names its base as a second
// template argument, which ties its position to the line that registers the base. The groups
// follow the game's subsystems, but some of these base links cross from one group to another.
void RegisterGameComponents(engine::Registry& registry) {
  // Game flow.
  registry.Register<Game>("Game");
  // The text name is separate from the C++ class name: renaming the class leaves the string as it
  // was, and the compiler does not compare the two.
  registry.Register<LevelLoader>("LevelLoader");
  registry.Register<DebugLevelSelect>("DebugLevelSelect");
  // A function is passed rather than a number, so Count() is read when the lambda is called, not
  // at registration. It captures nothing and reads a static member, so it needs no Game object to
  // exist.
  registry.AddStaticEvent("Game.OnStartGameAction", [] { return Game::OnStartGameAction.Count(); });
  registry.AddStaticEvent("Game.OnWinGameAction", [] { return Game::OnWinGameAction.Count(); });
  // Screens.
  registry.Register<AnimatedUIPanel>("AnimatedUIPanel");
  registry.Register<UIHealth>("UIHealth");
  registry.Register<UIController>("UIController");
  registry.Register<Invoker>("Invoker");
  registry.Register<Tutorial>("Tutorial");
  registry.Register<TutorialShootPoint>("TutorialShootPoint");
  // Paths.
  registry.Register<PathPoint>("PathPoint");
  registry.Register<Path>("Path");
  // The namespace is part of the name, written with a dot where C++ has "::".
  registry.Register<BSPath::ControlPoint>("BSPath.ControlPoint");
  registry.Register<SmoothPath>("SmoothPath");
  // PathMover is the base of EnemyPathMover just below and of PlayerPathMover in the character
  // group. Moving the path group after the character group would put PlayerPathMover ahead of its
  // base.
  registry.Register<PathMover>("PathMover");
  registry.Register<EnemyPathMover, PathMover>("EnemyPathMover");
  registry.Register<PathTrigger>("PathTrigger");
  // Encounters.
  registry.Register<Enemy>("Enemy");
  registry.Register<EnemyAimIK>("EnemyAimIK");
  registry.Register<EnemyAnimator>("EnemyAnimator");
  registry.Register<EnemyWeapon>("EnemyWeapon");
  registry.Register<EnemyBullet>("EnemyBullet");
  registry.Register<Ragdoll>("Ragdoll");
  registry.Register<Actions::Action>("Actions.Action");
  registry.Register<Actions::ActionController>("Actions.ActionController");
  // Nothing ties the string to the event that the lambda reads: a mismatched pair still compiles
  // and reports another event's count under this name. Change both together when copying one of
  // these entries.
  registry.AddStaticEvent("Actions.ActionController.OnStartAction",
                          [] { return Actions::ActionController::OnStartAction.Count(); });
  registry.AddStaticEvent("Actions.ActionController.OnEndAction",
                          [] { return Actions::ActionController::OnEndAction.Count(); });
  registry.AddStaticEvent("Actions.ActionController.OnKillEnemy",
                          [] { return Actions::ActionController::OnKillEnemy.Count(); });
  registry.AddStaticEvent("Actions.ActionController.OnDie",
                          [] { return Actions::ActionController::OnDie.Count(); });
  // Time.
  registry.Register<TimeSlower>("TimeSlower");
  // The character.
  registry.Register<PlayerPathMover, PathMover>("PlayerPathMover");
  registry.Register<PlayerAnimator>("PlayerAnimator");
  registry.Register<PlayerHandsIK>("PlayerHandsIK");
  registry.Register<PlayerFootsIK>("PlayerFootsIK");
  registry.Register<PlayerInertia>("PlayerInertia");
  registry.Register<PlayerFlames>("PlayerFlames");
  registry.Register<PlayerWeaponController>("PlayerWeaponController");
  registry.Register<Bullet>("Bullet");
  registry.Register<Player>("Player");
  registry.Register<Joystick>("Joystick");
  // Camera.
  registry.Register<PlayerCam>("PlayerCam");
  registry.Register<ShakeCamera>("ShakeCamera");
  registry.Register<LookAtCamera>("LookAtCamera");
  // Destruction and effects.
  registry.Register<Glass>("Glass");
  // GlassShard builds on Glass, so it has to stay below that line if the group is reordered.
  registry.Register<GlassShard, Glass>("GlassShard");
  registry.Register<ChangeMaterialProperty>("ChangeMaterialProperty");
  registry.Register<Particles>("Particles");
  registry.Register<HitExplosion>("HitExplosion");
  // Barrel and Helicopter both name HitExplosion as their base and not each other, so only
  // HitExplosion has to precede them.
  registry.Register<Barrel, HitExplosion>("Barrel");
  registry.Register<Helicopter, HitExplosion>("Helicopter");
  registry.Register<Destroyable>("Destroyable");
  registry.Register<FloatingBehaviour>("FloatingBehaviour");
  registry.Register<RotationBehaviour>("RotationBehaviour");
  registry.Register<DestroySceneObject>("DestroySceneObject");
  registry.Register<SoundManager>("SoundManager");
  registry.Register<SoundController>("SoundController");
  // This takes no registry, so what it sets up lives elsewhere. It runs again with each RunScene
  // in the same process, so it has to tolerate repeats just as the registrations above do.
  RegisterGameClips();
}

}  // namespace railshot
