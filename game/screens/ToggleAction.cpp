/*
 * Switches between two event lists; toggleOn names the list the next press fires, not the last
 * one.
 */
#include "game/screens/ToggleAction.h"

void ToggleAction::CallNextToggleableAction() {
  if (toggleOn)
    onEvents.Raise();
  else
    offEvents.Raise();
  toggleOn = !toggleOn;
}

void ToggleAction::SetNextState(bool next) { toggleOn = !next; }

void ToggleAction::CallOffActionIfOn() {
  if (toggleOn) return;
  offEvents.Raise();
  toggleOn = true;
}
