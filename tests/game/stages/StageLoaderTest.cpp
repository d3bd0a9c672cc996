// The stage loader refuses broken stage content with an error that names the file, the entry and the fault.
#include <gtest/gtest.h>

#include <functional>
#include <map>

#include "game/stages/StageData.h"

namespace {

using nlohmann::json;

/// A small valid theme file: one layout on one floor slab, three spawn points, a void below.
json ValidTheme() {
  // The broken cases depend on these numbers. The floor is centred on the origin and 10 wide, so
  // it spans -5 to 5 in x and z and holds every spawn point. The kill zone spans -15 to 15, 10
  // units past each floor edge. Moving or resizing anything here can make a case below fail for
  // the wrong reason or stop being broken.
  return json::parse(R"({
    "theme": "Garden",
    "palette": {"grass": "#66cc55"},
    "layouts": [{
      "name": "Test_Lawn",
      "altRotation": [0, 90, 180, 270],
      "floor": [{"shape": "roundedBox", "at": [0, -0.5, 0], "size": [10, 1, 10], "color": "grass"}],
      "props": [{"shape": "sphere", "at": [3, 0.5, 3], "size": [1, 1, 1], "color": "#ff0000",
                 "activator": {"activationType": "Alternate", "groupIds": [1, 3]}}],
      "spawnPoints": [[0, 0, 0], [2, 0, 0], [-2, 0, 0]],
      "puSpawnPoints": [[0, 0, 2]],
      "killZones": [{"effect": "fall", "at": [0, -8, 0], "size": [30, 4, 30]}],
      "hazards": [{"type": "Burn", "at": [1, 0, 1]}]
    }]
  })");
}

// The minimum equals the fixture's three spawn points, so taking away a single point is enough to
// break the rule. Rules not set here keep their defaults.
StageRules TestRules() {
  StageRules r;
  r.minRegularSpawnPoints = 3;
  return r;
}

// One way to spoil the valid fixture, with the two message fragments that prove the loader found
// that fault. The name becomes part of the test's name, so it must be unique and hold only
// letters, digits and underscores.
struct BrokenCase {
  std::string name;
  // Edits the test's own copy of the document in place, so cases cannot affect each other.
  std::function<void(json&)> breakIt;
  std::string where;  // the entry path the message must name
  std::string what;   // a piece of the fault the message must state
};

// GoogleTest finds this by argument lookup, so it has to stay in the same namespace as BrokenCase.
// Without it a failing case would be printed as raw bytes.
void PrintTo(const BrokenCase& c, std::ostream* os) { *os << c.name; }

// Returns a reference into the document, so writing through it changes the document itself.
json& Layout(json& j) { return j["layouts"][0]; }

class BrokenStageFileTest : public ::testing::TestWithParam<BrokenCase> {};

// Each case starts from a fresh valid document, applies one fault and expects a ContentError. An
// exception of another type is not caught here and fails the test as well.
TEST_P(BrokenStageFileTest, IsRefusedWithFileEntryAndFault) {
  json doc = ValidTheme();
  GetParam().breakIt(doc);
  try {
    // The document goes back to text and through the content parser, which ties it to the file
    // name that the message must repeat.
    ParseStageFile(eng::Content::Parse("stages/broken.json", doc.dump()), TestRules(), true);
    FAIL() << "the broken file was accepted";
  } catch (const eng::ContentError& e) {
    const std::string msg = e.what();
    // The three fragments are searched for separately, so their order and the wording between them
    // may change freely.
    EXPECT_NE(msg.find("stages/broken.json"), std::string::npos) << msg;
    EXPECT_NE(msg.find(GetParam().where), std::string::npos) << msg;
    EXPECT_NE(msg.find(GetParam().what), std::string::npos) << msg;
  }
}

