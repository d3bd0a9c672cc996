#pragma once
/// Procedural meshes for the toy look: boxes, rounded boxes, spheres, capsules, cylinders, cones, planes, quads,
/// and a capsule weighted to a chain of bones for soft characters. All centred on the origin, y up.
#include <memory>

#include "engine/render/Mesh.h"

namespace eng::meshes {

std::shared_ptr<Mesh> Box(const Vec3& size = Vec3(1));
/// A box whose edges and corners are rounded with `radius` (clamped to half the smallest side).
std::shared_ptr<Mesh> RoundedBox(const Vec3& size, float radius, int segments = 4);
std::shared_ptr<Mesh> Sphere(float radius = 0.5f, int segments = 24, int rings = 16);
/// Total height `height` along y, caps included (raised to 2·radius when smaller).
std::shared_ptr<Mesh> Capsule(float radius = 0.5f, float height = 2.0f, int segments = 24, int rings = 8);
std::shared_ptr<Mesh> Cylinder(float radius = 0.5f, float height = 1.0f, int segments = 24);
std::shared_ptr<Mesh> Cone(float radius = 0.5f, float height = 1.0f, int segments = 24);
/// Horizontal plane facing +y, `subdivisions` quads per side.
std::shared_ptr<Mesh> Plane(float width = 10, float depth = 10, int subdivisions = 1);
/// Vertical quad in the xy plane facing -z (towards a camera looking along +z).
std::shared_ptr<Mesh> Quad(float width = 1, float height = 1);
/// A capsule like Capsule() whose vertices are weighted to `bones` bones (clamped to 1–8) spaced evenly along
/// y from bottom to top; bone b sits at SkinnedCapsuleBoneHeight(height, bones, b).
std::shared_ptr<Mesh> SkinnedCapsule(float radius, float height, int bones, int segments = 24, int rings = 10);
float SkinnedCapsuleBoneHeight(float height, int bones, int bone);

}  // namespace eng::meshes
