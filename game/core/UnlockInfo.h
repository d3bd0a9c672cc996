#pragma once
/// The unlock rule of one skin: the requirement text (also the preference key of the skin's stored progress and the
/// stem of its "…Unlocked" flag), the amount of wins or kills needed, and the progress last computed for display.
/// The skin-taking operations accept anything that carries the record as `unlock` and its kind as `unlockType`
/// (the skin rig PlumboRefs, the authored look of the skin table).
#include <string>

#include "game/core/Enums.h"

class UnlockInfo {
 public:
  /// The requirement text shown to the player; the preference key of the stored progress.
  std::string unlockCondition;
  /// Wins or kills needed.
  int unlockAmount = 0;
  /// Last progress value computed for display (GetUnlockProgress).
  int currentAmount = 0;

  const std::string& UnlockCondition() const { return unlockCondition; }
  int UnlockAmount() const { return unlockAmount; }

  /// Writes 0 under the key `unlockCondition`.
  void InitValue() const;

  /// Games won ("TotalMatchesPlayed") once the tutorial is cleared, else 0.
  static int CompletedLevelsCount();
  /// Lifetime kills ("PlayerKillsCount").
  static int GetKillsCount();

  /// Whether a skin with this rule is unlocked: by wins or kills, by its stored progress, or by the debug setting
  /// "SkinsUnlocked". With `checkLegacy`, a kill skin's progress stored by an earlier version counts as its kills
  /// and raises "PlayerKillsCount" when it is higher.
  static bool IsUnlocked(const UnlockInfo& unlock, UnlockType type, bool checkLegacy);
  /// Sets `currentAmount` to the kills (KillsCount) or the completed levels (LevelsWon) and returns it as text.
  static std::string GetUnlockProgress(UnlockInfo& unlock, UnlockType type);
  /// The same progress divided by `unlockAmount`, not clamped (above 1 once exceeded); 0 for another kind.
  static float UnlockPercentage(const UnlockInfo& unlock, UnlockType type);

  template <class Skin>
  static bool IsUnlocked(const Skin& skin, bool checkLegacy) {
    return IsUnlocked(skin.unlock, skin.unlockType, checkLegacy);
  }
  template <class Skin>
  static std::string GetUnlockProgress(Skin& skin) {
    return GetUnlockProgress(skin.unlock, skin.unlockType);
  }
  template <class Skin>
  static float UnlockPercentage(const Skin& skin) {
    return UnlockPercentage(skin.unlock, skin.unlockType);
  }

  /// The key of the skin's "announced" flag: the condition text followed by "Unlocked".
  std::string UnlockedKey() const { return unlockCondition + "Unlocked"; }
};
