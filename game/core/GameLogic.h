#pragma once
/// Match-wide state that outlives the match scene (the character registry, the running flag, handles to the
/// manager, the state component and the settings, news for the next lobby) and the small helpers used all over
/// the game: timers, field-of-view and time-scale tweens, random picks, layer and tag searches.
#include <algorithm>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <ranges>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"
#include "game/core/DebugData.h"
#include "game/core/Enums.h"
#include "game/core/GameSession.h"
#include "game/core/PlayerRegistry.h"

class MatchServices;
class GameState;
class Rank;

class GameLogic {
 public:
  /// Shared one-second wait (scaled time) of the GameState countdowns.
  static inline const eng::WaitForSeconds WaitSecond{1.0f};
  /// True while a match is being played (from "go" until the match ends).
  static inline bool& gameRunning = GameSession::state.gameRunning;
  static inline const std::string localPlayer = "Player";
  /// Every character of the match by root scene object, in insertion order.
  static inline PlayerRegistry& currentPlayers = GameSession::state.currentPlayers;
  /// Characters still in the match.
  static inline int& remainingPlayer = GameSession::state.remainingPlayer;
  /// Trap-death effect objects currently shown.
  static inline std::vector<eng::Ref<eng::GameObject>>& deathGo = GameSession::state.deathGo;
  /// The match manager of the current game scene, as the services it offers to the layers below.
  static inline eng::Ref<MatchServices>& gameManager = GameSession::state.gameManager;
  static inline eng::Ref<GameState>& gameState = GameSession::state.gameState;
  /// The settings asset, published by the match manager when a match scene is created.
  static inline std::shared_ptr<DebugData>& gameData = GameSession::state.gameData;
  /// The local player's trap-death effect object.
  static inline eng::Ref<eng::GameObject>& playerDeath = GameSession::state.playerDeath;
  /// Skins unlocked by the last match, waiting for the unlock screen.
  static inline std::vector<PlumboType>& unlockedSkins = GameSession::state.unlockedSkins;
  static inline bool& rankUp = GameSession::state.rankUp;
  static inline std::shared_ptr<const Rank>& newRank = GameSession::state.newRank;

  /// The published settings asset; a clear error (not a crash) when read before it is published.
  static DebugData& Data();

  /// Starts a routine on `owner` (it stops with that component), or on the engine when `owner` is null.
  static eng::RoutineHandle Run(eng::Routine routine, eng::Component* owner = nullptr);

  // Timed routines: start them with Run or Component::StartRoutine.
  /// Waits `time` seconds of scaled time, then calls `onTimerEnd` once.
  static eng::Routine StartTimer(float time, std::function<void()> onTimerEnd);
  /// Eases the main camera's field of view from `firstValue` to `value` over `time` seconds of real time (slow
  /// motion and pause do not stretch it); it always ends exactly on `value`.
  static eng::Routine LerpFieldOfView(float firstValue, float value, float time);
  /// Eases the time scale from its current value to `value` over `time` seconds of real time.
  static eng::Routine LerpTimeScale(float value, float time);

  /// "m:ss" of a number of seconds (75.9 gives "1:15"); negative or invalid times read as 0:00.
  static std::string TimeUpdate(float gameTime);

  /// Uniform in [min, max) on the engine's generator; min when max <= min.
  static int RandomRange(int min, int max);
  /// Uniform in [min, max], both included, on the engine's generator.
  static float RandomRange(float min, float max);

  /// A uniformly random element; an empty sequence is an argument error.
  template <std::ranges::forward_range R>
  static std::ranges::range_value_t<R> GetRandomValueFromIEnumerable(const R& sequence) {
    const auto count = std::ranges::distance(sequence);
    if (count <= 0) throw std::invalid_argument("GetRandomValueFromIEnumerable: the sequence is empty");
    auto it = std::ranges::begin(sequence);
    std::ranges::advance(it, RandomRange(0, static_cast<int>(count)));
    return *it;
  }

  /// A uniformly random element of `items` that is not in `used` (which is left alone: the caller records the
  /// pick). An argument error when every item is used.
  template <class T>
  static T GetUniqueItemFromList(const std::vector<T>& items, const std::vector<T>& used) {
    std::vector<size_t> free;
    for (size_t i = 0; i < items.size(); ++i)
      if (std::find(used.begin(), used.end(), items[i]) == used.end()) free.push_back(i);
    if (free.empty()) throw std::invalid_argument("GetUniqueItemFromList: every item is already used");
    return items[free[static_cast<size_t>(RandomRange(0, static_cast<int>(free.size())))]];
  }

  /// A uniformly random value of the enumeration E.
  template <class E>
  static E GetRandomEnumOfType() {
    return static_cast<E>(RandomRange(0, EnumCount<E>()));
  }

  /// Sets the layer of `obj` and of all its descendants.
  static void SetLayerRecursively(eng::GameObject* obj, int layer);

  /// Every component T on `parent` and its descendants (inactive ones too when `forceActive`) whose object
  /// carries `tag`: none when there is no component T at all, an empty list when none of them is tagged.
  /// A null parent or an empty tag is an argument error.
  template <class T>
  static std::optional<std::vector<T*>> FindComponentsInChildrenWithTag(eng::GameObject* parent, const std::string& tag,
                                                                        bool forceActive) {
    CheckTagSearch(parent, tag, "FindComponentsInChildrenWithTag");
    std::vector<T*> all = parent->GetComponentsInChildren<T>(forceActive);
    if (all.empty()) return std::nullopt;
    std::vector<T*> tagged;
    for (T* c : all)
      if (c->gameObject()->CompareTag(tag)) tagged.push_back(c);
    return tagged;
  }

  /// The first component found as FindComponentsInChildrenWithTag finds them, or nullptr; the same argument
  /// checks.
  template <class T>
  static T* FindComponentInChildWithTag(eng::GameObject* parent, const std::string& tag, bool forceActive) {
    CheckTagSearch(parent, tag, "FindComponentInChildWithTag");
    for (T* c : parent->GetComponentsInChildren<T>(forceActive))
      if (c->gameObject()->CompareTag(tag)) return c;
    return nullptr;
  }

 private:
  static void CheckTagSearch(const eng::GameObject* parent, const std::string& tag, const char* who);
  static void SetMainCameraFieldOfView(float fov, bool& warned);
};
