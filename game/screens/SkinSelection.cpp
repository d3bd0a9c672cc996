/*
 * Lets the player browse skins on the lobby character and choose one to wear. Two values carry the
 * state: currentPlumbo is the skin on show and chosenPlumbo the one selected. The arrows move the
 * first and redress the character through ChangePlumbo; selecting copies it to the second and
 * stores it, while SetCurrentPlumbo goes back to the second. Both values are first taken from the
 * character, which may not exist yet when the menu starts.
 */
#include "game/screens/SkinSelection.h"

#include <fmt/format.h>

#include <algorithm>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/platform/PlayerPrefs.h"
#include "engine/render/Renderer.h"
#include "game/characters/PlayerState.h"
#include "game/characters/PlumboRefs.h"
#include "game/characters/PlumboSkins.h"
#include "game/core/MatchServices.h"
#include "game/core/UnlockInfo.h"
#include "game/screens/LobbyView.h"

std::string SkinSelection::SkinName(PlumboType type) {
  // The general rule below only turns underscores into spaces, so it can't produce the dot.
  if (type == PlumboType::MrPoo) return "MR.POO";
  std::string name(EnumName(type));
  std::replace(name.begin(), name.end(), '_', ' ');
  return name;
}

PlumboType SkinSelection::StoredChosenSkin(const PlumboSkins& skins) {
  const int stored = eng::PlayerPrefs::GetInt(kChosenPlumboKey, 0);
  // The number comes from storage, so it is checked before the cast; otherwise a value outside the
  // enum would reach the skin table.
  if (!IsEnumValue<PlumboType>(stored)) {
    eng::log::Warn("SkinSelection: \"ChosenPlumbo\" = {} is no skin; wearing Plumbo", stored);
    return PlumboType::Plumbo;
  }
  const auto type = static_cast<PlumboType>(stored);
  // Plumbo skips the lock test because it is the fallback.
  if (type != PlumboType::Plumbo && !UnlockInfo::IsUnlocked(skins.LookOf(type), false)) {
    eng::log::Warn("SkinSelection: \"ChosenPlumbo\" = {} is still locked; wearing Plumbo", EnumName(type));
    return PlumboType::Plumbo;
  }
  return type;
}

PlayerState* SkinSelection::Character() const {
  if (PlayerState* p = player.get()) return p;
  MatchServices* m = MatchServices::current.get();
  return m ? m->LocalPlayer() : nullptr;
}

void SkinSelection::PopulateSkinOrder() {
  skinOrder.clear();
  // The cast relies on the enum's values running from 0 without gaps.
  for (int i = 0; i < EnumCount<PlumboType>(); ++i) skinOrder.push_back(static_cast<PlumboType>(i));
}

void SkinSelection::Awake() {
  // Wired as the menu is made, so its controls answer from the first frame it shows.
  if (!wired_) {
    wired_ = true;
    if (rightBtn) rightBtn->onClick.Add([this] { OnRightClick(); });
    if (leftBtn) leftBtn->onClick.Add([this] { OnLeftClick(); });
    if (selectBtn) selectBtn->onClick.Add([this] { OnSelectClick(); });
  }
}

void SkinSelection::Start() { SyncWithCharacter(); }

void SkinSelection::SyncWithCharacter() {
  // Runs once only, so reopening the menu doesn't overwrite a choice. With no character yet the
  // flag stays false, and the next call from Init tries again.
  if (synced_) return;
  PlayerState* p = Character();
  if (!p) return;
  synced_ = true;
  currentPlumbo = p->chosenPlumbo;
  chosenPlumbo = currentPlumbo;
  if (skinText) skinText->text = SkinName(currentPlumbo);
}

void SkinSelection::Init() {
  SyncWithCharacter();
  if (selectBtn) selectBtn->gameObject()->SetActive(true);
  if (unlockPanel) unlockPanel->SetActive(false);
}

void SkinSelection::OnRightClick() {
  if (skinOrder.empty()) return;
  const int count = static_cast<int>(skinOrder.size());
  auto it = std::find(skinOrder.begin(), skinOrder.end(), currentPlumbo);
  // A skin missing from the order gives -1, so the step to the right lands on the first entry.
  const int i = it == skinOrder.end() ? -1 : static_cast<int>(it - skinOrder.begin());
  currentPlumbo = skinOrder[static_cast<size_t>((i + 1) % count)];
  ChangePlumbo();
}

