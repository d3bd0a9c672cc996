#pragma once
/// The command-line flags that make the game drivable and observable without a person: a trace of match
/// events, a script of timed inputs, the autoplay driver, a match count, and the progress to start from.
#include <optional>
#include <string>

namespace eng {
class Application;
class Engine;
}  // namespace eng

/// What the automation flags asked for (filled when the command line is parsed).
struct AutomationOptions {
  std::string tracePath;       // --trace FILE: JSON lines of match events
  std::string scriptPath;      // --script FILE: timed inputs
  bool autoplay = false;       // --autoplay: an AI drives the local player and presses the screens' controls
  int matches = 0;             // --matches N: quit after N matches ended (0: no limit)
  int level = 0;               // --level N: start at regular level N (1-based; 0: keep the stored progress)
  bool tutorial = false;       // --tutorial: start from a fresh tutorial
  bool arena = false;          // --arena: the first game scene plays an arena match at once, tutorial cleared
  bool declineRevive = false;  // --autoplay-decline-revive: the driver declines the revive offer after a loss

  /// True when any flag asks for something.
  bool any() const {
    return !tracePath.empty() || !scriptPath.empty() || autoplay || matches > 0 || level > 0 || tutorial || arena;
  }
  /// A reason when the flags contradict each other (e.g. --tutorial with --level), else empty.
  std::optional<std::string> Conflict() const;
};

/// The options of this process (written by the flag callbacks, read by StartAutomation).
AutomationOptions& Automation();

/// Registers --trace, --script, --autoplay, --autoplay-decline-revive, --matches, --level, --tutorial and --arena
/// with the platform's
/// command line (eng::RegisterFlags); call once before the command line is built.
void RegisterAutomationFlags();

/// Puts the parsed options to work on a running application: opens the trace, hooks scene, preference and
/// log events to it, applies the start progress to the preference store, loads the input script and adds
/// the autoplay driver. Call after Application::Init and before the first scene loads. Returns 0, or an exit
/// code (with a logged reason) when the trace cannot be written or the script is invalid.
int StartAutomation(eng::Application& app);
/// The same on a bare engine (tests, benchmarks); `dataDir` is replaced by "$DATA" in traced log lines.
int StartAutomation(eng::Engine& engine, const AutomationOptions& opts, const std::string& dataDir = "");
/// Removes what StartAutomation added to `engine` and closes the trace.
void StopAutomation(eng::Engine& engine);
/// The autoplay driver of `engine`'s automation, or nullptr when none runs.
class AutoPlayer;
AutoPlayer* RunningAutoPlayer(eng::Engine& engine);
