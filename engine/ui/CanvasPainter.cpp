/*
 * Paints the interface as one stream of triangles in pixel coordinates. DrawOverlay takes the
 * sorted root canvases, walks each hierarchy depth first, and lets each visible graphic fill a
 * shared triangle list. Triangles gather in the batch until the texture changes, so order on
 * screen follows the walk.
 */
#include "engine/ui/CanvasPainter.h"

#include <epoxy/gl.h>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"

namespace eng {
namespace {
// An inactive object hides its whole subtree, while a disabled graphic hides only itself.
void Visit(Transform* t, const std::function<void(Graphic&, const CanvasGroup::State&)>& fn) {
  GameObject* g = t->gameObject();
  if (!g->activeInHierarchy()) return;
  for (Graphic* gr : g->GetComponents<Graphic>())
    if (gr->enabled()) fn(*gr, CanvasGroup::Resolve(t));
  // Iterates over a copy, so a callback that changes the child list does not invalidate the loop.
  for (Transform* c : std::vector<Transform*>(t->children())) Visit(c, fn);
}
}  // namespace

CanvasPainter::CanvasPainter() : material_(Material::Create("Sprite")) {}

void CanvasPainter::ForEachGraphic(Canvas& canvas, const std::function<void(Graphic&, const CanvasGroup::State&)>& fn) {
  Visit(canvas.transform(), fn);
}

void CanvasPainter::DrawOverlay(int width, int height) {
  const auto canvases = Canvas::rootCanvases();
  if (canvases.empty()) return;
  DrawContext ctx;
  ctx.viewProj = glm::ortho(0.0f, float(width), 0.0f, float(height), -1.0f, 1.0f);
  ctx.fog = false;
  if (!ctx.Prepare(*material_)) return;
  // Later graphics must cover earlier ones whatever the cameras left in the depth buffer; the test
  // is turned back on at the end.
  glDisable(GL_DEPTH_TEST);
  Shader& s = *material_->shader();
  s.Set("uModel", Mat4(1.0f));
  s.Set("uNormalMat", glm::mat3(1.0f));
  Texture* bound = nullptr;
  ui::Triangles tris;
  auto flush = [&] {
    if (batch_.empty()) return;
    (bound ? bound : Texture::White().get())->Bind(0);
    batch_.Flush();
  };
  for (Canvas* c : canvases) {
    const float scale = c->scaleFactor();
    ForEachGraphic(*c, [&](Graphic& g, const CanvasGroup::State& st) {
      if (st.alpha <= 0.001f) return;
      tris.clear();
      g.Populate(tris, g.rectTransform()->worldRect(), scale, st.alpha);
      if (tris.empty()) return;
      Texture* t = g.texture();
      if (t != bound) {
        // Pending triangles belong to the old texture, so they must go out before bound changes.
        flush();
        bound = t;
      }
      for (size_t i = 0; i + 2 < tris.size(); i += 3) batch_.AddTriangle(tris[i], tris[i + 1], tris[i + 2]);
    });
  }
  // Draws what the last texture gathered, since no further change will trigger it.
  flush();
  glEnable(GL_DEPTH_TEST);
}

}  // namespace eng
