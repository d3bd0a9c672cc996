/*
 * Swaps an icon's sprite; the flag changes even without an image.
 */
#include "game/screens/PlumboMatchView.h"

void PlumboMatchView::SetStateSprite(bool dead) {
  if (eng::Image* img = stateImage.get()) img->sprite = dead ? deadSprite : aliveSprite;
  currentValue = dead;
}
