// The match manager from the first death of a match to its results: the bookkeeping of each death, the hand-over
// of the hunting role, the decision of the match, the loss report, the end-of-match bookkeeping and placements,
// and the tutorial's closing boss.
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
#include "engine/ui/Button.h"
#include "game/bots/AiController.h"
#include "game/camera/CameraController.h"
#include "game/characters/Movement.h"
#include "game/characters/PlayerState.h"
#include "game/characters/PlumboRefs.h"
#include "game/core/DataHolder.h"
#include "game/core/GameEvents.h"
#include "game/core/GameLogic.h"
#include "game/core/MatchTrace.h"
#include "game/match/GManager.h"
#include "game/publishing/VelkWrapper.h"
#include "game/screens/MatchView.h"
#include "game/stages/OnBoardingController.h"
#include "game/stages/StageController.h"
#include "game/stages/StageData.h"

namespace {

/// The name a character goes by in the match trace (as in "match_start").
std::string TraceName(const PlayerState* p) {
  // A null player gives an empty name, so callers can pass a missing character. Bots go by their
  // object's name, anyone else by GameLogic::localPlayer.
  if (!p) return "";
  return p->IsBot() ? p->gameObject()->name() : GameLogic::localPlayer;
}

bool RewardedVideoReady() {
  VelkWrapper* velk = VelkWrapper::Instance();
  return velk && velk->IsRVReady();
}

void SetShown(eng::GameObject* obj, bool on) {
  if (obj) obj->SetActive(on);
}

// The tutorial references are looked for on the same object as the stage's StageReferences. Null
// comes back when the controller, the stage references or the component is missing, so callers
// check the result.
OBStageRefs* TutorialRefs(StageController* stages) {
  if (!stages) return nullptr;
  StageReferences* refs = stages->StageRefs();
  return refs ? refs->gameObject()->GetComponent<OBStageRefs>() : nullptr;
}

}  // namespace

// The handler captures this, so the returned subscription must not outlive the manager.
eng::Subscription GManager::SubscribeDeaths() {
  return GameEvents::Receive<GameEvents::PlayerDeath>().Subscribe(
      [this](const GameEvents::PlayerDeath& e) { OnPlayerDeath(e); });
}

// The manager's own camera goes first, then the engine's main camera. With neither, 60 degrees
// stands in so that the widening and the loss bookkeeping still have a number.
float GManager::CurrentFieldOfView() const {
  eng::Camera* cam = mainCamera ? mainCamera.get() : eng::Camera::main();
  return cam ? cam->fieldOfView : 60.0f;
}

// Bot deaths, the loss and the end screen all hand out places through here, which keeps the trace
// and the leaderboard cards in step. A null player gets neither.
void GManager::AddPlacement(PlayerState* player, int placement, bool isPlayer) {
  if (!player) return;
  eng::log::Debug("GManager: placement {} for '{}'{}", placement, TraceName(player), isPlayer ? " (player)" : "");
  MatchTrace::Emit("placement", {{"name", TraceName(player)}, {"place", placement}});
  AddLeaderboardCard(player, placement, isPlayer);
}

// The event is taken by value and moved into the routine, which needs its own copy because it goes
// on over later frames.
void GManager::OnPlayerDeath(GameEvents::PlayerDeath evnt) {
  // The arena's live board is refreshed by the arena members of the match manager.
  StartRoutine(OnPlayerDeathHelper(std::move(evnt)));
}

