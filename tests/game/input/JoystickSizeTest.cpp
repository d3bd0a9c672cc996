// The joystick's size follows the screen's short side: the same share of it in portrait and landscape and on
// every aspect ratio, also after the window is resized while the game runs.
#include <gtest/gtest.h>

#include <algorithm>

#include "game/helpers/HudEffects.h"
#include "tests/game/input/JoystickTestSupport.h"

namespace {

class JoystickSizeTest : public input_test::JoystickRig {
 protected:
  /// The joystick's touch area across, in screen pixels, after a frame on a `w`×`h` screen.
  float BasePixels(int w, int h) {
    eng::Screen::SetSize(w, h);
    input->SetScreenSize(w, h);
    engine.Frame(input_test::kDt);
    return stick->rectTrans->worldRect().width;
  }
};

TEST_F(JoystickSizeTest, CoversTheSameShareOfTheShortSideOnEveryScreen) {
  settings->DebugBoolSettings().Set("JoystickVisibility", true);
  settings->DebugBoolSettings().Set("MovableJoystick", false);
  settings->DebugFloatSettings().Set("JoyStickSize", 1.0f);
  Make();
  const float share = BasePixels(720, 1280) / 720.0f;
  EXPECT_NEAR(share, 260.0f / 720.0f, 0.01f) << "the design size at a 720-pixel short side";
  struct Screen {
    int w, h;
  };
  for (const Screen s : {Screen{1280, 720}, Screen{2436, 1125}, Screen{1125, 2436}, Screen{1536, 2048},
                         Screen{2048, 1536}, Screen{720, 1280}}) {
    const float px = BasePixels(s.w, s.h);
    EXPECT_NEAR(px / static_cast<float>(std::min(s.w, s.h)), share, 0.01f) << s.w << "x" << s.h;
  }
}

}  // namespace
