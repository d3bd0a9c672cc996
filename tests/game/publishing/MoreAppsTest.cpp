// The more-apps button and the home-screen video slot over the local services.
#include <gtest/gtest.h>

#include "../audio/AudioTestSupport.h"
#include "engine/core/GameObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/RectTransform.h"
#include "game/publishing/MoreApps.h"

namespace {

using audio_test::SoundTest;

// Follows a click on the more-apps button to the placement request and back. The button is
// disabled and touches are blocked while the request is open, and both are undone when it ends;
// without readiness or a connection the click changes neither. The last test covers the
// home-screen video slot, which shows or hides itself through its scale.
class MoreAppsTest : public SoundTest {
 protected:
  MoreApps* MakeButton() {
    eng::GameObject* go = eng::GameObject::Create("MoreApps");
    // Added before MoreApps, so the button is already on the object when that component arrives.
    button = go->AddComponent<eng::Button>();
    return go->AddComponent<MoreApps>();
  }
  eng::Button* button = nullptr;
};

TEST_F(MoreAppsTest, PressWhileOnlineRequestsThePlacementAndReenablesAfterIt) {
  VelkWrapper* velk = VelkWrapper::Instance();
  velk->Setup();
  Run(5);
  // The facade counts as offline until a probe answers, so an answer is fed in by hand.
  velk->networkCheck->OnProbeDone(true, 100);
  MakeButton();
  std::vector<bool> blocks;
  auto sub = VelkWrapper::BlockTouchesEvent.Subscribe([&](bool b) { blocks.push_back(b); });
  button->onClick.Raise();
  EXPECT_FALSE(button->interactable) << "one request per press";
  EXPECT_EQ(blocks, std::vector<bool>{true});
  Run(1);
  EXPECT_TRUE(button->interactable);
  EXPECT_EQ(blocks, (std::vector<bool>{true, false}));
}

TEST_F(MoreAppsTest, PressOfflineOrBeforeReadyRequestsNothing) {
  VelkWrapper* velk = VelkWrapper::Instance();
  MakeButton();
  std::vector<bool> blocks;
  auto sub = VelkWrapper::BlockTouchesEvent.Subscribe([&](bool b) { blocks.push_back(b); });
  button->onClick.Raise();  // not ready
  velk->Setup();
  Run(5);
  NoInternetHUD::resources["NoInternetPrefab"] = [] { return eng::GameObject::Create("NoInternet"); };
  button->onClick.Raise();  // offline
  EXPECT_TRUE(blocks.empty());
  EXPECT_TRUE(button->interactable);
  // Both presses were refused, but only the offline one leads to the popup.
  EXPECT_TRUE(NoInternetHUD::isNoInternetActive);
}

TEST_F(SoundTest, HomeScreenSlotStaysHiddenWithoutAVideo) {
  VelkWrapper::Instance()->Setup();
  Run(5);
  eng::GameObject* go = eng::GameObject::Create("Slot");
  go->AddComponent<eng::RectTransform>();
  auto* slot = go->AddComponent<NativeCampaignActivator>();
  slot->iPhoneXScale = eng::Vec3(0.8f);
  Run(2);
  EXPECT_EQ(go->transform()->localScale(), eng::Vec3(0)) << "the local services have no home-screen video";
  // 2150 / 1000 is 2.15 and takes the special scale. The ratios 2.1 and 2.2 on either side do not,
  // nor does 1280 / 720, about 1.78.
  EXPECT_EQ(slot->ShownScale(1000, 2150), eng::Vec3(0.8f));
  EXPECT_EQ(slot->ShownScale(1000, 2100), eng::Vec3(1));
  EXPECT_EQ(slot->ShownScale(1000, 2200), eng::Vec3(1));
  EXPECT_EQ(slot->ShownScale(720, 1280), eng::Vec3(1));
  go->SetActive(false);
  EXPECT_EQ(go->transform()->localScale(), eng::Vec3(0));
}

}  // namespace
