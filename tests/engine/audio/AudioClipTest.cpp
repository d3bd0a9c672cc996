/*
 * Builds clips from raw samples, writes them out as WAV bytes or files, reads them back and
 * compares shape and values. Malformed headers are made by patching a valid one, so a refusal can
 * be traced to one changed field. Refused input shows up as a null clip, which the tests check as
 * a boolean. Disk tests write into the build directory and delete their files again.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "engine/audio/AudioClip.h"

namespace eng {
namespace {

// A sine of amplitude 0.8, which stays inside [-1, 1] so that 16-bit storage has nothing to clip.
std::vector<float> Ramp(size_t n) {
  std::vector<float> v(n);
  for (size_t i = 0; i < n; ++i) v[i] = std::sin(static_cast<float>(i) * 0.05f) * 0.8f;
  return v;
}

TEST(AudioClipTest, PcmClipReportsItsShape) {
  auto c = AudioClip::FromPcm("s", std::vector<float>(4801, 0.1f), 2, 24000);  // odd count is trimmed
  ASSERT_TRUE(c);
  // 4801 floats hold 2400 whole stereo frames with one float left over, and 2400 / 24000 Hz is 0.1
  // s. Frames run from 0 to 2399, so -1 and 2400 fall just outside and read as silence.
  EXPECT_EQ(c->samples(), 2400);
  EXPECT_FLOAT_EQ(c->length(), 0.1f);
  EXPECT_EQ(c->Sample(-1, 0), 0.0f);
  EXPECT_EQ(c->Sample(2400, 0), 0.0f);
  EXPECT_FALSE(AudioClip::FromPcm("bad", {0.1f}, 3, 48000));
  EXPECT_FALSE(AudioClip::FromPcm("bad", {0.1f}, 1, 0));
}

TEST(AudioClipTest, WavRoundTripKeepsShapeAndSamples) {
  struct Case {
    int channels, rate;
    bool asFloat;
    float tolerance;
  };
  // One 16-bit step is about 1/32768, so the tolerance allows a single step of rounding. Float
  // storage must come back exactly, hence 0.
  const Case cases[] = {{1, 22050, false, 1.0f / 32000}, {2, 48000, false, 1.0f / 32000}, {2, 44100, true, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.channels) + " ch " + std::to_string(c.rate) + (c.asFloat ? " float" : " 16-bit"));
    auto clip = AudioClip::FromPcm("ramp", Ramp(1000 * c.channels), c.channels, c.rate);
    std::string path = std::string(PLUMBO_BINARY_DIR) + "/roundtrip_test.wav";
    ASSERT_TRUE(clip->SaveWav(path, c.asFloat));
    auto back = AudioClip::Load(path);
    // Deleted before the checks, since a failing ASSERT leaves the test and would leave the file
    // behind.
    std::remove(path.c_str());
    ASSERT_TRUE(back);
    EXPECT_EQ(back->name(), "roundtrip_test");
    EXPECT_EQ(back->channels(), c.channels);
    EXPECT_EQ(back->frequency(), c.rate);
    ASSERT_EQ(back->samples(), 1000);
    for (size_t i = 0; i < clip->data().size(); ++i) ASSERT_NEAR(back->data()[i], clip->data()[i], c.tolerance) << i;
  }
}

// Takes the header of a freshly encoded clip, overwrites format, channels, rate, bit depth and
// data size, then appends the payload. This needs EncodeWav to put the data chunk header at byte
// 36 and samples at 44. The RIFF size, byte rate and block align keep the donor clip's values.
std::vector<uint8_t> Wav(uint16_t format, uint16_t channels, uint32_t rate, uint16_t bits, std::vector<uint8_t> pcm) {
  auto clip = AudioClip::FromPcm("x", {0.0f}, 1, 8000);
  std::vector<uint8_t> w = clip->EncodeWav();
  w.resize(44);
  auto put16 = [&](size_t at, uint16_t v) { w[at] = v & 255, w[at + 1] = v >> 8; };
  auto put32 = [&](size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) w[at + i] = (v >> (8 * i)) & 255;
  };
  put16(20, format);
  put16(22, channels);
  put32(24, rate);
  put16(34, bits);
  put32(40, static_cast<uint32_t>(pcm.size()));
  w.insert(w.end(), pcm.begin(), pcm.end());
  return w;
}

TEST(AudioClipTest, DecodesEightAndTwentyFourBitPcm) {
  auto eight = Wav(1, 1, 8000, 8, {0, 128, 255});
  auto c8 = AudioClip::FromWavMemory("8", eight.data(), eight.size());
  ASSERT_TRUE(c8);
  // Unsigned 8-bit is centred on 128: 0 gives -128/128 = -1, and 255 gives 127/128 = 0.992, which
  // the tolerance of 1/127 admits.
  EXPECT_FLOAT_EQ(c8->data()[0], -1.0f);
  EXPECT_FLOAT_EQ(c8->data()[1], 0.0f);
  EXPECT_NEAR(c8->data()[2], 1.0f, 1.0f / 127);
  auto tf = Wav(1, 1, 8000, 24, {0x00, 0x00, 0x40, 0x00, 0x00, 0xC0});  // +0.5, -0.5
  auto c24 = AudioClip::FromWavMemory("24", tf.data(), tf.size());
  ASSERT_TRUE(c24);
  // Little-endian bytes: 0x400000 / 0x800000 is 0.5. 0xC00000 must be sign-extended first, or it
  // would read as 1.5.
  EXPECT_FLOAT_EQ(c24->data()[0], 0.5f);
  EXPECT_FLOAT_EQ(c24->data()[1], -0.5f);
}

TEST(AudioClipTest, BrokenFilesGiveNoClip) {
  std::vector<uint8_t> good = Wav(1, 1, 8000, 16, {0, 0, 0, 0});
  // Proves that the helper's output loads, so the failures below come from the altered field.
  ASSERT_TRUE(AudioClip::FromWavMemory("good", good.data(), good.size()));
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
  };
  std::vector<uint8_t> noData = good;
  noData[36] = 'x';  // the data chunk is renamed
  // The fmt body spans bytes 20 to 35, so a cut at 30 ends inside it.
  std::vector<uint8_t> truncated(good.begin(), good.begin() + 30);
  const Case cases[] = {
      {"empty", {}},
      {"not riff", {'R', 'I', 'F', 'X', 0, 0, 0, 0, 'W', 'A', 'V', 'E'}},
      {"adpcm", Wav(2, 1, 8000, 4, {1, 2})},
      {"six channels", Wav(1, 6, 8000, 16, {0, 0})},
      {"zero rate", Wav(1, 1, 0, 16, {0, 0})},
      {"12-bit", Wav(1, 1, 8000, 12, {0, 0})},
      {"no data chunk", noData},
      {"truncated fmt", truncated},
  };
  for (const auto& c : cases) EXPECT_FALSE(AudioClip::FromWavMemory(c.name, c.bytes.data(), c.bytes.size())) << c.name;
  EXPECT_FALSE(AudioClip::Load("/nonexistent/dir/x.wav"));
  EXPECT_FALSE(AudioClip::Load(std::string(PLUMBO_BINARY_DIR) + "/CMakeCache.txt"));  // neither wav nor ogg
}

TEST(AudioClipTest, GarbageOggIsRejected) {
  std::vector<uint8_t> junk(512, 0x4f);
  EXPECT_FALSE(AudioClip::FromOggMemory("junk", junk.data(), junk.size()));
  EXPECT_FALSE(AudioClip::FromOggMemory("empty", nullptr, 0));
}

// Decoding a real stream needs an encoder; run when one is on the machine.
TEST(AudioClipTest, DecodesAnOggMadeByAnInstalledEncoder) {
  if (std::system("command -v oggenc >/dev/null 2>&1") != 0) GTEST_SKIP() << "oggenc not installed";
  std::string dir = PLUMBO_BINARY_DIR;
  auto clip = AudioClip::FromPcm("tone", Ramp(48000), 1, 48000);
  ASSERT_TRUE(clip->SaveWav(dir + "/ogg_src.wav"));
  std::string cmd = "oggenc -Q -o " + dir + "/ogg_test.ogg " + dir + "/ogg_src.wav";
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  auto ogg = AudioClip::Load(dir + "/ogg_test.ogg");
  // Both files go before the null check, so a failed decode leaves nothing behind.
  std::remove((dir + "/ogg_src.wav").c_str());
  std::remove((dir + "/ogg_test.ogg").c_str());
  ASSERT_TRUE(ogg);
  EXPECT_EQ(ogg->channels(), 1);
  EXPECT_EQ(ogg->frequency(), 48000);
  // Vorbis is lossy, so the test compares shape and length but not samples.
  EXPECT_NEAR(ogg->length(), 1.0f, 0.01f);
}

}  // namespace
}  // namespace eng
