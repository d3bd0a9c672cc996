#include "game/audio/SFXOnEnable.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"

void SFXOnEnable::OnEnable() {
  if (!isBleeding && !isCutScream && !isFloorHit && !isFallingScream && !isBladeCut) return;
  // A template built without its sound set or source is an authoring fault: say which, rather than crash.
  if (!sfx || !audioSource) {
    eng::log::Error("SFXOnEnable on \"{}\": {} is not set", gameObject()->name(), sfx ? "audioSource" : "sfx");
    return;
  }
  if (isBleeding) PlayClip(sfx->RandomBleed());
  if (isCutScream) PlayClip(sfx->RandomCut());
  if (isFloorHit) PlayClip(sfx->onFloorHit);
  if (isFallingScream) PlayClip(sfx->RandomFalling());
  if (isBladeCut) PlayClip(sfx->onBladeCut);
}

void SFXOnEnable::PlayClip(const SFXConfig::Clip& clip) {
  audioSource->clip = clip;
  audioSource->Play();
}
