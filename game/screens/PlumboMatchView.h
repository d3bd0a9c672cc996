#pragma once
/// One player icon of the match display's row: shows an alive or a dead sprite.
#include <memory>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/render/Sprite.h"
#include "engine/ui/Image.h"

class PlumboMatchView : public eng::Component {
 public:
  eng::Ref<eng::Image> stateImage;
  std::shared_ptr<eng::Sprite> aliveSprite;
  std::shared_ptr<eng::Sprite> deadSprite;
  /// True once the icon shows the dead sprite.
  bool currentValue = false;

  /// Shows the dead or the alive sprite and remembers which.
  void SetStateSprite(bool dead);
};
