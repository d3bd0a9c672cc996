// The two volume groups on the mixer: the player's switches stored in preferences, the publishing services'
// pause, and how they combine (a group sounds when it is on and not paused).
#include <gtest/gtest.h>

#include <ostream>
#include <vector>

#include "AudioTestSupport.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/GameObject.h"
#include "game/audio/SoundBank.h"
#include "game/core/GameLogic.h"
#include "game/match/GManager.h"

namespace {

using audio_test::SoundTest;

// Checks that the manager turns stored switches and pause events into mixer levels, 0 dB for a
// sounding group and -80 dB for a silent one. Tests put their state into preferences or statics,
// build a manager, run a frame so that it applies the switches and subscribes, then act on it and
// read the mixer back. Two parameterised suites cover the launch states and the sequences of mute
// and pause; the single tests cover wiring, restart, rendered samples, match music and stingers.
// Preferences, the pause event and the shared audio assets outlive a manager, so the order of
// set-up, frames and resets matters.
class AudioManagerTest : public SoundTest {
 protected:
  /// A manager on a fresh mixer, past its first frame.
  AudioManager* MakeManager() {
    mixer = eng::AudioMixer::CreateDefault("TestMixer");
    auto* m = eng::GameObject::Create("AudioManager")->AddComponent<AudioManager>();
    // The mixer has to be in place before the frame below, because that frame writes the stored
    // switches into it.
    m->masterMixer = mixer;
    Run(1);
    return m;
  }
  // The result is unwrapped without a check, so the name must be a parameter the mixer knows and
  // the mixer must already be set.
  float Db(const char* parameter) const { return mixer->GetFloat(parameter).value(); }

