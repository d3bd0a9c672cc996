/*
 * Runs the lobby's menus from the moment its widgets exist. Start hooks up the menu buttons, and
 * from then on a button or the back key goes through one of the MenuActive or PopupActive methods,
 * which show and hide the objects held in the view. Update fits the root to the safe area every
 * frame, and the tables filled by AddLayout and AddFontLayout are replayed whenever the
 * orientation flips or layoutApplied_ is cleared. The skin menu alone is asynchronous: a routine
 * finishes the switch once the camera has moved, and skinMenuAnimationActive blocks the back key
 * until then.
 */
#include "game/screens/LobbyView.h"

#include <fmt/format.h>

#include <algorithm>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/input/Input.h"
#include "engine/physics/RigidBody.h"
#include "engine/platform/PlayerPrefs.h"
#include "engine/render/Screen.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/ui/RectTransform.h"
#include "game/camera/CameraController.h"
#include "game/characters/PlayerState.h"
#include "game/core/Achievements.h"
#include "game/core/DataHolder.h"
#include "game/core/DebugData.h"
#include "game/core/GameLogic.h"
#include "game/core/MatchServices.h"
#include "game/core/VariableObject.h"
#include "game/publishing/VelkWrapper.h"
#include "game/screens/SetingsPanel.h"
#include "game/screens/SettingsUI.h"
#include "game/screens/SkinSelection.h"
#include "game/screens/UnlockScreen.h"
#include "game/stages/OnBoardingController.h"
#include "game/stages/StageSelection.h"

namespace {

// The live DataHolder wins, because the preference may be read before that object exists. A
// missing key counts as 0, and a negative stored number is raised to 0.
int StoredLevelsCleared() {
  if (DataHolder::Instance) return DataHolder::Instance->DifficultyFactor.value;
  const int v = eng::PlayerPrefs::GetInt(PreferenceKeyOf(VarKey::DifficultyFactor), 0);
  return v < 0 ? 0 : v;
}

const DebugData& Settings() { return GameLogic::gameData ? *GameLogic::gameData : *DebugData::Asset(); }

// Tests the object's own active flag, not its parents', so a menu counts as open even while the
// whole lobby is hidden.
bool Showing(const eng::Ref<eng::GameObject>& g) { return g && g->activeSelf(); }

void SetShown(const eng::Ref<eng::GameObject>& g, bool on) {
  if (g) g->SetActive(on);
}

}  // namespace

// The title names the level to be played next: with 4 levels cleared it reads "Level 5", and
// before the tutorial is cleared "Level 0".
std::string LobbyView::LevelTitleText() {
  return fmt::format("Level {}", OnBoardingController::ClearedOB() ? StoredLevelsCleared() + 1 : 0);
}

std::string LobbyView::CleanName(const std::string& typed) {
  std::string clean;
  clean.reserve(typed.size());
  // The cast matters where char is signed: bytes of 0x80 and above, which make up accented letters
  // in UTF-8, would otherwise be negative and be dropped. A typed "A", tab, "B" becomes "AB".
  for (char c : typed)
    if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7f) clean.push_back(c);
  return clean;
}

void LobbyView::Awake() {
  // Added before the game manager's handler, so the player's name only ever hears the cleaned text.
  if (eng::InputField* field = nameField.get()) {
    eng::Ref<eng::InputField> ref(field);
    // The text is written back only when cleaning changed it. Cleaning a clean text returns it as
    // it is, so a repeat of this handler stops here.
    field->onValueChanged.Add([ref](const std::string& typed) {
      const std::string clean = CleanName(typed);
      if (clean != typed)
        if (eng::InputField* f = ref.get()) f->SetText(clean);
    });
  }
}

