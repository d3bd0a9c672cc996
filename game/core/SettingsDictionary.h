#pragma once
/// A string-keyed dictionary of tuning values whose reads are strict: a key the authored asset lacks is a
/// fault of the asset and fails with a message naming the dictionary and the key.
#include <map>
#include <string>

#include "engine/platform/Content.h"

/// Raised when a setting is looked up under a key its dictionary does not hold.
class MissingSettingError : public eng::ContentError {
 public:
  using eng::ContentError::ContentError;
};

template <class V>
class SettingsDictionary {
 public:
  SettingsDictionary() = default;
  /// `source` and `name` only serve messages: "settings.json: debugFloatSettings."Key": ...".
  SettingsDictionary(std::string source, std::string name) : source_(std::move(source)), name_(std::move(name)) {}

  /// The value under `key`; throws MissingSettingError when there is none.
  const V& operator[](const std::string& key) const { return at(key); }
  /// Writable access to an existing entry (lasts for this process, never saved).
  V& operator[](const std::string& key) { return const_cast<V&>(at(key)); }
  const V& at(const std::string& key) const {
    auto it = values_.find(key);
    if (it == values_.end())
      throw MissingSettingError(source_ + ": " + name_ + ".\"" + key + "\": no such setting in the asset");
    return it->second;
  }
  /// Adds or replaces an entry for the rest of the process (the debug menu and the experiments do this).
  void Set(const std::string& key, const V& value) { values_[key] = value; }
  bool Contains(const std::string& key) const { return values_.count(key) > 0; }
  const V* Find(const std::string& key) const {
    auto it = values_.find(key);
    return it == values_.end() ? nullptr : &it->second;
  }
  size_t size() const { return values_.size(); }
  const std::map<std::string, V>& items() const { return values_; }
  const std::string& name() const { return name_; }

 private:
  std::map<std::string, V> values_;
  std::string source_ = "settings";
  std::string name_ = "dictionary";
};

/// Numbers by key.
using FloatSettings = SettingsDictionary<float>;
/// Switches by key.
using BoolSettings = SettingsDictionary<bool>;
