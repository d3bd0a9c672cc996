#include "game/automation/AutoPlayer.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <limits>

#include "engine/anim/Animator.h"  // Movement.h needs the whole type
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/input/Input.h"
#include "engine/navigation/NavMesh.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/render/Camera.h"
#include "engine/ui/Button.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Text.h"
#include "game/automation/DangerMemo.h"
#include "game/automation/InputScript.h"
#include "game/characters/Movement.h"
#include "game/characters/PlayerState.h"
#include "game/core/DataHolder.h"
#include "game/core/GameLogic.h"
#include "game/core/MatchTrace.h"
#include "game/input/OnscreenJoyStick.h"
#include "game/match/GManager.h"
#include "game/screens/LeaderboardView.h"
#include "game/screens/LobbyView.h"
#include "game/screens/MatchView.h"
#include "game/screens/UnlockScreen.h"
#include "game/stages/Burn.h"
#include "game/stages/Cannon.h"
#include "game/stages/ColliderTriggerReporter3D.h"
#include "game/stages/Crab.h"
#include "game/stages/KillZone.h"
#include "game/stages/ShockWave.h"
#include "game/stages/Tentacle.h"
#include "game/stages/Trap.h"

namespace {

constexpr float kPi = 3.14159265358979f;
constexpr float kSwingInterval = 0.6f;     // seconds between two lifts of the finger
constexpr float kMinHold = 0.15f;          // a press lasts at least this long before a swing lifts it
constexpr float kObstacleHeight = 0.8f;    // ground this far above the feet is a prop to walk around, not a step
constexpr float kHeightTolerance = 0.02f;  // a ray meets a box's top a hair below it
constexpr float kFootprintSearch = 0.5f;   // how far from a probe the navigation mesh is asked for its area

std::string Lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  // Trim, so a label " Continue " matches.
  const auto b = s.find_first_not_of(" \t\n");
  if (b == std::string::npos) return "";
  return s.substr(b, s.find_last_not_of(" \t\n") - b + 1);
}

bool IsCharacterPart(const eng::GameObject* g) { return GameLogic::currentPlayers.FindOwner(g) != nullptr; }

constexpr float kWalkHeadway = 0.5f;   // metres the walk off the stage must gain ...
constexpr float kWalkPatience = 2.0f;  // ... within this many seconds along one way

/// The radius of the character's body as it stands (grown characters are wider).
float AutoPlayerBodyRadius(const eng::GameObject& character) {
  const auto* body = character.GetComponentInChildren<eng::CapsuleCollider>();
  if (!body) return 0.0f;
  const eng::Vec3 scale = body->transform()->lossyScale();
  return body->radius() * std::max(std::abs(scale.x), std::abs(scale.z));
}

}  // namespace

// ---------------------------------------------------------------- AutoPlayBrain

