#pragma once
/// A one-line text entry: a click focuses it, typed text (Input::inputString) is appended, backspace deletes,
/// Enter or a click elsewhere ends editing. Shows its text (or a placeholder) through Text children.
#include <string>

#include "engine/core/Event.h"
#include "engine/core/Ref.h"
#include "engine/ui/PointerEvents.h"
#include "engine/ui/Text.h"

namespace eng {

class InputField : public Component, public IPointerClickHandler {
 public:
  Event<const std::string&> onValueChanged;
  Event<const std::string&> onEndEdit;
  Ref<Text> textComponent;
  Ref<Text> placeholder;
  int characterLimit = 0;  // 0: no limit
  bool interactable = true;

  const std::string& text() const { return text_; }
  /// Sets the text (cut to the limit) and raises onValueChanged when it changed.
  void SetText(const std::string& t);
  bool isFocused() const { return focused_; }
  void ActivateInputField();
  void DeactivateInputField();
  /// Applies typed characters: '\b' deletes the last character, '\n' or '\r' ends editing.
  void ProcessTyped(const std::string& typed);

  void Update() override;
  void OnDisable() override;
  void OnPointerClick(PointerEventData& e) override;

 private:
  void Refresh();
  std::string text_;
  bool focused_ = false;
};

}  // namespace eng
