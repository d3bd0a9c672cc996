// The lobby's widgets: the main menu, the skin, map and settings menus and the two popups, each placed for
// portrait and for landscape inside the safe area, in the match display's colours and font.
#include <cmath>
#include <memory>
#include <string>

#include "engine/render/Material.h"
#include "engine/render/Sprite.h"
#include "engine/render/TextureGen.h"
#include "engine/ui/Image.h"
#include "engine/ui/InputField.h"
#include "engine/ui/RectTransform.h"
#include "game/audio/AudioManager.h"
#include "game/characters/PlumboSkins.h"
#include "game/helpers/BootWidgets.h"
#include "game/helpers/HudEffects.h"
#include "game/screens/LobbyView.h"
#include "game/screens/SetingsPanel.h"
#include "game/screens/SettingsUI.h"
#include "game/screens/SkinSelection.h"
#include "game/screens/ToggleAction.h"
#include "game/screens/UiPalette.h"
#include "game/screens/UnlockScreen.h"
#include "game/stages/StageSelection.h"

namespace {

using eng::Color;
using eng::GameObject;
using eng::Transform;
using eng::Vec2;

using ui_palette::kInk;
using ui_palette::kPink;
using ui_palette::kYellow;
const Color kMint = Color::FromHex(0x3fcf9f);
const Color kBlue = Color::FromHex(0x4f7cff);
using ui_palette::kCard;
// Besides colouring the secondary buttons, grey is the "off" look of a settings switch, as mint is
// its "on" look.
const Color kGrey = Color::FromHex(0x9a94b8);
const Color kWhite(1, 1, 1);

// Carries the view along so that making a widget and registering it for both orientations is one
// step. A widget made directly with widgets::Rect is not registered and keeps its place in its
// parent when the screen turns.
struct Builder {
  LobbyView* view;