AutoPlayBrain::Decision AutoPlayBrain::Decide(const eng::Vec3& self, const std::vector<eng::Vec3>& rivals,
                                              const DangerProbe& danger, const eng::Vec3& fallbackGoal) const {
  Decision d;
  const eng::Vec3* target = nullptr;
  float nearest = std::numeric_limits<float>::max();
  for (const eng::Vec3& r : rivals) {
    const float dist = glm::length(eng::Vec2(r.x - self.x, r.z - self.z));
    if (dist < nearest) {
      nearest = dist;
      target = &r;
    }
  }
  const eng::Vec3 goal = target ? *target : fallbackGoal;
  const eng::Vec2 toGoal(goal.x - self.x, goal.z - self.z);
  const float dist = glm::length(toGoal);
  if (target && dist <= swingReach) d.swing = true;
  const eng::Vec2 desired = dist > 1e-3f ? toGoal / dist : eng::Vec2(0, 0);
  // Standing in the middle with nobody to chase: nothing to do unless the ground here is unsafe.
  const bool idle = !target && dist < 0.5f;

  const float weights[3] = {1.0f, 0.6f, 0.3f};
  // A probe reads the ground under the body's whole width, so a path that cuts the corner of a gap or of a pool
  // (the body's side over the edge while its middle stays on the floor) counts as unsafe.
  auto probe = [&](const eng::Vec2& dir, float r) {
    if (!danger) return 0.0f;
    const eng::Vec2 side(-dir.y * bodyRadius, dir.x * bodyRadius);
    float worst = 0;
    for (float s : {0.0f, 1.0f, -1.0f}) {
      const eng::Vec3 p(self.x + dir.x * r + side.x * s, self.y, self.z + dir.y * r + side.y * s);
      worst = std::max(worst, danger(p));
      if (worst >= 1.0f || bodyRadius <= 0.0f) break;
    }
    return worst;
  };
  // Near a rival only the ground up to it matters: one standing on the rim of the floor is reached (and swung
  // at) without stepping past it, so the void beyond it does not turn the character away.
  const float reachCap = target ? std::max(dist - 2.0f * bodyRadius, lookAhead[0]) : std::numeric_limits<float>::max();
  auto dangerAlong = [&](const eng::Vec2& dir) {
    float sum = 0;
    for (int k = 0; k < 3; ++k) sum += weights[k] * probe(dir, std::min(lookAhead[k], reachCap));
    // The first step, where the body goes next: the way to the nearest probe must be safe too.
    if (bodyRadius > 0.0f) sum += weights[0] * probe(dir, std::min(bodyRadius, lookAhead[0]));
    return sum;
  };

  eng::Vec2 best(0, 0);
  float bestScore = -std::numeric_limits<float>::max();
  float bestDanger = 0;
  auto consider = [&](const eng::Vec2& dir) {
    // Danger outweighs the pull of the goal: a direction toward the rival over an edge loses to any safe one.
    const float toward = glm::dot(dir, desired);
    // Every probe adds danger (never less than none), so once a direction scores no better than the best one so
    // far, the probes still to come cannot lift it: the rest of its ground is not read. The sum is added up in
    // the same order as dangerAlong's, so a direction read to the end has the very same danger.
    auto beaten = [&](float sum) { return toward - 4.0f * sum <= bestScore; };
    float dgr = 0;
    if (beaten(dgr)) return;
    for (int k = 0; k < 3; ++k) {
      dgr += weights[k] * probe(dir, std::min(lookAhead[k], reachCap));
      if (beaten(dgr)) return;
    }
    if (bodyRadius > 0.0f) dgr += weights[0] * probe(dir, std::min(bodyRadius, lookAhead[0]));
    const float score = toward - 4.0f * dgr;
    if (score > bestScore) {
      bestScore = score;
      best = dir;
      bestDanger = dgr;
    }
  };
  if (glm::length(desired) > 0.5f) consider(desired);
  const int n = std::max(candidates, 4);
  for (int i = 0; i < n; ++i) {
    const float a = 2.0f * kPi * static_cast<float>(i) / static_cast<float>(n);
    consider(eng::Vec2(std::cos(a), std::sin(a)));
  }
  if (idle && bestDanger <= 0.0f && dangerAlong(eng::Vec2(0, 0)) <= 0.0f) return d;
  d.direction = best;
  d.steer = true;
  return d;
}

// ---------------------------------------------------------------- AutoPlayer

AutoPlayer::AutoPlayer(bool drive, int matches) : drive_(drive), matchesWanted_(matches) {
  traceListener_ =
      MatchTrace::AddListener([this](const std::string& event, const nlohmann::json&) { OnTraceEvent(event); });
}

AutoPlayer::~AutoPlayer() { MatchTrace::RemoveListener(traceListener_); }

void AutoPlayer::OnTraceEvent(const std::string& event) {
  // Hits alone are no progress: two characters pinned against a fence can trade them for ever.
  if (event == "death" || event == "match_start") {
    if (eng::Engine* engine = eng::Engine::Current()) lastProgress_ = engine->time().time;
    patience_ = 0;
  }
  if (event != "match_end") return;
  ++matchesFinished_;
  eng::Engine* engine = eng::Engine::Current();
  if (matchesWanted_ > 0 && matchesFinished_ >= matchesWanted_ && engine) {
    // Wait for the results to show (then quit), but not for ever.
    quitAfter_ = engine->time().unscaledTime + (drive_ ? 20.0 : 6.0);
    eng::log::Info("automation: {} of {} matches played", matchesFinished_, matchesWanted_);
  }
}

bool AutoPlayer::DangerLookups::Hazard(const eng::Collider& c) {
  const auto [it, fresh] = hazard_.try_emplace(&c, false);
  if (fresh) it->second = IsHazard(c);
  return it->second;
}

bool AutoPlayer::DangerLookups::CharacterPart(const eng::GameObject* g) {
  const auto [it, fresh] = character_.try_emplace(g, false);
  if (fresh) it->second = IsCharacterPart(g);
  return it->second;
}

