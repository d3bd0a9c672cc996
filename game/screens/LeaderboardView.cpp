/*
 * Builds and fills a list of placement cards that shrink together to suit their container. Each
 * new entry makes a card from the template, puts it first among the container's children, fills it
 * and calls Arrange, which stacks the active cards from the top down. Set only works out how far a
 * long name must shrink; the final text sizes come from FitTexts, which Arrange calls with the
 * card's total scale. LateUpdate repeats the arrangement so that changes of size or scale are
 * followed.
 */
#include "game/screens/LeaderboardView.h"

#include <algorithm>
#include <cctype>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/render/TextureGen.h"
#include "engine/ui/RectTransform.h"
#include "game/helpers/BootWidgets.h"
#include "game/helpers/HudEffects.h"
#include "game/screens/UiPalette.h"

namespace {

using ui_palette::kInk;
const eng::Color kCardFace = eng::Color::FromHex(0x3d2b7a);
const eng::Color kPlayerFace = eng::Color::FromHex(0xff5fa2);

/// The badge colour of a place: gold, silver and bronze for the first three.
eng::Color BadgeColour(int place) {
  switch (place) {
    case 1:
      return eng::Color::FromHex(0xffc93c);
    case 2:
      return eng::Color::FromHex(0xc9d3de);
    case 3:
      return eng::Color::FromHex(0xe0915a);
    default:
      return eng::Color::FromHex(0x8e7cc3);
  }
}

/// The card's size in canvas units when it has room.
constexpr float kCardWidth = 600.0f;
constexpr float kCardHeight = 84.0f;
constexpr float kGap = 10.0f;
/// The name's size and the width it may take.
constexpr float kNameSize = 40.0f;
constexpr float kNameWidth = 330.0f;
constexpr float kPlaceSize = 40.0f;

/// The scale of `t` relative to the top of its hierarchy (the product of the local scales on the way up).
float ScaleOnScreen(const eng::Transform* t) {
  // A card at 0.5 under a parent at 0.8, with 1 everywhere above, gives 0.4. Only the x scale is
  // read, so the chain is taken to be scaled evenly.
  float s = 1.0f;
  for (; t; t = t->parent()) s *= t->localScale().x;
  return s;
}

}  // namespace