  GameObject* Placed(const std::string& name, Transform* parent, const LobbyPlacement& portrait,
                     const LobbyPlacement& landscape) {
    // Built with the portrait values; LobbyView::ApplyLayout chooses between the two placements
    // later. The anchor refers to the direct parent, so a widget inside a card moves and follows
    // that card's edges, not the screen's.
    GameObject* g = widgets::Rect(name, parent, portrait.anchor, portrait.pos, portrait.size);
    view->AddLayout(g->GetComponent<eng::RectTransform>(), portrait, landscape);
    return g;
  }
  GameObject* Placed(const std::string& name, Transform* parent, const LobbyPlacement& both) {
    return Placed(name, parent, both, both);
  }
};

/// A bold label with a soft dark drop shadow.
eng::Text* Label(GameObject* g, const std::string& s, float size, const Color& c, float shadow = 4.0f) {
  auto* t = g->AddComponent<ShadowText>();
  t->text = s;
  t->fontSize = size;
  t->color = c;
  t->alignment = eng::TextAnchor::MiddleCenter;
  t->raycastTarget = false;
  // The shadow falls down and to the right by an amount tied to one number: 4 gives an offset of
  // (2, -4). A shadow of 0, used for dark text on the white cards, puts it straight behind the
  // letters.
  t->shadowOffset = Vec2(shadow * 0.5f, -shadow);
  return t;
}

eng::Text* LabelIn(GameObject* parent, const std::string& name, const std::string& s, float size, const Color& c,
                   Vec2 pos, Vec2 box, float shadow = 4.0f) {
  GameObject* g = widgets::Rect(name, parent->transform(), Vec2(0.5f), pos, box);
  return Label(g, s, size, c, shadow);
}

/// A rounded button face with a darker lip under it and a label; the button sits on `g`.
eng::Button* Face(GameObject* g, const std::string& text, const Color& color, float fontSize,
                  eng::Text** label = nullptr) {
  auto* rt = g->GetComponent<eng::RectTransform>();
  // sizeDelta is the real size only while the anchors are a single point, so `g` must already have
  // been placed that way. An object without a rectangle gets 200 by 100.
  const Vec2 size = rt ? rt->sizeDelta : Vec2(200, 100);
  // The order of creation is the drawing order: lip, face, label. The lip is the same size as the
  // face but 8 units lower, so just a strip of 8 shows beneath it. The names "Lip", "Face" and
  // "Label" are looked up again by the settings switches and must stay in step with them.
  GameObject* lip = widgets::Rect("Lip", g->transform(), Vec2(0.5f), Vec2(0, -8), size);
  // Each channel is taken to 0.6 of the face's, so a channel at 1 becomes 0.6. The switch handlers
  // repeat this factor when they recolour the lip.
  widgets::AddPanel(lip, Color(color.r * 0.6f, color.g * 0.6f, color.b * 0.6f, 1), 36)->raycastTarget = false;
  GameObject* face = widgets::Rect("Face", g->transform(), Vec2(0.5f), Vec2(0), size);
  eng::Image* img = widgets::AddPanel(face, color, 36);
  auto* b = g->AddComponent<eng::Button>();
  b->targetGraphic = img;
  // Every lobby button answers a press with the interface click, before its own action.
  b->onClick.Add([] { AudioManager::PlayUiSound(kLobbyClickSound); });
  eng::Text* t = LabelIn(g, "Label", text, fontSize, kWhite, Vec2(0, 2), size, 3.0f);
  // Hands the label out for callers that change it later, such as a switch whose text goes from ON
  // to OFF.
  if (label) *label = t;
  return b;
}

/// A white card with a coloured header strip carrying `title`; its parts stretch with the card, so the card can be
/// resized for each orientation.
GameObject* Card(GameObject* card, const std::string& title, const Color& header) {
  // Fills the parent and then shifts the whole rectangle, so the part follows any later resize of
  // the card without being registered for a layout itself.
  auto stretch = [](GameObject* g, Vec2 offset) {
    auto* rt = g->AddComponent<eng::RectTransform>();
    rt->Stretch();
    rt->anchoredPosition = offset;
    return g;
  };
  // Made before the face and moved 12 units down, so the face covers all but a strip of 12 along
  // the bottom, which reads as a shadow.
  GameObject* shade = stretch(GameObject::Create("Shade", card->transform()), Vec2(0, -12));
  widgets::AddPanel(shade, Color(kInk.r, kInk.g, kInk.b, 0.35f), 40);
  GameObject* face = stretch(GameObject::Create("Face", card->transform()), Vec2(0));
  widgets::AddPanel(face, kCard, 40);
  GameObject* head = GameObject::Create("Header", card->transform());
  auto* hr = head->AddComponent<eng::RectTransform>();
  hr->anchorMin = Vec2(0, 1);
  hr->anchorMax = Vec2(1, 1);
  hr->pivot = Vec2(0.5f, 1);
  hr->anchoredPosition = Vec2(0, -14);
  // With the anchors on the two top corners, the width is the card's plus this negative value: a
  // card 600 wide gets a header of 564, inset by 18 on each side. The height is fixed at 96, and
  // with the offset of 14 the header ends 110 below the card's top, which is where the content may
  // begin.
  hr->sizeDelta = Vec2(-36, 96);
  widgets::AddPanel(head, header, 34);
  GameObject* t = stretch(GameObject::Create("Title", head->transform()), Vec2(0, 2));
  Label(t, title, 56, kWhite, 5.0f);
  return card;
}

/// A padlock drawn from a rounded body and a ring shackle.
GameObject* Padlock(Transform* parent, Vec2 pos, float scale) {
  GameObject* lock = widgets::Rect("Padlock", parent, Vec2(0.5f), pos, Vec2(80, 96) * scale);
  GameObject* shackle =
      widgets::Rect("Shackle", lock->transform(), Vec2(0.5f), Vec2(0, 22) * scale, Vec2(56, 56) * scale);
  auto* ring = shackle->AddComponent<eng::Image>();
  ring->sprite = eng::Sprite::Create(eng::textures::Disc(128, 22));
  ring->color = Color::FromHex(0xc9c3de);
  ring->raycastTarget = false;
  // At scale 1 the body reaches from -47 to 15 and the shackle from -6 to 50. The body is made
  // after the shackle and hides the overlap of 21, so the ring appears to go into it.
  GameObject* body = widgets::Rect("Body", lock->transform(), Vec2(0.5f), Vec2(0, -16) * scale, Vec2(80, 62) * scale);
  widgets::AddPanel(body, kYellow, 14)->raycastTarget = false;
  GameObject* hole = widgets::Rect("Keyhole", body->transform(), Vec2(0.5f), Vec2(0), Vec2(14, 22) * scale);
  widgets::AddPanel(hole, kInk, 6)->raycastTarget = false;
  return lock;
}

/// A gear: a ring with eight teeth around it.
void Gear(Transform* parent) {
  GameObject* gear = widgets::Rect("Gear", parent, Vec2(0.5f), Vec2(0, 2), Vec2(64, 64));
  for (int i = 0; i < 8; ++i) {
    // The teeth stand 45 degrees apart on a circle of radius 25: i = 0 lands at (25, 0) and i = 2
    // at (0, 25). The ring, made afterwards, has a radius of 24, so the first tooth, reaching from
    // 17 to 33, sticks out by 9. The teeth themselves are not turned.
    const float a = 6.2831853f * static_cast<float>(i) / 8.0f;
    GameObject* tooth =
        widgets::Rect("Tooth", gear->transform(), Vec2(0.5f), Vec2(std::cos(a), std::sin(a)) * 25.0f, Vec2(16, 16));
    widgets::AddPanel(tooth, kWhite, 4)->raycastTarget = false;
  }
  GameObject* ring = widgets::Rect("Ring", gear->transform(), Vec2(0.5f), Vec2(0), Vec2(48, 48));
  auto* img = ring->AddComponent<eng::Image>();
  img->sprite = eng::Sprite::Create(eng::textures::Disc(128, 36));
  img->color = kWhite;
  img->raycastTarget = false;
}

/// A dark veil over the whole screen under a popup, so the popup reads as the only thing to answer.
GameObject* Veil(Transform* parent, const std::string& name) {
  // Has to be made before the popup's card, since later siblings are drawn over earlier ones.
  GameObject* veil = widgets::FullRect(name, parent);
  widgets::AddPanel(veil, Color(0.06f, 0.04f, 0.16f, 0.6f), 0);
  return veil;
}

// ------------------------------------------------------------------------------------------------ main menu

void BuildMainMenu(Builder& b, LobbyView* view, Transform* safe) {
  GameObject* menu = widgets::FullRect("MainMenu", safe);
  view->mainMenu = menu;
  Transform* m = menu->transform();

  // The title's centre is 120 below the top in portrait, so it fills the band from 45 to 195, and
  // the name field's band from 206 to 294 follows it. In landscape both move to the left corner,
  // at 15 to 135 and 145 to 225. Changing one height means checking the neighbour in both
  // orientations.
  GameObject* title = b.Placed("Title", m, {Vec2(0.5f, 1), Vec2(0, -120), Vec2(600, 150)},
                               {Vec2(0, 1), Vec2(250, -75), Vec2(460, 120)});
  eng::Text* titleText = Label(title, "PLUMBO", 124, kYellow, 9.0f);
  // ApplyLayout changes only rectangles for placed widgets, so the smaller landscape font is
  // registered separately; otherwise 124 would stay in the box that is 120 high.
  view->AddFontLayout(titleText, 124, 100);

  GameObject* field = b.Placed("NameField", m, {Vec2(0.5f, 1), Vec2(-60, -250), Vec2(400, 88)},
                               {Vec2(0, 1), Vec2(250, -185), Vec2(400, 80)});
  widgets::AddPanel(field, Color(kInk.r, kInk.g, kInk.b, 0.55f), 40);
  auto* input = field->AddComponent<eng::InputField>();
  // Limits what can be typed; control characters are removed separately by LobbyView::CleanName.
  input->characterLimit = 12;
  GameObject* text = widgets::Rect("Text", field->transform(), Vec2(0.5f), Vec2(0), Vec2(400, 84));
  input->textComponent = widgets::AddText(text, "", 44, kWhite);
  GameObject* hint = widgets::Rect("Placeholder", field->transform(), Vec2(0.5f), Vec2(0), Vec2(400, 84));
  input->placeholder = widgets::AddText(hint, "YOUR NAME", 40, Color(1, 1, 1, 0.55f));
  view->nameField = input;

  GameObject* settings = b.Placed("SettingsButton", m, {Vec2(1, 1), Vec2(-82, -250), Vec2(120, 88)},
                                  {Vec2(1, 1), Vec2(-90, -75), Vec2(130, 88)});
  view->settingsBtn = Face(settings, "", kGrey, 38);
  // Drawn after the face, so the gear lies on top of it in place of the empty label.
  Gear(settings->transform());

  // In portrait the skins and map buttons sit at opposite edges, 15 units in. In landscape both go
  // to the bottom left, spanning 15 to 185 and 205 to 375, which leaves the right side to the
  // column with play and arena.
  GameObject* skins = b.Placed("SkinsButton", m, {Vec2(0, 0), Vec2(95, 300), Vec2(160, 130)},
                               {Vec2(0, 0), Vec2(100, 90), Vec2(170, 120)});
  view->skinsBtn = Face(skins, "SKINS", kMint, 46);

  GameObject* maps = b.Placed("MapButton", m, {Vec2(1, 0), Vec2(-95, 300), Vec2(160, 130)},
                              {Vec2(0, 0), Vec2(290, 90), Vec2(170, 120)});
  view->mapsBtn = Face(maps, "MAP", kBlue, 46);

  // A badge behind the title (made first, so it is drawn under it) keeps it readable over the stage.
  GameObject* badge = b.Placed("LevelBadge", m, {Vec2(0.5f, 0), Vec2(0, 420), Vec2(250, 64)},
                               {Vec2(1, 0), Vec2(-250, 330), Vec2(250, 64)});
  widgets::AddPanel(badge, Color(kInk.r, kInk.g, kInk.b, 0.55f), 32)->raycastTarget = false;
  view->levelBadge = badge;
  // Shares its centre with the badge in both orientations, so the two must be moved together. The
  // box is wider than the badge, which leaves room for a longer number. "Level 1" is replaced when
  // LobbyView::Start runs.
  GameObject* level = b.Placed("LevelTitle", m, {Vec2(0.5f, 0), Vec2(0, 420), Vec2(520, 64)},
                               {Vec2(1, 0), Vec2(-250, 330), Vec2(420, 64)});
  view->levelTitle = Label(level, "Level 1", 48, kWhite, 4.0f);

  // In portrait the column is stacked tightly from the bottom: arena from 105 to 215, play from
  // 225 to 375, the level badge from 388 to 452.
  GameObject* play = b.Placed("PlayButton", m, {Vec2(0.5f, 0), Vec2(0, 300), Vec2(250, 150)},
                              {Vec2(1, 0), Vec2(-250, 200), Vec2(400, 140)});
  view->levelsBtn = Face(play, "PLAY", kPink, 76);

  GameObject* arena = b.Placed("ArenaButton", m, {Vec2(0.5f, 0), Vec2(0, 160), Vec2(360, 110)},
                               {Vec2(1, 0), Vec2(-250, 80), Vec2(340, 100)});
  // The glow sits behind the button's face, so an unlocked arena control still reads as pressable.
  GameObject* glow = GameObject::Create("Glow", arena->transform());
  auto* glowRect = glow->AddComponent<eng::RectTransform>();
  glowRect->Stretch();
  glowRect->anchoredPosition = Vec2(0, -4);
  // On a stretched rectangle this adds to the parent's size, so the glow reaches 16 past each
  // side: around the portrait control of 360 by 110 it measures 392 by 142. It follows the control
  // when the layout changes.
  glowRect->sizeDelta = Vec2(32, 32);
  widgets::AddPanel(glow, Color(1, 0.93f, 0.45f, 0.6f), 56)->raycastTarget = false;
  // Hidden until CheckArenaUnlocked finds the arena unlocked and not yet entered.
  glow->SetActive(false);
  view->arenaBtnGlow = glow;
  view->arenaBtn = Face(arena, "ARENA", Color::FromHex(0x8a5cff), 52);
}

// ------------------------------------------------------------------------------------------------ skin menu

void BuildSkinMenu(Builder& b, LobbyView* view, Transform* safe) {
  GameObject* menu = widgets::FullRect("SkinMenu", safe);
  auto* skins = menu->AddComponent<SkinSelection>();
  view->skinMenu = skins;
  skins->plumboSkins = PlumboSkins::Default();
  skins->lockedMaterial = eng::Material::Create("Lit", Color::FromHex(0x26213a));
  // Follows the assignment of plumboSkins, as the order is made up for the skins the component
  // holds.
  skins->PopulateSkinOrder();
  Transform* m = menu->transform();

  GameObject* name = b.Placed("SkinName", m, {Vec2(0.5f, 1), Vec2(0, -130), Vec2(640, 120)},
                              {Vec2(0.5f, 1), Vec2(0, -70), Vec2(640, 110)});
  skins->skinText = Label(name, "", 92, kWhite, 7.0f);

  GameObject* close = b.Placed("SkinClose", m, {Vec2(0, 1), Vec2(90, -130), Vec2(120, 96)},
                               {Vec2(0, 1), Vec2(100, -70), Vec2(130, 90)});
  view->skinsCloseBtn = Face(close, "<", kGrey, 60);

  GameObject* left = b.Placed("SkinLeft", m, {Vec2(0.5f, 0), Vec2(-240, 390), Vec2(150, 150)},
                              {Vec2(0.5f, 0.5f), Vec2(-330, 0), Vec2(140, 140)});
  skins->leftBtn = Face(left, "<", kBlue, 84);
  GameObject* right = b.Placed("SkinRight", m, {Vec2(0.5f, 0), Vec2(240, 390), Vec2(150, 150)},
                               {Vec2(0.5f, 0.5f), Vec2(330, 0), Vec2(140, 140)});
  skins->rightBtn = Face(right, ">", kBlue, 84);

  // In portrait the select button and the unlock panel below have the same centre, and in
  // landscape they overlap as well. They are meant to take turns, so the panel is made inactive at
  // the end.
  GameObject* select = b.Placed("SkinSelect", m, {Vec2(0.5f, 0), Vec2(0, 150), Vec2(320, 130)},
                                {Vec2(0.5f, 0), Vec2(0, 90), Vec2(320, 120)});
  skins->selectBtn = Face(select, "SELECT", kPink, 58);

  // The requirement of a locked skin: padlock, text, progress numbers and bar.
  GameObject* panel = b.Placed("UnlockPanel", m, {Vec2(0.5f, 0), Vec2(0, 150), Vec2(600, 200)},
                               {Vec2(0.5f, 0), Vec2(0, 110), Vec2(620, 190)});
  widgets::AddPanel(panel, Color(kInk.r, kInk.g, kInk.b, 0.82f), 40);
  // The padlock ends at x = -190, and the condition text and the progress bar both start at -180,
  // just right of it.
  Padlock(panel->transform(), Vec2(-230, 20), 1.0f);
  skins->conditionTxt = LabelIn(panel, "Condition", "", 36, kWhite, Vec2(50, 45), Vec2(460, 90), 3.0f);
  GameObject* barBack = widgets::Rect("ProgressBack", panel->transform(), Vec2(0.5f), Vec2(10, -40), Vec2(380, 36));
  widgets::AddPanel(barBack, Color(1, 1, 1, 0.18f), 0);
  GameObject* barFill = widgets::Rect("ProgressFill", barBack->transform(), Vec2(0.5f), Vec2(0), Vec2(380, 36));
  eng::Image* fill = widgets::AddPanel(barFill, kYellow, 0);
  // A filled image is cut off according to fillAmount instead of being resized: at 0.5 the left or
  // right half of its 380 units, 190, is drawn. The rectangle can therefore stay as large as the
  // bar's back.
  fill->type = eng::ImageType::Filled;
  fill->fillMethod = eng::ui::FillMethod::Horizontal;
  fill->fillAmount = 0;
  fill->raycastTarget = false;
  skins->progressBar = fill;
  skins->currentAmountTxt = LabelIn(panel, "Current", "0", 40, kYellow, Vec2(225, -40), Vec2(70, 50), 3.0f);
  skins->unlockAmountTxt = LabelIn(panel, "Amount", "/0", 40, kWhite, Vec2(275, -40), Vec2(80, 50), 3.0f);
  panel->SetActive(false);
  skins->unlockPanel = panel;
  // The menu is left inactive once its parts are in place; LobbyView::SkinMenuRoutine activates it
  // after the camera move.
  menu->SetActive(false);
}

// ------------------------------------------------------------------------------------------------ map menu

std::shared_ptr<eng::Sprite> ThemeCard() {
  // Made on the first call and shared by everything that uses it afterwards, so a change to this
  // sprite would show on all of them. The texture is 84 wide with borders of 40, which leaves a
  // middle of 4 to stretch while the rounded corners keep their shape.
  static auto sprite = [] {
    auto s = eng::Sprite::Create(eng::textures::RoundedRect(84, 84, 40));
    s->border = eng::Vec4(40, 40, 40, 40);
    return s;
  }();
  return sprite;
}

void BuildMapMenu(Builder& b, LobbyView* view, Transform* safe) {
  GameObject* menu = widgets::FullRect("MapMenu", safe);
  auto* stages = menu->AddComponent<StageSelection>();
  view->mapMenu = stages;
  // Only the themes listed here get an entry in stageSpr. RefreshMapMenu leaves the picture's
  // sprite alone for a theme it can't find, so a new theme needs adding here. Both states use the
  // same card, and it is the tint set by RefreshMapMenu that tells the themes apart.
  for (StageTheme t : {StageTheme::Kitchen, StageTheme::Garden}) {
    StageInfo info;
    info.locked = ThemeCard();
    info.unlocked = ThemeCard();
    info.info = "Play more levels to unlock";
    stages->stageSpr[t] = info;
  }
  GameObject* card = b.Placed("MapCard", menu->transform(), {Vec2(0.5f), Vec2(0, 40), Vec2(600, 700)},
                              {Vec2(0.5f), Vec2(0, -10), Vec2(760, 600)});
  Card(card, "MAP", kBlue);
  GameObject* img = b.Placed("StageImage", card->transform(), {Vec2(0.5f), Vec2(0, 40), Vec2(440, 320)},
                             {Vec2(0.5f), Vec2(0, 20), Vec2(420, 280)});
  auto* picture = img->AddComponent<eng::Image>();
  picture->sprite = ThemeCard();
  // Slicing makes use of the sprite's borders; drawn plainly, the corners would be stretched along
  // with the picture to 440 by 320.
  picture->type = eng::ImageType::Sliced;
  picture->raycastTarget = false;
  stages->stageImg = picture;
  stages->stageTxt = LabelIn(img, "StageName", "Kitchen", 60, kWhite, Vec2(0), Vec2(420, 90), 5.0f);
  GameObject* lock = Padlock(img->transform(), Vec2(0, -90), 0.9f);
  lock->SetActive(false);
  stages->lockImage = lock;
  GameObject* unlock = b.Placed("StageUnlockText", card->transform(), {Vec2(0.5f), Vec2(0, -170), Vec2(520, 60)},
                                {Vec2(0.5f), Vec2(0, -150), Vec2(520, 50)});
  stages->unlockText = Label(unlock, "", 32, kInk, 0.0f);

  // In portrait the arrow covers x from -285 to -175 and the picture starts at -220, so they
  // overlap by 45; the arrow is made later and stays on top. In landscape it ends at -245, clear
  // of the picture's edge at -210.
  GameObject* left = b.Placed("MapLeft", card->transform(), {Vec2(0.5f), Vec2(-230, 40), Vec2(110, 130)},
                              {Vec2(0.5f), Vec2(-300, 20), Vec2(110, 130)});
  stages->leftBtn = Face(left, "<", kBlue, 70);
  GameObject* right = b.Placed("MapRight", card->transform(), {Vec2(0.5f), Vec2(230, 40), Vec2(110, 130)},
                               {Vec2(0.5f), Vec2(300, 20), Vec2(110, 130)});
  stages->rightBtn = Face(right, ">", kBlue, 70);
  GameObject* select = b.Placed("MapSelect", card->transform(), {Vec2(0.5f, 0), Vec2(0, 90), Vec2(300, 110)},
                                {Vec2(0.5f, 0), Vec2(0, 70), Vec2(280, 100)});
  stages->selectBtn = Face(select, "SELECT", kPink, 52);
  // The centre lies 20 inside the corner and half the button is 48, so it sticks out 28 past the
  // card on both sides.
  GameObject* close = b.Placed("MapClose", card->transform(), {Vec2(1, 1), Vec2(-20, -20), Vec2(96, 96)},
                               {Vec2(1, 1), Vec2(-20, -20), Vec2(96, 96)});
  view->mapCloseBtn = Face(close, "X", kGrey, 50);
  menu->SetActive(false);
}

// ------------------------------------------------------------------------------------------------ settings menu

/// A settings row: its name on the left, an ON/OFF pill on the right whose look the toggle's events switch.
ToggleAction* SettingRow(Builder& b, GameObject* card, const std::string& name, const std::string& title, float y,
                         float yLandscape) {
  // `y` and `yLandscape` place the row's centre relative to the card's top, so they are negative.
  // In the row of 500 the name takes 0 to 300 from the left and the pill 325 to 495.
  GameObject* row = b.Placed(name + "Row", card->transform(), {Vec2(0.5f, 1), Vec2(0, y), Vec2(500, 96)},
                             {Vec2(0.5f, 1), Vec2(0, yLandscape), Vec2(520, 86)});
  GameObject* label = widgets::Rect("Name", row->transform(), Vec2(0, 0.5f), Vec2(150, 0), Vec2(300, 80));
  eng::Text* t = Label(label, title, 44, kInk, 0.0f);
  t->alignment = eng::TextAnchor::MiddleLeft;
  GameObject* pill = widgets::Rect(name + "Toggle", row->transform(), Vec2(1, 0.5f), Vec2(-90, 0), Vec2(170, 80));
  eng::Text* state = nullptr;
  eng::Button* button = Face(pill, "ON", kMint, 44, &state);
  // The press tints the label, so the face and its lip are free to show the switch's state.
  button->targetGraphic = state;
  auto* toggle = pill->AddComponent<ToggleAction>();
  eng::Ref<eng::Text> stateRef(state);
  eng::Ref<GameObject> pillRef(pill);
  // The lambda holds Refs and looks the parts up at each call, so it does nothing once the pill is
  // gone. Lip and face are coloured separately because they are separate images.
  auto look = [stateRef, pillRef](bool on) {
    if (eng::Text* s = stateRef.get()) s->text = on ? "ON" : "OFF";
    if (GameObject* p = pillRef.get())
      if (GameObject* face = p->transform()->Find("Face") ? p->transform()->Find("Face")->gameObject() : nullptr)
        if (auto* img = face->GetComponent<eng::Image>()) img->color = on ? kMint : kGrey;
    if (GameObject* p = pillRef.get())
      if (eng::Transform* lip = p->transform()->Find("Lip"))
        if (auto* img = lip->gameObject()->GetComponent<eng::Image>()) {
          const Color c = on ? kMint : kGrey;
          img->color = Color(c.r * 0.6f, c.g * 0.6f, c.b * 0.6f, 1);
        }
  };
  // Pressed while on: the switch turns off (onEvents); pressed while off: it turns on (offEvents).
  (void)toggle->onEvents.Add([look] { look(false); });
  (void)toggle->offEvents.Add([look] { look(true); });
  eng::Ref<ToggleAction> toggleRef(toggle);
  // The button only asks the toggle for its next action. Which of the two event lists fires is the
  // toggle's decision, and the look changes through those events, not through the click.
  button->onClick.Add([toggleRef] {
    if (ToggleAction* t = toggleRef.get()) t->CallNextToggleableAction();
  });
  return toggle;
}

void BuildSettingsMenu(Builder& b, LobbyView* view, Transform* safe) {
  GameObject* menu = widgets::FullRect("SettingsMenu", safe);
  view->settingMenu = menu;
  Veil(menu->transform(), "Veil");
  GameObject* card = b.Placed("SettingsCard", menu->transform(), {Vec2(0.5f), Vec2(0, 20), Vec2(600, 700)},
                              {Vec2(0.5f), Vec2(0, -10), Vec2(620, 640)});
  Card(card, "SETTINGS", kPink);
  auto* ui = menu->AddComponent<SettingsUI>();
  auto* panel = menu->AddComponent<SetingsPanel>();
  view->settingsUI = ui;
  view->settingsPanel = panel;

  // The portrait rows are 110 apart and 96 high, leaving gaps of 14; in landscape they are 95
  // apart and 86 high, leaving 9. The first row starts 132 or 117 below the card's top, under the
  // header, which ends at 110.
  ToggleAction* music = SettingRow(b, card, "Music", "MUSIC", -180, -160);
  ToggleAction* sounds = SettingRow(b, card, "Effects", "SOUND", -290, -255);
  ToggleAction* vibration = SettingRow(b, card, "Vibration", "VIBRATION", -400, -350);
  (void)music->onEvents.Add([] {
    if (AudioManager* a = AudioManager::Instance.get()) a->MuteMusic();
  });
  (void)music->offEvents.Add([] {
    if (AudioManager* a = AudioManager::Instance.get()) a->UnmuteMusic();
  });
  (void)sounds->onEvents.Add([] {
    if (AudioManager* a = AudioManager::Instance.get()) a->MuteEffects();
  });
  (void)sounds->offEvents.Add([] {
    if (AudioManager* a = AudioManager::Instance.get()) a->UnmuteEffects();
  });
  // The vibration switch is the other way round: it is set up "on" by firing its onEvents.
  eng::Ref<SetingsPanel> panelRef(panel);
  // SettingRow has already added the usual look handlers, in which onEvents shows OFF. They must
  // go first, or firing onEvents would run both looks for this switch.
  vibration->onEvents.Clear();
  vibration->offEvents.Clear();
  eng::Transform* vibPill = vibration->transform();
  // The parts are found by the names Face gave them. The label is asked for as ShadowText because
  // that is the component Label adds; a part not found leaves an empty Ref, which the handlers
  // skip.
  eng::Ref<eng::Text> vibState(vibPill->Find("Label") ? vibPill->Find("Label")->gameObject()->GetComponent<ShadowText>()
                                                      : nullptr);
  eng::Ref<GameObject> vibFace(vibPill->Find("Face") ? vibPill->Find("Face")->gameObject() : nullptr);
  eng::Ref<GameObject> vibLip(vibPill->Find("Lip") ? vibPill->Find("Lip")->gameObject() : nullptr);
  auto vibLook = [vibState, vibFace, vibLip](bool on) {
    if (eng::Text* s = vibState.get()) s->text = on ? "ON" : "OFF";
    const Color c = on ? kMint : kGrey;
    if (GameObject* f = vibFace.get())
      if (auto* img = f->GetComponent<eng::Image>()) img->color = c;
    if (GameObject* l = vibLip.get())
      if (auto* img = l->GetComponent<eng::Image>()) img->color = Color(c.r * 0.6f, c.g * 0.6f, c.b * 0.6f, 1);
  };
  (void)vibration->onEvents.Add([panelRef, vibLook] {
    if (SetingsPanel* p = panelRef.get()) p->ToggleVibrations(true);
    vibLook(true);
  });
  (void)vibration->offEvents.Add([panelRef, vibLook] {
    if (SetingsPanel* p = panelRef.get()) p->ToggleVibrations(false);
    vibLook(false);
  });
  ui->btnMusic = music;
  ui->btnSounds = sounds;
  panel->toggle = vibration;

  GameObject* privacy = b.Placed("PrivacyPolicy", card->transform(), {Vec2(0.5f, 0), Vec2(-125, 150), Vec2(230, 80)},
                                 {Vec2(0.5f, 0), Vec2(-125, 150), Vec2(230, 76)});
  ui->privacyPolicy = Face(privacy, "PRIVACY", kBlue, 34);
  GameObject* terms = b.Placed("TermsOfUse", card->transform(), {Vec2(0.5f, 0), Vec2(125, 150), Vec2(230, 80)},
                               {Vec2(0.5f, 0), Vec2(125, 150), Vec2(230, 76)});
  ui->termsOfUse = Face(terms, "TERMS", kBlue, 34);
  // Lies over the same strip as the privacy and terms buttons: it spans -210 to 210, they span
  // -240 to -10 and 10 to 240. It starts hidden, and showing it calls for hiding those two.
  GameObject* consent = b.Placed("PrivacySettings", card->transform(), {Vec2(0.5f, 0), Vec2(0, 150), Vec2(420, 80)},
                                 {Vec2(0.5f, 0), Vec2(0, 150), Vec2(420, 76)});
  ui->privacySettings = Face(consent, "PRIVACY SETTINGS", kBlue, 34);
  consent->SetActive(false);
  GameObject* debug = b.Placed("DebugButton", card->transform(), {Vec2(0.5f, 0), Vec2(0, 70), Vec2(200, 64)},
                               {Vec2(0.5f, 0), Vec2(0, 60), Vec2(200, 60)});
  Face(debug, "DEBUG", kGrey, 30);
  panel->debugBtn = debug;
  GameObject* close = b.Placed("SettingsClose", card->transform(), {Vec2(1, 1), Vec2(-20, -20), Vec2(96, 96)},
                               {Vec2(1, 1), Vec2(-20, -20), Vec2(96, 96)});
  eng::Ref<LobbyView> viewRef(view);
  // Wired here because LobbyView keeps no field for this button, whereas the close buttons of the
  // skin and map menus are stored in the view and wired by its Start.
  Face(close, "X", kGrey, 50)->onClick.Add([viewRef] {
    if (LobbyView* v = viewRef.get()) v->SettingsMenuActive(false);
  });
  menu->SetActive(false);
}

// ------------------------------------------------------------------------------------------------ popups

/// A popup: veil, card with title and message; returns the card for its buttons.
GameObject* Popup(Builder& b, Transform* safe, const std::string& name, const std::string& title,
                  const std::string& message, const Color& header, GameObject** root) {
  GameObject* popup = widgets::FullRect(name, safe);
  Veil(popup->transform(), "Veil");
  GameObject* card = b.Placed(name + "Card", popup->transform(), {Vec2(0.5f), Vec2(0, 40), Vec2(600, 420)},
                              {Vec2(0.5f), Vec2(0, 0), Vec2(640, 400)});
  Card(card, title, header);
  GameObject* msg = widgets::Rect("Message", card->transform(), Vec2(0.5f), Vec2(0, 10), Vec2(520, 130));
  Label(msg, message, 38, kInk, 0.0f);
  *root = popup;
  return card;
}

void BuildPopups(Builder& b, LobbyView* view, Transform* safe) {
  eng::Ref<LobbyView> viewRef(view);
  GameObject* quit = nullptr;
  GameObject* quitCard = Popup(b, safe, "QuitPopup", "QUIT?", "Leave the game now?", kPink, &quit);
  // The buttons of a popup use widgets::Rect, so one placement serves both orientations; it is
  // measured from the card's bottom. They reach up to 130, and the message starts at 155 in the
  // portrait card of 420 and at 145 in the landscape one of 400.
  GameObject* yes = widgets::Rect("QuitYes", quitCard->transform(), Vec2(0.5f, 0), Vec2(-130, 80), Vec2(220, 100));
  Face(yes, "YES", kGrey, 48)->onClick.Add([viewRef] {
    if (LobbyView* v = viewRef.get()) v->QuitPopupYesClicked();
  });
  GameObject* no = widgets::Rect("QuitNo", quitCard->transform(), Vec2(0.5f, 0), Vec2(130, 80), Vec2(220, 100));
  Face(no, "NO", kMint, 48)->onClick.Add([viewRef] {
    if (LobbyView* v = viewRef.get()) v->QuitPopupNoClicked();
  });
  quit->SetActive(false);
  view->quitPopup = quit;

  GameObject* arena = nullptr;
  GameObject* arenaCard = Popup(b, safe, "ArenaUnlockedPopup", "ARENA UNLOCKED!",
                                "Fight the biggest brawlers with power-ups!", Color::FromHex(0x8a5cff), &arena);
  GameObject* ok = widgets::Rect("ArenaPopupOk", arenaCard->transform(), Vec2(0.5f, 0), Vec2(0, 80), Vec2(240, 100));
  Face(ok, "OK", kMint, 52)->onClick.Add([viewRef] {
    if (LobbyView* v = viewRef.get()) v->ArenaUnlockedPopupActive(false);
  });
  // LobbyView::CheckArenaUnlocked shows this popup when its check has just unlocked the arena; OK
  // or the back key hides it.
  arena->SetActive(false);
  view->arenaUnlockedPopup = arena;
}

}  // namespace

// The view must exist before the Builder, which registers widgets with it, and everything hangs
// under the safe area so that one rectangle keeps all menus clear of the screen's cut-outs. The
// popups are built last, which puts them over the menus. The first Update applies the layout for
// the actual orientation.
eng::GameObject* BuildLobbyView(eng::Transform* canvas) {
  eng::GameObject* root = widgets::FullRect("LobbyView", canvas);
  auto* view = root->AddComponent<LobbyView>();
  eng::GameObject* safe = widgets::FullRect("SafeArea", root->transform());
  view->safeArea = safe->GetComponent<eng::RectTransform>();
  Builder b{view};
  Transform* s = safe->transform();
  BuildMainMenu(b, view, s);
  BuildSkinMenu(b, view, s);
  BuildMapMenu(b, view, s);
  BuildSettingsMenu(b, view, s);
  BuildPopups(b, view, s);
  return root;
}
