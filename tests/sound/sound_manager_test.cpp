// The sound table on the headless device, which records every play: the clip chosen among a sound's clips,
// an empty list that plays and draws nothing, positional copies of a source, the sound object's survival
// across scene loads, the weapons' own sources, a scene without a sound object, and the table's scene errors.
#include "sound/sound_manager.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

#include "encounters/enemy_weapon.h"
#include "engine/audio/audio_source.h"
#include "engine/platform/headless.h"
#include "engine/store/pref_store.h"
#include "player/player_weapon_controller.h"
#include "sound/sound_controller.h"
#include "support/test_world.h"
#include "support/trace_events.h"

namespace railshot {
namespace {

// The cast to a reference throws std::bad_cast when the world's audio is some other device, so a
// test can't go on with an empty record.
const engine::HeadlessAudio& Recorded(test::TestWorld& w) {
  return dynamic_cast<const engine::HeadlessAudio&>(w->audio());
}

// Lists every play the device has recorded, of whatever sound, in the order played. Tests compare
// whole lists or take the last entry, so that order matters.
std::vector<std::string> ClipsPlayed(test::TestWorld& w) {
  std::vector<std::string> out;
  for (const auto& p : Recorded(w).Plays()) out.push_back(p.clip);
  return out;
}

// Holds one loaded world with its trace and sound object. The trace is attached after the load, so
// it starts with what the test itself does. sound_ is a borrowed pointer into the world and is
// fetched only once the scene is there, since a scene without a sound object leaves Instance()
// null.
class SoundTable : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(w_.Load(test::Fixture("sound/table.json"))) << w_.Errors();
    trace_.Attach(w_.world());
    sound_ = SoundManager::Instance();
    ASSERT_NE(sound_, nullptr);
  }
  test::TestWorld w_;
  test::TraceEvents trace_;
  SoundManager* sound_ = nullptr;
};

TEST_F(SoundTable, OneClipAlwaysPlaysThatClipAndThreeAreEachChosenWithRepeats) {
  for (int i = 0; i < 5; ++i) sound_->PlayShot(sound_->ShotSource());
  // This check has to come before the explosions below, because ClipsPlayed returns the clips of
  // all sounds and theirs would be in the list too.
  for (const std::string& clip : ClipsPlayed(w_)) EXPECT_EQ(clip, "shot.1");

  std::map<std::string, int> counts;
  // Thirty plays leave little to chance: if the three clips are equally likely, a given one stays
  // out with probability (2/3)^30, about 5 in a million, and a run without any repeat is about as
  // rare.
  for (int i = 0; i < 30; ++i) sound_->PlayExplosion({0, 0, 10});
  const auto plays = trace_.Where("sound.play", "sound", "explosion");
  ASSERT_EQ(plays.size(), 30u);
  for (const auto& p : plays) ++counts[p["clip"].get<std::string>()];
  EXPECT_EQ(counts.size(), 3u) << "every clip of the three comes up";
  for (const auto& [clip, n] : counts) EXPECT_TRUE(clip.rfind("explosion.", 0) == 0) << clip;
  bool repeat = false;
  for (std::size_t i = 1; i < plays.size(); ++i) repeat = repeat || plays[i]["clip"] == plays[i - 1]["clip"];
  EXPECT_TRUE(repeat) << "a clip may come twice in a row";
}

TEST_F(SoundTable, AnEmptyClipListPlaysNothingAndDrawsNoRandomNumber) {
  // Two worlds of the same seed choose the same clips; the one that also asks for the tip must too.
  test::TestWorld other;
  ASSERT_TRUE(other.Load(test::Fixture("sound/table.json"))) << other.Errors();
  // Instance() is asked again after the second load because the test now needs the other world's
  // sound object. sound_ still points to the one that SetUp took from w_.
  SoundManager* quiet = SoundManager::Instance();
  for (int i = 0; i < 12; ++i) quiet->PlayExplosion({0, 0, 0});
  const std::vector<std::string> expected = ClipsPlayed(other);

  const std::size_t objects = w_->ObjectCount();
  const std::size_t before = Recorded(w_).Plays().size();
  for (int i = 0; i < 12; ++i) {
    sound_->PlayTip();
    // Checked between the tip and the explosion of the same round, so only the explosions of
    // earlier rounds may have been added: in the third round (i = 2) the count must be before + 2.
    EXPECT_EQ(Recorded(w_).Plays().size(), before + static_cast<std::size_t>(i));
    sound_->PlayExplosion({0, 0, 0});
    sound_->PlayJumpUp();  // no clips, no source: nothing either
  }
  // Had the tip or the jump drawn a random number, the explosions after it would get later numbers
  // of the sequence and the two lists would drift apart. The full comparison also fails if w_
  // recorded any play besides its 12 explosions.
  EXPECT_EQ(ClipsPlayed(w_), expected);
  EXPECT_TRUE(trace_.Where("sound.play", "sound", "tip").empty());
  EXPECT_TRUE(trace_.Where("sound.play", "sound", "jumpUp").empty());
  EXPECT_EQ(w_->ObjectCount(), objects + 12) << "only the explosions left copies";
}

