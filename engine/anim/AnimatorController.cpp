/*
 * Builds and checks the state machine description that animators run. States, parameters and
 * transitions refer to each other by name, and the Add functions store them without looking those
 * names up, so they can be added in any order. FromJson reads a description through the same Add
 * functions and finishes with Validate, which checks all the references together. Code that builds
 * a controller by hand gets those checks only by calling Validate itself.
 */
#include "engine/anim/AnimatorController.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "engine/core/Log.h"

namespace eng {

using nlohmann::json;

// A null library falls back to the global one, because Validate and clips() dereference clips_
// without a test.
AnimatorController::AnimatorController(std::string name, std::shared_ptr<AnimClipLibrary> clips)
    : name_(std::move(name)), clips_(clips ? std::move(clips) : AnimClipLibrary::Global()) {}

void AnimatorController::AddParameter(const std::string& name, AnimatorParameter::Type type, float def) {
  // The default is kept in each form the type may need: 2.7 gives f = 2.7 and i = 2. Only a Bool
  // takes b from it, so a trigger starts unset whatever its default. Adding a name again replaces
  // the earlier parameter.
  AnimatorParameter p;
  p.type = type;
  p.f = def;
  p.i = static_cast<int>(def);
  p.b = type == AnimatorParameter::Bool && def != 0;
  params_[name] = p;
}

AnimatorState& AnimatorController::AddState(AnimatorState s) {
  // While no default is set, the state being added becomes it, so the first one listed wins unless
  // SetDefaultState or the JSON says otherwise.
  if (defaultState_.empty()) defaultState_ = s.name;
  for (auto& existing : states_)
    if (existing.name == s.name) {
      // A state of the same name is replaced where it stands. It keeps its index, but behaviours
      // attached to the old one are lost with it.
      existing = std::move(s);
      return existing;
    }
  // Growing the vector can move the states already in it, so references from earlier AddState
  // calls and pointers from FindState must not be kept across this call.
  states_.push_back(std::move(s));
  return states_.back();
}

void AnimatorController::AddTransition(AnimatorTransition t) { transitions_.push_back(std::move(t)); }

// FromJson reads no behaviours, so game code attaches them here after loading. Several on one
// state are kept in the order they were attached.
bool AnimatorController::AddStateBehaviour(const std::string& state, AnimatorStateBehaviour b) {
  for (auto& s : states_)
    if (s.name == state) {
      s.behaviours.push_back(std::move(b));
      return true;
    }
  log::Warn("AnimatorController '{}': no state '{}' for a behaviour", name_, state);
  return false;
}

// Linear search with an exact, case-sensitive match. The pointer leads into states_ and holds only
// until that list changes.
const AnimatorState* AnimatorController::FindState(const std::string& name) const {
  for (auto& s : states_)
    if (s.name == name) return &s;
  return nullptr;
}

const std::string& AnimatorController::defaultState() const { return defaultState_; }

void AnimatorController::Validate() const {
  // Throws at the first fault, so each later check may rely on the earlier ones. A message reads
  // like: animator controller 'Hero': states[0] 'Idle': unknown clip 'idle'.
  auto fail = [&](const std::string& where, const std::string& what) {
    throw AnimatorContentError("animator controller '" + name_ + "': " + where + ": " + what);
  };
  if (states_.empty()) fail("states", "a controller needs at least one state");
  if (!FindState(defaultState_)) fail("defaultState", "no state '" + defaultState_ + "'");
  for (size_t i = 0; i < states_.size(); ++i) {
    const auto& s = states_[i];
    std::string where = "states[" + std::to_string(i) + "] '" + s.name + "'";
    if (s.name.empty()) fail(where, "a state needs a name");
    // A non-empty blend list decides what the state plays; its own clip name is then not checked.
    if (s.blend.empty()) {
      if (!clips_->Has(s.clip)) fail(where, "unknown clip '" + s.clip + "'");
    } else {
      auto p = params_.find(s.blendParameter);
      // An int parameter is refused too, as the blend position has to be a float.
      if (p == params_.end() || p->second.type != AnimatorParameter::Float)
        fail(where, "blend parameter '" + s.blendParameter + "' must be a float parameter");
      for (auto& c : s.blend)
        if (!clips_->Has(c.clip)) fail(where, "unknown clip '" + c.clip + "'");
    }
    if (!s.speedParameter.empty()) {
      auto p = params_.find(s.speedParameter);
      if (p == params_.end() || p->second.type != AnimatorParameter::Float)
        fail(where, "speed parameter '" + s.speedParameter + "' must be a float parameter");
    }
  }
  for (size_t i = 0; i < transitions_.size(); ++i) {
    const auto& t = transitions_[i];
    std::string where = "transitions[" + std::to_string(i) + "]";
    // An empty `from` stands for any state, so there is no name to look up.
    if (!t.from.empty() && !FindState(t.from)) fail(where, "no state '" + t.from + "' to leave");
    if (!FindState(t.to)) fail(where, "no state '" + t.to + "' to enter");
    if (t.conditions.empty() && !t.hasExitTime)
      fail(where, "a transition needs a condition or an exit time, or it would fire on every update");
    if (t.duration < 0) fail(where, "duration must not be negative");
    for (const auto& c : t.conditions) {
      auto p = params_.find(c.parameter);
      if (p == params_.end()) fail(where, "unknown parameter '" + c.parameter + "'");
      auto type = p->second.type;
      bool flag = type == AnimatorParameter::Bool || type == AnimatorParameter::Trigger;
      bool isIf = c.mode == AnimatorCondition::If || c.mode == AnimatorCondition::IfNot;
      // If and IfNot go only with bools and triggers, the four comparisons only with floats and
      // ints. Greater on a bool gives isIf false and flag true, which differ, so it is refused.
      if (isIf != flag) fail(where, "condition on '" + c.parameter + "' does not suit its type");
      if (type == AnimatorParameter::Trigger && c.mode == AnimatorCondition::IfNot)
        fail(where, "a trigger can only be tested for being set");
    }
  }
}

namespace {

// Only an absent key gives the fallback. A key that is present with an unsuitable value, null
// included, is an error naming its place, so a typing mistake does not quietly turn into a
// default.
template <class T>
T Field(const json& o, const char* key, const T& fallback, const std::string& where) {
  auto it = o.find(key);
  if (it == o.end()) return fallback;
  try {
    return it->get<T>();
  } catch (const json::exception&) {
    throw AnimatorContentError(where + ": \"" + key + "\" has the wrong type");
  }
}

// Absent, not a string and empty are all reported the same way, so callers can rely on a non-empty
// result.
std::string Required(const json& o, const char* key, const std::string& where) {
  auto it = o.find(key);
  if (it == o.end() || !it->is_string() || it->get<std::string>().empty())
    throw AnimatorContentError(where + ": missing \"" + key + "\"");
  return it->get<std::string>();
}

}  // namespace

// Shape and type errors are thrown while reading, reference errors by Validate at the end. Either
// way the half-built controller is released and the caller gets none.
std::shared_ptr<AnimatorController> AnimatorController::FromJson(const json& j,
                                                                 std::shared_ptr<AnimClipLibrary> clips) {
  if (!j.is_object()) throw AnimatorContentError("animator controller: the description must be a JSON object");
  std::string name = Field<std::string>(j, "name", "Controller", "animator controller");
  auto c = std::make_shared<AnimatorController>(name, std::move(clips));
  std::string top = "animator controller '" + name + "'";
  // An absent list counts as empty. The empty array is static because the lambda returns a
  // reference, which must outlive the call.
  auto list = [&](const char* key) -> const json& {
    static const json empty = json::array();
    auto it = j.find(key);
    if (it == j.end()) return empty;
    if (!it->is_array()) throw AnimatorContentError(top + ": \"" + key + "\" must be a list");
    return *it;
  };

  const json& params = list("parameters");
  for (size_t i = 0; i < params.size(); ++i) {
    std::string where = top + ": parameters[" + std::to_string(i) + "]";
    const json& p = params[i];
    if (!p.is_object()) throw AnimatorContentError(where + ": must be an object");
    std::string pname = Required(p, "name", where);
    std::string type = Required(p, "type", where);
    AnimatorParameter::Type t;
    if (type == "float")
      t = AnimatorParameter::Float;
    else if (type == "int")
      t = AnimatorParameter::Int;
    else if (type == "bool")
      t = AnimatorParameter::Bool;
    else if (type == "trigger")
      t = AnimatorParameter::Trigger;
    else
      throw AnimatorContentError(where + ": unknown type '" + type + "' (float, int, bool or trigger)");
    // Numbers and bools both pass through a float, and AddParameter converts it to the declared
    // type: true becomes 1, and on an int parameter 2.7 ends as 2.
    float def = 0;
    if (p.contains("default")) {
      if (p["default"].is_boolean())
        def = p["default"].get<bool>() ? 1.0f : 0.0f;
      else if (p["default"].is_number())
        def = p["default"].get<float>();
      else
        throw AnimatorContentError(where + ": \"default\" must be a number or a bool");
    }
    c->AddParameter(pname, t, def);
  }

  const json& states = list("states");
  for (size_t i = 0; i < states.size(); ++i) {
    std::string where = top + ": states[" + std::to_string(i) + "]";
    const json& s = states[i];
    if (!s.is_object()) throw AnimatorContentError(where + ": must be an object");
    AnimatorState st;
    st.name = Required(s, "name", where);
    st.speed = Field<float>(s, "speed", 1.0f, where);
    st.speedParameter = Field<std::string>(s, "speedParameter", "", where);
    if (s.contains("blend")) {
      const json& b = s["blend"];
      if (!b.is_object() || !b.contains("clips") || !b["clips"].is_array())
        throw AnimatorContentError(where + ": \"blend\" needs \"parameter\" and a list of \"clips\"");
      st.blendParameter = Required(b, "parameter", where + ".blend");
      for (size_t k = 0; k < b["clips"].size(); ++k) {
        const json& bc = b["clips"][k];
        std::string w = where + ".blend.clips[" + std::to_string(k) + "]";
        if (!bc.is_object()) throw AnimatorContentError(w + ": must be an object");
        st.blend.push_back({Field<float>(bc, "threshold", 0.0f, w), Required(bc, "clip", w)});
      }
      if (st.blend.empty()) throw AnimatorContentError(where + ": a blend needs at least one clip");
      // The description may list clips in any order: thresholds 1, 0, 0.5 become 0, 0.5, 1.
      // AddState does not sort, so blends built in code keep the order they were given.
      std::sort(st.blend.begin(), st.blend.end(), [](auto& a, auto& b) { return a.threshold < b.threshold; });
      st.loop = Field<bool>(s, "loop", true, where);
    } else {
      st.clip = Required(s, "clip", where);
      // Without its own "loop" a state takes the clip's setting. A null clip is tolerated at this
      // point; unknown names are left to Validate.
      const AnimClip* clip = c->clips_->Find(st.clip);
      st.loop = Field<bool>(s, "loop", clip ? clip->loop : true, where);
    }
    // This must come before AddState, which would silently replace the earlier state.
    if (c->FindState(st.name)) throw AnimatorContentError(where + ": a second state named '" + st.name + "'");
    c->AddState(std::move(st));
  }
  // The fallback is the first state listed, already set by AddState. With no states it stays
  // empty, and Validate refuses the empty list first.
  c->defaultState_ = Field<std::string>(j, "defaultState", c->defaultState_, top);

  const json& transitions = list("transitions");
  for (size_t i = 0; i < transitions.size(); ++i) {
    std::string where = top + ": transitions[" + std::to_string(i) + "]";
    const json& t = transitions[i];
    if (!t.is_object()) throw AnimatorContentError(where + ": must be an object");
    AnimatorTransition tr;
    // Leaving "from" out means any state, stored as an empty name. A state actually called "any"
    // therefore cannot be given as a source.
    tr.from = Field<std::string>(t, "from", "any", where);
    if (tr.from == "any" || tr.from == "Any" || tr.from == "*") tr.from.clear();
    tr.to = Required(t, "to", where);
    // The presence of the key is what turns the exit time on; there is no separate flag in the
    // JSON.
    if (t.contains("exitTime")) {
      tr.hasExitTime = true;
      tr.exitTime = Field<float>(t, "exitTime", 1.0f, where);
    }
    tr.duration = Field<float>(t, "duration", 0.1f, where);
    tr.offset = Field<float>(t, "offset", 0.0f, where);
    tr.canTransitionToSelf = Field<bool>(t, "canTransitionToSelf", false, where);
    if (t.contains("conditions")) {
      if (!t["conditions"].is_array()) throw AnimatorContentError(where + ": \"conditions\" must be a list");
      for (size_t k = 0; k < t["conditions"].size(); ++k) {
        const json& cj = t["conditions"][k];
        std::string w = where + ".conditions[" + std::to_string(k) + "]";
        if (!cj.is_object()) throw AnimatorContentError(w + ": must be an object");
        AnimatorCondition cond;
        cond.parameter = Required(cj, "parameter", w);
        std::string mode = Required(cj, "mode", w);
        // "true" and "trigger" are two spellings of the same mode. Whether the mode suits the
        // parameter's type is checked by Validate.
        if (mode == "greater")
          cond.mode = AnimatorCondition::Greater;
        else if (mode == "less")
          cond.mode = AnimatorCondition::Less;
        else if (mode == "equals")
          cond.mode = AnimatorCondition::Equals;
        else if (mode == "notEqual")
          cond.mode = AnimatorCondition::NotEqual;
        else if (mode == "true" || mode == "trigger")
          cond.mode = AnimatorCondition::If;
        else if (mode == "false")
          cond.mode = AnimatorCondition::IfNot;
        else
          throw AnimatorContentError(w + ": unknown mode '" + mode + "'");
        // Optional, so "greater" without a value compares against 0. It is read for every mode, so
        // a wrongly typed value is an error even beside "true".
        cond.threshold = Field<float>(cj, "value", 0.0f, w);
        tr.conditions.push_back(cond);
      }
    }
    c->AddTransition(std::move(tr));
  }
  // Has to come last, since transitions may name any state in the list and the default state is
  // only now known.
  c->Validate();
  return c;
}

}  // namespace eng
