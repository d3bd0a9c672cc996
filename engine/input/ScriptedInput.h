#pragma once
/// A timeline of input events pushed into Input when their time (or frame) comes; drives tests and automation.
#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/input/Input.h"

namespace eng {

/// A script that cannot be read; the message names the entry index.
class InputScriptError : public std::runtime_error {
 public:
  InputScriptError(int entry, const std::string& msg);
  int entry() const { return entry_; }

 private:
  int entry_;
};

class ScriptedInput : public EngineSystem {
 public:
  /// Which clock entry times are read against.
  enum class Clock { GameTime, UnscaledTime };
  /// Custom entry types (e.g. a "click" on a named widget) are handed their JSON when due.
  using CustomHandler = std::function<void(const nlohmann::json&)>;

  struct Entry {
    double time = 0;     // seconds on the clock, when frame < 0
    int64_t frame = -1;  // engine frame number, when >= 0
    InputEvent event;
    bool normalized = false;  // position in 0..1 of the screen
    std::string customType;   // non-empty for a custom entry
    std::shared_ptr<nlohmann::json> customData;
  };

  /// Pushes into `target`, or into Input::Instance() at each frame when null.
  explicit ScriptedInput(Input* target = nullptr);
  ~ScriptedInput() override;

  void BeginFrame() override;
  /// Before Input, so due events apply in the same frame.
  int order() const override { return -200; }

  void SetClock(Clock c) { clock_ = c; }
  void RegisterCustomType(const std::string& type, CustomHandler handler);

  void Add(double time, const InputEvent& e, bool normalized = false);
  void AddAtFrame(int64_t frame, const InputEvent& e, bool normalized = false);
  /// Appends the entries of a JSON list; throws InputScriptError and adds nothing when any entry is bad.
  void Load(const nlohmann::json& script);
  void LoadText(const std::string& jsonText);
  void LoadFile(const std::string& path);
  /// Parses a list without adding it (the types registered so far count as known).
  std::vector<Entry> Parse(const nlohmann::json& script) const;

  bool finished() const { return remaining() == 0; }
  size_t remaining() const { return (timed_.size() - nextTimed_) + (framed_.size() - nextFramed_); }
  void Clear();

 private:
  void Insert(Entry e);
  void Fire(const Entry& e, Input* in);

  // Each list is kept sorted by its key (stable, so equal times keep their script order).
  std::vector<Entry> timed_, framed_;
  size_t nextTimed_ = 0, nextFramed_ = 0;
  Input* target_;
  Clock clock_ = Clock::GameTime;
  std::map<std::string, CustomHandler> custom_;
};

}  // namespace eng
