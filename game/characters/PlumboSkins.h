#pragma once
/// The skin table: every PlumboType with its look as authored in content/skins.json (colours, face, accessories
/// on bones, unlock requirement) and the rig template built from it.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Engine.h"

namespace eng {
class AnimatorController;
}
#include "engine/core/Math.h"
#include "engine/platform/Content.h"
#include "game/characters/PlumboRefs.h"
#include "game/core/Enums.h"

/// One primitive shape worn on a bone of the rig.
struct SkinAccessory {
  enum class Shape { Box, RoundedBox, Sphere, Capsule, Cylinder, Cone };
  /// Readable name of the part ("fin", "peel", "crown", ...).
  std::string name;
  Shape shape = Shape::Box;
  /// Bone the part hangs on: "Body", "Head", "ArmL", "ArmR", "LegL", "LegR".
  std::string bone = "Head";
  eng::Vec3 position{0};
  /// Euler angles in degrees.
  eng::Vec3 rotation{0};
  /// Size of the shape (box sides; sphere, capsule, cylinder and cone use x as diameter and y as height).
  eng::Vec3 size{0.2f};
  eng::Color color;
};

/// The authored look of one skin.
struct SkinLook {
  PlumboType type = PlumboType::Plumbo;
  std::string displayName;
  eng::Color bodyColor;
  eng::Color bellyColor;
  /// Body texture pattern: "plain", "belly", "stripes", "spots" or "swirl".
  std::string pattern = "belly";
  bool hasMouth = true;
  bool hasBrow = false;
  UnlockInfo unlock;
  ::UnlockType unlockType = ::UnlockType::LevelsWon;
  std::vector<SkinAccessory> accessories;
};

class PlumboSkins {
 public:
  /// Rig template per skin; an entry for every skin.
  std::map<PlumboType, eng::Prefab> PlumboByType;
  /// The authored looks the templates build.
  std::map<PlumboType, SkinLook> looks;

  /// Reads a skin table: an object {"skins": [...]} with one entry per PlumboType. Faults are ContentErrors that
  /// name the file and the entry.
  static std::shared_ptr<PlumboSkins> Load(const eng::ContentValue& root);
  /// The table of content/skins.json, loaded once per process.
  static std::shared_ptr<PlumboSkins> Default();

  /// The rig template of `type` (a ContentError when the table has none).
  const eng::Prefab& TemplateOf(PlumboType type) const;
  const SkinLook& LookOf(PlumboType type) const;

  /// The characters' animator controller: state "Movement" (idle to run on "Blend", speed "SpeedMult"), "Attack",
  /// "FrontHit", "BackHit", "Drown" and the dances "Win_1" to "Win_5", each entered by the trigger of its name.
  static std::shared_ptr<eng::AnimatorController> CharacterController();
  /// Builds the rig of `look` (used by the templates).
  static eng::GameObject* BuildRig(const SkinLook& look);
};
