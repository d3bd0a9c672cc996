/*
 * Turns raw samples, WAV or Ogg Vorbis bytes, or a render function into clips of interleaved float
 * samples, and writes clips back out as WAV. Load picks a decoder by file extension; both decoders
 * scale integer samples to -1..1 and end in FromPcm, which holds the channel and rate checks.
 * Failures are logged and returned as null or false. A deferred clip has no samples until data()
 * first runs its render function, and Sample and EncodeWav can set that off because they read
 * through data().
 */
#include "engine/audio/AudioClip.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>

#include "engine/core/Log.h"

#define STB_VORBIS_HEADER_ONLY
#include <stb/stb_vorbis.h>

namespace eng {

namespace {

// Assembled byte by byte, low byte first, so neither the host's byte order nor the pointer's
// alignment matters. The top byte is widened to unsigned before the shift because it can reach the
// sign bit of an int.
uint32_t U32(const uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24); }
uint16_t U16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

// The reverse of U32: 0x12345678 is written as 78 56 34 12.
void Put32(std::vector<uint8_t>& v, uint32_t x) {
  for (int i = 0; i < 4; ++i) v.push_back(static_cast<uint8_t>(x >> (8 * i)));
}
void Put16(std::vector<uint8_t>& v, uint16_t x) {
  v.push_back(static_cast<uint8_t>(x));
  v.push_back(static_cast<uint8_t>(x >> 8));
}
// Writes exactly four characters and no terminator, so the tag must have at least four; "fmt "
// needs its trailing space.
void PutTag(std::vector<uint8_t>& v, const char* tag) {
  for (int i = 0; i < 4; ++i) v.push_back(static_cast<uint8_t>(tag[i]));
}

constexpr uint16_t kFormatPcm = 1;
constexpr uint16_t kFormatFloat = 3;
constexpr uint16_t kFormatExtensible = 0xFFFE;

}  // namespace

std::shared_ptr<AudioClip> AudioClip::FromPcm(std::string name, std::vector<float> samples, int channels,
                                              int sampleRate) {
  if (channels < 1 || channels > 2 || sampleRate <= 0) {
    log::Error("AudioClip '{}': {} channels at {} Hz is not supported", name, channels, sampleRate);
    return nullptr;
  }
  // Drops an incomplete last frame, so the data holds whole frames: 5 samples in stereo become 4.
  if (samples.size() % static_cast<size_t>(channels)) samples.resize(samples.size() - samples.size() % channels);
  auto c = std::make_shared<AudioClip>();
  c->name_ = std::move(name);
  c->data_ = std::move(samples);
  c->channels_ = channels;
  c->sampleRate_ = sampleRate;
  return c;
}

// The length and format are stated up front, so they are known before anything is rendered.
std::shared_ptr<AudioClip> AudioClip::Deferred(std::string name, int64_t frames, int channels, int sampleRate,
                                               std::function<std::vector<float>()> render) {
  if (channels < 1 || channels > 2 || sampleRate <= 0 || frames < 0 || !render) {
    log::Error("AudioClip '{}': {} frames of {} channels at {} Hz cannot be deferred", name, frames, channels,
               sampleRate);
    return nullptr;
  }
  auto c = std::make_shared<AudioClip>();
  c->name_ = std::move(name);
  c->channels_ = channels;
  c->sampleRate_ = sampleRate;
  c->frames_ = frames;
  c->render_ = std::move(render);
  c->rendered_ = false;
  return c;
}

// Threads that arrive together wait for a single render. If render_ throws, the next call tries
// again. render_ must not call data() on its own clip, as it would wait for itself.
const std::vector<float>& AudioClip::data() const {
  if (render_)
    std::call_once(renderOnce_, [this] {
      data_ = render_();
      // Cuts or pads with silence to the promised length: 100 stereo frames make exactly 200
      // floats, whatever the function returned.
      data_.resize(static_cast<size_t>(frames_ * channels_), 0.0f);
      // Set last, so a true rendered() means the samples are complete.
      rendered_ = true;
    });
  return data_;
}

// Asking does not start the render. A clip without a render function counts as rendered from the
// start.
bool AudioClip::rendered() const { return !render_ || rendered_.load(); }

