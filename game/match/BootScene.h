#pragma once
/// The boot scene (index 0): the persistent holder, the A/B experiments, the publishing facade and the loading
/// screen that hands over to the game scene.
#include "engine/core/Scene.h"

namespace eng {
class Engine;
}

/// What the command line asked of the boot scene.
struct BootOptions {
  /// Press play at once: the first game scene starts a match on its first frame (--start).
  bool startGame = false;
};
/// The options of this process.
BootOptions& Boot();

/// Loads and checks every content file the match needs (settings, difficulty tables, bot names, flags, colours,
/// skins, stages);
/// a fault throws eng::ContentError naming the file and entry. Cheap after the first call.
void LoadBootContent();

/// Forgets what LoadBootContent loaded, so the next call reads the files again.
void UnloadBootContent();

/// Builds the boot scene's objects into the active scene (the scene builder of index 0).
void BuildBootScene(eng::Scene& scene);

/// Registers the boot scene as index 0 "Boot" on `engine`.
void RegisterBootScene(eng::Engine& engine);
