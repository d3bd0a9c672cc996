#pragma once
/// Persistent typed key-value preferences in SQLite: every set reaches the database at once.
#include <functional>
#include <memory>
#include <string>

namespace eng {

/// Static facade over the open preference store (like the platform's own preference API).
/// Main thread only.
/// Reading a key under another type than it was written with returns the default.
class PlayerPrefs {
 public:
  enum class Type { Int, Float, String };

  /// Opens (or creates) the store at `path`; a store that cannot be opened or is corrupt is moved
  /// aside (logged with both file names) and a fresh one is used. Returns false only when even a
  /// fresh store cannot be made (then values live in memory for this process).
  static bool Open(const std::string& path);
  /// Closes the store (values stay on disk).
  static void Close();
  static bool isOpen();
  static const std::string& path();

  static bool HasKey(const std::string& key);
  static int GetInt(const std::string& key, int defaultValue = 0);
  static float GetFloat(const std::string& key, float defaultValue = 0.0f);
  static std::string GetString(const std::string& key, const std::string& defaultValue = "");
  static void SetInt(const std::string& key, int value);
  static void SetFloat(const std::string& key, float value);
  static void SetString(const std::string& key, const std::string& value);
  static void DeleteKey(const std::string& key);
  static void DeleteAll();
  /// Makes sure everything set so far is on disk.
  static void Save();

  /// Observer of every write: (key, type, value as text). The event trace uses it.
  static int AddWriteListener(std::function<void(const std::string&, Type, const std::string&)> fn);
  static void RemoveWriteListener(int id);
};

}  // namespace eng
