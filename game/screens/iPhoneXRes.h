#pragma once
/// Moves an interface element down on tall iPhones (screen width ÷ height of 0.5 or less), once.
#include "engine/core/Component.h"

namespace eng {
class RectTransform;
}

class iPhoneXRes : public eng::Component {
 public:
  eng::RectTransform* rect = nullptr;
  float nudgeDownBy = 0.0f;

  void Start() override;
};
