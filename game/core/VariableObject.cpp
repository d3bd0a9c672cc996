/*
 * Moves typed variables between memory and the preference store under a key derived from their
 * VarKey. Saving writes `value` as it is; loading passes the stored entry through Checked, which
 * swaps an unacceptable one for the default.
 */
#include "game/core/VariableObject.h"

#include <cmath>

#include "engine/core/Log.h"
#include "engine/platform/PlayerPrefs.h"

// A key without a name gets its number instead, so 42 would become "VarKey42".
std::string PreferenceKeyOf(VarKey key) {
  std::string_view name = EnumName(key);
  return name == "?" ? "VarKey" + std::to_string(static_cast<int>(key)) : std::string(name);
}

namespace {
std::string Shown(int v) { return std::to_string(v); }
std::string Shown(float v) { return fmt::format("{}", v); }
std::string Shown(const std::string& v) { return "\"" + v + "\""; }
}  // namespace

template <class T>
T VariableObject<T>::Checked(const T& stored) const {
  // An empty `accepts` means that every value passes; calling it without this test would throw
  // std::bad_function_call.
  if (!accepts || accepts(stored)) return stored;
  eng::log::Warn("VariableObject: stored \"{}\" = {} is not a value the game writes; using {}", PreferenceKey(),
                 Shown(stored), Shown(defaultValue));
  return defaultValue;
}

// Checked is defined only in this source file, so these instantiations supply the code that the
// header's extern declarations promise.
template class VariableObject<int>;
template class VariableObject<float>;
template class VariableObject<std::string>;

void IntVar::SaveToPreferences(bool saveToDisk) {
  eng::PlayerPrefs::SetInt(PreferenceKey(), value);
  if (saveToDisk) eng::PlayerPrefs::Save();
}

void IntVar::LoadFromPreferences() { value = Checked(eng::PlayerPrefs::GetInt(PreferenceKey(), defaultValue)); }

void FloatVar::SaveToPreferences(bool saveToDisk) {
  eng::PlayerPrefs::SetFloat(PreferenceKey(), value);
  if (saveToDisk) eng::PlayerPrefs::Save();
}

void FloatVar::LoadFromPreferences() {
  float stored = eng::PlayerPrefs::GetFloat(PreferenceKey(), defaultValue);
  // Has to come before Checked, because a variable without an acceptance rule would let NaN or
  // infinity through.
  if (!std::isfinite(stored)) {
    eng::log::Warn("VariableObject: stored \"{}\" = {} is not a number; using {}", PreferenceKey(), stored,
                   defaultValue);
    stored = defaultValue;
  }
  value = Checked(stored);
}

void StringVar::SaveToPreferences(bool saveToDisk) {
  eng::PlayerPrefs::SetString(PreferenceKey(), value);
  if (saveToDisk) eng::PlayerPrefs::Save();
}

void StringVar::LoadFromPreferences() { value = Checked(eng::PlayerPrefs::GetString(PreferenceKey(), defaultValue)); }
