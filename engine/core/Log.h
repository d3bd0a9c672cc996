#pragma once
/// Engine log on spdlog, with listeners (the event trace records warnings and errors).
#include <spdlog/spdlog.h>

#include <functional>
#include <string>

namespace eng::log {

enum class Level { Debug, Info, Warning, Error };

/// Sets up the console sink and, when `filePath` is not empty, a file sink.
void Init(const std::string& filePath = "", bool quiet = false);
void Write(Level level, const std::string& msg);
/// Called for every line at or above `min`; returns an id for RemoveListener.
int AddListener(Level min, std::function<void(Level, const std::string&)> fn);
void RemoveListener(int id);

template <class... A>
void Debug(fmt::format_string<A...> f, A&&... a) {
  Write(Level::Debug, fmt::format(f, std::forward<A>(a)...));
}
template <class... A>
void Info(fmt::format_string<A...> f, A&&... a) {
  Write(Level::Info, fmt::format(f, std::forward<A>(a)...));
}
template <class... A>
void Warn(fmt::format_string<A...> f, A&&... a) {
  Write(Level::Warning, fmt::format(f, std::forward<A>(a)...));
}
template <class... A>
void Error(fmt::format_string<A...> f, A&&... a) {
  Write(Level::Error, fmt::format(f, std::forward<A>(a)...));
}

}  // namespace eng::log
