/*
 * Holds the text and focus of a one-line entry. A click leads to ActivateInputField, which also
 * selects the object in the EventSystem. While focused, Update collects typed characters for
 * ProcessTyped, which edits a copy and stores it through SetText. Enter, disabling or a changed
 * selection ends the focus through DeactivateInputField, which raises onEndEdit.
 */
#include "engine/ui/InputField.h"

#include "engine/core/GameObject.h"
#include "engine/input/Input.h"
#include "engine/render/Font.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/EventSystem.h"

namespace eng {
namespace {
/// Cuts to `limit` code points without splitting a UTF-8 sequence.
std::string CutUtf8(const std::string& s, int limit) {
  if (limit <= 0) return s;
  int count = 0;
  // Bytes of the form 10xxxxxx continue a code point and are not counted. With limit 2, "aéb" is
  // cut before the b, leaving three bytes.
  for (size_t i = 0; i < s.size(); ++i)
    if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80 && count++ == limit) return s.substr(0, i);
  return s;
}
}  // namespace

void InputField::SetText(const std::string& t) {
  const std::string cut = CutUtf8(t, characterLimit);
  // Returning here also stops a listener that sets the same text again from recursing.
  if (cut == text_) return;
  text_ = cut;
  Refresh();
  onValueChanged.Raise(text_);
}

void InputField::Refresh() {
  if (Text* t = textComponent.get()) t->text = text_;
  if (Text* p = placeholder.get()) p->gameObject()->SetActive(text_.empty() && !focused_);
}

void InputField::ActivateInputField() {
  if (!interactable || !CanvasGroup::Resolve(transform()).interactable) return;
  focused_ = true;
  if (EventSystem* es = EventSystem::current()) es->SetSelected(gameObject());
  Refresh();
}

void InputField::DeactivateInputField() {
  if (!focused_) return;
  // Cleared before Refresh so an empty field shows its placeholder again, and before the event so
  // a nested call returns early.
  focused_ = false;
  Refresh();
  onEndEdit.Raise(text_);
}

void InputField::ProcessTyped(const std::string& typed) {
  if (!focused_) return;
  std::string t = text_;
  for (char c : typed) {
    if (c == '\b') {
      // Drop one whole UTF-8 sequence.
      while (!t.empty() && (static_cast<unsigned char>(t.back()) & 0xC0) == 0x80) t.pop_back();
      if (!t.empty()) t.pop_back();
    } else if (c == '\n' || c == '\r') {
      // Stores what was typed before Enter, so onEndEdit gets the final text; characters after
      // Enter are dropped.
      SetText(t);
      DeactivateInputField();
      return;
    } else if (static_cast<unsigned char>(c) >= 0x20 || (c & 0x80)) {
      t += c;
    }
  }
  SetText(t);
}

void InputField::Update() {
  if (!focused_) return;
  if (EventSystem* es = EventSystem::current())
    if (es->selected() != gameObject()) {
      DeactivateInputField();
      return;
    }
  if (!Input::Instance()) return;
  std::string typed = Input::inputString();
  // Added only when the typed string lacks it, so one press does not delete twice.
  if (Input::GetKeyDown(Key::Backspace) && typed.find('\b') == std::string::npos) typed += '\b';
  if (Input::GetKeyDown(Key::Enter) && typed.find('\n') == std::string::npos && typed.find('\r') == std::string::npos)
    typed += '\n';
  if (!typed.empty()) ProcessTyped(typed);
}

void InputField::OnDisable() { DeactivateInputField(); }

void InputField::OnPointerClick(PointerEventData&) { ActivateInputField(); }

}  // namespace eng
