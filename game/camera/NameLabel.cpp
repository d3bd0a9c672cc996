/*
 * Draws a name in the world, turned to the camera, with an outline, a fainter tag after it and a
 * flag sprite to its left. LateUpdate calls UpdateFades when its label has no fade for this frame
 * yet, and that one call sets the fades of all active labels that have text; it then places the
 * flag, and Draw uses the same fade. Enabled labels share one list, which OnEnable joins and
 * OnDisable and the destructor leave. Sizes are in layout pixels until characterSize and the
 * object's scale turn them into world units.
 */
#include "game/camera/NameLabel.h"

#include <algorithm>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/render/Camera.h"
#include "engine/render/Font.h"
#include "engine/render/Material.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/render/TextMesh.h"

namespace {

/// Gap between the flag and the name, in layout pixels.
constexpr float kFlagGap = 10.0f;
/// Outline thickness in layout pixels.
constexpr float kOutline = 3.5f;

// Wrapping and rich text are off, so a name stays on one line and markup characters in it are laid
// out as plain text.
eng::TextLayout LayoutPart(const eng::Font& f, const std::string& s, float size) {
  eng::TextSettings st;
  st.fontSize = size;
  st.wrap = false;
  st.richText = false;
  st.alignment = eng::TextAnchor::LowerLeft;
  return f.Layout(s, st);
}

}  // namespace

NameLabel::NameLabel() {
  auto m = eng::Material::Create("Sprite");
  // After the stage's other see-through things, so the outline and the glyphs blend over them.
  m->SetRenderQueue(3200);
  materials_.push_back(m);
}

// The TextMesh is disabled because this label draws the text itself and only reads the string from
// it; the flag follows this label's own enabled state.
void NameLabel::Bind(eng::TextMesh* text, eng::SpriteRenderer* flagRenderer) {
  source.Reset(text);
  flag.Reset(flagRenderer);
  if (text) text->SetEnabled(false);
  if (flagRenderer) flagRenderer->SetEnabled(isActiveAndEnabled());
}

// The override wins over the bound TextMesh. The result is a reference, so the case with neither
// needs a static empty string to point at.
const std::string& NameLabel::ShownText() const {
  static const std::string none;
  if (!overrideText.empty()) return overrideText;
  const eng::TextMesh* t = source.get();
  return t ? t->text : none;
}

std::string NameLabel::DisplayedText() const { return ShownText(); }

// "Ann#12" gives "Ann" and "#12". Text with no hash, or with one at the start, stays whole as the
// name, so the name part is empty only for empty text.
std::pair<std::string, std::string> NameLabel::SplitTag(const std::string& text) {
  const size_t hash = text.find('#');
  if (hash == std::string::npos || hash == 0) return {text, std::string()};
  return {text.substr(0, hash), text.substr(hash)};
}

// With fadeStart 10, fadeEnd 20 and farAlpha 0.4, a distance of 15 gives 0.7. When fadeEnd isn't
// above fadeStart the fade becomes a step at fadeStart, which also avoids dividing by zero.
float NameLabel::DistanceAlpha(float distance) const {
  if (distance <= fadeStart) return 1.0f;
  if (distance >= fadeEnd || fadeEnd <= fadeStart) return farAlpha;
  const float t = (distance - fadeStart) / (fadeEnd - fadeStart);
  return 1.0f + (farAlpha - 1.0f) * t;
}

float NameLabel::FlagWidth() const {
  const eng::SpriteRenderer* f = flag.get();
  if (!f || !f->gameObject()->activeInHierarchy() || !f->sprite) return 0.0f;
  const eng::Rect r = f->sprite->pixelRect();
  const float ppu = f->sprite->pixelsPerUnit > 0 ? f->sprite->pixelsPerUnit : 100.0f;
  return r.width / ppu * f->transform()->lossyScale().x;
}

float NameLabel::WorldWidth() const { return WorldWidthWithFlag(FlagWidth()); }

float NameLabel::WorldWidthWithFlag(float fw) const {
  const std::shared_ptr<eng::Font>& f = eng::Font::Default();
  const float s = transform()->lossyScale().x * characterSize;
  float w = 0;
  if (f->valid()) {
    // Laid out again only when the text, the font or a size changed: the labels ask every frame.
    const std::string& text = ShownText();
    PartWidths& c = widths_;
    if (text != c.text || f.get() != c.font || fontSize != c.fontSize || tagScale != c.tagScale) {
      const auto [name, tag] = SplitTag(text);
      c.name = LayoutPart(*f, name, fontSize).preferredWidth;
      // -1 marks a missing tag, so its width is skipped below.
      c.tag = tag.empty() ? -1.0f : LayoutPart(*f, tag, fontSize * tagScale).preferredWidth;
      c.text = text;
      c.font = f.get();
      c.fontSize = fontSize;
      c.tagScale = tagScale;
    }
    w += c.name * s;
    if (c.tag >= 0) w += c.tag * s;
  }
  // The flag's width is already in world units; only the gap needs scaling from layout pixels.
  if (fw > 0) w += fw + kFlagGap * s;
  return w;
}

