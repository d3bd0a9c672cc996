// The ranks: the authored file and its faults, the rank widget's rank-up rule on a real preference store, and
// the painted emblems.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "../core/CoreTestSupport.h"
#include "engine/platform/Content.h"
#include "engine/render/RenderSystem.h"
#include "game/core/DataHolder.h"
#include "game/core/Rank.h"
#include "game/screens/PlayerRankView.h"
#include "game/screens/RankEmblems.h"

namespace {

using core_test::CoreTest;
using eng::PlayerPrefs;

/// The shipped file with `edit` applied to its parsed form.
std::string EditedRanks(const std::function<void(nlohmann::json&)>& edit) {
  // The file is parsed afresh on each call, so one case's edit does not leak into the next.
  std::ifstream in(eng::Content::PathOf("ranks.json"));
  nlohmann::json j = nlohmann::json::parse(in);
  edit(j);
  return j.dump();
}

/// The message of the content error `text` gives, or "" when it loads.
std::string LoadError(const std::string& text) {
  // Only ContentError is turned into text; another exception type escapes and fails the test, so a
  // fault has to be reported as a content error to match.
  try {
    PlayerRanks::Parse("ranks.json", text);
  } catch (const eng::ContentError& e) {
    return e.what();
  }
  return "";
}

TEST(PlayerRanksContent, TheShippedFileHoldsTenRanksWithDistinctTitles) {
  const PlayerRanks ranks = PlayerRanks::Load();
  ASSERT_EQ(ranks.ranks.size(), 10u);
  std::set<std::string> titles;
  for (const Rank& r : ranks.ranks) {
    EXPECT_GE(r.rankUpAmount, 1) << r.title;
    titles.insert(r.title);
  }
  // A set drops repeats, so two ranks sharing a title would leave 9 here.
  EXPECT_EQ(titles.size(), 10u);
}

TEST(PlayerRanksContent, FaultsNameTheFileAndTheEntry) {
  struct Case {
    const char* what;
    std::function<void(nlohmann::json&)> edit;
    const char* expected;
  };
  // Each case breaks one thing in an otherwise valid file, so the message can only be about that
  // edit. The expected text is a fragment searched for inside the message, and an index in it,
  // such as ranks[3], must match the entry the edit touches.
  const Case cases[] = {
      {"nine ranks", [](nlohmann::json& j) { j["ranks"].erase(9); }, "needs 10 ranks"},
      {"zero wins", [](nlohmann::json& j) { j["ranks"][3]["rankUpAmount"] = 0; }, "ranks[3].\"rankUpAmount\""},
      {"negative wins", [](nlohmann::json& j) { j["ranks"][0]["rankUpAmount"] = -2; }, "got -2"},
      {"text for wins", [](nlohmann::json& j) { j["ranks"][5]["rankUpAmount"] = "five"; }, "ranks[5]"},
      {"unknown shape", [](nlohmann::json& j) { j["ranks"][2]["emblem"]["shape"] = "blob"; }, "unknown shape \"blob\""},
      {"four marks", [](nlohmann::json& j) { j["ranks"][7]["emblem"]["marks"] = 4; }, "ranks[7].emblem"},
      {"no title", [](nlohmann::json& j) { j["ranks"][1].erase("title"); }, "title"},
  };
  for (const Case& c : cases) {
    const std::string msg = LoadError(EditedRanks(c.edit));
    EXPECT_NE(msg.find("ranks.json"), std::string::npos) << c.what << ": " << msg;
    EXPECT_NE(msg.find(c.expected), std::string::npos) << c.what << ": " << msg;
  }
  // The eleventh entry is a copy of the tenth, title included, so this also shows that parsing
  // accepts repeated titles; their distinctness is checked for the shipped file alone, in the test
  // above.
  EXPECT_EQ(LoadError(EditedRanks([](nlohmann::json& j) { j["ranks"].push_back(j["ranks"][9]); })), "")
      << "more than ten ranks load (the last ones are never reached)";
}

class PlayerRankViewTest : public CoreTest {
 protected:
  void SetUp() override {
    CoreTest::SetUp();
    view = eng::GameObject::Create("Rank")->AddComponent<PlayerRankView>();
    view->playerRank = view->gameObject()->AddComponent<eng::Text>();
    auto* bar = eng::GameObject::Create("Bar", view->transform());
    view->playerProgressBar = bar->AddComponent<eng::Image>();
    ranks = std::make_shared<PlayerRanks>();
    for (int i = 0; i < 10; ++i) {
      Rank r;
      r.title = "Rank " + std::to_string(i);
      // Rank 0 needs 2 wins, rank 8 needs 10 and rank 9 needs 11. No two amounts are equal, so a
      // bar measured against the wrong rank gives a different fill.
      r.rankUpAmount = i + 2;
      ranks->ranks.push_back(r);
    }
    // The view and the fixture share this object, so a test can alter a rank through `ranks` after
    // set-up and the view works with the change.
    view->ranksConfig = ranks;
    view->currentRank = view->GetRank();
  }
  /// The widget as a scene would show it with the stored rank and counter.
  void Show(int rank, int matches) {
    // The rank-up happens inside SetRankView, so the store may hold other values afterwards than
    // the ones passed in: Show(0, 2) leaves rank 1 and counter 0.
    PlayerPrefs::SetInt("PlayerRank", rank);
    PlayerPrefs::SetInt("MatchesPlayed", matches);
    view->currentRank = view->GetRank();
    view->SetRankView();
  }
  // The default of -1 separates a key that was not written from a stored 0.
  int StoredRank() const { return PlayerPrefs::GetInt("PlayerRank", -1); }
  int StoredMatches() const { return PlayerPrefs::GetInt("MatchesPlayed", -1); }
  float Fill() const { return view->playerProgressBar->fillAmount; }