// Baseline for the broken cases: if the untouched fixture were refused, their errors would say
// nothing about the fault each one adds.
TEST(StageFile, TheValidFixtureLoads) {
  auto layouts = ParseStageFile(eng::Content::Parse("stages/ok.json", ValidTheme().dump()), TestRules(), true);
  ASSERT_EQ(layouts.size(), 1u);
  const StageLayout& l = *layouts[0];
  EXPECT_EQ(l.name, "Test_Lawn");
  EXPECT_EQ(l.theme, StageTheme::Garden);
  EXPECT_EQ(l.spawnPoints.size(), 3u);
  // Floor entries and props end up in one list, floor first, and only the floor flag tells them
  // apart.
  ASSERT_EQ(l.pieces.size(), 2u);
  EXPECT_TRUE(l.pieces[0].floor);
  EXPECT_FALSE(l.pieces[1].floor);
  // Must stop the test on failure, because the next line dereferences the optional.
  ASSERT_TRUE(l.pieces[1].activation.has_value());
  EXPECT_EQ(l.pieces[1].activation->groupIds, (std::vector<int>{1, 3}));
  ASSERT_EQ(l.hazards.size(), 1u);
  EXPECT_EQ(l.hazards[0].String("type"), "Burn");  // the entry outlives the parse
}

// Each row makes one fault. An index in the path fragment, such as spawnPoints[1], counts from
// zero and pins down the exact entry at fault.
INSTANTIATE_TEST_SUITE_P(
    Cases, BrokenStageFileTest,
    ::testing::Values(
        BrokenCase{"NoSpawnPoints", [](json& j) { Layout(j)["spawnPoints"] = json::array(); }, "spawnPoints",
                   "needs at least 3"},
        BrokenCase{"TooFewSpawnPoints", [](json& j) { Layout(j)["spawnPoints"].erase(0); }, "spawnPoints",
                   "has 2 spawn points"},
        BrokenCase{"MissingSpawnPoints", [](json& j) { Layout(j).erase("spawnPoints"); }, "spawnPoints", "missing"},
        BrokenCase{"WaterWithoutSpawnHeight",
                   [](json& j) {
                     // Appended as a second zone so the fall zone still lies under the edges and
                     // only the missing height is at fault. That makes its index 1.
                     Layout(j)["killZones"].push_back({{"effect", "water"}, {"at", {0, -1, 0}}, {"size", {2, 1, 2}}});
                   },
                   "killZones[1]", "needs a spawnHeight"},
        BrokenCase{"AcidWithoutSpawnHeight",
                   [](json& j) {
                     Layout(j)["killZones"].push_back({{"effect", "acid"}, {"at", {0, -1, 0}}, {"size", {2, 1, 2}}});
                   },
                   "killZones[1]", "needs a spawnHeight"},
        BrokenCase{"UnknownKillEffect", [](json& j) { Layout(j)["killZones"][0]["effect"] = "lava"; }, "effect",
                   "expected \"fall\""},
        BrokenCase{"NoKillZoneUnderTheEdges",
                   [](json& j) {
                     // The zone now spans -6 to 6, one unit beyond the floor on each side. It
                     // still covers the whole floor and is refused, so reaching just past the
                     // edges is not enough.
                     Layout(j)["killZones"][0]["size"] = {12, 4, 12};
                   },
                   "killZones", "under every edge"},
        BrokenCase{"UnknownTheme", [](json& j) { j["theme"] = "Moon"; }, "theme", "unknown theme 'Moon'"},
        BrokenCase{"UnknownShape", [](json& j) { Layout(j)["floor"][0]["shape"] = "torus"; }, "shape",
                   "unknown shape 'torus'"},
        BrokenCase{"ColourNotInPalette", [](json& j) { Layout(j)["floor"][0]["color"] = "sky"; }, "color",
                   "unknown colour 'sky'"},
        BrokenCase{"MalformedHexColour", [](json& j) { Layout(j)["props"][0]["color"] = "#12345"; }, "color",
                   "#rrggbb"},
        BrokenCase{"UnknownPieceArt", [](json& j) { Layout(j)["props"][0]["art"] = "marble"; }, "art", "burner"},
        BrokenCase{"NegativeSize",
                   [](json& j) {
                     // Only the middle component is negative, so checking x and z alone would miss
                     // it.
                     Layout(j)["floor"][0]["size"] = {10, -1, 10};
                   },
                   "size", "above 0"},
        BrokenCase{"PositionNotThreeNumbers",
                   [](json& j) {
                     Layout(j)["spawnPoints"][1] = {2, 0};
                   },
                   "spawnPoints[1]", "array of 3 numbers"},
        BrokenCase{"SpawnPointOffTheFloor",
                   [](json& j) {
                     // x = 9 is 4 units beyond the floor's edge at 5.
                     Layout(j)["spawnPoints"][2] = {9, 0, 0};
                   },
                   "spawnPoints[2]", "not over a floor piece"},
        BrokenCase{"PowerUpPointOffTheFloor",
                   [](json& j) {
                     // z = -7 is 2 units beyond the edge at -5, which tests the other axis.
                     Layout(j)["puSpawnPoints"][0] = {0, 0, -7};
                   },
                   "puSpawnPoints[0]", "not over a floor piece"},
        BrokenCase{"NoPowerUpPoints", [](json& j) { Layout(j)["puSpawnPoints"] = json::array(); }, "puSpawnPoints",
                   "power-up spawn points"},
        BrokenCase{"TooFewRotations",
                   [](json& j) {
                     Layout(j)["altRotation"] = {0, 90};
                   },
                   "altRotation", "needs 4 rotations"},
        BrokenCase{"NoFloor", [](json& j) { Layout(j)["floor"] = json::array(); }, "floor", "floor pieces"},
        BrokenCase{"FloorThatIsNotSolid", [](json& j) { Layout(j)["floor"][0]["solid"] = false; }, "floor[0]",
                   "must be solid"},
        BrokenCase{"HazardWithoutType", [](json& j) { Layout(j)["hazards"][0].erase("type"); }, "type", "missing"},
        BrokenCase{"AlternatePropWithoutGroups", [](json& j) { Layout(j)["props"][0]["activator"].erase("groupIds"); },
                   "activator", "needs groupIds"},
        BrokenCase{"GroupIdOutOfRange",
                   [](json& j) {
                     // Group 1 is accepted at index 0, so the error has to point at index 1 and
                     // quote the 5.
                     Layout(j)["props"][0]["activator"]["groupIds"] = {1, 5};
                   },
                   "groupIds[1]", "5"},
        BrokenCase{"UnknownActivationType",
                   [](json& j) { Layout(j)["props"][0]["activator"]["activationType"] = "Sometimes"; },
                   "activationType", "expected \"Alternate\""},
        BrokenCase{"TwoLayoutsWithOneName", [](json& j) { j["layouts"].push_back(Layout(j)); }, "layouts[1]",
                   "two layouts are named 'Test_Lawn'"},
        BrokenCase{"NoLayouts", [](json& j) { j["layouts"] = json::array(); }, "layouts", "at least one layout"},
        BrokenCase{"ArenaThemeAsARegularTheme", [](json& j) { j["theme"] = "Arena"; }, "theme", "not a regular theme"}),
    [](const ::testing::TestParamInfo<BrokenCase>& info) { return info.param.name; });

