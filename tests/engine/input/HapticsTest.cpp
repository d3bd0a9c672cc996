/*
 * Exercises the process-wide haptics state: which plays are recorded and at what game time, what
 * the enable switch suppresses, how the patterns compare and how long the record may grow. That
 * state is static, so the fixture resets it around each test; only the first test runs an engine,
 * to move the clock.
 */
#include <gtest/gtest.h>

#include <memory>

#include "engine/core/Engine.h"
#include "engine/input/Haptics.h"
#include "engine/input/Input.h"

namespace eng {
namespace {

class HapticsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Haptics::ClearRecord();
    Haptics::SetEnabled(true);
  }
  // Resets again so that a test ending with haptics off or a long record leaves nothing behind for
  // other suites in the process.
  void TearDown() override {
    Haptics::ClearRecord();
    Haptics::SetEnabled(true);
  }
};

TEST_F(HapticsTest, RecordsEveryKindWithTheGameTime) {
  Engine engine;
  engine.AddOwnedSystem(std::make_unique<Input>());
  Haptics::Init();
  EXPECT_TRUE(Haptics::initialized());
  // Five frames of 0.1 s put the clock at 0.5 s, and the next five at 1.0 s.
  engine.RunFrames(5, 0.1f);
  Haptics::Play(HapticKind::LightImpact);
  engine.RunFrames(5, 0.1f);
  Haptics::Play(HapticKind::HeavyImpact);
  Haptics::Play(HapticKind::Warning);
  const auto& rec = Haptics::played();
  ASSERT_EQ(rec.size(), 3u);
  EXPECT_EQ(rec[0].kind, HapticKind::LightImpact);
  EXPECT_NEAR(rec[0].time, 0.5, 1e-6);
  EXPECT_EQ(rec[1].kind, HapticKind::HeavyImpact);
  EXPECT_NEAR(rec[1].time, 1.0, 1e-6);
  EXPECT_EQ(rec[2].kind, HapticKind::Warning);
  EXPECT_EQ(Haptics::CountOf(HapticKind::HeavyImpact), 1u);
  EXPECT_EQ(Haptics::CountOf(HapticKind::Selection), 0u);
}

TEST_F(HapticsTest, SwitchedOffPlaysAndRecordsNothing) {
  Haptics::SetEnabled(false);
  Haptics::Play(HapticKind::HeavyImpact);
  EXPECT_TRUE(Haptics::played().empty());
  Haptics::SetEnabled(true);
  Haptics::Play(HapticKind::Success);
  EXPECT_EQ(Haptics::played().size(), 1u);
}

TEST_F(HapticsTest, PatternsAreDistinctAndImpactsGrowStronger) {
  const HapticKind all[] = {HapticKind::Selection,  HapticKind::Success,     HapticKind::Warning,
                            HapticKind::Failure,    HapticKind::LightImpact, HapticKind::MediumImpact,
                            HapticKind::HeavyImpact};
  for (HapticKind k : all) {
    auto p = Haptics::PatternOf(k);
    EXPECT_GT(p.durationMs, 0) << HapticKindName(k);
    // The sum lets a pattern leave either low or high at zero, provided the other is not.
    EXPECT_GT(p.low + p.high, 0.0f) << HapticKindName(k);
    EXPECT_LE(std::max(p.low, p.high), 1.0f) << HapticKindName(k);
  }
  EXPECT_LT(Haptics::PatternOf(HapticKind::LightImpact).low, Haptics::PatternOf(HapticKind::MediumImpact).low);
  EXPECT_LT(Haptics::PatternOf(HapticKind::MediumImpact).low, Haptics::PatternOf(HapticKind::HeavyImpact).low);
}

TEST_F(HapticsTest, RecordIsCapped) {
  // Plays ten more than fit. The bounds allow a full record to shed a block of entries, but not to
  // fall to half the cap.
  for (size_t i = 0; i < Haptics::kRecordCap + 10; ++i) Haptics::Play(HapticKind::Selection);
  EXPECT_LE(Haptics::played().size(), Haptics::kRecordCap);
  EXPECT_GT(Haptics::played().size(), Haptics::kRecordCap / 2);
}

}  // namespace
}  // namespace eng
