#pragma once
/// The name over a character as the player reads it: bold, with a dark outline, the country flag inline before
/// the name and a bot's "#1234" number smaller and dimmer. The character's own name text stays the record of the
/// name (others read it); this renderer draws it, and fades a label that is far away or sits behind a nearer one.
#include <string>
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "engine/render/QuadBatch.h"
#include "engine/render/Renderer.h"

namespace eng {
class TextMesh;
class SpriteRenderer;
class Camera;
}  // namespace eng

class NameLabel : public eng::Renderer {
 public:
  NameLabel();

  /// The name text drawn by this label (its own drawing is switched off by Bind).
  eng::Ref<eng::TextMesh> source;
  /// The flag placed inline before the name (optional).
  eng::Ref<eng::SpriteRenderer> flag;
  /// Drawn instead of the source's text when not empty.
  std::string overrideText;
  eng::Color fill{1, 1, 1, 1};
  eng::Color outline = eng::Color::FromHex(0x2b1d5c);
  /// Layout pixels of the name; the "#1234" part is drawn at `tagScale` of it.
  float fontSize = 50.0f;
  float tagScale = 0.68f;
  /// World units per layout pixel.
  float characterSize = 0.01f;
  /// Camera distances between which the label fades from full to `farAlpha`.
  float fadeStart = 24.0f;
  float fadeEnd = 36.0f;
  float farAlpha = 0.35f;
  /// Share of the screen's height above which a label fades out (gone at 1.5 times it); 0 keeps every size. The
  /// countdown's close view of the player's "YOU" stays under it.
  float tallFade = 0.05f;
  /// Alpha factor of a label overlapped by a nearer one.
  float overlappedAlpha = 0.3f;

  /// Takes over drawing `text` (its renderer is disabled) and places `flagRenderer` inline.
  void Bind(eng::TextMesh* text, eng::SpriteRenderer* flagRenderer);

  /// The text drawn: the override when set, else the source's text.
  std::string DisplayedText() const;
  /// The two parts of a displayed name: before the first '#', and the '#' with what follows.
  static std::pair<std::string, std::string> SplitTag(const std::string& text);

  /// Alpha factor from the camera distance (1 near, `farAlpha` far).
  float DistanceAlpha(float distance) const;
  /// The alpha factor computed for this frame (distance and overlap).
  float fade() const { return fade_; }
  /// Width of the whole label (flag, name and number) in world units.
  float WorldWidth() const;

  void LateUpdate() override;
  void Draw(const eng::DrawContext& ctx) override;
  /// The inline flag shows and hides with the label (a flag with no name beside it floats over the character).
  void OnEnable() override;
  void OnDisable() override;

  /// Recomputes the fades of every active label for `cam`: the distance fade, and a nearer label whose screen
  /// box overlaps makes the farther one faint.
  static void UpdateFades(eng::Camera* cam);
  /// The enabled labels in the order they were enabled: the labels among the enabled renderers, in their order,
  /// kept by the labels themselves so the fades do not search every renderer each frame.
  static const std::vector<NameLabel*>& enabledLabels();

  ~NameLabel() override;

 private:
  struct Box {
    eng::Vec2 min, max;
    float depth = 0;
    bool valid = false;
  };
  Box ScreenBox(eng::Camera* cam) const;
  /// The text drawn, read in place (DisplayedText without the copy).
  const std::string& ShownText() const;
  void PlaceFlag(const eng::Vec3& right);
  float FlagWidth() const;
  /// WorldWidth with the flag's width already known.
  float WorldWidthWithFlag(float flagWidth) const;

  eng::QuadBatch batch_;
  float fade_ = 1.0f;
  int fadeFrame_ = -1;
  /// Laid-out widths of the name and tag parts, kept for the text, font and sizes they were laid out with.
  struct PartWidths {
    std::string text;
    const void* font = nullptr;
    float fontSize = -1, tagScale = -1;
    float name = 0, tag = 0;
  };
  mutable PartWidths widths_;
};
