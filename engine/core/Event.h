#pragma once
/// Events, observable values, filtered streams and the typed publish/subscribe broker.
#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <typeindex>
#include <unordered_map>
#include <utility>
#include <vector>

namespace eng {

/// An RAII subscription: unsubscribes when destroyed or disposed.
class Subscription {
 public:
  Subscription() = default;
  explicit Subscription(std::function<void()> unsub) : unsub_(std::move(unsub)) {}
  Subscription(Subscription&& o) noexcept : unsub_(std::move(o.unsub_)) { o.unsub_ = nullptr; }
  Subscription& operator=(Subscription&& o) noexcept {
    if (this != &o) {
      Dispose();
      unsub_ = std::move(o.unsub_);
      o.unsub_ = nullptr;
    }
    return *this;
  }
  Subscription(const Subscription&) = delete;
  Subscription& operator=(const Subscription&) = delete;
  ~Subscription() { Dispose(); }
  void Dispose() {
    if (unsub_) {
      auto f = std::move(unsub_);
      unsub_ = nullptr;
      f();
    }
  }
  bool active() const { return bool(unsub_); }

 private:
  std::function<void()> unsub_;
};

/// Owns several subscriptions; disposes them together.
class CompositeSubscription {
 public:
  void Add(Subscription s) { subs_.push_back(std::move(s)); }
  void Dispose() {
    auto subs = std::move(subs_);
    subs_.clear();
    for (auto& s : subs) s.Dispose();
  }
  ~CompositeSubscription() { Dispose(); }
  size_t size() const { return subs_.size(); }

 private:
  std::vector<Subscription> subs_;
};

/// A multicast event. Handlers added or removed while it is raised take effect from the next raise.
template <class... Args>
class Event {
 public:
  using Handler = std::function<void(Args...)>;
  using Id = uint64_t;

  Event() : state_(std::make_shared<State>()) {}
  Event(const Event&) = delete;
  Event& operator=(const Event&) = delete;

  Id Add(Handler h) {
    Id id = state_->next++;
    state_->handlers.emplace_back(id, std::make_shared<Handler>(std::move(h)));
    return id;
  }
  void Remove(Id id) {
    auto& v = state_->handlers;
    v.erase(std::remove_if(v.begin(), v.end(), [&](auto& p) { return p.first == id; }), v.end());
  }
  /// Adds a handler for as long as the returned subscription lives.
  [[nodiscard]] Subscription Subscribe(Handler h) {
    Id id = Add(std::move(h));
    std::weak_ptr<State> w = state_;
    return Subscription([w, id] {
      if (auto s = w.lock()) {
        auto& v = s->handlers;
        v.erase(std::remove_if(v.begin(), v.end(), [&](auto& p) { return p.first == id; }), v.end());
      }
    });
  }
  void Raise(Args... args) const {
    if (state_->handlers.empty()) return;
    auto snapshot = state_->handlers;
    for (auto& [id, h] : snapshot) (*h)(args...);
  }
  void operator()(Args... args) const { Raise(args...); }
  void Clear() { state_->handlers.clear(); }
  size_t count() const { return state_->handlers.size(); }

 private:
  struct State {
    std::vector<std::pair<Id, std::shared_ptr<Handler>>> handlers;
    Id next = 1;
  };
  std::shared_ptr<State> state_;
};

/// A stream of values that can be filtered and subscribed to.
template <class T>
class Stream {
 public:
  using Observer = std::function<void(const T&)>;
  using SubscribeFn = std::function<Subscription(Observer)>;

  Stream() = default;
  explicit Stream(SubscribeFn f) : subscribe_(std::move(f)) {}

  [[nodiscard]] Subscription Subscribe(Observer o) const {
    return subscribe_ ? subscribe_(std::move(o)) : Subscription();
  }
  /// Only values for which `pred` holds.
  Stream<T> Where(std::function<bool(const T&)> pred) const {
    auto src = subscribe_;
    return Stream<T>([src, pred](Observer o) {
      return src([pred, o](const T& v) {
        if (pred(v)) o(v);
      });
    });
  }
  /// Values until `stop` yields its first value.
  template <class U>
  Stream<T> TakeUntil(const Stream<U>& stop) const {
    auto src = subscribe_;
    return Stream<T>([src, stop](Observer o) {
      auto done = std::make_shared<bool>(false);
      auto inner = std::make_shared<Subscription>();
      auto stopSub = std::make_shared<Subscription>();
      *stopSub = stop.Subscribe([done, inner](const U&) {
        *done = true;
        inner->Dispose();
      });
      *inner = src([done, o](const T& v) {
        if (!*done) o(v);
      });
      return Subscription([inner, stopSub] {
        inner->Dispose();
        stopSub->Dispose();
      });
    });
  }
  /// The first value only.
  Stream<T> First() const {
    auto src = subscribe_;
    return Stream<T>([src](Observer o) {
      auto fired = std::make_shared<bool>(false);
      return src([fired, o](const T& v) {
        if (*fired) return;
        *fired = true;
        o(v);
      });
    });
  }
  template <class U>
  Stream<U> Select(std::function<U(const T&)> f) const {
    auto src = subscribe_;
    return Stream<U>([src, f](typename Stream<U>::Observer o) { return src([f, o](const T& v) { o(f(v)); }); });
  }

