/*
 * Steps the player through pending rewards, using the rank flag and skin queue in GameLogic as its
 * state. CheckUnlocks is the hub: it shows one reward and wires the buttons, and the continue
 * handler removes that reward, hides the screen and calls CheckUnlocks again until nothing is
 * left. The use handler leaves this loop by storing the skin and reloading the scene. While a skin
 * is shown, the lobby character's rig is hidden and a copy of the skin stands in its place, so
 * ShowScreen and Hide must stay paired. BuildUnlockScreen creates the hierarchy and fills the
 * references the methods use.
 */
#include "game/screens/UnlockScreen.h"

#include <tuple>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/platform/PlayerPrefs.h"
#include "engine/ui/RectTransform.h"
#include "game/characters/PlayerState.h"
#include "game/characters/PlumboRefs.h"
#include "game/characters/PlumboSkins.h"
#include "game/core/GameLogic.h"
#include "game/core/MatchServices.h"
#include "game/helpers/BootWidgets.h"
#include "game/helpers/HudEffects.h"
#include "game/publishing/VelkWrapper.h"
#include "game/screens/IphoneCanvasFixer.h"
#include "game/screens/SkinSelection.h"
#include "game/screens/UiPalette.h"

namespace {

/// The game scene's name, loaded again when a new skin is worn at once.
constexpr const char* kGameSceneName = "Match";

// Null when there is no current match or it has no local player; callers must check.
PlayerState* LobbyCharacter() {
  MatchServices* m = MatchServices::current.get();
  return m ? m->LocalPlayer() : nullptr;
}

}  // namespace

void UnlockScreen::init() { CheckUnlocks(); }

void UnlockScreen::ShowScreen() {
  gameObject()->SetActive(true);
  SetLobbyCharacterShown(false);
}

void UnlockScreen::Hide() {
  gameObject()->SetActive(false);
  SetLobbyCharacterShown(true);
  if (eng::GameObject* c = copy_.get()) {
    // Switched off first, so the copy is out of view whenever the destruction takes effect.
    c->SetActive(false);
    eng::Destroy(c);
  }
  copy_.Reset();
}

void UnlockScreen::SetLobbyCharacterShown(bool on) {
  PlayerState* p = LobbyCharacter();
  if (!p) return;
  // Only the rig is switched; the player object itself stays as it is, and its transform still
  // gives the spot its pose below.
  if (PlumboRefs* rig = p->plumbo.get()) rig->gameObject()->SetActive(on);
  if (eng::GameObject* spot = skinSpot.get(); spot && !on) {
    spot->transform()->SetPosition(p->transform()->position());
    spot->transform()->SetRotation(p->transform()->rotation());
  }
}

// Both placements centre the pivot and keep the button's size. Under the rank card, the 120-high
// button has its upper edge at -230 from the middle. In the skin panel, the 300-wide button spans
// x = 0 to 300, to the right of use, which is placed at -150.
void UnlockScreen::PlaceContinue(bool underRankCard) {
  eng::Button* b = continueBtn.get();
  auto* rt = b ? b->GetComponent<eng::RectTransform>() : nullptr;
  if (!rt) return;
  if (underRankCard)
    rt->Set(eng::Vec2(0.5f), eng::Vec2(0.5f), eng::Vec2(0, -290), rt->sizeDelta);
  else
    rt->Set(eng::Vec2(0.5f, 0), eng::Vec2(0.5f), eng::Vec2(150, 150), rt->sizeDelta);
}

