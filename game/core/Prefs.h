#pragma once
/// A thin wrapper over the preference store with no state and no key prefix: booleans are stored as the integers 1
/// and 0, everything else passes through unchanged. Nothing here forces a save (every write of the store already
/// reaches the disk).
#include <string>

class Prefs {
 public:
  /// Stores 1 for true and 0 for false.
  static void SetBool(const std::string& key, bool value);
  /// True only when the stored integer is exactly 1 (an absent key, 0 or 2 read false).
  static bool GetBool(const std::string& key);
  static void SetInt(const std::string& key, int value);
  /// The stored integer, 0 when absent.
  static int GetInt(const std::string& key);
  static void SetFloat(const std::string& key, float value);
  /// The stored number, 0 when absent.
  static float GetFloat(const std::string& key);
  static void SetString(const std::string& key, const std::string& value);
  /// The stored text, empty when absent.
  static std::string GetString(const std::string& key);
  static bool HasKey(const std::string& key);
  static void DeleteKey(const std::string& key);
  static void DeleteAll();

  /// True when `key` holds something that is not an integer (a text or a number with a fraction written by an
  /// older build, say): the integer reads then fall back to 0.
  static bool HoldsNonInt(const std::string& key);
};
