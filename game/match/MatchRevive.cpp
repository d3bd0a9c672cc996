// The match manager's revive offer: after a lost match has been reported, one offer per match of a rewarded video
// that puts the player back on the stage with its size, hit power and kills.
#include <string>

#include "engine/anim/Animator.h"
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
#include "engine/ui/Text.h"
#include "game/bots/AiController.h"
#include "game/bots/AiTarn.h"
#include "game/camera/CameraController.h"
#include "game/characters/Movement.h"
#include "game/characters/PlayerState.h"
#include "game/core/GameLogic.h"
#include "game/core/GameState.h"
#include "game/core/MatchTrace.h"
#include "game/input/OnscreenJoyStick.h"
#include "game/match/GManager.h"
#include "game/publishing/VelkWrapper.h"
#include "game/screens/MatchView.h"
#include "game/screens/ReviveView.h"
#include "game/stages/OnBoardingController.h"
#include "game/stages/StageController.h"
#include "game/stages/StageData.h"

bool GManager::ReviveAvailable() {
  if (usedRevive || GameLogic::remainingPlayer <= 0) return false;
  VelkWrapper* velk = VelkWrapper::Instance();
  return velk && velk->IsRVReady();
}

void GManager::OfferReviveOrEnd(DeathCause deathCause) {
  if (!reviveView || !ReviveAvailable()) {
    ContinueToGameEnd(false, deathCause);
    return;
  }
  // 1–2. The controls of the offer.
  canClickRVButton = true;
  reviveView->SetUp([this, deathCause] { EndAfterOffer(deathCause); }, [this] { ShowRewardedAd(); },
                    [this, deathCause] { EndAfterOffer(deathCause); }, [this] { ToggleRVButton(false); });
  // 3. The offer shows a moment after the loss.
  eng::Ref<ReviveView> view = reviveView;
  pendingTimers_.push_back(StartRoutine(GameLogic::StartTimer(1.5f, [view] {
    if (ReviveView* v = view.get()) v->Show();
  })));
  // 4. One offer per match.
  usedRevive = true;
  MatchTrace::Emit("revive_offer", {{"cause", std::string(EnumName(deathCause))}});
}

void GManager::EndAfterOffer(DeathCause deathCause) {
  ContinueToGameEnd(false, deathCause);
  // While a video runs its result decides; otherwise the offer goes with the match.
  if (!reviveBtnClicked)
    if (ReviveView* v = reviveView.get()) v->Hide();
}

void GManager::ShowRewardedAd() {
  // A second press while the video runs is the same request, not a new one.
  if (!canClickRVButton || reviveBtnClicked) return;
  eng::log::Info("GManager:: ShowRewardedAd");
  reviveBtnClicked = true;
  if (ReviveView* v = reviveView.get())
    if (eng::Button* b = v->reviveBtn.get()) b->interactable = false;
  VelkWrapper* velk = VelkWrapper::Instance();
  eng::Ref<eng::Component> self(this);
  velk->ShowRV().Then([this, self](const bool& success) {
    if (!self) return;  // the scene went away while the video ran
    if (ReviveView* v = reviveView.get())
      if (eng::Button* b = v->reviveBtn.get()) b->interactable = true;
    if (!success) {
      reviveBtnClicked = false;
      EndAfterOffer(deathEvent.deathCause);
      eng::log::Info("GManager:: ShowRewardedAd result: not success");
      return;
    }
    eng::log::Info("GManager:: ShowRewardedAd result: success");
    eng::Time::SetTimeScale(1.0f);
    if (ReviveView* v = reviveView.get()) v->Hide();
    for (PlayerState* p : GameLogic::currentPlayers.Players())
      if (p->IsBot() && !p->isDisabled && p->AiMove()) p->AiMove()->StartAi();
    RevivePlayer();
    PlayerState* back = LocalPlayer();
    if (!back || back->isDisabled) {
      // Nowhere to put the player back (a stage without spawn points): the loss stands.
      reviveBtnClicked = false;
      EndAfterOffer(deathEvent.deathCause);
      return;
    }
    if (eng::Camera* cam = mainCamera ? mainCamera.get() : eng::Camera::main())
      cam->transform()->SetLocalEulerAngles(eng::Vec3(0.0f));
    if (CameraController* cam = followCam.get()) {
      cam->ResetCam();
      if (PlayerState* p = Player.get()) cam->target = p->transform();
      cam->StartFollow();
      cam->StartRoutine(GameLogic::LerpFieldOfView(CurrentFieldOfView(), lastGameFOV, 0.3f));
    }
    gameOver = false;
    reviveBtnClicked = false;
  });
}

void GManager::PlaceBotDeath(PlayerState* victim, bool playerOut) {
  const int remaining = GameLogic::remainingPlayer;
  if (!playerOut || matchEnded) {
    AddPlacement(victim, remaining - (playerOut ? 1 : 0), false);
    return;
  }
  heldPlacements_.push_back({eng::Ref<PlayerState>(victim), remaining - 1, remaining});
}

void GManager::SettleHeldPlacements(bool revived) {
  std::vector<HeldPlacement> held = std::move(heldPlacements_);
  heldPlacements_.clear();
  for (const HeldPlacement& h : held)
    if (PlayerState* bot = h.bot.get()) AddPlacement(bot, revived ? h.ifIn : h.ifOut, false);
}