float AutoPlayer::SceneDanger(const eng::Vec3& p) { return SceneDanger(p, nullptr); }

float AutoPlayer::DropDanger(const eng::Vec3& p) {
  const eng::Vec3 origin = p + eng::Vec3(0, 2.5f, 0);
  eng::QueryFilter notCharacters;
  notCharacters.skip = IsCharacterPart;
  float ground = 1.0f;  // nothing below: the void
  auto look = [&](const eng::RaycastHit& h) {
    if (!h.collider || IsCharacterPart(h.gameObject())) return true;
    if (h.collider->isTrigger()) {
      // A liquid or a kill zone before any ground; a trap's trigger (which may only knock) is walked through.
      for (const eng::GameObject* o = h.gameObject(); o;
           o = o->transform()->parent() ? o->transform()->parent()->gameObject() : nullptr)
        if (o->GetComponent<KillZone>()) return false;
      return true;
    }
    if (h.point.y < p.y - 2.5f)
      ground = 1.0f;
    else if (h.point.y >= p.y + kObstacleHeight - kHeightTolerance)
      ground = 0.5f;
    else
      ground = 0.0f;
    return false;
  };
  eng::Physics::RaycastEach(origin, eng::Vec3(0, -1, 0), 12.0f, eng::layers::kEverything,
                            eng::QueryTriggerInteraction::Collide, notCharacters, look);
  return ground;
}

float AutoPlayer::SceneDanger(const eng::Vec3& p, DangerLookups* lookups) {
  auto characterPart = [lookups](const eng::GameObject* g) {
    return lookups ? lookups->CharacterPart(g) : IsCharacterPart(g);
  };
  auto hazard = [lookups](const eng::Collider& c) { return lookups ? lookups->Hazard(c) : IsHazard(c); };
  const eng::Vec3 origin = p + eng::Vec3(0, 2.5f, 0);
  // Characters are never ground nor a hazard here: the physics leaves their bodies out before its exact tests.
  eng::QueryFilter notCharacters;
  notCharacters.skip = characterPart;
  float ground = 1.0f;  // nothing below: the void
  bool harmed = false;
  // Nearest first, up to the first ground: what lies beneath it is never tested.
  auto look = [&](const eng::RaycastHit& h) {
    if (!h.collider || characterPart(h.gameObject())) return true;
    if (h.collider->isTrigger()) {
      // A liquid, kill zone or trap before any ground; else a detector that harms nobody.
      harmed = hazard(*h.collider);
      return !harmed;
    }
    if (h.point.y < p.y - 2.5f)
      ground = 1.0f;  // ground far below: over the edge
    else if (h.point.y >= p.y + kObstacleHeight - kHeightTolerance)
      ground = 0.5f;  // an obstacle in the way
    else
      ground = 0.0f;
    return false;
  };
  eng::Physics::RaycastEach(origin, eng::Vec3(0, -1, 0), 12.0f, eng::layers::kEverything,
                            eng::QueryTriggerInteraction::Collide, notCharacters, look);
  if (harmed) return 1.0f;
  if (ground >= 1.0f) return ground;
  // The floor a trap sweeps, presses or burns (marked for the bots' navigation as well), even while the trap rests:
  // a person sees the knife lift or the jet nozzle and keeps out of its reach.
  if (const auto under = eng::NavMesh::SamplePosition(p, kFootprintSearch, eng::navarea::kAllAreas)) {
    if (under->area == eng::navarea::kHazard) return 1.0f;
    if (under->area == eng::navarea::kRisky) ground = std::max(ground, 0.5f);
  }
  // Fire, blades, lasers and the like at body height.
  eng::QueryFilter hazardTriggers = notCharacters;
  hazardTriggers.triggersOnly = true;
  for (eng::Collider* c : eng::Physics::OverlapSphere(p + eng::Vec3(0, 0.9f, 0), 0.6f, eng::layers::kEverything,
                                                      eng::QueryTriggerInteraction::Collide, hazardTriggers))
    if (c && c->isTrigger() && c->enabled() && !characterPart(c->gameObject()) && hazard(*c)) return 1.0f;
  return ground;
}