TEST_F(SoundTable, APositionalPlayCopiesTheSourcesSettingsOntoANewRootObjectAtThePoint) {
  const engine::AudioSource& blast = *w_->Find("/Sound/Blast")->GetComponent<engine::AudioSource>();
  // The number of roots before the plays is also the index of the first copy: new root objects are
  // expected at the end of the list, in the order they were made.
  const std::size_t roots = w_->Roots().size();
  sound_->PlayExplosion({3, 4, 5});
  sound_->PlayGlassBreak({-1, 0, 2});
  w_.Step();
  ASSERT_EQ(w_->Roots().size(), roots + 2) << "each play leaves one object in the scene";
  // In the order of the two calls: index 0 is the explosion, index 1 the glass break. Both are
  // played from /Sound/Blast, so both copies carry its name.
  const engine::Vec3 points[] = {{3, 4, 5}, {-1, 0, 2}};
  for (int i = 0; i < 2; ++i) {
    const engine::GameObject& copy = *w_->Roots()[roots + static_cast<std::size_t>(i)];
    SCOPED_TRACE(copy.transform().Path());
    EXPECT_EQ(copy.Name().rfind("Blast#", 0), 0u);
    EXPECT_EQ(copy.transform().Parent(), nullptr);
    EXPECT_EQ(engine::Vec3Json(copy.transform().Position()), engine::Vec3Json(points[i]));
    EXPECT_EQ(engine::Vec3Json(copy.transform().EulerAngles()), engine::Vec3Json({0, 0, 0}));
    ASSERT_EQ(copy.Components().size(), 1u) << "the source alone, no second sound object";
    const auto* source = copy.GetComponent<engine::AudioSource>();
    ASSERT_NE(source, nullptr);
    EXPECT_EQ(source->volume, blast.volume);
    EXPECT_EQ(source->spatial, blast.spatial);
    EXPECT_EQ(source->minDistance, blast.minDistance);
    EXPECT_EQ(source->maxDistance, blast.maxDistance);
    EXPECT_EQ(source->group, blast.group);
    const auto& play = Recorded(w_).Plays()[static_cast<std::size_t>(i)];
    // The device must have been given the copy's id. The id of /Sound/Blast here would mean the
    // sound was played on the original and the copy was only left lying in the scene.
    EXPECT_EQ(play.source, source->Id());
    EXPECT_TRUE(play.settings.spatial);
    EXPECT_EQ(engine::Vec3Json(play.settings.position), engine::Vec3Json(points[i]));
  }
  // A copy that brought a second SoundManager along could have taken over Instance(), so the
  // pointer is compared with the one from before the plays.
  EXPECT_EQ(SoundManager::Instance(), sound_);
  const auto plays = trace_.Of("sound.play");
  ASSERT_EQ(plays.size(), 2u);
  EXPECT_EQ(plays[1]["sound"], "glassBreak");
  EXPECT_EQ(plays[1]["position"], engine::Vec3Json({-1, 0, 2}));
}

