#pragma once
/// Builders of the characters: a complete character root (rig, colliders, rigid body, PlayerState, locomotion,
/// attack volume) and the player's template.
#include <memory>

#include "engine/core/Engine.h"
#include "game/core/Enums.h"

namespace eng {
class GameObject;
}
class SFXConfig;

/// Builds a complete character wearing `type`: the root object with its rigid body, body collider, markers,
/// PlayerState, and either Movement with its automatic-attack area (player) or a navigation agent (bot; the bot
/// template adds its controller), dressed in the rig of `type`. A later PlayerState::Init replaces this first
/// rig, so the match manager can dress the character in the chosen skin. Call it inside a template (the engine's
/// Instantiate batches the creation). Needs the settings asset (GameLogic::gameData).
eng::GameObject* BuildCharacter(PlumboType type, bool isBot);

/// The player's template. The skin is the default one; the match manager re-dresses the character with the skin
/// from "ChosenPlumbo".
eng::Prefab PlayerTemplate();

/// The characters' sound sets (content/sounds.json), rendered once per process.
std::shared_ptr<SFXConfig> CharacterSounds();
