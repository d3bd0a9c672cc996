// The match manager's arena rules: the clock, the ranking by growth, the replacement of dead bots, the local
// player's respawn, the power-up requests of a respawn and the end of an arena match with its podium.
#include <fmt/format.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/anim/Animator.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Transform.h"
#include "engine/physics/RigidBody.h"
#include "engine/platform/PlayerPrefs.h"
#include "engine/render/Camera.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/render/TextMesh.h"
#include "engine/ui/Text.h"
#include "game/bots/AiController.h"
#include "game/camera/CameraController.h"
#include "game/characters/Movement.h"
#include "game/characters/PlayerState.h"
#include "game/characters/PowerUpSpawner.h"
#include "game/core/DataHolder.h"
#include "game/core/GameLogic.h"
#include "game/core/GameState.h"
#include "game/core/MatchTrace.h"
#include "game/input/OnscreenJoyStick.h"
#include "game/match/GManager.h"
#include "game/screens/MatchView.h"
#include "game/screens/ReviveView.h"
#include "game/screens/TopPlayersView.h"
#include "game/screens/UIGuidingArrow.h"
#include "game/stages/OnBoardingController.h"
#include "game/stages/StageController.h"
#include "game/stages/StageData.h"

namespace {

/// The name a character goes by in the match trace (as in "match_start").
std::string TraceName(const PlayerState* p) {
  if (!p) return "";
  return p->IsBot() ? p->gameObject()->name() : GameLogic::localPlayer;
}

/// Seconds the local player cannot be hit after coming back.
/// Seconds between the local player's death and its respawn.
constexpr float kRespawnDelay = 1.0f;
/// Below this many seconds on the clock a death that allows no respawn ends the match at once.
constexpr float kLastSecondsNoLoss = 6.0f;

}  // namespace

std::vector<PlayerState*> GManager::SortPlayersByGrowth() const {
  std::vector<PlayerState*> all;
  PlayerState* local = LocalPlayer();
  for (PlayerState* p : GameLogic::currentPlayers.Players())
    if (!(p == local && p->isDisabled)) all.push_back(p);
  std::stable_sort(all.begin(), all.end(),
                   [](const PlayerState* a, const PlayerState* b) { return a->timesGrown > b->timesGrown; });
  return all;
}

eng::Routine GManager::ArenaTimer() {
  if (matchCanvas && matchCanvas->timerHolder) matchCanvas->timerHolder->SetActive(true);
  const DataHolder* holder = DataHolder::Instance.get();
  MatchTrace::Emit(
      "arena_clock",
      {{"seconds", arenaTimeLeft},
       {"difficulty", holder ? std::string(EnumName(holder->currentDiffSetting.gameDifficulty)) : std::string()}});
  while (true) {
    if (arenaTimeLeft <= 0.0f) {
      HandleArenaGameOver();
      co_return;
    }
    co_await eng::WaitForSeconds{0.1f};
    arenaTimeLeft -= 0.1f;
    if (matchCanvas && matchCanvas->timer)
      matchCanvas->timer->text = fmt::format("{:.0f}", std::max(0.0f, arenaTimeLeft));
  }
}

void GManager::SetArenaPanel(const std::vector<PlayerState*>& allPlayers) {
  if (!matchCanvas) return;
  // Fewer than three ranked characters leave the lower spots of the podium empty.
  auto at = [&](size_t i) { return i < allPlayers.size() ? allPlayers[i] : nullptr; };
  matchCanvas->SetUpArenaWinPanel(at(0), at(1), at(2));
}

void GManager::HandleArenaGameOver() {
  PlayerState* player = Player.get();
  // 1. The clock and the live board stop.
  if (player) player->StopRespawnInvincibility();
  if (TopPlayersView* board = topPlayersView.get()) board->DeactivateView();
  if (matchCanvas && matchCanvas->timerHolder) matchCanvas->timerHolder->SetActive(false);
  if (arenaTimerCoro.running()) StopRoutine(arenaTimerCoro);
  // A respawn countdown still running would let the player move (and the match run) after the end.
  if (matchCanvas && arenaRespawnCountdown_.running()) matchCanvas->StopRoutine(arenaRespawnCountdown_);
  if (matchEnded) return;  // a second end (the clock after a declined revive): the first one stands
  // 2–3. The ranking decides: the player wins when most grown.
  const std::vector<PlayerState*> all = SortPlayersByGrowth();
  SetArenaPanel(all);
  _win = !all.empty() && player && all.front() == player;
  if (MatchTrace::enabled()) {
    nlohmann::json ranking = nlohmann::json::array();
    for (const PlayerState* p : all) ranking.push_back({{"name", TraceName(p)}, {"times_grown", p->timesGrown}});
    MatchTrace::Emit("arena_end", {{"win", _win}, {"time_left", arenaTimeLeft}, {"ranking", ranking}});
  }
  // 4. Everybody stands still.
  if (PlayerState* local = LocalPlayer()) local->SetTopSpeed(0.0f);
  if (player) player->SetTopSpeed(0.0f);
  if (joyStick) joyStick->SetActive(false);
  if (sfxWin) sfxWin->Play();
  eng::Time::SetTimeScale(1.0f);
  if (reviveView) reviveView->Hide();
  // 5–6. The end of the match.
  GameEnd(_win);
  OnArenaGameOver.Raise();
}

