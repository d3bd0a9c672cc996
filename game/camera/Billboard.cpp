/*
 * Runs in LateUpdate to face the position reached this frame.
 */
#include "game/camera/Billboard.h"

#include "engine/core/Transform.h"

void Billboard::LateUpdate() {
  if (player) transform()->LookAt(player->transform()->position(), eng::vec3::up);
}
