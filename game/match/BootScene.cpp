#include "game/match/BootScene.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <string>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/Screen.h"
#include "engine/render/Sprite.h"
#include "engine/render/Texture.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "game/analytics/ABTestController.h"
#include "game/characters/PlumboSkins.h"
#include "game/core/ArenaDifficulty.h"
#include "game/core/DataHolder.h"
#include "game/core/DebugData.h"
#include "game/core/MatchConfigs.h"
#include "game/core/Rank.h"
#include "game/helpers/BootWidgets.h"
#include "game/match/LoadingScreen.h"
#include "game/stages/StageData.h"

namespace {

struct BootContent {
  bool loaded = false;
  std::map<std::string, ArenaDifficulty> arenaTables;
};

BootContent& Content() {
  static BootContent content;
  return content;
}

/// Signed distance to a capsule from a to b with radius r (2D).
float CapsuleDist(float u, float v, float ax, float ay, float bx, float by, float r) {
  const float px = u - ax, py = v - ay, dx = bx - ax, dy = by - ay;
  const float h = std::clamp((px * dx + py * dy) / (dx * dx + dy * dy), 0.0f, 1.0f);
  return std::hypot(px - dx * h, py - dy * h) - r;
}

/// The boot screen's mascot: an upright sausage, shaded, with two googly eyes, a grin and a dark outline.
std::shared_ptr<eng::Texture> MascotTexture() {
  const int s = 256;
  std::vector<uint8_t> px(s * s * 4, 0);
  for (int y = 0; y < s; ++y)
    for (int x = 0; x < s; ++x) {
      // u right, v up, both in -1..1 (texture rows run bottom to top).
      const float u = (x + 0.5f) / s * 2 - 1, v = (y + 0.5f) / s * 2 - 1;
      const float body = CapsuleDist(u, v, 0.0f, -0.45f, 0.0f, 0.45f, 0.45f);
      const float outline = 0.045f;
      const float a = std::clamp((outline - body) * s * 0.5f, 0.0f, 1.0f);
      if (a <= 0) continue;
      // Orange with a soft light from the upper left and a darker belly edge.
      const float light =
          std::clamp(0.9f + 0.3f * (-u * 0.6f + v * 0.4f) - 0.6f * std::max(0.0f, body + 0.12f), 0.6f, 1.15f);
      float r = 1.0f * light, g = 0.62f * light, b = 0.28f * light;
      // Shine.
      if (std::hypot((u + 0.24f) / 0.5f, (v - 0.6f) / 1.0f) < 0.12f) r = 1.0f, g = 0.9f, b = 0.75f;
      // Eyes: white discs with pupils looking a little to the side.
      for (float ex : {-0.17f, 0.17f}) {
        const float e = std::hypot(u - ex, v - 0.32f);
        if (e < 0.15f) r = g = b = 1.0f;
        if (e < 0.15f && e > 0.13f) r = g = b = 0.17f;
        if (std::hypot(u - ex - 0.04f, v - 0.29f) < 0.065f) r = g = b = 0.1f;
      }
      // Grin: an arc under the eyes.
      const float m = std::hypot(u, (v - 0.12f) * 1.2f);
      if (v < 0.08f && std::fabs(m - 0.16f) < 0.025f) r = 0.45f, g = 0.12f, b = 0.2f;
      // Outline.
      if (body > 0) r = 0.17f, g = 0.11f, b = 0.36f;
      uint8_t* p = &px[(y * s + x) * 4];
      p[0] = static_cast<uint8_t>(std::clamp(r, 0.0f, 1.0f) * 255);
      p[1] = static_cast<uint8_t>(std::clamp(g, 0.0f, 1.0f) * 255);
      p[2] = static_cast<uint8_t>(std::clamp(b, 0.0f, 1.0f) * 255);
      p[3] = static_cast<uint8_t>(a * 255);
    }
  return eng::Texture::FromPixels(s, s, std::move(px));
}

}  // namespace

BootOptions& Boot() {
  static BootOptions options;
  return options;
}

void LoadBootContent() {
  BootContent& c = Content();
  if (c.loaded) return;
  DebugData::Asset();
  c.arenaTables = ArenaDifficulty::LoadTables();
  BotNamesConfig::Load();
  CountryFlags::Load();
  PlayerColorConfig::Load();
  PlumboSkins::Default();
  PlayerRanks::Asset();
  Stages::Shared();
  c.loaded = true;
}

