#pragma once
/// The game's object layers. Their names reach the engine's layer table through RegisterLayerNames, which the
/// program calls at start (PhysicsWorld::NameToLayer and GetMask find them from then on).

namespace layer {
inline constexpr int kDefault = 0, kTransparentFX = 1, kIgnoreRaycast = 2, kWater = 4, kUI = 5, kRagdoll = 9,
                     kGround = 13, kCameraSample = 15, kStage = 18, kPodium = 22, kDeath = 23;
}

/// Names the layers above in the engine's layer table ("Default", "Ignore Raycast", "Ground", "Death", ...).
void RegisterLayerNames();
