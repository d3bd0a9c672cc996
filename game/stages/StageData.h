#pragma once
/// Stage content: the authored layouts of every theme (content/stages/*.json) as checked records, the stage
/// settings asset `Stages` with its templates, and the components at the root of a spawned stage.
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Engine.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "engine/platform/Content.h"
#include "game/core/Enums.h"

namespace eng {
class NavMeshSurface;
class Transform;
}  // namespace eng

/// The primitive a stage piece is built from.
enum class PieceShape : std::int32_t { Box = 0, RoundedBox = 1, Cylinder = 2, Ramp = 3, Sphere = 4, Cone = 5 };

/// Which props show in which loop (the prop activator's rule).
struct PropActivation {
  std::string activationType = "AlwaysOn";  ///< "Alternate", "LoopBased" or "AlwaysOn"
  std::vector<int> groupIds;                ///< layout groups (1 to 4) of an Alternate prop
  int loopsToActivate = 0;                  ///< loops needed by a LoopBased prop
  /// The content entry, handed to the hazard builder "PropActivator".
  std::optional<eng::ContentValue> entry;
};

/// One floor piece or prop: a rounded primitive in one colour, with a static collider when it is solid.
struct StagePiece {
  std::string name;
  PieceShape shape = PieceShape::RoundedBox;
  eng::Vec3 position{0};  ///< centre, in the stage's space
  eng::Vec3 size{1};      ///< full extent; cylinders and cones: x is the diameter, y the height
  eng::Vec3 euler{0};     ///< rotation in degrees (z, then x, then y)
  float round = 0.2f;     ///< corner radius of rounded boxes
  eng::Color color{1, 1, 1, 1};
  bool solid = true;   ///< has a static collider
  bool floor = false;  ///< walkable ground (layer 13) rather than an obstacle (layer 18)
  bool glow = false;   ///< drawn with the emissive swatch material
  std::string art;     ///< drawn art of its own instead of the swatch: "" or "burner" (a stove burner's rings)
  /// Height the drawn mesh is raised by, the collider staying where it is: keeps a surface from lying in the
  /// same plane as a neighbour's (which flickers), by far less than anything a character would notice.
  float lift = 0.0f;
  std::optional<PropActivation> activation;
};

/// A kill volume: the void below the stage, or a liquid pool with its surface height.
struct StageKillZone {
  std::string name;
  KillEffect effect = KillEffect::fall;
  eng::Vec3 position{0};
  eng::Vec3 size{1};
  std::optional<float> spawnHeight;  ///< liquid surface height (required for water and acid)
  bool showSurface = true;           ///< draws the liquid surface
};

/// The extras of the tutorial stage.
struct TutorialLayout {
  eng::Vec3 aiSpawnParent{0};            ///< the point the tutorial bots' spawn points orbit
  std::vector<eng::Vec3> aiSpawnPoints;  ///< relative to aiSpawnParent
  eng::Vec3 finalSpawnPoint{0};          ///< the boss's spawn point
  eng::Vec3 spotlightPosition{0, 6, 0};  ///< where the boss-entrance spotlight hangs
  eng::Color spotlightColor{1, 0.95f, 0.7f, 0.35f};
  eng::Vec3 attackZonePosition{0};  ///< the "TutorialAttackZone" volume
  eng::Vec3 attackZoneSize{4, 2, 4};
};

/// One authored layout of a theme.
struct StageLayout {
  std::string name;  ///< name of the layout template's scene object (the level order's stageName)
  StageTheme theme = StageTheme::Kitchen;
  std::string file;  ///< content file it came from
  /// Keeps the file's document alive for the content entries held below (hazards, prop activators).
  std::shared_ptr<const eng::ContentFile> source;
  std::vector<float> altRotation;
  std::vector<StagePiece> pieces;  ///< floor and props
  std::vector<eng::Vec3> spawnPoints;
  std::vector<eng::Vec3> puSpawnPoints;
  std::vector<StageKillZone> killZones;
  std::vector<eng::ContentValue> hazards;  ///< {type, ...} entries for BuildHazard
  std::optional<TutorialLayout> tutorial;
  eng::Color voidColor{0.5f, 0.7f, 0.9f, 1};  ///< background behind the stage
};

