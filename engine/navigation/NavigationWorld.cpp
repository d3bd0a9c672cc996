#include "engine/navigation/NavigationWorld.h"

#include <algorithm>

#include "DetourCrowd.h"
#include "engine/core/GameObject.h"
#include "engine/navigation/NavMeshAgent.h"
#include "engine/navigation/NavMeshData.h"
#include "engine/navigation/NavMeshSurface.h"

namespace eng {

namespace {
Engine* gCachedEngine = nullptr;
NavigationWorld* gCachedWorld = nullptr;
}  // namespace

NavigationWorld::NavigationWorld() = default;

NavigationWorld::~NavigationWorld() {
  for (NavMeshAgent* a : agents_) a->Leave();
  if (gCachedWorld == this) gCachedWorld = nullptr, gCachedEngine = nullptr;
}

NavigationWorld* NavigationWorld::Find() {
  Engine* e = Engine::Current();
  if (!e) return nullptr;
  if (e == gCachedEngine && gCachedWorld) return gCachedWorld;
  NavigationWorld* w = e->GetSystem<NavigationWorld>();
  if (w) gCachedEngine = e, gCachedWorld = w;
  return w;
}

NavigationWorld& NavigationWorld::Instance() {
  if (NavigationWorld* w = Find()) return *w;
  NavigationWorld* w = Engine::Get().AddOwnedSystem(std::make_unique<NavigationWorld>());
  gCachedEngine = &Engine::Get();
  gCachedWorld = w;
  return *w;
}

void NavigationWorld::AddSurface(NavMeshSurface& s) {
  if (std::find(surfaces_.begin(), surfaces_.end(), &s) == surfaces_.end()) surfaces_.push_back(&s);
  if (s.data()) MeshBuilt();
}

void NavigationWorld::RemoveSurface(NavMeshSurface& s) {
  if (const NavMeshData* d = s.data()) MeshChanging(*d);
  surfaces_.erase(std::remove(surfaces_.begin(), surfaces_.end(), &s), surfaces_.end());
}

void NavigationWorld::MeshChanging(const NavMeshData& d) {
  for (NavMeshAgent* a : agents_)
    if (a->mesh_ == &d) a->Leave();
}

void NavigationWorld::MeshBuilt() {
  for (NavMeshAgent* a : agents_)
    if (!a->isOnNavMesh()) a->Place(a->transform()->position());
}

void NavigationWorld::AddAgent(NavMeshAgent& a) {
  if (std::find(agents_.begin(), agents_.end(), &a) == agents_.end()) agents_.push_back(&a);
  a.Place(a.transform()->position());
}

void NavigationWorld::RemoveAgent(NavMeshAgent& a) {
  a.Leave();
  agents_.erase(std::remove(agents_.begin(), agents_.end(), &a), agents_.end());
}

std::vector<const NavMeshData*> NavigationWorld::meshes() const {
  std::vector<const NavMeshData*> out;
  for (NavMeshSurface* s : surfaces_)
    if (const NavMeshData* d = s->data()) out.push_back(d);
  return out;
}

const NavMeshData* NavigationWorld::Locate(const Vec3& p, const Vec3& ext, uint32_t areaMask, Vec3& at) const {
  const NavMeshData* best = nullptr;
  float bestDist = 0;
  for (NavMeshSurface* s : surfaces_) {
    const NavMeshData* d = s->data();
    if (!d) continue;
    Vec3 pt;
    uint64_t ref;
    if (!d->Nearest(p, ext, areaMask, pt, ref)) continue;
    float dist = Distance(p, pt);
    if (!best || dist < bestDist) best = d, bestDist = dist, at = pt;
  }
  return best;
}

namespace {
// Metres an agent's object must have been moved by other code before the agent follows it there.
constexpr float kNavigationWorldMoveTolerance = 1e-4f;
}  // namespace

void NavigationWorld::PostUpdate() {
  float dt = Time::deltaTime();
  if (!(dt > 0) || agents_.empty()) return;
  // An agent whose object was moved by other code follows it, or leaves the mesh if it went too far.
  for (NavMeshAgent* a : std::vector<NavMeshAgent*>(agents_)) {
    if (!a->isOnNavMesh()) continue;
    if (a->transform()->version() != a->writtenVersion_) {
      // Only a move counts: re-placing starts the agent again from rest, so an object scaled or turned every
      // frame (a growing character holds its size so) would never get up to speed.
      const Vec3 at = a->transform()->position();
      // A small move the mesh can follow (a conveyor) keeps the agent walking too; anything else places it
      // again, or takes it off the mesh when there is no mesh there.
      if (glm::length(at - a->writtenPosition_) <= kNavigationWorldMoveTolerance)
        a->writtenVersion_ = a->transform()->version();
      else if (!a->Follow(at))
        a->Place(at);
    }
    if (a->isOnNavMesh()) a->PushParams();
  }
  for (NavMeshSurface* s : surfaces_)
    if (NavMeshData* d = s->mutableData()) d->crowd()->update(dt, nullptr);
  for (NavMeshAgent* a : std::vector<NavMeshAgent*>(agents_))
    if (a->isOnNavMesh()) a->AfterCrowdUpdate(dt);
}

}  // namespace eng