// The local player's card reads "YOU" whatever the player's name is. The cast to unsigned char is
// needed because toupper is undefined for negative values, which bytes outside ASCII can have
// where char is signed.
std::string CardName(const std::string& playerName, bool isPlayer) {
  std::string s = isPlayer ? std::string("You") : playerName;
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

void LeaderboardCardView::Set(const std::string& name, const eng::Color& colour, int place,
                              std::shared_ptr<eng::Sprite> flagSprite, bool highlighted) {
  if (playerName) {
    playerName->text = name;
    playerName->color = colour;
    // A long name shrinks to stay on its card.
    playerName->fontSize = kNameSize;
    // The width must be measured at the full name size, since FitTexts may have left a smaller one
    // from an earlier arrangement. A name 440 wide gets the factor 330 / 440 = 0.75, so its size
    // becomes 30 before the card's scale is applied.
    const float width = playerName->preferredWidth();
    nameFit_ = width > kNameWidth ? kNameWidth / width : 1.0f;
  }
  if (placement) placement->text = std::to_string(place);
  if (flag) {
    flag->sprite = flagSprite;
    // Without a sprite only this image is hidden; the light frame built as its parent stays
    // visible.
    flag->gameObject()->SetActive(flagSprite != nullptr);
  }
  if (face) face->color = highlighted ? kPlayerFace : kCardFace;
  if (badge) badge->color = BadgeColour(place);
}

// Starts from the nominal sizes each time rather than the current ones, so calling it every frame
// does not shrink the texts further and further. The name's own factor from Set is kept apart from
// the scale for the same reason.
void LeaderboardCardView::FitTexts(float scale) {
  if (playerName) playerName->fontSize = kNameSize * nameFit_ * scale;
  if (placement) placement->fontSize = kPlaceSize * scale;
}

// May return null when the template's object has no LeaderboardCardView, which is why the callers
// check before filling the card.
LeaderboardCardView* LeaderboardView::MakeCard() {
  eng::Transform* parent = cointainer ? cointainer.get() : transform();
  if (!leaderboardCardTemplate) leaderboardCardTemplate = [] { return BuildLeaderboardCard(); };
  eng::GameObject* obj = eng::Engine::Get().Instantiate(leaderboardCardTemplate, parent);
  obj->SetActive(true);
  auto* card = obj->GetComponent<LeaderboardCardView>();
  // Arrange follows child order, so the newest card goes on top: adding places 3, 2 and 1 in that
  // order leaves place 1 first.
  obj->transform()->SetSiblingIndex(0);
  entries.emplace_back(card);
  return card;
}

void LeaderboardView::AddLeaderboardEntry(const std::string& playerName, std::shared_ptr<eng::Sprite> playerFlag,
                                          int remainingPlayer, bool isPlayer) {
  LeaderboardCardView* card = MakeCard();
  if (card)
    card->Set(CardName(playerName, isPlayer), isPlayer ? kPlayerNameColour : eng::Color(1, 1, 1), remainingPlayer,
              std::move(playerFlag), isPlayer);
  // Must follow Set, because it applies the name factor that Set has just computed.
  Arrange();
}

void LeaderboardView::AddEmptyEntry(int remainingPlayer) {
  LeaderboardCardView* card = MakeCard();
  if (card) card->Set("-----", eng::Color(1, 1, 1), remainingPlayer, nullptr, false);
  Arrange();
}

void LeaderboardView::Show() { gameObject()->SetActive(true); }

void LeaderboardView::Hide() { gameObject()->SetActive(false); }

// Runs every frame while the list is active, which also picks up a container resize or a scale
// change higher in the hierarchy.
void LeaderboardView::LateUpdate() { Arrange(); }

void LeaderboardView::Arrange() {
  eng::Transform* parent = cointainer ? cointainer.get() : transform();
  auto* box = parent->gameObject()->GetComponent<eng::RectTransform>();
  // Without a RectTransform the height counts as 0, and the cards keep their full size.
  const float height = box ? box->rect().height : 0.0f;
  std::vector<eng::RectTransform*> cards;
  // Inactive children take no slot. Any active child with a RectTransform does, whether or not it
  // is a card.
  for (eng::Transform* child : parent->children())
    if (child->gameObject()->activeSelf())
      if (auto* rt = child->gameObject()->GetComponent<eng::RectTransform>()) cards.push_back(rt);
  if (cards.empty()) return;
  const float n = static_cast<float>(cards.size());
  // Cards shrink (never below a readable size) so the whole list fits the container.
  float cardH = kCardHeight;
  // With a height of 880, nine cards need 846 and stay at 84. Ten would need 940, so each becomes
  // 880 / 10 - 10 = 78 high. From 18 cards on the lower limit of 40 applies, and a long enough
  // list then runs past the container.
  if (height > 0 && n * (kCardHeight + kGap) > height) cardH = std::max(40.0f, height / n - kGap);
  const float scale = cardH / kCardHeight;
  // Positions are card centres measured down from the container's top edge, so the first one lies
  // half a card below it.
  float y = -cardH * 0.5f;
  for (eng::RectTransform* rt : cards) {
    rt->anchorMin = rt->anchorMax = eng::Vec2(0.5f, 1.0f);
    rt->pivot = eng::Vec2(0.5f);
    rt->anchoredPosition = eng::Vec2(0, y);
    // The layout size stays at the full card size and the local scale does the shrinking, so the
    // badge, flag and panels keep their proportions.
    rt->sizeDelta = eng::Vec2(kCardWidth, kCardHeight);
    rt->transform()->SetLocalScale(eng::Vec3(scale, scale, 1));
    // The gap shrinks with the cards: at a height of 78 the scale is about 0.93 and the step about
    // 87.3.
    y -= cardH + kGap * scale;
    if (auto* card = rt->gameObject()->GetComponent<LeaderboardCardView>())
      card->FitTexts(ScaleOnScreen(rt->transform()));
  }
}

// Builds the card from back to front with fixed offsets and keeps references to the parts that Set
// changes later. Every graphic has raycastTarget off, so the cards do not catch pointer input.
eng::GameObject* BuildLeaderboardCard() {
  using eng::Vec2;
  eng::GameObject* root =
      widgets::Rect("LeaderboardCard", nullptr, Vec2(0.5f, 1), Vec2(0), Vec2(kCardWidth, kCardHeight));
  auto* card = root->AddComponent<LeaderboardCardView>();

  eng::GameObject* shade =
      widgets::Rect("Shade", root->transform(), Vec2(0.5f), Vec2(0, -5), Vec2(kCardWidth, kCardHeight));
  widgets::AddPanel(shade, eng::Color(0.08f, 0.05f, 0.18f, 0.45f), 30)->raycastTarget = false;
  eng::GameObject* face = widgets::Rect("Face", root->transform(), Vec2(0.5f), Vec2(0), Vec2(kCardWidth, kCardHeight));
  card->face = widgets::AddPanel(face, kCardFace, 30);
  card->face->raycastTarget = false;
  eng::GameObject* gloss =
      widgets::Rect("Gloss", root->transform(), Vec2(0.5f, 1), Vec2(0, -18), Vec2(kCardWidth - 40, 22));
  widgets::AddPanel(gloss, eng::Color(1, 1, 1, 0.1f), 10)->raycastTarget = false;

  // The place in a round badge at the left.
  eng::GameObject* badge = widgets::Rect("Badge", root->transform(), Vec2(0, 0.5f), Vec2(48, 0), Vec2(70, 70));
  card->badge = badge->AddComponent<eng::Image>();
  card->badge->sprite = eng::Sprite::Create(eng::textures::Disc(128));
  card->badge->raycastTarget = false;
  // A child of the badge, so the number moves along with the disc.
  eng::GameObject* place = widgets::Rect("Placement", badge->transform(), Vec2(0.5f), Vec2(0, 1), Vec2(70, 70));
  auto* placeTxt = place->AddComponent<ShadowText>();
  placeTxt->fontSize = kPlaceSize;
  placeTxt->color = kInk;
  placeTxt->alignment = eng::TextAnchor::MiddleCenter;
  placeTxt->shadowColor = eng::Color(1, 1, 1, 0.35f);
  placeTxt->shadowOffset = Vec2(0, -2);
  placeTxt->raycastTarget = false;
  card->placement = placeTxt;

  // The flag with a thin light frame, then the name.
  eng::GameObject* frame = widgets::Rect("FlagFrame", root->transform(), Vec2(0, 0.5f), Vec2(140, 0), Vec2(78, 54));
  widgets::AddPanel(frame, eng::Color(1, 1, 1, 0.9f), 8)->raycastTarget = false;
  eng::GameObject* flag = widgets::Rect("Flag", frame->transform(), Vec2(0.5f), Vec2(0), Vec2(70, 46));
  card->flag = flag->AddComponent<eng::Image>();
  card->flag->raycastTarget = false;

  // The box is 390 wide while names are held to 330, which leaves some slack beside the text.
  eng::GameObject* name = widgets::Rect("PlayerName", root->transform(), Vec2(0, 0.5f), Vec2(395, 0), Vec2(390, 70));
  auto* nameTxt = name->AddComponent<ShadowText>();
  nameTxt->fontSize = kNameSize;
  nameTxt->alignment = eng::TextAnchor::MiddleLeft;
  // Without wrapping a name stays on one line, which the width-based shrinking in Set relies on.
  nameTxt->wrap = false;
  nameTxt->shadowColor = eng::Color(0, 0, 0, 0.4f);
  nameTxt->shadowOffset = Vec2(1.5f, -3);
  nameTxt->raycastTarget = false;
  card->playerName = nameTxt;
  return root;
}

// Returns the panel inactive; entries can be added first and Show called afterwards.
eng::GameObject* BuildLeaderboardView(eng::Transform* parent) {
  using eng::Vec2;
  eng::GameObject* root = widgets::Rect("LeaderboardView", parent, Vec2(0.5f), Vec2(0, 40), Vec2(640, 880));
  auto* place = root->AddComponent<ResponsivePlacement>();
  place->portrait = {Vec2(0.5f), Vec2(0, 40), 1.0f};
  // On a wide screen the list sits where the results card does, a little larger, so it covers the card whole.
  place->landscape = {Vec2(0.5f), Vec2(-190, 0), 0.76f};
  place->Apply();
  // A backing of its own, so the list reads as one sheet over the results card.
  eng::GameObject* shade = widgets::Rect("Shade", root->transform(), Vec2(0.5f), Vec2(0, -8), Vec2(680, 920));
  widgets::AddPanel(shade, eng::Color(0.08f, 0.05f, 0.18f, 0.5f), 40)->raycastTarget = false;
  // The sheet is 40 units larger than the card area in both directions, leaving a margin around
  // the list.
  eng::GameObject* sheet = widgets::Rect("Sheet", root->transform(), Vec2(0.5f), Vec2(0), Vec2(680, 920));
  widgets::AddPanel(sheet, eng::Color::FromHex(0xfff6e9), 40)->raycastTarget = false;
  // The cards need a container of their own: Arrange restacks every active child with a
  // RectTransform, so under the root it would move the shade and sheet as if they were cards.
  eng::GameObject* list = widgets::Rect("Cards", root->transform(), Vec2(0.5f), Vec2(0, -4), Vec2(640, 880));
  auto* view = root->AddComponent<LeaderboardView>();
  view->cointainer = list->transform();
  view->leaderboardCardTemplate = [] { return BuildLeaderboardCard(); };
  root->SetActive(false);
  return root;
}
