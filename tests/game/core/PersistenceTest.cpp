// Persisted variables and the persistent holder on a real preference store in a temporary folder.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "CoreTestSupport.h"

namespace {

using core_test::CoreTest;
using eng::PlayerPrefs;

// Tests saved variables and the DataHolder component against a preference store on disk. A
// variable uses its VarKey's enumerator name as the store key, Save writes value there, and Load
// replaces value with the entry or with the default when the entry is absent, of another type or
// implausible. DataHolder groups these variables, loads some of them on creation, and keeps its
// counters directly in the store. The first holder becomes Instance and outlives scene changes.
class VariableObjectTest : public CoreTest {};

TEST_F(VariableObjectTest, KeyIsTheEnumeratorName) {
  struct Case {
    VarKey key;
    int number;
    const char* name;
  };
  for (Case c : {Case{VarKey::CurrentStage, 0, "CurrentStage"}, Case{VarKey::DifficultyFactor, 1, "DifficultyFactor"},
                 Case{VarKey::Loops, 2, "Loops"}, Case{VarKey::LayoutGroupIndex, 3, "LayoutGroupIndex"},
                 Case{VarKey::MinimumArenaRespawnSize, 4, "MinimumArenaRespawnSize"},
                 Case{VarKey::SizeReductionFactor, 5, "SizeReductionFactor"},
                 Case{VarKey::ArenaTimeLeft, 6, "ArenaTimeLeft"}, Case{VarKey::ArenaUnlocked, 7, "ArenaUnlocked"}}) {
    // Both halves matter: the number is the enumerator's identity, and its name is the key under
    // which players' values are stored, so renaming an enumerator would orphan the saved entry.
    EXPECT_EQ(static_cast<int>(c.key), c.number) << c.name;
    EXPECT_EQ(IntVar(c.key, 0).PreferenceKey(), c.name);
  }
}

TEST_F(VariableObjectTest, SaveWritesEachTypeUnderItsKeyAndSurvivesReopeningTheStore) {
  IntVar stage(VarKey::CurrentStage, 0);
  FloatVar unlocked(VarKey::ArenaUnlocked, 0.0f);
  // The variable's class decides the stored type, not the key, so any key can serve for a text
  // value here.
  StringVar note(VarKey::ArenaTimeLeft, "none");
  stage.value = 7;
  unlocked.value = 2.0f;
  note.value = "half time";
  stage.Save(true);
  unlocked.Save(true);
  note.Save(true);

  // Reopening from the path makes the reads below come from the file and not from values held in
  // memory.
  PlayerPrefs::Close();
  ASSERT_TRUE(PlayerPrefs::Open(PrefsPath()));
  // The fallbacks -1 and "?" differ from what was saved, so a lost entry cannot pass as a correct
  // one.
  EXPECT_EQ(PlayerPrefs::GetInt("CurrentStage", -1), 7);
  EXPECT_EQ(PlayerPrefs::GetFloat("ArenaUnlocked", -1.0f), 2.0f);
  EXPECT_EQ(PlayerPrefs::GetString("ArenaTimeLeft", "?"), "half time");

  // New objects start at their defaults, all different from the saved values, so only a working
  // Load can make the checks below pass.
  IntVar stage2(VarKey::CurrentStage, 0);
  FloatVar unlocked2(VarKey::ArenaUnlocked, 0.0f);
  StringVar note2(VarKey::ArenaTimeLeft, "none");
  stage2.Load();
  unlocked2.Load();
  note2.Load();
  EXPECT_EQ(stage2.value, 7);
  EXPECT_EQ(unlocked2.value, 2.0f);
  EXPECT_EQ(note2.value, "half time");
}

TEST_F(VariableObjectTest, LoadWithoutAnEntryTakesTheDefault) {
  IntVar layout(VarKey::LayoutGroupIndex, 1);
  // Set to something other than the default to show that Load overwrites the current value when
  // there is no entry, and does not leave it.
  layout.value = 3;
  layout.Load();
  EXPECT_EQ(layout.value, 1);
  StringVar s(VarKey::Loops, "dflt");
  s.value = "other";
  s.Load();
  EXPECT_EQ(s.value, "dflt");
}

TEST_F(VariableObjectTest, AnEntryOfAnotherTypeReadsAsTheDefault) {
  // An int variable finding text under its key must neither parse it nor keep its current 9.
  PlayerPrefs::SetString("Loops", "three");
  IntVar loops(VarKey::Loops, 0);
  loops.value = 9;
  loops.Load();
  EXPECT_EQ(loops.value, 0);
}

// Values the game never writes: something else edited the store, or an old build left them.
TEST_F(VariableObjectTest, ImplausibleStoredValuesFallBackToTheDefaultAndAreLogged) {
  std::vector<std::string> warnings;
  int id = eng::log::AddListener(eng::log::Level::Warning, [&](eng::log::Level, const std::string& m) {
    // The test for position 0 keeps only messages that begin with this prefix, so warnings from
    // other code do not upset the count.
    if (m.rfind("VariableObject:", 0) == 0) warnings.push_back(m);
  });
  PlayerPrefs::SetInt("CurrentStage", -5);
  PlayerPrefs::SetInt("LayoutGroupIndex", 7);
  PlayerPrefs::SetInt("DifficultyFactor", std::numeric_limits<int>::min());
  PlayerPrefs::SetFloat("ArenaUnlocked", std::nanf(""));
  PlayerPrefs::SetInt("Loops", 2);  // plausible: kept
  // Created without a game object, so each variable is loaded by the explicit calls below. Their
  // order fixes the order of the warnings.
  DataHolder holder;
  holder.CurrentStage.Load();
  holder.LayoutGroupIndex.Load();
  holder.DifficultyFactor.Load();
  holder.arenaUnlocked.Load();
  holder.Loops.Load();
  // The listener writes to the local vector by reference, so it is removed before anything below
  // can leave the test early.
  eng::log::RemoveListener(id);
  EXPECT_EQ(holder.CurrentStage.value, 0);
  // Falls back to this variable's own default, 1, and not to zero.
  EXPECT_EQ(holder.LayoutGroupIndex.value, 1);
  EXPECT_EQ(holder.DifficultyFactor.value, 0);
  EXPECT_EQ(holder.arenaUnlocked.value, 0.0f);
  EXPECT_EQ(holder.Loops.value, 2);
  // Four of the five entries are implausible, and Loops is accepted without a warning. ASSERT
  // protects the warnings[0] access that follows.
  ASSERT_EQ(warnings.size(), 4u);
  EXPECT_NE(warnings[0].find("\"CurrentStage\" = -5"), std::string::npos) << warnings[0];
}

TEST_F(VariableObjectTest, ArenaUnlockedAcceptsOnlyItsThreeStates) {
  // 1.5 lies between valid states yet is rejected, so the check is for the exact values 0, 1 and 2
  // and not for a range.
  for (float stored : {0.0f, 1.0f, 2.0f, 1.5f, 3.0f, -1.0f}) {
    PlayerPrefs::SetFloat("ArenaUnlocked", stored);
    DataHolder holder;
    holder.arenaUnlocked.Load();
    const bool valid = stored == 0.0f || stored == 1.0f || stored == 2.0f;
    EXPECT_EQ(holder.arenaUnlocked.value, valid ? stored : 0.0f) << stored;
  }
}

class DataHolderTest : public CoreTest {
 protected:
  // The holder reads its progress variables as it is created, so a test that wants stored values
  // loaded has to write them to the store before calling this.
  DataHolder* Spawn(const char* name = "DataHolder") {
    return eng::GameObject::Create(name)->AddComponent<DataHolder>();
  }
};

TEST_F(DataHolderTest, FirstLaunchReadsZerosAndDefaults) {
  DataHolder* h = Spawn();
  EXPECT_EQ(h->GetArenaLevel(), 0);
  EXPECT_EQ(h->GetTotalPlayerKills(), 0);
  EXPECT_EQ(h->GetTotalGamesWon(), 0);
  EXPECT_EQ(h->CurrentStage.value, h->CurrentStage.defaultValue);
  EXPECT_EQ(h->Loops.value, h->Loops.defaultValue);
  EXPECT_EQ(h->DifficultyFactor.value, h->DifficultyFactor.defaultValue);
  EXPECT_EQ(h->LayoutGroupIndex.value, h->LayoutGroupIndex.defaultValue);
  EXPECT_EQ(h->arenaUnlocked.value, h->arenaUnlocked.defaultValue);
  // Level 1 is stage 0 of loop 0 in layout group 1, with the arena locked.
  EXPECT_EQ(h->CurrentStage.value, 0);
  EXPECT_EQ(h->LayoutGroupIndex.value, 1);
  EXPECT_EQ(h->arenaUnlocked.value, 0.0f);
  EXPECT_EQ(h->ArenaKey, "ArenaLevelReached");
  EXPECT_EQ(h->PlayerKillsCount, "PlayerKillsCount");
  // The member's name and its text differ, but this text is the key that SetTotalGamesWon writes
  // to. Changing it would lose the stored count.
  EXPECT_EQ(h->TotalGamesWonKey, "TotalMatchesPlayed");
}

TEST_F(DataHolderTest, CreationLoadsTheFiveProgressVariablesOnly) {
  PlayerPrefs::SetInt("CurrentStage", 3);
  PlayerPrefs::SetInt("Loops", 1);
  PlayerPrefs::SetInt("DifficultyFactor", 9);
  PlayerPrefs::SetInt("LayoutGroupIndex", 2);
  PlayerPrefs::SetFloat("ArenaUnlocked", 1.0f);
  // These three entries exist in the store yet must not be picked up: the holder keeps the values
  // it was built with.
  PlayerPrefs::SetInt("MinimumArenaRespawnSize", 40);
  PlayerPrefs::SetFloat("SizeReductionFactor", 0.9f);
  PlayerPrefs::SetFloat("ArenaTimeLeft", 1.0f);
  // A plain holder supplies the built-in values for comparison, so the test does not repeat the
  // numbers.
  DataHolder authored;
  DataHolder* h = Spawn();
  EXPECT_EQ(h->CurrentStage.value, 3);
  EXPECT_EQ(h->Loops.value, 1);
  EXPECT_EQ(h->DifficultyFactor.value, 9);
  EXPECT_EQ(h->LayoutGroupIndex.value, 2);
  EXPECT_EQ(h->arenaUnlocked.value, 1.0f);
  EXPECT_EQ(h->minimumTimesGrownForRespawn.value, authored.minimumTimesGrownForRespawn.value);
  EXPECT_EQ(h->sizeReductionFactor.value, authored.sizeReductionFactor.value);
  EXPECT_EQ(h->arenaTime.value, authored.arenaTime.value);
}

TEST_F(DataHolderTest, FirstHolderIsInstanceAndSurvivesSceneLoads) {
  engine.RegisterScene(0, "Boot",
                       [](eng::Scene&) { eng::GameObject::Create("DataHolder")->AddComponent<DataHolder>(); });
  engine.RegisterScene(1, "Match", [](eng::Scene&) { eng::GameObject::Create("Stage"); });
  engine.LoadScene(0);
  engine.Frame(0.02f);
  DataHolder* first = DataHolder::Instance.get();
  ASSERT_NE(first, nullptr);
  first->SetGameMode(GameMode::Arena);
  first->startGameImmediately = true;

  // A second holder is created normally but does not take over Instance, so settings kept on the
  // first are not lost.
  DataHolder* second = Spawn("Another");
  EXPECT_EQ(DataHolder::Instance.get(), first) << "the first holder wins";
  EXPECT_NE(second, first);

  // Scene 1 creates no holder of its own, so the Instance found afterwards can only be the one
  // carried over. Its mode and flag show that it was not rebuilt.
  engine.LoadScene(1);
  engine.Frame(0.02f);
  engine.Frame(0.02f);
  ASSERT_EQ(DataHolder::Instance.get(), first) << "the holder must survive the match scene load";
  EXPECT_EQ(first->GetGameMode(), GameMode::Arena);
  EXPECT_TRUE(first->startGameImmediately);
  EXPECT_NE(engine.Find("Stage"), nullptr) << "the match scene was built";
}

TEST_F(DataHolderTest, TotalKillsAddUp) {
  DataHolder* h = Spawn();
  // Written after the holder was created, and still seen, because the counters are read from the
  // store at each call. The two additions then give 10 + 3 + 3 = 16.
  PlayerPrefs::SetInt("PlayerKillsCount", 10);
  h->SetTotalPlayerKills(3);
  h->SetTotalPlayerKills(3);
  EXPECT_EQ(PlayerPrefs::GetInt("PlayerKillsCount"), 16);
  EXPECT_EQ(h->GetTotalPlayerKills(), 16);
}

TEST_F(DataHolderTest, CountersStayBelievable) {
  DataHolder* h = Spawn();
  PlayerPrefs::SetInt("PlayerKillsCount", -4);
  EXPECT_EQ(h->GetTotalPlayerKills(), 0);
  // The negative entry counts as 0 before adding, so the result is 2 and not -4 + 2 = -2.
  h->SetTotalPlayerKills(2);
  EXPECT_EQ(h->GetTotalPlayerKills(), 2);
  // One below the int maximum, so adding 5 would overflow.
  PlayerPrefs::SetInt("PlayerKillsCount", std::numeric_limits<int>::max() - 1);
  h->SetTotalPlayerKills(5);
  EXPECT_EQ(h->GetTotalPlayerKills(), std::numeric_limits<int>::max()) << "adding saturates instead of wrapping";
  PlayerPrefs::SetInt("ArenaLevelReached", -1);
  EXPECT_EQ(h->GetArenaLevel(), 0);
}

TEST_F(DataHolderTest, ArenaWinsAndMatchesWon) {
  DataHolder* h = Spawn();
  h->OnArenaCompleted();
  h->OnArenaCompleted();
  EXPECT_EQ(h->GetArenaLevel(), 2);
  EXPECT_EQ(PlayerPrefs::GetInt("ArenaLevelReached"), 2);
  h->SetTotalGamesWon(5);
  h->SetTotalGamesWon(4);
  EXPECT_EQ(h->GetTotalGamesWon(), 4) << "the number of matches won is stored, not added";
  EXPECT_EQ(PlayerPrefs::GetInt("TotalMatchesPlayed"), 4);
}

TEST_F(DataHolderTest, ArenaUnlockGoesZeroOneTwoAcrossLaunches) {
  std::vector<float> seen;
  // The first pass reads 0 and stores 1, the second reads 1 and stores 2, and the holder created
  // after the loop reads 2.
  for (float next : {1.0f, 2.0f}) {
    DataHolder* h = Spawn();
    seen.push_back(h->arenaUnlocked.value);
    h->arenaUnlocked.value = next;
    h->arenaUnlocked.Save(true);
    // A new launch: the store is reopened and a new holder created.
    PlayerPrefs::Close();
    ASSERT_TRUE(PlayerPrefs::Open(PrefsPath()));
    // The old holder object still exists, and the first holder wins, so Instance has to be cleared
    // for the next Spawn to take its place as it would in a new process.
    DataHolder::Instance = nullptr;
  }
  seen.push_back(Spawn()->arenaUnlocked.value);
  EXPECT_EQ(seen, (std::vector<float>{0.0f, 1.0f, 2.0f}));
}

TEST_F(DataHolderTest, CurrentArenaDifficultyIsKept) {
  DataHolder* h = Spawn();
  DifficultySettings s;
  s.gameDifficulty = GameDifficulty::hard;
  s.minPlumboCount = 9;
  s.maxPlumboCount = 11;
  h->SetCurrentArenaDifficultySetting(s);
  // Compares the settings as a whole, so every field that the equality covers must come back
  // unchanged.
  EXPECT_EQ(h->GetCurrentArenaDiffRange(), s);
}

}  // namespace
