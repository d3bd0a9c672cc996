#include "game/match/MatchSpawner.h"

#include <fmt/format.h>

#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/physics/RigidBody.h"
#include "engine/platform/PlayerPrefs.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/render/TextMesh.h"
#include "engine/ui/Text.h"
#include "game/bots/AiTarn.h"
#include "game/camera/CameraController.h"
#include "game/characters/Movement.h"
#include "game/characters/PlayerState.h"
#include "game/core/DataHolder.h"
#include "game/core/GameLogic.h"
#include "game/input/OnscreenJoyStick.h"
#include "game/match/GManager.h"
#include "game/screens/MatchView.h"
#include "game/stages/OnBoardingController.h"
#include "game/stages/StageController.h"
#include "game/stages/StageData.h"

namespace {

/// The number of skins a bot may wear.
constexpr int kSkinCount = EnumCount<PlumboType>();

void SetDisplayedName(PlayerState* p, const std::string& s) {
  if (p && p->playerName) p->playerName->text = s;
}

}  // namespace

MatchSpawner::MatchSpawner(GManager& gm) : gm_(gm) {}

void MatchSpawner::SpawnPlayer() {
  StageReferences* refs = gm_.stageController ? gm_.stageController->StageRefs() : nullptr;
  if (!refs || refs->spawnPoints.empty() || !gm_.playerTemplate) {
    eng::log::Warn("GManager: cannot spawn the player (no stage spawn point or no player template)");
    return;
  }
  // 1. A random spawn point, the player turned to characterRot.
  const int index = GameLogic::RandomRange(0, static_cast<int>(refs->spawnPoints.size()));
  eng::Transform* point = refs->spawnPoints[static_cast<size_t>(index)].get();
  // A point on a trap's footprint (a fire jet burns from the first seconds) moves to the nearest safe floor.
  const eng::Vec3 pos = AiTarn::OffHazards(point ? point->position() : eng::Vec3(0));
  const eng::Quat rot = glm::angleAxis(glm::radians(gm_.characterRot), eng::Vec3(0, 1, 0));
  eng::GameObject* obj = eng::Instantiate(gm_.playerTemplate, pos, rot);
  gm_.currentPlumbo = obj;

  // 2. The character registered itself when it was created.
  PlayerState* p = GameLogic::currentPlayers.Find(obj);
  if (!p) {
    eng::log::Warn("GManager: the spawned player is not in the registry");
    return;
  }

  // 3. Skin, handles and colour.
  const int stored = eng::PlayerPrefs::GetInt("ChosenPlumbo", 0);
  gm_.chosenPlumbo = (stored >= 0 && stored < kSkinCount) ? static_cast<PlumboType>(stored) : PlumboType::Plumbo;
  gm_.Player = p;
  if (!gm_.playerColors.playerColors.empty()) p->SetPlayerColor(gm_.playerColors.playerColors[0]);

  // 4. Dressed in the worn skin, with the player's own flag.
  p->Init(gm_.chosenPlumbo);
  if (p->playerFlag && gm_.playerFlag) p->playerFlag->sprite = gm_.playerFlag;
  gm_.SetLocalPlayer(p);

  // 5. Steered by the joystick, held still until "go".
  if (Movement* move = p->Move()) {
    if (gm_.joyStick) move->SetJoystick(gm_.joyStick->GetComponentInChildren<OnscreenJoyStick>(true));
    if (eng::RigidBody* body = p->Body()) body->SetUseGravity(false);
    move->Init();
    move->canMove = false;
  }

  // 6. The kill counter of the match display.
  gm_.killsTxtSub_ = p->score.Changes().Subscribe([gm = &gm_](const int& kills) {
    if (!gm->matchCanvas) return;
    if (gm->matchCanvas->killsTxt) gm->matchCanvas->killsTxt->text = std::to_string(kills);
    if (gm->matchCanvas->killsIconAnim) gm->matchCanvas->killsIconAnim->Play("Bounce");
  });

  // 7. The camera follows the player.
  if (gm_.followCam) {
    gm_.followCam->target = p->transform();
    gm_.followCam->StartFollow();
  }
}

int MatchSpawner::PlayerTotalForGameMode() {
  switch (gm_.gameMode) {
    case GameMode::Regular:
      return PlayerTotalRegular();
    case GameMode::Arena:
      return PlayerTotalArena();
  }
  return static_cast<int>(gm_.gameSettings->DebugFloatSettings()["PlayerAmount"]);
}

