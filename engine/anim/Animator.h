#pragma once
/// Runs an AnimatorController on an object: parameters, the current state and cross-fades, and poses the named
/// child transforms with the states' procedural clips.
#include <array>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/anim/AnimatorController.h"
#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/Transform.h"

namespace eng {

struct AnimatorStateInfo {
  std::string name;
  /// Passes through the state: 0.5 is half way through the first, 2.25 a quarter into the third.
  float normalizedTime = 0;
  float length = 0;  // seconds of one pass at speed 1
  float speed = 1;   // effective playback speed
  bool loop = true;
  bool IsName(const std::string& n) const { return name == n; }
};

enum class AnimatorUpdateMode { Normal, UnscaledTime };

class Animator : public Component {
 public:
  /// Swaps the controller (nullptr removes it; the bones then keep their last pose). Parameters take the new
  /// controller's defaults and it starts in its default state.
  void SetRuntimeAnimatorController(std::shared_ptr<AnimatorController> c);
  const std::shared_ptr<AnimatorController>& runtimeAnimatorController() const { return controller_; }

  void SetFloat(const std::string& name, float v);
  void SetInteger(const std::string& name, int v);
  void SetBool(const std::string& name, bool v);
  /// Stays set until a transition that tests it fires, or ResetTrigger.
  void SetTrigger(const std::string& name);
  void ResetTrigger(const std::string& name);
  float GetFloat(const std::string& name) const;
  int GetInteger(const std::string& name) const;
  bool GetBool(const std::string& name) const;
  bool IsTriggerSet(const std::string& name) const;
  bool HasParameter(const std::string& name) const { return params_.count(name) > 0; }

  /// Jumps to a state at once (no cross-fade), at `normalizedTime`.
  void Play(const std::string& state, int layer = 0, float normalizedTime = 0);
  /// Fades into a state over `seconds`.
  void CrossFade(const std::string& state, float seconds, int layer = 0);
  AnimatorStateInfo GetCurrentAnimatorStateInfo(int layer = 0) const;
  AnimatorStateInfo GetNextAnimatorStateInfo(int layer = 0) const;
  bool IsInTransition(int layer = 0) const;

  float speed = 1.0f;
  AnimatorUpdateMode updateMode = AnimatorUpdateMode::Normal;

  /// Advances by `dt` seconds and poses the bones (Update calls it with the frame time).
  void Advance(float dt);
  /// Forgets the found bones and their rest pose (after the hierarchy under the animator changed).
  void Rebind();

  void Update() override;

 private:
  struct Playing {
    const AnimatorState* state = nullptr;
    float time = 0;  // seconds into the state, speed applied
  };
  AnimatorParameter* Param(const std::string& name, AnimatorParameter::Type type, const char* op);
  /// params_.find, remembering the last names found.
  std::map<std::string, AnimatorParameter>::iterator FindParam(const std::string& name);
  void ForgetFoundParams();
  struct FoundParam {
    std::string name;
    std::map<std::string, AnimatorParameter>::iterator at;
    bool valid = false;
  };
  std::array<FoundParam, 4> foundParams_;
  size_t nextFoundParam_ = 0;
  const AnimatorParameter* ParamConst(const std::string& name) const;
  float StateLength(const AnimatorState& s) const;
  float StateSpeed(const AnimatorState& s) const;
  float Normalized(const Playing& p) const;
  AnimatorStateInfo Info(const Playing& p) const;
  bool ConditionsHold(const AnimatorTransition& t, const AnimatorParameter* const* params) const;
  const AnimatorTransition* FindTransition(float prevNormalized, float normalized) const;
  void Enter(const AnimatorState* s, float normalizedTime, float fade);
  void Sample(const Playing& p, AnimPose& pose);
  void ApplyPose(const AnimPose& pose);

  /// What the animator knows of one bone name on its own rig; indexed by BoneId.
  struct BoneSlot {
    Ref<Transform> bone;         // found under this animator's object; checked to still be there before each use
    Transform* found = nullptr;  // the same bone, to use while `bone` is alive
    BoneValue rest;              // what the bone held before the animator first moved it, once hasRest
    bool hasRest = false;
    bool posed = false;   // written by the animator, so a state that leaves it restores it
    bool warned = false;  // reported missing once
    bool seen = false;    // listed in order_
  };
  BoneSlot& Slot(BoneId id) { return id < slots_.size() && slots_[id].seen ? slots_[id] : MeetBone(id); }
  BoneSlot& MeetBone(BoneId id);
  Transform* FindBone(BoneId id);
  BoneValue RestOf(BoneId id);
  static BoneValue RestThunk(void* animator, BoneId id);

  std::shared_ptr<AnimatorController> controller_;
  std::map<std::string, AnimatorParameter> params_;
  Playing current_, next_;
  float fadeDuration_ = 0, fadeElapsed_ = 0;
  bool inTransition_ = false;
  std::vector<BoneSlot> slots_;   // by BoneId, grown as names are met
  std::vector<BoneId> order_;     // the ids met, sorted by name: poses are written bone by bone in name order
  std::set<std::string> warned_;  // faults already reported, to log each once
  /// Poses reused frame after frame: the current state's, the next one's, their cross-fade, and the two sides
  /// of a blend state.
  AnimPose currentPose_, nextPose_, fadedPose_, blendLo_, blendHi_;

  /// The controller's transitions resolved against this animator's parameters and the controller's states, so a
  /// frame compares pointers instead of names. Built for one controller, one parameter set and one layout of its
  /// state and transition lists; anything else builds it again.
  struct ResolvedTransitions {
    const AnimatorController* controller = nullptr;
    const AnimatorTransition* transitions = nullptr;
    size_t transitionCount = 0;
    const AnimatorState* states = nullptr;
    size_t stateCount = 0;
    std::vector<const AnimatorState*> from, to;  // per transition; from is nullptr for any state
    std::vector<size_t> firstCondition;          // per transition, into params
    std::vector<const AnimatorParameter*> params;
    std::vector<size_t> anyState;                // the transitions from any state, in order
    std::vector<std::vector<size_t>> fromState;  // per state, the transitions from it, in order
  };
  const ResolvedTransitions& Resolved() const;
  mutable ResolvedTransitions resolved_;

  /// The controller's library clip of a state's (or blend child's) clip name, remembered per name string: an
  /// entry holds while the string still reads the same and the library is the same one at the same version.
  const AnimClip* ClipNamed(const std::string& name) const;
  struct ClipSlot {
    const std::string* key;
    std::string name;
    const AnimClip* clip;
  };
  mutable std::vector<ClipSlot> clipSlots_;
  mutable uint64_t clipLibrary_ = 0, clipVersion_ = 0;

  /// This animator's parameter of a state's blend or speed parameter name, remembered per name string in the same
  /// way; parameters live as long as the controller they were copied from, and a new controller forgets them.
  const AnimatorParameter* ParamNamed(const std::string& name) const;
  float FloatNamed(const std::string& name, float fallback = 0) const;
  struct ParamSlot {
    const std::string* key;
    std::string name;
    const AnimatorParameter* param;
  };
  mutable std::vector<ParamSlot> paramSlots_;
};

}  // namespace eng
