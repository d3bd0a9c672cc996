#pragma once
/// The registry of stage hazards by type name: a stage entry {"type": ..., ...} becomes scene objects through the
/// builder registered for its type. The trap components register themselves here; the stage builder calls
/// BuildHazard for every hazard entry of a layout.
#include <functional>
#include <string>
#include <vector>

#include "engine/platform/Content.h"

namespace eng {
class GameObject;
class Transform;
}  // namespace eng

/// Builds one hazard from its content entry under `parent` (the stage root); returns its root object.
using HazardBuilder = std::function<eng::GameObject*(const eng::ContentValue& entry, eng::Transform* parent)>;

/// Registers (or replaces) the builder of a hazard type.
void RegisterHazard(const std::string& type, HazardBuilder builder);
/// Builds a hazard of `type`; an unknown type logs a warning once per type and builds nothing (nullptr).
eng::GameObject* BuildHazard(const std::string& type, const eng::ContentValue& entry, eng::Transform* parent);
/// Whether a builder is registered for `type`.
bool HasHazard(const std::string& type);
/// The registered type names, sorted.
std::vector<std::string> RegisteredHazards();
/// Removes a registration (tests use it to restore the registry).
void UnregisterHazard(const std::string& type);
