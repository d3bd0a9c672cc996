#pragma once
/// The arena's crowd: rows of cheering spectators on stands around the arena, culled by a CrowdOcclusion. Built
/// from a stage hazard entry of type "Crowd": "at" ([x, y, z], the arena's centre; the origin by default),
/// "radius" (distance of the first row, 16), "count" (spectators per row, 24), "rows" (2).
#include "engine/platform/Content.h"

namespace eng {
class GameObject;
class Transform;
}  // namespace eng

/// Builds the crowd under `parent`; returns the object carrying the CrowdOcclusion.
eng::GameObject* BuildArenaCrowd(const eng::ContentValue& entry, eng::Transform* parent);