eng::Vec2 AutoPlayer::NearestDangerDirection(const eng::Vec3& self, const AutoPlayBrain::DangerProbe& danger,
                                             float bodyRadius, uint32_t skipped) {
  constexpr float kStep = 0.5f, kReach = 16.0f;
  // The ground around a point, at the body's radius (the diagonals too): unsafe all round, the body drops there. A
  // pool's rim or corner, or a gap narrower than the body, is unsafe under its middle only: floor on two sides
  // holds a character up there, and one that tries to walk on gets nowhere.
  const float diag = bodyRadius * 0.7071f;
  const eng::Vec2 around[] = {{bodyRadius, 0}, {-bodyRadius, 0}, {0, bodyRadius}, {0, -bodyRadius},
                              {diag, diag},    {diag, -diag},    {-diag, diag},   {-diag, -diag}};
  auto swallows = [&](const eng::Vec3& p) {
    if (bodyRadius <= 0.0f) return true;
    for (const eng::Vec2& o : around)
      if (danger(eng::Vec3(p.x + o.x, p.y, p.z + o.y)) < 1.0f) return false;
    return true;
  };
  eng::Vec2 best(0, 0);
  float bestDistance = std::numeric_limits<float>::max();
  for (int i = 0; i < kDangerDirections; ++i) {
    if (skipped & (1u << i)) continue;
    const eng::Vec2 dir = DangerDirection(i);
    for (float d = kStep; d <= kReach && d < bestDistance; d += kStep) {
      const eng::Vec3 p(self.x + dir.x * d, self.y, self.z + dir.y * d);
      const float v = danger(p);
      if (v >= 1.0f) {
        if (!swallows(p)) continue;  // too narrow to fall into: the body walks on over it
        bestDistance = d;
        best = dir;
        break;
      }
      if (v > 0.0f) break;  // a wall or a hedge in the way
    }
  }
  if (bestDistance < std::numeric_limits<float>::max()) return best;
  // Walled in: away from the middle of the stage.
  const eng::Vec2 out(self.x, self.z);
  return glm::length(out) > 1e-3f ? glm::normalize(out) : eng::Vec2(1, 0);
}

eng::Vec2 AutoPlayer::DangerDirection(int i) {
  const float a = 2.0f * kPi * static_cast<float>(i) / kDangerDirections;
  return eng::Vec2(std::cos(a), std::sin(a));
}

bool AutoPlayer::IsHazard(const eng::Collider& c) {
  for (const eng::GameObject* o = c.gameObject(); o;
       o = o->transform()->parent() ? o->transform()->parent()->gameObject() : nullptr) {
    if (o->GetComponent<KillZone>() || o->GetComponent<Trap>() || o->GetComponent<Burn>() ||
        o->GetComponent<Cannon>() || o->GetComponent<Crab>() || o->GetComponent<Tentacle>() ||
        o->GetComponent<ShockWave>() || o->GetComponent<ColliderTriggerReporter3D>())
      return true;
  }
  return false;
}

eng::GameObject* AutoPlayer::LocalPlayerObject() {
  PlayerState* p = GManager::Player.get();
  if (!p) {
    for (PlayerState* s : GameLogic::currentPlayers.Players())
      if (!s->isBot) p = s;
  }
  if (!p || p->isDisabled || p->isRagdoll || !p->gameObject()->activeInHierarchy()) return nullptr;
  return p->gameObject();
}

std::vector<eng::GameObject*> AutoPlayer::RivalObjects(const eng::GameObject* self) {
  std::vector<eng::GameObject*> out;
  const float floor = self ? self->transform()->position().y - 4.0f : -1e9f;
  const std::vector<eng::GameObject*> keys = GameLogic::currentPlayers.Keys();
  for (eng::GameObject* g : keys) {
    if (g == self || !g->activeInHierarchy() || g->destroyed()) continue;
    const PlayerState* s = GameLogic::currentPlayers.Find(g);
    if (!s || s->isDisabled || s->isRagdoll) continue;
    if (g->transform()->position().y < floor) continue;  // falling off the stage
    out.push_back(g);
  }
  return out;
}

eng::Button* AutoPlayer::FindPressable(const std::vector<std::string>& names) {
  eng::Engine* engine = eng::Engine::Current();
  if (!engine) return nullptr;
  eng::Button* found = nullptr;
  auto named = [&](const std::string& s) {
    const std::string l = Lower(s);
    return !l.empty() && std::find(names.begin(), names.end(), l) != names.end();
  };
  engine->ForEachObject([&](eng::GameObject& g) {
    if (found || !g.activeInHierarchy()) return;
    auto* b = g.GetComponent<eng::Button>();
    if (!b || !b->enabled() || !b->IsInteractable()) return;
    bool match = named(g.name());
    if (!match)
      for (eng::Text* t : g.GetComponentsInChildren<eng::Text>())
        if (named(t->text)) match = true;
    if (match) found = b;
  });
  return found;
}

