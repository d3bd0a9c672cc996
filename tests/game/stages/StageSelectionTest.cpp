// The lobby's stage chooser: the arrows toggle between Kitchen and Garden, select stores "ChosenStage" when the
// choice changed (always with "LayoutSwitching"), and the panel shows the chosen theme again.
#include <gtest/gtest.h>

#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "game/core/DebugData.h"
#include "game/core/GameLogic.h"
#include "game/stages/StageSelection.h"
#include "tests/game/stages/StageTestSupport.h"

namespace {

// The fixture assembles the chooser by hand: child objects for the buttons, picture and title, a
// picture for each theme, and a callback that records menu requests. Tests raise a button's
// onClick or call the handler directly, then read the chooser's fields, the recorded calls and the
// preference store, which the base SetUp opens in a temporary directory.
class StageSelectionTest : public stage_test::StageTest {
 protected:
  void SetUp() override {
    StageTest::SetUp();
    // Must be set before SetLayoutSwitching is used, since that helper dereferences gameData.
    GameLogic::gameData = std::make_shared<DebugData>(DebugData::Load());
    eng::GameObject* panel = eng::GameObject::Create("StageSelection");
    sel = panel->AddComponent<StageSelection>();
    sel->rightBtn = eng::GameObject::Create("Right", panel->transform())->AddComponent<eng::Button>();
    sel->leftBtn = eng::GameObject::Create("Left", panel->transform())->AddComponent<eng::Button>();
    sel->selectBtn = eng::GameObject::Create("Select", panel->transform())->AddComponent<eng::Button>();
    sel->stageImg = eng::GameObject::Create("Picture", panel->transform())->AddComponent<eng::Image>();
    sel->stageTxt = eng::GameObject::Create("Title", panel->transform())->AddComponent<eng::Text>();
    // Kept as members so a test can tell by pointer which picture is shown. The other sprite of
    // each StageInfo is a separate object, so showing the wrong one of the two fails the
    // comparison.
    kitchenPic = std::make_shared<eng::Sprite>();
    gardenPic = std::make_shared<eng::Sprite>();
    sel->stageSpr[StageTheme::Kitchen] = StageInfo{std::make_shared<eng::Sprite>(), kitchenPic, "Win 1 level"};
    sel->stageSpr[StageTheme::Garden] = StageInfo{std::make_shared<eng::Sprite>(), gardenPic, "Win 3 levels"};
    sel->mapMenuActive = [this](bool on) { menuCalls.push_back(on); };
    engine.Frame(0.02f);  // Start binds the buttons
  }
  void SetLayoutSwitching(bool on) { GameLogic::gameData->DebugBoolSettings()["LayoutSwitching"] = on; }

  StageSelection* sel = nullptr;
  std::shared_ptr<eng::Sprite> kitchenPic, gardenPic;
  std::vector<bool> menuCalls;
};

TEST_F(StageSelectionTest, BothArrowsToggleBetweenKitchenAndGarden) {
  sel->rightBtn->onClick.Raise();
  EXPECT_EQ(sel->currentStage, 1);
  sel->rightBtn->onClick.Raise();
  EXPECT_EQ(sel->currentStage, 0);
  sel->leftBtn->onClick.Raise();
  EXPECT_EQ(sel->currentStage, 1);
  sel->leftBtn->onClick.Raise();
  EXPECT_EQ(sel->currentStage, 0);
  // A plain step to the left would give 3, so the expected 1 shows that the result is brought back
  // to 0 or 1.
  sel->currentStage = 4;  // a theme outside the pair comes back into it
  sel->OnLeftClick();
  EXPECT_EQ(sel->currentStage, 1);
}

TEST_F(StageSelectionTest, SelectingAnotherThemeStoresItAndClosesTheMenu) {
  SetLayoutSwitching(false);
  sel->OnRightClick();
  sel->selectBtn->onClick.Raise();
  EXPECT_EQ(menuCalls, std::vector<bool>{false});
  EXPECT_EQ(sel->chosenStage, 1);
  // The default of -1 tells a missing key apart from a stored theme, which is 0 or 1.
  EXPECT_EQ(eng::PlayerPrefs::GetInt("ChosenStage", -1), 1);
}

TEST_F(StageSelectionTest, SelectingTheSameThemeStoresNothingUnlessLayoutSwitchingIsOn) {
  SetLayoutSwitching(false);
  sel->OnSelectClick();
  EXPECT_EQ(menuCalls, std::vector<bool>{false});
  EXPECT_FALSE(eng::PlayerPrefs::HasKey("ChosenStage"));

  SetLayoutSwitching(true);
  sel->OnSelectClick();
  EXPECT_EQ(eng::PlayerPrefs::GetInt("ChosenStage", -1), 0);
  // The list runs on from the first half of the test, so 2 means one menu call for each select,
  // whether or not anything was stored.
  EXPECT_EQ(menuCalls.size(), 2u);
}

TEST_F(StageSelectionTest, SetCurrentStageShowsTheChosenThemeAgain) {
  sel->chosenStage = 1;
  sel->currentStage = 0;
  sel->SetCurrentStage();
  EXPECT_EQ(sel->currentStage, 1);
  EXPECT_EQ(sel->stageImg->sprite, gardenPic);
  EXPECT_EQ(sel->stageTxt->text, "Garden");
  // Already showing the chosen theme: nothing changes.
  sel->stageTxt->text = "untouched";
  // The marker text would be overwritten with "Garden" if the panel were refreshed although
  // currentStage already equals chosenStage.
  sel->SetCurrentStage();
  EXPECT_EQ(sel->stageTxt->text, "untouched");
}

TEST_F(StageSelectionTest, TheChoiceDoesNotChangeTheStageOfAMatch) {
  // Garden is stored before the controller exists, so a controller that read the choice would have
  // it available both when built and in Init.
  eng::PlayerPrefs::SetInt("ChosenStage", 1);
  engine.BeginBuild();
  eng::GameObject* go = BuildStageController(nullptr);
  engine.EndBuild();
  auto* controller = go->GetComponent<StageController>();
  controller->Init(StageContext{true, GameMode::Regular, true});
  EXPECT_EQ(controller->StageRefs()->theme, StageTheme::Kitchen);  // level 1 is the first Kitchen layout
}

}  // namespace
