/*
 * Plays a one-layer state machine: each frame moves the current state's time on, tests
 * transitions, samples clips into a pose and writes that pose to transforms. Update feeds Advance,
 * which asks FindTransition, changes state through Enter, then runs Sample and ApplyPose. During a
 * fade current_ is the state being left and next_ the one coming in. Parameters are a copy of the
 * controller's, and found clips, parameters and transitions are cached as pointers, so replacing
 * the controller must drop them. A bone's rest is read before its first write, as offsets are
 * measured from it.
 */
#include "engine/anim/Animator.h"

#include <algorithm>
#include <cmath>
#include <deque>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"

namespace eng {

namespace {
const char* TypeName(AnimatorParameter::Type t) {
  switch (t) {
    case AnimatorParameter::Float:
      return "float";
    case AnimatorParameter::Int:
      return "int";
    case AnimatorParameter::Bool:
      return "bool";
    case AnimatorParameter::Trigger:
      return "trigger";
  }
  return "?";
}
}  // namespace

void Animator::SetRuntimeAnimatorController(std::shared_ptr<AnimatorController> c) {
  // The exit callbacks run before anything is replaced, because Info looks up clips through
  // controller_ and reads the parameters of the old one.
  if (current_.state && controller_)
    for (auto& b : current_.state->behaviours)
      if (b.onExit) b.onExit(*this, Info(current_));
  controller_ = std::move(c);
  params_.clear();
  ForgetFoundParams();
  // These three caches hold pointers into the old controller and into params_, so they go before
  // either is filled again.
  resolved_ = ResolvedTransitions{};
  clipSlots_.clear();
  paramSlots_.clear();
  current_ = next_ = Playing{};
  inTransition_ = false;
  // Only the posed marks are cleared. The bones found and their stored rests stay, so the new
  // controller's clips measure from the same rest as the old one's.
  for (BoneSlot& slot : slots_) slot.posed = false;
  if (!controller_) return;
  try {
    controller_->Validate();
  } catch (const AnimatorContentError& e) {
    log::Error("Animator on '{}': {}", gameObject() ? gameObject()->name() : "?", e.what());
    // A controller that fails validation is dropped, which leaves the animator idle: Advance
    // returns at once and Play reports that there is no controller.
    controller_.reset();
    return;
  }
  // A copy, so that setting a parameter here does not change the controller's starting values.
  params_ = controller_->parameters();
  ForgetFoundParams();
  Enter(controller_->FindState(controller_->defaultState()), 0, 0);
}

void Animator::ForgetFoundParams() {
  for (FoundParam& f : foundParams_) f = FoundParam{};
}

// Returns params_.end() for an unknown name. Only hits are remembered, so a miss is searched for
// in the map on each call.
std::map<std::string, AnimatorParameter>::iterator Animator::FindParam(const std::string& name) {
  // Game code sets the same few parameters every frame: the names found last are compared first. The map's
  // entries stay where they are until the parameters are replaced, which forgets these.
  for (FoundParam& f : foundParams_)
    if (f.valid && f.name == name) return f.at;
  auto it = params_.find(name);
  if (it != params_.end()) {
    FoundParam& f = foundParams_[nextFoundParam_];
    // The slots are refilled in turn, so the name stored longest ago gives way.
    nextFoundParam_ = (nextFoundParam_ + 1) % foundParams_.size();
    f.name = name;
    f.at = it;
    f.valid = true;
  }
  return it;
}

// Gives the setters the parameter to write, or null after reporting an unknown name or a wrong
// type; `op` is the setter's name for the message.
AnimatorParameter* Animator::Param(const std::string& name, AnimatorParameter::Type type, const char* op) {
  auto it = FindParam(name);
  // The object's name, only when there is something to report.
  auto who = [this] { return gameObject() ? gameObject()->name() : std::string("?"); };
  if (it == params_.end()) {
    // insert().second is true only the first time a key goes in, so a setter called every frame
    // logs its fault once. The prefix keeps a missing name and a mistyped one apart.
    if (warned_.insert("param:" + name).second)
      log::Warn("Animator on '{}': {}: no parameter '{}'{}", who(), op, name, controller_ ? "" : " (no controller)");
    return nullptr;
  }
  bool compatible =
      it->second.type == type || (type == AnimatorParameter::Bool && it->second.type == AnimatorParameter::Trigger);
  if (!compatible) {
    if (warned_.insert("type:" + name).second)
      log::Warn("Animator on '{}': {}: '{}' is a {} parameter", who(), op, name, TypeName(it->second.type));
    return nullptr;
  }
  return &it->second;
}

const AnimatorParameter* Animator::ParamConst(const std::string& name) const {
  auto it = params_.find(name);
  return it == params_.end() ? nullptr : &it->second;
}

void Animator::SetFloat(const std::string& name, float v) {
  // A NaN or infinite value is stored as 0, since it would spoil blend weights, speeds and
  // threshold tests.
  if (auto* p = Param(name, AnimatorParameter::Float, "SetFloat")) p->f = std::isfinite(v) ? v : 0.0f;
}
void Animator::SetInteger(const std::string& name, int v) {
  if (auto* p = Param(name, AnimatorParameter::Int, "SetInteger")) p->i = v;
}
void Animator::SetBool(const std::string& name, bool v) {
  auto it = FindParam(name);
  if (it != params_.end() && it->second.type == AnimatorParameter::Trigger) {
    // Param accepts a trigger where a Bool is asked for, so asking for a Bool would report
    // nothing. A trigger never matches Float, which brings out the message.
    Param(name, AnimatorParameter::Float, "SetBool");  // reports the type mismatch
    return;
  }
  if (auto* p = Param(name, AnimatorParameter::Bool, "SetBool")) p->b = v;
}
void Animator::SetTrigger(const std::string& name) {
  // Stays set until a transition that tests it is taken or ResetTrigger clears it.
  if (auto* p = Param(name, AnimatorParameter::Trigger, "SetTrigger")) p->b = true;
}
void Animator::ResetTrigger(const std::string& name) {
  if (auto* p = Param(name, AnimatorParameter::Trigger, "ResetTrigger")) p->b = false;
}
float Animator::GetFloat(const std::string& name) const {
  auto* p = ParamConst(name);
  return p ? p->f : 0.0f;
}
int Animator::GetInteger(const std::string& name) const {
  auto* p = ParamConst(name);
  return p ? p->i : 0;
}
bool Animator::GetBool(const std::string& name) const {
  auto* p = ParamConst(name);
  // Triggers share the field b, so the type is tested too: a set trigger reads as false here and
  // is seen through IsTriggerSet.
  return p && p->type == AnimatorParameter::Bool && p->b;
}
bool Animator::IsTriggerSet(const std::string& name) const {
  auto* p = ParamConst(name);
  return p && p->type == AnimatorParameter::Trigger && p->b;
}

// Finds a clip through a cache keyed by the address of the name string, which saves a map search
// for names held by a state. Needs a controller. The result is null when the library has no such
// clip, and that answer is cached too.
const AnimClip* Animator::ClipNamed(const std::string& name) const {
  const AnimClipLibrary& lib = controller_->clips();
  // A different library, or a registration in the same one, may have changed what any name leads
  // to, so all slots are dropped.
  if (lib.uid() != clipLibrary_ || lib.version() != clipVersion_) {
    clipSlots_.clear();
    clipLibrary_ = lib.uid();
    clipVersion_ = lib.version();
  }
  for (ClipSlot& slot : clipSlots_)
    if (slot.key == &name) {
      // The same address may now hold another text, for instance after the name was edited, so the
      // text is compared before the slot is trusted.
      if (slot.name != name) {
        slot.name = name;
        slot.clip = lib.Find(name);
      }
      return slot.clip;
    }
  clipSlots_.push_back({&name, name, lib.Find(name)});
  return clipSlots_.back().clip;
}

// The same address-keyed cache for parameters. The pointers lead to map entries that stay in place
// while values are set, so a slot sees new values without another search; replacing the controller
// clears the slots.
const AnimatorParameter* Animator::ParamNamed(const std::string& name) const {
  for (ParamSlot& slot : paramSlots_)
    if (slot.key == &name) {
      if (slot.name != name) {
        slot.name = name;
        slot.param = ParamConst(name);
      }
      return slot.param;
    }
  paramSlots_.push_back({&name, name, ParamConst(name)});
  return paramSlots_.back().param;
}

float Animator::FloatNamed(const std::string& name, float fallback) const {
  // As AnimParams::Float reads it.
  const AnimatorParameter* p = ParamNamed(name);
  if (!p) return fallback;
  return p->type == AnimatorParameter::Int ? static_cast<float>(p->i) : p->f;
}

// Seconds of one pass at speed 1. A clip that is not found counts as one second, so normalised
// time still runs.
float Animator::StateLength(const AnimatorState& s) const {
  if (s.blend.empty()) {
    const AnimClip* c = ClipNamed(s.clip);
    return c ? c->length : 1.0f;
  }
  // A blend lasts as long as its two active clips, weighted.
  float x = FloatNamed(s.blendParameter);
  const auto& b = s.blend;
  auto len = [&](size_t i) {
    const AnimClip* c = ClipNamed(b[i].clip);
    return c ? c->length : 1.0f;
  };
  if (x <= b.front().threshold) return len(0);
  if (x >= b.back().threshold) return len(b.size() - 1);
  for (size_t i = 1; i < b.size(); ++i)
    if (x <= b[i].threshold) {
      // With thresholds 2 and 6 and x = 3 the weight is 0.25; clips of 1.0 s and 0.6 s then give
      // 1.0 - 0.4 * 0.25 = 0.9 s.
      float w = InverseLerp(b[i - 1].threshold, b[i].threshold, x);
      const float lo = len(i - 1), hi = len(i);  // each clip looked up once
      return lo + (hi - lo) * w;
    }
  return len(b.size() - 1);
}

float Animator::StateSpeed(const AnimatorState& s) const {
  float k = s.speed * speed;
  // A speed parameter that does not exist counts as 1 and leaves the speed as it is; one that
  // holds 0 stops the state's time.
  if (!s.speedParameter.empty()) k *= FloatNamed(s.speedParameter, 1.0f);
  return k;
}

float Animator::Normalized(const Playing& p) const {
  if (!p.state) return 0;
  float len = StateLength(*p.state);
  // Passes played, not wrapped: 1.8 s into a state of 0.8 s gives 2.25, a quarter into the third
  // pass. Exit times and Sample both rely on the whole part being kept.
  return len > 0 ? p.time / len : 0.0f;
}

AnimatorStateInfo Animator::Info(const Playing& p) const {
  AnimatorStateInfo i;
  if (!p.state) return i;
  i.name = p.state->name;
  i.normalizedTime = Normalized(p);
  i.length = StateLength(*p.state);
  i.speed = StateSpeed(*p.state);
  i.loop = p.state->loop;
  return i;
}

AnimatorStateInfo Animator::GetCurrentAnimatorStateInfo(int layer) const {
  if (layer != 0) log::Warn("Animator: only layer 0 exists (asked for {})", layer);
  return Info(current_);
}

AnimatorStateInfo Animator::GetNextAnimatorStateInfo(int) const {
  // next_ can still hold an earlier state when no fade runs, so the flag decides and not next_
  // itself.
  return inTransition_ ? Info(next_) : AnimatorStateInfo{};
}

bool Animator::IsInTransition(int) const { return inTransition_; }

// Makes `s` the playing state, at once or through a fade. With a fade, current_ keeps playing and
// its onExit waits until Advance ends the fade, so the new state's onEnter comes first; without
// one, onExit comes before onEnter.
void Animator::Enter(const AnimatorState* s, float normalizedTime, float fade) {
  if (!s) return;
  // The start is given in passes and stored in seconds: 0.5 in a state of 0.8 s starts at 0.4 s.
  // For a blend the length is the one its parameter gives now.
  float startTime = normalizedTime * StateLength(*s);
  if (fade > 0 && current_.state) {
    next_ = Playing{s, startTime};
    fadeDuration_ = fade;
    fadeElapsed_ = 0;
    inTransition_ = true;
  } else {
    if (current_.state)
      for (auto& b : current_.state->behaviours)
        if (b.onExit) b.onExit(*this, Info(current_));
    current_ = Playing{s, startTime};
    next_ = Playing{};
    inTransition_ = false;
  }
  for (auto& b : s->behaviours)
    if (b.onEnter) b.onEnter(*this, Info(Playing{s, startTime}));
}

void Animator::Play(const std::string& state, int layer, float normalizedTime) {
  if (layer > 0) log::Warn("Animator: only layer 0 exists (asked for {})", layer);
  if (!controller_) {
    if (warned_.insert("play:nocontroller").second)
      log::Warn("Animator on '{}': Play('{}') without a controller", gameObject() ? gameObject()->name() : "?", state);
    return;
  }
  const AnimatorState* s = controller_->FindState(state);
  if (!s) {
    if (warned_.insert("state:" + state).second)
      log::Warn("Animator on '{}': no state '{}'", gameObject() ? gameObject()->name() : "?", state);
    return;
  }
  inTransition_ = false;  // an explicit play cancels a fade
  Enter(s, std::isfinite(normalizedTime) ? normalizedTime : 0.0f, 0);
}

void Animator::CrossFade(const std::string& state, float seconds, int layer) {
  if (!controller_ || !controller_->FindState(state)) {
    Play(state, layer);  // reports the fault
    return;
  }
  if (inTransition_) {
    // A fade still running is cut short and its target becomes the current state, so no more than
    // two states are ever mixed.
    current_ = next_;
    inTransition_ = false;
  }
  // Zero or negative seconds make Enter switch at once.
  Enter(controller_->FindState(state), 0, std::max(0.0f, seconds));
}

// Turns the names in the transitions into pointers, once per controller, so that testing them each
// frame compares no strings.
const Animator::ResolvedTransitions& Animator::Resolved() const {
  const auto& ts = controller_->transitions();
  const auto& ss = controller_->states();
  ResolvedTransitions& r = resolved_;
  // The tables are kept while the controller and the address and size of both its lists are the
  // same; the contents are not compared.
  if (r.controller == controller_.get() && r.transitions == ts.data() && r.transitionCount == ts.size() &&
      r.states == ss.data() && r.stateCount == ss.size())
    return r;
  r = ResolvedTransitions{};
  r.controller = controller_.get();
  r.transitions = ts.data();
  r.transitionCount = ts.size();
  r.states = ss.data();
  r.stateCount = ss.size();
  for (const AnimatorTransition& t : ts) {
    // State names are unique in a controller, so a name matches the current state exactly when its state is it.
    r.from.push_back(t.from.empty() ? nullptr : controller_->FindState(t.from));
    r.to.push_back(controller_->FindState(t.to));
    // The conditions of all transitions lie in one array. Transitions with 2, 0 and 1 conditions
    // start at 0, 2 and 2, and params ends with 3 entries, null where a parameter does not exist.
    r.firstCondition.push_back(r.params.size());
    for (const auto& c : t.conditions) r.params.push_back(ParamConst(c.parameter));
  }
  r.fromState.resize(ss.size());
  for (size_t i = 0; i < ts.size(); ++i) {
    if (ts[i].from.empty())
      r.anyState.push_back(i);
    else if (r.from[i])
      r.fromState[static_cast<size_t>(r.from[i] - ss.data())].push_back(i);
  }
  return r;
}

// True when every condition holds, so a transition without conditions passes. `params` points at
// this transition's first entry and must hold one entry per condition, in the same order.
bool Animator::ConditionsHold(const AnimatorTransition& t, const AnimatorParameter* const* params) const {
  for (size_t k = 0; k < t.conditions.size(); ++k) {
    const AnimatorCondition& c = t.conditions[k];
    const AnimatorParameter* p = params[k];
    // A condition on a parameter that does not exist never holds, whatever its mode.
    if (!p) return false;
    float v = p->type == AnimatorParameter::Int ? static_cast<float>(p->i) : p->f;
    bool ok = false;
    switch (c.mode) {
      case AnimatorCondition::Greater:
        ok = v > c.threshold;
        break;
      case AnimatorCondition::Less:
        ok = v < c.threshold;
        break;
      case AnimatorCondition::Equals:
        ok = v == c.threshold;
        break;
      case AnimatorCondition::NotEqual:
        ok = v != c.threshold;
        break;
      case AnimatorCondition::If:
        ok = p->b;
        break;
      case AnimatorCondition::IfNot:
        ok = !p->b;
        break;
    }
    if (!ok) return false;
  }
  return true;
}

// Returns the first transition that may be taken, or null. `prev` and `now` are the current
// state's normalised times before and after this step, which exit times are tested against.
// Nothing is changed here; Advance uses up the triggers.
const AnimatorTransition* Animator::FindTransition(float prev, float now) const {
  const AnimatorState* cur = current_.state;
  const ResolvedTransitions& r = Resolved();
  const auto& ts = controller_->transitions();
  auto holds = [&](size_t i) { return ConditionsHold(ts[i], r.params.data() + r.firstCondition[i]); };
  auto exitReached = [&](const AnimatorTransition& t) {
    if (!t.hasExitTime) return true;
    if (current_.state->loop && t.exitTime < 1.0f)
      // Once per pass: the crossing of exitTime + k for a whole k.
      return std::floor(prev - t.exitTime) < std::floor(now - t.exitTime);
    return now >= t.exitTime;
  };
  // Any-state transitions come first, as they are meant to interrupt (hits, deaths).
  for (size_t i : r.anyState) {
    const AnimatorTransition& t = ts[i];
    // Unless self transitions are allowed, one that leads to the current state is skipped;
    // otherwise a condition that stays true would restart the state each frame.
    if ((t.canTransitionToSelf || r.to[i] != cur) && exitReached(t) && holds(i)) return &t;
  }
  // Then the current state's own, in order (a nameless state would also take the any-state ones: all of them).
  if (cur >= r.states && cur < r.states + r.stateCount && !cur->name.empty()) {
    for (size_t i : r.fromState[static_cast<size_t>(cur - r.states)])
      if (exitReached(ts[i]) && holds(i)) return &ts[i];
    return nullptr;
  }
  for (size_t i = 0; i < ts.size(); ++i) {
    const AnimatorTransition& t = ts[i];
    if ((t.from.empty() ? cur->name.empty() : r.from[i] == cur) && exitReached(t) && holds(i)) return &t;
  }
  return nullptr;
}

void Animator::Advance(float dt) {
  if (!controller_ || !current_.state) return;
  // A bad or negative step counts as 0: time stands still, but transitions are still tested and
  // the pose is still written.
  if (!std::isfinite(dt) || dt < 0) dt = 0;
  // The current state's length, looked up once: nothing between here and the transition test changes it unless
  // a fade ends and another state becomes current.
  float len = StateLength(*current_.state);
  auto normalized = [&] { return len > 0 ? current_.time / len : 0.0f; };  // as Normalized(current_) reads
  // Taken before the time moves, since looping exit times need both ends of the step.
  float prev = normalized();
  current_.time += dt * StateSpeed(*current_.state);
  if (inTransition_) {
    next_.time += dt * StateSpeed(*next_.state);
    // The fade runs on plain dt, so state speeds do not change how long it lasts.
    fadeElapsed_ += dt;
    if (fadeElapsed_ >= fadeDuration_) {
      for (auto& b : current_.state->behaviours)
        if (b.onExit) b.onExit(*this, Info(current_));
      // The incoming state keeps the time it has gathered during the fade, so its motion goes on
      // without a jump.
      current_ = next_;
      next_ = Playing{};
      inTransition_ = false;
      len = StateLength(*current_.state);
      prev = normalized();  // the new state's exit times count from here
    }
  }
  // No transition is tested while a fade runs, but the step that ends one does test them. There
  // prev equals the new time, so an exit time below 1 in a looping state cannot fire in that step.
  if (!inTransition_) {
    if (const AnimatorTransition* t = FindTransition(prev, normalized())) {
      // The transition uses up the triggers it tested.
      for (const auto& c : t->conditions)
        if (auto it = params_.find(c.parameter); it != params_.end() && it->second.type == AnimatorParameter::Trigger)
          it->second.b = false;
      Enter(controller_->FindState(t->to), t->offset, t->duration);
    }
  }
  // Behaviours may swap the controller or disable the animator; stop if the state is gone.
  if (current_.state && std::any_of(current_.state->behaviours.begin(), current_.state->behaviours.end(),
                                    [](const AnimatorStateBehaviour& b) { return static_cast<bool>(b.onUpdate); })) {
    // The info and the list are copied first, because a callback may change state or replace the
    // controller that owns the list. During a fade it is the state being left that is updated.
    AnimatorStateInfo info = Info(current_);
    auto behaviours = current_.state->behaviours;
    for (auto& b : behaviours)
      if (b.onUpdate) b.onUpdate(*this, info);
  }
  if (!controller_ || !current_.state) return;

  // Reset hands the pose this animator's rest lookup, so Translate, Rotate and ScaleBy measure
  // from the stored rests.
  currentPose_.Reset(&RestThunk, this);
  Sample(current_, currentPose_);
  if (inTransition_ && next_.state) {
    nextPose_.Reset(&RestThunk, this);
    Sample(next_, nextPose_);
    // 0.1 s into a fade of 0.4 s gives a weight of 0.25. In the step that starts a fade the weight
    // is 0, which is still the old state's pose.
    AnimPose::BlendInto(fadedPose_, currentPose_, nextPose_, fadeDuration_ > 0 ? fadeElapsed_ / fadeDuration_ : 1.0f);
    ApplyPose(fadedPose_);
  } else {
    ApplyPose(currentPose_);
  }
}

// Runs the state's clip, or the two blend clips around the parameter, into `pose`, which comes in
// empty with its rest lookup set.
void Animator::Sample(const Playing& p, AnimPose& pose) {
  AnimParams params(&params_);
  // Clip time follows the state's normalised time, so blended clips of different lengths stay in step; worked
  // out once, as both sides of a blend read the same.
  bool haveNormalized = false;
  float n = 0;
  auto run = [&](const std::string& clipName, AnimPose& into) {
    const AnimClip* c = ClipNamed(clipName);
    // A missing clip, or one without a function, sets no bones; ApplyPose then returns those moved
    // earlier to rest.
    if (!c || !c->fn) return;
    float len = c->length;
    if (!haveNormalized) {
      n = Normalized(p);
      haveNormalized = true;
    }
    // The state's loop flag decides, not the clip's. Looping keeps the fraction: n = 2.25 in a
    // clip of 0.8 s gives 0.2 s, and n = -0.25 gives 0.6 s, since floor rounds down. Otherwise
    // time holds at the clip's start or end.
    float t = p.state->loop ? (n - std::floor(n)) * len : std::clamp(n, 0.0f, 1.0f) * len;
    c->fn(into, t, params);
  };
  const AnimatorState& s = *p.state;
  if (s.blend.empty()) {
    run(s.clip, pose);
    return;
  }
  float x = FloatNamed(s.blendParameter);
  const auto& b = s.blend;
  size_t hi = 0;
  while (hi < b.size() && b[hi].threshold < x) ++hi;
  // At or below the first threshold, or above the last, a single clip plays. A blend with one
  // entry ends here too, so b[hi - 1] below exists.
  if (hi == 0 || hi == b.size()) {
    run(b[hi == 0 ? 0 : b.size() - 1].clip, pose);
    return;
  }
  // Copying the empty pose passes its rest lookup on to both sides. They are separate poses
  // because BlendInto clears its output before reading the inputs.
  blendLo_.CopyFrom(pose);
  blendHi_.CopyFrom(pose);
  run(b[hi - 1].clip, blendLo_);
  run(b[hi].clip, blendHi_);
  AnimPose::BlendInto(pose, blendLo_, blendHi_, InverseLerp(b[hi - 1].threshold, b[hi].threshold, x));
}

Animator::BoneSlot& Animator::MeetBone(BoneId id) {
  // Growing may move every slot, so a BoneSlot reference must not be held across meeting a bone
  // with a higher number.
  if (id >= slots_.size()) slots_.resize(id + 1);
  BoneSlot& slot = slots_[id];
  if (!slot.seen) {
    // Met for the first time: placed among the others by name, the only time its name is compared.
    slot.seen = true;
    const std::string& name = BoneName(id);
    auto at = std::lower_bound(order_.begin(), order_.end(), name,
                               [](BoneId other, const std::string& n) { return BoneName(other) < n; });
    order_.insert(at, id);
  }
  return slot;
}

// The transform for a bone number, or null. A bone found before is reused while it is alive and
// still below this animator. A miss is not remembered, so a bone added later is found by the next
// call.
Transform* Animator::FindBone(BoneId id) {
  static const BoneId self = BoneIdOf("");
  if (id == self) return transform();
  BoneSlot& slot = Slot(id);
  // Alive is the same test as reading the handle, without taking a reference for the moment.
  if (slot.found && slot.bone.alive() && slot.found->IsChildOf(transform())) return slot.found;
  // Breadth first, so the bone nearest the animator wins when names repeat.
  const std::string& name = BoneName(id);
  std::deque<Transform*> open(transform()->children().begin(), transform()->children().end());
  while (!open.empty()) {
    Transform* t = open.front();
    open.pop_front();
    if (t->gameObject()->name() == name) {
      slot.bone = Ref<Transform>(t);
      slot.found = t;
      return t;
    }
    for (Transform* c : t->children()) open.push_back(c);
  }
  if (!slot.warned) {
    // Set once and left alone by Rebind, so the message comes once per bone.
    slot.warned = true;
    log::Debug("Animator on '{}': no bone '{}'; clips that move it are ignored there", gameObject()->name(), name);
  }
  slot.bone = nullptr;
  slot.found = nullptr;
  return nullptr;
}

// The bone's transform as it was when first asked for, stored from then on. If the bone is not
// found, the default transform is returned and nothing is stored, so a later call tries again.
BoneValue Animator::RestOf(BoneId id) {
  BoneSlot& slot = Slot(id);
  if (slot.hasRest) return slot.rest;
  BoneValue v;
  if (Transform* t = FindBone(id)) {
    v.position = t->localPosition();
    v.rotation = t->localRotation();
    v.scale = t->localScale();
    slot.rest = v;
    slot.hasRest = true;
  }
  return v;
}

BoneValue Animator::RestThunk(void* animator, BoneId id) {
  Animator& a = *static_cast<Animator*>(animator);
  if (id < a.slots_.size() && a.slots_[id].hasRest) return a.slots_[id].rest;  // the common case, without a call
  return a.RestOf(id);
}

void Animator::ApplyPose(const AnimPose& pose) {
  // All bones are met before the loops, because meeting one inserts into order_, which would upset
  // a loop running over it.
  for (BoneId id : pose.setBones()) Slot(id);
  // Bone by bone in name order, as the writes have always been made.
  for (BoneId id : order_) {
    const BoneValue* v = pose.Find(id);
    if (!v || (!v->hasPosition && !v->hasRotation && !v->hasScale)) continue;
    Transform* t = FindBone(id);
    if (!t) continue;
    // Once a channel is written the transform no longer shows the rest, and it could not be
    // restored below.
    if (!slots_[id].hasRest) RestOf(id);  // make sure the rest is known before the first write
    if (v->hasPosition) t->SetLocalPosition(v->position);
    if (v->hasRotation) t->SetLocalRotation(v->rotation);
    if (v->hasScale) t->SetLocalScale(v->scale);
    slots_[id].posed = true;
  }
  // Bones the previous states moved but this pose leaves alone go back to rest.
  for (BoneId id : order_) {
    if (!slots_[id].posed) continue;
    const BoneValue* v = pose.Find(id);
    if (v && (v->hasPosition || v->hasRotation || v->hasScale)) continue;
    if (Transform* t = FindBone(id)) {
      BoneValue r = RestOf(id);
      t->SetLocalPosition(r.position);
      t->SetLocalRotation(r.rotation);
      t->SetLocalScale(r.scale);
    }
    slots_[id].posed = false;
  }
}

// Forgets the bones found and their rests. What the transforms hold when next asked becomes the
// new rest, so the bones need to stand in their rest pose by then.
void Animator::Rebind() {
  for (BoneSlot& slot : slots_) {
    slot.bone = nullptr;
    slot.found = nullptr;
    slot.hasRest = false;
    slot.posed = false;
  }
}

void Animator::Update() {
  Engine* e = Engine::Current();
  if (!e) return;
  // Unscaled time lets the animator run on at its own pace when game time is slowed or stopped.
  Advance(updateMode == AnimatorUpdateMode::UnscaledTime ? e->time().unscaledDeltaTime : e->time().deltaTime);
}

}  // namespace eng