void UnlockScreen::CheckUnlocks() {
  eng::log::Info("Skins {}", GameLogic::unlockedSkins.size());
  // Handlers are added, not replaced, on each pass. Without clearing them, one press would also
  // run the handlers of earlier rewards and could drop several skins from the queue.
  if (continueBtn) continueBtn->onClick.Clear();
  if (useBtn) useBtn->onClick.Clear();
  // A rank goes before the skins. With a new rank and two queued skins, three presses of continue
  // show the first skin, then the second, then close the screen.
  if (GameLogic::rankUp && GameLogic::newRank) {
    NewRank(*GameLogic::newRank);
    if (continueBtn)
      continueBtn->onClick.Add([this] {
        // The flag and rank are cleared before CheckUnlocks runs again, otherwise it would show
        // the same rank once more.
        GameLogic::rankUp = false;
        GameLogic::newRank.reset();
        Hide();
        if (newRankPanel) newRankPanel->SetActive(false);
        if (continueBtn) continueBtn->onClick.Clear();
        CheckUnlocks();
      });
    return;
  }
  if (GameLogic::unlockedSkins.empty()) {
    // Also reached after the last reward; Hide brings the lobby character back.
    Hide();
    return;
  }
  ShowScreen();
  NewSkin(GameLogic::unlockedSkins.front());
  if (continueBtn)
    continueBtn->onClick.Add([this] {
      // The skin leaves the queue only on a press, so closing the screen by other means keeps it
      // pending. The empty check guards against the queue having been cleared meanwhile, as
      // erasing from an empty vector is undefined.
      if (!GameLogic::unlockedSkins.empty()) GameLogic::unlockedSkins.erase(GameLogic::unlockedSkins.begin());
      Hide();
      if (newSkinPanel) newSkinPanel->SetActive(false);
      if (useBtn) useBtn->onClick.Clear();
      if (continueBtn) continueBtn->onClick.Clear();
      CheckUnlocks();
    });
}

// Expects CheckUnlocks to have cleared the use button, since it adds a handler of its own. Without
// a skin table no copy is made and the requirement stays blank, but the panel still opens.
void UnlockScreen::NewSkin(PlumboType type) {
  if (eng::GameObject* spot = skinSpot.get()) {
    // The child list is copied, so destroying children cannot disturb the loop.
    const std::vector<eng::Transform*> children = spot->transform()->children();
    for (eng::Transform* child : children) {
      child->gameObject()->SetActive(false);
      eng::Destroy(child->gameObject());
    }
    // The template builds the skin in its own materials (a locked look shown in the skin menu stays there).
    if (plumboSkins) {
      eng::GameObject* c = eng::Engine::Get().Instantiate(plumboSkins->TemplateOf(type), spot->transform());
      if (c) {
        c->transform()->SetLocalPosition(eng::Vec3(0));
        c->transform()->SetLocalRotation(eng::Quat(1, 0, 0, 0));
        // Kept so that Hide can remove the copy when the screen closes.
        copy_.Reset(c);
      }
    }
  }
  // An enumerator's name cannot contain a dot, so this one is written out.
  if (skinTxt) skinTxt->text = type == PlumboType::MrPoo ? "MR.POO" : std::string(EnumName(type));
  if (unlockReqTxt) {
    unlockReqTxt->gameObject()->SetActive(true);
    unlockReqTxt->text = plumboSkins ? plumboSkins->LookOf(type).unlock.unlockCondition : "";
  }
  if (newRankPanel) newRankPanel->SetActive(false);
  if (newSkinPanel) newSkinPanel->SetActive(true);
  PlaceContinue(false);
  if (useBtn)
    useBtn->onClick.Add([this, type] {
      if (useBtn) useBtn->onClick.Clear();
      Hide();
      // Taken off the queue before the scene reloads, or the reveal at the next start would offer
      // the same skin again. Skins behind it stay queued.
      if (!GameLogic::unlockedSkins.empty()) GameLogic::unlockedSkins.erase(GameLogic::unlockedSkins.begin());
      if (newSkinPanel) newSkinPanel->SetActive(false);
      if (continueBtn) continueBtn->onClick.Clear();
      SetNewSkin(type);
    });
}