/// A stage template: builds its layout as an inactive-free object hierarchy under a new root.
struct StageTemplate {
  std::shared_ptr<const StageLayout> layout;
  const std::string& name() const { return layout->name; }
  StageTheme theme() const { return layout->theme; }
  /// The template as an engine prefab (for Instantiate).
  eng::Prefab prefab() const;
  explicit operator bool() const { return layout != nullptr; }
};

/// The layouts of one theme, in authored order.
struct stageData {
  std::vector<StageTemplate> layOuts;
};

/// Map from theme to its layouts, kept in authored order.
using StagesByTheme = std::vector<std::pair<StageTheme, stageData>>;

/// Limits the loader checks stages against.
struct StageRules {
  int minRegularSpawnPoints = 10;  ///< largest regular "PlayerAmount"
  int minArenaSpawnPoints = 20;    ///< largest arena character count
  int minTutorialSpawnPoints = 1;
  int minAltRotations = 4;  ///< regular layouts need one yaw per layout group
};

/// The stage settings asset: the regular themes with their layouts, the tutorial and the arena stages.
class Stages {
 public:
  /// The tutorial stage.
  StageTemplate oBStage;
  /// The arena stage in use (replaceable at run time).
  StageTemplate ArenaStage;
  /// Theme → layouts, in authored order.
  StagesByTheme stages;
  /// The arena variants by name: "default", "small", "medium", "big".
  std::map<std::string, StageTemplate> arenaVariants;

  const StagesByTheme& StageLayouts() const { return stages; }
  const StageTemplate& OBStage() const { return oBStage; }
  /// Replaces the arena stage (the arena-size experiment calls it).
  void SetArenaStage(const StageTemplate& newArena) { ArenaStage = newArena; }
  /// The arena variant of that name; nullptr when there is none.
  const StageTemplate* ArenaVariant(const std::string& variant) const;
  /// The first layout of `theme` named `name`; nullptr when there is none.
  const StageTemplate* FindLayout(StageTheme theme, const std::string& name) const;
  /// Every template: regular layouts, then the tutorial, then the arena variants.
  std::vector<StageTemplate> AllTemplates() const;

  /// The process-wide asset, loaded from content/stages/stages.json on first use (changes such as
  /// SetArenaStage last for the rest of the run).
  static std::shared_ptr<Stages> Shared();
  /// Drops the shared asset so the next Shared() loads it again.
  static void ResetShared();
};

/// Parses and checks one stage file (a theme with its layouts); throws ContentError naming file and entry.
std::vector<std::shared_ptr<const StageLayout>> ParseStageFile(const eng::ContentFile& file, const StageRules& rules,
                                                               bool regular);
/// Loads the index content/stages/stages.json and every file it names; throws ContentError on any fault.
std::shared_ptr<Stages> LoadStages(const StageRules& rules = {});
/// Loads from an index file already parsed (tests); stage files are loaded by `load` by name.
std::shared_ptr<Stages> LoadStages(const eng::ContentFile& index,
                                   const std::function<eng::ContentFile(const std::string&)>& load,
                                   const StageRules& rules);

/// The component at the root of every spawned stage.
class StageReferences : public eng::Component {
 public:
  /// The stage's theme; chooses the scene light.
  StageTheme theme = StageTheme::Kitchen;
  /// Yaw in degrees per layout group; entry layoutIndex - 1 is used.
  std::vector<float> altRotation;
  /// Character spawn points.
  std::vector<eng::Ref<eng::Transform>> spawnPoints;
  /// Power-up spawn points.
  std::vector<eng::Ref<eng::Transform>> puSpawnPoints;
  /// The navigation-mesh surface builder on the same object, built once the stage has spawned.
  eng::Ref<eng::NavMeshSurface> navMeshSurface;
  /// The layout it was built from.
  std::shared_ptr<const StageLayout> layout;
};

/// The tutorial extras on the tutorial stage's root.
class OBStageRefs : public eng::Component {
 public:
  /// Spawn points of the tutorial's bots (children of one orbit parent).
  std::vector<eng::Ref<eng::Transform>> aiSpawnPoints;
  /// Spawn point of the tutorial boss.
  eng::Ref<eng::Transform> finalSpawnPoint;
  /// Switched on during the boss's entrance (inactive until then).
  eng::Ref<eng::GameObject> spotlight;
};
