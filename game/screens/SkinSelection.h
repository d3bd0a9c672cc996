#pragma once
/// The lobby's skin menu: left and right browse the skins on the lobby character itself, a locked skin shows dark
/// with its requirement, progress numbers and bar, and select makes the shown skin the one worn in matches
/// ("ChosenPlumbo").
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Ref.h"
#include "engine/render/Material.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "game/core/Enums.h"

class LobbyView;
class PlayerState;
class PlumboSkins;

class SkinSelection : public eng::Component {
 public:
  static constexpr const char* kChosenPlumboKey = "ChosenPlumbo";

  /// The lobby character (set when the game manager spawns it; the lobby's local player otherwise).
  eng::Ref<PlayerState> player;
  eng::Ref<LobbyView> lobbyView;
  eng::Ref<eng::Button> rightBtn, selectBtn, leftBtn;
  eng::Ref<eng::Text> skinText, conditionTxt, currentAmountTxt, unlockAmountTxt;
  /// Shown instead of the select control while the shown skin is locked.
  eng::Ref<eng::GameObject> unlockPanel;
  eng::Ref<eng::Image> progressBar;
  /// The skin table (the match's).
  std::shared_ptr<PlumboSkins> plumboSkins;
  /// The dark look of a locked skin.
  std::shared_ptr<eng::Material> lockedMaterial;
  /// The browsing order.
  std::vector<PlumboType> skinOrder;
  /// The skin shown.
  PlumboType currentPlumbo = PlumboType::Plumbo;
  /// The skin worn in matches.
  PlumboType chosenPlumbo = PlumboType::Plumbo;

  /// Wires the three buttons.
  void Awake() override;
  /// The shown skin is the one the character wears.
  void Start() override;
  /// Shows the select control and hides the unlock panel.
  void Init();
  void OnRightClick();
  void OnLeftClick();
  /// Wears the shown skin: stores it under "ChosenPlumbo" and closes the menu.
  void OnSelectClick();
  /// Dresses the character in the shown skin, dark when locked, and fills the requirement panel.
  void ChangePlumbo();
  /// Puts the worn skin back on when another one is shown.
  void SetCurrentPlumbo();
  /// "???" when locked; "MR.POO" for MrPoo; otherwise the skin's name with '_' as spaces.
  void SetSkinName(bool skinUnlocked, PlumboType type);
  static std::string SkinName(PlumboType type);
  /// Refills skinOrder with every skin in declaration order.
  void PopulateSkinOrder();
  /// The stored "ChosenPlumbo" when it names a skin that is unlocked, else Plumbo (logged).
  static PlumboType StoredChosenSkin(const PlumboSkins& skins);

 private:
  PlayerState* Character() const;
  void Dress(PlumboType type, bool unlocked);
  bool IsUnlocked(PlumboType type) const;
  /// Takes the shown and worn skin from the character, once it exists.
  void SyncWithCharacter();
  bool wired_ = false;
  bool synced_ = false;
};