void GManager::RevivePlayer() {
  StageReferences* refs = stageController ? stageController->StageRefs() : nullptr;
  PlayerState* old = Player.get();
  if (!refs || refs->spawnPoints.empty() || !playerTemplate || !old) {
    eng::log::Warn("GManager: cannot revive the player (no spawn point, template or player)");
    return;
  }
  // 1. A random spawn point; the old character leaves the registry.
  const int index = GameLogic::RandomRange(0, static_cast<int>(refs->spawnPoints.size()));
  eng::Transform* point = refs->spawnPoints[static_cast<size_t>(index)].get();
  const eng::Vec3 pos = AiTarn::OffHazards(point ? point->position() : eng::Vec3(0));
  eng::GameObject* oldObj = old->gameObject();
  GameLogic::currentPlayers.Remove(oldObj);

  // 2. The new character.
  const eng::Quat rot = glm::angleAxis(glm::radians(characterRot), eng::Vec3(0, 1, 0));
  eng::GameObject* obj = eng::Instantiate(playerTemplate, pos, rot);
  currentPlumbo = obj;
  PlayerState* p = GameLogic::currentPlayers.Find(obj);
  if (!p) {
    eng::log::Warn("GManager: the revived player is not in the registry");
    return;
  }

  // 3. Dressed as before.
  const int stored = eng::PlayerPrefs::GetInt("ChosenPlumbo", 0);
  chosenPlumbo =
      (stored >= 0 && stored < EnumCount<PlumboType>()) ? static_cast<PlumboType>(stored) : PlumboType::Plumbo;
  Player = p;
  if (!playerColors.playerColors.empty()) p->SetPlayerColor(playerColors.playerColors[0]);
  if (p->playerFlag && playerFlag) p->playerFlag->sprite = playerFlag;
  p->Init(chosenPlumbo);
  if (p->playerName && old->playerName) p->playerName->text = old->playerName->text;

  // 4. Size, power and growth as at the death; steered by the joystick again.
  p->speedMult = old->speedMult;
  if (eng::Animator* anim = p->Anim()) anim->SetFloat("SpeedMult", p->speedMult);
  p->transform()->SetLocalScale(old->transform()->localScale());
  p->hitPower = old->hitPower;
  p->timesGrown = old->timesGrown;
  SetLocalPlayer(p);
  StartRoutine(EnablePlayerMovement(eng::Ref<PlayerState>(p), 0.0f));
  if (Movement* move = p->Move())
    if (joyStick) move->SetJoystick(joyStick->GetComponentInChildren<OnscreenJoyStick>(true));
  eng::RigidBody* body = p->Body();
  eng::RigidBody* oldBody = old->Body();
  if (body) body->SetUseGravity(false);

  // 5. The same weight.
  if (body && oldBody) {
    body->SetMass(oldBody->mass());
    body->SetAngularDrag(oldBody->angularDrag());
  }
  if (body) body->SetUseGravity(true);

  // 6. In the arena a revived player keeps the reduced size of a respawn.
  if (gameMode == GameMode::Arena && OnBoardingController::ClearedOB()) p->SetSizeAfterRespawn(old);

  // 7. The kill count goes on from where it was, on the match display and in the score table.
  p->score.Set(old->score.Value());
  killsTxtSub_ = p->score.Changes().Subscribe([this](const int& kills) {
    if (!matchCanvas) return;
    if (matchCanvas->killsTxt) matchCanvas->killsTxt->text = std::to_string(kills);
    if (matchCanvas->killsIconAnim) matchCanvas->killsIconAnim->Play("Bounce");
  });
  if (matchCanvas && matchCanvas->killsTxt) matchCanvas->killsTxt->text = std::to_string(p->score.Value());
  if (gameState && gameState->playerScores && p->playerName) {
    std::shared_ptr<GameState::Scores> scores = gameState->playerScores;
    const std::string name = p->playerName->text;
    scores->Set(name, p->score.Value());
    matchSubs_.Add(p->score.Changes().Subscribe([scores, name](const int& kills) { scores->Set(name, kills); }));
  }

  // 8. Markers and camera.
  p->StartGame();
  if (followCam) {
    followCam->target = p->transform();
    followCam->StartFollow();
  }

  // 9. A new mission start, after a revive.
  missionName = matchCanvas ? matchCanvas->GetLevelTitle() : missionName;
  ResetPUCounters();
  MatchTrace::Emit("revive", {{"spawn", {pos.x, pos.y, pos.z}},
                              {"score", p->score.Value()},
                              {"times_grown", p->timesGrown},
                              {"remaining", GameLogic::remainingPlayer}});
  OnMissionStart.Raise(missionName, usedRevive);
  sendMissionFailed = false;
  playerPlacement = -1;

  // Bots that died while the player was down place above it after all.
  SettleHeldPlacements(true);

  // 10. A short protection; the old character goes; a power-up is offered near the player.
  StartRoutine(DisableHit());
  eng::Destroy(oldObj);
  RequestPowerUpForRespawn(pos, true);

  // 11. The last bot died while the player was down: the match is won.
  if (GameLogic::remainingPlayer == 1) GameEnd(true);
}
