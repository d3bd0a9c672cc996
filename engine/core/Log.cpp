/*
 * Sends each message to spdlog's default logger, then to the registered listeners whose minimum
 * level it reaches. Init builds that logger from a stderr sink and an optional file sink;
 * listeners sit in a separate map and do not depend on Init.
 */
#include "engine/core/Log.h"

#include <spdlog/sinks/basic_file_sink.h>
#include <spdlog/sinks/stdout_color_sinks.h>

#include <map>
#include <mutex>

namespace eng::log {
namespace {
struct Listener {
  Level min;
  std::function<void(Level, const std::string&)> fn;
};
std::map<int, Listener>& Listeners() {
  static std::map<int, Listener> l;
  return l;
}
int nextId = 1;
bool inListener = false;
}  // namespace

void Init(const std::string& filePath, bool quiet) {
  std::vector<spdlog::sink_ptr> sinks;
  auto console = std::make_shared<spdlog::sinks::stderr_color_sink_mt>();
  console->set_level(quiet ? spdlog::level::warn : spdlog::level::info);
  sinks.push_back(console);
  if (!filePath.empty()) {
    try {
      auto file = std::make_shared<spdlog::sinks::basic_file_sink_mt>(filePath, true);
      file->set_level(spdlog::level::debug);
      sinks.push_back(file);
    } catch (const std::exception& e) {
      // The new logger is not built yet, so the warning goes straight to the console sink and
      // setup continues without the file.
      console->log(
          spdlog::details::log_msg("log", spdlog::level::warn, std::string("log file not opened: ") + e.what()));
    }
  }
  auto logger = std::make_shared<spdlog::logger>("log", sinks.begin(), sinks.end());
  // The logger passes debug and up, so each sink's own level decides: a debug line reaches the
  // file but not the console.
  logger->set_level(spdlog::level::debug);
  logger->set_pattern("[%H:%M:%S.%e] [%^%l%$] %v");
  logger->flush_on(spdlog::level::warn);
  spdlog::set_default_logger(logger);
}

void Write(Level level, const std::string& msg) {
  switch (level) {
    case Level::Debug: spdlog::debug(msg); break;
    case Level::Info: spdlog::info(msg); break;
    case Level::Warning: spdlog::warn(msg); break;
    case Level::Error: spdlog::error(msg); break;
  }
  // A message written from inside a listener still reaches the sinks but no listener, which
  // prevents endless recursion.
  if (inListener || Listeners().empty()) return;
  inListener = true;
  // A listener may add or remove listeners; the copy keeps this loop's iterators valid.
  auto copy = Listeners();
  for (auto& [id, l] : copy)
    if (level >= l.min) l.fn(level, msg);
  inListener = false;
}

int AddListener(Level min, std::function<void(Level, const std::string&)> fn) {
  int id = nextId++;
  Listeners()[id] = Listener{min, std::move(fn)};
  return id;
}

void RemoveListener(int id) { Listeners().erase(id); }

}  // namespace eng::log
