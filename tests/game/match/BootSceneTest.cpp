// The boot scene on the real frame loop: services and experiments first, at least two seconds of real time,
// the game mode chosen from the arena experiment, then the game scene with its lobby; content faults stop the
// boot with a message naming the file and entry; the game scene's loading overlay.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <vector>

#include "GManagerTestSupport.h"
#include "engine/platform/Content.h"
#include "engine/render/Screen.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "game/core/DataHolder.h"
#include "game/match/LoadingScreenIngame.h"
#include "game/screens/LobbyView.h"
#include "game/screens/MatchView.h"

namespace {

using spine_test::SpineTest;

class BootSceneTest : public SpineTest {};

TEST_F(BootSceneTest, BootsThroughTheLoadingScreenIntoTheLobby) {
  // Opened before the scene loads, so that the messages of the very first frame are caught as
  // well.
  spine_test::LogCapture log;
  engine.LoadScene(0);
  engine.Frame(spine_test::kDt);
  ASSERT_EQ(SceneName(), "Boot");
  ASSERT_TRUE(DataHolder::Instance) << "the boot scene holds the persistent holder";

  ASSERT_TRUE(BootToLobby());
  // The game scene never starts loading less than two seconds of real time after the experiments are ready.
  ASSERT_GE(LoadingScreen::experimentsReadyAt(), 0.0);
  // Times are negative until their step has happened, so both are checked before they are
  // subtracted.
  ASSERT_GE(LoadingScreen::sceneLoadStartedAt(), 0.0);
  // The small allowance absorbs rounding in the difference of two clock values; it does not
  // shorten the pause in any noticeable way.
  EXPECT_GE(LoadingScreen::sceneLoadStartedAt() - LoadingScreen::experimentsReadyAt(),
            LoadingScreen::kPauseAfterExperiments - 1e-6);
  EXPECT_TRUE(DataHolder::Instance) << "the holder survives the load";
  EXPECT_EQ(DataHolder::Instance->gameMode, GameMode::Regular) << "no arena experiment: a regular first scene";

  GManager* gm = GManager::Instance.get();
  ASSERT_NE(gm, nullptr);
  ASSERT_TRUE(gm->lobby);
  EXPECT_TRUE(gm->lobby->shown());
  ASSERT_TRUE(gm->matchCanvas);
  EXPECT_FALSE(gm->matchCanvas->gameObject()->activeSelf()) << "the match display is hidden in the lobby";
  EXPECT_TRUE(gm->SpawnedBots().empty()) << "no bots before play";
  EXPECT_FALSE(GameLogic::gameRunning);

  for (const char* line :
       {"kerrow:LoadingScreen::Start", "kerrow:LoadingScreen::Start:velk is not ready",
        "kerrow:LoadingScreen::LoadNewScene", "kerrow:LoadingScreen::LoadNewScene:abtest is initialized"})
    EXPECT_TRUE(log.Contains(line)) << line;
  // The rest of the routine runs after the switch, on the engine.
  EXPECT_TRUE(RunUntil([&] { return log.Contains("kerrow:LoadingScreen::LoadNewScene:cancel gameobject"); }, 3.0));
  // Looked up only after the wait for the routine's later message, because the routine goes on
  // after the lobby is reached and these lines need not be there earlier.
  EXPECT_TRUE(log.Contains("kerrow:LoadingScreen::LoadNewScene:check if velk is ready"));
  EXPECT_TRUE(log.Contains("kerrow:LoadingScreen::Start:velk setup done"));
}

TEST_F(BootSceneTest, LoadingBarGrowsToItsFullWidthAndTheTextBlinks) {
  engine.LoadScene(0);
  engine.Frame(spine_test::kDt);
  auto* screen = engine.FindObjectOfType<LoadingScreen>();
  ASSERT_NE(screen, nullptr);
  ASSERT_TRUE(screen->loadingBarFill);
  ASSERT_TRUE(screen->loadingText);
  auto* bar = screen->loadingBarFill->gameObject()->GetComponent<eng::RectTransform>();
  ASSERT_NE(bar, nullptr);
  engine.RunSeconds(1.0, spine_test::kDt);
  EXPECT_TRUE(screen->loadScene);
  // About half of the two-second wait has passed, so the width is checked against a range instead
  // of one value, which keeps the test independent of the exact frame the growth starts in.
  const float half = bar->sizeDelta.x;
  EXPECT_GT(half, 150.0f);
  EXPECT_LT(half, 260.0f);
  const float alphaA = screen->loadingText->color.a;
  engine.RunSeconds(0.5, spine_test::kDt);
  const float alphaB = screen->loadingText->color.a;
  EXPECT_NE(alphaA, alphaB) << "the loading text fades";
  EXPECT_GE(alphaB, 0.0f);
  EXPECT_LE(alphaB, 1.0f);
  engine.RunSeconds(0.6, spine_test::kDt);
  // The three runs add up to 2.1 seconds, enough for the bar to fill, yet the boot scene must
  // still be up. The bar is destroyed with that scene, so this has to hold before its width is
  // read.
  ASSERT_EQ(SceneName(), "Boot") << "the game scene waits two seconds after the experiments";
  EXPECT_FLOAT_EQ(bar->sizeDelta.x, LoadingScreen::kBarWidth);
}

// The boot screen shows the mascot over the loading text, clear of the game's name.
TEST_F(BootSceneTest, TheMascotStandsBetweenTheNameAndTheLoadingBar) {
  for (const eng::Vec2 window : {eng::Vec2(720, 1280), eng::Vec2(1280, 720)}) {
    // Set before the scene loads, so the screen is laid out for this window, once upright and once
    // wide.
    eng::Screen::SetSize(int(window.x), int(window.y));
    engine.LoadScene(0);
    engine.Frame(spine_test::kDt);
    engine.Frame(spine_test::kDt);
    eng::GameObject* mascot = engine.Find("Mascot");
    eng::GameObject* title = engine.Find("Title");
    eng::GameObject* text = engine.Find("LoadingText");
    ASSERT_TRUE(mascot && title && text);
    auto* img = mascot->GetComponent<eng::Image>();
    ASSERT_TRUE(img && img->sprite && img->sprite->texture);
    const eng::Rect m = mascot->GetComponent<eng::RectTransform>()->worldRect();
    const eng::Rect t = title->GetComponent<eng::RectTransform>()->worldRect();
    const eng::Rect l = text->GetComponent<eng::RectTransform>()->worldRect();
    // Here y grows upwards and a rectangle starts at its lower edge. The mascot's top may
    // therefore reach the title's bottom with one unit to spare: a title starting at 900 allows a
    // top of up to 901.
    EXPECT_LE(m.y + m.height, t.y + 1) << "under the name, window " << window.x << "x" << window.y;
    EXPECT_GE(m.y, l.y + l.height - 1) << "over the loading text, window " << window.x << "x" << window.y;
  }
  // The size is shared by the whole process, so it is put back for the tests that follow.
  eng::Screen::SetSize(720, 1280);
}

TEST_F(BootSceneTest, ArenaExperimentChoosesTheArenaForTheFirstGameScene) {
  ClearTutorial();
  engine.LoadScene(0);
  engine.Frame(spine_test::kDt);
  ASSERT_TRUE(AbNewArena::Exists());
  // Changed while the boot scene is still waiting, since the mode is chosen before the game scene
  // loads. The choice travels through the persistent holder, from which the new scene's manager
  // copies it.
  AbNewArena::Instance->isUsingArenaDefault = true;
  ASSERT_TRUE(RunUntil([this] { return SceneName() == "Match"; }, 20.0));
  EXPECT_EQ(DataHolder::Instance->gameMode, GameMode::Arena);
  // The scene can already carry its name before its manager exists, hence the short extra wait.
  ASSERT_TRUE(RunUntil([] { return GManager::Instance.alive(); }, 1.0));
  EXPECT_EQ(GManager::Instance->gameMode, GameMode::Arena) << "the manager copies the holder's mode";
}

TEST_F(BootSceneTest, WithoutExperimentsTheBootWaitsOn) {
  engine.LoadScene(0);
  engine.Frame(spine_test::kDt);
  ASSERT_TRUE(ABTestController::Instance);
  // The experiments never report ready: the controller is gone before it could.
  eng::Destroy(ABTestController::Instance->gameObject());
  // Thirty seconds is far beyond the regular two-second pause, so a boot that only waited for the
  // clock would have left by then. The negative time checked next means the experiments were never
  // ready.
  EXPECT_FALSE(RunUntil([this] { return SceneName() != "Boot"; }, 30.0));
  EXPECT_LT(LoadingScreen::experimentsReadyAt(), 0.0);
}

/// A copy of the content folder where one file is replaced.
class BrokenContent {
 public:
  // The order matters: the full copy comes first so that just one file differs, then the root is
  // switched, and last the content already loaded is dropped so that the next boot reads from the
  // copy.
  BrokenContent(const core_test::TempDir& dir, const std::string& file, const std::string& text) {
    root_ = dir.File("content");
    std::filesystem::copy(eng::Content::Root(), root_, std::filesystem::copy_options::recursive);
    // The stream is a temporary and closes at the end of this statement, so the text is on disk
    // before anything reads it.
    std::ofstream(root_ + "/" + file) << text;
    eng::Content::SetRoot(root_);
    UnloadBootContent();
  }
  // Runs also when a test leaves early, so the faulty content does not stay loaded for later
  // tests.
  ~BrokenContent() {
    eng::Content::SetRoot("");
    UnloadBootContent();
  }