void GManager::InitGuidingArrow(eng::GameObject* arrowObj, PlayerState* bot) {
  UIGuidingArrow* arrow = arrowObj && bot ? arrowObj->GetComponent<UIGuidingArrow>() : nullptr;
  if (!arrow) return;
  arrow->Init(bot->transform(), bot->PlayerColor(), uiCamera.get(), mainCamera.get());
  eng::Ref<UIGuidingArrow> ref(arrow);
  arrowSubs_.Add(RefreshGuidingArrows.Subscribe([ref](std::vector<PlayerState*> sorted) {
    if (UIGuidingArrow* a = ref.get()) a->RefreshGuidingArrow(std::move(sorted));
  }));
}

void GManager::HandleArenaDeath(PlayerState* playerState) {
  // After the end (a bot falling off behind the results) nobody comes back.
  if (matchEnded) return;
  RespawnAI(playerState);
}

PlayerState* GManager::RespawnAI(PlayerState* dead) {
  if (!dead || !aiTemplate) {
    eng::log::Warn("GManager: cannot replace a dead bot (no bot or no bot template)");
    return nullptr;
  }
  // 1. A walkable point at least 10 units from the local player.
  PlayerState* local = LocalPlayer();
  const eng::Vec3 localPos = local ? local->transform()->position() : eng::Vec3(0);
  const eng::Vec3 pos = FindBotSpawnPoint(localPos);

  // 2. The new bot registered itself; the dead one leaves the registry.
  eng::GameObject* obj = eng::Instantiate(aiTemplate, pos, eng::Quat(1, 0, 0, 0));
  PlayerState* bot = GameLogic::currentPlayers.Find(obj);
  GameLogic::currentPlayers.Remove(dead->gameObject());
  if (!bot) {
    eng::log::Warn("GManager: the replacement of '{}' is not in the registry", dead->gameObject()->name());
    return nullptr;
  }

  // 3. Skin, guiding arrow and colour of the dead bot.
  const PlumboType skin = dead->ChosenPlumbo();
  eng::GameObject* arrowObj = nullptr;
  if (pointerTemplate && matchCanvas && matchCanvas->arrowsPanel)
    arrowObj = eng::Engine::Get().Instantiate(pointerTemplate, matchCanvas->arrowsPanel->transform());
  bot->SetPlayerColor(dead->PlayerColor());
  InitGuidingArrow(arrowObj, bot);

  // 4. Dressed in the skin (Init builds the rig afresh from its definition, with its original materials, so a
  //    burned look does not carry over), with the dead bot's arrow, name and flag.
  bot->Init(skin);
  bot->SetArrow(arrowObj);
  if (bot->playerName && dead->playerName) bot->playerName->text = dead->playerName->text;
  obj->SetName(dead->gameObject()->name());
  if (bot->playerFlag && dead->playerFlag) bot->playerFlag->sprite = dead->playerFlag->sprite;

  // 5. Into the match, smaller than the dead bot was.
  bot->StartGame();
  if (AiController* ai = bot->AiMove()) ai->StartAi();
  const int deadGrowth = dead->timesGrown;
  bot->SetSizeAfterRespawn(dead);
  eng::Destroy(dead->gameObject());

  // The score table follows the new bot's kills under the same name.
  if (gameState && gameState->playerScores) {
    std::shared_ptr<GameState::Scores> scores = gameState->playerScores;
    const std::string name = bot->playerName ? bot->playerName->text : obj->name();
    matchSubs_.Add(bot->score.Changes().Subscribe([scores, name](const int& kills) { scores->Set(name, kills); }));
  }
  MatchTrace::Emit("respawn", {{"name", obj->name()},
                               {"is_bot", true},
                               {"times_grown", bot->timesGrown},
                               {"times_grown_before", deadGrowth},
                               {"distance_to_player", glm::distance(pos, localPos)},
                               {"position", {pos.x, pos.y, pos.z}}});

  // 6. A power-up near the new bot, within the stage's limit.
  RequestPowerUpForRespawn(pos, false);
  return bot;
}

