// Under a silent audio system the sound bank makes no samples at load, and each clip, once read, holds exactly the
// samples (and length) of the bank loaded for listening.
#include <gtest/gtest.h>

#include <memory>

#include "engine/audio/AudioSystem.h"
#include "engine/core/Engine.h"
#include "game/audio/SoundBank.h"

namespace {

TEST(SoundBankDeferred, ASilentRunMakesNoSamplesAndReadsTheSameOnes) {
  std::shared_ptr<SoundBank> heard;
  {
    eng::Engine engine;  // no audio system: rendered at load
    heard = SoundBank::LoadDefault();
  }
  eng::Engine engine;
  engine.AddOwnedSystem(eng::AudioSystem::CreateForRun(true));
  auto silent = SoundBank::LoadDefault();
  ASSERT_EQ(silent->clips().size(), heard->clips().size());
  ASSERT_FALSE(heard->clips().empty());
  for (const auto& [id, clip] : silent->clips()) {
    SCOPED_TRACE(id);
    EXPECT_FALSE(clip->rendered());
    const auto& expected = *heard->Get(id);
    EXPECT_TRUE(expected.rendered());
    EXPECT_EQ(clip->samples(), expected.samples());
    EXPECT_EQ(clip->frequency(), expected.frequency());
    EXPECT_EQ(silent->IsLoop(id), heard->IsLoop(id));
  }
  for (const auto& [id, clip] : silent->clips()) {
    SCOPED_TRACE(id);
    EXPECT_EQ(clip->data(), heard->Get(id)->data());
  }
}

}  // namespace