  // Held by the fixture as well as by the manager, so levels can still be read after the manager
  // is destroyed.
  std::shared_ptr<eng::AudioMixer> mixer;
};

// ---------------------------------------------------------------- launch with stored switches

struct LaunchCase {
  // Becomes the suffix of the generated test name, so it must be unique in its suite and use only
  // letters and digits.
  const char* name;
  int music;    // stored "Music Volume"; -1: absent
  int effects;  // stored "Effects Volume"; -1: absent
  float musicDb;
  float effectsDb;
};
// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of the
// type; without it a failure would print raw bytes.
void PrintTo(const LaunchCase& c, std::ostream* os) { *os << c.name; }

class AudioLaunchTest : public AudioManagerTest, public ::testing::WithParamInterface<LaunchCase> {};

TEST_P(AudioLaunchTest, FirstFrameAppliesTheStoredSwitches) {
  const LaunchCase& c = GetParam();
  // A negative value skips the write, so the key stays absent as on a first launch, which differs
  // from a stored 0. Both writes come before the manager is made, since its first frame reads
  // them.
  if (c.music >= 0) eng::PlayerPrefs::SetInt("Music Volume", c.music);
  if (c.effects >= 0) eng::PlayerPrefs::SetInt("Effects Volume", c.effects);
  MakeManager();
  EXPECT_FLOAT_EQ(Db("Music"), c.musicDb);
  EXPECT_FLOAT_EQ(Db("Effects"), c.effectsDb);
  // A missing switch counts as on and is not written by the first frame.
  EXPECT_EQ(eng::PlayerPrefs::HasKey("Music Volume"), c.music >= 0);
  EXPECT_EQ(eng::PlayerPrefs::HasKey("Effects Volume"), c.effects >= 0);
}

INSTANTIATE_TEST_SUITE_P(Switches, AudioLaunchTest,
                         ::testing::Values(LaunchCase{"FirstLaunch", -1, -1, 0.0f, 0.0f},
                                           LaunchCase{"BothOn", 1, 1, 0.0f, 0.0f},
                                           LaunchCase{"EffectsMutedMusicOn", 1, 0, 0.0f, -80.0f},
                                           LaunchCase{"MusicMutedEffectsAbsent", 0, -1, -80.0f, 0.0f},
                                           LaunchCase{"BothMuted", 0, 0, -80.0f, -80.0f}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- mute and pause interplay

enum class Act { MuteMusic, UnmuteMusic, MuteEffects, UnmuteEffects, Pause, Resume };

struct InterplayCase {
  const char* name;
  std::vector<Act> acts;
  float musicDb;
  float effectsDb;
  // Muting stores 0 and unmuting stores 1, while pause and resume store nothing, so a group
  // touched only by them stays at -1.
  int musicPref;  // stored afterwards; -1: absent
  int effectsPref;
};
void PrintTo(const InterplayCase& c, std::ostream* os) { *os << c.name; }

class AudioInterplayTest : public AudioManagerTest, public ::testing::WithParamInterface<InterplayCase> {};

TEST_P(AudioInterplayTest, GroupSoundsOnlyWhenOnAndNotPaused) {
  const InterplayCase& c = GetParam();
  AudioManager* m = MakeManager();
  // No frame runs between the acts or before the checks, so each call and event must change the
  // mixer immediately.
  for (Act a : c.acts) {
    switch (a) {
      case Act::MuteMusic:
        m->MuteMusic();
        break;
      case Act::UnmuteMusic:
        m->UnmuteMusic();
        break;
      case Act::MuteEffects:
        m->MuteEffects();
        break;
      case Act::UnmuteEffects:
        m->UnmuteEffects();
        break;
      case Act::Pause:
        // The event is static and reaches the manager only because MakeManager has already run the
        // frame in which it subscribes.
        VelkWrapper::PauseGameMusicEvent.Raise(true);
        break;
      case Act::Resume:
        VelkWrapper::PauseGameMusicEvent.Raise(false);
        break;
    }
  }
  EXPECT_FLOAT_EQ(Db("Music"), c.musicDb);
  EXPECT_FLOAT_EQ(Db("Effects"), c.effectsDb);
  // The default of -1 makes an absent key compare equal to the -1 in the table.
  EXPECT_EQ(eng::PlayerPrefs::GetInt("Music Volume", -1), c.musicPref);
  EXPECT_EQ(eng::PlayerPrefs::GetInt("Effects Volume", -1), c.effectsPref);
}

using A = Act;
// Pause is a state and not a count: Pause, Pause, Resume ends at 0 dB for both groups. Resume goes
// back to the switches and not to full level: MuteMusic, Pause, Resume leaves music at -80 and
// effects at 0, with only the music key stored, as 0.
INSTANTIATE_TEST_SUITE_P(
    Sequences, AudioInterplayTest,
    ::testing::Values(
        InterplayCase{
            "MuteMusicThenAdPauseAndResumeKeepsMusicMuted", {A::MuteMusic, A::Pause, A::Resume}, -80, 0, 0, -1},
        InterplayCase{"MuteEffectsThenAdKeepsEffectsMuted", {A::MuteEffects, A::Pause, A::Resume}, 0, -80, -1, 0},
        InterplayCase{"PauseSilencesBothWithoutTouchingPrefs", {A::Pause}, -80, -80, -1, -1},
        InterplayCase{"MuteWhilePausedStaysMutedAfterResume", {A::Pause, A::MuteMusic, A::Resume}, -80, 0, 0, -1},
        InterplayCase{"UnmuteWhilePausedSoundsAtOnce", {A::MuteMusic, A::Pause, A::UnmuteMusic}, 0, -80, 1, -1},
        InterplayCase{"ResumeWithoutPauseChangesNothing", {A::MuteEffects, A::Resume}, 0, -80, -1, 0},
        InterplayCase{"DoublePauseSingleResume", {A::Pause, A::Pause, A::Resume}, 0, 0, -1, -1},
        InterplayCase{
            "MuteAndUnmuteBoth", {A::MuteMusic, A::MuteEffects, A::UnmuteMusic, A::UnmuteEffects}, 0, 0, 1, 1}),
    [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- wiring and persistence

TEST_F(AudioManagerTest, ServicesPauseReachesTheMixerThroughTheFacade) {
  VelkWrapper* velk = VelkWrapper::Instance();
  ASSERT_NE(velk, nullptr);
  MakeManager();
  // The request enters at the service end and is read at the mixer end, so the links between them
  // are tested together.
  VelkMgr::Instance().RequestPauseSound(true);
  EXPECT_FLOAT_EQ(Db("Music"), -80.0f);
  EXPECT_FLOAT_EQ(Db("Effects"), -80.0f);
  VelkMgr::Instance().RequestPauseSound(false);
  EXPECT_FLOAT_EQ(Db("Music"), 0.0f);
  EXPECT_FLOAT_EQ(Db("Effects"), 0.0f);
}

TEST_F(AudioManagerTest, NoPauseHandlingBeforeTheFirstFrameOrAfterDestruction) {
  mixer = eng::AudioMixer::CreateDefault("TestMixer");
  // Built by hand because MakeManager would already run the first frame, and the event has to be
  // raised before it.
  auto* m = eng::GameObject::Create("AudioManager")->AddComponent<AudioManager>();
  m->masterMixer = mixer;
  VelkWrapper::PauseGameMusicEvent.Raise(true);
  EXPECT_FLOAT_EQ(Db("Music"), 0.0f) << "subscribed only on the first frame";
  Run(1);
  EXPECT_EQ(VelkWrapper::PauseGameMusicEvent.count(), 1u);
  eng::Destroy(m->gameObject());
  // Destruction is completed by running a frame, so the subscriber count is read only after it.
  Run(1);
  EXPECT_EQ(VelkWrapper::PauseGameMusicEvent.count(), 0u);
  VelkWrapper::PauseGameMusicEvent.Raise(true);
  EXPECT_FLOAT_EQ(Db("Music"), 0.0f);
}

TEST_F(AudioManagerTest, SwitchesSurviveARestart) {
  AudioManager* m = MakeManager();
  m->MuteMusic();
  eng::Destroy(m->gameObject());
  Run(1);
  // Closing and reopening the same file makes the second manager depend on what was saved. It also
  // gets a new mixer, so the -80 dB cannot be left over from the first.
  eng::PlayerPrefs::Close();
  ASSERT_TRUE(eng::PlayerPrefs::Open(dir.File("prefs.db")));
  MakeManager();
  EXPECT_FLOAT_EQ(Db("Music"), -80.0f);
  EXPECT_FLOAT_EQ(Db("Effects"), 0.0f);
  EXPECT_FALSE(AudioManager::IsMusicOn());
  EXPECT_TRUE(AudioManager::IsEffectsOn());
}

TEST_F(AudioManagerTest, MutedMusicGroupSilencesItsSourceInTheMix) {
  auto* audio = engine.AddOwnedSystem(std::make_unique<eng::AudioSystem>());
  mixer = eng::AudioMixer::CreateDefault("TestMixer");
  eng::GameObject* go = eng::GameObject::Create("Music");
  auto* src = go->AddComponent<eng::AudioSource>();
  src->outputAudioMixerGroup = mixer->FindGroup("Music");
  // One second of a constant 0.5 at 48 kHz, looped: with no zero crossings or end, any rendered
  // sample shows the gain directly.
  src->clip = eng::AudioClip::FromPcm("dc", std::vector<float>(48000, 0.5f), 1, 48000);
  src->loop = true;
  auto* m = go->AddComponent<AudioManager>();
  m->masterMixer = mixer;
  Run(1);
  src->Play();
  Run(1);
  // Two channels of 256 frames make 512 floats, so the indices 200 and 500 used below are in
  // range.
  std::vector<float> out(2 * 256);
  audio->Render(out.data(), 256);
  EXPECT_GT(out[200], 0.1f);
  m->MuteMusic();
  Run(1);                          // the mix picks up gains at the end of the frame
  audio->Render(out.data(), 256);  // the gain ramps per block
  // The first block after the mute may still carry the falling ramp; this second one overwrites it
  // and must be silent.
  audio->Render(out.data(), 256);
  EXPECT_NEAR(out[500], 0.0f, 1e-6f);
}

TEST_F(AudioManagerTest, BuiltManagerFollowsTheMatchWithItsMusic) {
  // The mixer and bank are shared statics, so they are dropped here and again at the end to keep
  // tests independent.
  AudioManager::ResetShared();
  engine.AddOwnedSystem(std::make_unique<eng::AudioSystem>());
  GameLogic::gameRunning = false;
  eng::GameObject* go = BuildAudioManager();
  auto* m = go->GetComponent<AudioManager>();
  Run(1);
  ASSERT_EQ(m->masterMixer, AudioManager::SharedMixer());
  eng::AudioSource* src = m->musicSource.get();
  ASSERT_NE(src, nullptr);
  EXPECT_EQ(m->currentMusic(), "music_lobby");
  EXPECT_TRUE(src->isPlaying());
  EXPECT_TRUE(src->loop);
  EXPECT_EQ(src->clip, AudioManager::SharedBank()->Get("music_lobby"));
  EXPECT_EQ(src->outputAudioMixerGroup, AudioManager::MusicGroup());
  // The manager notices the flag on its next frame and swaps the clip on the same source.
  GameLogic::gameRunning = true;
  Run(1);
  EXPECT_EQ(m->currentMusic(), "music_match");
  EXPECT_EQ(src->clip, AudioManager::SharedBank()->Get("music_match"));
  m->PlayMusic("no_such_music");
  EXPECT_EQ(src->clip, AudioManager::SharedBank()->Get("music_match")) << "an unknown id leaves the music alone";
  m->StopMusic();
  // The match is still running here, so this frame also shows that the automatic choice does not
  // restart stopped music.
  Run(1);
  EXPECT_FALSE(src->isPlaying());
  // The common reset of the fixture does not cover this flag, so it is put back by hand.
  GameLogic::gameRunning = false;
  auto* fx = AddEffectsSource(go);
  EXPECT_EQ(fx->outputAudioMixerGroup, AudioManager::EffectsGroup());
  EXPECT_FLOAT_EQ(fx->maxDistance, 55.0f);
  AudioManager::ResetShared();
}

TEST_F(AudioManagerTest, MissionEndsPlayTheirStingersOnTheInterfaceSource) {
  AudioManager::ResetShared();
  auto* audio = engine.AddOwnedSystem(std::make_unique<eng::AudioSystem>());
  eng::GameObject* go = BuildAudioManager();
  auto* m = go->GetComponent<AudioManager>();
  // Set before the first frame so that no music starts and the voice count changes only through
  // the sounds under test.
  m->autoMusic = false;
  Run(1);
  ASSERT_EQ(AudioManager::Instance.get(), m);
  // Taken after the first frame, so the later check measures a difference and does not depend on
  // voices already there.
  const int before = audio->voiceCount();
  GManager::OnMissionCompleted.Raise(3, "Level 2 - Garden", false, 0, 0, 0);
  GManager::OnMissionFailed.Raise(0, "Level 3 - Farm", "Fall", false, false, 0, 0, 0);
  AudioManager::PlayUiSound("countdown_tick");
  AudioManager::PlayUiSound("no_such_sound");
  Run(1);
  // One voice each for the completed mission, the failed mission and the tick; the unknown id adds
  // none. All three are counted together, so a later sound does not cut off an earlier one.
  EXPECT_EQ(audio->voiceCount(), before + 3);
  eng::Destroy(go);
  Run(1);
  EXPECT_EQ(AudioManager::Instance.get(), nullptr);
  AudioManager::PlayUiSound("countdown_go");  // no manager: nothing, no crash
  AudioManager::ResetShared();
}

}  // namespace