eng::Routine GManager::ArenaPlayerDeath() {
  if (sfxGameOver) sfxGameOver->Play();
  co_await eng::WaitForSeconds{kRespawnDelay};
  if (matchEnded) co_return;
  RespawnPlayer();
}

bool GManager::HandleArenaPlayerDeath() {
  if (gameMode != GameMode::Arena) return false;
  if (matchEnded) return true;  // a fall after the end changes nothing
  PlayerState* player = Player.get();
  const int threshold = DataHolder::Instance ? DataHolder::Instance->minimumTimesGrownForRespawn.value : 3;
  // 1. Grown enough: back after a second, nothing else happens.
  if (player && player->timesGrown >= threshold) {
    MatchTrace::Emit("arena_player_down", {{"times_grown", player->timesGrown}, {"respawn", true}});
    StartRoutine(ArenaPlayerDeath());
    return true;
  }
  // 2. Too small with the end near: the match ends now.
  if (arenaTimeLeft <= kLastSecondsNoLoss) {
    MatchTrace::Emit(
        "arena_player_down",
        {{"times_grown", player ? player->timesGrown : 0}, {"respawn", false}, {"time_left", arenaTimeLeft}});
    HandleArenaGameOver();
    return true;
  }
  // 3. Otherwise the regular loss steps (with the revive offer); their end comes back to the arena.
  return false;
}

