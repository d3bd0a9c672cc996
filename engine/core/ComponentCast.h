#pragma once
/// dynamic_cast for components, remembered per dynamic type. Whether a component of a given type is a T, and
/// where its T part sits, never changes, so each thread asks the language once per (T, type) and then only
/// compares the type. Components use no virtual inheritance, so a base part sits at the same place in every
/// object of a type (also while a derived part is being built or torn down).
#include <cstddef>
#include <limits>
#include <typeinfo>
#include <unordered_map>

#include "engine/core/Component.h"

namespace eng {

template <class T>
T* ComponentCast(Component* c) {
  if (!c) return nullptr;
  constexpr std::ptrdiff_t kNotA = std::numeric_limits<std::ptrdiff_t>::min();
  struct Memo {
    const std::type_info* lastType = nullptr;
    std::ptrdiff_t lastOffset = kNotA;
    std::unordered_map<const std::type_info*, std::ptrdiff_t> offsets;
  };
  thread_local Memo memo;
  // Two records of one type (from two libraries) only make two entries with the same answer.
  const std::type_info* type = &typeid(*c);
  if (type != memo.lastType) {
    auto it = memo.offsets.find(type);
    if (it == memo.offsets.end()) {
      T* t = dynamic_cast<T*>(c);
      const std::ptrdiff_t offset = t ? reinterpret_cast<const char*>(t) - reinterpret_cast<const char*>(c) : kNotA;
      it = memo.offsets.emplace(type, offset).first;
    }
    memo.lastType = type;
    memo.lastOffset = it->second;
  }
  if (memo.lastOffset == kNotA) return nullptr;
  return reinterpret_cast<T*>(reinterpret_cast<char*>(c) + memo.lastOffset);
}

template <class T>
const T* ComponentCast(const Component* c) {
  return ComponentCast<T>(const_cast<Component*>(c));
}

}  // namespace eng
