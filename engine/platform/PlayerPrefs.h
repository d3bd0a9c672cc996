#pragma once
/// Persistent typed key-value preferences in SQLite: every set reaches the database at once.
#include <cstddef>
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

  /// How the store reaches its file.
  enum class Mode {
    Closed,    // nothing opened: values live in memory
    Disk,      // every set is committed to the file at once
    Retrying,  // the file cannot be written now (full disk, I/O error, read-only, locked): sets are kept and
               // written when the file takes them again
    ReadOnly,  // another copy of the program uses the store: its values are read, nothing is written
    Memory,    // the file could not even be read: it is left untouched and values live in memory
  };

  /// Opens (or creates) the store at `path`. Only a truly damaged store (not a database, or failing its
  /// integrity check) is moved aside (logged with both file names) and replaced by a fresh one; a store that
  /// cannot be written for now (full disk, I/O, permission, read-only, locked) is kept as it is, its values are
  /// read when they can be, and this run's sets wait in memory to be written later. A store in use by another
  /// copy of the program is opened read-only. Returns true when the stored values could be read (or a fresh
  /// store was made).
  static bool Open(const std::string& path);
  /// Closes the store (values stay on disk); kept sets are tried once more first.
  static void Close();
  /// True when the values come from a store file (also read-only, or waiting to write).
  static bool isOpen();
  static Mode mode();
  static const std::string& path();
  /// Sets made while the file could not take them, waiting to be written.
  static size_t pendingWrites();
  /// Tries the waiting writes again when the last try is long enough ago (the run loop calls it every frame;
  /// it never waits for the file).
  static void Tick();

  static bool HasKey(const std::string& key);
  static int GetInt(const std::string& key, int defaultValue = 0);
  static float GetFloat(const std::string& key, float defaultValue = 0.0f);
  static std::string GetString(const std::string& key, const std::string& defaultValue = "");
  static void SetInt(const std::string& key, int value);
  static void SetFloat(const std::string& key, float value);
  static void SetString(const std::string& key, const std::string& value);
  /// Adds `delta` to the integer under `key` (0 when absent), saturating at the int range instead of
  /// overflowing, stores and returns the sum.
  static int AddInt(const std::string& key, int delta);
  static void DeleteKey(const std::string& key);
  static void DeleteAll();
  /// Makes sure everything set so far is on disk (tries waiting writes at once).
  static void Save();

  /// Observer of every write: (key, type, value as text). The event trace uses it.
  static int AddWriteListener(std::function<void(const std::string&, Type, const std::string&)> fn);
  static void RemoveWriteListener(int id);
};

}  // namespace eng
