/*
 * Runs coroutines as tasks, each holding a stack of nested frames with the innermost on top.
 * Awaiting a wait stores it in the task and suspends; a tick function later resumes the top frame
 * once that wait is over. Awaiting another routine pushes its frame and starts it at once, and
 * when it ends FinalAwaiter pops it and continues the parent. Stopping or failing ends the whole
 * stack.
 */
#include "engine/core/Routine.h"

#include "engine/core/Component.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"

namespace eng {

namespace {
RoutineWait MakeWait(RoutineWait::Kind k, double target = 0) {
  RoutineWait w;
  w.kind = k;
  w.target = target;
  Engine* e = Engine::Current();
  w.setFrame = e ? e->time().frameCount : 0;
  return w;
}
}  // namespace

std::coroutine_handle<> Routine::FinalAwaiter::await_suspend(Handle h) noexcept {
  // The promise lives inside the frame, so task and parent are copied out before the frame is
  // destroyed.
  auto& p = h.promise();
  RoutineTask* t = p.task;
  Handle parent = p.parent;
  // Popped before it is destroyed, so the loops that clear the stack cannot destroy this frame a
  // second time.
  if (t && !t->stack.empty() && t->stack.back() == h) t->stack.pop_back();
  h.destroy();
  // A stopped or failed task must not continue its parent; control returns to Resume, which
  // destroys the remaining frames.
  if (t && (t->stopped || t->finished)) return std::noop_coroutine();
  // The parent continues directly, within the same resume call, so a finished child costs no extra
  // frame.
  if (parent) return parent;
  if (t) t->finished = true;
  return std::noop_coroutine();
}

void Routine::promise_type::unhandled_exception() {
  try {
    throw;
  } catch (const std::exception& e) {
    log::Error("routine failed: {}", e.what());
  } catch (...) {
    log::Error("routine failed with an unknown exception");
  }
  // Marks the whole task, not just this frame: an exception in a child ends its parents too, and
  // they get no chance to catch it.
  if (task) task->finished = true;
}

namespace {
Routine::WaitAwaiter Arm(RoutineTask* task, RoutineWait w) {
  // Stored before the coroutine suspends, while Resume is still on the call stack; Resume must
  // therefore clear the old wait before resuming, not after.
  if (task) task->wait = std::move(w);
  return {task};
}
}  // namespace

std::coroutine_handle<> Routine::ChildAwaiter::await_suspend(Handle parent) {
  child.promise().task = task;
  child.promise().parent = parent;
  // From here the task's stack is responsible for the child frame, and the next Resume continues
  // the child instead of the parent.
  if (task) task->stack.push_back(child);
  return child;
}

Routine::WaitAwaiter Routine::promise_type::await_transform(WaitForSeconds w) {
  Engine* e = Engine::Current();
  // The target is an absolute time: 2.5 seconds awaited at time 10 ends in the first later frame
  // whose time is at least 12.5.
  return Arm(task, MakeWait(RoutineWait::kSeconds, (e ? e->time().time : 0) + w.seconds));
}
Routine::WaitAwaiter Routine::promise_type::await_transform(WaitForSecondsRealtime w) {
  Engine* e = Engine::Current();
  return Arm(task, MakeWait(RoutineWait::kRealtime, (e ? e->time().realtimeSinceStartup : 0) + w.seconds));
}
Routine::WaitAwaiter Routine::promise_type::await_transform(NextFrame) {
  return Arm(task, MakeWait(RoutineWait::kFrame));
}
Routine::WaitAwaiter Routine::promise_type::await_transform(WaitForFixedUpdate) {
  return Arm(task, MakeWait(RoutineWait::kFixed));
}
Routine::WaitAwaiter Routine::promise_type::await_transform(WaitForEndOfFrame) {
  return Arm(task, MakeWait(RoutineWait::kEndOfFrame));
}
Routine::WaitAwaiter Routine::promise_type::await_transform(const WaitUntil& w) {
  auto r = MakeWait(RoutineWait::kUntil);
  r.pred = w.pred;  // a copy: the operand keeps and destroys its own
  return Arm(task, std::move(r));
}
Routine::WaitAwaiter Routine::promise_type::await_transform(const WaitWhile& w) {
  auto r = MakeWait(RoutineWait::kWhile);
  r.pred = w.pred;
  return Arm(task, std::move(r));
}
Routine::WaitAwaiter Routine::promise_type::await_transform(const std::shared_ptr<WaitCondition>& c) {
  auto r = MakeWait(RoutineWait::kCustom);
  r.custom = c;
  return Arm(task, std::move(r));
}
// release() empties the operand, so its destructor leaves alone the frame that is now passed to
// the awaiter.
Routine::ChildAwaiter Routine::promise_type::await_transform(Routine&& r) { return {task, r.release()}; }

RoutineTask::~RoutineTask() {
  // Innermost frame first: a parent frame does not own the frames it awaits.
  while (!stack.empty()) {
    auto h = stack.back();
    stack.pop_back();
    h.destroy();
  }
}

void RoutineHandle::Stop() {
  if (auto t = task_.lock()) {
    // Stopping goes through the current engine's scheduler; without an engine only this handle is
    // emptied.
    if (Engine* e = Engine::Current()) e->routines().Stop(t.get());
  }
  task_.reset();
}

RoutineHandle RoutineScheduler::Start(Routine r, Component* owner) {
  auto h = r.release();
  if (!h) return {};
  auto t = std::make_shared<RoutineTask>();
  t->id = nextId_++;
  if (owner) {
    t->owner = owner->weak_from_this();
    // An empty weak_ptr also reads as expired, so this flag tells a task that never had an owner
    // from one whose owner is gone.
    t->hasOwner = true;
    owner->routines_.push_back(t);
  }
  h.promise().task = t.get();
  t->stack.push_back(h);
  tasks_.push_back(t);
  // Runs up to the first wait before returning, so a routine without waits is already finished
  // when the caller gets its handle.
  Resume(t);
  return RoutineHandle(t);
}

void RoutineScheduler::Resume(const std::shared_ptr<RoutineTask>& t) {
  if (t->stack.empty()) {
    t->finished = true;
    return;
  }
  t->running = true;
  t->wait = RoutineWait{};
  auto h = t->stack.back();
  h.resume();
  t->running = false;
  if (t->stopped || t->finished || t->stack.empty()) {
    t->finished = true;
    // Reached when the routine ended, failed, or was stopped during its own step; frames left over
    // go innermost first.
    while (!t->stack.empty()) {
      auto f = t->stack.back();
      t->stack.pop_back();
      f.destroy();
    }
  }
}

bool RoutineScheduler::Ready(RoutineTask& t) {
  Engine* e = Engine::Current();
  const TimeState& ts = e->time();
  const RoutineWait& w = t.wait;
  // Waits checked here last at least until a later frame, even WaitForSeconds with 0 seconds or a
  // predicate that is already true.
  bool laterFrame = ts.frameCount > w.setFrame;
  switch (w.kind) {
    case RoutineWait::kNone: return true;
    case RoutineWait::kFrame: return laterFrame;
    case RoutineWait::kSeconds: return laterFrame && ts.time >= w.target;
    case RoutineWait::kRealtime: return laterFrame && ts.realtimeSinceStartup >= w.target;
    case RoutineWait::kFixed:
    // These two are resumed by TickFixed and TickEndOfFrame, not by Tick.
    case RoutineWait::kEndOfFrame: return false;
    case RoutineWait::kUntil: return laterFrame && w.pred && w.pred();
    case RoutineWait::kWhile: return laterFrame && !(w.pred && w.pred());
    case RoutineWait::kCustom: return laterFrame && !(w.custom && w.custom->KeepWaiting());
  }
  return true;
}

void RoutineScheduler::Tick() {
  ticking_ = true;
  // Routines started during the pass are appended beyond n; they have already run their first step
  // and are first checked in the next pass.
  size_t n = tasks_.size();
  for (size_t i = 0; i < n; ++i) {
    // The shared_ptr copy keeps the task alive and stays valid when a resumed routine starts
    // another and tasks_ reallocates.
    auto t = tasks_[i];
    if (t->finished || t->stopped) continue;
    if (t->hasOwner && t->owner.expired()) {
      Stop(t.get());
      continue;
    }
    bool ready = false;
    try {
      ready = Ready(*t);
    } catch (const std::exception& ex) {
      log::Error("routine wait condition failed: {}", ex.what());
      // A std::exception from a predicate or custom condition ends only this routine; the pass
      // goes on with the next.
      Stop(t.get());
      continue;
    }
    if (ready) Resume(t);
  }
  ticking_ = false;
  Compact();
}

void RoutineScheduler::TickFixed() {
  size_t n = tasks_.size();
  for (size_t i = 0; i < n; ++i) {
    auto t = tasks_[i];
    // There is no frame check, so a wait can end in the frame that set it. A routine that waits
    // for another fixed step is not visited again in this pass.
    if (t->finished || t->stopped || t->wait.kind != RoutineWait::kFixed) continue;
    Resume(t);
  }
}

void RoutineScheduler::TickEndOfFrame() {
  size_t n = tasks_.size();
  for (size_t i = 0; i < n; ++i) {
    auto t = tasks_[i];
    if (t->finished || t->stopped || t->wait.kind != RoutineWait::kEndOfFrame) continue;
    Resume(t);
  }
  Compact();
}

void RoutineScheduler::Stop(RoutineTask* t) {
  if (!t || t->finished) return;
  t->stopped = true;
  // A running routine cannot have its frames destroyed beneath it; it is only marked, and Resume
  // cleans up once it next suspends or ends.
  if (!t->running) {
    t->finished = true;
    while (!t->stack.empty()) {
      auto f = t->stack.back();
      t->stack.pop_back();
      f.destroy();
    }
  }
}

void RoutineScheduler::StopAll() {
  for (auto& t : tasks_) Stop(t.get());
  Compact();
}

void RoutineScheduler::Compact() {
  // Erasing would shift the entries Tick is indexing, so Tick compacts after its loop.
  if (ticking_) return;
  tasks_.erase(std::remove_if(tasks_.begin(), tasks_.end(), [](auto& t) { return t->finished && !t->running; }),
               tasks_.end());
}

}  // namespace eng