// Takes one of two paths. The local player's death fixes its place and goes on to
// HandlePlayerDeath after at least a frame; a bot's death gives its place, lowers the count and
// then checks for the tutorial boss and the win.
eng::Routine GManager::OnPlayerDeathHelper(GameEvents::PlayerDeath evnt) {
  deathEvent = evnt;
  PlayerState* victim = evnt.player.get();
  PlayerState* killer = evnt.killer.get();
  if (!victim) co_return;

  // Hunter hand-over: the number of hunting bots stays as the match start set it while bots remain.
  if (victim->IsBot() && victim->AiMove() && victim->AiMove()->state == AiState::Pursue) {
    // The first enabled bot not yet in Pursue takes over, in registry order, and the loop stops
    // there, so one death promotes at most one bot. The victim cannot be picked even if it is not
    // marked disabled yet, because its own state is still Pursue.
    for (PlayerState* p : GameLogic::currentPlayers.Players()) {
      if (p->isDisabled) continue;
      AiController* ai = p->AiMove();
      if (!ai || ai->state == AiState::Pursue) continue;
      ai->SetState(AiState::Pursue);
      break;
    }
  }

  if (!victim->IsBot()) {
    // The place is stored before the first wait, since bots dying in the meantime lower
    // remainingPlayer. ContinueToGameEnd reads it back.
    playerPlacement = GameLogic::remainingPlayer;
    MatchTrace::Emit("death", {{"victim", TraceName(victim)},
                               {"cause", std::string(EnumName(evnt.deathCause))},
                               {"killer", killer ? nlohmann::json(TraceName(killer)) : nlohmann::json(nullptr)},
                               {"remaining", GameLogic::remainingPlayer}});
    co_await eng::NextFrame{};
    // Killed during the countdown (carried by a belt into a press, say): the loss would find no match to end,
    // and the match would then start without the player and never finish. The loss follows "go".
    if (!GameLogic::gameRunning && !matchEnded) {
      eng::log::Info("GManager: the player died before the match started; the loss follows the start");
      auto started = [] { return GameLogic::gameRunning; };
      co_await eng::WaitUntil{started};
    }
    // remainingPlayer is not lowered on this path: the bot path subtracts the downed player
    // itself, and DelayEndScreen counts afresh.
    HandlePlayerDeath(evnt);
    co_return;
  }

  // A bot's placement is the number of characters still in before its death; a local player already out of the
  // match (its loss being shown) is no longer one of them, so every place is given once.
  PlayerState* local = LocalPlayer();
  const bool playerOut = local && local->isDisabled;
  // With 4 still in, a local player who dies takes place 4 and the count stays 4. The next bot
  // then gets 4 - 1 = 3 and the count drops to 3, so the one after it gets 2.
  AddPlacement(victim, GameLogic::remainingPlayer - (playerOut ? 1 : 0), false);
  GameLogic::remainingPlayer -= 1;
  const int remaining = GameLogic::remainingPlayer;
  MatchTrace::Emit("death", {{"victim", TraceName(victim)},
                             {"cause", std::string(EnumName(evnt.deathCause))},
                             {"killer", killer ? nlohmann::json(TraceName(killer)) : nlohmann::json(nullptr)},
                             {"remaining", remaining}});

  if (remaining == 2) GameEvents::Publish(GameEvents::PredictLastKill{});

  // A kill by the local player widens the view while at least two characters are left.
  if (gameSettings || GameLogic::gameData) {
    // The condition above guarantees one of the two sources, so GameLogic::Data() is reached only
    // when gameData is set.
    DebugData& data = gameSettings ? *gameSettings : GameLogic::Data();
    const bool arena = gameMode == GameMode::Arena;
    const float maxFov = arena ? data.DebugArenaSettings()["MaxFOV"] : data.DebugFloatSettings()["MaxFOV"];
    const float inc = arena ? data.DebugArenaSettings()["FOVIncrement"] : data.DebugFloatSettings()["FOVIncrement"];
    const float current = CurrentFieldOfView();
    PlayerState* localOrPlayer = local ? local : Player.get();
    // The limit is compared with the present view, not with the target: at 58 with a limit of 60
    // and an increment of 5, the view goes to 63 and later kills widen it no further.
    if (maxFov > current && killer && killer == localOrPlayer && remaining >= 2)
      StartRoutine(GameLogic::LerpFieldOfView(current, current + inc, 0.5f));
  }

  const bool cleared = OnBoardingController::ClearedOB();
  if (remaining == 2 && !cleared) HandleFinalTutorialStage();

  // A match already lost (the local player is down, its loss being shown) starts no win sequence.
  const bool lost = gameOver || playerOut;
  // Being the last one left wins only once the tutorial is cleared or its boss stage has begun.
  // The playerOut part of lost covers the time between the player's death and HandlePlayerDeath
  // setting gameOver.
  if (remaining == 1 && (cleared || tutorialStage == TutorialStage::BossStage) && !lost) {
    // Set before the camera sequence starts, because HandlePlayerDeath reads it to let the win
    // stand if the player dies while that sequence runs.
    _win = true;
    eng::log::Debug("<color=blue> Player Won</color>");
    if (local) local->SetTopSpeed(0.0f);
    if (PlayerState* p = Player.get()) p->SetTopSpeed(0.0f);
    SetShown(joyStick.get(), false);
    if (eng::AudioSource* s = sfxWin.get()) s->Play();
    StartRoutine(WinCameraEndSequence(evnt.player, evnt.deathCause));
    eng::log::Debug("<color=blue> Played the cam sequence</color>");
  }
  co_await eng::NextFrame{};
}