void UnloadBootContent() {
  Content() = BootContent{};
  DebugData::UnloadAsset();
  PlayerRanks::UnloadAsset();
  Stages::ResetShared();
}

void BuildBootScene(eng::Scene&) {
  eng::Engine& engine = eng::Engine::Get();
  LoadBootContent();
  if (!engine.GetSystem<eng::RenderSystem>()) engine.AddOwnedSystem(std::make_unique<eng::RenderSystem>());
  eng::EventSystem::Install(engine);

  // The persistent holder and the experiments survive every later load; a second boot keeps the first ones.
  if (!DataHolder::Instance) {
    eng::GameObject* holderObj = eng::GameObject::Create("DataHolder");
    auto* holder = holderObj->AddComponent<DataHolder>();
    const auto& tables = Content().arenaTables;
    auto it = tables.find(ArenaDifficulty::kDefaultTable);
    if (it != tables.end()) holder->arenaDifficulty = it->second;
    holder->startGameImmediately = Boot().startGame;
  }
  if (!ABTestController::Instance) BuildABTests(nullptr);

  eng::GameObject* camObj = eng::GameObject::Create("BootCamera");
  auto* cam = camObj->AddComponent<eng::Camera>();
  cam->backgroundColor = eng::Color::FromHex(0x8f7cff);

  eng::GameObject* canvasObj = eng::GameObject::Create("BootCanvas");
  canvasObj->AddComponent<eng::RectTransform>();
  auto* canvas = canvasObj->AddComponent<eng::Canvas>();
  canvas->referenceResolution = eng::Vec2(720, 1280);
  canvas->matchWidthOrHeight = 0.5f;
  eng::Transform* root = canvasObj->transform();

  eng::GameObject* bg = widgets::FullRect("Background", root);
  widgets::AddPanel(bg, eng::Color::FromHex(0x8f7cff), 0);
  // The mascot over the game's name: a plump sausage with googly eyes and a grin, drawn here.
  // A wide window is short: the mascot shrinks into the band between the name and the loading text.
  const bool wide = eng::Screen::width() > eng::Screen::height();
  eng::GameObject* mascot = widgets::Rect("Mascot", root, eng::Vec2(0.5f), eng::Vec2(0, wide ? 80.0f : 20.0f),
                                          wide ? eng::Vec2(180, 180) : eng::Vec2(300, 300));
  auto* mascotImg = mascot->AddComponent<eng::Image>();
  mascotImg->sprite = eng::Sprite::Create(MascotTexture());
  mascotImg->raycastTarget = false;
  eng::GameObject* title = widgets::Rect("Title", root, eng::Vec2(0.5f), eng::Vec2(0, 260), eng::Vec2(640, 160));
  widgets::AddText(title, "PLUMBO", 120, eng::Color(1, 1, 1));

  eng::GameObject* text = widgets::Rect("LoadingText", root, eng::Vec2(0.5f, 0), eng::Vec2(0, 300), eng::Vec2(520, 80));
  eng::Text* loadingText = widgets::AddText(text, "LOADING", 56, eng::Color(1, 1, 1));

  // The bar grows from its left edge: the fill's pivot and anchor sit on the back's left side.
  eng::GameObject* back =
      widgets::Rect("LoadingBarBack", root, eng::Vec2(0.5f, 0), eng::Vec2(0, 210), eng::Vec2(430, 44));
  widgets::AddPanel(back, eng::Color(0.12f, 0.08f, 0.32f, 0.55f), 20);
  eng::GameObject* fill = eng::GameObject::Create("LoadingBarFill", back->transform());
  fill->AddComponent<eng::RectTransform>()->Set(eng::Vec2(0, 0.5f), eng::Vec2(0, 0.5f), eng::Vec2(10, 0),
                                                eng::Vec2(0, 28));
  eng::Image* fillImg = widgets::AddPanel(fill, eng::Color::FromHex(0xffd23f), 14);

  eng::GameObject* screenObj = eng::GameObject::Create("LoadingScreen");
  auto* screen = screenObj->AddComponent<LoadingScreen>();
  screen->scene = 1;
  screen->loadingText = loadingText;
  screen->loadingBarFill = fillImg;
}

void RegisterBootScene(eng::Engine& engine) {
  engine.RegisterScene(0, "Boot", [](eng::Scene& s) { BuildBootScene(s); });
}
