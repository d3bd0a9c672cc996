/*
 * Draws a frame from the known cameras and renderers. Render orders the cameras, RenderCamera sets
 * up the target and GL state for one of them and draws what Collect picked and sorted; then the
 * after-cameras hook runs and the overlays go on top. The hook is shared by the whole process,
 * while the overlay list belongs to one instance. WritePng stands apart and saves a pixel buffer
 * as an image.
 */
#include "engine/render/RenderSystem.h"

#include <epoxy/gl.h>
#include <stb/stb_image_write.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Transform.h"
#include "engine/render/Camera.h"
#include "engine/render/QuadBatch.h"
#include "engine/render/RenderStats.h"
#include "engine/render/Screen.h"
#include "engine/render/ShadowMap.h"
#include "engine/render/ViewFrustum.h"

namespace eng {
namespace {
RenderSystem* gInstance = nullptr;
std::function<void()>& AfterCameras() {
  static std::function<void()> fn;
  return fn;
}
}  // namespace

void RenderSystem::SetAfterCameras(std::function<void()> fn) { AfterCameras() = std::move(fn); }

RenderSystem::RenderSystem() { gInstance = this; }
RenderSystem::~RenderSystem() {
  // If a newer system has already taken over the pointer, destroying the older one must not clear
  // it.
  if (gInstance == this) gInstance = nullptr;
}
RenderSystem* RenderSystem::Instance() { return gInstance; }

void RenderSystem::AddOverlay(RenderOverlay* o) {
  // Adding the same overlay twice keeps one entry, so it is drawn once per frame. The list does
  // not own its overlays.
  if (std::find(overlays_.begin(), overlays_.end(), o) == overlays_.end()) overlays_.push_back(o);
}
void RenderSystem::RemoveOverlay(RenderOverlay* o) {
  overlays_.erase(std::remove(overlays_.begin(), overlays_.end(), o), overlays_.end());
}

std::vector<Renderer*> RenderSystem::Collect(const Camera& cam) const {
  struct Item {
    Renderer* r;
    int queue;
    float depth;
  };
  // Queue and depth are worked out once per renderer here, so the sort compares stored numbers
  // instead of repeating the matrix product.
  std::vector<Item> items;
  const Mat4 w2c = cam.worldToCameraMatrix();
  // Meshes wholly outside the view volume cost a software rasteriser a whole draw for nothing.
  const ViewFrustum frustum = ViewFrustum::FromViewProjection(cam.projectionMatrix() * cam.viewMatrix());
  for (Renderer* r : Renderer::all()) {
    if (r->forceHidden || !r->isActiveAndEnabled()) continue;
    // The mask has one bit per layer: a renderer on layer 3 is drawn only if bit 3 (value 8) is
    // set.
    if (!(cam.cullingMask & (1u << r->gameObject()->layer()))) continue;
    if (!r->InView(frustum)) continue;
    const float z = (w2c * Vec4(r->sortPoint(), 1.0f)).z;
    items.push_back({r, r->renderQueue(), z});
  }
  // Queue decides first, then depth: at queue 2000 depths 5 and 9 draw as 5, 9, while at 3000 they
  // draw as 9, 5. The stable sort keeps registry order for ties, so equal items do not swap
  // between frames.
  std::stable_sort(items.begin(), items.end(), [](const Item& a, const Item& b) {
    if (a.queue != b.queue) return a.queue < b.queue;
    // Opaque: near first (cheap depth rejection); transparent: far first (correct blending).
    return a.queue < 2500 ? a.depth < b.depth : a.depth > b.depth;
  });
  std::vector<Renderer*> out;
  out.reserve(items.size());
  for (const Item& i : items) out.push_back(i.r);
  return out;
}

namespace {
/// Runs `draw`, and with RenderStats::timeDraws counts its wall time under `what`.
template <typename F>
void Timed(F&& draw, const char* kind, const std::string& what) {
  // With timing off the draw runs without reading the clock or building the label string.
  if (!RenderStats::timeDraws) {
    draw();
    return;
  }
  const auto begin = std::chrono::steady_clock::now();
  draw();
  const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin).count();
  RenderStats::Get().CountDraw(ms, std::string(kind) + what);
}
}  // namespace

