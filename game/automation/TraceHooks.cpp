/*
 * Registers three listeners, for scene loads, preference writes and log messages from Warning up,
 * and turns what they receive into MatchTrace::Emit calls. Attach and Detach work as a pair around
 * attached_: Detach does nothing unless attached, so it can run from the destructor and at the
 * start of Attach.
 */
#include "game/automation/TraceHooks.h"

#include <cstdlib>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/platform/PlayerPrefs.h"
#include "game/core/MatchTrace.h"

namespace {

const char* TypeName(eng::PlayerPrefs::Type t) {
  switch (t) {
    case eng::PlayerPrefs::Type::Int:
      return "Int";
    case eng::PlayerPrefs::Type::Float:
      return "Float";
    case eng::PlayerPrefs::Type::String:
      return "String";
  }
  return "String";
}

const char* LevelName(eng::log::Level l) {
  switch (l) {
    case eng::log::Level::Debug:
      return "Debug";
    case eng::log::Level::Info:
      return "Info";
    case eng::log::Level::Warning:
      return "Warning";
    case eng::log::Level::Error:
      return "Error";
  }
  return "Error";
}

// Numbers are traced as numbers; text that does not read back whole stays text rather than being lost.
nlohmann::json PrefValue(eng::PlayerPrefs::Type t, const std::string& text) {
  if (t == eng::PlayerPrefs::Type::String) return text;
  char* end = nullptr;
  if (t == eng::PlayerPrefs::Type::Int) {
    long long v = std::strtoll(text.c_str(), &end, 10);
    // The whole text must be consumed: "42" is traced as the number 42, while "42x" stops at the x
    // and falls through to the text.
    if (end && *end == '\0' && !text.empty()) return v;
  } else {
    double v = std::strtod(text.c_str(), &end);
    if (end && *end == '\0' && !text.empty()) return v;
  }
  return text;
}

}  // namespace

TraceHooks::~TraceHooks() { Detach(); }

std::string TraceHooks::Scrub(std::string message, const std::string& dataDir) {
  if (dataDir.empty()) return message;
  // Resumes five characters on, the length of "$DATA", so a folder name that occurs inside the
  // replacement, such as "DATA", is not replaced again without end.
  for (size_t at = message.find(dataDir); at != std::string::npos; at = message.find(dataDir, at + 5))
    message.replace(at, dataDir.size(), "$DATA");
  return message;
}

void TraceHooks::Attach(eng::Engine& engine, const std::string& dataDir) {
  // Without this a second Attach would overwrite the old listener ids and leave those listeners
  // tracing each event twice.
  Detach();
  dataDir_ = dataDir;
  sceneSub_ = engine.sceneLoaded.Subscribe([](eng::Scene& s) {
    MatchTrace::Emit("scene", {{"name", s.name()}, {"index", s.buildIndex()}});
  });
  prefListener_ = eng::PlayerPrefs::AddWriteListener(
      [](const std::string& key, eng::PlayerPrefs::Type type, const std::string& value) {
        nlohmann::json f = nlohmann::json::object();
        f["key"] = key;
        f["type"] = TypeName(type);
        f["value"] = PrefValue(type, value);
        MatchTrace::Emit("pref", f);
      });
  // The lambda holds this, so the listener has to be removed before the object goes; the
  // destructor's Detach does that.
  logListener_ = eng::log::AddListener(eng::log::Level::Warning, [this](eng::log::Level level, const std::string& msg) {
    if (inLog_) return;
    inLog_ = true;
    MatchTrace::Emit("log", {{"level", LevelName(level)}, {"message", Scrub(msg, dataDir_)}});
    inLog_ = false;
  });
  attached_ = true;
}

void TraceHooks::Detach() {
  if (!attached_) return;
  sceneSub_.Dispose();
  eng::PlayerPrefs::RemoveWriteListener(prefListener_);
  eng::log::RemoveListener(logListener_);
  prefListener_ = logListener_ = -1;
  attached_ = false;
}