void GManager::HandlePlayerDeath(GameEvents::PlayerDeath deathEvent) {
  // Arena respawns and arena ends are decided by the arena members; a regular loss follows.
  if (_win) {
    // The match was decided as a win (its camera is running) before this death: it stays a win.
    eng::log::Info("GManager: the player died after the match was won; the win stands");
    return;
  }
  eng::log::Debug("<color=blue> Player Died</color>");
  for (PlayerState* p : GameLogic::currentPlayers.Players())
    if (p->IsBot() && !p->isDisabled && p->AiMove()) p->AiMove()->PauseAi();
  // From here on OnPlayerDeathHelper starts no win sequence, even if the bots' deaths bring the
  // count down to one.
  gameOver = true;
  if (eng::AudioSource* s = sfxGameOver.get()) s->Play();
  // Read before the loss camera starts, so it keeps the view the match was played with.
  lastGameFOV = CurrentFieldOfView();
  StartRoutine(LoseCameraEndSequence(deathEvent.deathCause));
}

eng::Routine GManager::LoseCameraEndSequence(DeathCause deathCause) {
  co_await LoseCameraSequence(deathCause);

  PlayerState* local = LocalPlayer();
  const int score = local ? local->score.Value() : 0;
  const bool rvReady = RewardedVideoReady();
  // A revive is on offer once per match at most, needs a rewarded video that is ready, and needs
  // somebody still counted in.
  const bool rvAvailable = !usedRevive && rvReady && GameLogic::remainingPlayer > 0;
  OnMissionFailed.Raise(score, missionName, std::string(EnumName(deathCause)), usedRevive, rvAvailable,
                        helicopterPUCount, fastPUCount, ironPUCount);
  // Cleared before ContinueToGameEnd, which returns at once while this flag is set; a click left
  // over from earlier would keep the match from ending.
  reviveBtnClicked = false;
  // Tells GameEnd that the failure has been reported, so an arena loss by death is not raised
  // again as "timeRunOut".
  sendMissionFailed = true;
  // The revive offer belongs to the revive members of the match manager; without it the loss goes on.
  ContinueToGameEnd(false, deathCause);
}

// Ends the match as a loss whatever win says: the argument is not read and GameEnd receives false.
void GManager::ContinueToGameEnd(bool win, DeathCause deathCause) {
  (void)win;
  if (reviveBtnClicked) return;
  for (PlayerState* p : GameLogic::currentPlayers.Players())
    if (p->IsBot() && !p->isDisabled && p->playerFlag) p->playerFlag->gameObject()->SetActive(false);
  // The local player's placement is the number of characters still in, itself included.
  PlayerState* local = LocalPlayer();
  // A player who died with 3 still in keeps place 3 even if a bot's death has since lowered the
  // count to 2. A negative playerPlacement means no death was recorded, and the current count is
  // used.
  AddPlacement(local, playerPlacement >= 0 ? playerPlacement : GameLogic::remainingPlayer, Player && !Player->IsBot());
  eng::Time::SetTimeScale(1.0f);
  GameEnd(false, deathCause);
}

