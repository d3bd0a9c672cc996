/*
 * Most of these components start a routine in Start or OnEnable that waits and then switches,
 * destroys or raises something. The delay is passed by value when the routine starts, so changing
 * the field later does not alter a wait under way. DontDestroy instead settles at Awake which
 * object is kept, through one static reference.
 */
#include "game/helpers/TimedHelpers.h"

#include "engine/anim/Animator.h"
#include "engine/core/Engine.h"
#include "game/core/GameSession.h"

eng::Ref<DontDestroy> DontDestroy::instance;

namespace {
// Hands the session a callback that empties the static reference, after which the next DontDestroy
// to awake becomes the kept one.
const bool kRegistered = GameSession::AddPart([] { DontDestroy::instance = nullptr; });
}

void DelayedEnable::Start() { StartRoutine(Run(delayTime)); }

eng::Routine DelayedEnable::Run(float delay) {
  co_await eng::WaitForSeconds{delay};
  // Tested after the wait, since the target may have gone in the meantime.
  if (obj) obj->SetActive(true);
}

void DestroyTimed::Start() { StartRoutine(Run(destroyTime)); }

eng::Routine DestroyTimed::Run(float delay) {
  co_await eng::WaitForSeconds{delay};
  eng::Engine::Get().Destroy(gameObject());
}

void DisableTimed::OnEnable() { StartRoutine(Run(disableAfterSeconds)); }

eng::Routine DisableTimed::Run(float delay) {
  co_await eng::WaitForSeconds{delay};
  if (destroy)
    eng::Engine::Get().Destroy(gameObject());
  else
    gameObject()->SetActive(false);
}

void OnEnabled::OnEnable() { StartRoutine(Run(enableDelayTime)); }

eng::Routine OnEnabled::Run(float delay) {
  co_await eng::WaitForSeconds{delay};
  Enable.Raise();
}

void ViewTransitionEvents::PlayIntro() {
  // Activated first, so the intro actions find the view already on.
  if (!gameObject()->activeInHierarchy()) gameObject()->SetActive(true);
  intro.Raise();
}

void ViewTransitionEvents::PlayOutro() {
  outro.Raise();
  // A view that is already inactive has nothing left to switch off, so no routine is started.
  if (leaveEnabledAfterOutro || !gameObject()->activeInHierarchy()) return;
  StartRoutine(DisableAfter(disableOutroDelay));
}

eng::Routine ViewTransitionEvents::DisableAfter(float delay) {
  co_await eng::WaitForSeconds{delay};
  gameObject()->SetActive(false);
}

void DisableOnStateEnd::OnStateUpdate(eng::Animator& animator, const eng::AnimatorStateInfo& info) {
  if (info.normalizedTime > kEndAt) animator.gameObject()->SetActive(false);
}

eng::AnimatorStateBehaviour DisableOnStateEnd::Behaviour() {
  eng::AnimatorStateBehaviour b;
  b.onUpdate = &DisableOnStateEnd::OnStateUpdate;
  return b;
}

void DontDestroy::Awake() {
  (void)kRegistered;
  if (!instance) instance = this;
  // The first object has just stored itself and passes; a later one finds another instance and
  // leaves before it is marked to survive loads.
  if (instance.get() != this) {
    eng::Engine::Get().Destroy(gameObject());
    return;
  }
  eng::DontDestroyOnLoad(gameObject());
}
