#pragma once
// Shared helpers of the match-core tests: a fresh temporary folder, a fresh preference store in it, and a clean
// slate for the process-wide statics that the match core keeps.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/core/Engine.h"
#include "engine/platform/PlayerPrefs.h"
#include "game/core/DataHolder.h"
#include "game/core/DebugData.h"
#include "game/core/GameEvents.h"
#include "game/core/GameLogic.h"
#include "tests/support/GameEngineTest.h"
#include "tests/support/TempDir.h"

namespace core_test {

/// A folder under the system's temporary directory, removed with everything in it.
using test_support::TempDir;

/// A fresh game session: everything the game keeps for a run, back to its start.
inline void ResetMatchStatics() { GameSession::Reset(); }

/// A running engine, a fresh preference store (as on first launch) and a clean game session.
class CoreTest : public test_support::GameEngineTest {};

}  // namespace core_test
