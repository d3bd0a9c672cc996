/*
 * Keeps two indices: currentStage, which the arrows move, and chosenStage, which the select button
 * copies from it and saves. SetCurrentStage goes the other way, dropping an unconfirmed browse by
 * copying chosenStage back and redrawing.
 */
#include "game/stages/StageSelection.h"

#include <algorithm>

#include "engine/platform/PlayerPrefs.h"
#include "game/core/GameLogic.h"

void StageSelection::Start() {
  if (rightBtn) clicks_.Add(rightBtn->onClick.Subscribe([this] { OnRightClick(); }));
  if (leftBtn) clicks_.Add(leftBtn->onClick.Subscribe([this] { OnLeftClick(); }));
  if (selectBtn) clicks_.Add(selectBtn->onClick.Subscribe([this] { OnSelectClick(); }));
}

// With two themes a step either way is the same: 0 becomes 1, and (1 + 1) % 2 returns to 0.
void StageSelection::OnLeftClick() { currentStage = (currentStage + 1) % 2; }

void StageSelection::OnRightClick() { currentStage = (currentStage + 1) % 2; }

void StageSelection::OnSelectClick() {
  if (mapMenuActive) mapMenuActive(false);
  if (GameLogic::Data().DebugBoolSettings()["LayoutSwitching"] || currentStage != chosenStage) {
    chosenStage = currentStage;
    eng::PlayerPrefs::SetInt(kChosenStageKey, chosenStage);
    eng::PlayerPrefs::Save();
  }
}

void StageSelection::SetCurrentStage() {
  if (currentStage == chosenStage) return;
  currentStage = chosenStage;
  const auto theme = static_cast<StageTheme>(currentStage);
  // A theme without an entry in stageSpr keeps the previous picture, while the title still
  // changes.
  if (eng::Image* img = stageImg.get())
    if (auto it = stageSpr.find(theme); it != stageSpr.end()) img->sprite = it->second.unlocked;
  if (eng::Text* txt = stageTxt.get()) {
    std::string name(EnumName(theme));
    std::replace(name.begin(), name.end(), '_', ' ');
    txt->text = name;
  }
}