void RenderSystem::RenderCamera(Camera& cam) {
  // This runs before the camera's own framebuffer and viewport are set below, so those settings
  // are the ones in force for the scene draws.
  Timed([&] { ShadowMap::BeginCamera(cam); }, "shadow map of ", cam.gameObject()->name());
  Rect px = cam.pixelRect();
  if (cam.targetTexture) {
    cam.targetTexture->BindTarget();
  } else {
    glBindFramebuffer(GL_FRAMEBUFFER, Screen::mainFramebuffer());
    // Cameras think in screen pixels; the main framebuffer may be drawn at another render resolution.
    const float sx = float(Screen::mainTargetWidth()) / float(Screen::width());
    // With a 1920 x 1080 screen and a 960 x 540 target both factors are 0.5, so a camera rectangle
    // starting at x = 960 starts at 480.
    const float sy = float(Screen::mainTargetHeight()) / float(Screen::height());
    px = Rect{px.x * sx, px.y * sy, px.width * sx, px.height * sy};
  }
  glViewport(int(px.x), int(px.y), int(px.width), int(px.height));
  // glClear ignores the viewport but obeys the scissor, so without this a camera covering part of
  // the target would wipe the rest too.
  glEnable(GL_SCISSOR_TEST);
  glScissor(int(px.x), int(px.y), int(px.width), int(px.height));
  // A depth clear does nothing while depth writes are masked off, as an earlier draw may have left
  // them.
  glDepthMask(GL_TRUE);
  if (cam.clearFlags == CameraClear::SolidColor) {
    glClearColor(cam.backgroundColor.r, cam.backgroundColor.g, cam.backgroundColor.b, cam.backgroundColor.a);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  } else if (cam.clearFlags == CameraClear::DepthOnly) {
    glClear(GL_DEPTH_BUFFER_BIT);
  }
  glDisable(GL_SCISSOR_TEST);
  // Meshes are wound clockwise seen from the front (left-handed world).
  glFrontFace(GL_CW);
  glCullFace(GL_BACK);

  DrawContext ctx;
  ctx.camera = &cam;
  ctx.view = cam.viewMatrix();
  ctx.projection = cam.projectionMatrix();
  ctx.viewProj = ctx.projection * ctx.view;
  const Transform* t = cam.transform();
  ctx.cameraPos = t->position();
  ctx.cameraRight = t->right();
  ctx.cameraUp = t->up();
  ctx.cameraForward = t->forward();
  ctx.time = Engine::Current() ? static_cast<float>(Engine::Current()->time().time) : 0.0f;
  // Collect returns its own list, so drawing does not walk the live renderer registry.
  for (Renderer* r : Collect(cam)) {
    Timed([&] { r->Draw(ctx); }, "", r->gameObject()->name());
    ++drawn_;
  }
  glBindVertexArray(0);
  ShadowMap::EndCamera();
}