void UnlockScreen::SetNewSkin(PlumboType type) {
  // Stored before the load, so the new scene can read it. The number of the enumerator is saved,
  // so reordering PlumboType would change what existing saves mean.
  eng::PlayerPrefs::SetInt(SkinSelection::kChosenPlumboKey, static_cast<int>(type));
  eng::log::Info("UnlockScreen: wearing the new skin {}", EnumName(type));
  eng::Engine::Get().LoadScene(kGameSceneName);
}

void UnlockScreen::HandleBackPressed() {
  // The wrapper gets the key first; if it reports the press as handled, this screen stays open.
  // Hide does not touch the queue or the rank flag.
  if (VelkWrapper::Exists() && VelkWrapper::Instance()->HandleBackButton()) return;
  if (showing()) Hide();
}

// ---------------------------------------------------------------------------------------------------------------
// The screen

namespace {

using eng::Color;
using eng::GameObject;
using eng::Vec2;

using ui_palette::kInk;
using ui_palette::kCard;

eng::Text* Label(GameObject* parent, const std::string& name, const std::string& s, float size, const Color& c,
                 const Vec2& anchor, const Vec2& pos, const Vec2& box, float shadow) {
  GameObject* g = widgets::Rect(name, parent->transform(), anchor, pos, box);
  auto* t = g->AddComponent<ShadowText>();
  t->text = s;
  t->fontSize = size;
  t->color = c;
  t->alignment = eng::TextAnchor::MiddleCenter;
  t->raycastTarget = false;
  // The shadow falls down by the full amount and right by half: 5 gives (2.5, -5).
  t->shadowOffset = Vec2(shadow * 0.5f, -shadow);
  // With no offset the shadow would lie right behind the letters, so it is made transparent as
  // well.
  if (shadow <= 0) t->shadowColor = Color(0, 0, 0, 0);
  return t;
}

/// A banner card: shade, face and a coloured header with `title`.
GameObject* Banner(GameObject* parent, const std::string& name, const Vec2& anchor, const Vec2& pos, const Vec2& size,
                   const std::string& title, const Color& header) {
  GameObject* card = widgets::Rect(name, parent->transform(), anchor, pos, size);
  // Made before the face and 12 units lower, so that it shows as a strip along the card's lower
  // edge.
  widgets::AddPanel(widgets::Rect("Shade", card->transform(), Vec2(0.5f), Vec2(0, -12), size),
                    Color(kInk.r, kInk.g, kInk.b, 0.35f), 40);
  widgets::AddPanel(widgets::Rect("Face", card->transform(), Vec2(0.5f), Vec2(0), size), kCard, 40);
  // 36 units narrower than the card, which leaves 18 on each side.
  GameObject* head = widgets::Rect("Header", card->transform(), Vec2(0.5f, 1), Vec2(0, -56), Vec2(size.x - 36, 88));
  widgets::AddPanel(head, header, 32);
  Label(head, "Title", title, 56, Color(1, 1, 1), Vec2(0.5f), Vec2(0, 2), Vec2(size.x - 60, 88), 5.0f);
  return card;
}

/// A panel over the whole of `parent` that keeps to the screen's safe area: what must stay clear of a notch and
/// the rounded corners goes under it, the veils stay full-screen beside it.
GameObject* SafePanel(GameObject* parent) {
  GameObject* safe = widgets::FullRect("SafeArea", parent->transform());
  safe->AddComponent<IphoneCanvasFixer>();
  return safe;
}

// Positions are measured from the middle of the parent's lower edge.
eng::Button* Control(GameObject* parent, const std::string& name, const std::string& text, const Vec2& pos,
                     const Vec2& size, const Color& color) {
  widgets::LabelledButton b = widgets::AddButton(name, parent->transform(), Vec2(0.5f, 0), pos, size, text, color, 50);
  return b.button;
}

}  // namespace

