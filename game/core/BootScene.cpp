/*
 * Builds the first scene: it loads the shared game content, sets up the engine systems and the
 * objects that outlive the scene, then lays out the loading screen. Content loading is guarded by
 * a flag, and the systems and lasting objects by checks for an existing one, so booting again in
 * the same process reuses them. The camera, canvas and loading screen are created anew on each
 * build.
 */
#include "game/core/BootScene.h"

#include <map>
#include <string>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderSystem.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/RectTransform.h"
#include "game/analytics/ABTestController.h"
#include "game/characters/PlumboSkins.h"
#include "game/core/ArenaDifficulty.h"
#include "game/core/BootWidgets.h"
#include "game/core/DataHolder.h"
#include "game/core/DebugData.h"
#include "game/core/LoadingScreen.h"
#include "game/core/MatchConfigs.h"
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

}  // namespace

// One object for the whole process. Set startGame before the boot scene is built: it is copied
// when the DataHolder is created and not read again here.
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
  Stages::Shared();
  // Set last, so if a loader throws, the next call runs them all again instead of taking
  // half-loaded content as complete.
  c.loaded = true;
}

void UnloadBootContent() {
  // Assigning a fresh BootContent also clears the loaded flag, so the next LoadBootContent runs
  // every loader again.
  Content() = BootContent{};
  DebugData::UnloadAsset();
  Stages::ResetShared();
}

void BuildBootScene(eng::Scene&) {
  eng::Engine& engine = eng::Engine::Get();
  // Comes before anything is created: the holder below copies its table from this content, and a
  // content error leaves no half-built scene behind.
  LoadBootContent();
  if (!engine.GetSystem<eng::RenderSystem>()) engine.AddOwnedSystem(std::make_unique<eng::RenderSystem>());
  eng::EventSystem::Install(engine);

  // The persistent holder and the experiments survive every later load; a second boot keeps the first ones.
  if (!DataHolder::Instance) {
    eng::GameObject* holderObj = eng::GameObject::Create("DataHolder");
    auto* holder = holderObj->AddComponent<DataHolder>();
    const auto& tables = Content().arenaTables;
    auto it = tables.find(ArenaDifficulty::kDefaultTable);
    // The holder gets its own copy, so UnloadBootContent can drop the tables without affecting it.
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
  eng::GameObject* title = widgets::Rect("Title", root, eng::Vec2(0.5f), eng::Vec2(0, 220), eng::Vec2(640, 160));
  widgets::AddText(title, "PLUMBO", 120, eng::Color(1, 1, 1));

  eng::GameObject* text = widgets::Rect("LoadingText", root, eng::Vec2(0.5f, 0), eng::Vec2(0, 300), eng::Vec2(520, 80));
  eng::Text* loadingText = widgets::AddText(text, "LOADING", 56, eng::Color(1, 1, 1));

  // The bar grows from its left edge: the fill's pivot and anchor sit on the back's left side.
  eng::GameObject* back =
      widgets::Rect("LoadingBarBack", root, eng::Vec2(0.5f, 0), eng::Vec2(0, 210), eng::Vec2(430, 44));
  widgets::AddPanel(back, eng::Color(0.12f, 0.08f, 0.32f, 0.55f), 20);
  eng::GameObject* fill = eng::GameObject::Create("LoadingBarFill", back->transform());
  // The fill starts at zero width, 10 units in from the left edge. Its height of 28 inside the
  // back's 44 leaves 8 above and below, and a width of 410 would leave the same 10 on the right of
  // the 430-wide back.
  fill->AddComponent<eng::RectTransform>()->Set(eng::Vec2(0, 0.5f), eng::Vec2(0, 0.5f), eng::Vec2(10, 0),
                                                eng::Vec2(0, 28));
  eng::Image* fillImg = widgets::AddPanel(fill, eng::Color::FromHex(0xffd23f), 14);

  eng::GameObject* screenObj = eng::GameObject::Create("LoadingScreen");
  auto* screen = screenObj->AddComponent<LoadingScreen>();
  // Boot itself is scene 0. These fields are filled in after AddComponent returns, so
  // LoadingScreen cannot rely on them while it is being added.
  screen->scene = 1;
  screen->loadingText = loadingText;
  screen->loadingBarFill = fillImg;
}

void RegisterBootScene(eng::Engine& engine) {
  engine.RegisterScene(0, "Boot", [](eng::Scene& s) { BuildBootScene(s); });
}
