/*
 * Keeps two mixer parameters in step with the stored switches and a temporary pause, and picks the
 * music loop from the match state. Start applies the switches and subscribes to the pause and
 * mission notifications; from then on Update compares the wanted loop with currentMusic_ and calls
 * PlayMusic when they differ. The mixer, sound bank and sound sets sit in one static that outlives
 * scenes and are built on first use, the sound sets on top of the bank. BuildAudioManager wires a
 * scene's sources to those shared assets.
 */
#include "game/audio/AudioManager.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/platform/PlayerPrefs.h"
#include "game/audio/SFXConfig.h"
#include "game/audio/SoundBank.h"
#include "game/core/GameLogic.h"
#include "game/core/MatchServices.h"
#include "game/publishing/VelkWrapper.h"

namespace {

struct Shared {
  std::shared_ptr<eng::AudioMixer> mixer;
  std::shared_ptr<SoundBank> bank;
  std::shared_ptr<SFXConfig> sfx;
};

// Built on the first call, so nothing depends on the order in which static objects of different
// files are initialised.
Shared& TheShared() {
  static Shared s;
  return s;
}

// A key that was never stored counts as on, so a first run has both music and effects.
bool SwitchOn(const char* key) { return eng::PlayerPrefs::GetInt(key, 1) != 0; }

}  // namespace

void AudioManager::Awake() { Instance = this; }

void AudioManager::Start() {
  pauseSub_ = VelkWrapper::PauseGameMusicEvent.Subscribe([this](bool pause) { OnVelkPauseMusic(pause); });
  // Only the off case needs work here: the mute call writes back the 0 that is already stored and
  // lowers the mixer parameter.
  if (!IsMusicOn()) MuteMusic();
  if (!IsEffectsOn()) MuteEffects();
  // The stingers are tied to uiSource at this moment; a source assigned after Start brings no
  // subscriptions. The handlers capture nothing and find the manager through Instance when they
  // run.
  if (uiSource) {
    missionSubs_.Add(MatchServices::OnMissionCompleted.Subscribe(
        [](int, std::string, bool, int, int, int) { PlayUiSound("stinger_win"); }));
    missionSubs_.Add(MatchServices::OnMissionFailed.Subscribe(
        [](int, std::string, std::string, bool, bool, int, int, int) { PlayUiSound("stinger_lose"); }));
  }
}

void AudioManager::Update() {
  if (!autoMusic || !musicSource) return;
  const char* wanted = GameLogic::gameRunning ? "music_match" : "music_lobby";
  if (currentMusic_ != wanted) PlayMusic(wanted);
}

void AudioManager::OnDestroy() {
  pauseSub_.Dispose();
  missionSubs_.Dispose();
  // A newer manager may already have replaced this one in Awake, and resetting without the check
  // would wipe out its registration.
  if (Instance.get() == this) Instance.Reset();
}

void AudioManager::PlayUiSound(const std::string& id) {
  AudioManager* m = Instance.get();
  eng::AudioSource* src = m ? m->uiSource.get() : nullptr;
  if (!src) return;
  if (auto clip = SharedBank()->Get(id)) src->PlayOneShot(clip);
}

void AudioManager::MuteMusic() {
  eng::PlayerPrefs::SetInt(kMusicVolumeKey, 0);
  if (masterMixer) masterMixer->SetFloat(kMusicParameter, kMutedDb);
}

void AudioManager::UnmuteMusic() {
  eng::PlayerPrefs::SetInt(kMusicVolumeKey, 1);
  if (masterMixer) masterMixer->SetFloat(kMusicParameter, kOnDb);
}

void AudioManager::MuteEffects() {
  eng::PlayerPrefs::SetInt(kEffectsVolumeKey, 0);
  if (masterMixer) masterMixer->SetFloat(kEffectsParameter, kMutedDb);
}

void AudioManager::UnmuteEffects() {
  eng::PlayerPrefs::SetInt(kEffectsVolumeKey, 1);
  if (masterMixer) masterMixer->SetFloat(kEffectsParameter, kOnDb);
}

void AudioManager::PauseMusic() {
  if (masterMixer) masterMixer->SetFloat(kMusicParameter, kMutedDb);
}

