#pragma once
/// Turns a stage layout into scene objects: meshes drawn with the shared stage materials, static colliders on the
/// ground and stage layers, kill zones, liquid surfaces, hazards, spawn points, and the navigation-mesh surface.
#include <memory>
#include <vector>

#include "engine/core/Math.h"
#include "engine/render/Mesh.h"
#include "game/stages/StageData.h"

namespace eng {
class GameObject;
class Transform;
}  // namespace eng

/// Builds the whole stage under a new root named after the layout (StageReferences, OBStageRefs for the tutorial,
/// NavMeshSurface on the root); the navigation mesh itself is built by the caller once the stage is placed.
eng::GameObject* BuildStage(const std::shared_ptr<const StageLayout>& layout, eng::Transform* parent = nullptr);

/// The mesh of one piece (in its local space) with the piece's colour in its vertices.
std::shared_ptr<eng::Mesh> PieceMesh(const StagePiece& piece);
/// A wedge of full size `size` rising from -z (height 0) to +z (full height), centred on the origin.
std::shared_ptr<eng::Mesh> RampMesh(const eng::Vec3& size);

/// Layers stage geometry is put on. The floors are the surfaces the camera looks at: the guiding arrows sample
/// them along the camera's view axis.
inline constexpr int kStageFloorLayer = 15;  // layer::kCameraSample
inline constexpr int kStagePropLayer = 18;   // layer::kStage