void GManager::RespawnPlayer() {
  // 1. The one-second countdown, then "go".
  if (matchCanvas) arenaRespawnCountdown_ = matchCanvas->StartRoutine(matchCanvas->StartArenaReviveCountdown(1.0f));

  // 2. A spawn point, and the growth the player keeps.
  StageReferences* refs = stageController ? stageController->StageRefs() : nullptr;
  PlayerState* old = Player.get();
  if (!refs || refs->spawnPoints.empty() || !playerTemplate || !old) {
    eng::log::Warn("GManager: cannot respawn the player (no spawn point, template or old character)");
    return;
  }
  const int index = GameLogic::RandomRange(0, static_cast<int>(refs->spawnPoints.size()));
  eng::Transform* point = refs->spawnPoints[static_cast<size_t>(index)].get();
  const eng::Vec3 pos = point ? point->position() : eng::Vec3(0);
  const float factor = DataHolder::Instance ? DataHolder::Instance->sizeReductionFactor.value : 0.5f;
  const int k = static_cast<int>(factor * static_cast<float>(old->timesGrown));
  GameLogic::currentPlayers.Remove(old->gameObject());

  // 3. The new character, protected for a moment.
  const eng::Quat rot = glm::angleAxis(glm::radians(characterRot), eng::Vec3(0, 1, 0));
  eng::GameObject* obj = eng::Instantiate(playerTemplate, pos, rot);
  currentPlumbo = obj;
  PlayerState* p = GameLogic::currentPlayers.Find(obj);
  if (!p) {
    eng::log::Warn("GManager: the respawned player carries no character");
    return;
  }
  p->StartRespawnInvincibility();

  // 4. Skin, colour and flag.
  const int stored = eng::PlayerPrefs::GetInt("ChosenPlumbo", 0);
  chosenPlumbo =
      (stored >= 0 && stored < EnumCount<PlumboType>()) ? static_cast<PlumboType>(stored) : PlumboType::Plumbo;
  Player = p;
  if (!playerColors.playerColors.empty()) p->SetPlayerColor(playerColors.playerColors[0]);
  p->Init(chosenPlumbo);
  if (p->playerFlag && playerFlag) p->playerFlag->sprite = playerFlag;
  if (p->playerName && old->playerName) p->playerName->text = old->playerName->text;

  // 5. Speed and size of the old character; it may move after a second.
  p->speedMult = old->speedMult;
  if (eng::Animator* an = p->Anim())
    if (an->HasParameter("SpeedMult")) an->SetFloat("SpeedMult", p->speedMult);
  p->transform()->SetLocalScale(old->transform()->localScale());
  SetLocalPlayer(p);
  StartRoutine(EnablePlayerMovement(p, 1.0f));
  eng::RigidBody* body = p->Body();
  if (Movement* move = p->Move()) {
    if (joyStick) move->SetJoystick(joyStick->GetComponentInChildren<OnscreenJoyStick>(true));
    move->canMove = false;
  }
  if (body) body->SetUseGravity(false);

  // 6. Hit power and growth for the growth kept.
  if (gameSettings || GameLogic::gameData) {
    DebugData& data = gameSettings ? *gameSettings : GameLogic::Data();
    auto& floats = data.DebugFloatSettings();
    p->hitPower = std::min(floats["HitPowerMax"], floats["HitPower"] + floats["HitPowerIncrement"] * float(k));
  }
  p->GrowOnDemand(k);

  // 7. The old body's weight.
  if (eng::RigidBody* oldBody = old->Body(); oldBody && body) {
    body->SetMass(oldBody->mass());
    body->SetAngularDrag(oldBody->angularDrag());
  }
  if (body) body->SetUseGravity(true);

  // 8. The kill count continues, and the match display follows it.
  p->score.Set(old->score.Value());
  if (matchCanvas && matchCanvas->killsTxt) matchCanvas->killsTxt->text = std::to_string(p->score.Value());
  killsTxtSub_ = p->score.Changes().Subscribe([this](const int& kills) {
    if (!matchCanvas) return;
    if (matchCanvas->killsTxt) matchCanvas->killsTxt->text = std::to_string(kills);
    if (matchCanvas->killsIconAnim) matchCanvas->killsIconAnim->Play("Bounce");
  });
  if (gameState && gameState->playerScores) {
    std::shared_ptr<GameState::Scores> scores = gameState->playerScores;
    const std::string name = p->playerName ? p->playerName->text : std::string();
    matchSubs_.Add(p->score.Changes().Subscribe([scores, name](const int& kills) { scores->Set(name, kills); }));
  }

  // 9. The markers over the player.
  if (p->playerArrow) p->playerArrow->SetActive(true);
  if (eng::SpriteRenderer* indicator = p->DirectionIndicator())
    if (eng::Transform* parent = indicator->transform()->parent()) parent->gameObject()->SetActive(true);

  // 10. The field of view for its size.
  if (gameSettings || GameLogic::gameData) {
    DebugData& data = gameSettings ? *gameSettings : GameLogic::Data();
    auto& arena = data.DebugArenaSettings();
    const float target =
        std::clamp(arena["MatchCamFOV"] + arena["FOVIncrement"] * float(p->timesGrown), 0.0f, arena["MaxFOV"]);
    StartRoutine(GameLogic::LerpFieldOfView(CurrentFieldOfView(), target, 0.5f));
  }

  // 11. The camera follows the new character.
  if (followCam) {
    followCam->target = p->transform();
    followCam->StartFollow();
  }

  // 12. Protected from hits for a while; the old body goes.
  missionName = matchCanvas ? matchCanvas->GetLevelTitle() : missionName;
  StartRoutine(DisableHit());
  MatchTrace::Emit("respawn", {{"name", TraceName(p)},
                               {"is_bot", false},
                               {"times_grown", p->timesGrown},
                               {"times_grown_before", old->timesGrown},
                               {"kills", p->score.Value()},
                               {"position", {pos.x, pos.y, pos.z}}});
  eng::Destroy(old->gameObject());

  // 13. A power-up is always offered near the respawned player.
  RequestPowerUpForRespawn(pos, true);

  // 14. Nobody left to fight.
  if (GameLogic::remainingPlayer == 1) GameEnd(true);
}

void GManager::RequestPowerUpForRespawn(eng::Vec3 targetPos, bool isMandatory) {
  if (PowerUpSpawner* spawner = gameObject()->GetComponent<PowerUpSpawner>())
    spawner->RequestPowerUpSpawn(targetPos, isMandatory);
}

void GManager::StartArenaMatch() {
  if (gameMode != GameMode::Arena || tutorialStage != TutorialStage::NotTutorial) return;
  if (TopPlayersView* board = topPlayersView.get()) board->InitView(SortPlayersByGrowth());
}

void GManager::StartArenaPowerUps() {
  if (gameMode != GameMode::Arena || !OnBoardingController::ClearedOB()) return;
  if (PowerUpSpawner* spawner = powerUpSpawner.get()) spawner->StartSpawning();
}

void GManager::RefreshArenaBoard() {
  if (gameMode != GameMode::Arena || !OnBoardingController::ClearedOB()) return;
  if (TopPlayersView* board = topPlayersView.get()) board->RefreshView(SortPlayersByGrowth());
}
