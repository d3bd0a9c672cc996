/*
 * Registers the component with the current AudioSystem while it is enabled; without a system
 * nothing happens.
 */
#include "engine/audio/AudioListener.h"

#include "engine/audio/AudioSystem.h"

namespace eng {

void AudioListener::OnEnable() {
  if (auto* s = AudioSystem::Instance()) s->AddListener(this);
}

void AudioListener::OnDisable() {
  if (auto* s = AudioSystem::Instance()) s->RemoveListener(this);
}

}  // namespace eng