eng::Button* AutoPlayer::LobbyControl() {
  GManager* gm = GManager::Instance.get();
  if (!gm || !gm->lobby) return nullptr;
  LobbyView* lobby = gm->lobby.get();
  if (!lobby->gameObject()->activeInHierarchy() || !lobby->shown()) return nullptr;
  // A reveal or a popup is answered first, as a player would before pressing play.
  if (UnlockScreen* reveal = lobby->unlockScreen.get(); reveal && reveal->showing() && reveal->continueBtn)
    return reveal->continueBtn.get();
  if (eng::GameObject* popup = lobby->arenaUnlockedPopup.get(); popup && popup->activeInHierarchy())
    if (eng::Transform* ok = popup->transform()->Find("ArenaUnlockedPopupCard/ArenaPopupOk"))
      if (auto* b = ok->gameObject()->GetComponent<eng::Button>()) return b;
  // A run asked to play the arena enters it from the lobby; otherwise the regular level.
  const bool arena = DataHolder::Instance && DataHolder::Instance->gameMode == GameMode::Arena;
  eng::Button* b = arena && lobby->arenaBtn ? lobby->arenaBtn.get() : lobby->levelsBtn.get();
  if (!b || !b->gameObject()->activeInHierarchy() || !b->IsInteractable()) return nullptr;
  return b;
}

eng::Button* AutoPlayer::ReviveOfferControl(bool accept) {
  return accept ? FindPressable({"revivebtn"}) : FindPressable({"nothanksbtn"});
}

bool AutoPlayer::PlacementsRead(double real) {
  // A player looks at the placements before going on.
  constexpr double kReadingTime = 1.5;
  GManager* gm = GManager::Instance.get();
  LeaderboardView* board = gm ? gm->leaderboardView.get() : nullptr;
  if (!board || !board->gameObject()->activeInHierarchy()) {
    placementsSince_ = -1;
    return true;
  }
  if (placementsSince_ < 0) placementsSince_ = real;
  return real - placementsSince_ >= kReadingTime;
}

eng::Button* AutoPlayer::ResultsControl() {
  GManager* gm = GManager::Instance.get();
  eng::Button* b = gm && gm->matchCanvas ? gm->matchCanvas->ContinueBtn() : nullptr;
  if (b && b->gameObject()->activeInHierarchy() && b->enabled() && b->IsInteractable()) return b;
  return FindPressable({"continue", "continuebutton", "continuebtn"});
}

void AutoPlayer::PushMouse(int kind, const eng::Vec2& at) {
  eng::Input* in = eng::Input::Instance();
  if (!in) return;
  eng::InputEvent e;
  e.kind = static_cast<eng::InputEvent::Kind>(kind);
  e.id = 0;
  e.position = at;
  in->Push(e);
}

void AutoPlayer::LiftFinger() {
  if (!holding_) return;
  PushMouse(eng::InputEvent::MouseUp, anchor_);
  holding_ = false;
}

OnscreenJoyStick* AutoPlayer::Joystick() {
  GManager* gm = GManager::Instance.get();
  eng::GameObject* obj = gm ? gm->Joystick() : nullptr;
  if (!obj || !obj->activeInHierarchy()) return nullptr;
  auto* js = obj->GetComponent<OnscreenJoyStick>();
  return js ? js : obj->GetComponentInChildren<OnscreenJoyStick>();
}