void LobbyView::Start() {
  // Guards against a second Start adding the handlers again, which would run each menu action
  // twice per press.
  if (!wired_) {
    wired_ = true;
    if (skinsBtn) skinsBtn->onClick.Add([this] { SkinMenuActive(true); });
    if (settingsBtn) settingsBtn->onClick.Add([this] { SettingsMenuActive(true); });
    if (mapsBtn) mapsBtn->onClick.Add([this] { MapMenuActive(true); });
    if (skinsCloseBtn) skinsCloseBtn->onClick.Add([this] { SkinMenuActive(false); });
    if (mapCloseBtn) mapCloseBtn->onClick.Add([this] { MapMenuActive(false); });
  }
  if (SkinSelection* s = skinMenu.get()) s->lobbyView = this;
  if (StageSelection* m = mapMenu.get()) {
    m->lobbyView = this;
    m->mapMenuActive = [this](bool on) { MapMenuActive(on); };
  }
  // The rank widget is added to the main menu by the scene; it takes its place among the menu's widgets.
  if (mainMenu && !rankPlaced_)
    if (eng::Transform* rank = mainMenu->transform()->Find("PlayerRankView")) {
      // Set only once the widget is found, so a later Start can still pick it up, but never
      // registers it twice.
      rankPlaced_ = true;
      AddLayout(rank->gameObject()->GetComponent<eng::RectTransform>(),
                {eng::Vec2(0.5f, 1), eng::Vec2(0, -380), eng::Vec2(560, 130)},
                {eng::Vec2(0, 1), eng::Vec2(300, -300), eng::Vec2(560, 130)});
      // Makes the next FitSafeArea run ApplyLayout even though the orientation is unchanged;
      // without it the newly added widget would wait for the screen to turn.
      layoutApplied_ = false;
    }
  skinMenuOpened = false;
  skinMenuAnimationActive = false;
  CheckArenaUnlocked();
  if (levelTitle) {
    levelTitle->gameObject()->SetActive(OnBoardingController::ClearedOB());
    levelTitle->text = LevelTitleText();
    if (levelBadge) levelBadge->SetActive(OnBoardingController::ClearedOB());
  }
}

void LobbyView::Update() {
  FitSafeArea();
  RefreshMapMenu();
  if (eng::Input::GetKeyDown(eng::Key::Escape)) HandleBackPressed();
}

void LobbyView::CheckArenaUnlocked() {
  const float need = Settings().DebugFloatSettings()["LevelsNeededForArena"];
  const int level = StoredLevelsCleared();
  // The state drives three looks: at 1 the control shows and glows, at 2 it shows without the
  // glow, and at another value it is hidden. Whether it can be pressed depends on the level alone.
  const ArenaUnlock arena = DataHolder::CheckArenaUnlock(need, level);
  const bool reached = arena.reached;
  const float unlocked = arena.state;
  if (arena.justUnlocked) {
    ArenaUnlockedPopupActive(true);
    eng::log::Info("LobbyView: the arena is unlocked ({} levels cleared)", level);
  }
  if (arenaBtn) {
    arenaBtn->interactable = reached;
    arenaBtn->gameObject()->SetActive(unlocked == 1.0f || unlocked == 2.0f);
  }
  SetShown(arenaBtnGlow, unlocked == 1.0f);
}

void LobbyView::Show(bool on) {
  // A match started over an open reveal (play stays reachable beside its controls) takes the reveal down too.
  if (!on)
    if (UnlockScreen* u = unlockScreen.get(); u && u->showing()) u->Close();
  gameObject()->SetActive(on);
}

bool LobbyView::shown() const { return gameObject()->activeInHierarchy(); }

PlayerState* LobbyView::LobbyCharacter() const {
  MatchServices* m = MatchServices::current.get();
  return m ? m->LocalPlayer() : nullptr;
}

// ---------------------------------------------------------------------------------------------------------------
// Menus

