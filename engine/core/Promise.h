#pragma once
/// A promise that resolves once, never rejects, and calls its completion handlers (also late ones).
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace eng {

template <class T>
class Promise {
 public:
  Promise() : s_(std::make_shared<State>()) {}
  /// Resolves; later calls are ignored. Returns whether this call resolved it.
  bool Resolve(const T& v) const {
    if (s_->value) return false;
    s_->value = v;
    auto handlers = std::move(s_->handlers);
    s_->handlers.clear();
    for (auto& h : handlers) h(*s_->value);
    return true;
  }
  /// Calls `h` when resolved (at once if it already is).
  const Promise& Then(std::function<void(const T&)> h) const {
    if (s_->value)
      h(*s_->value);
    else
      s_->handlers.push_back(std::move(h));
    return *this;
  }
  bool resolved() const { return s_->value.has_value(); }
  const std::optional<T>& value() const { return s_->value; }
  static Promise Resolved(const T& v) {
    Promise p;
    p.Resolve(v);
    return p;
  }

 private:
  struct State {
    std::optional<T> value;
    std::vector<std::function<void(const T&)>> handlers;
  };
  std::shared_ptr<State> s_;
};

}  // namespace eng
