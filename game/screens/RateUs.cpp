/*
 * Counts wins to decide when a rating prompt is due, and turns the prompt's buttons into requests
 * to the publishing services.
 */
#include "game/screens/RateUs.h"

#include "engine/core/GameObject.h"
#include "engine/platform/Device.h"
#include "engine/platform/PlayerPrefs.h"
#include "game/screens/MatchView.h"

int RateUsData::WinCounter() { return eng::PlayerPrefs::GetInt(kWinCountKey, 0); }

void RateUsData::SetWinCounter(int value) {
  eng::PlayerPrefs::SetInt(kWinCountKey, value);
  eng::PlayerPrefs::Save();
}

// Counts 0 and 1 give a negative `after` and fail; 7 gives 5, which divides by 5, so it asks.
bool RateUsData::ShouldShowAt(int winCounter) {
  if (winCounter == 2) return true;
  const int after = winCounter - 2;
  return after > 0 && after % 5 == 0;
}

bool RateUsData::ShouldShow() { return ShouldShowAt(WinCounter()); }

bool RateUsService::IsAndroid() {
  if (androidOverride >= 0) return androidOverride == 1;
  return eng::Device::platform() == "Android";
}

// The never click only counts on Android; elsewhere this is true whatever was clicked.
bool RateUsService::ShouldShowRateUs() { return !IsAndroid() || !NeverClicked; }

void RateUsMenu::ClickedLater() { Close(); }

void RateUsMenu::ClickedNever() {
  MatchView::services().requestRateUsNeverShow();
  RateUsService::NeverClicked = true;
  Close();
}

void RateUsMenu::ClickedRate() {
  MatchView::services().requestRateUs(true);
  Close();
}

void RateUsMenu::Close() { gameObject()->SetActive(false); }
