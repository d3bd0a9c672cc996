/*
 * Turns an Escape press into one walk along a chain of takers: VelkMgr first, then the listed
 * handlers, newest first, until one returns true. Register creates the service object on demand,
 * while Unregister works only on one that already exists. The list holds raw pointers, so a
 * handler has to unregister before it is destroyed.
 */
#include "game/publishing/BackButtonService.h"

#include <algorithm>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/input/Input.h"
#include "game/publishing/VelkServices.h"

BackButtonService* BackButtonService::Instance() {
  if (BackButtonService* s = instance_.get()) return s;
  eng::GameObject* go = eng::Engine::Get().CreateObject("BackButtonService");
  return go->AddComponent<BackButtonService>();  // Awake makes it the instance and keeps it across loads
}

void BackButtonService::Awake() {
  if (instance_) return;
  instance_ = this;
  if (!gameObject()->transform()->parent()) eng::Engine::Get().DontDestroyOnLoad(gameObject());
}

void BackButtonService::OnEnable() { backButtonHandlers.clear(); }

void BackButtonService::OnDestroy() {
  // Only the current instance clears the reference, so a duplicate going away leaves the live
  // service reachable.
  if (instance_.get() == this) instance_.Reset();
}

void BackButtonService::Register(BackButtonHandler* h) {
  if (isApplicationQuitting || !h) return;
  BackButtonService* s = Instance();
  auto& list = s->backButtonHandlers;
  if (std::find(list.begin(), list.end(), h) != list.end())
    eng::log::Warn("{} already contained in back button handler list", h->Description());
  list.push_back(h);
}

void BackButtonService::Unregister(BackButtonHandler* h) {
  if (isApplicationQuitting) return;
  // Reads the reference directly instead of calling Instance(), so removing a handler never
  // creates a service.
  BackButtonService* s = instance_.get();
  if (!s) return;
  auto& list = s->backButtonHandlers;
  list.erase(std::remove(list.begin(), list.end(), h), list.end());
}

void BackButtonService::Update() {
  if (isApplicationQuitting) return;
  if (eng::Input::GetKeyDown(eng::Key::Escape)) ProcessBackButton();
}

bool BackButtonService::ProcessBackButton() {
  eng::log::Info("===Back Button pressed");
  if (VelkMgr::Instance().OnBackPressed()) {
    eng::log::Info("===VelkMgr.Instance.OnBackPressed consumed the event");
    return true;
  }
  // A copy: a handler may register or unregister while it handles the key.
  std::vector<BackButtonHandler*> handlers = backButtonHandlers;
  // With A, B and C registered in that order, C is asked first; if it returns true, B and A are
  // not called.
  for (auto it = handlers.rbegin(); it != handlers.rend(); ++it)
    if ((*it)->HandleBackButton()) return true;
  eng::log::Info("===processBackButton");
  eng::log::Info("===quit");
  return false;
}
