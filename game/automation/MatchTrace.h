#pragma once
/// The match event trace: JSON lines, one object per event ({"t", "frame", "event", ...fields}), written
/// when the program runs with --trace FILE. Emitting costs nothing while no trace is open.
#include <cstdio>
#include <nlohmann/json.hpp>
#include <string>

class MatchTrace {
 public:
  /// Starts writing to `path` (truncated). False, with a logged reason, when it cannot be opened.
  static bool Open(const std::string& path);
  /// Flushes and closes the file; later emits are dropped.
  static void Close();
  static bool enabled() { return file_ != nullptr; }
  /// Writes one line: "t" (game seconds since start), "frame", "event", then `fields` in key order.
  static void Emit(const std::string& event, const nlohmann::json& fields = nlohmann::json::object());
  /// The lines written so far in this process (kept only while `SetKeepInMemory(true)`; for tests).
  static void SetKeepInMemory(bool keep);
  static const std::string& memory() { return memory_; }

 private:
  static inline std::FILE* file_ = nullptr;
  static inline bool keep_ = false;
  static inline std::string memory_;
};
