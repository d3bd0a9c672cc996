// The tunable settings asset: the shipped file holds every key the game reads, the loader names the file,
// dictionary and key of every fault, lookups are strict, and run-time writes last exactly for the process.
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "CoreTestSupport.h"
#include "engine/platform/Content.h"
#include "game/match/ToggleMatchUI.h"

namespace {

using core_test::CoreTest;
using nlohmann::json;

// Parses the shipped file straight from JSON, past the loader, so that a test can spoil its own
// copy before handing it on. The check on the stream does not stop the function: with the file
// missing, the text is empty and json::parse throws, which ends the test after the clearer message
// has been recorded.
json ShippedSettings() {
  std::ifstream in(eng::Content::PathOf("settings.json"));
  EXPECT_TRUE(in) << "content/settings.json is missing";
  std::stringstream ss;
  ss << in.rdbuf();
  return json::parse(ss.str());
}

// The keys every reader in the game looks up, written out here on their own so that dropping one from the loader's
// list or from the shipped file is caught.
const std::vector<std::string> kFloatKeys = {"AttackCooldown",
                                             "AttackRadius",
                                             "BasePlumboMass",
                                             "BloodSplatterLifetime",
                                             "DeathZoom",
                                             "FOVIncrement",
                                             "GrowthIncrement MK",
                                             "HitPower",
                                             "HitPowerIncrement",
                                             "HitPowerMax",
                                             "InitialSize",
                                             "JoyStickSize",
                                             "JoystickMagnitude",
                                             "JoystickSensitivity",
                                             "LevelsNeededForArena",
                                             "LobbyCamFOV MK",
                                             "MassIncrement",
                                             "MatchCamFOV MK",
                                             "MaxFOV",
                                             "MaxGrowthSize MK",
                                             "MaxSpeed",
                                             "PlayerAmount",
                                             "PlayerAmountArena",
                                             "RagdollTimer"};
// FOVIncrement, HitPowerIncrement, MassIncrement and MaxFOV occur in the float list too. The
// dictionaries are separate, so each must hold its own entry.
const std::vector<std::string> kArenaKeys = {
    "FOVIncrement", "GrowthIncrement", "HitPowerIncrement",      "MassIncrement",           "MatchCamFOV",
    "MaxFOV",       "MaxGrowthSize",   "PlayerAmountSmallArena", "PlayerAmountMediumArena", "PlayerAmountBigArena"};
const std::vector<std::string> kBoolKeys = {
    "ActiveFPSCounter", "AutoAttack",      "DisableMatchUI", "JoystickVisibility",
    "LayoutSwitching",  "MovableJoystick", "NoBlood",        "SkinsUnlocked"};

// Asks with Contains instead of the strict lookup, which throws on an unknown key. This way one
// run reports every missing key by name.
TEST(DebugDataShipped, HoldsEveryKeyTheGameReads) {
  DebugData data = DebugData::Load();
  for (const auto& k : kFloatKeys) EXPECT_TRUE(data.debugFloatSettings.Contains(k)) << "float " << k;
  for (const auto& k : kArenaKeys) EXPECT_TRUE(data.debugArenaSettings.Contains(k)) << "arena " << k;
  for (const auto& k : kBoolKeys) EXPECT_TRUE(data.debugBoolSettings.Contains(k)) << "bool " << k;
  // The loader insists on the same keys.
  EXPECT_EQ(DebugData::Required().floatKeys.size(), kFloatKeys.size());
  // The loader's lists are compared by size alone; the names are checked against the loaded data
  // above. A key that is added to or dropped from the loader's list therefore needs the same
  // change in the lists of this file.
  EXPECT_EQ(DebugData::Required().arenaKeys.size(), kArenaKeys.size());
  EXPECT_EQ(DebugData::Required().boolKeys.size(), kBoolKeys.size());
}

// Checks relations between values. Each number may lie within its own range and the pair still
// make no sense, such as a starting size above the largest size.
TEST(DebugDataShipped, ValuesAreConsistentWithEachOther) {
  DebugData d = DebugData::Load();
  const FloatSettings& f = d.debugFloatSettings;
  const FloatSettings& a = d.debugArenaSettings;
  // The cast cuts off the fraction, so 3.9 would count as 3 and fail.
  EXPECT_GE(static_cast<int>(f["PlayerAmount"]), 4);
  EXPECT_LE(f["HitPower"], f["HitPowerMax"]);
  EXPECT_LT(f["InitialSize"], f["MaxGrowthSize MK"]);
  // The starting size exists in the float dictionary alone, so it has to stay below the growth
  // limit of both dictionaries.
  EXPECT_LT(f["InitialSize"], a["MaxGrowthSize"]);
  EXPECT_LT(f["MatchCamFOV MK"], f["MaxFOV"]);
  EXPECT_LT(a["MatchCamFOV"], a["MaxFOV"]);
  EXPECT_LT(f["DeathZoom"], f["MatchCamFOV MK"]);
  EXPECT_GT(f["MaxSpeed"], 0.2f);
  // Equal amounts are accepted for neighbouring arena sizes; a smaller arena with more players
  // than the next one is not.
  EXPECT_LE(a["PlayerAmountSmallArena"], a["PlayerAmountMediumArena"]);
  EXPECT_LE(a["PlayerAmountMediumArena"], a["PlayerAmountBigArena"]);
}

// One way to break the asset. The name becomes part of the test's name, spoil edits a parsed copy
// of the shipped settings, and each text in inMessage must occur somewhere in the resulting error,
// in whatever order.
struct LoaderFault {
  const char* name;
  std::function<void(json&)> spoil;
  std::vector<std::string> inMessage;
};

// GoogleTest finds this overload by argument type and uses it to show the parameter. Without it
// the struct would be printed as raw bytes.
void PrintTo(const LoaderFault& f, std::ostream* os) { *os << f.name; }

class DebugDataLoaderFaults : public ::testing::TestWithParam<LoaderFault> {};

// Each case starts from a fresh copy of the valid file with a single fault put in, so the error
// can come from nothing else. FAIL records the failure and returns when Parse accepts the text,
// and an exception of another type fails the test as well.
TEST_P(DebugDataLoaderFaults, StopWithFileDictionaryAndKey) {
  json doc = ShippedSettings();
  GetParam().spoil(doc);
  try {
    DebugData::Parse("settings.json", doc.dump());
    FAIL() << "the loader accepted a broken asset";
  } catch (const eng::ContentError& e) {
    const std::string msg = e.what();
    // Searching backwards from position 0 can match at the very start alone, so this demands that
    // the message begins with the file name.
    EXPECT_EQ(msg.rfind("settings.json: ", 0), 0u) << msg;
    for (const auto& piece : GetParam().inMessage) EXPECT_NE(msg.find(piece), std::string::npos) << msg;
  }
}

// The last argument names each case after its fault. GoogleTest needs these names to be unique and
// made of letters, digits and underscores, so a new case must keep to that.
INSTANTIATE_TEST_SUITE_P(
    Cases, DebugDataLoaderFaults,
    ::testing::Values(LoaderFault{"MissingFloatKey",
                                  [](json& d) { d["debugFloatSettings"].erase("GrowthIncrement MK"); },
                                  {"debugFloatSettings", "\"GrowthIncrement MK\"", "missing"}},
                      LoaderFault{"MissingArenaKey",
                                  [](json& d) { d["debugArenaSettings"].erase("MatchCamFOV"); },
                                  {"debugArenaSettings", "\"MatchCamFOV\"", "missing"}},
                      LoaderFault{"MissingBoolKey",
                                  [](json& d) { d["debugBoolSettings"].erase("NoBlood"); },
                                  {"debugBoolSettings", "\"NoBlood\"", "missing"}},
                      // A key that is only in the arena dictionary does not stand in for the float one.
                      LoaderFault{"ByModeKeyOnlyInArena",
                                  [](json& d) { d["debugFloatSettings"].erase("MaxFOV"); },
                                  {"debugFloatSettings", "\"MaxFOV\"", "missing"}},
                      LoaderFault{"NumberAsString",
                                  [](json& d) { d["debugFloatSettings"]["HitPower"] = "9"; },
                                  {"debugFloatSettings", "\"HitPower\"", "expected a number"}},
                      LoaderFault{"SwitchAsNumber",
                                  [](json& d) { d["debugBoolSettings"]["AutoAttack"] = 1; },
                                  {"debugBoolSettings", "\"AutoAttack\"", "expected true or false"}},
                      LoaderFault{"ExtraKeyOfWrongType",
                                  [](json& d) { d["debugArenaSettings"]["Wobble"] = true; },
                                  {"debugArenaSettings", "\"Wobble\"", "expected a number"}},
                      LoaderFault{"MissingDictionary",
                                  [](json& d) { d.erase("debugBoolSettings"); },
                                  {"\"debugBoolSettings\"", "missing"}},
                      LoaderFault{"DictionaryNotAnObject",
                                  [](json& d) { d["debugArenaSettings"] = json::array(); },
                                  {"\"debugArenaSettings\"", "expected an object"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DebugDataLoader, MalformedTextNamesTheFileAndLine) {
  try {
    DebugData::Parse("settings.json", "{\n  \"debugFloatSettings\": {\n    \"HitPower\": ,\n");
    FAIL() << "malformed text was accepted";
  } catch (const eng::ContentError& e) {
    EXPECT_NE(std::string(e.what()).find("settings.json: parse error at line 3"), std::string::npos) << e.what();
  }
}

// The key is a real one but belongs to the other dictionary, so the error has to name the
// dictionary as well as the key to be of use. The lookup must not insert either, as operator[] of
// a std::map would.
TEST(DebugDataLookup, UnknownKeyIsAClearErrorNamingDictionaryAndKey) {
  DebugData d = DebugData::Load();
  try {
    (void)d.debugArenaSettings["InitialSize"];  // a float-only key looked up in the arena dictionary
    FAIL() << "strict lookup let an unknown key through";
  } catch (const MissingSettingError& e) {
    const std::string msg = e.what();
    EXPECT_NE(msg.find("debugArenaSettings"), std::string::npos) << msg;
    EXPECT_NE(msg.find("\"InitialSize\""), std::string::npos) << msg;
  }
  EXPECT_FALSE(d.debugArenaSettings.Contains("InitialSize")) << "a failed lookup must not add the key";
}

// Separates the two ways to the data: Asset() hands out one object shared by the whole process,
// while Load() reads the file anew each time. Unloading first drops writes that an earlier test
// may have left in the shared object.
TEST(DebugDataAsset, RunTimeWritesLastForTheProcessAndAreGoneAfterARestart) {
  DebugData::UnloadAsset();
  // Both numbers are copied out as plain floats before anything is written, so they keep the
  // file's values for the later comparisons.
  const float shipped = DebugData::Asset()->debugFloatSettings["PlayerAmountArena"];
  const float big = DebugData::Asset()->debugArenaSettings["PlayerAmountBigArena"];
  // Were the two equal, copying one over the other would change nothing and the checks below would
  // pass without proving anything.
  ASSERT_NE(shipped, big);

  // The arena experiment copies one value over; every later reader of the process sees it.
  DebugData::Asset()->debugFloatSettings["PlayerAmountArena"] = big;
  // Fetched again on purpose: the write went through an earlier pointer, and a later caller has to
  // see it.
  std::shared_ptr<DebugData> again = DebugData::Asset();
  EXPECT_EQ(again->debugFloatSettings["PlayerAmountArena"], big);
  // The file on disk is untouched.
  EXPECT_EQ(DebugData::Load().debugFloatSettings["PlayerAmountArena"], shipped);

  // A restart loads the asset afresh.
  DebugData::UnloadAsset();
  // Dropping the shared object stands for the restart. The next call to Asset() has to load again,
  // so the shipped value is back.
  EXPECT_EQ(DebugData::Asset()->debugFloatSettings["PlayerAmountArena"], shipped);
}

// The scene's set-up publishes the asset on each load, so the second load assigns gameData again.
// The switch survives because Asset() still hands out the object that was written to; a set-up
// that called Load() instead would lose it.
TEST(DebugDataAsset, WritesSurviveAMatchSceneReload) {
  eng::Engine engine;
  DebugData::UnloadAsset();
  engine.RegisterScene(1, "Match", [](eng::Scene&) { GameLogic::gameData = DebugData::Asset(); });
  engine.LoadScene(1);
  // The frame lets the requested scene come up and publish the data before the next line reads it.
  engine.Frame(0.02f);
  GameLogic::Data().debugBoolSettings["NoBlood"] = true;
  engine.LoadScene(1);
  engine.Frame(0.02f);
  EXPECT_TRUE(GameLogic::Data().debugBoolSettings["NoBlood"]);
  // Both steps are needed for a clean end: gameData is a shared pointer of its own, and the asset
  // keeps the changed switch until it is unloaded. Left in place, NoBlood would stay on for later
  // tests.
  GameLogic::gameData.reset();
  DebugData::UnloadAsset();
}

// Reading without published data throws instead of handing out defaults. The statics are reset at
// the start, as another test may have published data, and again at the end, so that this one
// leaves none behind.
TEST(GameLogicData, ReadingBeforeTheManagerPublishesIsAClearError) {
  core_test::ResetMatchStatics();
  EXPECT_THROW(GameLogic::Data(), std::logic_error);
  GameLogic::gameData = std::make_shared<DebugData>(DebugData::Load());
  // Comparing addresses shows that Data() refers to the published object itself, so writes through
  // it reach every holder of the pointer.
  EXPECT_EQ(&GameLogic::Data(), GameLogic::gameData.get());
  core_test::ResetMatchStatics();
}

// CoreTest brings the engine and the parameter interface adds the switch value, since CoreTest is
// not parameterised by itself.
class ToggleMatchUITest : public CoreTest, public ::testing::WithParamInterface<bool> {};

TEST_P(ToggleMatchUITest, HidesItsObjectOnItsFirstFrameOnlyWhenTheSwitchIsOn) {
  const bool disable = GetParam();
  // A freshly loaded object of its own, so flipping the switch does not touch the asset shared by
  // the process.
  GameLogic::gameData = std::make_shared<DebugData>(DebugData::Load());
  GameLogic::Data().debugBoolSettings["DisableMatchUI"] = disable;
  eng::GameObject* panel = eng::GameObject::Create("MatchPanel");
  panel->AddComponent<ToggleMatchUI>();
  EXPECT_TRUE(panel->activeSelf()) << "nothing happens before the first frame";
  // The component acts during this frame. With the switch on, the panel goes off; with it off, the
  // panel stays as it was.
  engine.Frame(0.02f);
  EXPECT_EQ(panel->activeSelf(), !disable);
}

// Bool() runs the test once with false and once with true.
INSTANTIATE_TEST_SUITE_P(Switch, ToggleMatchUITest, ::testing::Bool());

}  // namespace
