#pragma once
/// Makes a template's sound when its object appears (a blood splat squishes, a cut body screams, a blade rings).
#include <memory>

#include "engine/audio/AudioSource.h"
#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "game/audio/SFXConfig.h"

class SFXOnEnable : public eng::Component {
 public:
  std::shared_ptr<SFXConfig> sfx;
  eng::Ref<eng::AudioSource> audioSource;
  bool isBleeding = false;
  bool isCutScream = false;
  bool isBladeCut = false;
  bool isFloorHit = false;
  bool isFallingScream = false;

  /// Plays each set flag's clip on the one source, in the order bleeding, cut scream, floor hit, falling
  /// scream, blade cut; each restarts the source, so the last set flag is the one heard.
  void OnEnable() override;

 private:
  void PlayClip(const SFXConfig::Clip& clip);
};
