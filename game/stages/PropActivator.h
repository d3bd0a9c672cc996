#pragma once
/// Shows or hides a stage prop once, when the stage is built, by the current level's layout group or loop.
#include <cstdint>
#include <optional>
#include <vector>

#include "engine/core/Component.h"

enum class PropActivationType : std::int32_t { Alternate = 0, LoopBased = 1, AlwaysOn = 2 };

class PropActivator : public eng::Component {
 public:
  PropActivationType activationType = PropActivationType::AlwaysOn;
  /// Layout groups (1 to 4) in which an Alternate prop is shown.
  std::vector<int> groupIds;
  /// Loops needed before a LoopBased prop is shown.
  int loopsToActivate = 0;

  /// Applies the rule with the match manager's layout index and the persisted loops.
  void Awake() override;

  /// Whether the prop shows for `layoutIndex` and `loops`; empty for AlwaysOn (left as authored).
  static std::optional<bool> Rule(PropActivationType type, const std::vector<int>& groupIds, int loopsToActivate,
                                  int layoutIndex, int loops);
  /// Applies the rule to this object with the given progress.
  void Apply(int layoutIndex, int loops);
  /// Applies the rule with the match manager's layout index (or the persisted layout group when there is no
  /// manager) and the persisted loops.
  void ApplyProgress();
};