TEST_F(SoundTable, TheSoundObjectLeavesItsParentAndOutlivesSceneLoadsWhileLaterCopiesRemoveThemselves) {
  engine::GameObject* object = &sound_->gameObject();
  EXPECT_EQ(object->transform().Parent(), nullptr) << "detached from /Rig";
  EXPECT_EQ(SoundController::Instance(), object->GetComponent<SoundController>());
  // If the sound object were still a child of /Rig, it would be removed together with it. The
  // frame that follows lets the removal run before Instance() is read.
  w_->Destroy(w_->Find("/Rig"));
  w_.Step();
  ASSERT_EQ(SoundManager::Instance(), sound_) << "removing its old parent leaves it";

  ASSERT_TRUE(w_.Load(test::Fixture("sound/second.json"))) << w_.Errors();
  w_.Step();
  EXPECT_NE(w_->Find("/Marker"), nullptr) << "the second scene is loaded";
  EXPECT_EQ(SoundManager::Instance(), sound_);
  // Counting among the roots is enough here, since a sound object leaves its parent and becomes a
  // root. A sum of 1 means the one from the first scene is left and the one from the second is
  // gone.
  int managers = 0;
  for (engine::GameObject* root : w_->Roots()) managers += root->GetComponent<SoundManager>() ? 1 : 0;
  EXPECT_EQ(managers, 1) << "the second scene's sound object removed itself";
  EXPECT_EQ(w_->Find("/Sound"), object);
  EXPECT_EQ(SoundController::Instance(), object->GetComponent<SoundController>());
  // "shot.1" is the only clip the first table has for the shot, so this play needs no luck with
  // the random choice.
  sound_->PlayShot(sound_->ShotSource());
  EXPECT_EQ(ClipsPlayed(w_).back(), "shot.1") << "the first table plays on";
}

TEST(SoundObject, TheLoadersSoundObjectIsTheOneThatPlaysThroughTheLevels) {
  // Preferences are set through free functions and not through the world, so they outlast it. They
  // have to be in memory before the loader scene runs; the last line of the test points them at a
  // file in the test's temporary folder.
  engine::UsePrefsInMemory();
  test::TestWorld w;
  // LoadScene gives no result here to check. The test runs a frame and then asks Failed(), and
  // only after that relies on the sound object and the scene name.
  w->LoadScene(0);
  w.Step();
  ASSERT_FALSE(w->Failed()) << w.Errors();
  SoundManager* first = SoundManager::Instance();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(w->CurrentSceneName(), "loader");
  // The loader scene opens a level by itself within these three frames; nothing in the test asks
  // for it.
  w.Step(3);
  ASSERT_NE(w->CurrentSceneName(), "loader") << "the loader opened a level";
  EXPECT_EQ(SoundManager::Instance(), first);
  int managers = 0;
  for (engine::GameObject* root : w->Roots()) managers += root->GetComponent<SoundManager>() ? 1 : 0;
  EXPECT_EQ(managers, 1);
  ASSERT_NE(first->ShotSource(), nullptr);
  EXPECT_TRUE(first->ShotSource()->spatial);
  engine::SetPrefsFile(::testing::TempDir() + "/sound_object_prefs_after.json");
}

TEST(SoundWeapons, EachWeaponPlaysItsShotsOnItsOwnCopyOfTheShotSource) {
  test::TestWorld w;
  ASSERT_TRUE(w.Load(test::Fixture("player/weapon.json"))) << w.Errors();
  w.Step();
  const engine::AudioSource& shot = *SoundManager::Instance()->ShotSource();
  auto* gun = w->Find("/Gun")->GetComponent<PlayerWeaponController>();
  std::set<uint64_t> sources;
  // Both shots are forced, as taps are, because the second comes in the same frame as the first
  // and the cooldown would hold back an unforced one.
  gun->Shoot({0, 10, 10}, true);
  gun->Shoot({0, 10, 10}, true);
  const auto& plays = Recorded(w).Plays();
  ASSERT_EQ(plays.size(), 2u);
  EXPECT_EQ(plays[0].source, plays[1].source) << "both on the same source, overlapping";
  EXPECT_NE(plays[0].source, shot.Id()) << "not on the sound object's own";
  const engine::AudioSource* copy = nullptr;
  // The hands are children of the gun as well, so the copy is recognised by its AudioSource and
  // not by its place among the children. The id check below then ties it to the source that really
  // played.
  for (const engine::Transform* child : w->Find("/Gun")->transform().Children()) {
    if (const auto* s = child->gameObject().GetComponent<engine::AudioSource>()) copy = s;
  }
  ASSERT_NE(copy, nullptr) << "the copy sits under the weapon";
  EXPECT_EQ(copy->Id(), plays[0].source);
  EXPECT_EQ(copy->spatial, shot.spatial);
  EXPECT_EQ(copy->volume, shot.volume);
  EXPECT_EQ(copy->group, shot.group);
  EXPECT_EQ(engine::Vec3Json(plays[0].settings.position), engine::Vec3Json({0, 10, 0}));
  // Only the prefix is compared, because the clip is drawn at random from those of the shot.
  EXPECT_EQ(plays[0].clip.rfind("shot.", 0), 0u);
}