 private:
  std::string root_;
};

struct FaultCase {
  std::string name;
  std::string file;
  std::string text;
  std::string mentions;  // part of the message besides the file name
};
void PrintTo(const FaultCase& c, std::ostream* os) { *os << c.name; }

class BootContentFaultTest : public SpineTest, public ::testing::WithParamInterface<FaultCase> {};

TEST_P(BootContentFaultTest, StopsTheBootNamingTheFileAndEntry) {
  const FaultCase& c = GetParam();
  BrokenContent broken(dir, c.file, c.text);
  engine.LoadScene(0);
  try {
    // Loading the scene only requests it; the content is read, and the fault thrown, in this first
    // frame. Another type of exception is not caught here and fails the test.
    engine.Frame(spine_test::kDt);
    FAIL() << "a bad " << c.file << " must stop the boot";
  } catch (const eng::ContentError& e) {
    const std::string what = e.what();
    EXPECT_NE(what.find(c.file), std::string::npos) << what;
    EXPECT_NE(what.find(c.mentions), std::string::npos) << what;
  }
}

// Entries are counted from zero: the letters A to K fill 0 to 10, so the repeated A is entry 11,
// and the bad colour after a good one is entry 1.
INSTANTIATE_TEST_SUITE_P(
    Files, BootContentFaultTest,
    ::testing::Values(FaultCase{"SettingsNotJson", "settings.json", "{ not json", "settings.json"},
                      FaultCase{"DuplicateBotName", "bot_names.json",
                                R"({"botNames": ["A","B","C","D","E","F","G","H","I","J","K","A"]})", "botNames[11]"},
                      FaultCase{"BadColour", "player_colors.json",
                                R"({"playerColors": [{"hex": "#112233"}, {"hex": "red"}]})", "playerColors[1]"},
                      FaultCase{"FlagWithoutColours", "flags.json",
                                R"({"flags": [{"code": "FR", "stripes": "vertical", "colors": []}]})", "colors"}),
    [](const ::testing::TestParamInfo<FaultCase>& info) { return info.param.name; });

struct OverlayCase {
  std::string name;
  int currentStage;
  int expectedImage;
};
void PrintTo(const OverlayCase& c, std::ostream* os) { *os << c.name; }

class LoadingOverlayTest : public SpineTest, public ::testing::WithParamInterface<OverlayCase> {};

TEST_P(LoadingOverlayTest, ShowsThePictureOfTheStoredStage) {
  const OverlayCase& c = GetParam();
  // Stored before the overlay is switched on, as the picture is chosen from the saved stage.
  eng::PlayerPrefs::SetInt("CurrentStage", c.currentStage);
  eng::GameObject* canvas = eng::GameObject::Create("Canvas");
  canvas->AddComponent<eng::RectTransform>();
  eng::GameObject* obj = BuildLoadingScreenIngame(canvas->transform());
  auto* overlay = obj->GetComponent<LoadingScreenIngame>();
  ASSERT_NE(overlay, nullptr);
  ASSERT_GE(overlay->loadingImages.size(), 5u);
  EXPECT_FALSE(overlay->shown());

  overlay->ToggleLoadingScreen(true);
  EXPECT_TRUE(overlay->shown());
  EXPECT_TRUE(overlay->runningPlumboImg->activeSelf());
  EXPECT_TRUE(overlay->runningPlumboAnim->activeSelf());
  EXPECT_EQ(overlay->loadingImage->sprite, overlay->loadingImages[static_cast<size_t>(c.expectedImage)]);

  overlay->ToggleLoadingScreen(false);
  EXPECT_FALSE(overlay->shown());
  EXPECT_FALSE(overlay->runningPlumboImg->activeSelf());
  EXPECT_FALSE(overlay->runningPlumboAnim->activeSelf());
}

// The pictures repeat after five stages: stage 4 shows the last of them, 7 shows number 2 and 10
// starts again at 0.
INSTANTIATE_TEST_SUITE_P(Stages, LoadingOverlayTest,
                         ::testing::Values(OverlayCase{"Stage0", 0, 0}, OverlayCase{"Stage4", 4, 4},
                                           OverlayCase{"Stage7", 7, 2}, OverlayCase{"Stage10", 10, 0}),
                         [](const ::testing::TestParamInfo<OverlayCase>& info) { return info.param.name; });

// The loading pictures are painted once per process: the next game scene's overlay shows the very same sprites, and
// a picture of other colours or another seed is never one painted for different ones.
TEST(LoadingPictures, AreKeptPerColoursAndSeed) {
  const eng::Color top = eng::Color::FromHex(0xffd3a5), bottom = eng::Color::FromHex(0xfd6585);
  const auto first = LoadingScreenIngame::Picture(top, bottom, 0);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(first->texture, nullptr);
  // Compares pointers, so a second picture painted with equal content would fail.
  EXPECT_EQ(LoadingScreenIngame::Picture(top, bottom, 0), first);
  struct Case {
    const char* what;
    eng::Color top, bottom;
    int seed;
  };
  // Each case changes one input and keeps the other two, so leaving any of the three out of the
  // lookup would be caught.
  const Case others[] = {
      {"another top", eng::Color::FromHex(0xa8e063), bottom, 0},
      {"another bottom", top, eng::Color::FromHex(0x56ab2f), 0},
      {"another seed", top, bottom, 3},
  };
  for (const Case& c : others) {
    SCOPED_TRACE(c.what);
    const auto other = LoadingScreenIngame::Picture(c.top, c.bottom, c.seed);
    ASSERT_NE(other, nullptr);
    EXPECT_NE(other, first);
    EXPECT_NE(other->texture->pixels(), first->texture->pixels());
  }
  // Two overlays built one after the other (two game scenes) share the pictures.
  eng::Engine engine;
  // Game objects need a running engine, which this test creates itself because it has no fixture
  // to bring one.
  eng::GameObject* canvas = eng::GameObject::Create("Canvas");
  canvas->AddComponent<eng::RectTransform>();
  auto* a = BuildLoadingScreenIngame(canvas->transform())->GetComponent<LoadingScreenIngame>();
  auto* b = BuildLoadingScreenIngame(canvas->transform())->GetComponent<LoadingScreenIngame>();
  ASSERT_EQ(a->loadingImages.size(), b->loadingImages.size());
  EXPECT_EQ(a->loadingImages, b->loadingImages);
  // Ties the overlay to the lookup above: its first picture uses the same two colours and seed 0,
  // and so must be the sprite painted before any overlay existed.
  EXPECT_EQ(a->loadingImages.front(), first);
}

}  // namespace

namespace {

/// Runs the program with `args`; returns its exit code and fills `out` with what it printed.
int RunProgram(const std::string& args, std::string& out) {
  // Error output is merged into the normal output, so messages from either can be found in the
  // text. The arguments pass through a shell and are split at blanks.
  const std::string cmd = std::string(PLUMBO_BINARY_DIR) + "/plumbo " + args + " 2>&1";
  FILE* pipe = popen(cmd.c_str(), "r");
  if (!pipe) return -1;
  char buf[4096];
  size_t n = 0;
  while ((n = fread(buf, 1, sizeof buf, pipe)) > 0) out.append(buf, n);
  // Waits for the program and yields a wait status, not the exit code. The code is valid only
  // after a normal exit; a run ended by a signal gives -1, which no case expects.
  const int status = pclose(pipe);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

struct ProgramCase {
  std::string name;
  std::string args;
  int exitCode;
  std::vector<std::string> lines;  // parts of lines the run must print
};
void PrintTo(const ProgramCase& c, std::ostream* os) { *os << c.name; }

class ProgramRunTest : public ::testing::TestWithParam<ProgramCase> {};

TEST_P(ProgramRunTest, HeadlessRunEndsAsExpected) {
  const ProgramCase& c = GetParam();
  core_test::TempDir dir;
  std::string args = c.args;
  const std::string contentMarker = "$BROKEN";
  // The marker is replaced by the copied folder's path before the command is run; left in place,
  // the shell would take it for a variable.
  if (const auto at = args.find(contentMarker); at != std::string::npos) {
    const std::string root = dir.File("content");
    std::filesystem::copy(eng::Content::Root(), root, std::filesystem::copy_options::recursive);
    // Well-formed JSON with a valid colour, but only one of them, so the run has to be stopped by
    // the check of the content and not by the parser.
    std::ofstream(root + "/player_colors.json") << R"({"playerColors": [{"hex": "#123456"}]})";
    args.replace(at, contentMarker.size(), root);
  }
  std::string out;
  // Each run gets its own data folder inside the temporary one, so saved progress from one run
  // cannot change the next.
  const int rc = RunProgram(args + " --data-dir " + dir.File("data"), out);
  EXPECT_EQ(rc, c.exitCode) << out;
  for (const auto& line : c.lines) EXPECT_NE(out.find(line), std::string::npos) << line << "\n" << out;
}

// At level 2 the nine bots and the player make up the ten characters. The tutorial starts only
// three bots for its five characters, so one number cannot be worked out from the other.
INSTANTIATE_TEST_SUITE_P(
    Runs, ProgramRunTest,
    ::testing::Values(ProgramCase{"LobbySmoke", "--headless --frames 600", 0, {"MatchScene: built", "GManager: stage"}},
                      ProgramCase{"StartReachesGo",
                                  "--headless --start --level 2 --frames 900",
                                  0,
                                  {"GManager: match started (10 characters",
                                   "GManager: go - 9 bots started, game running true"}},
                      ProgramCase{"TutorialStart",
                                  "--headless --start --frames 900",
                                  0,
                                  {"GManager: match started (5 characters", "GManager: go - 3 bots started"}},
                      ProgramCase{"BadContentExitsWithTwo",
                                  "--headless --frames 60 --content $BROKEN",
                                  2,
                                  {"player_colors.json", "playerColors"}}),
    [](const ::testing::TestParamInfo<ProgramCase>& info) { return info.param.name; });

}  // namespace
