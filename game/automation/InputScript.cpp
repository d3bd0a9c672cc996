/*
 * Turns a JSON script file into queued input, adding a click on a named widget to the entries the
 * engine already plays. LoadFile applies the limits and Validate before it hands anything to the
 * caller's ScriptedInput, so a script that fails them adds nothing. FireClick looks the widget up
 * by name when the entry is played, not when it is loaded, and pushes mouse or touch events at its
 * centre into eng::Input. RegisterTypes must have run on the same ScriptedInput before LoadFile.
 */
#include "game/automation/InputScript.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/input/Input.h"
#include "engine/ui/RectTransform.h"

namespace input_script {

using nlohmann::json;

namespace {

constexpr const char* kClick = "click";

// Keys outside the five listed are refused, so a misspelt "fingr" stops the load instead of
// quietly becoming a mouse click. "finger" may be absent, but 10 or 1.5 throws.
void CheckClick(const json& o, int index) {
  auto w = o.find("widget");
  if (w == o.end()) throw eng::InputScriptError(index, "a click needs \"widget\" (the widget's name)");
  if (!w->is_string() || w->get<std::string>().empty())
    throw eng::InputScriptError(index, "\"widget\" must be a widget's name");
  auto f = o.find("finger");
  if (f != o.end() && (!f->is_number_integer() || f->get<int64_t>() < 0 || f->get<int64_t>() > 9))
    throw eng::InputScriptError(index, "\"finger\" must be a whole number from 0 to 9");
  for (auto it = o.begin(); it != o.end(); ++it) {
    const std::string& k = it.key();
    if (k != "t" && k != "frame" && k != "type" && k != "widget" && k != "finger")
      throw eng::InputScriptError(index, "a click does not take \"" + k + "\"");
  }
}

// Relies on CheckClick having run, as at() throws when "widget" is missing. Without "finger" the
// -1 picks the mouse.
void FireClick(const json& o) { ClickWidget(o.at("widget").get<std::string>(), o.value("finger", -1)); }

}  // namespace

void RegisterTypes(eng::ScriptedInput& scripted) { scripted.RegisterCustomType(kClick, FireClick); }

// Parses with a throwaway ScriptedInput, so the caller's queue stays untouched; the click type has
// to be registered on it as well for the parser to know it.
std::vector<eng::ScriptedInput::Entry> Validate(const json& script) {
  eng::ScriptedInput probe;
  RegisterTypes(probe);
  // The engine's parser checks timing, types and the engine's fields; the game's types are checked here.
  std::vector<eng::ScriptedInput::Entry> entries = probe.Parse(script);
  for (size_t n = 0; n < entries.size(); ++n)
    if (entries[n].customType == kClick) CheckClick(*entries[n].customData, static_cast<int>(n));
  return entries;
}

void LoadFile(eng::ScriptedInput& scripted, const std::string& path) {
  std::error_code ec;
  if (std::filesystem::is_directory(path, ec)) throw eng::InputScriptError(-1, "'" + path + "' is a folder");
  const auto bytes = std::filesystem::file_size(path, ec);
  // A size that cannot be read is no error here; the open below reports a missing file.
  if (!ec && bytes > kMaxFileBytes)
    throw eng::InputScriptError(-1, path + ": the file is larger than " + std::to_string(kMaxFileBytes >> 20) + " MB");
  std::ifstream f(path);
  if (!f) throw eng::InputScriptError(-1, "cannot open '" + path + "'");
  std::stringstream ss;
  ss << f.rdbuf();
  json j;
  std::vector<eng::ScriptedInput::Entry> entries;
  try {
    j = json::parse(ss.str());
    if (j.is_array() && j.size() > kMaxEntries)
      throw eng::InputScriptError(-1, "the script has " + std::to_string(j.size()) + " entries; at most " +
                                          std::to_string(kMaxEntries) + " are played");
    entries = Validate(j);
  } catch (const json::parse_error& e) {
    throw eng::InputScriptError(-1, path + ": not valid JSON: " + e.what());
  } catch (const eng::InputScriptError& e) {
    // The same error with the file named after the entry ("input script entry 3: FILE: what").
    const std::string what = e.what();
    // Cuts at the first ": ", so "input script entry 3: bad key" becomes "FILE: bad key";
    // e.entry() carries the entry number into the new error.
    const size_t colon = what.find(": ");
    throw eng::InputScriptError(e.entry(), path + ": " + (colon == std::string::npos ? what : what.substr(colon + 2)));
  } catch (const json::exception& e) {
    // A number too large for any type (1e400), a field of the wrong type read by the engine's parser.
    throw eng::InputScriptError(-1, path + ": " + e.what());
  }
  // In time order first (a stable sort keeps the script's order among equal times), so every entry is added at
  // the end of the queue: a script written backwards loads as fast as one written forwards.
  std::vector<size_t> order(entries.size());
  for (size_t n = 0; n < order.size(); ++n) order[n] = n;
  // Entries with a frame sort by that number and the rest by their seconds, so frame 120 lands
  // after t 2.5.
  auto key = [&](size_t n) { return entries[n].frame >= 0 ? static_cast<double>(entries[n].frame) : entries[n].time; };
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return key(a) < key(b); });
  json sorted = json::array();
  // Here entries[n] and j[n] stand for the same script entry, so Validate must keep the script's
  // order. Moving out of j works because order holds each index once.
  for (size_t n : order) sorted.push_back(std::move(j[n]));
  scripted.Load(sorted);
}

eng::GameObject* FindWidget(const std::string& name) {
  eng::Engine* engine = eng::Engine::Current();
  if (!engine) return nullptr;
  eng::GameObject* found = nullptr;
  engine->ForEachObject([&](eng::GameObject& g) {
    if (!found && g.name() == name && g.activeInHierarchy() && g.GetComponent<eng::RectTransform>()) found = &g;
  });
  return found;
}

eng::Vec2 WidgetCentre(const eng::GameObject& widget) {
  const auto* rt = widget.GetComponent<eng::RectTransform>();
  return rt ? rt->worldRect().center() : eng::Vec2(0, 0);
}

bool ClickWidget(const eng::GameObject& widget, int finger) {
  eng::Input* in = eng::Input::Instance();
  if (!in) {
    eng::log::Warn("automation: cannot click '{}': no input system", widget.name());
    return false;
  }
  const eng::Vec2 at = WidgetCentre(widget);
  const bool mouse = finger < 0;
  eng::InputEvent move;
  move.kind = eng::InputEvent::MouseMove;
  move.position = at;
  eng::InputEvent down;
  down.kind = mouse ? eng::InputEvent::MouseDown : eng::InputEvent::TouchDown;
  down.id = mouse ? 0 : finger;
  down.position = at;
  eng::InputEvent up = down;
  up.kind = mouse ? eng::InputEvent::MouseUp : eng::InputEvent::TouchUp;
  // The pointer is moved first, so it is already on the widget when the button goes down; a touch
  // carries its own position.
  if (mouse) in->Push(move);
  in->Push(down);
  in->Push(up);
  return true;
}

bool ClickWidget(const std::string& name, int finger) {
  eng::GameObject* w = FindWidget(name);
  if (!w) {
    eng::log::Warn("automation: no active widget named '{}' to click", name);
    return false;
  }
  return ClickWidget(*w, finger);
}

}  // namespace input_script
