#pragma once
/// Small builders of interface widgets shared by the boot scene, the loading overlay and the lobby: a placed
/// rectangle, a text in the bundled font, a tinted rounded picture and a large labelled button.
#include <memory>
#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/Math.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"

namespace widgets {

/// An object with a RectTransform anchored at `anchor` (pivot in the middle), placed at `pos` with `size`.
eng::GameObject* Rect(const std::string& name, eng::Transform* parent, const eng::Vec2& anchor, const eng::Vec2& pos,
                      const eng::Vec2& size);
/// The same stretched over the whole parent.
eng::GameObject* FullRect(const std::string& name, eng::Transform* parent);
/// A centred text of `size` canvas units in `color`.
eng::Text* AddText(eng::GameObject* g, const std::string& s, float size, const eng::Color& color);
/// A rounded (nine-sliced) picture tinted `color`; `radius` 0 gives a plain rectangle.
eng::Image* AddPanel(eng::GameObject* g, const eng::Color& color, int radius = 30);
/// A large rounded button with a white label and a soft shadow under the label.
struct LabelledButton {
  eng::GameObject* object = nullptr;
  eng::Button* button = nullptr;
  eng::Text* label = nullptr;
};
LabelledButton AddButton(const std::string& name, eng::Transform* parent, const eng::Vec2& anchor, const eng::Vec2& pos,
                         const eng::Vec2& size, const std::string& text, const eng::Color& color, float fontSize = 52);

}  // namespace widgets
