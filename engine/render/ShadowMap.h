#pragma once
/// Soft light-cast shadows: before a camera draws, the opaque meshes near it are drawn into a depth map seen from
/// the main directional light, and the lit shaders darken what that map hides from the light (a few filtered taps
/// for soft edges). The map covers only the floor in view (a slab of heights around the stage), is snapped to its
/// own texels so shadows stay still while the camera moves, and is turned off at the quality levels whose shadow
/// map size is 0 (the blob shadows stand in there).
#include <vector>

#include "engine/core/Math.h"
#include "engine/render/Mesh.h"

namespace eng {

class Camera;
class Renderer;
class Shader;

/// Where the light's depth map lies: world → light space (x, y across the map, z away from the light), the
/// covered box in light space, and world → shadow-map coordinates (0..1 in x, y and depth).
struct ShadowFit {
  bool valid = false;
  Mat4 lightView{1.0f};
  Vec3 min{0, 0, 0};
  Vec3 max{0, 0, 0};
  Mat4 worldToShadow{1.0f};
  /// World size of one map texel.
  float texelWorld = 0.0f;
  /// True when the world point's light-space x and y lie inside the map.
  bool CoversXY(const Vec3& world) const;
  /// Light-space position of a world point.
  Vec3 ToLight(const Vec3& world) const;
};

/// What the fit needs to know about the view.
struct ShadowView {
  Vec3 cameraPos{0, 0, 0};
  /// World directions of the view's four corner rays (any length).
  Vec3 corners[4];
  /// Unit direction from surfaces towards the light.
  Vec3 towardsLight{0, 1, 0};
  /// Heights of the floor that receives shadows (the slab the view's rays are cut to).
  float floorLow = -1.5f;
  float floorHigh = 3.5f;
  /// Farthest receiving point along a ray.
  float distance = 45.0f;
  int mapSize = 1024;
};

class ShadowMap {
 public:
  /// Map size of the quality level in use (0: light-cast shadows off).
  static int SizeForQuality();
  /// True while a camera is drawn with a light-cast shadow map (blob shadows step aside then).
  static bool activeForCamera();

  /// The light-space box over the floor in view, grown towards the light to hold every caster whose
  /// light-space footprint touches it; snapped to whole texels (size in steps of a metre) so it only moves
  /// in texel steps. `casters` are world bounds.
  static ShadowFit Fit(const ShadowView& view, const std::vector<Bounds>& casters);
  /// The view of `cam` with the main light (false when there is no light or the light is below the horizon).
  static bool ViewOf(const Camera& cam, ShadowView& out);
  /// Renderers that cast into the map for `cam`: enabled opaque meshes and skinned meshes of layers the camera
  /// draws (no GL needed), with their world bounds.
  static std::vector<Renderer*> Casters(const Camera& cam, std::vector<Bounds>* bounds = nullptr);

  /// Draws the depth map for `cam` when shadows are on and binds it for the lit shaders. GL only.
  static void BeginCamera(const Camera& cam);
  /// Ends the camera's use of the map.
  static void EndCamera();
  /// Sends the shadow uniforms to a lit shader that is in use (off when no map is active).
  static void Apply(Shader& s);
  /// The fit used by the camera being drawn (invalid when none).
  static const ShadowFit& currentFit();

  /// Receiving slab of the stage (world heights); the game sets it from its floor.
  static float floorLow;
  static float floorHigh;
  /// World width of the soft edge of a shadow.
  static float softness;
};

}  // namespace eng
