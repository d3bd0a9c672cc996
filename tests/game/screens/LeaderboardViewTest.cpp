// The placement list's cards: names and colours, vacant places, the newest card on top, and the stacking that keeps
// every card inside the list.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../core/CoreTestSupport.h"
#include "engine/ui/RectTransform.h"
#include "game/screens/LeaderboardView.h"

namespace {

using core_test::CoreTest;

// The board is built without a parent and starts hidden. Cards are added from the last place to
// the first, and each new card goes to the top, so child order and board->entries run in opposite
// directions.
class LeaderboardViewTest : public CoreTest {
 protected:
  void SetUp() override {
    CoreTest::SetUp();
    board = BuildLeaderboardView(nullptr)->GetComponent<LeaderboardView>();
    flag = eng::Sprite::Create(eng::Texture::White());
  }
  /// The card at `row` from the top.
  LeaderboardCardView* Row(int row) const {
    // Child 0 is the top card, which is also the one added last.
    return board->cointainer->GetChild(row)->gameObject()->GetComponent<LeaderboardCardView>();
  }
  LeaderboardView* board = nullptr;
  std::shared_ptr<eng::Sprite> flag;
};

TEST_F(LeaderboardViewTest, CardsNameThePlayerYouInYellowAndEveryoneElseInWhiteUpperCase) {
  struct Case {
    std::string name;
    bool isPlayer;
    std::string shown;
    eng::Color colour;
  };
  // Upper-casing affects plain ASCII letters alone: in "crème brûlée" the accented letters take
  // several bytes and stay as they are.
  const Case cases[] = {{"Rosie#12", false, "ROSIE#12", eng::Color(1, 1, 1)},
                        {"Player", true, "YOU", eng::Color(1.0f, 0.92f, 0.016f)},
                        {"crème brûlée", false, "CRèME BRûLéE", eng::Color(1, 1, 1)}};
  // Places count down 3, 2, 1 as cards are added, so after each call the new card can be read from
  // row 0.
  int place = 3;
  for (const Case& c : cases) {
    board->AddLeaderboardEntry(c.name, flag, place, c.isPlayer);
    LeaderboardCardView* card = Row(0);
    EXPECT_EQ(card->playerName->text, c.shown);
    EXPECT_EQ(card->playerName->color, c.colour) << c.name;
    EXPECT_EQ(card->placement->text, std::to_string(place));
    EXPECT_TRUE(card->flag->gameObject()->activeSelf());
    EXPECT_EQ(card->flag->sprite, flag);
    --place;
  }
  ASSERT_EQ(board->entries.size(), 3u);
  EXPECT_EQ(board->entries[0].get(), Row(2)) << "entries keep the order of adding; the first added is lowest";
}

TEST_F(LeaderboardViewTest, AVacantPlaceShowsDashesAndNoFlag) {
  board->AddLeaderboardEntry("Bot", flag, 2, false);
  board->AddEmptyEntry(1);
  EXPECT_EQ(Row(0)->playerName->text, "-----");
  EXPECT_EQ(Row(0)->placement->text, "1");
  EXPECT_FALSE(Row(0)->flag->gameObject()->activeSelf());
  // The vacant card hides its own flag and must not affect the bot's card, which has moved down to
  // row 1.
  EXPECT_TRUE(Row(1)->flag->gameObject()->activeSelf());
}

TEST_F(LeaderboardViewTest, ShowAndHideSwitchTheList) {
  EXPECT_FALSE(board->gameObject()->activeSelf()) << "built hidden";
  board->Show();
  EXPECT_TRUE(board->gameObject()->activeSelf());
  board->Hide();
  EXPECT_FALSE(board->gameObject()->activeSelf());
}

TEST_F(LeaderboardViewTest, TheCardsStackDownFromTheTopAndShrinkToFitTheList) {
  auto* box = board->cointainer->gameObject()->GetComponent<eng::RectTransform>();
  const float height = box->rect().height;
  // The same list is filled up from 3 to 10 to 16 cards, so cards placed earlier have to be moved
  // and shrunk again when new ones arrive.
  for (int count : {3, 10, 16}) {
    while (board->cointainer->childCount() < count) board->AddEmptyEntry(count - board->cointainer->childCount());
    // Heights are measured from the list's top edge at 0 and become negative going down, so each
    // card's top must lie at or below the previous card's bottom.
    float lastBottom = 0;
    for (int i = 0; i < count; ++i) {
      auto* rt = board->cointainer->GetChild(i)->gameObject()->GetComponent<eng::RectTransform>();
      const float scale = rt->transform()->localScale().y;
      // The position is the card's centre, so half the scaled height is added for the top edge and
      // subtracted for the bottom. The scale matters because cards shrink through localScale while
      // sizeDelta keeps its value.
      const float top = rt->anchoredPosition.y + rt->sizeDelta.y * scale * 0.5f;
      const float bottom = rt->anchoredPosition.y - rt->sizeDelta.y * scale * 0.5f;
      EXPECT_LE(top, lastBottom + 0.01f) << count << " cards: card " << i << " overlaps the one above";
      lastBottom = bottom;
    }
    EXPECT_GE(lastBottom, -height - 0.01f) << count << " cards: the last card leaves the list";
  }
}

}  // namespace