TEST(SoundWeapons, AnEnemyWeaponPlaysItsShotsOnItsOwnCopyAtItsMuzzle) {
  test::TestWorld w;
  ASSERT_TRUE(w.Load(test::Fixture("sound/enemy_pistol.json"))) << w.Errors();
  w.Step();
  auto* pistol = w->Find("/Pistol")->GetComponent<EnemyWeapon>();
  pistol->ShootToPlayer(false);
  pistol->ShootToPlayer(false);
  const auto& plays = Recorded(w).Plays();
  ASSERT_EQ(plays.size(), 2u);
  EXPECT_EQ(plays[0].source, plays[1].source);
  const engine::AudioSource& enemyShot = *SoundManager::Instance()->EnemyShotSource();
  EXPECT_NE(plays[0].source, enemyShot.Id());
  EXPECT_EQ(plays[0].clip.rfind("enemyShot.", 0), 0u);
  EXPECT_EQ(plays[0].settings.spatial, enemyShot.spatial);
  EXPECT_EQ(plays[0].settings.maxDistance, enemyShot.maxDistance);
  // No frame runs between the shots and this check, so the muzzle is still where it was when they
  // were fired.
  EXPECT_EQ(engine::Vec3Json(plays[0].settings.position),
            engine::Vec3Json(pistol->ShootTransform()->Position()));
  const engine::AudioSource* copy = nullptr;
  for (const engine::Transform* child : pistol->transform().Children()) {
    if (const auto* s = child->gameObject().GetComponent<engine::AudioSource>()) copy = s;
  }
  ASSERT_NE(copy, nullptr) << "the copy sits under the weapon";
  EXPECT_EQ(copy->Id(), plays[0].source);
}

TEST(SoundWeapons, ASceneWithoutASoundObjectPlaysNothing) {
  test::TestWorld w;
  test::TraceEvents trace;
  // Attached before the load, unlike in the fixture above, so that a sound played while the scene
  // loads would be caught too.
  trace.Attach(w.world());
  ASSERT_TRUE(w.Load(test::Fixture("sound/silent_gun.json"))) << w.Errors();
  ASSERT_EQ(SoundManager::Instance(), nullptr);
  w->Find("/Gun")->GetComponent<PlayerWeaponController>()->Shoot({0, 10, 10}, true);
  w.Step();
  // The shot itself must still happen: a gun has to cope with Instance() being null and go without
  // its sound, not without its bullet.
  EXPECT_EQ(trace.Of("shot").size(), 1u);
  EXPECT_TRUE(trace.Of("sound.play").empty());
  EXPECT_TRUE(Recorded(w).Plays().empty());
}

TEST(SoundTableErrors, EachFaultOfTheTableIsReportedWithItsReason) {
  struct Case {
    const char* file;
    std::vector<const char*> messages;
  };
  // Each message is searched for as a part of the error text, so other errors may stand beside it.
  // The last case expects two messages from one file, so loading must go on past the first fault
  // and report both.
  const Case cases[] = {
      {"source_elsewhere",
       {"/Sound: SoundManager._shootSound: _source /Elsewhere is not on the sound object or below it"}},
      {"clips_without_source", {"/Sound: SoundManager._tipSound: has clips but no _source"}},
      {"unknown_clip", {"no clip is named \"shot.9\"", "unknown key \"_clip\""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    // A new world for each file, so that an error left from one case can't satisfy the next.
    test::TestWorld w;
    EXPECT_FALSE(w.Load(test::Fixture(std::string("sound/") + c.file + ".json")));
    const std::string errors = w.Errors();
    for (const char* m : c.messages) EXPECT_NE(errors.find(m), std::string::npos) << errors;
  }
}

}  // namespace
}  // namespace railshot
