#pragma once
/// What a procedural clip writes (local position, rotation, scale of named bones) and the parameters it may read.
#include <functional>
#include <map>
#include <string>

#include "engine/core/Math.h"

namespace eng {

/// One animator parameter's type and value.
struct AnimatorParameter {
  enum Type { Float, Int, Bool, Trigger };
  Type type = Float;
  float f = 0;
  int i = 0;
  bool b = false;  // Bool value, or a set Trigger
};

/// Read-only view of an animator's parameters for clips; absent names read as the fallback.
class AnimParams {
 public:
  AnimParams() = default;
  explicit AnimParams(const std::map<std::string, AnimatorParameter>* values) : values_(values) {}
  float Float(const std::string& name, float fallback = 0) const;
  int Int(const std::string& name, int fallback = 0) const;
  bool Bool(const std::string& name, bool fallback = false) const;

 private:
  const std::map<std::string, AnimatorParameter>* values_ = nullptr;
};

/// A bone's local transform; the flags say which channels a clip set.
struct BoneValue {
  Vec3 position{0, 0, 0};
  Quat rotation{1, 0, 0, 0};
  Vec3 scale{1, 1, 1};
  bool hasPosition = false, hasRotation = false, hasScale = false;
};

/// A pose under construction. Bones are named children of the animator's object ("" is the object itself).
/// The rest pose is what the bones held before the animator first moved them.
class AnimPose {
 public:
  using RestLookup = std::function<BoneValue(const std::string&)>;
  AnimPose() = default;
  explicit AnimPose(RestLookup rest) : rest_(std::move(rest)) {}

  void SetPosition(const std::string& bone, const Vec3& p);
  void SetRotation(const std::string& bone, const Quat& q);
  void SetScale(const std::string& bone, const Vec3& s);
  /// Relative to the rest pose: position offset, extra rotation (Euler degrees), scale factor.
  void Translate(const std::string& bone, const Vec3& delta);
  void Rotate(const std::string& bone, const Vec3& eulerDegrees);
  void ScaleBy(const std::string& bone, const Vec3& factor);

  BoneValue Rest(const std::string& bone) const;
  const std::map<std::string, BoneValue>& bones() const { return bones_; }
  const BoneValue* Find(const std::string& bone) const;
  /// Blend of two poses: `w` = 0 gives `a`, 1 gives `b`; a channel only one of them sets blends with the rest.
  static AnimPose Blend(const AnimPose& a, const AnimPose& b, float w);

 private:
  BoneValue& Bone(const std::string& name);
  RestLookup rest_;
  std::map<std::string, BoneValue> bones_;
};

/// A procedural clip: sets bones for `timeSeconds` into the clip.
using AnimClipFn = std::function<void(AnimPose& pose, float timeSeconds, const AnimParams& params)>;

}  // namespace eng
