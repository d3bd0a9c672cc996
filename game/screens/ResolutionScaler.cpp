/*
 * Picks the table entry for the current or forced aspect ratio and applies its scale.
 */
#include "game/screens/ResolutionScaler.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Transform.h"
#include "engine/ui/RectTransform.h"

void ResolutionScaler::Scale() {
  auto* rect = gameObject()->GetComponent<eng::RectTransform>();
  if (!rect) eng::log::Warn("ResolutionScaler applied to GameObject without a RecTransform component");
  const AspectRatio ratio = forceRatio ? forcedRatio : ResolutionManager::CurrentAspectRatio();
  // The first matching entry wins; with no match the scale stays as it was.
  for (const ScaleByAspectRatio& s : scalesByRatio) {
    if (s.ratio != ratio) continue;
    const eng::Vec2 v = isPortrait ? s.portraitScale : s.scale;
    eng::Transform* t = transform();
    // Only x and y come from the table.
    t->SetLocalScale({v.x, v.y, t->localScale().z});
    return;
  }
}
