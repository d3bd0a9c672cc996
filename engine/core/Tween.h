#pragma once
/// Value tweens, rotations about an axis and delayed calls, with easing; cancel per object.
#include <functional>
#include <memory>
#include <vector>

#include "engine/core/Math.h"

namespace eng {

class GameObject;
class Transform;

enum class Ease { Linear, InQuad, OutQuad, InOutQuad, InCubic, OutCubic, InOutCubic, InOutSine, OutBack, InBack, OutElastic, OutBounce };

/// Eased progress for t in [0, 1].
float ApplyEase(Ease e, float t);

struct TweenState {
  std::weak_ptr<GameObject> target;
  bool hasTarget = false;
  float from = 0, to = 1, duration = 0, delay = 0, elapsed = 0;
  Ease ease = Ease::Linear;
  bool ignoreTimeScale = false;
  bool cancelled = false;
  bool finished = false;
  int loops = 1;  // <0 forever
  std::function<void(float)> onUpdate;
  std::function<void()> onComplete;
};

/// Handle to a tween; chain setters to configure it.
class TweenHandle {
 public:
  TweenHandle() = default;
  explicit TweenHandle(std::shared_ptr<TweenState> s) : s_(std::move(s)) {}
  TweenHandle& SetEase(Ease e);
  TweenHandle& SetIgnoreTimeScale(bool on = true);
  TweenHandle& SetDelay(float d);
  TweenHandle& SetLoops(int n);
  TweenHandle& SetOnComplete(std::function<void()> f);
  TweenHandle& SetOnUpdate(std::function<void(float)> f);
  void Cancel();
  bool running() const;

 private:
  std::shared_ptr<TweenState> s_;
};

class TweenManager {
 public:
  /// Tweens a float from `from` to `to` over `duration`, calling onUpdate every step.
  TweenHandle Value(GameObject* target, float from, float to, float duration, std::function<void(float)> onUpdate);
  /// Rotates `t` by `degrees` about local `axis` over `duration`.
  TweenHandle RotateAround(Transform* t, const Vec3& axis, float degrees, float duration);
  /// Moves `t` to `to` (world) over `duration`.
  TweenHandle Move(Transform* t, const Vec3& to, float duration);
  /// Scales `t` to `to` (local) over `duration`.
  TweenHandle Scale(Transform* t, const Vec3& to, float duration);
  /// Calls `fn` after `delay` seconds.
  TweenHandle DelayedCall(GameObject* target, float delay, std::function<void()> fn);
  /// Cancels every tween of `target`.
  void Cancel(GameObject* target);
  bool IsTweening(GameObject* target) const;
  void CancelAll();
  void Tick(float scaledDt, float unscaledDt);
  size_t count() const { return tweens_.size(); }

 private:
  TweenHandle Add(GameObject* target, std::shared_ptr<TweenState> s);
  std::vector<std::shared_ptr<TweenState>> tweens_;
};

/// The current engine's tween manager.
TweenManager& Tweens();

}  // namespace eng