void SkinSelection::OnLeftClick() {
  if (skinOrder.empty()) return;
  const int count = static_cast<int>(skinOrder.size());
  auto it = std::find(skinOrder.begin(), skinOrder.end(), currentPlumbo);
  const int i = it == skinOrder.end() ? -1 : static_cast<int>(it - skinOrder.begin());
  // Adding count before the modulo keeps the index from going negative: with 5 skins, index 0
  // gives 4 % 5 = 4, the last one.
  currentPlumbo = skinOrder[static_cast<size_t>((i + count - 1) % count)];
  ChangePlumbo();
}

bool SkinSelection::IsUnlocked(PlumboType type) const {
  // Without a skin table there is nothing to test against, so every skin counts as unlocked.
  if (type == PlumboType::Plumbo || !plumboSkins) return true;
  return UnlockInfo::IsUnlocked(plumboSkins->LookOf(type), false);
}

void SkinSelection::Dress(PlumboType type, bool unlocked) {
  PlayerState* p = Character();
  if (!p || !plumboSkins) return;
  // The worn rig goes at once, so the new one is the only one under the character.
  if (PlumboRefs* old = p->plumbo.get()) {
    eng::GameObject* rig = old->gameObject();
    rig->SetActive(false);
    rig->transform()->SetParent(nullptr, false);
    eng::Destroy(rig);
  }
  p->Init(plumboSkins->TemplateOf(type));
  // Read again after Init, because the earlier pointer refers to the rig that was just destroyed.
  PlumboRefs* rig = p->plumbo.get();
  if (!rig || unlocked || !lockedMaterial) return;
  // Locked: every visible part of the rig in the dark material (the body, eyes, brows and mouth area, and the
  // accessories, so nothing of the skin's colours gives it away).
  eng::GameObject* shadow = rig->shadow.get();
  for (eng::Renderer* r : rig->gameObject()->GetComponentsInChildren<eng::Renderer>(true)) {
    // The shadow and everything below it keep their own material.
    if (shadow && (r->gameObject() == shadow || r->transform()->IsChildOf(shadow->transform()))) continue;
    r->SetSharedMaterial(lockedMaterial);
  }
}

// The lock state is worked out once and drives the rig, the name and the choice between select
// button and unlock panel, so these can't disagree.
void SkinSelection::ChangePlumbo() {
  const bool unlocked = IsUnlocked(currentPlumbo);
  Dress(currentPlumbo, unlocked);
  if (selectBtn) selectBtn->gameObject()->SetActive(unlocked);
  if (unlockPanel) unlockPanel->SetActive(!unlocked);
  if (plumboSkins) {
    SkinLook look = plumboSkins->LookOf(currentPlumbo);
    if (conditionTxt) conditionTxt->text = look.unlock.unlockCondition;
    // Progress may pass the requirement; a ratio of 1.2 is shown as a full bar.
    if (progressBar) progressBar->fillAmount = std::clamp(UnlockInfo::UnlockPercentage(look), 0.0f, 1.0f);
    if (unlockAmountTxt) unlockAmountTxt->text = fmt::format("/{}", look.unlock.unlockAmount);
    if (currentAmountTxt) currentAmountTxt->text = UnlockInfo::GetUnlockProgress(look);
  }
  SetSkinName(unlocked, currentPlumbo);
}

void SkinSelection::SetSkinName(bool skinUnlocked, PlumboType type) {
  if (skinText) skinText->text = skinUnlocked ? SkinName(type) : "???";
}

// There is no lock test here: it relies on ChangePlumbo hiding the select button while a locked
// skin is shown. chosenPlumbo changes before the menu closes, so a later SetCurrentPlumbo finds
// both values equal and leaves the rig alone.
void SkinSelection::OnSelectClick() {
  chosenPlumbo = currentPlumbo;
  eng::PlayerPrefs::SetInt(kChosenPlumboKey, static_cast<int>(chosenPlumbo));
  eng::log::Info("SkinSelection: wearing {}", EnumName(chosenPlumbo));
  if (LobbyView* l = lobbyView.get()) l->SkinMenuActive(false);
}

// Only the rig and the name are restored; the select button and unlock panel are reset by Init.
void SkinSelection::SetCurrentPlumbo() {
  if (currentPlumbo == chosenPlumbo) return;
  Dress(chosenPlumbo, true);
  currentPlumbo = chosenPlumbo;
  SetSkinName(true, currentPlumbo);
}
