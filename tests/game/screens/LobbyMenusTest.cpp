// The lobby's menus on the real game scene: the skin browser over locked and unlocked skins, the worn skin kept
// across a restart, the reveal of new skins in order, the settings switches, the map menu, the name field and the
// back key in every menu state.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "../match/GManagerTestSupport.h"
#include "engine/audio/AudioMixer.h"
#include "engine/audio/AudioSystem.h"
#include "engine/input/Haptics.h"
#include "engine/input/Input.h"
#include "engine/platform/Device.h"
#include "engine/render/Renderer.h"
#include "engine/render/Screen.h"
#include "engine/render/TextMesh.h"
#include "engine/render/TextureGen.h"
#include "engine/ui/RectTransform.h"
#include "game/audio/AudioManager.h"
#include "game/audio/SoundBank.h"
#include "game/audio/Vibrations.h"
#include "game/characters/PlayerState.h"
#include "game/characters/PlumboRefs.h"
#include "game/core/GameLogic.h"
#include "game/core/Rank.h"
#include "game/publishing/NetworkCheck.h"
#include "game/screens/LobbyView.h"
#include "game/screens/SetingsPanel.h"
#include "game/screens/SettingsUI.h"
#include "game/screens/SkinSelection.h"
#include "game/screens/ToggleAction.h"
#include "game/screens/UnlockScreen.h"
#include "game/stages/StageSelection.h"

