#include "game/core/Rank.h"
#include "game/screens/RankEmblems.h"
#include "game/screens/UnlockScreen.h"

void UnlockScreen::NewRank(const Rank& rank) {
  if (unlockReqTxt) unlockReqTxt->gameObject()->SetActive(false);
  if (rankTxt) rankTxt->text = rank.title;
  if (eng::Image* img = rankImage.get()) {
    // A rank read from content carries its painted emblem; one made elsewhere is painted here.
    img->sprite = rank.titleSprite ? rank.titleSprite : eng::Sprite::Create(RankEmblems::Paint(rank.emblem));
  }
  ShowScreen();
  if (newSkinPanel) newSkinPanel->SetActive(false);
  if (newRankPanel) newRankPanel->SetActive(true);
  PlaceContinue(true);
}
