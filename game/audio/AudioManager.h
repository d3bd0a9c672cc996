#pragma once
/// Music and effects on the game's mixer: the player's two switches (remembered in preferences) and the pause the
/// publishing services ask for around ads and banners. A group sounds when it is on and not paused.
#include <memory>
#include <string>

#include "engine/audio/AudioMixer.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Ref.h"

class SoundBank;
class SFXConfig;

class AudioManager : public eng::Component {
 public:
  static constexpr const char* kMusicVolumeKey = "Music Volume";
  static constexpr const char* kEffectsVolumeKey = "Effects Volume";
  static constexpr const char* kMusicParameter = "Music";
  static constexpr const char* kEffectsParameter = "Effects";
  static constexpr float kOnDb = 0.0f;
  static constexpr float kMutedDb = -80.0f;

  /// The mixer whose exposed parameters "Music" and "Effects" (dB) control the two groups.
  std::shared_ptr<eng::AudioMixer> masterMixer;
  /// Plays the music loop (on the mixer's Music group); may be empty.
  eng::Ref<eng::AudioSource> musicSource;
  /// Plays interface sounds and stingers (2D, on the Effects group); may be empty.
  eng::Ref<eng::AudioSource> uiSource;
  /// Picks the loop by itself: "music_match" while a match runs, "music_lobby" otherwise.
  bool autoMusic = true;

  /// The manager of the current game scene.
  static inline eng::Ref<AudioManager> Instance;
  /// Becomes Instance.
  void Awake() override;
  /// Follows the match state with the music loop.
  void Update() override;

  /// First frame: subscribes to the facade's pause notification and applies the stored switches.
  void Start() override;
  void OnDestroy() override;

  // The player's switches (settings screen toggles): store the preference and set the parameter.
  void MuteMusic();
  void UnmuteMusic();
  void MuteEffects();
  void UnmuteEffects();

  // The services' pause: parameters only, preferences untouched; resuming restores only groups that are on.
  void PauseMusic();
  void UnPauseMusic();
  void PauseSFX();
  void UnPauseSFX();
  /// Handler of VelkWrapper::PauseGameMusicEvent: true pauses both groups, false resumes them.
  void OnVelkPauseMusic(bool value);

  /// Whether the player has the group on ("Music Volume" / "Effects Volume", 1 when absent).
  static bool IsMusicOn();
  static bool IsEffectsOn();

  /// Starts the loop `id` of the sound bank on musicSource (a no-op when it already plays that loop).
  void PlayMusic(const std::string& id);
  /// Stops the loop and the automatic choice.
  void StopMusic();
  /// The loop playing now (empty when none).
  const std::string& currentMusic() const { return currentMusic_; }
  /// Plays the sound bank's clip `id` once on the current manager's interface source ("countdown_tick",
  /// "countdown_go", …); nothing when there is no manager or no such clip.
  static void PlayUiSound(const std::string& id);

  // Process-wide audio assets, made once and shared by every scene.
  /// The game's mixer: Master with Music and Effects, each exposed under its own name.
  static const std::shared_ptr<eng::AudioMixer>& SharedMixer();
  static std::shared_ptr<eng::AudioMixerGroup> MusicGroup();
  static std::shared_ptr<eng::AudioMixerGroup> EffectsGroup();
  /// content/sounds.json rendered (on first use; a ContentError when it is wrong).
  static const std::shared_ptr<SoundBank>& SharedBank();
  /// The characters' sound sets of content/sounds.json.
  static const std::shared_ptr<SFXConfig>& SharedSFX();
  /// Drops the shared assets (tests; a new mixer is made on next use).
  static void ResetShared();

 private:
  eng::Subscription pauseSub_;
  eng::CompositeSubscription missionSubs_;
  std::string currentMusic_;
};

/// The game scene's audio object "AudioManager": the manager on the shared mixer with a looping music source and
/// an interface source; it plays the win stinger on a completed mission and the lose stinger on a failed one.
eng::GameObject* BuildAudioManager(eng::Transform* parent = nullptr);
/// An effects source on `owner` routed to the Effects group (characters' and hazards' sound sources).
eng::AudioSource* AddEffectsSource(eng::GameObject* owner, bool spatial = true);
