// Plumbo: parse the command line, start the application, run it.
#include "app/showcase/Showcase.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/Log.h"
#include "engine/input/Haptics.h"
#include "engine/input/Input.h"
#include "engine/platform/Application.h"
#include "engine/platform/CommandLine.h"
#include "engine/platform/Content.h"
#include "engine/platform/Device.h"
#include "engine/render/Screen.h"
#include "engine/render/SdlWindowBackend.h"
#include "game/audio/SoundBank.h"
#include "game/automation/AutomationFlags.h"
#include "game/core/GameSession.h"
#include "game/core/Layers.h"
#include "game/core/MatchTrace.h"
#include "game/helpers/SafeAreaSimulation.h"
#include "game/match/BootScene.h"
#include "game/match/MatchScene.h"
#include "game/publishing/VelkServices.h"

namespace {

struct ProgramOptions {
  bool showcase = false;
};

/// The engine systems every run has: the game session, input (fed by the window or by scripts) and sound (silent
/// when headless).
void AddSystems(eng::Application& app) {
  eng::Engine& engine = app.engine();
  if (!engine.GetSystem<GameSession>()) engine.AddOwnedSystem(std::make_unique<GameSession>());
  if (!engine.GetSystem<eng::Input>()) engine.AddOwnedSystem(std::make_unique<eng::Input>());
  const int w = app.backend().width(), h = app.backend().height();
  engine.GetSystem<eng::Input>()->SetScreenSize(w, h);
  // A window sets the screen itself; without one the screen is the size asked for, so cameras, the interface and
  // the autoplay see the same screen as a window of that size would (a landscape run stays landscape).
  if (app.options().headless) {
    eng::Screen::SetSize(w, h);
    eng::Screen::SetSafeArea(eng::Rect{0, 0, static_cast<float>(w), static_cast<float>(h)});
  }
  if (!engine.GetSystem<eng::AudioSystem>())
    engine.AddOwnedSystem(eng::AudioSystem::CreateForRun(app.options().headless));
  eng::Haptics::Init();
}

/// What the program runs: the engine showcase, or the game from its boot scene.
void StartContent(eng::Application& app, const ProgramOptions& prog) {
  eng::Engine& engine = app.engine();
  if (prog.showcase) {
    engine.RegisterScene(0, "Showcase", [&engine](eng::Scene&) { showcase::BuildShowcaseScene(engine); });
  } else {
    // Content faults stop the program before the first frame (exit code 2, naming the file and entry).
    RegisterLayerNames();
    LoadBootContent();
    // The sound recipes are rendered on first use; their file is checked now, so a damaged one stops the start.
    const eng::ContentFile sounds = eng::Content::Load(SoundBank::kFile);
    if (sounds.root().Has("sampleRate")) sounds.root().Int("sampleRate", 8000, 96000);
    sounds.root().Object("sounds");
    RegisterBootScene(engine);
    RegisterMatchScene(engine);
  }
  engine.LoadScene(0);
}

/// The program proper; main() turns whatever escapes it into one line and an exit code.
int RunProgram(int argc, char** argv) {
  eng::Device::SetApp({"Plumbo", "plumbo", PLUMBO_VERSION, "org.plumbo.game"});
  eng::AppOptions opts;
  ProgramOptions prog;
  CLI::App cli{"Plumbo: a 3D arena brawler"};
  cli.set_version_flag("--version", eng::Device::app().version);
  eng::AddAppFlags(cli, opts);
  cli.add_flag("--showcase", prog.showcase, "Show the engine showcase scene instead of the game");
  cli.add_flag("--start", Boot().startGame, "Press play at once: the first game scene starts a match");
  cli.add_flag("--no-ads", VelkMgr::noAdsFromCommandLine,
               "The local publishing services have no ads: every placement reports not ready");
  RegisterAutomationFlags();
  RegisterSafeAreaFlags();
  eng::AddRegisteredFlags(cli);
  CLI11_PARSE(cli, argc, argv);

  eng::Application::SetWindowBackendFactory([] { return eng::CreateSdlWindowBackend(); });
  try {
    eng::Application app(opts);
    if (int rc = app.Init()) return rc;
    AddSystems(app);
    StartSafeAreaSimulation(app.engine());
    if (!prog.showcase)
      if (int rc = StartAutomation(app)) return rc;
    StartContent(app, prog);
    int rc = app.Run();
    if (rc == eng::kExitOk && MatchTrace::failed()) rc = eng::kExitOutputFailed;  // the reason is logged
    return rc;
  } catch (const eng::ContentError& e) {
    eng::log::Error("content error: {}", e.what());
    return eng::kExitContent;
  }
}

}  // namespace

int main(int argc, char** argv) {
  try {
    return RunProgram(argc, argv);
  } catch (const std::exception& e) {
    eng::log::Error("stopped by an unexpected fault: {}", e.what());
  } catch (...) {
    eng::log::Error("stopped by an unexpected fault");
  }
  return eng::kExitCannotStart;
}