std::optional<eng::Vec2> AutoPlayer::FindAnchor() const {
  const eng::Vec2 screen(static_cast<float>(eng::Input::screenWidth()), static_cast<float>(eng::Input::screenHeight()));
  OnscreenJoyStick* js = Joystick();
  // A fixed joystick is steered from its own centre; a movable one jumps to wherever the finger lands.
  if (js && !js->movable && js->rectTrans) return js->rectTrans->worldRect().center();
  // A thumb on a tall screen lands below the middle; on a wide one, in the lower left, clear of the character.
  const eng::Vec2 tall[] = {{0.5f, 0.3f}, {0.5f, 0.2f}, {0.35f, 0.3f}, {0.65f, 0.3f}, {0.5f, 0.45f}};
  const eng::Vec2 wide[] = {{0.2f, 0.3f}, {0.2f, 0.2f}, {0.3f, 0.3f}, {0.8f, 0.3f}, {0.5f, 0.3f}};
  const bool landscape = screen.x > screen.y;
  const eng::EventSystem* events = eng::EventSystem::current();
  const eng::Transform* jsRoot = js ? js->transform() : nullptr;
  for (const eng::Vec2& s : landscape ? wide : tall) {
    const eng::Vec2 p = s * screen;
    const eng::GameObject* top = events ? events->RaycastTop(p) : nullptr;
    // The joystick's own touch surface may cover the screen; any other widget there would take the touch.
    bool ours = !top;
    for (const eng::Transform* t = top ? top->transform() : nullptr; t && !ours; t = t->parent())
      if (t == jsRoot) ours = true;
    if (ours) return p;
  }
  return std::nullopt;
}

AutoPlayer::Stick AutoPlayer::StickReach(const OnscreenJoyStick* js) const {
  // Past the largest deflection (0.4 base sizes), so the character runs at full speed.
  Stick stick{anchor_, 0.12f * static_cast<float>(std::min(eng::Input::screenWidth(), eng::Input::screenHeight()))};
  if (js && js->rectTrans) {
    const eng::Rect base = js->rectTrans->worldRect();
    stick.centre = base.center();
    stick.radius = std::max(stick.radius, 0.6f * std::max(base.width, base.height));
    stick.radius = std::max(stick.radius, 2.0f * js->sensitivity());
  }
  return stick;
}

eng::Vec2 AutoPlayer::ScreenDirection(const eng::Vec3& from, const eng::Vec2& groundDir) const {
  if (const eng::Camera* cam = eng::Camera::main()) {
    const eng::Vec3 a = cam->WorldToScreenPoint(from);
    const eng::Vec3 b = cam->WorldToScreenPoint(from + eng::Vec3(groundDir.x, 0, groundDir.y));
    const eng::Vec2 d(b.x - a.x, b.y - a.y);
    if (a.z > 0 && b.z > 0 && glm::length(d) > 1e-4f) return glm::normalize(d);
  }
  return groundDir;
}

