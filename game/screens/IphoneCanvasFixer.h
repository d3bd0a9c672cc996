#pragma once
/// Fits an interface panel to the screen's safe area (the part no notch or rounded corner covers). It fits on
/// creation and again whenever the screen's size or safe area changes, so a resized window keeps it right.
#include "engine/core/Component.h"
#include "engine/render/Screen.h"

namespace eng {
class RectTransform;
}

class IphoneCanvasFixer : public eng::Component {
 public:
  eng::RectTransform* rect = nullptr;

  void Awake() override;
  void Update() override;
  /// Sets the panel's anchors to the safe area of a `screenW`×`screenH` screen.
  void Fit(const eng::Rect& safeArea, int screenW, int screenH);

 private:
  eng::Rect fittedSafe_;
  int fittedW_ = 0, fittedH_ = 0;
};
