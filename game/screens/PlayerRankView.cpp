/*
 * Keeps the lobby's rank widget in step with two stored numbers, the rank and the wins counted
 * towards the next one. The static methods only write counters; SetRankView reads the stored
 * values when the widget is shown, calls RankUp if enough wins are there, and draws through Show.
 * currentRank is a copy of one row of ranksConfig and supplies the threshold, title and emblem, so
 * it must be set before the first showing. BuildPlayerRankView does that while the object is still
 * inactive.
 */
#include "game/screens/PlayerRankView.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/platform/PlayerPrefs.h"
#include "engine/render/TextureGen.h"
#include "engine/ui/RectTransform.h"
#include "game/core/DataHolder.h"
#include "game/core/GameLogic.h"
#include "game/core/Prefs.h"
#include "game/core/StoredCounter.h"
#include "game/helpers/BootWidgets.h"
#include "game/helpers/HudEffects.h"
#include "game/screens/RankEmblems.h"

namespace {

// Share of the bar to fill: 3 of 4 wins give 0.75. An amount of 0 or less is divided as 1, and the
// result is not capped here, so 5 of 4 gives 1.25.
float Fill(int matches, int amount) {
  if (matches == 0) return 0.0f;
  return static_cast<float>(matches) / static_cast<float>(std::max(1, amount));
}

}  // namespace

void PlayerRankView::Start() {
  started_ = true;
  SetRankView();
}

void PlayerRankView::OnEnable() {
  // Before Start has run this does nothing, which leaves the first refresh to Start.
  if (started_) SetRankView();
}

void PlayerRankView::SetRankView() {
  const int m = RankProgress::StoredMatchesPlayed();
  const int r = RankProgress::StoredRank();
  // The test for 0 keeps a rank whose rankUpAmount is 0 from being passed without a counted win.
  if (r <= PlayerRanks::kLastRank - 1 && m != 0 && m >= currentRank.rankUpAmount) RankUp();
  // The counter is read again because RankUp sets it to 0; m would still hold the old count.
  Show(Fill(RankProgress::StoredMatchesPlayed(), currentRank.rankUpAmount));
}

void PlayerRankView::RankUp() {
  // Taken before the reset below, since the bar and the log still use the old count.
  const int m = RankProgress::StoredMatchesPlayed();
  const int r = std::min(PlayerRanks::kLastRank, RankProgress::StoredRank() + 1);
  Prefs::SetInt(RankProgress::kRankKey, r);
  // Surplus wins are dropped: 7 wins at an amount of 5 leave 0, not 2.
  Prefs::SetInt(RankProgress::kMatchesKey, 0);
  if (ranksConfig && static_cast<int>(ranksConfig->ranks.size()) > r) {
    // Must come before the copy, or currentRank could lack its titleSprite.
    RankEmblems::Dress(*ranksConfig, r);
    currentRank = ranksConfig->ranks[r];
  }
  Show(r < PlayerRanks::kLastRank ? Fill(m, currentRank.rankUpAmount) : 1.0f);
  GameLogic::rankUp = true;
  // A separate copy, so later changes to currentRank do not reach the queued rank.
  GameLogic::newRank = std::make_shared<Rank>(currentRank);
  eng::log::Info("PlayerRankView: rank up to {} \"{}\" after {} counted wins", r, currentRank.title, m);
}

void PlayerRankView::CountMatchPlayed() {
  Prefs::SetInt(RankProgress::kMatchesKey, RankProgress::StoredMatchesPlayed() + 1);
}

void PlayerRankView::IncreaseTotalWins() {
  if (DataHolder* holder = DataHolder::Instance.get())
    holder->SetTotalGamesWon(holder->GetTotalGamesWon() + 1);
  else
    Prefs::SetInt("TotalMatchesPlayed", StoredCounter::Read("TotalMatchesPlayed") + 1);
}

Rank PlayerRankView::GetRank() const {
  if (!ranksConfig || ranksConfig->ranks.empty()) return Rank{};
  // A stored rank past the table's end gives the last row: 9 with six rows reads row 5.
  const int r = std::min(RankProgress::StoredRank(), static_cast<int>(ranksConfig->ranks.size()) - 1);
  return ranksConfig->ranks[static_cast<size_t>(r)];
}

