#pragma once
/// The match event trace: JSON lines, one object per event ({"t", "frame", "event", ...fields}), written
/// when the program runs with --trace FILE. Emitting costs nothing while no trace is open. Dates and clock
/// times inside text fields ("2026-12-22", "20:01:02") are written as "<date>" and "<time>": the same run
/// must give the same bytes on any day.
#include <cstdio>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <string>

class MatchTrace {
 public:
  /// Starts writing to `path` (truncated). False, with a logged reason, when it cannot be opened.
  static bool Open(const std::string& path);
  /// Flushes and closes the file; later emits are dropped.
  static void Close();
  /// True when a line could not be written to the file (a full disk, /dev/full) since it was opened.
  static bool failed() { return failed_; }
  /// True when an emit has any effect (a file, the in-memory copy or a listener); callers may skip building
  /// their fields otherwise.
  static bool enabled() { return file_ != nullptr || keep_ || !listeners_.empty(); }
  /// Writes one line: "t" (game seconds since start), "frame", "event", then `fields` in key order.
  static void Emit(const std::string& event, const nlohmann::json& fields = nlohmann::json::object());
  /// The lines written so far in this process (kept only while `SetKeepInMemory(true)`; for tests).
  static void SetKeepInMemory(bool keep);
  static const std::string& memory() { return memory_; }
  /// `text` with dates (YYYY-MM-DD) as "<date>" and clock times (HH:MM or HH:MM:SS[.fff]) as "<time>".
  static std::string MaskClock(const std::string& text);
  /// Observers of every emitted event (event name, fields), called whether or not a file is open; the
  /// automation counts finished matches this way. Returns an id for RemoveListener.
  static int AddListener(std::function<void(const std::string&, const nlohmann::json&)> fn);
  static void RemoveListener(int id);

 private:
  static inline std::FILE* file_ = nullptr;
  static inline bool failed_ = false;
  static inline std::string path_;
  static inline bool keep_ = false;
  static inline std::string memory_;
  static inline std::map<int, std::function<void(const std::string&, const nlohmann::json&)>> listeners_;
  static inline int nextListener_ = 1;
};
