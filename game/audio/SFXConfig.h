#pragma once
/// The characters' sound sets: lists drawn from at random so repeated hits and falls vary, and single clips.
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/platform/Content.h"

class SoundBank;

class SFXConfig {
 public:
  using Clip = std::shared_ptr<eng::AudioClip>;

  std::vector<Clip> onAttack;
  std::vector<Clip> onHitScream;
  std::vector<Clip> onHit;
  std::vector<Clip> onCut;
  std::vector<Clip> onBleed;
  std::vector<Clip> onFalling;
  Clip onDrown;
  Clip onFloorHit;
  Clip onBladeCut;
  Clip onHammerHit;
  Clip onGrow;

  /// Where the sets were authored, named in content errors ("sounds.json" and "sfx" when loaded).
  std::string file = "SFXConfig";
  std::string section = "sfx";

  /// Reads `sfx` (an object of clip ids) against the bank's clips. Every list that is played must hold at least
  /// one clip and every single clip must be given; faults are ContentErrors naming the file and the entry.
  static std::shared_ptr<SFXConfig> Load(const SoundBank& bank, const eng::ContentValue& sfx);
  /// The "sfx" object of content/sounds.json against `bank`.
  static std::shared_ptr<SFXConfig> LoadDefault(const SoundBank& bank);

  // One clip of its list, drawn uniformly on the engine's generator; an empty list is a ContentError.
  Clip RandomAttack() const { return Pick(onAttack, "onAttack"); }
  Clip RandomHit() const { return Pick(onHit, "onHit"); }
  Clip RandomCut() const { return Pick(onCut, "onCut"); }
  Clip RandomBleed() const { return Pick(onBleed, "onBleed"); }
  Clip RandomFalling() const { return Pick(onFalling, "onFalling"); }
  Clip RandomHitScream() const { return Pick(onHitScream, "onHitScream"); }

 private:
  Clip Pick(const std::vector<Clip>& list, const char* name) const;
};