void GManager::GameEnd(bool win, DeathCause deathCause) {
  (void)deathCause;
  // When Decide() refuses, nothing below runs, so a repeated call adds no kills, win or second end
  // screen.
  if (!phases_.Decide()) return;
  matchEnded = true;

  PlayerState* local = LocalPlayer();
  const int score = local ? local->score.Value() : 0;
  if (DataHolder* holder = DataHolder::Instance.get())
    holder->SetTotalPlayerKills(score);
  else
    eng::PlayerPrefs::AddInt("PlayerKillsCount", score);

  _win = win;
  StartRoutine(DelayEndScreen(win));
  StopPlayer(win);
  if (MatchView* view = matchCanvas.get()) view->GameOverViewActivate(_win, gameMode);
  MatchTrace::Emit("match_end", {{"win", win}, {"score", score}, {"mode", std::string(EnumName(gameMode))}});

  if (win) {
    if (PlayerState* p = Player.get()) p->BecomeInvincible();
    CountWonMatch();
    if (StageController* stages = stageController.get()) {
      if (gameMode == GameMode::Regular)
        stages->ProgressToNextStage();
      else
        stages->ArenaLevelCompleted();
    }
    OnMissionCompleted.Raise(score, missionName, usedRevive, helicopterPUCount, fastPUCount, ironPUCount);
  }
  RecordAchievementsAtMatchEnd();
  // Covers an arena loss that did not come through LoseCameraEndSequence, which would have
  // reported it already with the real cause of death.
  if (!win && gameMode == GameMode::Arena && !sendMissionFailed)
    OnMissionFailed.Raise(score, missionName, "timeRunOut", usedRevive, false, helicopterPUCount, fastPUCount,
                          ironPUCount);
  eng::log::Debug("<color=blue> 5</color>");
}

// A disabled player is left as it is, so after a loss by death this changes nothing. Otherwise the
// character is turned, its bodies go kinematic and its markers are hidden.
void GManager::StopPlayer(bool win) {
  PlayerState* p = LocalPlayer();
  if (!p || p->isDisabled) return;
  p->transform()->SetRotation(eng::Euler(0.0f, 85.0f, 0.0f));
  PlumboRefs* rig = p->Plumbo();
  if (rig) {
    for (eng::RigidBody* body : rig->gameObject()->GetComponentsInChildren<eng::RigidBody>(true))
      body->SetKinematic(true);
    if (eng::Animator* anim = rig->Anim()) anim->SetRuntimeAnimatorController(rig->AnimController());
  }
  if (eng::SpriteRenderer* indicator = p->DirectionIndicator())
    if (eng::Transform* parent = indicator->transform()->parent()) parent->gameObject()->SetActive(false);
  SetShown(p->playerArrow.get(), false);
  // The upper bound is exclusive, as the list indexing in SpawnFinalTutorialAI also relies on, so
  // the trigger is one of Win_1 to Win_5.
  if (win && rig)
    if (eng::Animator* anim = rig->Anim()) anim->SetTrigger("Win_" + std::to_string(GameLogic::RandomRange(1, 6)));
}

