#pragma once
/// The game scene's loading overlay: a full-screen picture with a running character, shown while the game scene
/// is reloaded for the next match and hidden once the new scene is up.
#include <memory>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Ref.h"
#include "engine/render/Sprite.h"
#include "engine/ui/Image.h"

class LoadingScreenIngame : public eng::Component {
 public:
  eng::Ref<eng::GameObject> loadingScreen;                  ///< the overlay
  eng::Ref<eng::GameObject> runningPlumboImg;               ///< picture of a running character
  eng::Ref<eng::GameObject> runningPlumboAnim;              ///< its animation
  std::vector<std::shared_ptr<eng::Sprite>> loadingImages;  ///< background pictures, at least 5
  eng::Ref<eng::Image> loadingImage;                        ///< shows one of loadingImages

  /// Shows entry (CurrentStage mod 5) of loadingImages and shows or hides the overlay, the running character and
  /// its animation together.
  void ToggleLoadingScreen(bool toggle);
  /// The picture index ToggleLoadingScreen uses for the stored stage index `currentStage`.
  static int ImageIndexFor(int currentStage, int imageCount);
  /// True while the overlay is shown.
  bool shown() const;
  /// One loading picture: a soft vertical gradient from `bottom` to `top` with a few pale discs placed by `seed`.
  /// Painted once per process for each colour pair and seed; later asks get the same sprite.
  static std::shared_ptr<eng::Sprite> Picture(const eng::Color& top, const eng::Color& bottom, int seed);
};

/// Builds the overlay under the canvas `canvas` (hidden) with five generated pictures.
eng::GameObject* BuildLoadingScreenIngame(eng::Transform* canvas);