  PlayerRankView* view = nullptr;
  std::shared_ptr<PlayerRanks> ranks;
};

TEST_F(PlayerRankViewTest, AFullBarRaisesTheRankAndQueuesItsReveal) {
  Show(0, 1);  // rank 0 needs 2
  EXPECT_EQ(StoredRank(), 0);
  // One win of the two needed fills half the bar; the second win below completes it, and the bar
  // then restarts at 0 of the 3 that rank 1 needs.
  EXPECT_FLOAT_EQ(Fill(), 0.5f);
  EXPECT_EQ(view->playerRank->text, "Rank 0");
  EXPECT_FALSE(GameLogic::rankUp);

  Show(0, 2);
  EXPECT_EQ(StoredRank(), 1);
  EXPECT_EQ(StoredMatches(), 0);
  EXPECT_EQ(view->playerRank->text, "Rank 1");
  EXPECT_FLOAT_EQ(Fill(), 0.0f);
  EXPECT_TRUE(GameLogic::rankUp);
  // Stops the test here if no rank was queued, since the next lines read through it.
  ASSERT_TRUE(GameLogic::newRank);
  EXPECT_EQ(GameLogic::newRank->title, "Rank 1");
  EXPECT_TRUE(GameLogic::newRank->titleSprite) << "the reveal shows the new rank's emblem";
}

TEST_F(PlayerRankViewTest, ARankUpConsumesEveryCountedWin) {
  // Of the 9 wins, 4 pay for the step and the other 5 are dropped rather than carried over. Those
  // 5 would exactly meet rank 3's need, so carrying them would show up as a second step or a
  // counter that is not 0.
  Show(2, 9);  // rank 2 needs 4
  EXPECT_EQ(StoredRank(), 3) << "one rank at a time";
  EXPECT_EQ(StoredMatches(), 0);
}

TEST_F(PlayerRankViewTest, TheLastRankNeverRisesAndItsCounterKeepsGrowing) {
  Show(8, 10);  // rank 8 needs 10
  EXPECT_EQ(StoredRank(), 9);
  // The climb from rank 8 has just raised the flag; clearing it lets the check below speak for the
  // last rank alone.
  GameLogic::rankUp = false;
  // 30 wins are well past the 11 that rank 9 asks for, so only the top-rank rule can hold it back.
  for (int i = 0; i < 30; ++i) PlayerRankView::CountMatchPlayed();
  Show(9, StoredMatches());
  EXPECT_EQ(StoredRank(), 9);
  EXPECT_EQ(StoredMatches(), 30);
  EXPECT_FALSE(GameLogic::rankUp);
  EXPECT_EQ(view->playerRank->text, "Rank 9");
}

TEST_F(PlayerRankViewTest, NoCountedWinsNoRankUpEvenWhenTheRankNeedsNone) {
  // With an amount of 0, a bare "counter >= amount" test would already hold at 0 wins, and the
  // fill would be 0 divided by 0. The view must neither climb nor show that quotient.
  ranks->ranks[4].rankUpAmount = 0;
  Show(4, 0);
  EXPECT_EQ(StoredRank(), 4);
  EXPECT_FALSE(GameLogic::rankUp);
  EXPECT_FLOAT_EQ(Fill(), 0.0f);
}

TEST_F(PlayerRankViewTest, StoredRanksOutsideTheTenAreClamped) {
  struct Case {
    bool text;
    int stored;
    const char* title;
  };
  // 15 falls to the last rank and -3 rises to the first. The text case stores a string under the
  // key normally read as a number, which reads as rank 0; its `stored` value serves only as the
  // failure label.
  for (Case c : {Case{false, 15, "Rank 9"}, Case{false, -3, "Rank 0"}, Case{true, 0, "Rank 0"}}) {
    if (c.text)
      PlayerPrefs::SetString("PlayerRank", "captain");
    else
      PlayerPrefs::SetInt("PlayerRank", c.stored);
    EXPECT_EQ(view->GetRank().title, c.title) << c.stored;
  }
  PlayerPrefs::DeleteKey("PlayerRank");
  EXPECT_EQ(view->GetRank().title, "Rank 0") << "absent reads rank 0";
}

TEST_F(PlayerRankViewTest, WinsAreCountedInTheStoreWithOrWithoutTheHolder) {
  PlayerRankView::CountMatchPlayed();
  PlayerRankView::CountMatchPlayed();
  PlayerRankView::IncreaseTotalWins();
  // The two counters are separate keys: MatchesPlayed feeds the rank bar and is emptied by a
  // rank-up, while the total grows on its own.
  EXPECT_EQ(StoredMatches(), 2);
  EXPECT_EQ(PlayerPrefs::GetInt("TotalMatchesPlayed", -1), 1);
  // The holder appears after one win is already stored, so the next win must continue from 1 and
  // give 2 instead of starting over.
  eng::GameObject::Create("DataHolder")->AddComponent<DataHolder>();
  PlayerRankView::IncreaseTotalWins();
  EXPECT_EQ(PlayerPrefs::GetInt("TotalMatchesPlayed", -1), 2);
}

TEST_F(PlayerRankViewTest, TheBuiltWidgetShowsTheStoredRankWithItsEmblem) {
  view->gameObject()->SetActive(false);  // only the built widget reads the store here
  PlayerPrefs::SetInt("PlayerRank", 3);
  PlayerPrefs::SetInt("MatchesPlayed", 2);
  eng::GameObject* obj = BuildPlayerRankView(nullptr);
  // Frames have to run so the new widget goes through its own start-up before it is inspected; the
  // test does not call SetRankView until later.
  engine.RunFrames(2, 1.0f / 60.0f);
  auto* built = obj->GetComponent<PlayerRankView>();
  ASSERT_TRUE(built->ranksConfig);
  EXPECT_EQ(built->playerRank->text, built->ranksConfig->ranks[3].title);
  // This widget uses the shipped ranks, not the fixture's. The check needs rank 3 there to ask for
  // more than 2 wins, or the widget would step up to rank 4 instead of showing a part-filled bar.
  EXPECT_FLOAT_EQ(built->playerProgressBar->fillAmount,
                  2.0f / static_cast<float>(built->ranksConfig->ranks[3].rankUpAmount));
  ASSERT_TRUE(built->playerRankImage->sprite);
  EXPECT_EQ(built->playerRankImage->sprite, built->ranksConfig->ranks[3].titleSprite);
  // Every rank's emblem is ready with the first widget, so a later rank-up shows a picture painted before.
  std::vector<std::shared_ptr<eng::Sprite>> painted;
  for (const Rank& r : built->ranksConfig->ranks) {
    EXPECT_TRUE(r.titleSprite) << r.title;
    painted.push_back(r.titleSprite);
  }
  // Exactly the needed amount is enough to climb. The sprite queued for the reveal must then be
  // the same object collected above, not an equal picture painted anew.
  PlayerPrefs::SetInt("MatchesPlayed", built->ranksConfig->ranks[3].rankUpAmount);
  built->SetRankView();
  ASSERT_EQ(PlayerPrefs::GetInt("PlayerRank", -1), 4);
  ASSERT_TRUE(GameLogic::newRank);
  EXPECT_EQ(GameLogic::newRank->titleSprite, painted[4]);
}

/// The share of pixels whose colour differs clearly between two pictures of one size.
double Difference(const eng::Texture& a, const eng::Texture& b) {
  const auto& pa = a.pixels();
  const auto& pb = b.pixels();
  size_t differ = 0;
  // Steps through four bytes per pixel and indexes both pictures by the size of the first, so they
  // must have equal dimensions.
  for (size_t i = 0; i < pa.size(); i += 4) {
    int d = 0;
    for (size_t k = 0; k < 4; ++k) d += std::abs(int(pa[i + k]) - int(pb[i + k]));
    // The four channel differences are summed, giving 0 to 1020. A shift of 40 in three channels
    // makes exactly 120 and does not count; 41 in each makes 123 and does.
    if (d > 120) ++differ;
  }
  return static_cast<double>(differ) / static_cast<double>(pa.size() / 4);
}

TEST(RankEmblemsTest, TheTenEmblemsAreBadgesThatDifferAtAGlance) {
  const PlayerRanks ranks = PlayerRanks::Load();
  std::vector<std::shared_ptr<eng::Texture>> pictures;
  for (const Rank& r : ranks.ranks) pictures.push_back(RankEmblems::Paint(r.emblem));
  const int n = RankEmblems::kSize;
  for (size_t i = 0; i < pictures.size(); ++i) {
    const auto& px = pictures[i]->pixels();
    // Checked before any pixel is read, because the alpha lookup below uses n as the row length.
    ASSERT_EQ(pictures[i]->width(), n);
    auto alpha = [&](int x, int y) { return px[static_cast<size_t>((y * n + x) * 4 + 3)]; };
    EXPECT_LT(alpha(1, n - 2), 40) << "rank " << i << ": the corners stay clear";
    EXPECT_EQ(alpha(n / 2, n / 2), 255) << "rank " << i << ": the badge is solid in the middle";
    // Starting at i + 1 compares each pair once, and a pair passes when more than 8 percent of its
    // pixels differ clearly.
    for (size_t j = i + 1; j < pictures.size(); ++j)
      EXPECT_GT(Difference(*pictures[i], *pictures[j]), 0.08) << "ranks " << i << " and " << j << " look alike";
  }
  // The sheet is written only when this variable names a folder, so an ordinary run leaves no file
  // behind.
  if (const char* dir = std::getenv("PLUMBO_EMBLEM_SHEET")) {
    // A strip of the ten for a look by eye.
    std::vector<uint8_t> strip(static_cast<size_t>(n * 10 * n * 4));
    // Pictures are copied row by row because a strip row is ten pictures wide. Row 1 of picture 2,
    // for example, starts at pixel 10n + 2n = 12n, times four for bytes.
    for (int k = 0; k < 10; ++k)
      for (int y = 0; y < n; ++y)
        std::copy_n(&pictures[static_cast<size_t>(k)]->pixels()[static_cast<size_t>(y * n * 4)], n * 4,
                    &strip[static_cast<size_t>((y * n * 10 + k * n) * 4)]);
    eng::WritePng((std::filesystem::path(dir) / "emblems.png").string(), n * 10, n, strip);
  }
}

// Each match builds the rank widgets again: an emblem is painted once, and any change of what it shows (or of its
// size) paints a new picture rather than serving the old one.
TEST(RankEmblemsTest, AnEmblemIsPaintedOnceAndEveryChangePaintsAnother) {
  RankEmblem base;
  base.shape = "shield";
  base.mark = "star";
  base.marks = 2;
  const auto first = RankEmblems::Paint(base);
  EXPECT_EQ(RankEmblems::Paint(base), first) << "the same emblem again is the same picture";
  // Each edit must give a value different from the base, or the same picture would rightly come
  // back and the check would fail. The size travels by reference beside the emblem because it is
  // an argument of Paint, not a field.
  const std::pair<const char*, std::function<void(RankEmblem&, int&)>> changes[] = {
      {"shape", [](RankEmblem& e, int&) { e.shape = "hexagon"; }},
      {"fill", [](RankEmblem& e, int&) { e.fill = eng::Color(0.2f, 0.9f, 0.3f); }},
      {"rim", [](RankEmblem& e, int&) { e.rim = eng::Color(0.9f, 0.1f, 0.6f); }},
      {"mark", [](RankEmblem& e, int&) { e.mark = "chevron"; }},
      {"marks", [](RankEmblem& e, int&) { e.marks = 3; }},
      {"crown", [](RankEmblem& e, int&) { e.crown = true; }},
      {"size", [](RankEmblem&, int& size) { size = 96; }},
  };
  for (const auto& [what, change] : changes) {
    SCOPED_TRACE(what);
    RankEmblem e = base;
    int size = RankEmblems::kSize;
    change(e, size);
    const auto other = RankEmblems::Paint(e, size);
    EXPECT_NE(other, first);
    EXPECT_EQ(other->width(), size);
    // Pictures of different sizes cannot be compared pixel by pixel, so the size case stops at the
    // new pointer and width.
    if (size == RankEmblems::kSize) {
      EXPECT_GT(Difference(*other, *first), 0.0) << "a change shows in the picture";
    }
  }
}

}  // namespace
