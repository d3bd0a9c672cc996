#pragma once
/// Weak handles to engine objects: they read as empty once the object is destroyed, never dangle.
#include <memory>

namespace eng {

/// A weak handle to a GameObject or a Component (or anything shared-owned that derives from
/// std::enable_shared_from_this). Empty after the object is destroyed.
template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}
  Ref(T* t) { Reset(t); }
  template <class U, class = std::enable_if_t<std::is_base_of_v<T, U>>>
  Ref(const Ref<U>& other) : ptr_(other.weak()) {}

  void Reset(T* t = nullptr) {
    if (!t) {
      ptr_.reset();
      return;
    }
    auto base = t->weak_from_this().lock();
    ptr_ = base ? std::weak_ptr<T>(std::shared_ptr<T>(base, t)) : std::weak_ptr<T>();
  }
  /// The object, or nullptr when it is gone.
  T* get() const {
    auto s = ptr_.lock();
    return s ? s.get() : nullptr;
  }
  T* operator->() const { return get(); }
  T& operator*() const { return *get(); }
  explicit operator bool() const { return !ptr_.expired(); }
  bool alive() const { return !ptr_.expired(); }
  bool operator==(const Ref& o) const { return get() == o.get(); }
  bool operator==(const T* o) const { return get() == o; }
  const std::weak_ptr<T>& weak() const { return ptr_; }

 private:
  std::weak_ptr<T> ptr_;
};

}  // namespace eng
