#pragma once
/// Values made from a key and kept while they are in use: the ones asked for in the current generation and in the
/// one before it. A scene built again from the same data (the next match on a layout) finds what the last build
/// made; data left unused for a whole generation is let go, so the cache holds at most two builds' worth.
#include <cstddef>
#include <cstdint>
#include <map>
#include <utility>

namespace eng {

/// `Key` must be ordered (operator<) and hold everything the made value depends on.
template <class Key, class Value>
class GenerationCache {
 public:
  /// The value of `key`, made by `make()` when neither this generation nor the last one has it.
  template <class Make>
  const Value& GetOrMake(const Key& key, Make&& make) {
    if (auto it = current_.find(key); it != current_.end()) {
      ++hits_;
      return it->second;
    }
    if (auto it = previous_.find(key); it != previous_.end()) {
      ++hits_;
      auto node = previous_.extract(it);
      return current_.insert(std::move(node)).position->second;
    }
    return current_.emplace(key, make()).first->second;
  }
  /// Starts a generation: what the last one made but this one has not asked for yet is dropped at the next call.
  void NextGeneration() {
    previous_ = std::move(current_);
    current_.clear();
  }
  void Clear() {
    current_.clear();
    previous_.clear();
  }
  size_t size() const { return current_.size() + previous_.size(); }
  uint64_t hits() const { return hits_; }

 private:
  std::map<Key, Value> current_, previous_;
  uint64_t hits_ = 0;
};

}  // namespace eng
