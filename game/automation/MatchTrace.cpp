#include "game/automation/MatchTrace.h"

#include <cerrno>
#include <cmath>
#include <cstring>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"

bool MatchTrace::Open(const std::string& path) {
  Close();
  file_ = std::fopen(path.c_str(), "w");
  if (!file_) {
    eng::log::Error("cannot write the trace {}: {}", path, std::strerror(errno));
    return false;
  }
  return true;
}

void MatchTrace::Close() {
  if (file_) std::fclose(file_);
  file_ = nullptr;
}

void MatchTrace::SetKeepInMemory(bool keep) {
  keep_ = keep;
  memory_.clear();
}

void MatchTrace::Emit(const std::string& event, const nlohmann::json& fields) {
  if (!file_ && !keep_) return;
  // Ordered keys so the same run always gives the same bytes.
  nlohmann::ordered_json line;
  const bool haveEngine = eng::Engine::Current() != nullptr;
  // Rounded to microseconds: the trace must compare equal between identical runs, not carry float noise.
  line["t"] = haveEngine ? std::round(double(eng::Time::time()) * 1e6) / 1e6 : 0.0;
  line["frame"] = haveEngine ? eng::Time::frameCount() : 0;
  line["event"] = event;
  if (fields.is_object())
    for (auto it = fields.begin(); it != fields.end(); ++it) line[it.key()] = it.value();
  const std::string text = line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
  if (keep_) memory_ += text;
  if (file_) {
    std::fwrite(text.data(), 1, text.size(), file_);
    std::fflush(file_);
  }
}
