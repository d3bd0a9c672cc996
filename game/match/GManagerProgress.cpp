// The match manager's part in the player's standing: the achievement bookkeeping at the creation and the first
// frame of the game scene, the counted wins and the newly earned skins at the end of a match, and the cards of the
// placement list.
#include "engine/core/Log.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/render/TextMesh.h"
#include "game/characters/PlayerState.h"
#include "game/characters/PlumboSkins.h"
#include "game/core/Achievements.h"
#include "game/core/GameLogic.h"
#include "game/core/Prefs.h"
#include "game/match/GManager.h"
#include "game/screens/LeaderboardView.h"
#include "game/screens/PlayerRankView.h"
#include "game/stages/OnBoardingController.h"

namespace {

/// The unlock rules of the skin table the manager holds (the shipped table when the scene gave none).
SkinUnlockTable UnlockTableOf(const PlumboSkins* skins) {
  const PlumboSkins* table = skins ? skins : PlumboSkins::Default().get();
  return MakeSkinUnlockTable(table->looks);
}

}  // namespace

void GManager::InitAchievements() { Achievements::InitAchievements(UnlockTableOf(plumboSkins.get())); }

void GManager::CheckPrevUnlockedPlumbos() { Achievements::CheckPrevUnlockedPlumbos(UnlockTableOf(plumboSkins.get())); }

void GManager::MatchWonAchievements() { Achievements::MatchWonAchievements(UnlockTableOf(plumboSkins.get())); }

void GManager::GetConsecutiveDays() { Achievements::GetConsecutiveDays(); }

void GManager::SetUpStandingOnCreation() {
  // "HasAchievements" is written only by the set-up itself; a store that has it without every progress key (an
  // earlier build wrote the flag alone) gets the missing keys, and the progress already stored is kept.
  if (!Prefs::HasKey("HasAchievements"))
    InitAchievements();
  else
    Achievements::InitMissingProgressKeys(UnlockTableOf(plumboSkins.get()));
}

void GManager::CheckLegacyStandingOnStart() {
  if (!Prefs::HasKey("PlayerKillsCount")) CheckPrevUnlockedPlumbos();
}

void GManager::CountWonMatch() {
  if (OnBoardingController::ClearedOB()) PlayerRankView::CountMatchPlayed();
  PlayerRankView::IncreaseTotalWins();
}

void GManager::RecordAchievementsAtMatchEnd() {
  if (OnBoardingController::ClearedOB()) MatchWonAchievements();
}

void GManager::AddLeaderboardCard(PlayerState* player, int placement, bool isPlayer) {
  LeaderboardView* board = leaderboardView.get();
  if (!board || !player) return;
  std::string name = player->playerName ? player->playerName->text : "";
  if (name.empty()) name = player->gameObject()->name();
  std::shared_ptr<eng::Sprite> flag = player->playerFlag ? player->playerFlag->sprite : nullptr;
  if (!flag && !player->IsBot()) flag = playerFlag;
  board->AddLeaderboardEntry(name, flag, placement, isPlayer);
}

void GManager::ShowLeaderboard() {
  if (gameMode != GameMode::Regular || tutorialStage != TutorialStage::NotTutorial) return;
  if (LeaderboardView* board = leaderboardView.get()) board->Show();
}
