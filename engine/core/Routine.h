#pragma once
/// Timed routines on C++20 coroutines: `Routine Foo(args by value)` with co_await waits.
#include <coroutine>
#include <cstdint>
#include <exception>
#include <functional>
#include <type_traits>
#include <memory>
#include <vector>

namespace eng {

class Component;
struct RoutineTask;

/// Wait for `seconds` of scaled game time (held while the time scale is 0).
struct WaitForSeconds {
  float seconds;
};
/// Wait for `seconds` of unscaled real time.
struct WaitForSecondsRealtime {
  float seconds;
};
/// Wait until the next frame's routine phase.
struct NextFrame {};
/// Wait until after the next fixed (physics) step.
struct WaitForFixedUpdate {};
/// Wait until the end of the current frame (after rendering).
struct WaitForEndOfFrame {};
/// g++ 12 copies a temporary lambda inside a co_await expression bit by bit, so captures that count references
/// (shared_ptr, Ref, std::string, std::function …) end up released twice. A predicate passed as a temporary must
/// therefore be trivially copyable (capturing `this`, references, pointers, numbers); name any other lambda first:
///   auto finished = [flag] { return *flag; };
///   co_await WaitUntil(finished);
template <class F>
constexpr bool kSafeWaitPredicate =
    std::is_lvalue_reference_v<F> || std::is_trivially_copyable_v<std::remove_cvref_t<F>>;

/// Wait until the predicate returns true (checked once per frame).
struct WaitUntil {
  template <class F>
  WaitUntil(F&& f) : pred(std::forward<F>(f)) {  // NOLINT: implicit, so WaitUntil{lambda} reads naturally
    static_assert(kSafeWaitPredicate<F>, "name this predicate before awaiting it (see kSafeWaitPredicate)");
  }
  std::function<bool()> pred;
};
/// Wait while the predicate returns true (checked once per frame).
struct WaitWhile {
  template <class F>
  WaitWhile(F&& f) : pred(std::forward<F>(f)) {  // NOLINT: see WaitUntil
    static_assert(kSafeWaitPredicate<F>, "name this predicate before awaiting it (see kSafeWaitPredicate)");
  }
  std::function<bool()> pred;
};
/// A custom wait condition: asked once per frame whether to keep waiting.
class WaitCondition {
 public:
  virtual ~WaitCondition() = default;
  virtual bool KeepWaiting() = 0;
};

/// What a suspended routine waits for.
struct RoutineWait {
  enum Kind { kNone, kFrame, kSeconds, kRealtime, kFixed, kEndOfFrame, kUntil, kWhile, kCustom } kind = kNone;
  double target = 0;
  int64_t setFrame = 0;
  std::function<bool()> pred;
  std::shared_ptr<WaitCondition> custom;
};

/// The coroutine type of a timed routine. Lazily started: by StartRoutine, or by being awaited.
class Routine {
 public:
  struct promise_type;
  using Handle = std::coroutine_handle<promise_type>;

  struct FinalAwaiter {
    bool await_ready() noexcept { return false; }
    std::coroutine_handle<> await_suspend(Handle h) noexcept;
    void await_resume() noexcept {}
  };

  /// The wait itself is handed to the task when the awaiter is made, so the awaiter holds nothing to destroy:
  /// g++ 12 can destroy a copy of a co_await operand that was never moved from, and an awaiter that owned the
  /// predicate would then free the scheduler's copy under it.
  struct WaitAwaiter {
    RoutineTask* task;
    bool await_ready() { return false; }
    void await_suspend(std::coroutine_handle<>) {}
    void await_resume() {}
  };

  struct ChildAwaiter {
    RoutineTask* task;
    Handle child;
    bool await_ready() { return !child || child.done(); }
    std::coroutine_handle<> await_suspend(Handle parent);
    void await_resume() {}
  };

  struct promise_type {
    RoutineTask* task = nullptr;
    Handle parent{};
    Routine get_return_object() { return Routine(Handle::from_promise(*this)); }
    std::suspend_always initial_suspend() noexcept { return {}; }
    FinalAwaiter final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception();

    WaitAwaiter await_transform(WaitForSeconds w);
    WaitAwaiter await_transform(WaitForSecondsRealtime w);
    WaitAwaiter await_transform(NextFrame);
    WaitAwaiter await_transform(WaitForFixedUpdate);
    WaitAwaiter await_transform(WaitForEndOfFrame);
    WaitAwaiter await_transform(const WaitUntil& w);
    WaitAwaiter await_transform(const WaitWhile& w);
    WaitAwaiter await_transform(const std::shared_ptr<WaitCondition>& c);
    ChildAwaiter await_transform(Routine&& r);
  };

  Routine() = default;
  explicit Routine(Handle h) : h_(h) {}
  Routine(Routine&& o) noexcept : h_(o.h_) { o.h_ = {}; }
  Routine& operator=(Routine&& o) noexcept {
    if (this != &o) {
      if (h_) h_.destroy();
      h_ = o.h_;
      o.h_ = {};
    }
    return *this;
  }
  Routine(const Routine&) = delete;
  ~Routine() {
    if (h_) h_.destroy();
  }
  Handle release() {
    Handle h = h_;
    h_ = {};
    return h;
  }
  explicit operator bool() const { return bool(h_); }

 private:
  Handle h_{};
};

/// A running routine: the stack of nested coroutine frames and what the innermost one waits for.
struct RoutineTask {
  uint64_t id = 0;
  std::weak_ptr<Component> owner;
  bool hasOwner = false;
  std::vector<Routine::Handle> stack;
  RoutineWait wait;
  bool running = false;
  bool stopped = false;
  bool finished = false;
  ~RoutineTask();
};

/// Handle to a started routine; empty once it ended or was stopped.
class RoutineHandle {
 public:
  RoutineHandle() = default;
  explicit RoutineHandle(std::weak_ptr<RoutineTask> t) : task_(std::move(t)) {}
  /// True while the routine is still running.
  bool running() const {
    auto t = task_.lock();
    return t && !t->finished && !t->stopped;
  }
  explicit operator bool() const { return running(); }
  void Stop();
  void Reset() { task_.reset(); }
  const std::weak_ptr<RoutineTask>& task() const { return task_; }

 private:
  std::weak_ptr<RoutineTask> task_;
};

/// Owns and resumes every running routine; part of the Engine.
class RoutineScheduler {
 public:
  /// Starts a routine (owner may be null for engine-owned routines); runs its first step at once.
  RoutineHandle Start(Routine r, Component* owner);
  /// Resumes routines whose wait is over (frame phase).
  void Tick();
  /// Resumes routines waiting for a fixed step.
  void TickFixed();
  /// Resumes routines waiting for the end of the frame.
  void TickEndOfFrame();
  void Stop(RoutineTask* t);
  void StopAll();
  size_t count() const { return tasks_.size(); }

 private:
  void Resume(const std::shared_ptr<RoutineTask>& t);
  bool Ready(RoutineTask& t);
  void Compact();
  std::vector<std::shared_ptr<RoutineTask>> tasks_;
  uint64_t nextId_ = 1;
  bool ticking_ = false;
};

}  // namespace eng