void RenderSystem::Render() {
  if (!Screen::graphicsAvailable() || Screen::skipRendering()) return;
  drawn_ = 0;
  QuadBatch::BeginFrame();
  // Works on a list of its own, so sorting leaves the camera registry's order alone.
  std::vector<Camera*> cams = Camera::allCameras();
  std::stable_sort(cams.begin(), cams.end(), [](const Camera* a, const Camera* b) {
    // Cameras drawing into textures go first so screen cameras and the interface can show them.
    if (bool(a->targetTexture) != bool(b->targetTexture)) return bool(a->targetTexture);
    // Lower depth draws first, so a camera with a higher depth lands on top where they overlap.
    return a->depth < b->depth;
  });
  // With no camera to clear the target, last frame's picture would stay under the overlays.
  if (cams.empty()) {
    glBindFramebuffer(GL_FRAMEBUFFER, Screen::mainFramebuffer());
    glViewport(0, 0, Screen::mainTargetWidth(), Screen::mainTargetHeight());
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  }
  for (Camera* c : cams)
    if (c->isActiveAndEnabled()) RenderCamera(*c);
  // Remembered before the hook, which may redirect the main framebuffer; the values are put back
  // once the overlays are drawn.
  const unsigned sceneFbo = Screen::mainFramebuffer();
  const int sceneW = Screen::mainTargetWidth(), sceneH = Screen::mainTargetHeight();
  if (AfterCameras()) Timed([] { AfterCameras()(); }, "resolve", "");
  // Asked for again rather than taken from sceneFbo, because the overlays must go wherever the
  // hook has just pointed.
  glBindFramebuffer(GL_FRAMEBUFFER, Screen::mainFramebuffer());
  glViewport(0, 0, Screen::mainTargetWidth(), Screen::mainTargetHeight());
  // Loops over a copy, so an overlay that adds or removes entries while drawing does not
  // invalidate the loop.
  for (RenderOverlay* o : std::vector<RenderOverlay*>(overlays_))
    Timed([&] { o->DrawOverlay(Screen::width(), Screen::height()); }, "overlay", "");
  // The next frame's cameras draw where this frame's did, whatever the hook pointed the interface at.
  if (Screen::mainFramebuffer() != sceneFbo || Screen::mainTargetWidth() != sceneW ||
      Screen::mainTargetHeight() != sceneH) {
    Screen::SetMainFramebuffer(sceneFbo);
    Screen::SetMainTargetSize(sceneW, sceneH);
  }
  glBindVertexArray(0);
}

bool WritePng(const std::string& path, int w, int h, const std::vector<uint8_t>& rgba) {
  if (w <= 0 || h <= 0 || rgba.size() < static_cast<size_t>(w) * h * 4) {
    log::Error("Screenshot: no image to write to '{}'", path);
    return false;
  }
  // The stored alpha is whatever blending left; a screenshot is opaque.
  std::vector<uint8_t> flipped(static_cast<size_t>(w) * h * 4);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w * 4; ++x) {
      // Rows swap end for end: in an image 2 rows high, output row 0 reads input row 1. Every
      // fourth byte is alpha.
      const uint8_t v = rgba[static_cast<size_t>(h - 1 - y) * w * 4 + x];
      flipped[static_cast<size_t>(y) * w * 4 + x] = (x % 4 == 3) ? 255 : v;
    }
  // Encoded in memory and written here, so a failing write (a full disk, /dev/full) is seen.
  std::vector<uint8_t> png;
  stbi_write_png_to_func(
      [](void* ctx, void* data, int size) {
        auto* out = static_cast<std::vector<uint8_t>*>(ctx);
        out->insert(out->end(), static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
      },
      &png, w, h, 4, flipped.data(), w * 4);
  if (png.empty()) {
    log::Error("Screenshot: cannot encode '{}'", path);
    return false;
  }
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) {
    log::Error("Screenshot: cannot write '{}': {}", path, std::strerror(errno));
    return false;
  }
  // The flush pushes buffered bytes out now, so a write error shows up here as well as at close.
  const bool wrote = std::fwrite(png.data(), 1, png.size(), f) == png.size() && std::fflush(f) == 0;
  // Saved at once because fclose may overwrite errno. The message uses this value if the write
  // failed, and the newer one if only the close did.
  const int writeErrno = errno;
  if (std::fclose(f) != 0 || !wrote) {
    log::Error("Screenshot: cannot write '{}': {}", path, std::strerror(wrote ? errno : writeErrno));
    return false;
  }
  log::Info("Screenshot: wrote {} ({}x{})", path, w, h);
  return true;
}

}  // namespace eng
