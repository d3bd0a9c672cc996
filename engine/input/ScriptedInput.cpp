/*
 * Turns a JSON list of timed entries, or events added from code, into input for an Input system.
 * Loading passes from LoadFile through LoadText and Load to Parse, and the parsed entries go to
 * Insert. Pending work sits in two sorted lists, one keyed by frame number and one by seconds,
 * each with a cursor that separates fired entries from waiting ones. BeginFrame advances the
 * cursors and hands due entries to Fire, which either pushes an InputEvent or calls a custom
 * handler. Custom types must be registered before a script using them is parsed.
 */
#include "engine/input/ScriptedInput.h"

#include <algorithm>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "engine/core/Log.h"

namespace eng {

using nlohmann::json;

// `entry` is the zero-based position in the script list and becomes part of the message; a
// negative value marks a problem with the script as a whole, such as a file that cannot be opened.
InputScriptError::InputScriptError(int entry, const std::string& msg)
    : std::runtime_error(entry >= 0 ? "input script entry " + std::to_string(entry) + ": " + msg
                                    : "input script: " + msg),
      entry_(entry) {}

// A null target is allowed: BeginFrame then looks up Input::Instance() on each call. The target is
// not deleted here, so it has to outlive its use.
ScriptedInput::ScriptedInput(Input* target) : target_(target) {}
ScriptedInput::~ScriptedInput() = default;

// Registering a name again replaces its handler, also for entries already loaded, because Fire
// looks the handler up by name when the entry is due.
void ScriptedInput::RegisterCustomType(const std::string& type, CustomHandler handler) {
  custom_[type] = std::move(handler);
}

// Keeps the chosen list sorted by searching only from its cursor onward, so fired entries are
// never disturbed. An entry whose time has already passed lands at or after the cursor and fires
// on the next BeginFrame. With pending times 1, 2, 2, 3, a new 2 goes just before the 3.
void ScriptedInput::Insert(Entry e) {
  auto& list = e.frame >= 0 ? framed_ : timed_;
  size_t from = e.frame >= 0 ? nextFramed_ : nextTimed_;
  auto key = [](const Entry& x) { return x.frame >= 0 ? static_cast<double>(x.frame) : x.time; };
  // After every entry with the same key, so script order is kept.
  auto it = std::upper_bound(list.begin() + static_cast<std::ptrdiff_t>(from), list.end(), key(e),
                             [&](double k, const Entry& x) { return k < key(x); });
  list.insert(it, std::move(e));
}

void ScriptedInput::Add(double time, const InputEvent& e, bool normalized) {
  Entry en;
  en.time = time;
  en.event = e;
  en.normalized = normalized;
  Insert(std::move(en));
}

void ScriptedInput::AddAtFrame(int64_t frame, const InputEvent& e, bool normalized) {
  Entry en;
  // A negative frame would make Insert treat the entry as a timed one, so it is raised to 0.
  en.frame = std::max<int64_t>(frame, 0);
  en.event = e;
  en.normalized = normalized;
  Insert(std::move(en));
}

void ScriptedInput::Clear() {
  timed_.clear();
  framed_.clear();
  // The cursors must be reset along with the lists, since Insert starts its search at the cursor
  // and would begin past the end of an emptied list. Custom handlers stay registered.
  nextTimed_ = nextFramed_ = 0;
}

namespace {

struct TypeInfo {
  const char* name;
  InputEvent::Kind kind;
};

const TypeInfo kTypes[] = {
    {"touch_down", InputEvent::TouchDown},
    {"touch_move", InputEvent::TouchMove},
    {"touch_up", InputEvent::TouchUp},
    {"mouse_down", InputEvent::MouseDown},
    {"mouse_move", InputEvent::MouseMove},
    {"mouse_up", InputEvent::MouseUp},
    {"key_down", InputEvent::KeyDown},
    {"key_up", InputEvent::KeyUp},
    {"axis", InputEvent::ControllerAxis},
    {"button_down", InputEvent::ControllerButtonDown},
    {"button_up", InputEvent::ControllerButtonUp},
    {"controller_added", InputEvent::ControllerAdded},
    {"controller_removed", InputEvent::ControllerRemoved},
    {"text", InputEvent::TextInput},
};

// The position of a name is the index it yields, so the order must match ControllerAxis, and the
// length must cover Input::kAxes.
const char* kAxisNames[] = {"LeftX", "LeftY", "RightX", "RightY", "TriggerLeft", "TriggerRight"};
// Ordered like ControllerButton. Only 15 names exist while ControllerButton::Count is 21, so Parse
// passes this array's own size as the limit and button indices 15 to 20 are rejected.
const char* kButtonNames[] = {"South",         "East",   "West",      "North",      "Back",
                              "Guide",         "Start",  "LeftStick", "RightStick", "LeftShoulder",
                              "RightShoulder", "DpadUp", "DpadDown",  "DpadLeft",   "DpadRight"};

// The fallback covers only an absent field; one that is present with the wrong type still throws.
// `index` is the entry's position, used for the error message.
double Number(const json& o, const char* field, int index, double fallback, bool required = false) {
  auto it = o.find(field);
  if (it == o.end()) {
    if (required) throw InputScriptError(index, std::string("missing \"") + field + "\"");
    return fallback;
  }
  if (!it->is_number()) throw InputScriptError(index, std::string("\"") + field + "\" must be a number");
  double v = it->get<double>();
  if (!std::isfinite(v)) throw InputScriptError(index, std::string("\"") + field + "\" is not finite");
  return v;
}

// An index given as a number or as one of `names`.
int IndexField(const json& o, const char* field, int index, const char* const* names, int count) {
  auto it = o.find(field);
  if (it == o.end()) throw InputScriptError(index, std::string("missing \"") + field + "\"");
  if (it->is_number_integer()) {
    int v = it->get<int>();
    if (v < 0 || v >= count) throw InputScriptError(index, std::string("\"") + field + "\" out of range");
    return v;
  }
  if (it->is_string()) {
    for (int i = 0; i < count; ++i)
      if (it->get<std::string>() == names[i]) return i;
    throw InputScriptError(index, std::string("unknown ") + field + " '" + it->get<std::string>() + "'");
  }
  throw InputScriptError(index, std::string("\"") + field + "\" must be an index or a name");
}

}  // namespace

// Builds the whole result before anything is queued, so a script with one bad entry throws and
// leaves the lists as they were.
std::vector<ScriptedInput::Entry> ScriptedInput::Parse(const json& script) const {
  if (!script.is_array()) throw InputScriptError(-1, "the script must be a JSON list of entries");
  std::vector<Entry> out;
  for (size_t n = 0; n < script.size(); ++n) {
    const json& o = script[n];
    int index = static_cast<int>(n);
    if (!o.is_object()) throw InputScriptError(index, "an entry must be an object");
    Entry e;
    bool hasT = o.contains("t"), hasFrame = o.contains("frame");
    // Equal flags mean both fields or neither, and both cases are rejected.
    if (hasT == hasFrame) throw InputScriptError(index, "give exactly one of \"t\" (seconds) or \"frame\"");
    if (hasT) {
      e.time = Number(o, "t", index, 0);
      if (e.time < 0) throw InputScriptError(index, "\"t\" must not be negative");
    } else {
      if (!o["frame"].is_number_integer() || o["frame"].get<int64_t>() < 0)
        throw InputScriptError(index, "\"frame\" must be a whole number >= 0");
      e.frame = o["frame"].get<int64_t>();
    }
    auto typeIt = o.find("type");
    if (typeIt == o.end() || !typeIt->is_string()) throw InputScriptError(index, "missing \"type\"");
    std::string type = typeIt->get<std::string>();
    // Custom types are tested first, so a custom name that matches a built-in one takes over. The
    // handler later receives a copy of the whole object; apart from the timing and type, its
    // fields are not checked here.
    if (custom_.count(type)) {
      e.customType = type;
      e.customData = std::make_shared<json>(o);
      out.push_back(std::move(e));
      continue;
    }
    const TypeInfo* info = nullptr;
    for (const auto& t : kTypes)
      if (type == t.name) info = &t;
    if (!info) throw InputScriptError(index, "unknown input type '" + type + "'");

    InputEvent& ev = e.event;
    ev.kind = info->kind;
    e.normalized = o.value("normalized", false);
    switch (ev.kind) {
      case InputEvent::TouchDown:
      case InputEvent::TouchMove:
      case InputEvent::TouchUp:
      case InputEvent::MouseDown:
      case InputEvent::MouseMove:
      case InputEvent::MouseUp: {
        bool touch =
            ev.kind == InputEvent::TouchDown || ev.kind == InputEvent::TouchMove || ev.kind == InputEvent::TouchUp;
        bool positionOptional = ev.kind == InputEvent::TouchUp || ev.kind == InputEvent::MouseUp;
        // Either coordinate counts as giving a position, after which both are required: an entry
        // with only "x" fails on the missing "y". Only touch_up and mouse_up may omit both, and
        // Input then keeps the last position.
        ev.hasPosition = o.contains("x") || o.contains("y");
        if (!ev.hasPosition && !positionOptional) throw InputScriptError(index, "missing \"x\" and \"y\"");
        if (ev.hasPosition)
          ev.position = Vec2(static_cast<float>(Number(o, "x", index, 0, true)),
                             static_cast<float>(Number(o, "y", index, 0, true)));
        double id = touch ? Number(o, "finger", index, 0) : Number(o, "button", index, 0);
        // Number returns a double, so fractions such as 1.5 have to be refused before the cast to
        // int would drop them.
        if (id < 0 || id != std::floor(id) || (!touch && id >= Input::kMouseButtons))
          throw InputScriptError(index,
                                 touch ? "\"finger\" must be a whole number >= 0" : "\"button\" must be 0, 1 or 2");
        ev.id = static_cast<int>(id);
        break;
      }
      case InputEvent::KeyDown:
      case InputEvent::KeyUp: {
        if (!o.contains("key") || !o["key"].is_string()) throw InputScriptError(index, "missing \"key\"");
        ev.key = KeyFromName(o["key"].get<std::string>());
        if (ev.key == Key::Unknown) throw InputScriptError(index, "unknown key '" + o["key"].get<std::string>() + "'");
        break;
      }
      case InputEvent::ControllerAxis: {
        ev.id = IndexField(o, "axis", index, kAxisNames, Input::kAxes);
        double v = Number(o, "value", index, 0, true);
        if (v < -1 || v > 1) throw InputScriptError(index, "\"value\" must be in [-1, 1]");
        ev.value = static_cast<float>(v);
        ev.device = static_cast<int>(Number(o, "controller", index, 0));
        break;
      }
      case InputEvent::ControllerButtonDown:
      case InputEvent::ControllerButtonUp:
        ev.id = IndexField(o, "button", index, kButtonNames, static_cast<int>(std::size(kButtonNames)));
        ev.device = static_cast<int>(Number(o, "controller", index, 0));
        break;
      case InputEvent::ControllerAdded:
      case InputEvent::ControllerRemoved:
        ev.device = static_cast<int>(Number(o, "controller", index, 0));
        ev.text = o.value("name", std::string("Scripted controller"));
        break;
      case InputEvent::TextInput:
        if (!o.contains("text") || !o["text"].is_string()) throw InputScriptError(index, "missing \"text\"");
        ev.text = o["text"].get<std::string>();
        break;
    }
    out.push_back(std::move(e));
  }
  return out;
}

void ScriptedInput::Load(const json& script) {
  for (auto& e : Parse(script)) Insert(std::move(e));
}

void ScriptedInput::LoadText(const std::string& text) {
  json j;
  try {
    j = json::parse(text);
  } catch (const json::parse_error& e) {
    throw InputScriptError(-1, std::string("not valid JSON: ") + e.what());
  }
  Load(j);
}

void ScriptedInput::LoadFile(const std::string& path) {
  std::ifstream f(path);
  if (!f) throw InputScriptError(-1, "cannot open '" + path + "'");
  std::stringstream ss;
  ss << f.rdbuf();
  LoadText(ss.str());
}

// A custom entry never reaches Input. An exception derived from std::exception is logged here, so
// one failing handler does not stop later entries in the same frame.
void ScriptedInput::Fire(const Entry& e, Input* in) {
  if (!e.customType.empty()) {
    auto it = custom_.find(e.customType);
    if (it != custom_.end() && it->second) {
      try {
        it->second(*e.customData);
      } catch (const std::exception& ex) {
        log::Error("Input script: '{}' entry failed: {}", e.customType, ex.what());
      }
    }
    return;
  }
  if (!in) return;
  InputEvent ev = e.event;
  // Scaling happens at firing time, so the screen size of that moment counts: on a 1280x720
  // screen, (0.5, 0.25) becomes (640, 180).
  if (e.normalized) ev.position *= in->screenSize();
  in->Push(ev);
}

// Due entries are those at or before the current frame or time, so entries passed over by a long
// frame still fire, in order. Within one call, frame entries go before timed ones.
void ScriptedInput::BeginFrame() {
  Engine* eng = Engine::Current();
  if (!eng) return;
  Input* in = target_ ? target_ : Input::Instance();
  // Returning before the cursors move keeps entries pending; those that fall due meanwhile fire
  // together once an Input exists.
  if (!in && remaining() > 0) {
    log::Warn("Input script: no Input system to feed; entries wait");
    return;
  }
  const TimeState& t = eng->time();
  // The clock choice affects only entries given in seconds; frame entries compare with frameCount.
  double now = clock_ == Clock::GameTime ? t.time : t.unscaledTime;
  // A small tolerance so an entry at t = 1.0 fires on the frame that reaches 1.0 despite float sums.
  while (nextFramed_ < framed_.size() && framed_[nextFramed_].frame <= t.frameCount) Fire(framed_[nextFramed_++], in);
  while (nextTimed_ < timed_.size() && timed_[nextTimed_].time <= now + 1e-6) Fire(timed_[nextTimed_++], in);
}

}  // namespace eng
