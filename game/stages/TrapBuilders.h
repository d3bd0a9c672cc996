#pragma once
/// The hazard builders of the traps: each turns a stage's hazard entry into a trap built from rounded primitive
/// meshes and particles. Every entry may give "at" ([x, y, z] in the stage's space, the trap's foot on the floor;
/// default the origin) and "yaw" (degrees about the vertical; default 0). The types and their own keys, with
/// defaults:
///   "Knife"        kitchen knife chopping on a hinge: "isDeadly" (true), "period" (2.5), "phase" (0)
///   "Blade"        spinning double blade on a post: "radius" (2.5), "speed" (150 degrees/s), "isDeadly" (true)
///   "CatPaw"       a cat's paw swiping to and fro: "reach" (2.5), "period" (3), "isDeadly" (true)
///   "Hammer"       a hammer swinging in a frame: "length" (3.5), "period" (3), "isDeadly" (true)
///   "Press"        a factory press slamming down: "size" ([3, 3]), "lift" (2.5), "period" (3), "isDeadly" (true)
///   "Laser"        a beam between two emitters: "length" (6), "sweep" (0 degrees), "period" (4), "isDeadly" (true)
///   "Trap"         an invisible volume: "trapType" (a TrapTypes name, "Smash"), "size" ([2, 2, 2]), "isDeadly"
///   "Burn"         a stove jet: "radius" (1.2), "firstActivation" (1), "activationTime" (3)
///   "Cannon"       a deck cannon: "triggerTime" (10), "pitch" (2 degrees up)
///   "Crab"         a walking crab: "walk" (3, half the walk along its local x), "moveTime" (5),
///                  "attackCooldownTime" (1)
///   "Tentacle"     a tentacle rising from the sea: "length" (5), "triggerTime" (10)
///   "ConveyorBelt" a belt carrying things along its local +z: "size" ([3, 8], width and length), "speed" (2)
///   "PropActivator" the prop activator added to `parent` itself (the prop): "activationType", "groupIds",
///                  "loopsToActivate"
///   "Crowd"        the arena's cheering crowd (game/camera/CrowdBuilder.h): "radius", "count", "rows"
#include <string>

#include "engine/platform/Content.h"

namespace eng {
class GameObject;
class Transform;
}  // namespace eng

/// Registers every trap builder above with the hazard factory (calling it again changes nothing).
void RegisterTrapHazards();

/// The builders themselves, for tests and tools; each returns the trap's root object.
eng::GameObject* BuildKnifeTrap(const eng::ContentValue& entry, eng::Transform* parent);
eng::GameObject* BuildBladeTrap(const eng::ContentValue& entry, eng::Transform* parent);
eng::GameObject* BuildCatPawTrap(const eng::ContentValue& entry, eng::Transform* parent);
eng::GameObject* BuildHammerTrap(const eng::ContentValue& entry, eng::Transform* parent);
eng::GameObject* BuildPressTrap(const eng::ContentValue& entry, eng::Transform* parent);
eng::GameObject* BuildLaserTrap(const eng::ContentValue& entry, eng::Transform* parent);
eng::GameObject* BuildVolumeTrap(const eng::ContentValue& entry, eng::Transform* parent);
eng::GameObject* BuildBurnTrap(const eng::ContentValue& entry, eng::Transform* parent);
eng::GameObject* BuildCannonTrap(const eng::ContentValue& entry, eng::Transform* parent);
eng::GameObject* BuildCrabTrap(const eng::ContentValue& entry, eng::Transform* parent);
eng::GameObject* BuildTentacleTrap(const eng::ContentValue& entry, eng::Transform* parent);
eng::GameObject* BuildConveyorBelt(const eng::ContentValue& entry, eng::Transform* parent);
eng::GameObject* BuildPropActivator(const eng::ContentValue& entry, eng::Transform* parent);
