#pragma once
// A minimal animator controller for tests: one still state and the parameters a component under test sets.
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/anim/AnimClipLibrary.h"
#include "engine/anim/AnimatorController.h"

namespace camera_test {

inline std::shared_ptr<eng::AnimatorController> StillController(
    const std::vector<std::pair<std::string, eng::AnimatorParameter::Type>>& params) {
  auto clips = std::make_shared<eng::AnimClipLibrary>();
  clips->Register("Still", 1.0f, [](eng::AnimPose&, float, const eng::AnimParams&) {});
  auto c = std::make_shared<eng::AnimatorController>("Test", clips);
  for (const auto& [name, type] : params) c->AddParameter(name, type, 0);
  eng::AnimatorState s;
  s.name = "Still";
  s.clip = "Still";
  c->AddState(s);
  c->SetDefaultState("Still");
  return c;
}

}  // namespace camera_test