void AutoPlayer::Steer(eng::GameObject& player) {
  eng::Engine& engine = eng::Engine::Get();
  const double now = engine.time().time;
  const eng::Vec3 self = player.transform()->position();
  // The first frame the character may move after the countdown (or a long pause) starts the patience anew; the
  // short stops of knockbacks do not.
  if (now - lastSteer_ > 5.0) {
    lastProgress_ = now;
    patience_ = 0;
  }
  lastSteer_ = now;
  if (now - lastDecision_ >= decisionInterval) {
    std::vector<eng::Vec3> rivals;
    for (eng::GameObject* g : RivalObjects(&player)) rivals.push_back(g->transform()->position());
    const double idle = now - lastProgress_;
    // The tutorial's steps take their time and end on their own; only real matches can stall.
    const GManager* gm = GManager::Instance.get();
    const bool tutorial = gm && gm->tutorialStage != TutorialStage::NotTutorial;
    const int patience = tutorial ? 0 : (idle >= giveUpAfter ? 2 : (idle >= recklessAfter ? 1 : 0));
    if (patience != patience_) {
      patience_ = patience;
      eng::log::Info("automation: nothing happened for {:.0f} s; {}", idle,
                     patience == 2 ? "walking off the stage" : "running straight at the nearest rival");
      deadEnds_ = 0;
      walkDirection_ = -1;
      walkFrom_ = self;
      walkSince_ = now;
    }
    // The scene stands still while one decision is made: each point's danger is read once.
    DangerLookups lookups;
    DangerMemo memo([&lookups](const eng::Vec3& p) { return SceneDanger(p, &lookups); });
    if (patience == 2) {
      // A way that gets the character nowhere for a while (held up on the rim of a pool, or bouncing against
      // something) is a dead end: it takes another, and when every way has been one, tries them all again. Only
      // the ground gained over the whole while counts, not a shove back and forth.
      if (now - walkSince_ >= kWalkPatience) {
        const bool gained = glm::length(eng::Vec2(self.x - walkFrom_.x, self.z - walkFrom_.z)) > kWalkHeadway ||
                            std::abs(self.y - walkFrom_.y) > kWalkHeadway;
        if (!gained && walkDirection_ >= 0) {
          deadEnds_ |= 1u << walkDirection_;
          if (deadEnds_ == (1u << kDangerDirections) - 1u) deadEnds_ = 0;
          eng::log::Info("automation: no way off the stage along direction {}; trying another", walkDirection_);
        }
        walkFrom_ = self;
        walkSince_ = now;
      }
      last_ = {};
      // Only ground that kills whoever stands on it will do: the void, a liquid, a kill zone (a trap may only
      // knock the character about).
      DangerMemo drops([](const eng::Vec3& p) { return DropDanger(p); });
      last_.direction = NearestDangerDirection(self, drops.Probe(), AutoPlayerBodyRadius(player), deadEnds_);
      last_.steer = true;
      walkDirection_ = -1;
      for (int i = 0; i < kDangerDirections; ++i)
        if (DangerDirection(i) == last_.direction) walkDirection_ = i;
    } else {
      // With nobody left to chase the character stays where it is (unless the ground there is unsafe).
      last_ = brain_.Decide(self, rivals, patience == 1 ? AutoPlayBrain::DangerProbe() : memo.Probe(), self);
    }
    lastDecision_ = now;
  }
  // No finger while the joystick is hidden (the boss entrance, the end of a match): a finger held through
  // the hiding is not seen again when it comes back.
  // The joystick is looked up once a frame: the screens do not change while the driver steers.
  const OnscreenJoyStick* js = Joystick();
  if (!js) {
    LiftFinger();
    return;
  }
  // Pressed but going nowhere for a while (the joystick missed the press): lift and press again.
  if (glm::length(self - stallPos_) > 0.3f || !holding_ || !last_.steer) {
    stallPos_ = self;
    stallSince_ = now;
  } else if (now - stallSince_ > 1.5) {
    LiftFinger();
    stallSince_ = now;
    lastSwing_ = now;
    return;
  }
  if (!holding_) {
    if (now - lastSwing_ < 0.05) return;  // one frame with the finger up, so the release is seen
    anchor_ = FindAnchor().value_or(eng::Vec2(eng::Input::screenWidth() * 0.5f, eng::Input::screenHeight() * 0.3f));
    PushMouse(eng::InputEvent::MouseMove, anchor_);
    PushMouse(eng::InputEvent::MouseDown, anchor_);
    holding_ = true;
    holdStart_ = now;
    return;
  }
  if (last_.swing && now - lastSwing_ >= kSwingInterval && now - holdStart_ >= kMinHold) {
    LiftFinger();
    lastSwing_ = now;
    return;
  }
  if (last_.steer) {
    const Stick stick = StickReach(js);
    PushMouse(eng::InputEvent::MouseMove, stick.centre + ScreenDirection(self, last_.direction) * stick.radius);
  }
}

void AutoPlayer::BeginFrame() {
  eng::Engine* engine = eng::Engine::Current();
  if (!engine || quitting_) return;
  const double real = engine->time().unscaledTime;
  const bool done = matchesWanted_ > 0 && matchesFinished_ >= matchesWanted_;

  if (done) {
    LiftFinger();
    // The scene is searched a few times a second, not every frame.
    if (real < quitAfter_ && real - lastScan_ < 0.25) return;
    lastScan_ = real;
    if (real >= quitAfter_ || ResultsControl()) {
      eng::log::Info("automation: quitting after {} matches", matchesFinished_);
      quitting_ = true;
      engine->Quit();
    }
    return;
  }
  if (!drive_) return;

  eng::GameObject* player = GameLogic::gameRunning ? LocalPlayerObject() : nullptr;
  const PlayerState* state = player ? GameLogic::currentPlayers.Find(player) : nullptr;
  if (state && (!state->move || state->move->canMove)) {
    Steer(*player);
    return;
  }
  if (GameLogic::gameRunning && player && !(state && state->isDisabled))
    return;  // not moving yet (or any more): keep the finger as it is
  LiftFinger();
  // One search of the scene per interval, whether or not it finds a control to press.
  if (real - lastPress_ < pressInterval) return;
  lastPress_ = real;
  eng::Button* b = ReviveOfferControl(acceptRevive);
  if (!b && GameLogic::gameRunning && player) return;  // down, and no offer (yet): wait
  if (!b) b = LobbyControl();
  if (!b) {
    b = ResultsControl();
    if (b && !PlacementsRead(real)) return;
  }
  if (!b) b = FindPressable(pressNames);
  if (b) input_script::ClickWidget(*b->gameObject());
}