namespace {

// The tests drive the real game scene by raising button events and running frames. The manager,
// lobby and player belong to the scene and are replaced on a reload, so the accessors look them up
// anew at each call. Preferences and queued unlocks are read at scene start and have to be set
// before booting.
class LobbyMenusTest : public spine_test::SpineTest {
 protected:
  void SetUp() override {
    SpineTest::SetUp();
    // These flags are static and survive a scene or a test, so they are set here and again in
    // TearDown.
    Vibrations::canVibrate = true;
    NoInternetHUD::isNoInternetActive = false;
    eng::Haptics::ClearRecord();
  }
  void TearDown() override {
    Vibrations::canVibrate = true;
    NoInternetHUD::isNoInternetActive = false;
    // The mixer outlives the test: the switches pressed here must not silence a later test.
    AudioManager::SharedMixer()->SetFloat(AudioManager::kMusicParameter, AudioManager::kOnDb);
    AudioManager::SharedMixer()->SetFloat(AudioManager::kEffectsParameter, AudioManager::kOnDb);
    SpineTest::TearDown();
  }
  // This accessor returns null while there is no manager. Skins() and Player() do not check for
  // that and may be called only once the scene is up.
  LobbyView* Lobby() { return GManager::Instance ? GManager::Instance->lobby.get() : nullptr; }
  SkinSelection* Skins() { return Lobby()->skinMenu.get(); }
  PlayerState* Player() { return GManager::Instance->LocalPlayer(); }
  /// Boots to the lobby and lets the reveal's moment pass.
  void Boot() {
    // A failed ASSERT inside a helper returns from the helper alone; the failure is recorded, but
    // the calling test carries on.
    ASSERT_TRUE(BootToLobby());
    ASSERT_NE(Lobby(), nullptr);
    Wait(0.3);
  }
  void Wait(double seconds) {
    // Time is turned into whole frames of kDt and any fraction is dropped, so the wait may be
    // slightly shorter than asked.
    for (int i = 0; i < static_cast<int>(seconds / spine_test::kDt); ++i) engine.Frame(spine_test::kDt);
  }
  void Press(eng::Button* b) {
    ASSERT_NE(b, nullptr);
    // The click event is raised directly, without going through the pointer, so a press works even
    // on a button that is covered or hidden. The frame afterwards lets its effects take place.
    b->onClick.Raise();
    engine.Frame(spine_test::kDt);
  }
  // The key goes down in one frame and up in the next. Without the release it would still count as
  // held, and a second call might not be seen as a new press.
  void PressBack() {
    eng::InputEvent down;
    down.kind = eng::InputEvent::KeyDown;
    down.key = eng::Key::Escape;
    engine.GetSystem<eng::Input>()->Push(down);
    engine.Frame(spine_test::kDt);
    eng::InputEvent up = down;
    up.kind = eng::InputEvent::KeyUp;
    engine.GetSystem<eng::Input>()->Push(up);
    engine.Frame(spine_test::kDt);
  }
  /// Opens the skin menu and waits for the camera's move.
  void OpenSkins() {
    Press(Lobby()->skinsBtn.get());
    // The menu must be at rest before a test goes on, because the back key is ignored while the
    // camera is still moving.
    ASSERT_TRUE(RunUntil([&] { return !Lobby()->skinMenuAnimationActive; }, 3.0));
    ASSERT_TRUE(Skins()->gameObject()->activeSelf());
  }
  /// Loads the game scene again and waits for its lobby character.
  void ReloadGameScene() {
    // The old manager may still be in place just after LoadScene, so the wait looks for a
    // different instance that already has its player. The old pointer is used for comparison and
    // is not dereferenced.
    GManager* before = GManager::Instance.get();
    engine.LoadScene("Match");
    ASSERT_TRUE(RunUntil([&] { return GManager::Instance && GManager::Instance.get() != before && Player(); }, 5.0));
    Wait(0.3);
  }
  static bool Shown(const eng::Ref<eng::GameObject>& g) { return g && g->activeSelf(); }
  // As in the overload for objects, null counts as not shown, and only the object's own flag is
  // read: something inside a hidden menu can still be reported as shown.
  static bool Shown(eng::Component* c) { return c && c->gameObject()->activeSelf(); }
  // The "Win N levels" requirements take their progress from this key, as the browsing test shows
  // with "2" of "/5" after Wins(2).
  static void Wins(int n) { eng::PlayerPrefs::SetInt("TotalMatchesPlayed", n); }
  static void Kills(int n) { eng::PlayerPrefs::SetInt("PlayerKillsCount", n); }
};

// ---------------------------------------------------------------- skin browsing

struct BrowseStep {
  bool right;             // the control pressed
  const char* name;       // skin name shown
  bool locked;            // the requirement panel instead of select
  const char* condition;  // requirement text (locked only)
  const char* current;    // progress shown
  const char* amount;     // "/" and the amount
  float fill;             // progress bar
  PlumboType worn;        // the skin the lobby character now shows
};

TEST_F(LobbyMenusTest, BrowsingShowsLockedSkinsDarkWithTheirProgress) {
  ClearTutorial();
  Wins(2);   // Sharky ("Win 2 levels") is unlocked
  Kills(4);  // Banana ("Get 10 kills") is not
  Boot();
  OpenSkins();
  SkinSelection* s = Skins();
  EXPECT_EQ(s->skinText->text, "Plumbo");
  // The steps form one walk, each starting where the last ended. Going left from Plumbo, the first
  // skin, wraps to Buccaneer, and going right from there wraps back. Progress is count over
  // requirement: 4 kills of 10 fill 0.4, 2 wins of 5 also 0.4, and 4 of 300 about 0.013.
  const std::vector<BrowseStep> steps = {
      {true, "Sharky", false, "", "", "", 0, PlumboType::Sharky},
      {true, "???", true, "Get 10 kills", "4", "/10", 0.4f, PlumboType::Banana},
      {true, "???", true, "Win 5 levels", "2", "/5", 0.4f, PlumboType::Popstar},
      {false, "???", true, "Get 10 kills", "4", "/10", 0.4f, PlumboType::Banana},
      {false, "Sharky", false, "", "", "", 0, PlumboType::Sharky},
      {false, "Plumbo", false, "", "", "", 0, PlumboType::Plumbo},
      {false, "???", true, "Get 300 kills", "4", "/300", 4.0f / 300.0f, PlumboType::Buccaneer},
      {true, "Plumbo", false, "", "", "", 0, PlumboType::Plumbo},
  };
  for (size_t i = 0; i < steps.size(); ++i) {
    const BrowseStep& st = steps[i];
    SCOPED_TRACE("step " + std::to_string(i) + " " + st.name);
    Press(st.right ? s->rightBtn.get() : s->leftBtn.get());
    EXPECT_EQ(s->currentPlumbo, st.worn);
    EXPECT_EQ(s->skinText->text, st.name);
    EXPECT_EQ(Shown(s->unlockPanel), st.locked);
    EXPECT_EQ(Shown(s->selectBtn.get()), !st.locked);
    // The rig is fetched again in each step, so the checks look at the one worn after the press
    // and not at one from an earlier skin.
    PlumboRefs* rig = Player()->plumbo.get();
    ASSERT_NE(rig, nullptr);
    EXPECT_EQ(rig->type, st.worn);
    // This compares material identity: a locked skin wears exactly the browser's lockedMaterial,
    // and an unlocked one must not keep it from the step before.
    EXPECT_EQ(rig->Body()->sharedMaterial() == s->lockedMaterial, st.locked) << "a locked skin shows dark";
    if (st.locked) {
      EXPECT_EQ(s->conditionTxt->text, st.condition);
      EXPECT_EQ(s->currentAmountTxt->text, st.current);
      EXPECT_EQ(s->unlockAmountTxt->text, st.amount);
      EXPECT_NEAR(s->progressBar->fillAmount, st.fill, 1e-5f);
    }
  }
}

TEST_F(LobbyMenusTest, ClosingWithoutSelectPutsTheWornSkinBack) {
  ClearTutorial();
  Wins(2);
  Boot();
  OpenSkins();
  Press(Skins()->rightBtn.get());
  // Browsing dresses the lobby character in a skin the player does not own, so closing has to
  // restore both the skin type and the normal material.
  Press(Skins()->rightBtn.get());  // the locked Banana
  Press(Lobby()->skinsCloseBtn.get());
  ASSERT_TRUE(RunUntil([&] { return !Lobby()->skinMenuAnimationActive; }, 3.0));
  EXPECT_FALSE(Lobby()->skinMenuOpened);
  EXPECT_TRUE(Shown(Lobby()->mainMenu));
  EXPECT_EQ(Player()->plumbo->type, PlumboType::Plumbo);
  EXPECT_NE(Player()->plumbo->Body()->sharedMaterial(), Skins()->lockedMaterial);
  // The default of -1 would show that nothing was stored; 0 means that Plumbo is the stored choice
  // and browsing did not overwrite it.
  EXPECT_EQ(eng::PlayerPrefs::GetInt("ChosenPlumbo", -1), 0);
}

TEST_F(LobbyMenusTest, SelectedSkinIsWornAfterARestart) {
  ClearTutorial();
  Wins(2);
  Boot();
  OpenSkins();
  Press(Skins()->rightBtn.get());
  Press(Skins()->selectBtn.get());
  EXPECT_EQ(eng::PlayerPrefs::GetInt("ChosenPlumbo", -1), static_cast<int>(PlumboType::Sharky));
  // Select also closes the menu, with no press on the close button, so the test just waits for the
  // camera to return.
  ASSERT_TRUE(RunUntil([&] { return !Lobby()->skinMenuAnimationActive; }, 3.0));
  EXPECT_FALSE(Lobby()->skinMenuOpened);
  // A new run on the same preference store.
  engine.Shutdown();
  // The order copies a real restart: the engine has shut down, then the store is closed, the
  // statics are reset, and the same file is opened again. The skin can then come only from what
  // was written to disk.
  eng::PlayerPrefs::Close();
  spine_test::ResetSpineStatics();
  ASSERT_TRUE(eng::PlayerPrefs::Open(PrefsPath()));
  ASSERT_TRUE(BootToLobby());
  EXPECT_EQ(Player()->plumbo->type, PlumboType::Sharky);
  EXPECT_EQ(GManager::Instance->chosenPlumbo, PlumboType::Sharky);
}

struct StoredSkinCase {
  const char* name;
  int stored;
};
class StoredSkinTest : public LobbyMenusTest, public ::testing::WithParamInterface<StoredSkinCase> {};

TEST_P(StoredSkinTest, AStoredSkinThatCannotBeWornFallsBackToPlumbo) {
  ClearTutorial();
  Wins(0);
  eng::PlayerPrefs::SetInt("ChosenPlumbo", GetParam().stored);
  // The capture has to exist before Boot, since the fallback is decided and logged while the scene
  // starts.
  spine_test::LogCapture log;
  Boot();
  EXPECT_EQ(Player()->plumbo->type, PlumboType::Plumbo);
  EXPECT_EQ(GManager::Instance->chosenPlumbo, PlumboType::Plumbo);
  EXPECT_TRUE(log.Contains("ChosenPlumbo")) << "the fallback is logged";
}

// Two ways a stored number can be unusable: Banana is a real skin whose requirement is not met,
// while 99 and -3 match no skin at all.
INSTANTIATE_TEST_SUITE_P(Stored, StoredSkinTest,
                         ::testing::Values(StoredSkinCase{"Locked", static_cast<int>(PlumboType::Banana)},
                                           StoredSkinCase{"NoSkin", 99}, StoredSkinCase{"Negative", -3}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- the reveal

TEST_F(LobbyMenusTest, NewSkinsAreRevealedOneAfterTheOtherAtSceneStart) {
  ClearTutorial();
  // The queue is filled before the boot because the lobby reads it when the scene starts.
  GameLogic::unlockedSkins = {PlumboType::Sharky, PlumboType::Banana};
  ASSERT_TRUE(BootToLobby());
  UnlockScreen* u = Lobby()->unlockScreen.get();
  ASSERT_NE(u, nullptr);
  Wait(0.3);
  ASSERT_TRUE(u->showing());
  EXPECT_EQ(u->skinTxt->text, "Sharky");
  EXPECT_EQ(u->unlockReqTxt->text, "Win 2 levels");
  EXPECT_TRUE(Shown(u->newSkinPanel));
  Press(u->continueBtn.get());
  ASSERT_TRUE(u->showing());
  EXPECT_EQ(u->skinTxt->text, "Banana");
  // Continuing removes the skin that was just shown, so the one now on screen is still in the
  // queue until it is dismissed in turn.
  EXPECT_EQ(GameLogic::unlockedSkins, std::vector<PlumboType>{PlumboType::Banana});
  Press(u->continueBtn.get());
  EXPECT_FALSE(u->showing());
  EXPECT_TRUE(GameLogic::unlockedSkins.empty());
  EXPECT_TRUE(Player()->plumbo->gameObject()->activeSelf()) << "the lobby character is back";
}

// The new skin stands lit between two veils that dim the lobby's menu above and below it; the veils take no
// presses, so the lobby under the reveal stays usable.
TEST_F(LobbyMenusTest, TheSkinRevealDimsTheLobbyAboveAndBelowTheSkin) {
  ClearTutorial();
  GameLogic::unlockedSkins = {PlumboType::Sharky};
  ASSERT_TRUE(BootToLobby());
  UnlockScreen* u = Lobby()->unlockScreen.get();
  ASSERT_NE(u, nullptr);
  Wait(0.3);
  ASSERT_TRUE(u->showing());
  eng::Transform* top = nullptr;
  eng::Transform* bottom = nullptr;
  for (eng::Transform* c : u->newSkinPanel->transform()->children()) {
    if (c->gameObject()->name() == "VeilTop") top = c;
    // The veils are found by object name, so renaming them in the reveal's layout makes the two
    // null checks below fail.
    if (c->gameObject()->name() == "VeilBottom") bottom = c;
  }
  ASSERT_NE(top, nullptr);
  ASSERT_NE(bottom, nullptr);
  // World rects have y growing upwards: y is the bottom edge and y + height the top edge, which
  // the checks below rely on.
  const eng::Rect screen = u->newSkinPanel->GetComponent<eng::RectTransform>()->worldRect();
  const eng::Rect t = top->gameObject()->GetComponent<eng::RectTransform>()->worldRect();
  const eng::Rect b = bottom->gameObject()->GetComponent<eng::RectTransform>()->worldRect();
  for (eng::Transform* veil : {top, bottom}) {
    auto* img = veil->gameObject()->GetComponent<eng::Image>();
    ASSERT_NE(img, nullptr);
    // An image that took raycasts would swallow presses meant for the lobby beneath it.
    EXPECT_FALSE(img->raycastTarget) << veil->gameObject()->name();
    EXPECT_LT(img->color.a, 1.0f);
  }
  EXPECT_NEAR(t.y + t.height, screen.y + screen.height, 0.5f) << "the top veil reaches the top";
  EXPECT_NEAR(b.y, screen.y, 0.5f) << "the bottom veil reaches the bottom";
  EXPECT_NEAR(t.width, screen.width, 0.5f);
  const float middle = screen.y + screen.height * 0.5f;
  // The top veil must begin above the middle line and the bottom veil must end below it, which
  // leaves an undimmed strip where the skin stands.
  EXPECT_GT(t.y, middle) << "the middle of the screen, where the skin stands, is clear";
  EXPECT_LT(b.y + b.height, middle);
  // The reveal's controls lie on the lower veil.
  const eng::Rect cont = u->continueBtn->GetComponent<eng::RectTransform>()->worldRect();
  EXPECT_LE(cont.y + cont.height, b.y + b.height + 0.5f);
}

TEST_F(LobbyMenusTest, ANewRankIsRevealedBeforeTheNewSkins) {
  ClearTutorial();
  // The rank is copied, so giving it a sprite changes this copy and leaves the shared rank asset
  // as it was for later tests.
  auto rank = std::make_shared<Rank>(PlayerRanks::Asset()->ranks.at(3));
  rank->titleSprite = eng::Sprite::Create(eng::textures::Disc(32));
  GameLogic::rankUp = true;
  GameLogic::newRank = rank;
  GameLogic::unlockedSkins = {PlumboType::Sharky, PlumboType::Banana};
  Boot();
  UnlockScreen* u = Lobby()->unlockScreen.get();
  ASSERT_TRUE(u->showing());
  std::vector<std::string> seen;
  // Three reveals are expected, one rank and two skins. The fixed limit keeps the test from
  // looping forever if continuing did not advance the queue.
  for (int i = 0; i < 3 && u->showing(); ++i) {
    if (Shown(u->newRankPanel)) {
      EXPECT_FALSE(Shown(u->newSkinPanel));
      EXPECT_FALSE(Shown(u->unlockReqTxt.get()));
      // Comparing the sprite pointer shows that the panel displays the queued rank itself and not
      // some default picture.
      EXPECT_EQ(u->rankImage->sprite, rank->titleSprite);
      seen.push_back("rank " + u->rankTxt->text);
    } else {
      EXPECT_TRUE(Shown(u->newSkinPanel));
      seen.push_back("skin " + u->skinTxt->text);
    }
    Press(u->continueBtn.get());
  }
  EXPECT_EQ(seen, (std::vector<std::string>{"rank " + rank->title, "skin Sharky", "skin Banana"}));
  EXPECT_FALSE(u->showing());
  // All three pending values must be cleared, or the next scene start would reveal the same things
  // again.
  EXPECT_FALSE(GameLogic::rankUp);
  EXPECT_EQ(GameLogic::newRank, nullptr);
  EXPECT_TRUE(GameLogic::unlockedSkins.empty());
}

TEST_F(LobbyMenusTest, UsingTheFirstNewSkinWearsItAndRevealsTheNextAfterTheReload) {
  ClearTutorial();
  // Sharky needs two wins. Without them the stored choice would count as locked, and the reloaded
  // scene would fall back to Plumbo.
  Wins(2);
  GameLogic::unlockedSkins = {PlumboType::Sharky, PlumboType::Banana};
  ASSERT_TRUE(BootToLobby());
  Wait(0.3);
  UnlockScreen* u = Lobby()->unlockScreen.get();
  ASSERT_TRUE(u->showing());
  GManager* first = GManager::Instance.get();
  Press(u->useBtn.get());
  EXPECT_EQ(eng::PlayerPrefs::GetInt("ChosenPlumbo", -1), static_cast<int>(PlumboType::Sharky));
  // Using a skin reloads the scene, so the wait is for a new manager that has its player.
  ASSERT_TRUE(RunUntil([&] { return GManager::Instance && GManager::Instance.get() != first && Player(); }, 10.0));
  Wait(0.3);
  // The earlier screen belonged to the old scene, so the pointer has to be fetched again before
  // use.
  u = Lobby()->unlockScreen.get();
  ASSERT_TRUE(u->showing());
  EXPECT_EQ(u->skinTxt->text, "Banana");
  EXPECT_EQ(Player()->plumbo->type, PlumboType::Sharky);
}

TEST_F(LobbyMenusTest, PlayingOverAnOpenRevealTakesItDown) {
  ClearTutorial();
  GameLogic::unlockedSkins = {PlumboType::Sharky};
  Boot();
  UnlockScreen* u = Lobby()->unlockScreen.get();
  ASSERT_TRUE(u->showing());
  // The levels button starts play from the lobby, and the reveal, which had put the lobby
  // character away, must bring it back.
  Press(Lobby()->levelsBtn.get());
  EXPECT_FALSE(u->showing());
  EXPECT_TRUE(Player()->plumbo->gameObject()->activeSelf()) << "the player plays in its own skin";
  EXPECT_EQ(GameLogic::unlockedSkins.size(), 1u) << "the skin is revealed at the next scene start";
}

TEST_F(LobbyMenusTest, BackKeyHidesTheRevealWhichReturnsAtTheNextSceneStart) {
  ClearTutorial();
  GameLogic::unlockedSkins = {PlumboType::Sharky};
  Boot();
  UnlockScreen* u = Lobby()->unlockScreen.get();
  ASSERT_TRUE(u->showing());
  // The back key hides the reveal without counting the skin as seen. It stays queued, unlike after
  // the continue button, and so appears again after the reload.
  PressBack();
  EXPECT_FALSE(u->showing());
  EXPECT_FALSE(Shown(Lobby()->quitPopup)) << "one press closes one thing";
  EXPECT_EQ(GameLogic::unlockedSkins.size(), 1u);
  ReloadGameScene();
  EXPECT_TRUE(Lobby()->unlockScreen->showing());
  EXPECT_EQ(Lobby()->unlockScreen->skinTxt->text, "Sharky");
}

// ---------------------------------------------------------------- the back key

struct BackCase {
  const char* name;
  // The setup step receives the fixture as well as the lobby, because opening the skin menu needs
  // the fixture's helpers to run frames until the camera stops.
  std::function<void(LobbyMenusTest&, LobbyView*)> setup;
  std::function<void(LobbyView*)> check;
};
void PrintTo(const BackCase& c, std::ostream* os) { *os << c.name; }

// The case lambdas are not members of the fixture and cannot reach its protected helpers, so this
// class offers public versions of those they may need.
class LobbyBackKeyTest : public LobbyMenusTest, public ::testing::WithParamInterface<BackCase> {
 public:
  void OpenSkinsForCase() { OpenSkins(); }
  void PressFor(eng::Button* b) { Press(b); }
};

TEST_P(LobbyBackKeyTest, OnePressActsOnTheFirstThingThatHolds) {
  ClearTutorial();
  Boot();
  LobbyView* l = Lobby();
  GetParam().setup(*this, l);
  PressBack();
  GetParam().check(l);
}

// This repeats the fixture's Shown at namespace scope, because the lambdas below cannot call a
// protected member.
bool On(const eng::Ref<eng::GameObject>& g) { return g && g->activeSelf(); }

// Each case prepares one state, presses back once and checks both what closed and what must stay
// put. Most also check that the quit popup did not appear, since that would mean the key acted
// twice or fell through to the last choice.
INSTANTIATE_TEST_SUITE_P(
    States, LobbyBackKeyTest,
    ::testing::Values(
        BackCase{"NothingOpenAsksToQuit", [](LobbyMenusTest&, LobbyView*) {},
                 [](LobbyView* l) { EXPECT_TRUE(On(l->quitPopup)); }},
        BackCase{"QuitPopupCloses", [](LobbyMenusTest&, LobbyView* l) { l->QuitPopupActive(true); },
                 [](LobbyView* l) { EXPECT_FALSE(On(l->quitPopup)); }},
        BackCase{"SettingsClose", [](LobbyMenusTest&, LobbyView* l) { l->SettingsMenuActive(true); },
                 [](LobbyView* l) {
                   EXPECT_FALSE(On(l->settingMenu));
                   EXPECT_TRUE(On(l->mainMenu));
                   EXPECT_FALSE(On(l->quitPopup));
                 }},
        BackCase{"ArenaPopupCloses", [](LobbyMenusTest&, LobbyView* l) { l->ArenaUnlockedPopupActive(true); },
                 [](LobbyView* l) {
                   EXPECT_FALSE(On(l->arenaUnlockedPopup));
                   EXPECT_FALSE(On(l->quitPopup));
                 }},
        BackCase{"QuitPopupBeforeArenaPopup",
                 [](LobbyMenusTest&, LobbyView* l) {
                   // With both popups open, one press closes the quit popup and leaves the arena
                   // popup for the next press.
                   l->ArenaUnlockedPopupActive(true);
                   l->QuitPopupActive(true);
                 },
                 [](LobbyView* l) {
                   EXPECT_FALSE(On(l->quitPopup));
                   EXPECT_TRUE(On(l->arenaUnlockedPopup));
                 }},
        BackCase{"MapMenuCloses", [](LobbyMenusTest&, LobbyView* l) { l->MapMenuActive(true); },
                 [](LobbyView* l) {
                   EXPECT_FALSE(l->mapMenu->gameObject()->activeSelf());
                   EXPECT_TRUE(On(l->mainMenu));
                   EXPECT_FALSE(On(l->quitPopup));
                 }},
        BackCase{"OpenSkinMenuCloses",
                 [](LobbyMenusTest& t, LobbyView*) { static_cast<LobbyBackKeyTest&>(t).OpenSkinsForCase(); },
                 [](LobbyView* l) {
                   // The menu counts as closed at once, while the camera is still on its way back;
                   // the two flags change at different moments.
                   EXPECT_FALSE(l->skinMenuOpened);
                   EXPECT_TRUE(l->skinMenuAnimationActive) << "the camera glides back";
                   EXPECT_FALSE(On(l->quitPopup));
                 }},
        BackCase{"SkinMenuIgnoresTheKeyWhileTheCameraMoves",
                 [](LobbyMenusTest&, LobbyView* l) { l->SkinMenuActive(true); },
                 [](LobbyView* l) {
                   // The menu was opened without waiting for the camera, so the key arrives during
                   // the move. It must neither close the menu nor fall through to the quit
                   // question.
                   EXPECT_TRUE(l->skinMenuOpened);
                   EXPECT_FALSE(On(l->quitPopup));
                 }},
        BackCase{"NoConnectionPopupTakesTheKey",
                 [](LobbyMenusTest&, LobbyView* l) {
                   // While this flag is set the key is used up: the open settings menu stays open
                   // and nothing else reacts.
                   NoInternetHUD::isNoInternetActive = true;
                   l->SettingsMenuActive(true);
                 },
                 [](LobbyView* l) {
                   EXPECT_TRUE(On(l->settingMenu));
                   EXPECT_FALSE(On(l->quitPopup));
                 }}),
    [](const ::testing::TestParamInfo<BackCase>& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- settings

TEST_F(LobbyMenusTest, MusicAndEffectsSwitchesMuteAndAreKeptForTheNextRun) {
  Boot();
  Press(Lobby()->settingsBtn.get());
  ASSERT_TRUE(Shown(Lobby()->settingMenu));
  SettingsUI* ui = Lobby()->settingsUI.get();
  auto buttonOf = [](ToggleAction* t) { return t->GetComponent<eng::Button>(); };
  Press(buttonOf(ui->btnMusic.get()));
  Press(buttonOf(ui->btnSounds.get()));
  EXPECT_EQ(eng::PlayerPrefs::GetInt("Music Volume", -1), 0);
  EXPECT_EQ(eng::PlayerPrefs::GetInt("Effects Volume", -1), 0);
  // The mixer value is checked along with the stored 0, because the switch must both be remembered
  // and take effect at once; -80 dB is the muted level.
  EXPECT_FLOAT_EQ(AudioManager::SharedMixer()->GetFloat("Music").value(), -80.0f);
  EXPECT_FLOAT_EQ(AudioManager::SharedMixer()->GetFloat("Effects").value(), -80.0f);

  // The reload builds new switches, so the state they show has to come from the stored
  // preferences.
  ReloadGameScene();
  Press(Lobby()->settingsBtn.get());
  ui = Lobby()->settingsUI.get();
  // The switches read off and the next press turns each back on.
  for (ToggleAction* t : {ui->btnMusic.get(), ui->btnSounds.get()}) {
    EXPECT_FALSE(t->toggleOn);
    EXPECT_EQ(t->transform()->Find("Label")->gameObject()->GetComponent<eng::Text>()->text, "OFF");
  }
  Press(buttonOf(ui->btnMusic.get()));
  EXPECT_EQ(eng::PlayerPrefs::GetInt("Music Volume", -1), 1);
  // 0 dB is the unmuted level, so the press has undone the mute from before the reload.
  EXPECT_FLOAT_EQ(AudioManager::SharedMixer()->GetFloat("Music").value(), 0.0f);
}

// Each lobby button answers a press with the interface click, played on the interface source of the Effects
// group; a frame without a press starts no sound.
TEST_F(LobbyMenusTest, LobbyButtonsClickOnTheEffectsGroup) {
  Boot();
  auto* audio = engine.GetSystem<eng::AudioSystem>();
  ASSERT_NE(audio, nullptr);
  // If the click were missing from the bank no voice could start, and the failure further down
  // would look like a button problem.
  ASSERT_TRUE(AudioManager::SharedBank()->Has(kLobbyClickSound));
  ASSERT_NE(AudioManager::Instance.get(), nullptr);
  eng::AudioSource* ui = AudioManager::Instance->uiSource.get();
  ASSERT_NE(ui, nullptr);
  EXPECT_EQ(ui->outputAudioMixerGroup, AudioManager::EffectsGroup());
  // Buttons are looked up when their turn comes rather than when the table is built. The settings
  // press comes first, so the music switch is pressed with its menu already open.
  const struct {
    const char* what;
    std::function<eng::Button*()> button;
  } presses[] = {
      {"settings", [&] { return Lobby()->settingsBtn.get(); }},
      {"music switch", [&] { return Lobby()->settingsUI->btnMusic->GetComponent<eng::Button>(); }},
      {"skins", [&] { return Lobby()->skinsBtn.get(); }},
  };
  for (const auto& p : presses) {
    SCOPED_TRACE(p.what);
    Wait(0.3);  // earlier clicks have ended
    // The count of voices is a baseline: other sounds, such as music, may be playing already. The
    // idle frame shows that it does not rise by itself, so a higher count after the press can be
    // put down to the click.
    const int quiet = audio->voiceCount();
    engine.Frame(spine_test::kDt);
    EXPECT_EQ(audio->voiceCount(), quiet) << "no sound starts by itself";
    eng::Button* b = p.button();
    ASSERT_NE(b, nullptr);
    Press(b);
    EXPECT_GE(audio->voiceCount(), quiet + 1) << "the press clicks";
  }
}

TEST_F(LobbyMenusTest, VibrationSwitchIsStoredOnFirstRunAndHonouredByTheFeedback) {
  Boot();
  // The default of -1 tells a missing key from a stored one, so reading 1 proves the first run
  // wrote the setting.
  EXPECT_EQ(eng::PlayerPrefs::GetInt("Vibrations", -1), 1) << "written on the first run";
  EXPECT_TRUE(Vibrations::canVibrate);
  Press(Lobby()->settingsBtn.get());
  ToggleAction* vib = Lobby()->settingsPanel->toggle.get();
  Press(vib->GetComponent<eng::Button>());
  EXPECT_EQ(eng::PlayerPrefs::GetInt("Vibrations", -1), 0);
  EXPECT_FALSE(Vibrations::canVibrate);

  // The next scene (and the next run) starts with the stored switch.
  Vibrations::canVibrate = true;
  // The flag was set back to true by hand just before, so finding it false after the reload shows
  // that the scene start read the stored value.
  ReloadGameScene();
  EXPECT_FALSE(Vibrations::canVibrate);
  // Earlier haptics are dropped so that the empty list at the end speaks for the two calls below
  // alone.
  eng::Haptics::ClearRecord();
  Vibrations::LightVibration();
  Vibrations::HeavyVibration();
  EXPECT_TRUE(eng::Haptics::played().empty());
}

TEST_F(LobbyMenusTest, ConsentServiceDecidesWhichPrivacyEntriesShow) {
  Boot();
  Press(Lobby()->settingsBtn.get());
  SettingsUI* ui = Lobby()->settingsUI.get();
  // The local services' consent service offers the privacy-settings screen.
  EXPECT_TRUE(Shown(ui->privacySettings.get()));
  EXPECT_FALSE(Shown(ui->privacyPolicy.get()));
  EXPECT_FALSE(Shown(ui->termsOfUse.get()));
}

TEST(SettingsPagesTest, OnlyWebAddressesAreOpened) {
  // The opener is replaced by the system's "true" command, which succeeds without doing anything,
  // so accepted addresses open no browser during the test. The setting is global and is put back
  // at the end.
  eng::SetOpenURLProgram("true");
  EXPECT_TRUE(SettingsUI::OpenPage("https://www.plumbo-games.example/privacy"));
  EXPECT_TRUE(SettingsUI::OpenPage("http://www.plumbo-games.example/terms"));
  // Other schemes, an empty address and text that a program would read as an option are refused;
  // what is accepted above starts with http or https.
  for (const char* bad : {"file:///etc/passwd", "javascript:alert(1)", "", "ftp://x.example", "-rf"})
    EXPECT_FALSE(SettingsUI::OpenPage(bad)) << bad;
  eng::SetOpenURLProgram("xdg-open");
}

// ---------------------------------------------------------------- the two-state control

TEST(ToggleActionTest, PressesAlternateAndTheStateCanBeSet) {
  eng::Engine engine;
  auto* t = eng::GameObject::Create("Toggle")->AddComponent<ToggleAction>();
  std::string fired;
  t->onEvents.Add([&] { fired += "on "; });
  t->offEvents.Add([&] { fired += "off "; });
  t->CallNextToggleableAction();
  t->CallNextToggleableAction();
  t->CallNextToggleableAction();
  EXPECT_EQ(fired, "on off on ");
  // toggleOn is false after the on events have fired and true after the off events, so it tells
  // which side comes next rather than which is active.
  EXPECT_FALSE(t->toggleOn);
  fired.clear();
  t->CallOffActionIfOn();  // toggleOn false: fires off and sets it
  t->CallOffActionIfOn();  // now true: nothing
  EXPECT_EQ(fired, "off ");
  EXPECT_TRUE(t->toggleOn);
  t->SetNextState(true);
  // SetNextState stores the opposite of its argument in toggleOn, in keeping with the reading
  // above: passing true leaves the control as if its on events had just run. No events are
  // expected from the call here.
  EXPECT_FALSE(t->toggleOn);
  t->SetNextState(false);
  EXPECT_TRUE(t->toggleOn);
}

// ---------------------------------------------------------------- map menu and name

TEST_F(LobbyMenusTest, MapMenuChoosesBetweenTheFirstTwoThemesAndRemembersIt) {
  Boot();
  Press(Lobby()->mapsBtn.get());
  StageSelection* m = Lobby()->mapMenu.get();
  ASSERT_TRUE(Shown(m));
  EXPECT_FALSE(Shown(Lobby()->mainMenu));
  EXPECT_EQ(m->stageTxt->text, "Kitchen");
  Press(m->rightBtn.get());
  // Stages are counted from 0: the menu opens on Kitchen and one step to the right reaches Garden,
  // which is the 1 stored by select below.
  EXPECT_EQ(m->currentStage, 1);
  EXPECT_EQ(m->stageTxt->text, "Garden");
  Press(m->selectBtn.get());
  EXPECT_EQ(eng::PlayerPrefs::GetInt("ChosenStage", -1), 1);
  EXPECT_FALSE(Shown(m));
  EXPECT_TRUE(Shown(Lobby()->mainMenu));
  EXPECT_TRUE(eng::PlayerPrefs::HasKey("LastDayPlayed")) << "opening the map counts the day";
  Press(Lobby()->mapsBtn.get());
  // The menu must open on the stored choice, and not on Kitchen again.
  EXPECT_EQ(m->stageTxt->text, "Garden");
  Press(Lobby()->mapCloseBtn.get());
  EXPECT_FALSE(Shown(m));
}

TEST_F(LobbyMenusTest, NameFieldIsCutAndCleanedBeforeThePlayerHearsIt) {
  Boot();
  eng::InputField* field = Lobby()->nameField.get();
  // The literal is split because a hex escape takes every hex digit that follows: "\x01B" would be
  // read as one character, 0x1B. The field receives A, the control character 1, B and a tab, and
  // must keep just A and B.
  field->SetText(
      "A\x01"
      "B\t");
  EXPECT_EQ(field->text(), "AB");
  EXPECT_EQ(Player()->playerName->text, "AB");
  field->SetText(std::string(10000, 'x'));
  // Ten thousand characters are cut to 12, so the limit also holds for text set from code and not
  // just for typing.
  EXPECT_EQ(field->text().size(), 12u);
}

}  // namespace

namespace {

// ---------------------------------------------------------------- layout

struct LayoutCase {
  const char* name;
  int width, height;
  eng::Rect safe;  // empty: the whole screen
  bool landscape;
};
void PrintTo(const LayoutCase& c, std::ostream* os) { *os << c.name; }

class LobbyLayoutTest : public LobbyMenusTest, public ::testing::WithParamInterface<LayoutCase> {
 protected:
  // Screen size and safe area outlast the scene, so they are put back here for the tests that
  // follow.
  void TearDown() override {
    eng::Screen::SetSize(720, 1280);
    eng::Screen::SetSafeArea(eng::Rect{});
    LobbyMenusTest::TearDown();
  }
};

TEST_P(LobbyLayoutTest, MainMenuControlsFitTheSafeAreaWithoutOverlapping) {
  const LayoutCase& c = GetParam();
  ClearTutorial();
  // These two values are set before the boot so that the arena button is visible; the loop below
  // requires all nine controls to be active.
  eng::PlayerPrefs::SetInt("DifficultyFactor", 7);  // the arena control shows too
  eng::PlayerPrefs::SetFloat("ArenaUnlocked", 2);
  eng::Screen::SetSize(c.width, c.height);
  // A case with an empty rect has width 0 and gets the whole screen as its safe area. Size and
  // area are set before Boot, so the lobby is laid out for them from the start.
  eng::Screen::SetSafeArea(c.safe.width > 0 ? c.safe : eng::Rect{0, 0, float(c.width), float(c.height)});
  Boot();
  LobbyView* l = Lobby();
  EXPECT_EQ(l->landscape(), c.landscape);
  const eng::Rect safe = eng::Screen::safeArea();
  std::vector<std::pair<std::string, eng::Rect>> rects;
  for (const char* name : {"Title", "NameField", "SettingsButton", "SkinsButton", "MapButton", "LevelTitle",
                           "PlayButton", "ArenaButton", "PlayerRankView"}) {
    eng::Transform* t = l->mainMenu->transform()->Find(name);
    ASSERT_NE(t, nullptr) << name;
    // Here parents count too: a control hidden by its container could report a fitting rect that
    // the player would not see.
    ASSERT_TRUE(t->gameObject()->activeInHierarchy()) << name;
    const eng::Rect r = t->gameObject()->GetComponent<eng::RectTransform>()->worldRect();
    EXPECT_GE(r.x, safe.x - 0.5f) << name;
    EXPECT_GE(r.y, safe.y - 0.5f) << name;
    EXPECT_LE(r.x + r.width, safe.x + safe.width + 0.5f) << name;
    EXPECT_LE(r.y + r.height, safe.y + safe.height + 0.5f) << name;
    rects.emplace_back(name, r);
  }
  // Each pair is checked once, as j starts after i; nine controls make 36 pairs.
  for (size_t i = 0; i < rects.size(); ++i)
    for (size_t j = i + 1; j < rects.size(); ++j) {
      const eng::Rect& a = rects[i].second;
      const eng::Rect& b = rects[j].second;
      // Two rects are apart when one ends before the other begins on either axis. Controls that
      // merely touch, such as one ending at x = 100 where the next starts, pass the check.
      const bool apart = a.x + a.width <= b.x || b.x + b.width <= a.x || a.y + a.height <= b.y || b.y + b.height <= a.y;
      EXPECT_TRUE(apart) << rects[i].first << " overlaps " << rects[j].first << ": " << a.x << "," << a.y << " "
                         << a.width << "x" << a.height << " / " << b.x << "," << b.y << " " << b.width << "x"
                         << b.height;
    }
}

// The notched cases leave 90 pixels free below and above (90 + 2160 = 2250 of 2340), or 100 at
// each side (100 + 2140 = 2240 of 2340), so a control placed against the bare screen edge would
// fail there.
INSTANTIATE_TEST_SUITE_P(Screens, LobbyLayoutTest,
                         ::testing::Values(LayoutCase{"Portrait", 720, 1280, {}, false},
                                           LayoutCase{"TallPhoneWithNotch", 1080, 2340, {0, 90, 1080, 2160}, false},
                                           LayoutCase{"Landscape", 1280, 720, {}, true},
                                           LayoutCase{"LandscapeWithNotch", 2340, 1080, {100, 0, 2140, 1080}, true}),
                         [](const ::testing::TestParamInfo<LayoutCase>& info) { return std::string(info.param.name); });

}  // namespace
