#pragma once
/// The game scene (index 1, "Match"): assembled from every subsystem's builder — the canvas, the match manager,
/// the stage controller, the camera rig, the tutorial controller, the joystick, the match display, the lobby and
/// the loading overlay — and wired together.
#include "engine/core/Scene.h"

namespace eng {
class Engine;
}

class GManager;

/// Build index and name of the game scene.
inline constexpr int kMatchSceneIndex = 1;
inline constexpr const char* kMatchSceneName = "Match";

/// Builds the game scene's objects into the active scene (the scene builder of index 1).
void BuildMatchScene(eng::Scene& scene);

/// Registers the game scene as index 1 "Match" on `engine`.
void RegisterMatchScene(eng::Engine& engine);

/// Replaces stored preferences the game scene cannot use ("ChosenPlumbo" outside the skins, progress variables
/// out of range) by their defaults, logging each fallback. Returns how many values were replaced.
int SanitizeMatchPreferences();
