/*
 * Connects two screen pieces to VelkWrapper. A press on the more-apps button sends a request and
 * locks the button until the request's callback runs. The video slot asks for its video shortly
 * after being enabled; the wrapper's show and hide events then drive the slot's scale, where zero
 * means hidden. Both pieces drop their event subscriptions when destroyed.
 */
#include "game/publishing/MoreApps.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Transform.h"
#include "engine/platform/Device.h"
#include "engine/ui/Button.h"
#include "engine/ui/RectTransform.h"
#include "game/publishing/VelkWrapper.h"

void MoreApps::Awake() {
  eng::log::Info("Showing MoreApps Button");
  if (!button) button = GetComponent<eng::Button>();
  if (eng::Button* b = button.get()) click_ = b->onClick.Subscribe([this] { OnClick(); });
}

void MoreApps::OnDestroy() { click_.Dispose(); }

void MoreApps::OnClick() {
  eng::log::Info("Requesting MoreApps");
  VelkWrapper* velk = VelkWrapper::Instance();
  if (!velk->IsVelkReady || !velk->IsMoreAppsReady()) return;
  eng::log::Info("Sending MoreApps Request");
  if (eng::Button* b = button.get()) b->interactable = false;
  // The callback holds a Ref to the button, which may be gone by the time the request resolves.
  eng::Ref<eng::Button> ref = button;
  velk->RequestMoreApps().Then([ref](bool) {
    if (eng::Button* b = ref.get()) b->interactable = true;
  });
}

void NativeCampaignActivator::Awake() {
  if (!ncHolder) ncHolder = GetComponent<eng::RectTransform>();
  // A show event that arrives while the slot is disabled is ignored, so it stays at zero scale.
  subs_.Add(VelkWrapper::OnNativeCampaignShow.Subscribe([this] {
    if (isActiveAndEnabled()) StartRoutine(ScaleAfterDelay());
  }));
  subs_.Add(VelkWrapper::OnNativeCampaignHide.Subscribe([this] { SetScale(eng::Vec3(0)); }));
}

void NativeCampaignActivator::OnDestroy() { subs_.Dispose(); }

void NativeCampaignActivator::OnEnable() { StartRoutine(ShowAfterDelay()); }

void NativeCampaignActivator::OnDisable() {
  if (VelkWrapper::Exists()) VelkWrapper::Instance()->HideNativeCampaignVideo();
  SetScale(eng::Vec3(0));
}

eng::Routine NativeCampaignActivator::ShowAfterDelay() {
  co_await eng::WaitForSecondsRealtime{0.1f};
  VelkWrapper::Instance()->ShowNativeCampaignVideo();
}

eng::Routine NativeCampaignActivator::ScaleAfterDelay() {
  co_await eng::WaitForSecondsRealtime{0.1f};
  SetScale(ShownScale(eng::Device::screenWidth(), eng::Device::screenHeight()));
}

eng::Vec3 NativeCampaignActivator::ShownScale(int screenWidth, int screenHeight) const {
  // Guards the division below against a zero width.
  if (screenWidth <= 0) return eng::Vec3(1);
  const float ratio = static_cast<float>(screenHeight) / static_cast<float>(screenWidth);
  // A 1125 x 2436 screen gives about 2.165 and takes iPhoneXScale; 1080 x 1920 gives about 1.78
  // and takes 1.
  return ratio > 2.1f && ratio < 2.2f ? iPhoneXScale : eng::Vec3(1);
}

void NativeCampaignActivator::SetScale(const eng::Vec3& s) {
  if (eng::RectTransform* rt = ncHolder.get()) rt->transform()->SetLocalScale(s);
}
