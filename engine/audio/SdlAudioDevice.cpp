/*
 * Plays whatever a render function produces through an SDL output device. Open stores the
 * function, starts the audio subsystem if needed and unpauses the device; from then on SDL calls
 * Callback on its own thread, which hands the raw stream to the function. Close undoes this in
 * reverse and also serves as the cleanup for a failed or repeated Open.
 */
#include "engine/audio/SdlAudioDevice.h"

#include <SDL.h>

#include <cstring>

#include "engine/core/Log.h"

namespace eng {

SdlAudioDevice::SdlAudioDevice(int sampleRate, int bufferFrames) : rate_(sampleRate), bufferFrames_(bufferFrames) {}

SdlAudioDevice::~SdlAudioDevice() { Close(); }

bool SdlAudioDevice::Open(AudioRenderFn render) {
  Close();
  if (!SDL_WasInit(SDL_INIT_AUDIO)) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
      log::Warn("Audio: SDL audio unavailable: {}", SDL_GetError());
      return false;
    }
    // Remembers that this object started the subsystem, so Close leaves audio alone when other
    // code had it running first.
    initedSubsystem_ = true;
  }
  render_ = std::move(render);
  SDL_AudioSpec want{}, have{};
  want.freq = rate_;
  want.format = AUDIO_F32SYS;
  want.channels = 2;
  want.samples = static_cast<Uint16>(bufferFrames_);
  want.callback = [](void* self, Uint8* stream, int len) { Callback(self, stream, len); };
  want.userdata = this;
  // No allowed changes: SDL converts to whatever the hardware wants, so the mixer always sees this format.
  device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (device_ == 0) {
    log::Warn("Audio: cannot open an output device: {}", SDL_GetError());
    Close();
    return false;
  }
  log::Info("Audio: {} Hz stereo float, {} frames per buffer ({})", have.freq, have.samples,
            SDL_GetCurrentAudioDriver() ? SDL_GetCurrentAudioDriver() : "?");
  SDL_PauseAudioDevice(device_, 0);
  return true;
}

void SdlAudioDevice::Close() {
  // The device goes first because the callback reads render_ without a lock; clearing it earlier
  // would race with a running callback.
  if (device_) {
    SDL_CloseAudioDevice(device_);  // waits for a running callback to return
    device_ = 0;
  }
  if (initedSubsystem_) {
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    initedSubsystem_ = false;
  }
  render_ = nullptr;
}

std::string SdlAudioDevice::description() const {
  const char* d = SDL_GetCurrentAudioDriver();
  return std::string("sdl:") + (d ? d : "none");
}

void SdlAudioDevice::Callback(void* self, uint8_t* stream, int len) {
  auto* dev = static_cast<SdlAudioDevice*>(self);
  // One frame is two floats, 8 bytes, so a 4096-byte stream holds 512 frames.
  int frames = len / static_cast<int>(2 * sizeof(float));
  ++dev->callbacks_;
  if (dev->render_)
    dev->render_(reinterpret_cast<float*>(stream), frames);
  else
    std::memset(stream, 0, static_cast<size_t>(len));
}

}  // namespace eng
