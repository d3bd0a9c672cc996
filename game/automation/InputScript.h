#pragma once
/// The --script files: a JSON list of timed inputs for the scripted input backend. Besides the engine's
/// entry types (touch_down/touch_move/touch_up, mouse_*, key_down/key_up, axis, button_down/button_up, ...)
/// a script may "click" a widget by name: {"t": 2.5, "type": "click", "widget": "PlayButton"}.
#include <cstddef>
#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <vector>

#include "engine/core/Math.h"
#include "engine/input/ScriptedInput.h"

namespace eng {
class GameObject;
}

namespace input_script {

/// The most entries a script may have (ten minutes of one entry every frame at 60 frames a second, with room).
constexpr size_t kMaxEntries = 50000;
/// The largest script file read.
constexpr uintmax_t kMaxFileBytes = uintmax_t(16) << 20;

/// Registers the game's entry types ("click") with `scripted`.
void RegisterTypes(eng::ScriptedInput& scripted);
/// Checks a whole script without adding it; throws eng::InputScriptError naming the first bad entry.
std::vector<eng::ScriptedInput::Entry> Validate(const nlohmann::json& script);
/// Reads, checks and adds the script at `path` to `scripted` (which must have the game's types registered);
/// throws eng::InputScriptError whose message starts with the file name (also for a number too large for any
/// type, a field of the wrong type, more than kMaxEntries entries or a file over kMaxFileBytes).
void LoadFile(eng::ScriptedInput& scripted, const std::string& path);

/// The active widget (an object with a rectangle transform) named `name` in the current engine, or nullptr.
eng::GameObject* FindWidget(const std::string& name);
/// The screen point (pixels, origin bottom-left) at the centre of `widget`'s rectangle.
eng::Vec2 WidgetCentre(const eng::GameObject& widget);
/// Presses and releases at the centre of the active widget named `name`: the primary mouse button (as a
/// desktop click, which also acts as finger 0), or touch finger `finger` when it is 0 or more. The release
/// lands on the next frame, as in a quick tap. False, with a warning, when there is no such widget.
bool ClickWidget(const std::string& name, int finger = -1);
/// The same for a widget in hand.
bool ClickWidget(const eng::GameObject& widget, int finger = -1);

}  // namespace input_script
