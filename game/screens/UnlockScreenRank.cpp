#include "game/screens/UnlockScreen.h"

void UnlockScreen::NewRank(const Rank&) {
  if (unlockReqTxt) unlockReqTxt->gameObject()->SetActive(false);
  ShowScreen();
  if (newSkinPanel) newSkinPanel->SetActive(false);
  if (newRankPanel) newRankPanel->SetActive(true);
}
