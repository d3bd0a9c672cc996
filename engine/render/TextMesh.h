#pragma once
/// A text label in the world (names over characters, floating scores), laid out with the shared font atlas.
#include <memory>
#include <string>

#include "engine/render/Font.h"
#include "engine/render/QuadBatch.h"
#include "engine/render/Renderer.h"

namespace eng {

class TextMesh : public Renderer {
 public:
  TextMesh();
  std::string text;
  std::shared_ptr<Font> font;   // the default font when null
  float fontSize = 48;          // layout pixels
  float characterSize = 0.01f;  // world units per layout pixel
  TextAnchor anchor = TextAnchor::MiddleCenter;
  Color color = Color(1, 1, 1, 1);
  bool billboard = true;
  bool richText = true;

  /// Size of the laid-out text in world units (before the transform's scale).
  Vec2 worldSize() const;
  void Draw(const DrawContext& ctx) override;

 private:
  QuadBatch batch_;
};

}  // namespace eng
