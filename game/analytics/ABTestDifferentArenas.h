#pragma once
/// The arena-size experiment's handler: the arena stage, the arena difficulty table and the arena character
/// count of the group, applied in memory for the rest of the run.
#include <memory>
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "game/analytics/ABTestController.h"
#include "game/core/ArenaDifficulty.h"
#include "game/stages/StageData.h"

class ABTestDifferentArenas : public eng::Component {
 public:
  /// The first one created; it survives scene loads.
  static inline eng::Ref<ABTestDifferentArenas> Instance;

  /// The stage list whose arena stage is replaced (the shared asset when not set).
  std::shared_ptr<Stages> stagesRef;
  // The arena stages of the four rows (taken from the stage list's "default", "small", "medium" and "big"
  // arena variants when not set).
  StageTemplate defaultArena, smallArena, mediumArena, bigArena;
  // Their difficulty tables (the difficulty file's tables of the same names when not set).
  ArenaDifficulty defaultDiff, smallDiff, mediumDiff, bigDiff;

  /// Becomes Instance when there is none, survives scene loads and takes the "V1.3.0_ArenaSize" answers.
  void Awake() override;
  void OnDestroy() override;

  /// "V1.3.0_SmallArenaB" / "V1.3.0_MediumArenaC" / "V1.3.0_BigArenaD": that arena, its difficulty and its
  /// "PlayerAmountArena"; "V1.3.0_defaultA", "Control", none or anything else: the default arena and difficulty.
  void HandleResponse(const ABGroup& result);
  /// The debug menu's choice: 1 small, 2 medium, 3 big, anything else default.
  void ForceArenaStage(int stageNum);

 private:
  enum class Row { Default, Small, Medium, Big };
  void Apply(Row row);
  /// Fills unset stages and tables from the shared assets.
  void Resolve();
};