float AudioClip::Sample(int64_t frame, int channel) const {
  if (frame < 0 || frame >= samples()) return 0;
  // A mono clip answers for every channel; in stereo, channel 5 is clamped to 1.
  int ch = channels_ == 1 ? 0 : std::clamp(channel, 0, channels_ - 1);
  // Frames are interleaved: frame 3, channel 1 of a stereo clip is at index 7.
  return data()[static_cast<size_t>(frame * channels_ + ch)];
}

std::shared_ptr<AudioClip> AudioClip::FromWavMemory(const std::string& name, const uint8_t* d, size_t size) {
  auto fail = [&](const char* why) -> std::shared_ptr<AudioClip> {
    log::Error("AudioClip '{}': not a readable WAV file ({})", name, why);
    return nullptr;
  };
  if (!d || size < 12 || std::memcmp(d, "RIFF", 4) || std::memcmp(d + 8, "WAVE", 4)) return fail("no RIFF/WAVE header");
  uint16_t format = 0, channels = 0, bits = 0;
  uint32_t rate = 0;
  const uint8_t* pcm = nullptr;
  size_t pcmSize = 0;
  size_t pos = 12;
  // Walks the chunks by their 8-byte headers and passes over unknown ones. No order is assumed,
  // and a repeated chunk replaces the earlier one.
  while (pos + 8 <= size) {
    uint32_t len = U32(d + pos + 4);
    const uint8_t* body = d + pos + 8;
    size_t avail = size - pos - 8;
    if (!std::memcmp(d + pos, "fmt ", 4)) {
      if (len < 16 || avail < 16) return fail("short fmt chunk");
      format = U16(body);
      channels = U16(body + 2);
      rate = U32(body + 4);
      bits = U16(body + 14);
      // The extensible format keeps the real code in the first two bytes of its sub-format, at
      // offset 24, so 26 bytes are needed to read it.
      if (format == kFormatExtensible && len >= 26 && avail >= 26) format = U16(body + 24);
    } else if (!std::memcmp(d + pos, "data", 4)) {
      pcm = body;
      pcmSize = std::min<size_t>(len, avail);  // tolerate a truncated last chunk
    }
    // Chunks are padded to an even size: a length of 5 advances 8 + 5 + 1 = 14 bytes. Without the
    // pad the next tag would be read one byte early.
    pos += 8 + static_cast<size_t>(len) + (len & 1);
  }
  if (!format) return fail("no fmt chunk");
  if (!pcm) return fail("no data chunk");
  if (channels < 1 || channels > 2) return fail("only mono and stereo are supported");
  if (rate == 0 || rate > 384000) return fail("bad sample rate");
  bool isFloat = format == kFormatFloat && bits == 32;
  bool isPcm = format == kFormatPcm && (bits == 8 || bits == 16 || bits == 24 || bits == 32);
  if (!isFloat && !isPcm) return fail("unsupported sample format");
  size_t bytes = bits / 8;
  // The division drops a partial last sample: 7 bytes at 16 bits give 3.
  size_t count = pcmSize / bytes;
  std::vector<float> out(count);
  for (size_t i = 0; i < count; ++i) {
    const uint8_t* p = pcm + i * bytes;
    float v = 0;
    if (isFloat) {
      uint32_t u = U32(p);
      std::memcpy(&v, &u, 4);
      // NaN and infinity become silence; finite values outside -1..1 are kept.
      if (!std::isfinite(v)) v = 0;
    } else if (bits == 8) {
      // 8-bit WAV samples are unsigned around 128: 0 gives -1, 128 gives 0.
      v = (static_cast<int>(p[0]) - 128) / 128.0f;
    } else if (bits == 16) {
      v = static_cast<int16_t>(U16(p)) / 32768.0f;
    } else if (bits == 24) {
      // The three bytes go into the top of the word so that shifting back down extends the sign:
      // 00 00 80 becomes -8388608, which scales to -1.
      int32_t s = (p[0] << 8) | (p[1] << 16) | (static_cast<int32_t>(p[2]) << 24);
      v = static_cast<float>(s >> 8) / 8388608.0f;
    } else {
      v = static_cast<float>(static_cast<int32_t>(U32(p)) / 2147483648.0);
    }
    out[i] = v;
  }
  return FromPcm(name, std::move(out), channels, static_cast<int>(rate));
}