NameLabel::Box NameLabel::ScreenBox(eng::Camera* cam) const {
  Box b;
  if (!cam) return b;
  const eng::Vec3 right = cam->transform()->right(), up = cam->transform()->up();
  const float halfW = WorldWidth() * 0.5f;
  const float h = fontSize * characterSize * transform()->lossyScale().y;
  const eng::Vec3 o = transform()->position();
  const eng::Vec3 a = cam->WorldToScreenPoint(o - right * halfW);
  const eng::Vec3 c = cam->WorldToScreenPoint(o + right * halfW + up * h);
  // A corner at or behind the camera has no usable screen position, so the box stays invalid and
  // UpdateFades gives the label fade 1.
  if (a.z <= 0 || c.z <= 0) return b;
  b.min = eng::Vec2(std::min(a.x, c.x), std::min(a.y, c.y));
  b.max = eng::Vec2(std::max(a.x, c.x), std::max(a.y, c.y));
  b.depth = a.z;
  b.valid = true;
  return b;
}

namespace {
std::vector<NameLabel*>& EnabledLabels() {
  static std::vector<NameLabel*> labels;
  return labels;
}
// The list holds raw pointers, so a label must be gone from it before it is destroyed; forgetting
// one that isn't listed does nothing.
void Forget(NameLabel* l) {
  auto& all = EnabledLabels();
  all.erase(std::remove(all.begin(), all.end(), l), all.end());
}
}  // namespace

const std::vector<NameLabel*>& NameLabel::enabledLabels() { return EnabledLabels(); }

NameLabel::~NameLabel() { Forget(this); }

void NameLabel::UpdateFades(eng::Camera* cam) {
  std::vector<NameLabel*> labels;
  labels.reserve(EnabledLabels().size());
  for (NameLabel* l : EnabledLabels())
    if (l->gameObject()->activeInHierarchy() && !l->ShownText().empty()) labels.push_back(l);
  std::vector<Box> boxes;
  boxes.reserve(labels.size());
  for (NameLabel* l : labels) boxes.push_back(l->ScreenBox(cam));
  const int64_t frame = eng::Time::frameCount();
  const float screenH = cam ? cam->pixelRect().height : 0.0f;
  for (size_t i = 0; i < labels.size(); ++i) {
    NameLabel* l = labels[i];
    l->fadeFrame_ = static_cast<int>(frame);
    if (!boxes[i].valid) {
      l->fade_ = 1.0f;
      continue;
    }
    float a = l->DistanceAlpha(boxes[i].depth);
    // A camera zoomed in close on a character (the loss camera on the one who knocked the player off) would show the
    // names around it huge and cut off by the screen's edge: a label taller than `tallFade` of the screen fades out,
    // and is gone at half as tall again.
    if (screenH > 0 && l->tallFade > 0) {
      const float tall = (boxes[i].max.y - boxes[i].min.y) / screenH;
      // The factor starts at 1, so nothing jumps: with tallFade 0.1, a height of 0.12 of the
      // screen gives 0.6 and 0.15 gives 0.
      if (tall > l->tallFade) a *= std::clamp(3.0f - 2.0f * tall / l->tallFade, 0.0f, 1.0f);
    }
    for (size_t j = 0; j < labels.size(); ++j) {
      if (i == j || !boxes[j].valid) continue;
      // Equal depths are settled by list order, so of two overlapping labels just one dims.
      const bool nearer = boxes[j].depth < boxes[i].depth || (boxes[j].depth == boxes[i].depth && j < i);
      const bool overlap = boxes[i].min.x < boxes[j].max.x && boxes[j].min.x < boxes[i].max.x &&
                           boxes[i].min.y < boxes[j].max.y && boxes[j].min.y < boxes[i].max.y;
      if (nearer && overlap) {
        a *= l->overlappedAlpha;
        // One nearer label is enough: further ones on top don't dim it again.
        break;
      }
    }
    l->fade_ = a;
  }
}

void NameLabel::OnEnable() {
  eng::Renderer::OnEnable();
  // Joins the renderers' list and this one at the same moment, so both keep the same order.
  auto& all = EnabledLabels();
  if (std::find(all.begin(), all.end(), this) == all.end()) all.push_back(this);
  if (eng::SpriteRenderer* f = flag.get()) f->SetEnabled(true);
}

void NameLabel::OnDisable() {
  eng::Renderer::OnDisable();
  Forget(this);
  if (eng::SpriteRenderer* f = flag.get()) f->SetEnabled(false);
}

