/*
 * Shows the three leading players as cards and puts a crown on the first. Callers pass the players
 * best first. InitView creates the cards on its first call and refills them afterwards,
 * RefreshView refills them as the ranking changes, and both finish with Layout to stack the
 * visible ones. The cards are kept in reverse order, third place first, and each keeps its place
 * number while the player on it changes.
 */
#include "game/screens/TopPlayersView.h"

#include <algorithm>
#include <cctype>
#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/render/TextMesh.h"
#include "engine/render/TextureGen.h"
#include "engine/ui/RectTransform.h"
#include "game/characters/PlayerState.h"
#include "game/helpers/BootWidgets.h"

namespace {

std::string Upper(std::string s) {
  // Going through unsigned char matters for bytes above 127: a negative char passed to toupper is
  // undefined behaviour.
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return s;
}

constexpr float kCardWidth = 290.0f;
constexpr float kCardHeight = 42.0f;
constexpr float kCardGap = 5.0f;

}  // namespace

void TopPlayersView::Fill(TopPlayerCardView* card, PlayerState* who) {
  if (!card) return;
  // A place with no player hides its card but keeps the entry, so a later refill can show it
  // again.
  card->gameObject()->SetActive(who != nullptr);
  if (!who) return;
  const bool isPlayer = !who->IsBot();
  if (eng::Text* name = card->playerName.get()) {
    // The human player appears as "YOU" in a colour of its own; a bot without a name text gets an
    // empty name.
    name->text = Upper(isPlayer ? std::string("You") : (who->playerName ? who->playerName->text : std::string()));
    name->color = isPlayer ? PlayerNameColour() : eng::Color(1, 1, 1, 1);
  }
  if (eng::Image* flag = card->flag.get()) flag->sprite = who->playerFlag ? who->playerFlag->sprite : nullptr;
}

// Returns null and adds no entry when the template, or the card component on its copy, is missing.
TopPlayerCardView* TopPlayersView::AddCard(PlayerState* who, int place) {
  if (!leaderboardCardTemplate) return nullptr;
  eng::GameObject* obj =
      eng::Engine::Get().Instantiate(leaderboardCardTemplate, cointainer ? cointainer.get() : transform());
  TopPlayerCardView* card = obj ? obj->GetComponent<TopPlayerCardView>() : nullptr;
  if (!card) return nullptr;
  obj->transform()->SetSiblingIndex(0);  // the card added last is on top
  if (eng::Text* p = card->placement.get()) p->text = std::to_string(place);
  Fill(card, who);
  entries.emplace_back(card);
  return card;
}

// The old crown goes off before the new one goes on, so a leader who stays first ends up still
// crowned.
void TopPlayersView::Crown(PlayerState* who) {
  if (PlayerState* previous = topPlayer.get()) previous->ToggleCrownIcon(false);
  topPlayer.Reset(who);
  if (who) who->ToggleCrownIcon(true);
}

void TopPlayersView::InitView(const std::vector<PlayerState*>& allPlayers) {
  gameObject()->SetActive(true);
  // Places beyond the end of the list read as null, so fewer than three players is fine.
  auto at = [&](size_t i) { return i < allPlayers.size() ? allPlayers[i] : nullptr; };
  Crown(at(0));
  if (entries.empty()) {
    // Each new card goes to the front of the siblings, so adding third place first leaves first
    // place at the top.
    AddCard(at(2), 3);
    AddCard(at(1), 2);
    AddCard(at(0), 1);
  } else {
    RefreshView(allPlayers);
  }
  Layout();
}

void TopPlayersView::RefreshView(const std::vector<PlayerState*>& allPlayers) {
  auto at = [&](size_t i) { return i < allPlayers.size() ? allPlayers[i] : nullptr; };
  Crown(at(0));
  // Entry 0 is third place, hence 2 - i. With two players, at(2) is null and that card is hidden,
  // while entries 1 and 2 show players 1 and 0.
  for (size_t i = 0; i < entries.size() && i < 3; ++i) Fill(entries[i].get(), at(2 - i));
  Layout();
}

void TopPlayersView::DeactivateView() {
  gameObject()->SetActive(false);
  // topPlayer is kept, so the next Crown call still knows whom to take the crown from.
  if (PlayerState* top = topPlayer.get()) top->ToggleCrownIcon(false);
}

void TopPlayersView::Layout() {
  // First place on top: children in sibling order, top down.
  eng::Transform* parent = cointainer ? cointainer.get() : transform();
  float y = 0.0f;
  for (eng::Transform* c : parent->children()) {
    // Hidden cards take no space, so the visible ones close up.
    if (!c->gameObject()->activeSelf()) continue;
    if (auto* rt = c->gameObject()->GetComponent<eng::RectTransform>()) rt->anchoredPosition = eng::Vec2(0, y);
    // Each step is 42 + 5 = 47 units down, giving 0, -47 and -94 for three cards.
    y -= kCardHeight + kCardGap;
  }
}

eng::GameObject* BuildTopPlayersView(eng::Transform* parent) {
  // The height fits three cards and the two gaps between them: 126 + 10 = 136.
  eng::GameObject* root = widgets::Rect("TopPlayersView", parent, eng::Vec2(1, 1), eng::Vec2(-160, -215),
                                        eng::Vec2(kCardWidth, 3 * kCardHeight + 2 * kCardGap));
  auto* view = root->AddComponent<TopPlayersView>();
  eng::GameObject* list = eng::GameObject::Create("Cards", root->transform());
  // The list is a point at the top centre of the root, and the cards hang down from it.
  list->AddComponent<eng::RectTransform>()->Set(eng::Vec2(0.5f, 1), eng::Vec2(0.5f, 1), eng::Vec2(0), eng::Vec2(0));
  view->cointainer.Reset(list->transform());
  // Builds the card that AddCard copies. Inside this lambda `view` is the card's own component and
  // hides the outer one.
  view->leaderboardCardTemplate = [] {
    eng::GameObject* card = eng::GameObject::Create("TopPlayerCard");
    card->AddComponent<eng::RectTransform>()->Set(eng::Vec2(0.5f, 1), eng::Vec2(0.5f, 1), eng::Vec2(0),
                                                  eng::Vec2(kCardWidth, kCardHeight));
    widgets::AddPanel(card, eng::Color(0.17f, 0.11f, 0.36f, 0.45f), 18);
    auto* view = card->AddComponent<TopPlayerCardView>();
    eng::GameObject* place =
        widgets::Rect("Place", card->transform(), eng::Vec2(0, 0.5f), eng::Vec2(22, 0), eng::Vec2(40, kCardHeight));
    view->placement.Reset(widgets::AddText(place, "1", 30, eng::Color(1.0f, 0.82f, 0.25f, 1)));
    eng::GameObject* flag =
        widgets::Rect("Flag", card->transform(), eng::Vec2(0, 0.5f), eng::Vec2(62, 0), eng::Vec2(36, 24));
    auto* flagImg = flag->AddComponent<eng::Image>();
    flagImg->raycastTarget = false;
    view->flag.Reset(flagImg);
    eng::GameObject* name =
        widgets::Rect("Name", card->transform(), eng::Vec2(0, 0.5f), eng::Vec2(188, 0), eng::Vec2(196, kCardHeight));
    eng::Text* t = widgets::AddText(name, "", 23, eng::Color(1, 1, 1, 1));
    t->alignment = eng::TextAnchor::MiddleLeft;
    view->playerName.Reset(t);
    return card;
  };
  // Stays hidden until InitView activates it.
  root->SetActive(false);
  return root;
}
