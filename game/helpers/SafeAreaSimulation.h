#pragma once
/// A notch or rounded corners simulated on the desktop: the screen's safe area is held inset from the edges, so the
/// fitting of the interface to a phone's safe area can be seen (and screenshotted) in a desktop window.
#include <optional>
#include <string>

#include "engine/core/Engine.h"
#include "engine/render/Screen.h"

/// Pixels cut off each edge of the screen.
struct SafeAreaInsets {
  float left = 0, top = 0, right = 0, bottom = 0;
  bool operator==(const SafeAreaInsets&) const = default;
};

/// "L,T,R,B" in whole or decimal pixels, none negative; empty when the text is not that.
std::optional<SafeAreaInsets> ParseSafeAreaInsets(const std::string& text);

/// A tall phone's notch for a screen of w × h: in portrait the camera housing at the top and the home bar at the
/// bottom; in landscape the housing's band on both sides (the phone may be turned either way) and the home bar.
SafeAreaInsets NotchInsets(int w, int h);

/// The safe area (origin bottom-left) of a w × h screen with the insets; insets that meet leave an empty middle
/// line rather than a negative size.
eng::Rect SafeAreaFromInsets(const SafeAreaInsets& insets, int w, int h);

/// Holds the screen's safe area to the simulated one at the start of every frame, before anything reads it (a window
/// resize resets the safe area to the whole window; this puts the insets back on the new size).
class SimulatedSafeArea : public eng::EngineSystem {
 public:
  /// Fixed insets, or the notch of NotchInsets for the current screen size when `notch` is set.
  SimulatedSafeArea(SafeAreaInsets insets, bool notch) : insets_(insets), notch_(notch) {}
  /// Sets the safe area for the current screen size now.
  void Apply() const;
  void BeginFrame() override { Apply(); }
  /// After the window's own event handling, before the input and every component.
  int order() const override { return -1000; }

 private:
  SafeAreaInsets insets_;
  bool notch_ = false;
};

/// The desktop flags: --safe-area L,T,R,B and --notch.
struct SafeAreaFlags {
  std::string insets;
  bool notch = false;
  bool active() const { return notch || !insets.empty(); }
};
SafeAreaFlags& SafeAreaOptions();
/// Registers --safe-area and --notch with the command line (eng::AddRegisteredFlags adds them).
void RegisterSafeAreaFlags();
/// When a flag asks for one, adds the simulated safe area to `engine` and applies it at once.
void StartSafeAreaSimulation(eng::Engine& engine);