void NameLabel::PlaceFlag(const eng::Vec3& right) {
  eng::SpriteRenderer* f = flag.get();
  if (!f || !f->gameObject()->activeInHierarchy()) return;
  const float fw = FlagWidth();
  const float h = fontSize * characterSize * transform()->lossyScale().y;
  const eng::Vec3 up = eng::Vec3(0, 1, 0);
  const eng::Vec3 o = transform()->position();
  // For a total width of 2 with a flag of 0.4, the row starts at -1 and the flag's centre lands at
  // -0.8.
  const float start = -WorldWidthWithFlag(fw) * 0.5f;
  // Centred on the name's x-height, just left of it.
  f->transform()->SetPosition(o + right * (start + fw * 0.5f) + up * (h * 0.42f));
  f->color.a = fade_;
}

void NameLabel::LateUpdate() {
  eng::Camera* cam = eng::Camera::main();
  if (fadeFrame_ != static_cast<int>(eng::Time::frameCount())) UpdateFades(cam);
  PlaceFlag(cam ? cam->transform()->right() : eng::Vec3(1, 0, 0));
}

void NameLabel::Draw(const eng::DrawContext& ctx) {
  const std::shared_ptr<eng::Font>& f = eng::Font::Default();
  const std::string text = DisplayedText();
  if (text.empty() || !f->valid() || materials_.empty() || !materials_[0] || !ctx.Prepare(*materials_[0])) return;
  const auto [name, tag] = SplitTag(text);
  const eng::TextLayout nameL = LayoutPart(*f, name, fontSize);
  const eng::TextLayout tagL = tag.empty() ? eng::TextLayout{} : LayoutPart(*f, tag, fontSize * tagScale);
  const eng::Vec3 sc = transform()->lossyScale() * characterSize;
  const eng::Vec3 right = ctx.cameraRight * sc.x;
  const eng::Vec3 up = ctx.cameraUp * sc.y;
  const float fw = FlagWidth();
  const float flagPixels = fw > 0 && sc.x > 0 ? fw / sc.x + kFlagGap : 0.0f;
  const float total = flagPixels + nameL.preferredWidth + tagL.preferredWidth;
  const eng::Vec3 o = transform()->position();
  // With a flag of 30 pixels, the gap of 10, a name of 100 and a tag of 20, the total is 160: the
  // name starts at -40 and the tag at 60.
  const float nameX = -total * 0.5f + flagPixels;
  const float tagX = nameX + nameL.preferredWidth;

  auto emit = [&](const eng::TextLayout& l, float x0, const eng::Vec2& shift, const eng::Vec4& colour) {
    for (const eng::GlyphQuad& q : l.quads) {
      const eng::Vec2 lo = q.min + eng::Vec2(x0, 0) + shift, hi = q.max + eng::Vec2(x0, 0) + shift;
      const eng::Vec3 c[4] = {o + right * lo.x + up * lo.y, o + right * hi.x + up * lo.y, o + right * hi.x + up * hi.y,
                              o + right * lo.x + up * hi.y};
      batch_.AddQuad(c, q.uvMin, q.uvMax, colour);
    }
  };
  const float a = fade_;
  const eng::Vec4 ink(outline.r, outline.g, outline.b, outline.a * a);
  // The diagonals use 0.7 so that they reach about as far as the straight directions, 0.99 against
  // 1.
  static const eng::Vec2 kRing[8] = {{1, 0},       {-1, 0},       {0, 1},        {0, -1},
                                     {0.7f, 0.7f}, {-0.7f, 0.7f}, {0.7f, -0.7f}, {-0.7f, -0.7f}};
  // Outlines for both parts go in before either fill, so the tag's outline can't cover the name's
  // letters.
  for (const eng::Vec2& d : kRing) {
    emit(nameL, nameX, d * kOutline, ink);
    emit(tagL, tagX, d * (kOutline * tagScale), ink);
  }
  // A soft drop under the outline gives the label weight on light floors.
  emit(nameL, nameX, eng::Vec2(0, -kOutline * 1.8f), eng::Vec4(ink.x, ink.y, ink.z, ink.w * 0.5f));
  emit(nameL, nameX, eng::Vec2(0), eng::Vec4(fill.r, fill.g, fill.b, fill.a * a));
  emit(tagL, tagX, eng::Vec2(0), eng::Vec4(fill.r * 0.85f, fill.g * 0.85f, fill.b * 0.9f, fill.a * a * 0.7f));
  eng::Shader& sh = *materials_[0]->shader();
  // The emit lambda already builds its corners in world space, so the model matrix is the
  // identity.
  sh.Set("uModel", eng::Mat4(1.0f));
  sh.Set("uNormalMat", glm::mat3(1.0f));
  f->atlas()->Bind(0);
  batch_.Flush();
}