void AudioManager::UnPauseMusic() {
  // The preference is read again here, so a player who has music off stays at -80 dB when the
  // pause ends.
  if (masterMixer && IsMusicOn()) masterMixer->SetFloat(kMusicParameter, kOnDb);
}

void AudioManager::PauseSFX() {
  if (masterMixer) masterMixer->SetFloat(kEffectsParameter, kMutedDb);
}

void AudioManager::UnPauseSFX() {
  if (masterMixer && IsEffectsOn()) masterMixer->SetFloat(kEffectsParameter, kOnDb);
}

void AudioManager::OnVelkPauseMusic(bool value) {
  if (value) {
    PauseMusic();
    PauseSFX();
  } else {
    UnPauseMusic();
    UnPauseSFX();
  }
}

bool AudioManager::IsMusicOn() { return SwitchOn(kMusicVolumeKey); }
bool AudioManager::IsEffectsOn() { return SwitchOn(kEffectsVolumeKey); }

void AudioManager::PlayMusic(const std::string& id) {
  eng::AudioSource* src = musicSource.get();
  if (!src) return;
  auto clip = SharedBank()->Get(id);
  if (!clip) {
    eng::log::Warn("AudioManager: no music \"{}\" in {}", id, SoundBank::kFile);
    return;
  }
  // Recorded before the early return below, so Update stops asking even when the source is already
  // playing this clip.
  currentMusic_ = id;
  if (src->clip == clip && src->isPlaying()) return;
  src->clip = clip;
  src->loop = true;
  src->Play();
}

void AudioManager::StopMusic() {
  // With the automatic choice left on, the next Update would find currentMusic_ empty and start a
  // loop again.
  autoMusic = false;
  currentMusic_.clear();
  if (eng::AudioSource* src = musicSource.get()) src->Stop();
}

const std::shared_ptr<eng::AudioMixer>& AudioManager::SharedMixer() {
  Shared& s = TheShared();
  if (!s.mixer) s.mixer = eng::AudioMixer::CreateDefault("GameMixer");
  return s.mixer;
}

std::shared_ptr<eng::AudioMixerGroup> AudioManager::MusicGroup() { return SharedMixer()->FindGroup("Music"); }
std::shared_ptr<eng::AudioMixerGroup> AudioManager::EffectsGroup() { return SharedMixer()->FindGroup("Effects"); }

const std::shared_ptr<SoundBank>& AudioManager::SharedBank() {
  Shared& s = TheShared();
  if (!s.bank) s.bank = SoundBank::LoadDefault();
  return s.bank;
}

const std::shared_ptr<SFXConfig>& AudioManager::SharedSFX() {
  Shared& s = TheShared();
  if (!s.sfx) s.sfx = SFXConfig::LoadDefault(*SharedBank());
  return s.sfx;
}

// A manager that already exists keeps the old mixer alive through its own masterMixer pointer;
// only later calls see the new assets.
void AudioManager::ResetShared() { TheShared() = Shared{}; }

eng::GameObject* BuildAudioManager(eng::Transform* parent) {
  eng::GameObject* go = eng::GameObject::Create("AudioManager", parent);
  auto* music = go->AddComponent<eng::AudioSource>();
  music->outputAudioMixerGroup = AudioManager::MusicGroup();
  music->playOnAwake = false;
  music->loop = true;
  music->spatialBlend = 0.0f;
  music->volume = 0.55f;
  auto* ui = go->AddComponent<eng::AudioSource>();
  ui->outputAudioMixerGroup = AudioManager::EffectsGroup();
  ui->playOnAwake = false;
  ui->spatialBlend = 0.0f;
  auto* mgr = go->AddComponent<AudioManager>();
  // These fields must be filled before the manager's Start runs, because Start tests uiSource and
  // mutes through masterMixer. Awake needs none of them.
  mgr->masterMixer = AudioManager::SharedMixer();
  mgr->musicSource = music;
  mgr->uiSource = ui;
  return go;
}

eng::AudioSource* AddEffectsSource(eng::GameObject* owner, bool spatial) {
  auto* src = owner->AddComponent<eng::AudioSource>();
  src->outputAudioMixerGroup = AudioManager::EffectsGroup();
  src->playOnAwake = false;
  src->spatialBlend = spatial ? 1.0f : 0.0f;
  src->minDistance = 2.0f;
  src->maxDistance = 55.0f;
  return src;
}