std::shared_ptr<AudioClip> AudioClip::FromOggMemory(const std::string& name, const uint8_t* data, size_t size) {
  // The decoder takes its length as an int, hence the upper limit.
  if (!data || size == 0 || size > static_cast<size_t>(INT32_MAX)) {
    log::Error("AudioClip '{}': empty Ogg data", name);
    return nullptr;
  }
  int channels = 0, rate = 0;
  short* pcm = nullptr;
  // The decoder allocates pcm with malloc, so it has to be released with free on each path out.
  int frames = stb_vorbis_decode_memory(data, static_cast<int>(size), &channels, &rate, &pcm);
  if (frames < 0 || !pcm) {
    log::Error("AudioClip '{}': not a readable Ogg Vorbis stream", name);
    if (pcm) std::free(pcm);
    return nullptr;
  }
  int outChannels = std::min(channels, 2);
  std::vector<float> out(static_cast<size_t>(frames) * outChannels);
  // Source and target step differently: in a six-channel stream, channel 1 of frame 10 goes from
  // pcm[61] to out[21].
  for (int f = 0; f < frames; ++f)
    for (int c = 0; c < outChannels; ++c)
      out[static_cast<size_t>(f) * outChannels + c] = pcm[static_cast<size_t>(f) * channels + c] / 32768.0f;
  std::free(pcm);
  if (channels > 2) log::Warn("AudioClip '{}': {} channels, keeping the first two", name, channels);
  return FromPcm(name, std::move(out), outChannels, rate);
}

std::shared_ptr<AudioClip> AudioClip::Load(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  if (!f) {
    log::Error("AudioClip: cannot open '{}'", path);
    return nullptr;
  }
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  // Lower-cased before comparing, so "Hit.WAV" loads as well.
  std::string ext = path.size() >= 4 ? path.substr(path.size() - 4) : "";
  std::transform(ext.begin(), ext.end(), ext.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  // With no separator, npos + 1 wraps to 0 and the whole path is kept. "sounds/hit.big.ogg" ends
  // up as "hit.big".
  std::string name = path.substr(path.find_last_of("/\\") + 1);
  name = name.substr(0, name.find_last_of('.'));
  if (ext == ".ogg") return FromOggMemory(name, bytes.data(), bytes.size());
  if (ext == ".wav") return FromWavMemory(name, bytes.data(), bytes.size());
  log::Error("AudioClip: '{}' is neither .wav nor .ogg", path);
  return nullptr;
}

std::vector<uint8_t> AudioClip::EncodeWav(bool asFloat) const {
  uint16_t bits = asFloat ? 32 : 16;
  uint32_t dataBytes = static_cast<uint32_t>(data().size() * (bits / 8));
  std::vector<uint8_t> v;
  v.reserve(44 + dataBytes);
  PutTag(v, "RIFF");
  // The RIFF size counts everything after its own 8 bytes: 36 of the 44 header bytes plus the
  // samples.
  Put32(v, 36 + dataBytes);
  PutTag(v, "WAVE");
  PutTag(v, "fmt ");
  Put32(v, 16);
  Put16(v, asFloat ? kFormatFloat : kFormatPcm);
  Put16(v, static_cast<uint16_t>(channels_));
  Put32(v, static_cast<uint32_t>(sampleRate_));
  // Bytes per second, then bytes per frame: 44100 Hz stereo at 16 bits gives 176400 and 4.
  Put32(v, static_cast<uint32_t>(sampleRate_ * channels_ * (bits / 8)));
  Put16(v, static_cast<uint16_t>(channels_ * (bits / 8)));
  Put16(v, bits);
  PutTag(v, "data");
  Put32(v, dataBytes);
  for (float s : data()) {
    // Applies to float output too, so samples beyond -1..1 are clipped in either format.
    float c = std::isfinite(s) ? std::clamp(s, -1.0f, 1.0f) : 0.0f;
    if (asFloat) {
      uint32_t u;
      std::memcpy(&u, &c, 4);
      Put32(v, u);
    } else {
      // The same scale as decoding, so a round trip is exact to half a step.
      long q = std::clamp(std::lround(c * 32768.0f), -32768L, 32767L);
      Put16(v, static_cast<uint16_t>(static_cast<int16_t>(q)));
    }
  }
  return v;
}

bool AudioClip::SaveWav(const std::string& path, bool asFloat) const {
  std::vector<uint8_t> bytes = EncodeWav(asFloat);
  std::ofstream f(path, std::ios::binary);
  // A failed open leaves the stream in a failed state, so this one test covers both opening and
  // writing.
  if (!f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()))) {
    log::Error("AudioClip '{}': cannot write '{}'", name_, path);
    return false;
  }
  return true;
}

}  // namespace eng