void MatchSpawner::SpawnAi() {
  const bool cleared = OnBoardingController::ClearedOB();
  // 1. How many characters.
  const int total = PlayerTotalForGameMode();
  gm_.playerAmount = cleared ? static_cast<float>(total) : 4.0f;

  // 2. The plain-skin budget.
  float budget = cleared ? GameLogic::RandomRange(3.0f, gm_.playerAmount * 0.5f) : 0.0f;

  // 3. Names given so far.
  std::vector<std::string> used;
  spawnedBots_.clear();

  StageReferences* refs = gm_.stageController ? gm_.stageController->StageRefs() : nullptr;
  OBStageRefs* obRefs = refs ? refs->gameObject()->GetComponent<OBStageRefs>() : nullptr;
  PlayerState* local = gm_.LocalPlayer();
  const eng::Vec3 localPos = local ? local->transform()->position() : eng::Vec3(0);

  std::vector<PlumboType> candidates;
  for (int t = 0; t < kSkinCount; ++t) {
    const auto type = static_cast<PlumboType>(t);
    if (!cleared && (type == PlumboType::Popstar || type == PlumboType::President)) continue;
    candidates.push_back(type);
  }

  for (int i = 1; static_cast<float>(i) < gm_.playerAmount; ++i) {
    // 1. Position: a walkable point at least 10 units from the player, or the tutorial's spawn point.
    eng::Vec3 pos(0);
    if (cleared) {
      pos = FindBotSpawnPoint(localPos);
    } else if (obRefs && static_cast<size_t>(i - 1) < obRefs->aiSpawnPoints.size() &&
               obRefs->aiSpawnPoints[static_cast<size_t>(i - 1)]) {
      pos = obRefs->aiSpawnPoints[static_cast<size_t>(i - 1)]->position();
    } else {
      eng::log::Warn("GManager: the tutorial stage has no bot spawn point {}", i - 1);
    }

    // 2. Name and flag.
    const std::string name = GameLogic::GetUniqueItemFromList(gm_.botNames.botNames, used);
    std::shared_ptr<eng::Sprite> flag;
    if (!gm_.countryFlags.flags.empty())
      flag =
          gm_.countryFlags
              .flags[static_cast<size_t>(GameLogic::RandomRange(0, static_cast<int>(gm_.countryFlags.flags.size())))];
    used.push_back(name);

    // 3. The bot.
    eng::GameObject* obj = eng::Instantiate(gm_.aiTemplate, pos, eng::Quat(1, 0, 0, 0));
    PlayerState* bot = GameLogic::currentPlayers.Find(obj);
    if (!bot) {
      eng::log::Warn("GManager: spawned bot '{}' is not in the registry", name);
      continue;
    }

    // 4. Skin: the draw always happens; the plain-skin budget goes first.
    PlumboType skin = candidates[static_cast<size_t>(GameLogic::RandomRange(0, static_cast<int>(candidates.size())))];
    if (budget > 0.0f) {
      skin = PlumboType::Plumbo;
      budget -= 1.0f;
    }

    // 5. Guiding arrow and colour.
    eng::GameObject* arrowObj = nullptr;
    if (gm_.pointerTemplate && gm_.matchCanvas && gm_.matchCanvas->arrowsPanel)
      arrowObj = eng::Engine::Get().Instantiate(gm_.pointerTemplate, gm_.matchCanvas->arrowsPanel->transform());
    if (static_cast<size_t>(i) < gm_.playerColors.playerColors.size())
      bot->SetPlayerColor(gm_.playerColors.playerColors[static_cast<size_t>(i)]);
    gm_.InitGuidingArrow(arrowObj, bot);

    // 7. Dressed in the skin (each rig is built afresh from its definition, so no burned look carries over).
    bot->Init(skin);
    bot->SetArrow(arrowObj);

    // 8. Displayed name and flag.
    const std::string displayed = cleared ? fmt::format("{}#{}", name, gm_.GetRandomNumber()) : name;
    SetDisplayedName(bot, displayed);
    // The root object carries the displayed name too, so logs and the match trace tell the bots apart.
    obj->SetName(displayed);
    if (bot->playerFlag) bot->playerFlag->sprite = flag;

    // 9. Into the match.
    bot->StartGame();
    spawnedBots_.push_back(bot);
  }
  gm_.TraceMatchStart();
}

eng::Vec3 MatchSpawner::FindBotSpawnPoint(const eng::Vec3& localPos) {
  // Draws until a point lies at least 10 units from the player. On a small stage (a round table with the player
  // near its middle) such points are rare or absent; after many draws the farthest point drawn is used (with a
  // warning) rather than hanging the match.
  eng::Vec3 farthest = localPos;
  float farthestDistance = -1.0f;
  for (int attempt = 0; attempt < GManager::kMaxSpawnDraws; ++attempt) {
    const eng::Vec3 p = gm_.botSpawnSampler ? gm_.botSpawnSampler() : localPos;
    const float d = glm::distance(p, localPos);
    if (d >= 10.0f) return p;
    if (d > farthestDistance) {
      farthest = p;
      farthestDistance = d;
    }
  }
  eng::log::Warn("GManager: no walkable point 10 units from the player after {} draws; using one {:.1f} away",
                 GManager::kMaxSpawnDraws, farthestDistance);
  return farthest;
}

int MatchSpawner::PlayerTotalArena() {
  DataHolder* holder = DataHolder::Instance.get();
  const std::vector<DiffRange>* ranges = holder ? &holder->arenaDifficulty.diffRanges : nullptr;
  if (!ranges || ranges->empty()) {
    eng::log::Warn("GManager: no arena difficulty table; the arena plays with \"PlayerAmountArena\"");
    return static_cast<int>(gm_.gameSettings->DebugFloatSettings()["PlayerAmountArena"]);
  }
  // The first range holding the arena level, else the last one.
  const int level = eng::PlayerPrefs::GetInt("ArenaLevelReached", 0);
  const DiffRange* range = &ranges->back();
  for (const DiffRange& r : *ranges)
    if (r.levelStart <= level && level <= r.levelEnd) {
      range = &r;
      break;
    }
  holder->SetCurrentArenaDifficultySetting(range->difficultySettings);
  gm_.arenaTimeLeft = range->difficultySettings.arenaPlayTime;
  const DifficultySettings& d = range->difficultySettings;
  return GameLogic::RandomRange(d.minPlumboCount, d.maxPlumboCount + 1);
}

int MatchSpawner::PlayerTotalRegular() const {
  return static_cast<int>(gm_.gameSettings->DebugFloatSettings()["PlayerAmount"]);
}
