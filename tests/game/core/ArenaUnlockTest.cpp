// The arena unlock rule of the persistent holder: the levels needed against the levels cleared, the stored state
// (0 locked, 1 unlocked, 2 entered) and where the new state is saved.
#include <gtest/gtest.h>

#include <vector>

#include "CoreTestSupport.h"
#include "engine/platform/PlayerPrefs.h"
#include "game/core/DataHolder.h"

namespace {

// One row: what is stored before the check, the levels needed and cleared, and the three fields
// expected back. `reached` compares levels only, while `state` also depends on what was stored, so
// the two can differ, as in the last row.
struct UnlockCase {
  const char* name;
  float stored;  // "ArenaUnlocked" before the check; < 0 when absent
  float need;
  int cleared;
  bool reached;
  float state;
  bool justUnlocked;
};

class ArenaUnlockTest : public core_test::CoreTest {};

TEST_F(ArenaUnlockTest, TheCheckUnlocksALockedArenaOnceTheLevelsNeededAreCleared) {
  const std::vector<UnlockCase> cases = {
      {"absent, too few levels", -1.0f, 5.0f, 4, false, 0.0f, false},
      {"absent, exactly enough", -1.0f, 5.0f, 5, true, 1.0f, true},
      {"locked, more than enough", 0.0f, 5.0f, 9, true, 1.0f, true},
      {"unlocked stays unlocked", 1.0f, 5.0f, 9, true, 1.0f, false},
      {"entered stays entered", 2.0f, 5.0f, 9, true, 2.0f, false},
      {"entered, fewer levels now", 2.0f, 5.0f, 1, false, 2.0f, false},
  };
  for (const UnlockCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The rows share one store, so the key is removed first; a negative `stored` then leaves it
    // absent.
    eng::PlayerPrefs::DeleteKey("ArenaUnlocked");
    if (c.stored >= 0.0f) eng::PlayerPrefs::SetFloat("ArenaUnlocked", c.stored);
    const ArenaUnlock got = DataHolder::CheckArenaUnlock(c.need, c.cleared);
    EXPECT_EQ(got.reached, c.reached);
    EXPECT_FLOAT_EQ(got.state, c.state);
    EXPECT_EQ(got.justUnlocked, c.justUnlocked);
    // A check that unlocks nothing writes nothing. With no key and 4 of 5 levels the returned
    // state is 0, yet the key must still be absent, which reads as -1 here.
    EXPECT_FLOAT_EQ(eng::PlayerPrefs::GetFloat("ArenaUnlocked", -1.0f),
                    c.stored >= 0.0f || c.justUnlocked ? c.state : -1.0f);
  }
}

TEST_F(ArenaUnlockTest, WithAHolderTheUnlockGoesThroughItsVariable) {
  // The holder is created between BeginBuild and EndBuild, and Instance is asserted before the
  // check so that the call is known to have a holder to go through.
  engine.BeginBuild();
  auto* holder = eng::GameObject::Create("DataHolder")->AddComponent<DataHolder>();
  engine.EndBuild();
  ASSERT_EQ(DataHolder::Instance.get(), holder);
  EXPECT_FLOAT_EQ(holder->arenaUnlocked.value, 0.0f);
  const ArenaUnlock got = DataHolder::CheckArenaUnlock(3.0f, 3);
  EXPECT_TRUE(got.justUnlocked);
  // The variable and the preference store must agree after the unlock. If only one changed, the
  // second check below could announce the arena again.
  EXPECT_FLOAT_EQ(holder->arenaUnlocked.value, 1.0f);
  EXPECT_FLOAT_EQ(eng::PlayerPrefs::GetFloat("ArenaUnlocked", -1.0f), 1.0f);
  EXPECT_FALSE(DataHolder::CheckArenaUnlock(3.0f, 3).justUnlocked) << "a second check unlocks nothing";
}

}  // namespace