eng::Routine GManager::DelayEndScreen(bool win) {
  co_await eng::WaitForSeconds{2.0f};
  if (MatchView* view = matchCanvas.get())
    if (eng::Button* btn = view->ContinueBtn()) btn->gameObject()->SetActive(true);

  std::vector<PlayerState*> live;
  for (PlayerState* p : GameLogic::currentPlayers.Players())
    if (!p->isDisabled) live.push_back(p);
  // Counted from the registry because the running count may still include the downed player. The
  // extra one is taken off before each card: 3 live characters start at 4 and get places 3, 2 and
  // 1 in registry order.
  GameLogic::remainingPlayer = static_cast<int>(live.size()) + 1;
  if (win) {
    GameLogic::remainingPlayer = 1;
    // The beaten bots got their places as they died, so a win adds just the winner's card.
    AddPlacement(LocalPlayer(), 1, true);
  } else {
    for (PlayerState* p : live) {
      GameLogic::remainingPlayer -= 1;
      AddPlacement(p, GameLogic::remainingPlayer, !p->IsBot());
    }
  }
  GameEvents::Dispose();
  ShowLeaderboard();
}

void GManager::HandleFinalTutorialStage() {
  // Set at once, not in the routine, because the win check in OnPlayerDeathHelper accepts an
  // uncleared tutorial only in this stage.
  tutorialStage = TutorialStage::BossStage;
  if (PlayerState* p = Player.get()) p->isInvincible = true;
  SetShown(joyStick.get(), false);
  StartRoutine(HandleBossTutorialAnimation());
  GameLogic::remainingPlayer = 2;
}

// Holds the player still while the boss is presented: the light changes, time runs at half speed,
// the boss appears and the camera turns to it. Each of these is put back before control returns to
// the player.
eng::Routine GManager::HandleBossTutorialAnimation() {
  PlayerState* local = LocalPlayer();
  if (local && local->Move()) local->Move()->SetEnabled(false);
  if (StageController* stages = stageController.get()) stages->SetLightForTutorial(1.0f, 0.3f);
  co_await eng::WaitForSeconds{0.5f};

  eng::Time::SetTimeScale(0.5f);
  OBStageRefs* ob = TutorialRefs(stageController.get());
  if (ob) SetShown(ob->spotlight.get(), true);
  // Held as a Ref and asked again after the wait below, since the boss may be gone by then.
  eng::Ref<PlayerState> boss = SpawnFinalTutorialAI();
  if (PlayerState* b = boss.get()) {
    if (eng::Animator* anim = b->Anim()) anim->Play("Movement");
    if (PlayerState* p = LocalPlayer()) {
      eng::Vec3 look = p->transform()->position();
      // Taking the boss's own height keeps it upright: it turns towards the player without tilting
      // up or down.
      look.y = b->transform()->position().y;
      b->transform()->LookAt(look);
    }
    if (CameraController* cam = followCam.get()) cam->SwitchTarget(b->transform());
  }
  co_await eng::WaitForSeconds{1.0f};

  eng::Time::SetTimeScale(1.0f);
  if (PlayerState* b = boss.get())
    if (AiController* ai = b->AiMove()) ai->GetHit(eng::Vec3(0.0f, 0.0f, 1.0f), b);
  if (ob) SetShown(ob->spotlight.get(), false);
  if (StageController* stages = stageController.get()) stages->SetLightForTutorial(0.3f, 1.0f);
  co_await eng::WaitForSeconds{0.2f};

  // Looked up again because the pointer from the start of the routine is several waits old.
  local = LocalPlayer();
  if (CameraController* cam = followCam.get())
    if (local) cam->SwitchTarget(local->transform());
  if (local && local->Move()) local->Move()->SetEnabled(true);
  SetShown(joyStick.get(), true);
  GameEvents::Publish(GameEvents::PredictLastKill{});
}