eng::GameObject* BuildUnlockScreen(eng::Transform* canvas) {
  GameObject* root = widgets::FullRect("UnlockScreen", canvas);
  auto* screen = root->AddComponent<UnlockScreen>();
  screen->plumboSkins = PlumboSkins::Default();
  // Created without a parent, because it holds a character in the world and not a piece of the
  // interface. SetLobbyCharacterShown moves it into place.
  GameObject* spot = GameObject::Create("UnlockSkinSpot");
  screen->skinSpot = spot;

  // New skin: a banner at the top (the skin itself stands on the stage below it) and the two controls at the
  // bottom, so the character stays in view between them.
  GameObject* skinPanel = widgets::FullRect("NewSkinPanel", root->transform());
  // The lobby's own menu dims above and below the skin, which stands lit between the two veils; the veils take no
  // presses, so the lobby stays usable under the reveal.
  for (const auto& [name, from, to] :
       {std::tuple{"VeilTop", 1.0f - kRevealVeilTop, 1.0f}, std::tuple{"VeilBottom", 0.0f, kRevealVeilBottom}}) {
    GameObject* veil = widgets::FullRect(name, skinPanel->transform());
    auto* rt = veil->GetComponent<eng::RectTransform>();
    // The veils cover heights 0.58 to 1 and 0 to 0.34, leaving a clear band of 24 percent of the
    // screen for the character.
    rt->anchorMin = Vec2(0, from);
    rt->anchorMax = Vec2(1, to);
    widgets::AddPanel(veil, kRevealVeilColour, 0)->raycastTarget = false;
  }
  GameObject* skinSafe = SafePanel(skinPanel);
  GameObject* banner = Banner(skinSafe, "NewSkinCard", Vec2(0.5f, 1), Vec2(0, -170), Vec2(600, 250), "NEW SKIN!",
                              Color::FromHex(0xff5fa2));
  screen->skinTxt =
      Label(banner, "SkinName", "", 64, Color::FromHex(0xffb020), Vec2(0.5f), Vec2(0, -10), Vec2(560, 80), 0.0f);
  screen->unlockReqTxt = Label(banner, "Requirement", "", 32, kInk, Vec2(0.5f), Vec2(0, -75), Vec2(560, 50), 0.0f);
  screen->useBtn = Control(skinSafe, "UnlockUse", "USE", Vec2(-150, 150), Vec2(260, 120), Color::FromHex(0x3fcf9f));
  screen->newSkinPanel = skinPanel;
  // Both panels start hidden and have their own switch apart from the root; NewSkin turns this one
  // on and the other off.
  skinPanel->SetActive(false);

  // New rank: a card in the middle with the emblem and the title.
  GameObject* rankPanel = widgets::FullRect("NewRankPanel", root->transform());
  widgets::AddPanel(widgets::FullRect("Veil", rankPanel->transform()), Color(0.06f, 0.04f, 0.16f, 0.6f), 0);
  GameObject* rankCard = Banner(SafePanel(rankPanel), "NewRankCard", Vec2(0.5f), Vec2(0, 40), Vec2(560, 520),
                                "NEW RANK!", Color::FromHex(0x8a5cff));
  GameObject* emblem = widgets::Rect("RankImage", rankCard->transform(), Vec2(0.5f), Vec2(0, 10), Vec2(240, 240));
  auto* img = emblem->AddComponent<eng::Image>();
  img->raycastTarget = false;
  screen->rankImage = img;
  screen->rankTxt = Label(rankCard, "RankTitle", "", 54, kInk, Vec2(0.5f, 0), Vec2(0, 70), Vec2(520, 80), 0.0f);
  screen->newRankPanel = rankPanel;
  rankPanel->SetActive(false);

  // Continue serves both panels: it sits over them, at the bottom right of the skin panel's controls.
  screen->continueBtn =
      Control(SafePanel(root), "UnlockContinue", "CONTINUE", Vec2(150, 150), Vec2(300, 120), Color::FromHex(0x4f7cff));
  // Hidden once everything is attached; ShowScreen turns the root on again. Because continue hangs
  // on the root and not on a panel, it follows this switch alone.
  root->SetActive(false);
  return root;
}
