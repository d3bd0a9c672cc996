#pragma once
/// The stage controller of the game scene: builds the regular level order over the themes' layouts, loads the
/// persisted progress, spawns the chosen stage (regular, tutorial or arena) with its theme's lights, and moves
/// the progress forward when a match is won.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Ref.h"
#include "engine/render/Light.h"
#include "game/core/Enums.h"
#include "game/stages/LevelOrder.h"
#include "game/stages/StageData.h"

class LightSettingController;

/// One scene light per theme.
using LightsByTheme = std::map<StageTheme, eng::Ref<eng::Light>>;

/// What the stage choice depends on outside the controller.
struct StageContext {
  bool tutorialCleared = true;  ///< OnBoardingController::ClearedOB()
  GameMode gameMode = GameMode::Regular;
  bool useLightColors = true;  ///< the match manager's lighting switch
};

class StageController : public eng::Component {
 public:
  /// The stage settings asset.
  std::shared_ptr<Stages> themes;
  /// The scene light of each theme.
  LightsByTheme lights;
  /// The level order, built at Init.
  std::vector<StageInformation> stageData;
  /// Regular levels won so far ("DifficultyFactor").
  int stagesCleared = 0;
  /// Layout group 1 to 4 ("LayoutGroupIndex").
  int layoutIndex = 1;
  /// Position in the level order from 0 ("CurrentStage").
  int stageIndex = 0;
  /// Completed passes through the level order ("Loops").
  int loops = 0;
  /// The chosen entry, for readers outside (the level title).
  static inline StageInformation SelStageData;
  /// Length of the level order.
  static inline int StageCount = 0;
  /// The chosen entry.
  StageInformation selStageData;
  /// The template that is spawned.
  StageTemplate selectedStage;
  /// The spawned stage.
  eng::Ref<eng::GameObject> selStageInstance;
  /// The light setting applier on the same object.
  eng::Ref<LightSettingController> lightSettingController;

  /// First frame of the game scene: the level order, the progress, the choice of stage and its spawn. Reads the
  /// tutorial state, the game mode and the lighting switch from their owners.
  void Init();
  /// The same with the outside state given.
  void Init(const StageContext& context);
  /// The StageReferences of the spawned stage (nullptr before a spawn).
  StageReferences* StageRefs() const;
  /// The local player won a regular match.
  void ProgressToNextStage();
  /// The local player won an arena match.
  void ArenaLevelCompleted();
  /// Tweens the Kitchen light's intensity from `fromIntensity` to `toIntensity` over 0.5 s.
  void SetLightForTutorial(float fromIntensity, float toIntensity);
  /// The chosen entry.
  StageInformation GetSelectedStageInfo() const { return selStageData; }
  /// Writes the four persisted variables (flushed at once).
  void Save();
  /// Reads the four persisted variables.
  void Load();
  /// Loops + 1, saved.
  void CompleteALoop();
  /// DifficultyFactor + 1, saved.
  void ClearStage();

  /// The progress as one record.
  LevelProgress progress() const { return {stageIndex, loops, stagesCleared, layoutIndex}; }

  // The steps of Init and the spawns, public for the scene tests.
  /// Builds the interleaved level order and StageCount.
  void BuildLevelOrder();
  /// Picks selStageData and selectedStage from stageIndex.
  void SelectStage();
  /// Spawns selectedStage turned by the layout group's yaw.
  void SpawnRegularStage(bool useLightColors);
  /// Spawns the tutorial or arena template turned by 90°, with the Garden light setting.
  void SpawnSpecialStage(const StageTemplate& stage, bool useLightColors);
  /// Makes exactly the theme's light active.
  void SwitchThemeLights(StageTheme theme);

 private:
  eng::GameObject* Spawn(const StageTemplate& stage, float yaw);
  int CheckedLayoutIndex(const StageTemplate& stage) const;
  /// The tutorial state: read live after Init(), else the one given to Init(context).
  bool TutorialCleared() const;

  StageContext context_;
  bool liveContext_ = false;
};

/// Builds the stage controller's object under `parent`: the controller, its LightSettingController and one
/// directional light per theme (from content/stage_lights.json), with the shared stage asset.
eng::GameObject* BuildStageController(eng::Transform* parent);
