// The game session: the core's match-wide state lives in one object that the documented static names refer to,
// and a new session (an engine taking on a GameSession system) starts every layer's run state clean.
#include <gtest/gtest.h>

#include <memory>

#include "CoreTestSupport.h"
#include "game/core/DataHolder.h"
#include "game/core/GameEvents.h"
#include "game/core/GameLogic.h"
#include "game/core/GameSession.h"
#include "game/core/MatchServices.h"

namespace {

// Checks that the static names used across the core refer to the one GameSession::state, and that
// adding a GameSession system to an engine resets that state. Layers take part by registering a
// callback with AddPart, and this counter records how often the test's own callback runs. The
// second test fills the state with leftovers, starts another session and expects every value it
// set to be cleared.
int partResets = 0;
// Registration happens during static initialisation, before any test runs. Storing the result
// gives the call a place at namespace scope.
const bool kTestPart = GameSession::AddPart([] { ++partResets; });

class GameSessionTest : public core_test::CoreTest {};

TEST_F(GameSessionTest, TheDocumentedStaticNamesAreTheSessionsState) {
  // Addresses are compared, not values, so a static that merely held a copy of the state would
  // fail.
  EXPECT_EQ(&GameLogic::gameRunning, &GameSession::state.gameRunning);
  EXPECT_EQ(&GameLogic::currentPlayers, &GameSession::state.currentPlayers);
  EXPECT_EQ(&GameLogic::remainingPlayer, &GameSession::state.remainingPlayer);
  EXPECT_EQ(&GameLogic::gameData, &GameSession::state.gameData);
  EXPECT_EQ(&DataHolder::Instance, &GameSession::state.dataHolder);
  EXPECT_EQ(&MatchServices::current, &GameSession::state.currentMatch);
  EXPECT_EQ(&MatchServices::useLightColors, &GameSession::state.useLightColors);
}

TEST_F(GameSessionTest, ANewEngineWithASessionStartsEveryRegisteredPartClean) {
  ASSERT_TRUE(kTestPart);
  // Every value set here differs from its clean state, so a field that the reset skipped would
  // show up below.
  GameLogic::gameRunning = true;
  GameLogic::remainingPlayer = 7;
  GameLogic::unlockedSkins = {PlumboType::Popstar};
  GameLogic::rankUp = true;
  GameLogic::gameData = std::make_shared<DebugData>(DebugData::Load());
  MatchServices::useLightColors = true;
  GameEvents::Init();
  ASSERT_NE(GameEvents::broker, nullptr);
  // Earlier sessions may already have run the part, so only the increase is checked.
  const int before = partResets;

  eng::Engine next(eng::EngineConfig{3, 0.02f});
  next.AddOwnedSystem(std::make_unique<GameSession>());

  EXPECT_FALSE(GameLogic::gameRunning);
  EXPECT_EQ(GameLogic::remainingPlayer, 0);
  EXPECT_TRUE(GameLogic::unlockedSkins.empty());
  EXPECT_FALSE(GameLogic::rankUp);
  EXPECT_EQ(GameLogic::gameData, nullptr);
  EXPECT_FALSE(MatchServices::useLightColors);
  EXPECT_EQ(partResets, before + 1) << "each layer's registered part runs once per new session";
  EXPECT_EQ(GameEvents::broker, nullptr) << "the last session's bus is disposed";
}

}  // namespace