 private:
  SubscribeFn subscribe_;
};

/// A source of stream values: what publishes into a Stream.
template <class T>
class Subject {
 public:
  void OnNext(const T& v) const { event_.Raise(v); }
  Stream<T> AsStream() const {
    auto* ev = const_cast<Event<const T&>*>(&event_);
    std::weak_ptr<char> alive = alive_;
    return Stream<T>([ev, alive](typename Stream<T>::Observer o) {
      if (alive.expired()) return Subscription();
      return ev->Subscribe([o](const T& v) { o(v); });
    });
  }
  size_t observers() const { return event_.count(); }
  void Clear() { event_.Clear(); }

 private:
  Event<const T&> event_;
  std::shared_ptr<char> alive_ = std::make_shared<char>(0);
};

/// A value that calls its subscribers when it changes.
template <class T>
class Observable {
 public:
  Observable() = default;
  explicit Observable(T v) : value_(std::move(v)) {}
  const T& Value() const { return value_; }
  operator const T&() const { return value_; }
  /// Sets the value; subscribers are called when it differs from the old one.
  void Set(const T& v) {
    if (value_ == v) return;
    value_ = v;
    changed_.OnNext(value_);
  }
  /// Sets and notifies even when the value is unchanged.
  void SetAndForceNotify(const T& v) {
    value_ = v;
    changed_.OnNext(value_);
  }
  Observable& operator=(const T& v) {
    Set(v);
    return *this;
  }
  /// Subscribes; the handler is called at once with the current value, then on every change.
  [[nodiscard]] Subscription Subscribe(std::function<void(const T&)> f) {
    f(value_);
    return changed_.AsStream().Subscribe(std::move(f));
  }
  /// Changes only (no call with the current value).
  Stream<T> Changes() const { return changed_.AsStream(); }

 private:
  T value_{};
  Subject<T> changed_;
};

/// A dictionary that notifies on adds, replacements and removals.
template <class K, class V>
class ObservableMap {
 public:
  struct Change {
    K key;
    V value;
    bool removed;
  };
  void Set(const K& k, const V& v) {
    auto it = map_.find(k);
    if (it != map_.end() && it->second == v) return;
    map_[k] = v;
    changes_.OnNext(Change{k, v, false});
  }
  bool Remove(const K& k) {
    auto it = map_.find(k);
    if (it == map_.end()) return false;
    Change c{k, it->second, true};
    map_.erase(it);
    changes_.OnNext(c);
    return true;
  }
  bool Contains(const K& k) const { return map_.count(k) > 0; }
  const V* Find(const K& k) const {
    auto it = map_.find(k);
    return it == map_.end() ? nullptr : &it->second;
  }
  const std::map<K, V>& items() const { return map_; }
  size_t size() const { return map_.size(); }
  Stream<Change> Changes() const { return changes_.AsStream(); }
  void Clear() {
    auto keys = map_;
    for (auto& [k, v] : keys) Remove(k);
  }

 private:
  std::map<K, V> map_;
  Subject<Change> changes_;
};

/// Typed publish/subscribe: synchronous delivery in subscription order.
class MessageBroker {
 public:
  template <class T>
  void Publish(const T& msg) {
    if (disposed_) return;
    auto it = subjects_.find(std::type_index(typeid(T)));
    if (it == subjects_.end()) return;
    auto holder = it->second;  // keep alive while delivering
    static_cast<Subject<T>*>(holder.get())->OnNext(msg);
  }
  template <class T>
  Stream<T> Receive() {
    if (disposed_) return Stream<T>();
    auto key = std::type_index(typeid(T));
    auto it = subjects_.find(key);
    if (it == subjects_.end()) {
      auto s = std::make_shared<Subject<T>>();
      it = subjects_.emplace(key, std::shared_ptr<void>(s, s.get())).first;
    }
    return static_cast<Subject<T>*>(it->second.get())->AsStream();
  }
  template <class T>
  [[nodiscard]] Subscription Subscribe(std::function<void(const T&)> f) {
    return Receive<T>().Subscribe(std::move(f));
  }
  /// Drops every subscriber; later publishes and subscriptions do nothing.
  void Dispose() {
    disposed_ = true;
    subjects_.clear();
  }
  bool disposed() const { return disposed_; }

 private:
  std::unordered_map<std::type_index, std::shared_ptr<void>> subjects_;
  bool disposed_ = false;
};

}  // namespace eng
