/*
 * Starts whole applications on a headless or a fake window backend and checks their start, frame
 * loop and shutdown. The fixture supplies fresh options and a temporary data folder. A test then
 * builds an Application, calls Init, adds components to its engine and calls Run, which returns
 * the exit code. Several checks come after an inner scope closes, because destroying the
 * application is what closes preferences and ends the backend. The app identity, window factory,
 * preferences and environment variables are shared by the whole process, so tests must set or
 * restore them.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>

#include "engine/core/Log.h"
#include "engine/platform/Application.h"
#include "engine/platform/Device.h"
#include "engine/platform/HeadlessBackend.h"
#include "engine/platform/PlayerPrefs.h"
#include "tests/support/TempDir.h"

using namespace eng;
namespace fs = std::filesystem;

namespace {

/// Records focus and pause notifications and real-time routine wake-ups.
class Watcher : public Component {
 public:
  std::vector<std::string> events;
  // Stays at -1 until the routine wakes, so a routine that never resumed cannot pass for one that
  // woke at frame 0.
  int64_t wokeAtFrame = -1;
  double wokeAtRealtime = -1;
  void OnApplicationFocus(bool f) override { events.push_back(f ? "focus" : "blur"); }
  void OnApplicationPause(bool p) override { events.push_back(p ? "pause" : "resume"); }
  // A coroutine that suspends for the given real time and then stores the frame and the clock at
  // which it resumed. It writes to members after the wait, so the component has to live until
  // then.
  Routine WaitReal(float s) {
    co_await WaitForSecondsRealtime{s};
    wokeAtFrame = Time::frameCount();
    wokeAtRealtime = Engine::Get().time().realtimeSinceStartup;
  }
};

/// A stand-in for the window backend: scripted focus changes and a quit request.
class FakeWindow : public AppBackend {
 public:
  // The application creates the backend itself through the factory, so the tests read these
  // counters from the class. They keep their values from one test to the next, and a test must
  // reset those it compares.
  static inline int inits = 0, pumps = 0, shutdowns = 0;
  static inline bool engineAtInit = false;
  int quitAfter = 5;
  bool Init(const AppOptions& o) override {
    ++inits;
    engineAtInit = Engine::Current() != nullptr;  // a backend may add its systems here
    // A width of zero makes the start fail, which gives a test a simple way to provoke that path.
    return o.windowWidth > 0;
  }
  bool PumpEvents(Engine&) override {
    ++pumps;
    // The script blurs on the second pump, then pauses and regains focus on the third. The order
    // of the two calls there is the order in which the watcher must see them.
    if (pumps == 2) ReportFocus(false);
    if (pumps == 3) {
      ReportPause(true);
      ReportFocus(true);
    }
    // Pumps 1 to 5 return true and the sixth returns false, so five frames run in full.
    return pumps <= quitAfter;
  }
  float NextFrameTime(Engine&) override { return 0.01f; }
  void EndFrame(Engine&) override {}
  void Shutdown() override { ++shutdowns; }
  bool headless() const override { return false; }
  int width() const override { return 400; }
  int height() const override { return 300; }
};

struct ApplicationTest : ::testing::Test {
  plumbo_test::TempDir dir;
  AppOptions opts;
  void SetUp() override {
    Device::SetApp({"Plumbo", "plumbo", "0.1.0", "org.plumbo.game"});  // the program names itself at start
    // Two levels that the fixture does not create, so Init has to make the whole path.
    opts.dataDir = dir / "data/nested";
    opts.quiet = true;
    // The factory is static state. It is cleared before and after each test so that a fake window
    // from one test cannot be used by the next.
    Application::SetWindowBackendFactory(nullptr);
  }
  void TearDown() override { Application::SetWindowBackendFactory(nullptr); }
};

// Returns a copy, because a later setenv may invalidate the pointer from getenv. An unset variable
// gives nullopt, which Restore needs to tell it from one set to an empty text.
std::optional<std::string> Env(const char* k) {
  const char* v = std::getenv(k);
  return v ? std::optional<std::string>(v) : std::nullopt;
}

void Restore(const char* k, const std::optional<std::string>& v) {
  if (v)
    setenv(k, v->c_str(), 1);
  else
    unsetenv(k);
}

}  // namespace

TEST_F(ApplicationTest, HeadlessRunStopsAfterTheFrameCountWithExactRealTime) {
  opts.headless = true;
  // 90 frames of 1/60 s make exactly 1.5 s of virtual time, whatever the real duration of the
  // test.
  opts.frames = 90;
  opts.frameTime = 1.0f / 60.0f;
  Application app(opts);
  ASSERT_EQ(app.Init(), 0);
  EXPECT_TRUE(app.backend().headless());
  auto* w = app.engine().CreateObject("watcher")->AddComponent<Watcher>();
  w->StartRoutine(w->WaitReal(0.5f));
  EXPECT_EQ(app.Run(), 0);
  EXPECT_EQ(app.framesRun(), 90);
  EXPECT_EQ(app.engine().time().frameCount, 90);
  EXPECT_NEAR(app.engine().time().realtimeSinceStartup, 1.5, 1e-6);
  // The downcast relies on the headless check made after Init.
  EXPECT_NEAR(static_cast<HeadlessBackend&>(app.backend()).virtualTime(), 1.5, 1e-6);
  // Half a second of real time is 30 frames of 1/60 s, however fast the machine runs them.
  EXPECT_EQ(w->wokeAtFrame, 30);
  EXPECT_NEAR(w->wokeAtRealtime, 0.5, 1e-6);
}

TEST_F(ApplicationTest, CreatesTheDataFolderWithLogAndPreferences) {
  opts.headless = true;
  opts.frames = 1;
  {
    // The inner scope destroys the application before the checks below, which expect no current
    // application and closed preferences.
    Application app(opts);
    ASSERT_EQ(app.Init(), 0);
    EXPECT_EQ(Application::Current(), &app);
    EXPECT_EQ(app.dataDir(), opts.dataDir);
    EXPECT_TRUE(PlayerPrefs::isOpen());
    EXPECT_EQ(PlayerPrefs::path(), opts.dataDir + "/prefs.db");
    PlayerPrefs::SetInt("TotalMatchesPlayed", 3);
    log::Warn("application test line");
    EXPECT_EQ(app.Run(), 0);
  }
  EXPECT_EQ(Application::Current(), nullptr);
  EXPECT_FALSE(PlayerPrefs::isOpen());
  EXPECT_TRUE(fs::exists(opts.dataDir + "/prefs.db"));
  std::ifstream logFile(opts.dataDir + "/plumbo.log");
  std::string text((std::istreambuf_iterator<char>(logFile)), {});
  EXPECT_NE(text.find("application test line"), std::string::npos);
  // The application has closed the store, so the test opens it again to prove that the value
  // reached the disk. It must also close it, since the open store is global.
  ASSERT_TRUE(PlayerPrefs::Open(opts.dataDir + "/prefs.db"));
  EXPECT_EQ(PlayerPrefs::GetInt("TotalMatchesPlayed"), 3);
  PlayerPrefs::Close();
}

TEST_F(ApplicationTest, TheProgramsIdentityNamesTheLogAndTheDataFolder) {
  // Replaces the identity set by the fixture, and does so before the application is built, because
  // the log file is named after it.
  Device::SetApp({"Tester", "tester", "9.8.7", "org.example.tester"});
  opts.headless = true;
  opts.frames = 1;
  {
    Application app(opts);
    ASSERT_EQ(app.Init(), 0);
    log::Warn("identity test line");  // warnings flush the log file
    EXPECT_EQ(app.Run(), 0);
  }
  // The fixture's earlier name must leave no log file behind in the folder.
  EXPECT_FALSE(fs::exists(opts.dataDir + "/plumbo.log"));
  std::ifstream logFile(opts.dataDir + "/tester.log");
  std::string text((std::istreambuf_iterator<char>(logFile)), {});
  EXPECT_NE(text.find("Tester 9.8.7 on Linux"), std::string::npos) << text;
  auto xdg = Env("XDG_DATA_HOME");
  setenv("XDG_DATA_HOME", dir.path().c_str(), 1);
  EXPECT_EQ(Application::DefaultDataDir(), dir / "tester");
  Restore("XDG_DATA_HOME", xdg);
  EXPECT_EQ(Device::app().identifier, "org.example.tester");
}

TEST_F(ApplicationTest, DefaultDataFolderFollowsXdg) {
  // Both variables are saved before either is changed. The checks in between are EXPECT and not
  // ASSERT, so a failure still reaches the two Restore calls.
  auto xdg = Env("XDG_DATA_HOME"), home = Env("HOME");
  setenv("XDG_DATA_HOME", dir.path().c_str(), 1);
  EXPECT_EQ(Application::DefaultDataDir(), dir / "plumbo");
  setenv("XDG_DATA_HOME", "relative/ignored", 1);  // the XDG rules ignore relative paths
  setenv("HOME", "/home/someone", 1);
  EXPECT_EQ(Application::DefaultDataDir(), "/home/someone/.local/share/plumbo");
  unsetenv("XDG_DATA_HOME");
  EXPECT_EQ(Application::DefaultDataDir(), "/home/someone/.local/share/plumbo");
  Restore("XDG_DATA_HOME", xdg);
  Restore("HOME", home);
}

TEST_F(ApplicationTest, WindowWithoutABackendFailsWithAHint) {
  opts.headless = false;
  std::vector<std::string> errors;
  Application app(opts);
  int id = log::AddListener(log::Level::Error, [&](log::Level, const std::string& m) { errors.push_back(m); });
  EXPECT_EQ(app.Init(), 1);
  log::RemoveListener(id);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].find("--headless"), std::string::npos);
  // Run after a failed Init reports the failure as well instead of entering the loop.
  EXPECT_EQ(app.Run(), 1);
}

TEST_F(ApplicationTest, UnusableDataFolderFails) {
  dir.Write("file", "x");
  opts.headless = true;
  // The parent of this path is a regular file, so the folder cannot be created.
  opts.dataDir = dir / "file/sub";
  Application app(opts);
  EXPECT_EQ(app.Init(), 1);
}

TEST_F(ApplicationTest, WindowBackendFromTheFactoryForwardsFocusAndPause) {
  // The counters may hold values from another test. The pump count matters most, since the fake's
  // script and its quit depend on it.
  FakeWindow::inits = FakeWindow::pumps = FakeWindow::shutdowns = 0;
  Application::SetWindowBackendFactory([] { return std::make_unique<FakeWindow>(); });
  EXPECT_TRUE(Application::hasWindowBackend());
  Watcher* w = nullptr;
  {
    Application app(opts);
    ASSERT_EQ(app.Init(), 0);
    EXPECT_FALSE(app.backend().headless());
    EXPECT_EQ(Device::screenWidth(), 400);
    EXPECT_EQ(Device::screenHeight(), 300);
    // The watcher is added between Init and Run so that it exists before the first pump reports
    // anything.
    w = app.engine().CreateObject("watcher")->AddComponent<Watcher>();
    EXPECT_EQ(app.Run(), 0);
    EXPECT_EQ(app.framesRun(), 5);  // the sixth pump asked to quit
    EXPECT_EQ(w->events, (std::vector<std::string>{"blur", "pause", "focus"}));
    EXPECT_EQ(FakeWindow::inits, 1);
    EXPECT_TRUE(FakeWindow::engineAtInit);
  }
  EXPECT_EQ(FakeWindow::shutdowns, 1);
}

TEST_F(ApplicationTest, EngineQuitEndsTheLoop) {
  opts.headless = true;
  // No frame count is set here, so the Quit call is what ends the loop. The frame that calls it is
  // still counted, which gives 7.
  Application app(opts);
  ASSERT_EQ(app.Init(), 0);
  struct Quitter : Component {
    void Update() override {
      if (Time::frameCount() == 7) Engine::Get().Quit();
    }
  };
  app.engine().CreateObject("q")->AddComponent<Quitter>();
  EXPECT_EQ(app.Run(), 0);
  EXPECT_EQ(app.framesRun(), 7);
}

TEST_F(ApplicationTest, HeadlessBackendReportsSimulatedFocus) {
  opts.headless = true;
  opts.frames = 3;
  Application app(opts);
  ASSERT_EQ(app.Init(), 0);
  auto* w = app.engine().CreateObject("watcher")->AddComponent<Watcher>();
  // The change is made before the loop starts. It must be delivered once, not repeated in each of
  // the three frames.
  static_cast<HeadlessBackend&>(app.backend()).SimulateFocus(false);
  EXPECT_EQ(app.Run(), 0);
  EXPECT_EQ(w->events, std::vector<std::string>{"blur"});
}

TEST_F(ApplicationTest, BackendThatCannotStartFailsWithAHint) {
  FakeWindow::shutdowns = 0;
  Application::SetWindowBackendFactory([] { return std::make_unique<FakeWindow>(); });
  opts.windowWidth = 0;  // the fake refuses it, as a window backend without a display would
  std::vector<std::string> errors;
  {
    Application app(opts);
    int id = log::AddListener(log::Level::Error, [&](log::Level, const std::string& m) { errors.push_back(m); });
    EXPECT_EQ(app.Init(), 1);
    log::RemoveListener(id);
    EXPECT_EQ(app.Run(), 1);
  }
  ASSERT_FALSE(errors.empty());
  EXPECT_NE(errors[0].find("try --headless"), std::string::npos) << errors[0];
  EXPECT_EQ(FakeWindow::shutdowns, 0);  // never started, so never shut down
}
