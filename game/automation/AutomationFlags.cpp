/*
 * Registers the command-line flags of automated runs and turns their values into one engine system
 * that traces, replays scripted input and autoplays. The flags fill a single static options
 * object. StartAutomation refuses contradictory options, stops an earlier session, sets up the new
 * one, writes the starting progress and only then hands the session to the engine. Each step
 * reports failure as a non-zero exit code, and 0 means the run may go on.
 */
#include "game/automation/AutomationFlags.h"

#include <memory>
#include <stdexcept>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/input/ScriptedInput.h"
#include "engine/platform/Application.h"
#include "engine/platform/CommandLine.h"
#include "engine/platform/Content.h"
#include "game/automation/AutoPlayer.h"
#include "game/automation/InputScript.h"
#include "game/automation/StartProgress.h"
#include "game/automation/TraceHooks.h"
#include "game/core/DataHolder.h"
#include "game/core/MatchTrace.h"
#include "game/stages/StageData.h"

namespace {

/// Everything the automation adds to one engine: the trace hooks, the input script and the autoplay driver,
/// run before Input so their events apply in the same frame.
class AutomationSession : public eng::EngineSystem {
 public:
  explicit AutomationSession(const AutomationOptions& opts) : opts_(opts) {}
  ~AutomationSession() override { Stop(); }

  // Returns 0 or an exit code. A failure part way leaves the earlier steps in place; the caller
  // drops the session, and the destructor's Stop() undoes them.
  int Start(eng::Engine& engine, const std::string& dataDir) {
    if (!opts_.tracePath.empty()) {
      if (!MatchTrace::Open(opts_.tracePath)) return eng::kExitOutputFailed;
      hooks_.Attach(engine, dataDir);
    }
    if (!opts_.scriptPath.empty()) {
      input_script::RegisterTypes(scripted_);
      try {
        input_script::LoadFile(scripted_, opts_.scriptPath);
      } catch (const eng::InputScriptError& e) {
        eng::log::Error("{}", e.what());
        return eng::kExitContent;
      }
    }
    // A match limit without --autoplay still needs the driver: it then counts matches and quits
    // without steering.
    if (opts_.autoplay || opts_.matches > 0) {
      autoplay_ = std::make_unique<AutoPlayer>(opts_.autoplay, opts_.matches);
      autoplay_->acceptRevive = !opts_.declineRevive;
    }
    return 0;
  }

  // Runs from StopAutomation and again from the destructor, so it must tolerate repeated calls.
  // The hooks are detached before the trace closes, so none of them reports to a closed trace.
  void Stop() {
    hooks_.Detach();
    autoplay_.reset();
    scripted_.Clear();
    if (!opts_.tracePath.empty()) MatchTrace::Close();
    stopped_ = true;
  }

  // The session calls the driver itself instead of adding it to the engine, which fixes the order
  // within a frame: scripted input first, then autoplay.
  void BeginFrame() override {
    if (stopped_) return;
    scripted_.BeginFrame();
    if (autoplay_) autoplay_->BeginFrame();
  }
  int order() const override { return -200; }

  void SceneUnloading() override {
    // The boot scene chooses the mode just before it loads the game scene; an arena run overrides that
    // choice for the first game scene only, and starts the match at once: the lobby's play control always
    // plays a regular level, and its arena control waits for enough levels won.
    if (stopped_ || !opts_.arena || arenaApplied_ || !DataHolder::Instance) return;
    DataHolder::Instance->gameMode = GameMode::Arena;
    DataHolder::Instance->startGameImmediately = true;
    // Set only once the override is written: an unload without a DataHolder leaves it false, so
    // the next unload tries again.
    arenaApplied_ = true;
    eng::log::Info("automation: the first game scene plays the arena");
  }

  AutoPlayer* autoplay() const { return autoplay_.get(); }