void LobbyView::SkinMenuActive(bool value) {
  skinMenuOpened = value;
  if (PlayerState* p = LobbyCharacter()) {
    if (eng::RigidBody* rb = p->Body()) rb->SetKinematic(value);
    // The ground ring marks the player on the stage; in the skin menu it would only sit under the skin.
    if (auto* ring = p->playerRing.get()) ring->gameObject()->SetActive(!value);
  }
  if (CameraController* c = cam.get()) c->SkinMenuCam(value, camLerpTime);
  // Both menus stay hidden while the camera moves; SkinMenuRoutine brings back the right one at
  // the end.
  SetShown(mainMenu, false);
  if (SkinSelection* s = skinMenu.get()) s->gameObject()->SetActive(false);
  skinMenuAnimationActive = true;
  // An earlier switch still waiting is dropped, so it can't show its menu after this newer one has
  // started.
  StopRoutine(skinRoutine_);
  skinRoutine_ = StartRoutine(SkinMenuRoutine(value));
}

eng::Routine LobbyView::SkinMenuRoutine(bool value) {
  co_await eng::WaitForSeconds{camLerpTime};
  // The character is looked up again after the wait, since the local player may have changed or
  // gone meanwhile.
  if (PlayerState* p = LobbyCharacter())
    p->transform()->SetRotation(eng::Euler(0, value ? characterRotSkin : characterRot, 0));
  if (!value) SetShown(mainMenu, true);
  if (SkinSelection* s = skinMenu.get()) {
    if (value) s->gameObject()->SetActive(true);
    // Runs on closing too, when the menu itself stays inactive, so a skin that was only being
    // viewed does not remain on the character.
    s->Init();
    s->SetCurrentPlumbo();
  }
  skinMenuAnimationActive = false;
}

void LobbyView::MapMenuActive(bool value) {
  if (value) Achievements::GetConsecutiveDays();
  SetShown(mainMenu, !value);
  if (StageSelection* m = mapMenu.get()) {
    if (value) {
      // The current chosenStage is passed as the default, so it survives when nothing has been
      // stored.
      m->chosenStage = eng::PlayerPrefs::GetInt(StageSelection::kChosenStageKey, m->chosenStage);
      m->SetCurrentStage();
    }
    // The menu must be active before the forced refresh, because RefreshMapMenu returns early for
    // an inactive one.
    m->gameObject()->SetActive(value);
    if (value) RefreshMapMenu(true);
  }
}

void LobbyView::RefreshMapMenu(bool force) {
  StageSelection* m = mapMenu.get();
  if (!m || !m->gameObject()->activeInHierarchy()) return;
  // Update calls this every frame, so the widgets are rewritten only when the stage differs from
  // the last one shown. Opening the menu passes force, as the chosen stage may have changed while
  // the theme did not.
  if (!force && m->currentStage == shownStage_) return;
  shownStage_ = m->currentStage;
  const auto theme = static_cast<StageTheme>(m->currentStage);
  static const eng::Color kThemeColours[] = {eng::Color::FromHex(0xff9a4d), eng::Color::FromHex(0x55c96a)};
  if (eng::Image* img = m->stageImg.get()) {
    auto it = m->stageSpr.find(theme);
    if (it != m->stageSpr.end()) img->sprite = it->second.unlocked;
    // The two colours alternate: stage 0 takes the first, stage 1 the second.
    img->color = kThemeColours[m->currentStage % 2];
  }
  if (eng::Text* t = m->stageTxt.get()) {
    std::string name(EnumName(theme));
    std::replace(name.begin(), name.end(), '_', ' ');
    t->text = name;
  }
  if (eng::Text* t = m->unlockText.get())
    t->text = m->currentStage == m->chosenStage ? "Your stage" : "Press select to choose it";
}

void LobbyView::SettingsMenuActive(bool value) {
  SetShown(mainMenu, !value);
  SetShown(settingMenu, value);
}

void LobbyView::QuitPopupActive(bool value) { SetShown(quitPopup, value); }

void LobbyView::ArenaUnlockedPopupActive(bool value) { SetShown(arenaUnlockedPopup, value); }

void LobbyView::QuitPopupYesClicked() {
  eng::log::Info("LobbyView: quit confirmed");
  eng::Engine::Get().Quit();
}

void LobbyView::QuitPopupNoClicked() { QuitPopupActive(false); }

