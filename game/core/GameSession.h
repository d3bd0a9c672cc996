#pragma once
/// The game session: all per-run game state in one place. The core's match-wide state (what GameLogic, DataHolder,
/// MatchServices and the local player handle name) lives in GameSession::state; the documented static names are
/// references into it. The layers above register the reset of their own per-run state here (publishing, the
/// experiments, the loading overlay, the match notifications), so one Reset starts a run clean and nobody keeps a
/// list of statics. An engine that carries a GameSession system starts clean.
#include <functional>
#include <memory>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Ref.h"
#include "game/core/DebugData.h"
#include "game/core/Enums.h"
#include "game/core/PlayerRegistry.h"

class DataHolder;
class GameState;
class MatchServices;
class PlayerState;
class Rank;

/// The match-wide state of the core layer; read and written through GameLogic's documented names.
struct GameSessionState {
  bool gameRunning = false;
  PlayerRegistry currentPlayers;
  int remainingPlayer = 0;
  std::vector<eng::Ref<eng::GameObject>> deathGo;
  eng::Ref<MatchServices> gameManager;
  eng::Ref<GameState> gameState;
  std::shared_ptr<DebugData> gameData;
  eng::Ref<eng::GameObject> playerDeath;
  std::vector<PlumboType> unlockedSkins;
  bool rankUp = false;
  std::shared_ptr<const Rank> newRank;
  /// DataHolder::Instance.
  eng::Ref<DataHolder> dataHolder;
  /// MatchServices::current (GManager::Instance).
  eng::Ref<MatchServices> currentMatch;
  /// MatchServices::useLightColors.
  bool useLightColors = false;
  /// GManager::Player.
  eng::Ref<PlayerState> player;
};

class GameSession : public eng::EngineSystem {
 public:
  using State = GameSessionState;

  /// Resets the session when the engine takes it on, so a new engine starts clean.
  GameSession();

  /// The state of the current session.
  static inline State state;

  /// Back to a fresh run: the state above, the event bus, and every part a layer registered.
  static void Reset();
  /// Registers the reset of a layer's own per-run state (run by every Reset, in registration order). Returns true,
  /// so a layer can register from a namespace-scope initialiser.
  static bool AddPart(std::function<void()> reset);

 private:
  static std::vector<std::function<void()>>& Parts();
};
