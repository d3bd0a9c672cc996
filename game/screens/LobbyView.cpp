#include "game/screens/LobbyView.h"

#include <fmt/format.h>

#include "engine/core/Log.h"
#include "engine/platform/PlayerPrefs.h"
#include "engine/ui/RectTransform.h"
#include "game/core/DataHolder.h"
#include "game/core/DebugData.h"
#include "game/core/GameLogic.h"
#include "game/core/VariableObject.h"
#include "game/helpers/BootWidgets.h"
#include "game/stages/OnBoardingController.h"

namespace {

int StoredLevelsCleared() {
  if (DataHolder::Instance) return DataHolder::Instance->DifficultyFactor.value;
  const int v = eng::PlayerPrefs::GetInt(PreferenceKeyOf(VarKey::DifficultyFactor), 0);
  return v < 0 ? 0 : v;
}

const DebugData& Settings() { return GameLogic::gameData ? *GameLogic::gameData : *DebugData::Asset(); }

}  // namespace

std::string LobbyView::LevelTitleText() {
  return fmt::format("Level {}", OnBoardingController::ClearedOB() ? StoredLevelsCleared() + 1 : 0);
}

void LobbyView::Start() {
  CheckArenaUnlocked();
  if (levelTitle) {
    levelTitle->gameObject()->SetActive(OnBoardingController::ClearedOB());
    levelTitle->text = LevelTitleText();
  }
}

void LobbyView::CheckArenaUnlocked() {
  const float need = Settings().DebugFloatSettings()["LevelsNeededForArena"];
  const int level = StoredLevelsCleared();
  const ArenaUnlock arena = DataHolder::CheckArenaUnlock(need, level);
  const bool reached = arena.reached;
  const float unlocked = arena.state;
  if (arena.justUnlocked) {
    if (arenaUnlockedPopup) arenaUnlockedPopup->SetActive(true);
    eng::log::Info("LobbyView: the arena is unlocked ({} levels cleared)", level);
  }
  if (arenaBtn) {
    arenaBtn->interactable = reached;
    arenaBtn->gameObject()->SetActive(unlocked == 1.0f || unlocked == 2.0f);
  }
  if (arenaBtnGlow) arenaBtnGlow->SetActive(unlocked == 1.0f);
}

void LobbyView::Show(bool on) { gameObject()->SetActive(on); }

bool LobbyView::shown() const { return gameObject()->activeInHierarchy(); }

eng::GameObject* BuildLobbyView(eng::Transform* canvas) {
  eng::GameObject* root = widgets::FullRect("LobbyView", canvas);
  auto* view = root->AddComponent<LobbyView>();
  eng::GameObject* menu = widgets::FullRect("MainMenu", root->transform());
  view->mainMenu = menu;
  eng::Transform* m = menu->transform();

  eng::GameObject* title = widgets::Rect("Title", m, eng::Vec2(0.5f, 1), eng::Vec2(0, -150), eng::Vec2(640, 140));
  widgets::AddText(title, "PLUMBO", 110, eng::Color(1, 1, 1));

  eng::GameObject* field = widgets::Rect("NameField", m, eng::Vec2(0.5f, 1), eng::Vec2(0, -290), eng::Vec2(440, 90));
  widgets::AddPanel(field, eng::Color(0.1f, 0.08f, 0.3f, 0.45f), 36);
  auto* input = field->AddComponent<eng::InputField>();
  input->characterLimit = 12;
  eng::GameObject* text = widgets::Rect("Text", field->transform(), eng::Vec2(0.5f), eng::Vec2(0), eng::Vec2(420, 90));
  input->textComponent = widgets::AddText(text, "", 44, eng::Color(1, 1, 1));
  eng::GameObject* hint =
      widgets::Rect("Placeholder", field->transform(), eng::Vec2(0.5f), eng::Vec2(0), eng::Vec2(420, 90));
  input->placeholder = widgets::AddText(hint, "YOUR NAME", 40, eng::Color(1, 1, 1, 0.55f));
  view->nameField = input;

  eng::GameObject* level = widgets::Rect("LevelTitle", m, eng::Vec2(0.5f, 0), eng::Vec2(0, 440), eng::Vec2(520, 70));
  view->levelTitle = widgets::AddText(level, "Level 1", 50, eng::Color(1, 1, 1));

  auto play = widgets::AddButton("PlayButton", m, eng::Vec2(0.5f, 0), eng::Vec2(0, 310), eng::Vec2(460, 150), "PLAY",
                                 eng::Color::FromHex(0xff5fa2), 72);
  view->levelsBtn = play.button;

  auto arena = widgets::AddButton("ArenaButton", m, eng::Vec2(0.5f, 0), eng::Vec2(0, 150), eng::Vec2(360, 110), "ARENA",
                                  eng::Color::FromHex(0x4f7cff), 52);
  view->arenaBtn = arena.button;
  eng::GameObject* glow =
      widgets::Rect("Glow", arena.object->transform(), eng::Vec2(0.5f), eng::Vec2(0), eng::Vec2(380, 130));
  widgets::AddPanel(glow, eng::Color(1, 0.95f, 0.5f, 0.35f), 46);
  glow->SetActive(false);
  view->arenaBtnGlow = glow;

  eng::GameObject* popup =
      widgets::Rect("ArenaUnlockedPopup", m, eng::Vec2(0.5f), eng::Vec2(0, 80), eng::Vec2(560, 200));
  widgets::AddPanel(popup, eng::Color(0.1f, 0.08f, 0.3f, 0.8f), 40);
  eng::GameObject* popupText =
      widgets::Rect("Text", popup->transform(), eng::Vec2(0.5f), eng::Vec2(0), eng::Vec2(540, 180));
  widgets::AddText(popupText, "ARENA UNLOCKED!", 52, eng::Color(1, 1, 1));
  auto* popupBtn = popup->AddComponent<eng::Button>();
  eng::Ref<eng::GameObject> popupRef(popup);
  popupBtn->onClick.Add([popupRef] {
    if (popupRef) popupRef->SetActive(false);
  });
  popup->SetActive(false);
  view->arenaUnlockedPopup = popup;
  return root;
}
