/*
 * Builds the in-game loading overlay, paints its pictures and switches it on and off. The builder
 * creates the widgets, fills the controller's references and list of five pictures, then hides
 * everything through ToggleLoadingScreen. Each toggle reads the stored stage again and picks the
 * picture from it. The pictures come from a cache that lasts as long as the process, so rebuilding
 * the overlay paints nothing new.
 */
#include "game/match/LoadingScreenIngame.h"

#include <cmath>
#include <map>
#include <tuple>

#include "engine/core/Log.h"
#include "engine/platform/PlayerPrefs.h"
#include "engine/render/Texture.h"
#include "engine/render/TextureGen.h"
#include "game/core/VariableObject.h"
#include "game/helpers/BootWidgets.h"

// The remainder of a negative stage is negative in C++, so the count is added back: with 5
// pictures, stage 7 gives 2 and stage -3 also gives 2. An empty list gives -1, which callers must
// check before indexing.
int LoadingScreenIngame::ImageIndexFor(int currentStage, int imageCount) {
  if (imageCount <= 0) return -1;
  const int m = currentStage % imageCount;
  return m < 0 ? m + imageCount : m;
}

void LoadingScreenIngame::ToggleLoadingScreen(bool toggle) {
  const int stage = eng::PlayerPrefs::GetInt(PreferenceKeyOf(VarKey::CurrentStage), 0);
  // The pictures are picked modulo 5 as authored; fewer than 5 pictures is a fault of the scene, so the index
  // wraps over what there is instead of reading past the list.
  int index = ImageIndexFor(stage, 5);
  // Only an index past the list is wrapped again: with 3 pictures, stage 8 gives 3 and then 8 % 3
  // = 2, while stage 6 keeps its 1. An empty list ends at -1 and leaves the sprite as it was.
  if (index >= static_cast<int>(loadingImages.size())) {
    eng::log::Warn("LoadingScreenIngame: only {} loading pictures; wrapping", loadingImages.size());
    index = ImageIndexFor(stage, static_cast<int>(loadingImages.size()));
  }
  if (loadingImage && index >= 0) loadingImage->sprite = loadingImages[static_cast<size_t>(index)];
  if (loadingScreen) loadingScreen->SetActive(toggle);
  if (runningPlumboImg) runningPlumboImg->SetActive(toggle);
  if (runningPlumboAnim) runningPlumboAnim->SetActive(toggle);
}

bool LoadingScreenIngame::shown() const { return loadingScreen && loadingScreen->activeSelf(); }

namespace {

/// A soft vertical gradient between two colours with a few pale discs: one loading picture.
std::shared_ptr<eng::Sprite> LoadingPicture(const eng::Color& top, const eng::Color& bottom, int seed) {
  constexpr int kW = 36, kH = 64;
  std::vector<uint8_t> px(static_cast<size_t>(kW * kH * 4));
  for (int y = 0; y < kH; ++y) {
    // Dividing by kH - 1 lets the last row reach exactly 1, the pure top colour; row 0 is the pure
    // bottom colour.
    const float t = static_cast<float>(y) / (kH - 1);
    for (int x = 0; x < kW; ++x) {
      eng::Color c = eng::Color::Lerp(bottom, top, t);
      // Seed 1 puts the discs at (7, 11), (20, 34) and (33, 57) with radii 6, 8 and 10. Where
      // discs overlap, the pixel is lightened once for each.
      for (int k = 0; k < 3; ++k) {
        const float cx = static_cast<float>((seed * 7 + k * 13) % kW),
                    cy = static_cast<float>((seed * 11 + k * 23) % kH);
        const float d = std::hypot(x - cx, y - cy);
        if (d < 6.0f + k * 2.0f) c = eng::Color::Lerp(c, eng::Color(1, 1, 1), 0.25f);
      }
      uint8_t* p = &px[static_cast<size_t>((y * kW + x) * 4)];
      p[0] = static_cast<uint8_t>(c.r * 255);
      p[1] = static_cast<uint8_t>(c.g * 255);
      p[2] = static_cast<uint8_t>(c.b * 255);
      p[3] = 255;
    }
  }
  return eng::Sprite::Create(eng::Texture::FromPixels(kW, kH, std::move(px)));
}

}  // namespace

std::shared_ptr<eng::Sprite> LoadingScreenIngame::Picture(const eng::Color& top, const eng::Color& bottom, int seed) {
  // Made from its two colours and its seed alone, so one picture serves every game scene of the process.
  using Key = std::tuple<float, float, float, float, float, float, float, float, int>;
  static std::map<Key, std::shared_ptr<eng::Sprite>> pictures;
  const Key key{top.r, top.g, top.b, top.a, bottom.r, bottom.g, bottom.b, bottom.a, seed};
  // The first request for a key inserts an empty slot, and writing through the reference fills it
  // for later requests.
  std::shared_ptr<eng::Sprite>& slot = pictures[key];
  if (!slot) slot = LoadingPicture(top, bottom, seed);
  return slot;
}

eng::GameObject* BuildLoadingScreenIngame(eng::Transform* canvas) {
  eng::GameObject* root = widgets::FullRect("LoadingScreenIngame", canvas);
  auto* ctrl = root->AddComponent<LoadingScreenIngame>();
  eng::GameObject* overlay = widgets::FullRect("LoadingScreen", root->transform());
  auto* img = overlay->AddComponent<eng::Image>();
  ctrl->loadingImage = img;
  const unsigned pairs[5][2] = {
      {0xffd3a5, 0xfd6585}, {0xa8e063, 0x56ab2f}, {0x9be15d, 0x00b4db}, {0xf6d365, 0xfda085}, {0xc2e9fb, 0x6a85b6}};
  for (int i = 0; i < 5; ++i)
    ctrl->loadingImages.push_back(
        LoadingScreenIngame::Picture(eng::Color::FromHex(pairs[i][0]), eng::Color::FromHex(pairs[i][1]), i));
  eng::GameObject* label =
      widgets::Rect("Loading", overlay->transform(), eng::Vec2(0.5f), eng::Vec2(0, -40), eng::Vec2(600, 90));
  widgets::AddText(label, "LOADING...", 60, eng::Color(1, 1, 1));
  // The runner hangs under the root, not the overlay, so hiding the overlay alone would leave it
  // visible.
  eng::GameObject* runner =
      widgets::Rect("RunningPlumbo", root->transform(), eng::Vec2(0.5f), eng::Vec2(0, 120), eng::Vec2(120, 180));
  widgets::AddPanel(runner, eng::Color::FromHex(0x3fa9f5), 56);
  ctrl->runningPlumboImg = runner;
  eng::GameObject* runnerAnim =
      widgets::Rect("RunningPlumboAnim", root->transform(), eng::Vec2(0.5f), eng::Vec2(0, 20), eng::Vec2(160, 24));
  widgets::AddPanel(runnerAnim, eng::Color(0, 0, 0, 0.25f), 10);
  ctrl->runningPlumboAnim = runnerAnim;
  ctrl->loadingScreen = overlay;
  // Must come after the references are set, since the toggle skips unset ones and would leave
  // those objects showing.
  ctrl->ToggleLoadingScreen(false);
  return root;
}