void PlayerRankView::Show(float fill) {
  if (playerRank) playerRank->text = currentRank.title;
  if (playerProgressBar) playerProgressBar->fillAmount = fill;
  if (playerRankImage) playerRankImage->sprite = currentRank.titleSprite;
}

eng::GameObject* BuildPlayerRankView(eng::Transform* parent) {
  using eng::Vec2;
  const eng::Color ink = eng::Color::FromHex(0x2b1d5c);
  const eng::Color card = eng::Color::FromHex(0xfff6e9);
  const Vec2 size(440, 120);
  // Built inactive so the widget's first showing sees its fields set. Under the name field on a tall screen; in
  // the lower right corner of a wide one, clear of the play and arena controls.
  eng::GameObject* root = widgets::Rect("PlayerRankView", parent, Vec2(0.5f, 1), Vec2(0, -420), size);
  root->SetActive(false);
  auto* place = root->AddComponent<ResponsivePlacement>();
  place->portrait = {Vec2(0.5f, 1), Vec2(0, -420), 1.0f};
  place->landscape = {Vec2(1, 0), Vec2(-235, 75), 1.0f};
  place->Apply();
  eng::GameObject* shade = widgets::Rect("Shade", root->transform(), Vec2(0.5f), Vec2(0, -6), size);
  widgets::AddPanel(shade, eng::Color(ink.r, ink.g, ink.b, 0.3f), 34)->raycastTarget = false;
  eng::GameObject* back = widgets::Rect("Card", root->transform(), Vec2(0.5f), Vec2(0), size);
  widgets::AddPanel(back, card, 34)->raycastTarget = false;

  eng::GameObject* emblem = widgets::Rect("Emblem", root->transform(), Vec2(0, 0.5f), Vec2(64, 4), Vec2(112, 112));
  auto* emblemImg = emblem->AddComponent<eng::Image>();
  emblemImg->preserveAspect = true;
  emblemImg->raycastTarget = false;

  eng::GameObject* title = widgets::Rect("Title", root->transform(), Vec2(0.5f), Vec2(58, 24), Vec2(300, 50));
  auto* titleTxt = title->AddComponent<ShadowText>();
  titleTxt->fontSize = 34;
  titleTxt->color = ink;
  titleTxt->alignment = eng::TextAnchor::MiddleLeft;
  titleTxt->wrap = false;
  titleTxt->shadowColor = eng::Color(0, 0, 0, 0);
  titleTxt->raycastTarget = false;

  const Vec2 barSize(290, 30);
  eng::GameObject* track = widgets::Rect("Track", root->transform(), Vec2(0.5f), Vec2(53, -26), barSize);
  widgets::AddPanel(track, eng::Color(ink.r, ink.g, ink.b, 0.15f), 15)->raycastTarget = false;
  // A child of the track with the same size, centred on it, so the fill lies exactly over it.
  eng::GameObject* bar = widgets::Rect("Bar", track->transform(), Vec2(0.5f), Vec2(0), barSize);
  auto* barImg = bar->AddComponent<eng::Image>();
  barImg->sprite = eng::Sprite::Create(eng::textures::RoundedRect(290, 30, 15));
  barImg->type = eng::ImageType::Filled;
  barImg->fillMethod = eng::ui::FillMethod::Horizontal;
  barImg->fillAmount = 0.0f;
  barImg->color = eng::Color::FromHex(0x4fe3c1);
  barImg->raycastTarget = false;

  auto* view = root->AddComponent<PlayerRankView>();
  view->playerRank = titleTxt;
  view->playerProgressBar = barImg;
  view->playerRankImage = emblemImg;
  view->ranksConfig = PlayerRanks::Asset();
  // Every rank's emblem is painted with the first view, not the next rank's in the middle of a rank-up: the
  // results screen does not pause on it, and the process's memory does not step up again over later matches.
  RankEmblems::Dress(*view->ranksConfig);
  // GetRank copies the row, so it has to follow Dress to carry the emblem sprite along.
  view->currentRank = view->GetRank();
  root->SetActive(true);
  return root;
}
