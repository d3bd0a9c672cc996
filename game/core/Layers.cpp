/*
 * Hands the engine's layer table one name for each game layer index, in a single pass over a local
 * list.
 */
#include "game/core/Layers.h"

#include <utility>

#include "engine/physics/LayerTable.h"

void RegisterLayerNames() {
  // The list is separate from the constants, so a new layer needs a row here as well to get its
  // name. The strings are the lookup keys, spaces included: "Ignore Raycast" is not
  // "IgnoreRaycast".
  const std::pair<int, const char*> names[] = {{layer::kDefault, "Default"},
                                               {layer::kTransparentFX, "TransparentFX"},
                                               {layer::kIgnoreRaycast, "Ignore Raycast"},
                                               {layer::kWater, "Water"},
                                               {layer::kUI, "UI"},
                                               {layer::kRagdoll, "Ragdoll"},
                                               {layer::kGround, "Ground"},
                                               {layer::kCameraSample, "CameraSample"},
                                               {layer::kStage, "Stage"},
                                               {layer::kPodium, "Podium"},
                                               {layer::kDeath, "Death"}};
  for (auto [index, name] : names) eng::LayerTable::SetName(index, name);
}
