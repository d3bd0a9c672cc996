#pragma once
/// Rate-us bookkeeping: the stored win counter and when it asks, the in-memory "never" click, and the in-game
/// prompt's component.
#include "engine/core/Component.h"

/// The wins counted for the rate-us prompt, stored under "win_count".
class RateUsData {
 public:
  static inline const char* kWinCountKey = "win_count";
  /// The stored counter (0 when absent).
  static int WinCounter();
  /// Stores the counter and saves the store at once.
  static void SetWinCounter(int value);
  /// True at 2 wins and every 5 wins after (2, 7, 12, 17, ...).
  static bool ShouldShow();
  /// The rule of ShouldShow for a given count.
  static bool ShouldShowAt(int winCounter);
};

/// Whether the prompt may be offered; NeverClicked lives in memory only.
class RateUsService {
 public:
  static inline bool NeverClicked = false;
  /// True when the platform is not Android, or when "never" has not been clicked.
  static bool ShouldShowRateUs();
  /// Whether the running platform is Android (tests may override it).
  static bool IsAndroid();
  static inline int androidOverride = -1;  ///< -1 the real platform, 0 not Android, 1 Android.
};

/// The in-game rate-us prompt: its three controls are bound to these operations.
class RateUsMenu : public eng::Component {
 public:
  /// Closes the prompt.
  void ClickedLater();
  /// Asks the publishing services never to ask again, remembers it for this run, closes.
  void ClickedNever();
  /// Asks the publishing services for the rating, closes.
  void ClickedRate();
  /// Deactivates the prompt's object.
  void Close();
};
