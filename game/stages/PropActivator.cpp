/*
 * Decides from the level progress whether a stage prop is active. ApplyProgress gathers the layout
 * index and loop count, Rule turns them into yes, no or no answer, and Apply touches the object
 * only when there is an answer.
 */
#include "game/stages/PropActivator.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "game/core/DataHolder.h"
#include "game/core/MatchServices.h"

std::optional<bool> PropActivator::Rule(PropActivationType type, const std::vector<int>& groupIds, int loopsToActivate,
                                        int layoutIndex, int loops) {
  switch (type) {
    case PropActivationType::Alternate:
      return std::find(groupIds.begin(), groupIds.end(), layoutIndex) != groupIds.end();
    case PropActivationType::LoopBased:
      return loops >= loopsToActivate;
    case PropActivationType::AlwaysOn:
      break;
  }
  return std::nullopt;
}

void PropActivator::Apply(int layoutIndex, int loops) {
  const std::optional<bool> show = Rule(activationType, groupIds, loopsToActivate, layoutIndex, loops);
  if (show) gameObject()->SetActive(*show);
}

void PropActivator::Awake() { ApplyProgress(); }

void PropActivator::ApplyProgress() {
  if (activationType == PropActivationType::AlwaysOn) return;
  MatchServices* gm = MatchServices::current.get();
  DataHolder* data = DataHolder::Instance.get();
  // With neither a manager nor a data holder, the prop is judged as layout 1 at loop 0.
  const int layoutIndex = gm ? gm->GetLayoutIndex() : (data ? data->LayoutGroupIndex.value : 1);
  const int loops = data ? data->Loops.value : 0;
  Apply(layoutIndex, loops);
}
