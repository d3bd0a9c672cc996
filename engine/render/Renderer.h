#pragma once
/// Base of everything the cameras draw (meshes, skinned meshes, sprites, text, particles): materials shared by
/// reference, a render queue, layer culling and the motion wobble.
#include <memory>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/render/Material.h"

namespace eng {

class Camera;
struct ViewFrustum;

/// Per-camera state handed to renderers while drawing.
struct DrawContext {
  Camera* camera = nullptr;
  Mat4 view{1.0f};
  Mat4 projection{1.0f};
  Mat4 viewProj{1.0f};
  Vec3 cameraPos{0, 0, 0};
  Vec3 cameraRight{1, 0, 0};
  Vec3 cameraUp{0, 1, 0};
  Vec3 cameraForward{0, 0, 1};
  float time = 0;
  bool fog = true;
  /// Applies `m` and the frame uniforms (camera, light, fog); false when its shader is unusable.
  bool Prepare(const Material& m) const;
};

class Renderer : public Component {
 public:
  /// Enabled renderers in creation order.
  static const std::vector<Renderer*>& all();
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

  /// The first shared material (nullptr when none).
  const std::shared_ptr<Material>& sharedMaterial() const;
  void SetSharedMaterial(std::shared_ptr<Material> m);
  const std::vector<std::shared_ptr<Material>>& sharedMaterials() const { return materials_; }
  void SetSharedMaterials(std::vector<std::shared_ptr<Material>> ms) { materials_ = std::move(ms); }
  /// A private copy of the first material, made on first call (later changes touch this renderer only).
  std::shared_ptr<Material> material();

  /// Skips drawing without disabling the component.
  bool forceHidden = false;
  /// Drawn into the light's shadow map (floors that only receive shadows turn it off).
  bool castShadows = true;
  /// World motion that bends the top of the mesh back (soft-body look); 0 amount turns it off.
  Vec3 wobbleMotion{0, 0, 0};
  float wobbleAmount = 0.0f;

  int renderQueue() const;
  /// World-space point used to sort transparent draws.
  virtual Vec3 sortPoint() const;
  /// False when this renderer surely draws nothing inside `frustum` (the camera skips it); true when unsure.
  virtual bool InView(const ViewFrustum& frustum) const;
  /// Draws for one camera. GL only; called by the render system.
  virtual void Draw(const DrawContext& ctx) = 0;
  /// Sends the motion wobble of this renderer (nothing when it has none); also used by the shadow pass.
  void SetWobbleUniforms(Shader& s, float bottomY, float height, float time) const;

 protected:
  std::vector<std::shared_ptr<Material>> materials_;
  bool instanced_ = false;
};

}  // namespace eng
