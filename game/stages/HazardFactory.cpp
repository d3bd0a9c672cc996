/*
 * Maps hazard type names to builder functions and runs the matching one for a stage entry. The
 * registry and the set of types already warned about last for the whole process. Registering or
 * removing a type also forgets its warning, so a later miss is logged again.
 */
#include "game/stages/HazardFactory.h"

#include <map>
#include <set>

#include "engine/core/Log.h"

namespace {

// A function-local static is created on first use, so registrations made during static
// initialisation in other source files find a ready map.
std::map<std::string, HazardBuilder>& Registry() {
  static std::map<std::string, HazardBuilder> builders;
  return builders;
}

std::set<std::string>& Warned() {
  static std::set<std::string> warned;
  return warned;
}

}  // namespace

void RegisterHazard(const std::string& type, HazardBuilder builder) {
  Registry()[type] = std::move(builder);
  Warned().erase(type);
}

eng::GameObject* BuildHazard(const std::string& type, const eng::ContentValue& entry, eng::Transform* parent) {
  auto it = Registry().find(type);
  // An empty function counts as unknown, since calling it would throw.
  if (it == Registry().end() || !it->second) {
    if (Warned().insert(type).second)
      eng::log::Warn("stages: no builder for hazard type '{}' ({}: {}); it is left out", type, entry.file(),
                     entry.path());
    return nullptr;
  }
  return it->second(entry, parent);
}

bool HasHazard(const std::string& type) { return Registry().count(type) > 0; }

std::vector<std::string> RegisteredHazards() {
  std::vector<std::string> out;
  // std::map iterates in key order, which is what sorts the names.
  for (const auto& [name, builder] : Registry()) out.push_back(name);
  return out;
}

void UnregisterHazard(const std::string& type) {
  Registry().erase(type);
  Warned().erase(type);
}
