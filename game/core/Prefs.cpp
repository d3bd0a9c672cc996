/*
 * Forwards each call to the engine's preference store, fixing the defaults for absent keys and
 * encoding booleans as integers. HoldsNonInt is the exception: it infers an entry's type from how
 * integer reads behave.
 */
#include "game/core/Prefs.h"

#include <limits>

#include "engine/platform/PlayerPrefs.h"

void Prefs::SetBool(const std::string& key, bool value) { eng::PlayerPrefs::SetInt(key, value ? 1 : 0); }

bool Prefs::GetBool(const std::string& key) { return eng::PlayerPrefs::GetInt(key, 0) == 1; }

void Prefs::SetInt(const std::string& key, int value) { eng::PlayerPrefs::SetInt(key, value); }

int Prefs::GetInt(const std::string& key) { return eng::PlayerPrefs::GetInt(key, 0); }

void Prefs::SetFloat(const std::string& key, float value) { eng::PlayerPrefs::SetFloat(key, value); }

float Prefs::GetFloat(const std::string& key) { return eng::PlayerPrefs::GetFloat(key, 0.0f); }

void Prefs::SetString(const std::string& key, const std::string& value) { eng::PlayerPrefs::SetString(key, value); }

std::string Prefs::GetString(const std::string& key) { return eng::PlayerPrefs::GetString(key, ""); }

bool Prefs::HasKey(const std::string& key) { return eng::PlayerPrefs::HasKey(key); }

void Prefs::DeleteKey(const std::string& key) { eng::PlayerPrefs::DeleteKey(key); }

void Prefs::DeleteAll() { eng::PlayerPrefs::DeleteAll(); }

bool Prefs::HoldsNonInt(const std::string& key) {
  // An absent key would also give both defaults back and pass for a non-integer.
  if (!eng::PlayerPrefs::HasKey(key)) return false;
  // An integer entry reads back the same whatever the default; any other entry gives the default back.
  constexpr int lo = std::numeric_limits<int>::min();
  constexpr int hi = std::numeric_limits<int>::max();
  // Two different defaults are needed because a stored integer may equal one of them: a stored
  // minimum passes the first test but fails the second, and 7 fails at once.
  return eng::PlayerPrefs::GetInt(key, lo) == lo && eng::PlayerPrefs::GetInt(key, hi) == hi;
}
