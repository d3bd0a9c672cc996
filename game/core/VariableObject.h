#pragma once
/// Persisted variables: an authored value holder that loads itself from and saves itself to the preference
/// store under the key its VarKey names ("CurrentStage", "ArenaUnlocked", ...).
#include <functional>
#include <string>

#include "game/core/Enums.h"

/// The preference key of a variable: the enumerator's name.
std::string PreferenceKeyOf(VarKey key);

template <class T>
class VariableObject {
 public:
  VarKey persistenceKey = VarKey::CurrentStage;
  /// Current value; owners read and write it directly.
  T value{};
  /// Taken when the preference store has no usable entry.
  T defaultValue{};
  /// Which stored values are believable. A stored value it rejects (written by something other than the game,
  /// or left over from a broken build) is replaced by `defaultValue` and logged instead of reaching the game.
  std::function<bool(const T&)> accepts;

  VariableObject() = default;
  VariableObject(VarKey key, T defaultVal, std::function<bool(const T&)> acceptsFn = {})
      : persistenceKey(key), value(defaultVal), defaultValue(defaultVal), accepts(std::move(acceptsFn)) {}
  virtual ~VariableObject() = default;

  /// Writes `value` under the key; all callers pass true, which also flushes the store at once.
  virtual void SaveToPreferences(bool saveToDisk) = 0;
  /// Sets `value` from the stored entry, or to `defaultValue` when there is none.
  virtual void LoadFromPreferences() = 0;

  void Save(bool saveToPrefs) { SaveToPreferences(saveToPrefs); }
  void Load() { LoadFromPreferences(); }

  std::string PreferenceKey() const { return PreferenceKeyOf(persistenceKey); }

 protected:
  /// The stored value when it is believable, else `defaultValue` (with a warning).
  T Checked(const T& stored) const;
};

/// Integer entry of the preference store.
class IntVar : public VariableObject<int> {
 public:
  using VariableObject<int>::VariableObject;
  void SaveToPreferences(bool saveToDisk) override;
  void LoadFromPreferences() override;
};

/// Float entry of the preference store; non-finite stored values are never accepted.
class FloatVar : public VariableObject<float> {
 public:
  using VariableObject<float>::VariableObject;
  void SaveToPreferences(bool saveToDisk) override;
  void LoadFromPreferences() override;
};

/// String entry of the preference store.
class StringVar : public VariableObject<std::string> {
 public:
  using VariableObject<std::string>::VariableObject;
  void SaveToPreferences(bool saveToDisk) override;
  void LoadFromPreferences() override;
};

/// An acceptance rule for numbers in [lo, hi].
template <class T>
std::function<bool(const T&)> InRange(T lo, T hi) {
  return [lo, hi](const T& v) { return v >= lo && v <= hi; };
}

extern template class VariableObject<int>;
extern template class VariableObject<float>;
extern template class VariableObject<std::string>;
