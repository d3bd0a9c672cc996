#pragma once
/// The characters' procedural clips, for a soft, limb-light character (a sausage with stubby arms and legs) and for
/// interface pops. Bones: "Body", "Head", "ArmL", "ArmR", "LegL", "LegR"; "Bounce" moves the animator's own
/// object. A rig without some of these bones simply does not move them.
#include "engine/anim/AnimClipLibrary.h"

/// Registers "Idle", "Run", "Swing", "HitFront", "HitBack", "Drown", "Fall", "Dance1" to "Dance5", "Spin" and
/// "Bounce".
void RegisterCharacterClips(eng::AnimClipLibrary& lib);