 private:
  AutomationOptions opts_;
  TraceHooks hooks_;
  eng::ScriptedInput scripted_;
  std::unique_ptr<AutoPlayer> autoplay_;
  bool arenaApplied_ = false;
  bool stopped_ = false;
};

/// The length of the regular level order of the authored stages.
int RegularStageCount() {
  int count = 0;
  for (const auto& [theme, layouts] : Stages::Shared()->StageLayouts())
    count += static_cast<int>(layouts.layOuts.size());
  return count;
}

// Turns the two expected exception types into exit code 2; others pass through to the caller.
int ApplyStartProgress(const AutomationOptions& opts) {
  try {
    if (opts.tutorial) ResetTutorial();
    if (opts.level > 0) ApplyStartLevel(opts.level, RegularStageCount());
    if (opts.arena) PrepareArenaStart();
  } catch (const eng::ContentError& e) {
    eng::log::Error("--level: {}", e.what());
    return 2;
  } catch (const std::invalid_argument& e) {
    eng::log::Error("{}", e.what());
    return 2;
  }
  return 0;
}

}  // namespace

// Repeats the parser's checks for options that were filled in by code. The first conflict found
// wins. An arena with a level is allowed, and 0 means that no level or match limit was asked for.
std::optional<std::string> AutomationOptions::Conflict() const {
  if (tutorial && level > 0) return "--tutorial and --level ask for different starts";
  if (tutorial && arena) return "--tutorial and --arena ask for different starts";
  if (level < 0) return "--level must be 1 or more";
  if (matches < 0) return "--matches must not be negative";
  return std::nullopt;
}

AutomationOptions& Automation() {
  static AutomationOptions opts;
  return opts;
}

void RegisterAutomationFlags() {
  // CLI11 throws when an option name is added twice, so a second call must do nothing.
  static bool registered = false;
  if (registered) return;
  registered = true;
  eng::RegisterFlags([](CLI::App& cli) {
    // The parser writes through references to these fields, so they have to outlive this callback;
    // the static object does.
    AutomationOptions& o = Automation();
    cli.add_option("--trace", o.tracePath, "Write the match events as JSON lines to FILE");
    cli.add_option("--script", o.scriptPath, "Play the timed inputs of the JSON list in FILE")
        ->check(CLI::ExistingFile);
    cli.add_flag("--autoplay", o.autoplay, "An AI plays the local character and presses the screens' controls");
    cli.add_flag("--autoplay-decline-revive", o.declineRevive,
                 "With --autoplay: decline the revive offer after a loss (it is accepted otherwise)");
    cli.add_option("--matches", o.matches, "Quit after N matches have ended")->check(CLI::PositiveNumber);
    CLI::Option* level =
        cli.add_option("--level", o.level, "Start at regular level N (the tutorial counted as cleared)")
            ->check(CLI::Range(1, 1000000));
    CLI::Option* tutorial = cli.add_flag("--tutorial", o.tutorial, "Start from a fresh tutorial");
    CLI::Option* arena = cli.add_flag(
        "--arena", o.arena, "The first game scene plays an arena match at once (the tutorial counted as cleared)");
    // Different starts: the command line refuses them with its own exit code.
    tutorial->excludes(level)->excludes(arena);
  });
}

int StartAutomation(eng::Engine& engine, const AutomationOptions& opts, const std::string& dataDir) {
  if (auto why = opts.Conflict()) {
    eng::log::Error("{}", *why);
    return 2;
  }
  // The trace is shared by the whole process, so the old session must close it before the new one
  // opens its own. Conflicting options return earlier and leave a running session alone.
  StopAutomation(engine);
  auto session = std::make_unique<AutomationSession>(opts);
  // Hooks first, so the progress writes below are traced too.
  if (int rc = session->Start(engine, dataDir)) return rc;
  if (int rc = ApplyStartProgress(opts)) return rc;
  engine.AddOwnedSystem(std::move(session));
  return 0;
}

int StartAutomation(eng::Application& app) {
  const AutomationOptions& opts = Automation();
  if (!opts.any()) return 0;
  return StartAutomation(app.engine(), opts, app.dataDir());
}

// Null without a session or when the session has no driver. The session owns the result, so don't
// keep it past StopAutomation.
AutoPlayer* RunningAutoPlayer(eng::Engine& engine) {
  auto* s = engine.GetSystem<AutomationSession>();
  return s ? s->autoplay() : nullptr;
}

void StopAutomation(eng::Engine& engine) {
  if (auto* s = engine.GetSystem<AutomationSession>()) {
    s->Stop();
    engine.RemoveSystem(s);
  }
}
