/*
 * Switches its object off at start when the debug flag asks.
 */
#include "game/match/ToggleMatchUI.h"

#include "engine/core/GameObject.h"
#include "game/core/GameLogic.h"

void ToggleMatchUI::Start() {
  if (GameLogic::Data().debugBoolSettings["DisableMatchUI"]) gameObject()->SetActive(false);
}
