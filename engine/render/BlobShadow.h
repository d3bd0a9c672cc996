#pragma once
/// A dark soft disc on the ground under its object, fading as the object rises; the cheap toy-like shadow.
#include "engine/render/QuadBatch.h"
#include "engine/render/Renderer.h"

namespace eng {

class BlobShadow : public Renderer {
 public:
  BlobShadow();
  float radius = 0.5f;
  float opacity = 0.45f;
  /// Height above the ground at which the shadow has faded out.
  float fadeHeight = 6.0f;
  Vec3 sortPoint() const override;
  void Draw(const DrawContext& ctx) override;

 private:
  QuadBatch batch_;
};

}  // namespace eng