// Each press closes at most one layer, and the order of the checks is the priority. With nothing
// open it raises the quit popup, and the next press takes that down again.
void LobbyView::HandleBackPressed() {
  // The reveal screen answers the key itself while it shows (it asks the services first too).
  if (UnlockScreen* u = unlockScreen.get(); u && u->showing()) {
    u->HandleBackPressed();
    return;
  }
  if (VelkWrapper::Exists()) {
    VelkWrapper* w = VelkWrapper::Instance();
    if (w->HandleBackButton() || w->IsNoConnectionPopupActive()) return;
  }
  if (skinMenuOpened) {
    // During the camera move the key is swallowed, so it neither reverses the move nor falls
    // through to the quit popup.
    if (!skinMenuAnimationActive) SkinMenuActive(false);
    return;
  }
  if (Showing(settingMenu)) {
    SettingsMenuActive(false);
    return;
  }
  if (StageSelection* m = mapMenu.get(); m && m->gameObject()->activeSelf()) {
    MapMenuActive(false);
    return;
  }
  if (Showing(quitPopup)) {
    QuitPopupActive(false);
    return;
  }
  if (Showing(arenaUnlockedPopup)) {
    ArenaUnlockedPopupActive(false);
    return;
  }
  QuitPopupActive(true);
}

void LobbyView::InitSettings() {
  if (SetingsPanel* p = settingsPanel.get()) p->Init();
}

void LobbyView::RevealUnlocks() {
  if (UnlockScreen* u = unlockScreen.get()) u->init();
}

// ---------------------------------------------------------------------------------------------------------------
// Layout

void LobbyView::AddLayout(eng::RectTransform* widget, const LobbyPlacement& portrait, const LobbyPlacement& landscape) {
  // A null widget is ignored. Registering moves nothing by itself; the placement takes effect at
  // the next ApplyLayout.
  if (widget) layout_.push_back({eng::Ref<eng::RectTransform>(widget), portrait, landscape});
}

void LobbyView::AddFontLayout(eng::Text* text, float portrait, float landscape) {
  if (text) fonts_.push_back({eng::Ref<eng::Text>(text), portrait, landscape});
}

void LobbyView::ApplyLayout(bool landscape) {
  for (const Sized& f : fonts_)
    if (eng::Text* t = f.text.get()) t->fontSize = landscape ? f.landscape : f.portrait;
  landscape_ = landscape;
  layoutApplied_ = true;
  for (const Placed& p : layout_) {
    eng::RectTransform* rt = p.widget.get();
    if (!rt) continue;
    const LobbyPlacement& at = landscape ? p.landscape : p.portrait;
    // The pivot is always the centre, so each position in the tables is that of the widget's
    // middle. Widgets destroyed since they were registered are skipped above.
    rt->Set(at.anchor, eng::Vec2(0.5f), at.pos, at.size);
  }
}

void LobbyView::FitSafeArea() {
  const int w = eng::Screen::width(), h = eng::Screen::height();
  if (w <= 0 || h <= 0) return;
  if (eng::RectTransform* rt = safeArea.get()) {
    const eng::Rect safe = eng::Screen::safeArea();
    // Turns pixels into fractions of the screen: at a height of 2000 with a safe area from 100 to
    // 1900, the anchors run from 0.05 to 0.95. The zero offsets below then make the rectangle
    // match them exactly.
    const eng::Vec2 lo(safe.x / w, safe.y / h);
    const eng::Vec2 hi((safe.x + safe.width) / w, (safe.y + safe.height) / h);
    rt->anchorMin = glm::clamp(lo, eng::Vec2(0), eng::Vec2(1));
    rt->anchorMax = glm::clamp(hi, eng::Vec2(0), eng::Vec2(1));
    rt->anchoredPosition = eng::Vec2(0);
    rt->sizeDelta = eng::Vec2(0);
  }
  // A square screen counts as portrait.
  const bool wide = w > h;
  if (!layoutApplied_ || wide != landscape_) ApplyLayout(wide);
}
