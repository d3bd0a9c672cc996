/*
 * Advances values over time and hands them to callbacks. TweenManager keeps each tween as a shared
 * TweenState that its TweenHandle also points to, so setters chained after creation change the
 * running tween directly. Value, Move, Scale, RotateAround and DelayedCall all fill such a state
 * and pass it to Add; Tick then moves it on, eases its progress and calls back. Cancelling only
 * sets a flag, and the entry leaves the list at the end of a Tick.
 */
#include "engine/core/Tween.h"

#include "engine/core/Engine.h"
#include "engine/core/Log.h"

namespace eng {

// Input outside 0..1 is clamped, but the result may leave that range: OutBack peaks near 1.1 at
// about t = 0.58, and InBack first dips below 0.
float ApplyEase(Ease e, float t) {
  t = Clamp01(t);
  switch (e) {
    case Ease::Linear: return t;
    case Ease::InQuad: return t * t;
    case Ease::OutQuad: return t * (2 - t);
    case Ease::InOutQuad: return t < 0.5f ? 2 * t * t : -1 + (4 - 2 * t) * t;
    case Ease::InCubic: return t * t * t;
    case Ease::OutCubic: {
      float u = t - 1;
      return u * u * u + 1;
    }
    case Ease::InOutCubic: return t < 0.5f ? 4 * t * t * t : (t - 1) * (2 * t - 2) * (2 * t - 2) + 1;
    case Ease::InOutSine: return -(std::cos(kPi * t) - 1) / 2;
    case Ease::OutBack: {
      const float c1 = 1.70158f, c3 = c1 + 1;
      float u = t - 1;
      return 1 + c3 * u * u * u + c1 * u * u;
    }
    case Ease::InBack: {
      const float c1 = 1.70158f, c3 = c1 + 1;
      return c3 * t * t * t - c1 * t * t;
    }
    case Ease::OutElastic: {
      // The end is returned exactly, since the formula gives about 1.0005 at t = 1.
      if (t == 0 || t == 1) return t;
      const float c4 = (2 * kPi) / 3;
      return std::pow(2.0f, -10 * t) * std::sin((t * 10 - 0.75f) * c4) + 1;
    }
    case Ease::OutBounce: {
      const float n1 = 7.5625f, d1 = 2.75f;
      // Four parabolas joined end to end. Each later one shifts t to its own lowest point and adds
      // that point's height, so the second bottoms out at 0.75, and the last reaches 0.015625 +
      // 0.984375 = 1 at t = 1.
      if (t < 1 / d1) return n1 * t * t;
      if (t < 2 / d1) {
        t -= 1.5f / d1;
        return n1 * t * t + 0.75f;
      }
      if (t < 2.5f / d1) {
        t -= 2.25f / d1;
        return n1 * t * t + 0.9375f;
      }
      t -= 2.625f / d1;
      return n1 * t * t + 0.984375f;
    }
  }
  return t;
}

// Like the other setters, does nothing on an empty handle, so a chain after Move on a null
// transform is harmless.
TweenHandle& TweenHandle::SetEase(Ease e) {
  if (s_) s_->ease = e;
  return *this;
}
TweenHandle& TweenHandle::SetIgnoreTimeScale(bool on) {
  if (s_) s_->ignoreTimeScale = on;
  return *this;
}
TweenHandle& TweenHandle::SetDelay(float d) {
  if (s_) s_->delay = d;
  return *this;
}
// n counts the passes in total: 3 plays three times, while 0 and 1 both play once. The delay is
// used up before the first pass and not repeated.
TweenHandle& TweenHandle::SetLoops(int n) {
  if (s_) s_->loops = n;
  return *this;
}
TweenHandle& TweenHandle::SetOnComplete(std::function<void()> f) {
  if (s_) s_->onComplete = std::move(f);
  return *this;
}
// Replaces the callback the tween was created with; on a tween from Move or Scale, that is the one
// that writes the transform.
TweenHandle& TweenHandle::SetOnUpdate(std::function<void(float)> f) {
  if (s_) s_->onUpdate = std::move(f);
  return *this;
}
void TweenHandle::Cancel() {
  if (s_) s_->cancelled = true;
}
bool TweenHandle::running() const { return s_ && !s_->cancelled && !s_->finished; }

TweenHandle TweenManager::Add(GameObject* target, std::shared_ptr<TweenState> s) {
  if (target) {
    s->target = target->weak_from_this();
    // Tells a tween that never had a target from one whose target has died; the weak pointer alone
    // is empty in both cases.
    s->hasTarget = true;
  }
  tweens_.push_back(s);
  return TweenHandle(s);
}

TweenHandle TweenManager::Value(GameObject* target, float from, float to, float duration,
                                std::function<void(float)> onUpdate) {
  auto s = std::make_shared<TweenState>();
  s->from = from;
  s->to = to;
  s->duration = std::max(0.0f, duration);
  s->onUpdate = std::move(onUpdate);
  return Add(target, s);
}

TweenHandle TweenManager::RotateAround(Transform* t, const Vec3& axis, float degrees, float duration) {
  if (!t) return {};
  Ref<Transform> ref(t);
  // Holds the angle applied so far, shared so that copies of the callback keep one count. Each
  // step adds only the difference: going from 30 to 45 degrees turns by 15, which leaves other
  // changes of the rotation in place.
  auto last = std::make_shared<float>(0.0f);
  return Value(t->gameObject(), 0, degrees, duration, [ref, axis, last](float v) {
    if (auto* tr = ref.get()) {
      tr->SetLocalRotation(tr->localRotation() * AngleAxis(v - *last, axis));
      *last = v;
    }
  });
}

TweenHandle TweenManager::Move(Transform* t, const Vec3& to, float duration) {
  if (!t) return {};
  Ref<Transform> ref(t);
  // The start is read when the tween is created, not when its delay ends.
  Vec3 from = t->position();
  return Value(t->gameObject(), 0, 1, duration, [ref, from, to](float v) {
    if (auto* tr = ref.get()) tr->SetPosition(from + (to - from) * v);
  });
}

TweenHandle TweenManager::Scale(Transform* t, const Vec3& to, float duration) {
  if (!t) return {};
  Ref<Transform> ref(t);
  Vec3 from = t->localScale();
  return Value(t->gameObject(), 0, 1, duration, [ref, from, to](float v) {
    if (auto* tr = ref.get()) tr->SetLocalScale(from + (to - from) * v);
  });
}

TweenHandle TweenManager::DelayedCall(GameObject* target, float delay, std::function<void()> fn) {
  auto s = std::make_shared<TweenState>();
  // The wait is an ordinary duration without onUpdate, so it follows scaled time unless
  // SetIgnoreTimeScale is called.
  s->duration = std::max(0.0f, delay);
  s->onComplete = std::move(fn);
  return Add(target, s);
}

void TweenManager::Cancel(GameObject* target) {
  if (!target) return;
  for (auto& s : tweens_)
    if (s->hasTarget && s->target.lock().get() == target) s->cancelled = true;
}

bool TweenManager::IsTweening(GameObject* target) const {
  for (auto& s : tweens_)
    if (!s->cancelled && !s->finished && s->hasTarget && s->target.lock().get() == target) return true;
  return false;
}

void TweenManager::CancelAll() {
  for (auto& s : tweens_) s->cancelled = true;
}

// Callbacks may add tweens: the size is fixed up front, so new ones start at the next Tick, and s
// is a copy of the pointer because push_back can move the list.
void TweenManager::Tick(float scaledDt, float unscaledDt) {
  size_t n = tweens_.size();
  for (size_t i = 0; i < n; ++i) {
    auto s = tweens_[i];
    if (s->cancelled || s->finished) continue;
    if (s->hasTarget && s->target.expired()) {
      s->cancelled = true;
      continue;
    }
    float dt = s->ignoreTimeScale ? unscaledDt : scaledDt;
    if (s->delay > 0) {
      s->delay -= dt;
      if (s->delay > 0) continue;
      // Time beyond the delay goes to the tween: a delay of 0.1 with a step of 0.25 leaves 0.15 of
      // progress.
      dt = -s->delay;
      s->delay = 0;
    }
    s->elapsed += dt;
    float t = s->duration <= 0 ? 1.0f : std::min(1.0f, s->elapsed / s->duration);
    try {
      if (s->onUpdate) s->onUpdate(s->from + (s->to - s->from) * ApplyEase(s->ease, t));
      if (t >= 1.0f) {
        // A negative count is tested first and never decremented, so it repeats forever.
        if (s->loops < 0 || --s->loops > 0) {
          s->elapsed = 0;
        } else {
          // Set before onComplete, so running() is already false inside the callback.
          s->finished = true;
          if (s->onComplete) s->onComplete();
        }
      }
    } catch (const std::exception& e) {
      log::Error("tween callback failed: {}", e.what());
      // A callback that throws ends its own tween, and the loop goes on with the others.
      s->cancelled = true;
    }
  }
  // Removal waits until the loop is over so that its indices stay valid.
  tweens_.erase(std::remove_if(tweens_.begin(), tweens_.end(),
                               [](auto& s) { return s->cancelled || s->finished; }),
                tweens_.end());
}

TweenManager& Tweens() { return Engine::Get().tweens(); }

}  // namespace eng
