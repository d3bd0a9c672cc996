#pragma once
/// The bot template: a character (skin `type`, marked as a bot) with the bot controller and its navigation agent.
#include "engine/core/Engine.h"
#include "game/core/Enums.h"

/// A template whose instances are complete bots: PlayerState with isBot, the rig, an AiController wired to the
/// character's state, attack area and rigid body, and a NavMeshAgent.
eng::Prefab BotTemplate(PlumboType type);
