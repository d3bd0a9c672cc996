/*
 * Turns SDL and scripted input into a state that stays fixed for a frame. HandleSdlEvent
 * translates SDL events into InputEvents and Push queues them under queueMutex_; nothing the game
 * reads changes until BeginFrame, which ends the last frame's one-frame states, applies the queue
 * in order through Apply and then smooths the axes. The static accessors read the current instance
 * in gInput. BeginFrame therefore has to run once per frame before game code asks for input. Only
 * the queue is guarded by the mutex; the other state is used without a lock.
 */
#include "engine/input/Input.h"

#include <SDL.h>

#include <algorithm>
#include <cctype>
#include <cmath>

#include "engine/core/Log.h"

namespace eng {

namespace {

// The instance the static accessors read. The constructor puts a new Input on top and the
// destructor brings back the one before it.
Input* gInput = nullptr;

struct KeyEntry {
  Key key;
  const char* name;
  SDL_Keycode sdl;
};

// One table drives name lookup (scripts) and SDL translation.
const KeyEntry kKeys[] = {
    {Key::Escape, "Escape", SDLK_ESCAPE},
    {Key::Space, "Space", SDLK_SPACE},
    {Key::Enter, "Enter", SDLK_RETURN},
    {Key::Backspace, "Backspace", SDLK_BACKSPACE},
    {Key::Tab, "Tab", SDLK_TAB},
    {Key::Left, "Left", SDLK_LEFT},
    {Key::Right, "Right", SDLK_RIGHT},
    {Key::Up, "Up", SDLK_UP},
    {Key::Down, "Down", SDLK_DOWN},
    {Key::A, "A", SDLK_a},
    {Key::B, "B", SDLK_b},
    {Key::C, "C", SDLK_c},
    {Key::D, "D", SDLK_d},
    {Key::E, "E", SDLK_e},
    {Key::F, "F", SDLK_f},
    {Key::G, "G", SDLK_g},
    {Key::H, "H", SDLK_h},
    {Key::I, "I", SDLK_i},
    {Key::J, "J", SDLK_j},
    {Key::K, "K", SDLK_k},
    {Key::L, "L", SDLK_l},
    {Key::M, "M", SDLK_m},
    {Key::N, "N", SDLK_n},
    {Key::O, "O", SDLK_o},
    {Key::P, "P", SDLK_p},
    {Key::Q, "Q", SDLK_q},
    {Key::R, "R", SDLK_r},
    {Key::S, "S", SDLK_s},
    {Key::T, "T", SDLK_t},
    {Key::U, "U", SDLK_u},
    {Key::V, "V", SDLK_v},
    {Key::W, "W", SDLK_w},
    {Key::X, "X", SDLK_x},
    {Key::Y, "Y", SDLK_y},
    {Key::Z, "Z", SDLK_z},
    {Key::Num0, "Num0", SDLK_0},
    {Key::Num1, "Num1", SDLK_1},
    {Key::Num2, "Num2", SDLK_2},
    {Key::Num3, "Num3", SDLK_3},
    {Key::Num4, "Num4", SDLK_4},
    {Key::Num5, "Num5", SDLK_5},
    {Key::Num6, "Num6", SDLK_6},
    {Key::Num7, "Num7", SDLK_7},
    {Key::Num8, "Num8", SDLK_8},
    {Key::Num9, "Num9", SDLK_9},
    {Key::LeftShift, "LeftShift", SDLK_LSHIFT},
    {Key::RightShift, "RightShift", SDLK_RSHIFT},
    {Key::LeftCtrl, "LeftCtrl", SDLK_LCTRL},
    {Key::F1, "F1", SDLK_F1},
    {Key::F2, "F2", SDLK_F2},
    {Key::F3, "F3", SDLK_F3},
    {Key::F4, "F4", SDLK_F4},
};

// Keys missing from the table give Unknown, and HandleSdlEvent drops those.
Key KeyFromSdl(SDL_Keycode k) {
  if (k == SDLK_AC_BACK) return Key::Escape;  // the phone's back button
  for (const auto& e : kKeys)
    if (e.sdl == k) return e.key;
  return Key::Unknown;
}

std::string Lower(std::string s) {
  // The cast matters: tolower is undefined for negative values, which a plain char can hold for
  // non-ASCII bytes.
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// Empty objects with static lifetime, so touches() and inputString() can return a reference even
// without an instance.
const std::vector<Touch> kNoTouches;
const std::string kNoText;

int KeyIndex(Key k) { return static_cast<int>(k); }
// Unknown and Count mark the ends of the usable range, so a key that passes can index the key
// arrays.
bool ValidKey(Key k) { return k > Key::Unknown && k < Key::Count; }

}  // namespace

// Ignores case and tries the table before the aliases, so a real key name wins over an alias.
Key KeyFromName(const std::string& name) {
  std::string n = Lower(name);
  for (const auto& e : kKeys)
    if (Lower(e.name) == n) return e.key;
  // Common aliases used by scripts.
  if (n == "back" || n == "esc") return Key::Escape;
  if (n == "return") return Key::Enter;
  if (n == "leftarrow") return Key::Left;
  if (n == "rightarrow") return Key::Right;
  if (n == "uparrow") return Key::Up;
  if (n == "downarrow") return Key::Down;
  // A bare digit is an offset from Num0: "7" gives Num0 + 7. This needs Num0 to Num9 to be
  // consecutive in Key.
  if (n.size() == 1 && n[0] >= '0' && n[0] <= '9') return static_cast<Key>(KeyIndex(Key::Num0) + (n[0] - '0'));
  return Key::Unknown;
}

const char* KeyName(Key k) {
  for (const auto& e : kKeys)
    if (e.key == k) return e.name;
  return "Unknown";
}

Input::Input() {
  previous_ = gInput;
  gInput = this;
}

// Closes the SDL controllers this instance opened in HandleSdlEvent.
Input::~Input() {
  for (auto& [id, handle] : sdlControllers_)
    if (handle) SDL_GameControllerClose(static_cast<SDL_GameController*>(handle));
  // Only the current instance hands gInput back; destroying one further down leaves the current
  // one in place.
  if (gInput == this) gInput = previous_;
}

Input* Input::Instance() { return gInput; }

// Only stores the event; its effect shows after the next BeginFrame.
void Input::Push(const InputEvent& e) {
  std::lock_guard lock(queueMutex_);
  queue_.push_back(e);
}

int Input::pendingEventCount() const {
  std::lock_guard lock(queueMutex_);
  return static_cast<int>(queue_.size());
}

void Input::SetScreenSize(int w, int h) {
  // The size bounds Clamp and scales finger positions, so a zero or negative one is refused and
  // the old size stays.
  if (w <= 0 || h <= 0) {
    log::Warn("Input: ignoring screen size {}x{}", w, h);
    return;
  }
  width_ = w;
  height_ = h;
}

void Input::SetMouseAsTouch(bool on) {
  if (mouseAsTouch_ == on) return;
  // Lift the mouse finger so no touch is left dangling when the mode changes.
  if (!on && mouseHeld_[0]) {
    // A touch-up, not a mouse-up: finger 0 ends while the mouse button itself stays held. It goes
    // through the queue like other input, and without a position the finger ends where it was.
    InputEvent up{InputEvent::TouchUp};
    up.id = 0;
    up.hasPosition = false;
    Push(up);
  }
  mouseAsTouch_ = on;
}

Vec2 Input::Clamp(Vec2 p) const {
  return Vec2(std::clamp(p.x, 0.0f, static_cast<float>(width_)), std::clamp(p.y, 0.0f, static_cast<float>(height_)));
}

// The pointer goes into touches_ and is valid only until that list is next changed.
Touch* Input::FindTouch(int finger) {
  for (auto& t : touches_)
    if (t.fingerId == finger) return &t;
  return nullptr;
}

Input::Controller* Input::FindController(int instanceId) {
  for (auto& c : controllers_)
    if (c.instanceId == instanceId) return &c;
  return nullptr;
}

void Input::TouchDown(int finger, Vec2 pos) {
  if (Touch* t = FindTouch(finger)) {
    // A missed touch-up: restart the finger rather than keep two with one id.
    if (t->phase != TouchPhase::Ended && t->phase != TouchPhase::Canceled)
      log::Warn("Input: finger {} went down twice without a touch-up", finger);
    // Reuses the existing entry, so a finger id appears at most once in touches_.
    t->position = pos;
    t->deltaPosition = Vec2(0, 0);
    t->phase = TouchPhase::Began;
  } else {
    touches_.push_back(Touch{finger, pos, Vec2(0, 0), TouchPhase::Began});
  }
  // Remembered so that TouchUp can hold back a release arriving in the same frame.
  touchesBeganThisFrame_.push_back(finger);
}

void Input::TouchMove(int finger, Vec2 pos) {
  Touch* t = FindTouch(finger);
  // Moves of unknown or already ended fingers are dropped.
  if (!t || t->phase == TouchPhase::Ended || t->phase == TouchPhase::Canceled) return;
  if (pos == t->position) return;
  // Adds up over the frame: moves from 10 to 13 and then to 18 give a delta of 8.
  t->deltaPosition += pos - t->position;
  t->position = pos;
  // Began is kept, or a finger that lands and moves in one frame would never be seen starting.
  if (t->phase != TouchPhase::Began) t->phase = TouchPhase::Moved;
}

// Returns false when the release has to wait for the next frame, in which case nothing has been
// changed. A finger that is not known counts as handled, so a stray release cannot block the
// queue.
bool Input::TouchUp(int finger, Vec2 pos, bool hasPos) {
  Touch* t = FindTouch(finger);
  if (!t) return true;
  if (std::find(touchesBeganThisFrame_.begin(), touchesBeganThisFrame_.end(), finger) != touchesBeganThisFrame_.end())
    return false;  // let the game see Began for at least one frame
  if (hasPos && pos != t->position) {
    t->deltaPosition += pos - t->position;
    t->position = pos;
  }
  t->phase = TouchPhase::Ended;
  return true;
}

// Applies one event and returns false when it must be retried next frame, which only a touch
// release can cause. Positions are clamped to the screen, and ids and keys are checked before they
// index an array.
bool Input::Apply(const InputEvent& e) {
  switch (e.kind) {
    case InputEvent::TouchDown:
      TouchDown(e.id, Clamp(e.position));
      break;
    case InputEvent::TouchMove:
      TouchMove(e.id, Clamp(e.position));
      break;
    case InputEvent::TouchUp:
      return TouchUp(e.id, Clamp(e.position), e.hasPosition);
    case InputEvent::MouseDown:
    case InputEvent::MouseUp: {
      if (e.id < 0 || e.id >= kMouseButtons) break;
      if (e.hasPosition) mousePos_ = Clamp(e.position);
      bool down = e.kind == InputEvent::MouseDown;
      // The left button also acts as finger 0 while the mouse stands in for touch.
      if (e.id == 0 && mouseAsTouch_) {
        if (down) {
          TouchDown(0, mousePos_);
        } else if (!TouchUp(0, mousePos_, true)) {
          // Leaves before the button state changes, so mouse-up and touch-up show in the same
          // later frame. The position written above is simply written again on the retry.
          return false;
        }
      }
      if (down) {
        // Down and up flags are set only on a real change, so a repeated press gives no second
        // edge. A press and release within one frame sets both flags and leaves the button not
        // held.
        if (!mouseHeld_[e.id]) mouseDown_[e.id] = true;
        mouseHeld_[e.id] = true;
      } else {
        if (mouseHeld_[e.id]) mouseUp_[e.id] = true;
        mouseHeld_[e.id] = false;
      }
      break;
    }
    case InputEvent::MouseMove:
      mousePos_ = Clamp(e.position);
      if (mouseAsTouch_ && mouseHeld_[0]) TouchMove(0, mousePos_);
      break;
    case InputEvent::KeyDown:
      if (!ValidKey(e.key)) break;
      if (!keyHeld_[KeyIndex(e.key)]) keyDown_[KeyIndex(e.key)] = true;
      keyHeld_[KeyIndex(e.key)] = true;
      break;
    case InputEvent::KeyUp:
      if (!ValidKey(e.key)) break;
      if (keyHeld_[KeyIndex(e.key)]) keyUp_[KeyIndex(e.key)] = true;
      keyHeld_[KeyIndex(e.key)] = false;
      break;
    case InputEvent::ControllerAxis: {
      Controller* c = FindController(e.device);
      // Only an empty list gets a made-up controller; with others present, an event from an
      // unknown device is ignored.
      if (!c && controllers_.empty()) {
        // Scripts may drive an axis without announcing a controller first.
        controllers_.push_back(Controller{e.device, "Scripted controller"});
        c = &controllers_.back();
      }
      if (c && e.id >= 0 && e.id < kAxes) c->axes[e.id] = std::clamp(e.value, -1.0f, 1.0f);
      break;
    }
    case InputEvent::ControllerButtonDown:
    case InputEvent::ControllerButtonUp: {
      Controller* c = FindController(e.device);
      if (!c && controllers_.empty()) {
        controllers_.push_back(Controller{e.device, "Scripted controller"});
        c = &controllers_.back();
      }
      // Also catches a device that was not found.
      if (!c || e.id < 0 || e.id >= kButtons) break;
      if (e.kind == InputEvent::ControllerButtonDown) {
        // Same edge rule as for mouse buttons and keys.
        if (!c->held[e.id]) c->down[e.id] = true;
        c->held[e.id] = true;
      } else {
        if (c->held[e.id]) c->up[e.id] = true;
        c->held[e.id] = false;
      }
      break;
    }
    case InputEvent::ControllerAdded:
      // A second announcement of the same device is ignored, so its held state is not reset.
      if (!FindController(e.device)) controllers_.push_back(Controller{e.device, e.text});
      break;
    case InputEvent::ControllerRemoved:
      // Controllers behind the removed one move up, so their index in the accessors changes and
      // the next in line becomes the first controller.
      controllers_.erase(std::remove_if(controllers_.begin(), controllers_.end(),
                                        [&](const Controller& c) { return c.instanceId == e.device; }),
                         controllers_.end());
      break;
    case InputEvent::TextInput:
      // Appended, since several text events can arrive in one frame.
      text_ += e.text;
      break;
  }
  return true;
}

// Starts a frame. Clearing has to come before applying, or the new events' one-frame flags would
// be wiped before the game sees them.
void Input::BeginFrame() {
  // Last frame's one-frame states end here.
  touches_.erase(
      std::remove_if(touches_.begin(), touches_.end(),
                     [](const Touch& t) { return t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled; }),
      touches_.end());
  for (auto& t : touches_) {
    // Fingers still down start as Stationary and become Moved only if a move is applied below.
    t.phase = TouchPhase::Stationary;
    t.deltaPosition = Vec2(0, 0);
  }
  // Emptied before the queue is applied, which lets a release held back last frame go through now.
  touchesBeganThisFrame_.clear();
  mouseDown_.fill(false);
  mouseUp_.fill(false);
  keyDown_.fill(false);
  keyUp_.fill(false);
  for (auto& c : controllers_) {
    c.down.fill(false);
    c.up.fill(false);
  }
  text_.clear();

  std::vector<InputEvent> events;
  {
    std::lock_guard lock(queueMutex_);
    // Takes the whole queue in one swap, so the lock is not held while events are applied, and
    // Push from another thread waits only briefly.
    events.swap(queue_);
  }
  size_t i = 0;
  // Stops at the first event that must wait. For a tap queued as down and up in one frame, this
  // frame shows Began, the next shows Ended, and the one after drops the touch. Events behind the
  // release wait too, which keeps their order.
  for (; i < events.size(); ++i)
    if (!Apply(events[i])) break;
  if (i < events.size()) {
    // Keep the rest, in order, ahead of anything pushed meanwhile.
    std::lock_guard lock(queueMutex_);
    queue_.insert(queue_.begin(), events.begin() + static_cast<std::ptrdiff_t>(i), events.end());
  }

  // Uses the unscaled step, so axis smoothing does not depend on the game's time scale.
  float dt = Engine::Current() ? Engine::Current()->time().unscaledDeltaTime : 0.0f;
  for (const char* name : {"Horizontal", "Vertical"}) {
    // Creates the entry on the first frame; these two are the only axes with a smoothed value.
    AxisState& a = axes_[name];
    float raw = RawAxis(name);
    // Reversing direction starts from zero, so a turn does not drift through the old side.
    if (raw != 0 && a.smoothed != 0 && (raw > 0) != (a.smoothed > 0)) a.smoothed = 0;
    // The step towards the raw value is limited by axisRate_ * dt: a rate of 3 and a frame of 0.02
    // s allow 0.06.
    a.smoothed = MoveTowards(a.smoothed, raw, axisRate_ * dt);
  }
}

// Reads the first controller only and stretches the range outside the dead zone to 0..1, so the
// value does not jump at its edge. With a dead zone of 0.2, a stick at -0.6 gives (0.6 - 0.2) /
// 0.8 = 0.5, returned as -0.5.
float Input::StickValue(ControllerAxis a) const {
  if (controllers_.empty()) return 0;
  float v = controllers_.front().axes[static_cast<int>(a)];
  float m = std::fabs(v);
  if (m <= deadZone_) return 0;
  // A dead zone of 1 or more would divide by zero or flip the sign, so it yields 0.
  float scaled = deadZone_ < 1 ? (m - deadZone_) / (1 - deadZone_) : 0;
  return std::copysign(std::min(scaled, 1.0f), v);
}

// Keys come before the stick. Right and D together add up to 2 and are clamped to 1; opposite keys
// cancel to 0, and then the stick decides. Names other than the two axes give 0.
float Input::RawAxis(const std::string& axis) const {
  auto held = [&](Key k) { return keyHeld_[KeyIndex(k)] ? 1.0f : 0.0f; };
  float v = 0;
  if (axis == "Horizontal") {
    v = held(Key::Right) + held(Key::D) - held(Key::Left) - held(Key::A);
    v = std::clamp(v, -1.0f, 1.0f);
    if (v == 0) v = StickValue(ControllerAxis::LeftX);
  } else if (axis == "Vertical") {
    v = held(Key::Up) + held(Key::W) - held(Key::Down) - held(Key::S);
    v = std::clamp(v, -1.0f, 1.0f);
    if (v == 0) v = StickValue(ControllerAxis::LeftY);
  } else {
    return 0;
  }
  return v;
}

// which picks the state: 0 held, 1 went down this frame, 2 went up this frame. Only "Fire1" is
// known, bound to the left mouse button, Space, left Ctrl and the first controller's South button.
// One matching source is enough, so a press counts even while another source is held.
bool Input::Button(const std::string& button, int which) const {
  if (button != "Fire1") return false;
  auto pick = [which](const std::array<bool, kMouseButtons>& h, const std::array<bool, kMouseButtons>& d,
                      const std::array<bool, kMouseButtons>& u) {
    return which == 0 ? h[0] : which == 1 ? d[0] : u[0];
  };
  if (pick(mouseHeld_, mouseDown_, mouseUp_)) return true;
  for (Key k : {Key::Space, Key::LeftCtrl}) {
    int i = KeyIndex(k);
    if (which == 0 ? keyHeld_[i] : which == 1 ? keyDown_[i] : keyUp_[i]) return true;
  }
  if (!controllers_.empty()) {
    const Controller& c = controllers_.front();
    int i = static_cast<int>(ControllerButton::South);
    if (which == 0 ? c.held[i] : which == 1 ? c.down[i] : c.up[i]) return true;
  }
  return false;
}

// Static accessors: with no Input system every query reads as "nothing pressed".

int Input::touchCount() { return gInput ? static_cast<int>(gInput->touches_.size()) : 0; }

Touch Input::GetTouch(int index) {
  // A bad index logs a warning and returns a default Touch rather than failing.
  if (!gInput || index < 0 || index >= static_cast<int>(gInput->touches_.size())) {
    log::Warn("Input::GetTouch({}) out of range ({} touches)", index, touchCount());
    return Touch{};
  }
  return gInput->touches_[index];
}

// Refers to the live list, which the next BeginFrame changes; copy it to keep it longer.
const std::vector<Touch>& Input::touches() { return gInput ? gInput->touches_ : kNoTouches; }

bool Input::GetMouseButtonDown(int b) { return gInput && b >= 0 && b < kMouseButtons && gInput->mouseDown_[b]; }
bool Input::GetMouseButton(int b) { return gInput && b >= 0 && b < kMouseButtons && gInput->mouseHeld_[b]; }
bool Input::GetMouseButtonUp(int b) { return gInput && b >= 0 && b < kMouseButtons && gInput->mouseUp_[b]; }
Vec2 Input::mousePosition() { return gInput ? gInput->mousePos_ : Vec2(0, 0); }
bool Input::GetKeyDown(Key k) { return gInput && ValidKey(k) && gInput->keyDown_[KeyIndex(k)]; }
bool Input::GetKey(Key k) { return gInput && ValidKey(k) && gInput->keyHeld_[KeyIndex(k)]; }
bool Input::GetKeyUp(Key k) { return gInput && ValidKey(k) && gInput->keyUp_[KeyIndex(k)]; }

float Input::GetAxisRaw(const std::string& axis) { return gInput ? gInput->RawAxis(axis) : 0.0f; }

// Gives the value smoothed in BeginFrame, and 0 for an axis without an entry. GetAxisRaw computes
// its value at the time of the call instead.
float Input::GetAxis(const std::string& axis) {
  if (!gInput) return 0;
  auto it = gInput->axes_.find(axis);
  return it == gInput->axes_.end() ? 0.0f : it->second.smoothed;
}

bool Input::GetButtonDown(const std::string& b) { return gInput && gInput->Button(b, 1); }
bool Input::GetButton(const std::string& b) { return gInput && gInput->Button(b, 0); }
bool Input::GetButtonUp(const std::string& b) { return gInput && gInput->Button(b, 2); }

// In the same order as the controller index used by the accessors below.
std::vector<std::string> Input::GetJoystickNames() {
  std::vector<std::string> out;
  if (gInput)
    for (const auto& c : gInput->controllers_) out.push_back(c.name);
  return out;
}

const std::string& Input::inputString() { return gInput ? gInput->text_ : kNoText; }
int Input::screenWidth() { return gInput ? gInput->width_ : 0; }
int Input::screenHeight() { return gInput ? gInput->height_ : 0; }

// Returns the stored value without the dead zone, unlike the Horizontal and Vertical axes.
float Input::GetControllerAxis(int controller, ControllerAxis axis) {
  if (!gInput || controller < 0 || controller >= static_cast<int>(gInput->controllers_.size())) return 0;
  int a = static_cast<int>(axis);
  return a >= 0 && a < kAxes ? gInput->controllers_[controller].axes[a] : 0.0f;
}

bool Input::GetControllerButton(int controller, ControllerButton b) {
  if (!gInput || controller < 0 || controller >= static_cast<int>(gInput->controllers_.size())) return false;
  int i = static_cast<int>(b);
  return i >= 0 && i < kButtons && gInput->controllers_[controller].held[i];
}

bool Input::GetControllerButtonDown(int controller, ControllerButton b) {
  if (!gInput || controller < 0 || controller >= static_cast<int>(gInput->controllers_.size())) return false;
  int i = static_cast<int>(b);
  return i >= 0 && i < kButtons && gInput->controllers_[controller].down[i];
}

// Returns true only when SDL accepted the rumble. A scripted controller has no SDL handle and
// gives false.
bool Input::RumbleFirstController(float lowFrequency, float highFrequency, int durationMs) {
  if (controllers_.empty()) return false;
  auto it = sdlControllers_.find(controllers_.front().instanceId);
  if (it == sdlControllers_.end() || !it->second) return false;
  // Maps 0..1 to SDL's 16-bit range: 0.25 becomes 16383. Clamping first keeps the cast from going
  // out of range.
  auto strength = [](float s) { return static_cast<Uint16>(std::clamp(s, 0.0f, 1.0f) * 65535.0f); };
  return SDL_GameControllerRumble(static_cast<SDL_GameController*>(it->second), strength(lowFrequency),
                                  strength(highFrequency), static_cast<Uint32>(std::max(durationMs, 0))) == 0;
}

// Gives an SDL finger id, which can be any 64-bit number, a small stable number for as long as the
// finger is down. With create false an unknown finger gives -1, so a move or release without a
// touch-down adds no entry.
int Input::SdlFingerSlot(int64_t sdlFinger, bool create) {
  auto it = sdlFingers_.find(sdlFinger);
  if (it != sdlFingers_.end()) return it->second;
  if (!create) return -1;
  // Smallest number not held by another finger (or by the mouse acting as finger 0).
  int slot = mouseAsTouch_ ? 1 : 0;
  // The map is not sorted by slot, so the scan starts over after each step up. With slots 1 and 2
  // taken and the mouse as finger 0, the result is 3; once finger 1 lifts, the next touch gets 1
  // again.
  for (bool taken = true; taken;) {
    taken = false;
    for (auto& [id, s] : sdlFingers_)
      if (s == slot) {
        taken = true;
        ++slot;
        break;
      }
  }
  sdlFingers_[sdlFinger] = slot;
  return slot;
}

// Translates one SDL event and queues at most one InputEvent; unneeded events return before the
// Push at the end. Controllers are opened and closed right here, while the list the game sees
// follows at the next BeginFrame.
void Input::HandleSdlEvent(const SDL_Event& e, int windowHeight) {
  if (windowHeight <= 0) windowHeight = height_;
  // SDL counts y from the top, the engine from the bottom: at height 600, y = 100 becomes 500.
  auto flip = [&](float x, float y) { return Vec2(x, static_cast<float>(windowHeight) - y); };
  auto mouseButton = [](Uint8 b) {
    return b == SDL_BUTTON_LEFT ? 0 : b == SDL_BUTTON_RIGHT ? 1 : b == SDL_BUTTON_MIDDLE ? 2 : -1;
  };
  InputEvent ev{InputEvent::MouseMove};
  switch (e.type) {
    case SDL_MOUSEMOTION:
      if (e.motion.which == SDL_TOUCH_MOUSEID) return;  // a real finger already reported it
      ev.kind = InputEvent::MouseMove;
      ev.position = flip(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y));
      break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      if (e.button.which == SDL_TOUCH_MOUSEID) return;
      ev.kind = e.type == SDL_MOUSEBUTTONDOWN ? InputEvent::MouseDown : InputEvent::MouseUp;
      ev.id = mouseButton(e.button.button);
      // Buttons other than left, right and middle are dropped.
      if (ev.id < 0) return;
      ev.position = flip(static_cast<float>(e.button.x), static_cast<float>(e.button.y));
      break;
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP: {
      if (e.tfinger.touchId == SDL_MOUSE_TOUCHID) return;  // synthesized from the mouse
      // Finger coordinates are normalised to the window; y goes down.
      ev.position =
          Vec2(e.tfinger.x * static_cast<float>(width_), (1.0f - e.tfinger.y) * static_cast<float>(windowHeight));
      bool down = e.type == SDL_FINGERDOWN;
      // Only a touch-down may claim a new slot.
      int slot = SdlFingerSlot(static_cast<int64_t>(e.tfinger.fingerId), down);
      if (slot < 0) return;
      ev.id = slot;
      if (down) {
        ev.kind = InputEvent::TouchDown;
      } else if (e.type == SDL_FINGERMOTION) {
        ev.kind = InputEvent::TouchMove;
      } else {
        ev.kind = InputEvent::TouchUp;
        // The slot is free at once although the release is still queued; queue order keeps this
        // release ahead of a later touch-down with the same number.
        sdlFingers_.erase(static_cast<int64_t>(e.tfinger.fingerId));
      }
      break;
    }
    case SDL_KEYDOWN:
    case SDL_KEYUP:
      // Auto-repeat is ignored, so holding a key is one press.
      if (e.key.repeat) return;
      ev.kind = e.type == SDL_KEYDOWN ? InputEvent::KeyDown : InputEvent::KeyUp;
      ev.key = KeyFromSdl(e.key.keysym.sym);
      if (ev.key == Key::Unknown) return;
      break;
    case SDL_TEXTINPUT:
      ev.kind = InputEvent::TextInput;
      ev.text = e.text.text;
      break;
    case SDL_CONTROLLERDEVICEADDED: {
      // For this event, which is a device index; the later controller events carry the instance
      // id, so that id is looked up and used as the key.
      SDL_GameController* gc = SDL_GameControllerOpen(e.cdevice.which);
      if (!gc) {
        log::Warn("Input: cannot open controller {}: {}", e.cdevice.which, SDL_GetError());
        return;
      }
      int id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(gc));
      if (sdlControllers_.count(id)) {
        // Opening a device again only adds a reference in SDL, so this close drops the extra one
        // and the first handle stays usable.
        SDL_GameControllerClose(gc);  // SDL reports controllers present at start twice
        return;
      }
      sdlControllers_[id] = gc;
      ev.kind = InputEvent::ControllerAdded;
      ev.device = id;
      const char* name = SDL_GameControllerName(gc);
      // SDL may have no name for the device, and building a string from null would be undefined.
      ev.text = name ? name : "Controller";
      log::Info("Input: controller connected: {}", ev.text);
      break;
    }
    case SDL_CONTROLLERDEVICEREMOVED: {
      auto it = sdlControllers_.find(e.cdevice.which);
      // A device that was never opened here was never announced either, so there is nothing to
      // remove.
      if (it == sdlControllers_.end()) return;
      SDL_GameControllerClose(static_cast<SDL_GameController*>(it->second));
      sdlControllers_.erase(it);
      ev.kind = InputEvent::ControllerRemoved;
      ev.device = e.cdevice.which;
      break;
    }
    case SDL_CONTROLLERAXISMOTION: {
      if (e.caxis.axis >= kAxes) return;
      ev.kind = InputEvent::ControllerAxis;
      ev.device = e.caxis.which;
      ev.id = e.caxis.axis;
      // The negative side reaches -32768, which would give slightly less than -1; the positive
      // side ends at exactly 1.
      float v = std::max(-1.0f, static_cast<float>(e.caxis.value) / 32767.0f);
      // SDL sticks report y down; the engine's axes are y up.
      if (e.caxis.axis == SDL_CONTROLLER_AXIS_LEFTY || e.caxis.axis == SDL_CONTROLLER_AXIS_RIGHTY) v = -v;
      ev.value = v;
      break;
    }
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP:
      // Buttons beyond the range the engine stores are dropped before they reach the queue.
      if (e.cbutton.button >= kButtons) return;
      ev.kind = e.type == SDL_CONTROLLERBUTTONDOWN ? InputEvent::ControllerButtonDown : InputEvent::ControllerButtonUp;
      ev.device = e.cbutton.which;
      ev.id = e.cbutton.button;
      break;
    default:
      return;
  }
  Push(ev);
}

}  // namespace eng
