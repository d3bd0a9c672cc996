// A name label fades out once it takes more than a share of the screen's height (a camera zoomed in close on a
// character), and is untouched at the distances a match is watched from.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/render/Camera.h"
#include "engine/render/Font.h"
#include "engine/render/Screen.h"
#include "game/camera/NameLabel.h"

namespace {

TEST(NameLabelTallFade, FadesOutAsItGrowsPastItsShareOfTheScreen) {
  eng::Engine engine;
  if (!eng::Font::Default()->valid()) GTEST_SKIP() << "no default font";
  eng::Screen::SetSize(720, 1280);
  auto* cam = eng::GameObject::Create("Main Camera")->AddComponent<eng::Camera>();
  auto* label = eng::GameObject::Create("label")->AddComponent<NameLabel>();
  label->overrideText = "Bratwurst#5323";
  // The label's height on the screen, as a share of it, at a distance straight ahead of the camera.
  const float h = label->fontSize * label->characterSize;
  const auto share = [&](float d) { return h / (2.0f * d * std::tan(glm::radians(cam->fieldOfView) * 0.5f)); };
  const auto at = [&](float share) { return h / (2.0f * share * std::tan(glm::radians(cam->fieldOfView) * 0.5f)); };
  const struct {
    const char* what;
    float distance;
    float low, high;  // the fade expected
  } cases[] = {
      {"watched from a match's distance", 15.0f, 1.0f, 1.0f},
      {"just under its share", at(label->tallFade * 0.98f), 1.0f, 1.0f},
      {"half way to gone", at(label->tallFade * 1.25f), 0.4f, 0.6f},
      {"past one and a half times its share", at(label->tallFade * 1.6f), 0.0f, 0.0f},
      {"right in front of the camera", 1.0f, 0.0f, 0.0f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_LT(c.distance, label->fadeStart) << "the distance fade would mix in";
    label->transform()->SetPosition(cam->transform()->position() + cam->transform()->forward() * c.distance);
    NameLabel::UpdateFades(cam);
    EXPECT_GE(label->fade(), c.low) << "a share of " << share(c.distance);
    EXPECT_LE(label->fade(), c.high) << "a share of " << share(c.distance);
  }
  label->tallFade = 0;
  NameLabel::UpdateFades(cam);
  EXPECT_EQ(label->fade(), 1.0f) << "0 keeps every size";
}

}  // namespace
