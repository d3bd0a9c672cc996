#pragma once
/// The game's sounds as data: every entry of content/sounds.json's "sounds" is a synthesis recipe (layers of
/// oscillators with envelopes, sweeps and filters, or a looped music arrangement) rendered to a clip at load time.
#include <map>
#include <memory>
#include <string>

#include "engine/audio/AudioClip.h"
#include "engine/platform/Content.h"

/// Clips by recipe id. Ids the game plays besides the SFXConfig sets: "countdown_tick", "countdown_go",
/// "stinger_win", "stinger_lose", "splash_1", "splash_2", "music_lobby", "music_match".
class SoundBank {
 public:
  static constexpr const char* kFile = "sounds.json";

  /// Renders every recipe of the file's "sounds" object; a malformed recipe is a ContentError naming the file,
  /// the recipe and what is wrong.
  static std::shared_ptr<SoundBank> Load(const eng::ContentFile& file);
  /// Loads and renders content/sounds.json.
  static std::shared_ptr<SoundBank> LoadDefault();

  /// The clip of a recipe, or nullptr when there is none.
  std::shared_ptr<eng::AudioClip> Get(const std::string& id) const;
  /// The clip named by the string `ref`; a ContentError at `ref` when no recipe has that id.
  std::shared_ptr<eng::AudioClip> Require(const eng::ContentValue& ref) const;
  bool Has(const std::string& id) const { return clips_.count(id) > 0; }

  const std::map<std::string, std::shared_ptr<eng::AudioClip>>& clips() const { return clips_; }
  /// Whether a recipe is a music loop (its clip joins seamlessly end to start).
  bool IsLoop(const std::string& id) const { return loops_.count(id) > 0; }
  int sampleRate() const { return sampleRate_; }
  const std::string& file() const { return file_; }

 private:
  std::string file_;
  int sampleRate_ = 32000;
  std::map<std::string, std::shared_ptr<eng::AudioClip>> clips_;
  std::map<std::string, bool> loops_;
};