// Returns null when there is no template or the new object is not in the registry; the caller then
// goes on with the scene without a boss.
PlayerState* GManager::SpawnFinalTutorialAI() {
  std::shared_ptr<eng::Sprite> flag;
  if (!countryFlags.flags.empty())
    flag =
        countryFlags.flags[static_cast<size_t>(GameLogic::RandomRange(0, static_cast<int>(countryFlags.flags.size())))];
  OBStageRefs* ob = TutorialRefs(stageController.get());
  const eng::Vec3 pos = ob && ob->finalSpawnPoint ? ob->finalSpawnPoint->position() : eng::Vec3(0.0f);
  const std::string name = botNames.botNames.empty()
                               ? std::string("Boss")
                               : GameLogic::GetUniqueItemFromList(botNames.botNames, std::vector<std::string>{});
  if (!aiTemplate) {
    eng::log::Warn("GManager: no bot template for the tutorial boss");
    return nullptr;
  }
  eng::GameObject* obj = eng::Instantiate(aiTemplate, pos, eng::Quat(1, 0, 0, 0));
  // Relies on the character entering currentPlayers while it is being instantiated, as the lookup
  // follows immediately.
  PlayerState* boss = GameLogic::currentPlayers.Find(obj);
  if (!boss) {
    eng::log::Warn("GManager: the tutorial boss is not in the registry");
    return nullptr;
  }

  // During the tutorial every skin but Popstar and President.
  std::vector<PlumboType> skins;
  for (int t = 0; t < EnumCount<PlumboType>(); ++t) {
    const auto type = static_cast<PlumboType>(t);
    if (type != PlumboType::Popstar && type != PlumboType::President) skins.push_back(type);
  }
  const PlumboType skin = skins[static_cast<size_t>(GameLogic::RandomRange(0, static_cast<int>(skins.size())))];
  eng::GameObject* arrowObj = nullptr;
  if (pointerTemplate && matchCanvas && matchCanvas->arrowsPanel)
    arrowObj = eng::Engine::Get().Instantiate(pointerTemplate, matchCanvas->arrowsPanel->transform());
  if (playerColors.playerColors.size() > 5) boss->SetPlayerColor(playerColors.playerColors[5]);

  boss->Init(skin);
  boss->SetArrow(arrowObj);
  if (boss->playerName) boss->playerName->text = name;
  // TraceName uses a bot's object name, so the boss appears in the match trace under the name
  // shown above it.
  obj->SetName(name);
  if (boss->playerFlag) boss->playerFlag->sprite = flag;
  boss->StartGame();
  boss->transform()->SetPosition(boss->transform()->position() + eng::Vec3(1.0f, 0.0f, 0.0f));

  if (AiController* ai = boss->AiMove()) {
    // This state is distinct from Pursue, so a boss that dies in it causes no hunter hand-over.
    ai->SetState(AiState::OnBoardingPursue);
    ai->canAttack = true;
    boss->hitPower = 0.5f;
    ai->Init(1.0f, 0.0f);
    ai->WaitForFall();
  } else {
    boss->hitPower = 0.5f;
  }
  boss->Grow(LocalPlayer());
  return boss;
}

void GManager::KillPlayerAndThenBot() {
  PlayerState* bot = nullptr;
  for (PlayerState* p : GameLogic::currentPlayers.Players())
    if (p->IsBot() && !p->isDisabled) {
      bot = p;
      break;
    }
  StartRoutine(KillInOrderInTime(LocalPlayer(), bot, debug_TimeBetweenDeaths));
}

// With a single bot left and the tutorial cleared, its death decides the win first, and the
// player's death afterwards exercises the branch in which the win stands.
void GManager::KillBotAndThenPlayer() {
  PlayerState* bot = nullptr;
  for (PlayerState* p : GameLogic::currentPlayers.Players())
    if (p->IsBot() && !p->isDisabled) {
      bot = p;
      break;
    }
  StartRoutine(KillInOrderInTime(bot, LocalPlayer(), debug_TimeBetweenDeaths));
}

// Either character may be missing, for instance when no bot is left; its kill is skipped but the
// wait still runs. Refs are used because the second one is needed only after that wait.
eng::Routine GManager::KillInOrderInTime(eng::Ref<PlayerState> first, eng::Ref<PlayerState> second, float time) {
  if (PlayerState* a = first.get()) a->DisablePlayer(DeathCause::Trap, TrapTypes::HorizontalSlice);
  co_await eng::WaitForSeconds{time};
  if (PlayerState* b = second.get()) b->DisablePlayer(DeathCause::Trap, TrapTypes::HorizontalSlice);
}