/// The stage index with in-memory files.
class StageIndexTest : public ::testing::Test {
 protected:
  // Builds a set of files that loads without error; each test then spoils one part before loading.
  // Layout names differ in every file because a name used twice is refused.
  void SetUp() override {
    json garden = ValidTheme();
    json kitchen = ValidTheme();
    kitchen["theme"] = "Kitchen";
    Layout(kitchen)["name"] = "Test_Counter";
    json tutorial = ValidTheme();
    tutorial["theme"] = "Kitchen";
    Layout(tutorial)["name"] = "Test_Tutorial";
    Layout(tutorial)["tutorial"] = json::parse(R"({"aiSpawnParent": [0, 0, 0], "aiSpawnPoints": [[1, 0, 0]],
        "finalSpawnPoint": [0, 0, -3], "spotlight": [0, 6, -3], "attackZone": {"at": [0, 1, -2], "size": [3, 2, 3]}})");
    json arena = ValidTheme();
    arena["theme"] = "Arena";
    Layout(arena)["name"] = "Test_Arena";
    // Four points, exactly the arena minimum set below, all on the floor since x only reaches 3.
    Layout(arena)["spawnPoints"] = json::parse("[[0,0,0],[1,0,0],[2,0,0],[3,0,0]]");
    files = {{"garden.json", garden}, {"kitchen.json", kitchen}, {"tutorial.json", tutorial}, {"arena.json", arena}};
    // Kitchen is listed before garden, the reverse of the file map's alphabetical order, so the
    // order test can tell index order from map order.
    index = json::parse(R"({"themes": ["kitchen.json", "garden.json"], "tutorial": "tutorial.json",
        "arena": "arena.json", "arenaVariants": {"default": "Test_Arena", "small": "Test_Arena",
        "medium": "Test_Arena", "big": "Test_Arena"}})");
    rules = TestRules();
    rules.minArenaSpawnPoints = 4;
  }
  // Reads the files, index and rules as they stand at the call, so a test must make its edits
  // first. The index holds bare file names and the callback adds the folder.
  std::shared_ptr<Stages> Load() {
    return LoadStages(
        eng::Content::Parse("stages/stages.json", index.dump()),
        [this](const std::string& name) { return eng::Content::Parse("stages/" + name, files.at(name).dump()); },
        rules);
  }
  // An empty result means the load succeeded. Searching it for a fragment finds nothing, so the
  // calling test then fails as it should.
  std::string LoadError() {
    try {
      Load();
    } catch (const eng::ContentError& e) {
      return e.what();
    }
    return "";
  }
  std::map<std::string, json> files;
  json index;
  StageRules rules;
};

