#pragma once
/// A state machine asset: parameters, states playing clips, and transitions with conditions, exit times and
/// cross-fades. Shared by every Animator that uses it; describable in JSON.
#include <functional>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/anim/AnimClipLibrary.h"
#include "engine/anim/AnimPose.h"

namespace eng {

class Animator;
struct AnimatorStateInfo;

/// A controller description that cannot be used; the message names the place in the description.
class AnimatorContentError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct AnimatorCondition {
  enum Mode { Greater, Less, Equals, NotEqual, If, IfNot };  // If: a bool is true or a trigger is set
  Mode mode = If;
  std::string parameter;
  float threshold = 0;
};

struct AnimatorTransition {
  std::string from;  // empty: from any state
  std::string to;
  std::vector<AnimatorCondition> conditions;
  bool hasExitTime = false;
  float exitTime = 1.0f;             // normalised time of `from`
  float duration = 0.1f;             // cross-fade, seconds
  float offset = 0.0f;               // normalised time the target starts at
  bool canTransitionToSelf = false;  // any-state transitions only
};

/// Calls into game code as a state is entered, updated (every animator update while it is current) and left.
struct AnimatorStateBehaviour {
  std::function<void(Animator&, const AnimatorStateInfo&)> onEnter, onUpdate, onExit;
};

struct AnimatorState {
  std::string name;
  std::string clip;  // empty for a blend state
  float speed = 1.0f;
  std::string speedParameter;  // a float parameter multiplying the speed, if any
  bool loop = true;
  /// 1D blend: clips placed at thresholds of a float parameter.
  std::string blendParameter;
  struct BlendChild {
    float threshold;
    std::string clip;
  };
  std::vector<BlendChild> blend;
  std::vector<AnimatorStateBehaviour> behaviours;
};

class AnimatorController {
 public:
  explicit AnimatorController(std::string name = "Controller",
                              std::shared_ptr<AnimClipLibrary> clips = AnimClipLibrary::Global());

  /// Builds a controller from {"name", "parameters": [...], "defaultState", "states": [...], "transitions": [...]};
  /// throws AnimatorContentError naming the faulty entry.
  static std::shared_ptr<AnimatorController> FromJson(
      const nlohmann::json& j, std::shared_ptr<AnimClipLibrary> clips = AnimClipLibrary::Global());

  void AddParameter(const std::string& name, AnimatorParameter::Type type, float defaultValue = 0);
  AnimatorState& AddState(AnimatorState s);
  void AddTransition(AnimatorTransition t);
  void SetDefaultState(const std::string& name) { defaultState_ = name; }
  /// Attaches game code to a state; false (logged) when there is no such state.
  bool AddStateBehaviour(const std::string& state, AnimatorStateBehaviour b);
  /// Checks names and references; throws AnimatorContentError.
  void Validate() const;

  const std::string& name() const { return name_; }
  const AnimatorState* FindState(const std::string& name) const;
  const std::string& defaultState() const;
  const std::vector<AnimatorState>& states() const { return states_; }
  const std::vector<AnimatorTransition>& transitions() const { return transitions_; }
  const std::map<std::string, AnimatorParameter>& parameters() const { return params_; }
  const AnimClipLibrary& clips() const { return *clips_; }

 private:
  std::string name_;
  std::shared_ptr<AnimClipLibrary> clips_;
  std::map<std::string, AnimatorParameter> params_;
  std::vector<AnimatorState> states_;
  std::vector<AnimatorTransition> transitions_;
  std::string defaultState_;
};

}  // namespace eng
