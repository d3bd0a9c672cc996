// The colour arrow over a character, built by the real character builder: at the start size it sits where it
// always did (2.2 over the character's origin); as the character grows it keeps its world size and stays just over
// the head, while the name and flag keep growing with the character.
#include <gtest/gtest.h>

#include "engine/render/SpriteRenderer.h"
#include "game/helpers/TransformHelpers.h"
#include "tests/game/characters/CharacterTestSupport.h"

namespace {

class MarkerTest : public char_test::CharacterTest, public ::testing::WithParamInterface<float> {};

TEST_P(MarkerTest, TheArrowKeepsItsWorldSizeAndStaysOverTheHeadOfAGrowingCharacter) {
  const float scale = GetParam();
  PlayerState* p = Spawn(true, eng::Vec3(3, 0, -2));
  ASSERT_NE(p, nullptr);
  p->StartGame();
  eng::SpriteRenderer* arrow = p->arrowIndicator.get();
  ASSERT_NE(arrow, nullptr);
  ASSERT_NE(arrow->transform()->parent(), nullptr);
  EXPECT_NE(arrow->transform()->parent()->gameObject()->GetComponent<FixedTransform>(), nullptr)
      << "the helper sits on the arrow's holder";
  p->SetUniformScale(scale);
  Frames(2);
  ASSERT_TRUE(arrow->gameObject()->activeInHierarchy());
  const eng::Vec3 size = arrow->transform()->lossyScale();
  EXPECT_NEAR(size.x, 1.0f, 1e-4f);
  EXPECT_NEAR(size.y, 1.0f, 1e-4f);
  const float above = arrow->transform()->position().y - p->transform()->position().y;
  // FixedPosition 2.2 and FixedScale 1: the holder's local height is 2.2 − (1 − 1 ÷ s), so the world height is
  // s × 1.2 + 1 — 2.2 at the start size.
  EXPECT_NEAR(above, scale * 1.2f + 1.0f, 1e-3f);
  EXPECT_GT(above, scale * 1.5f) << "over the top of the body capsule";
  EXPECT_NEAR(p->playerFlag->transform()->lossyScale().x, 1.5f * scale, 1e-3f) << "the flag grows with the name";
}

INSTANTIATE_TEST_SUITE_P(Sizes, MarkerTest, ::testing::Values(1.0f, 1.5f, 2.2f, 2.6f));

}  // namespace

namespace {

// The flag sits inline before a name: the local player's beside "YOU" in the countdown, a bot's beside its name.
// Without its label it would float alone over the character, so it shows and hides with the label.
class FlagTest : public char_test::CharacterTest {};

TEST_F(FlagTest, ShowsOnlyWithTheLabelItSitsBeside) {
  for (bool bot : {false, true}) {
    SCOPED_TRACE(bot ? "bot" : "player");
    PlayerState* p = Spawn(bot, eng::Vec3(bot ? 3.0f : -3.0f, 0, 0));
    ASSERT_NE(p, nullptr);
    p->StartGame();
    p->playerArrow->SetActive(true);
    eng::GameObject* label = nullptr;
    for (eng::Transform* c : p->transform()->children())
      if (c->gameObject()->name() == (bot ? "Name" : "YouLabel")) label = c->gameObject();
    ASSERT_NE(label, nullptr);
    eng::SpriteRenderer* flag = p->playerFlag.get();
    ASSERT_NE(flag, nullptr);
    const auto shown = [&] { return flag->enabled() && flag->gameObject()->activeInHierarchy(); };
    label->SetActive(true);
    Frames(1);
    EXPECT_TRUE(shown()) << "beside its label";
    label->SetActive(false);
    Frames(1);
    EXPECT_FALSE(shown()) << "alone over the character";
    label->SetActive(true);
    Frames(1);
    EXPECT_TRUE(shown()) << "back with its label";
  }
}

}  // namespace