TEST_F(StageIndexTest, LoadsThemesInIndexOrderWithTutorialAndArenas) {
  auto stages = Load();
  ASSERT_EQ(stages->StageLayouts().size(), 2u);
  EXPECT_EQ(stages->StageLayouts()[0].first, StageTheme::Kitchen);
  EXPECT_EQ(stages->StageLayouts()[1].first, StageTheme::Garden);
  EXPECT_EQ(stages->OBStage().name(), "Test_Tutorial");
  EXPECT_EQ(stages->ArenaStage.name(), "Test_Arena");
  // Lookup needs both theme and name to match: the same name under Kitchen gives null on the next
  // line.
  ASSERT_NE(stages->FindLayout(StageTheme::Garden, "Test_Lawn"), nullptr);
  EXPECT_EQ(stages->FindLayout(StageTheme::Kitchen, "Test_Lawn"), nullptr);
  // A copy, so the value passed to SetArenaStage does not depend on the stage set it changes.
  const StageTemplate other = *stages->FindLayout(StageTheme::Garden, "Test_Lawn");
  stages->SetArenaStage(other);
  EXPECT_EQ(stages->ArenaStage.name(), "Test_Lawn");
}

// The error is expected to name the index, not tutorial.json: a layout without the extras is valid
// by itself and only wrong in the tutorial's role.
TEST_F(StageIndexTest, RefusesATutorialWithoutItsExtras) {
  Layout(files["tutorial.json"]).erase("tutorial");
  const std::string msg = LoadError();
  EXPECT_NE(msg.find("stages/stages.json"), std::string::npos) << msg;
  EXPECT_NE(msg.find("no \"tutorial\" entry"), std::string::npos) << msg;
}

TEST_F(StageIndexTest, RefusesAnUnknownArenaVariant) {
  // The other three variants still name an existing layout, so the message must single out this
  // one.
  index["arenaVariants"]["big"] = "Test_Huge";
  const std::string msg = LoadError();
  EXPECT_NE(msg.find("big"), std::string::npos) << msg;
  EXPECT_NE(msg.find("no arena layout is named 'Test_Huge'"), std::string::npos) << msg;
}

TEST_F(StageIndexTest, RefusesAThemeListedTwice) {
  index["themes"].push_back("garden.json");
  EXPECT_NE(LoadError().find("listed twice"), std::string::npos);
}

TEST_F(StageIndexTest, RefusesALayoutNameUsedInTwoFiles) {
  // Garden already has a Test_Lawn. Names must be unique across themes, even though lookup also
  // takes the theme.
  Layout(files["kitchen.json"])["name"] = "Test_Lawn";
  EXPECT_NE(LoadError().find("'Test_Lawn' is used twice"), std::string::npos);
}

TEST_F(StageIndexTest, RefusesAnArenaWithTooFewSpawnPoints) {
  // Raises the limit instead of removing points. The regular minimum stays 3, so the theme files
  // still pass and the arena's 4 points are what fails.
  rules.minArenaSpawnPoints = 20;
  const std::string msg = LoadError();
  EXPECT_NE(msg.find("stages/arena.json"), std::string::npos) << msg;
  EXPECT_NE(msg.find("needs at least 20"), std::string::npos) << msg;
}

TEST_F(StageIndexTest, RefusesATutorialWithoutBotSpawnPoints) {
  // Here the extras exist but the list is empty, so the fault is reported against the tutorial
  // file itself.
  Layout(files["tutorial.json"])["tutorial"]["aiSpawnPoints"] = json::array();
  const std::string msg = LoadError();
  EXPECT_NE(msg.find("stages/tutorial.json"), std::string::npos) << msg;
  EXPECT_NE(msg.find("aiSpawnPoints"), std::string::npos) << msg;
}

}  // namespace
