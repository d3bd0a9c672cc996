#pragma once
/// Draws a sprite as a world-space quad in the object's xy plane, or always facing the camera (billboard).
#include <memory>

#include "engine/render/QuadBatch.h"
#include "engine/render/Renderer.h"
#include "engine/render/Sprite.h"

namespace eng {

class SpriteRenderer : public Renderer {
 public:
  SpriteRenderer();
  std::shared_ptr<Sprite> sprite;
  Color color = Color(1, 1, 1, 1);
  bool flipX = false;
  bool flipY = false;
  bool billboard = false;

  /// The four world corners (bottom-left, bottom-right, top-right, top-left) for a camera basis.
  void Corners(const Vec3& camRight, const Vec3& camUp, Vec3 (&out)[4]) const;
  void Draw(const DrawContext& ctx) override;

 private:
  QuadBatch batch_;
};

}  // namespace eng
