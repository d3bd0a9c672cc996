#pragma once
/// Feeds the match trace with what the engine sees: "scene" {name, index} on every scene load, "pref"
/// {key, type, value} on every preference write and "log" {level, message} for warnings and errors.
#include <string>

#include "engine/core/Event.h"

namespace eng {
class Engine;
}

class TraceHooks {
 public:
  TraceHooks() = default;
  TraceHooks(const TraceHooks&) = delete;
  TraceHooks& operator=(const TraceHooks&) = delete;
  ~TraceHooks();

  /// Starts listening. `dataDir` (the run's data folder) is written as "$DATA" in log messages, so runs
  /// in different folders give the same trace.
  void Attach(eng::Engine& engine, const std::string& dataDir);
  /// Stops listening (also done on destruction).
  void Detach();
  bool attached() const { return attached_; }

  /// `message` with every occurrence of `dataDir` replaced by "$DATA" (unchanged when `dataDir` is empty).
  static std::string Scrub(std::string message, const std::string& dataDir);

 private:
  eng::Subscription sceneSub_;
  int prefListener_ = -1;
  int logListener_ = -1;
  std::string dataDir_;
  bool attached_ = false;
  bool inLog_ = false;  // a log line written while tracing a log line is not traced again
};
