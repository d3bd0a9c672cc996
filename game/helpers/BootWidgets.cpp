/*
 * Assembles interface widgets out of engine components. Rect and FullRect create a new object
 * under a parent, while AddText and AddPanel attach a component to an object the caller already
 * has. AddButton combines them into a panel with a button and two text children.
 */
#include "game/helpers/BootWidgets.h"

#include "engine/render/TextureGen.h"
#include "engine/ui/RectTransform.h"

namespace widgets {

eng::GameObject* Rect(const std::string& name, eng::Transform* parent, const eng::Vec2& anchor, const eng::Vec2& pos,
                      const eng::Vec2& size) {
  eng::GameObject* g = eng::GameObject::Create(name, parent);
  auto* rt = g->AddComponent<eng::RectTransform>();
  rt->Set(anchor, eng::Vec2(0.5f), pos, size);
  return g;
}

eng::GameObject* FullRect(const std::string& name, eng::Transform* parent) {
  eng::GameObject* g = eng::GameObject::Create(name, parent);
  g->AddComponent<eng::RectTransform>()->Stretch();
  return g;
}

eng::Text* AddText(eng::GameObject* g, const std::string& s, float size, const eng::Color& color) {
  auto* t = g->AddComponent<eng::Text>();
  t->text = s;
  t->fontSize = size;
  t->color = color;
  t->alignment = eng::TextAnchor::MiddleCenter;
  return t;
}

eng::Image* AddPanel(eng::GameObject* g, const eng::Color& color, int radius) {
  auto* img = g->AddComponent<eng::Image>();
  if (radius > 0) {
    // The picture is just large enough for its corners: radius 40 gives 84 by 84 pixels with
    // borders of 40, leaving a 4 pixel middle to stretch. The corners thus keep their shape at
    // other widget sizes.
    auto sprite = eng::Sprite::Create(eng::textures::RoundedRect(radius * 2 + 4, radius * 2 + 4, radius));
    const float b = static_cast<float>(radius);
    sprite->border = eng::Vec4(b, b, b, b);
    img->sprite = sprite;
    img->type = eng::ImageType::Sliced;
  }
  img->color = color;
  return img;
}

LabelledButton AddButton(const std::string& name, eng::Transform* parent, const eng::Vec2& anchor, const eng::Vec2& pos,
                         const eng::Vec2& size, const std::string& text, const eng::Color& color, float fontSize) {
  LabelledButton out;
  out.object = Rect(name, parent, anchor, pos, size);
  AddPanel(out.object, color, 40);
  out.button = out.object->AddComponent<eng::Button>();
  // Repeats the caption in faint black, offset by (2, -4). Only the white text is returned as
  // `label`, so a caption changed through it has to be changed on this child as well.
  eng::GameObject* shadow = Rect("LabelShadow", out.object->transform(), eng::Vec2(0.5f), eng::Vec2(2, -4), size);
  AddText(shadow, text, fontSize, eng::Color(0, 0, 0, 0.25f));
  eng::GameObject* label = Rect("Label", out.object->transform(), eng::Vec2(0.5f), eng::Vec2(0), size);
  out.label = AddText(label, text, fontSize, eng::Color(1, 1, 1));
  return out;
}

}  // namespace widgets
