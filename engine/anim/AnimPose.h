#pragma once
/// What a procedural clip writes (local position, rotation, scale of named bones) and the parameters it may read.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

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

/// A bone name's number. One name has one number for the whole process, whatever rig or clip uses it, so a clip
/// resolves its names once and a pose is an array indexed by it; each animator maps numbers to its own bones.
using BoneId = uint32_t;

/// The number of a bone name, given out the first time the name is asked for ("" is the animator's own object).
BoneId BoneIdOf(const std::string& name);
/// The name a number was given for.
const std::string& BoneName(BoneId id);

/// The rotation Euler() gives for the same angles, bit for bit, made faster for what clips pass most: the sine
/// and cosine of a zero angle are known without asking (a zero half-angle is its own sine), and the three
/// fixed axes need no normalising. The products are Euler's own, in its order.
Quat FastEuler(const Vec3& degrees);

/// A bone's local transform; the flags say which channels a clip set.
struct BoneValue {
  Vec3 position{0, 0, 0};
  Quat rotation{1, 0, 0, 0};
  Vec3 scale{1, 1, 1};
  bool hasPosition = false, hasRotation = false, hasScale = false;
};

/// A pose under construction. Bones are named children of the animator's object ("" is the object itself).
/// The rest pose is what the bones held before the animator first moved them.
///
/// Bones are kept in an array indexed by BoneId, with the list of those set; Clear keeps the storage, so a pose
/// reused frame after frame allocates nothing once it has seen its bones.
class AnimPose {
 public:
  using RestLookup = std::function<BoneValue(const std::string&)>;
  /// The rest of a bone by number, with the context it was given.
  using RestById = BoneValue (*)(void* context, BoneId bone);
  AnimPose() = default;
  explicit AnimPose(RestLookup rest);
  AnimPose(RestById rest, void* context) : rest_(rest), restContext_(context) {}

  void SetPosition(BoneId bone, const Vec3& p);
  void SetRotation(BoneId bone, const Quat& q);
  void SetScale(BoneId bone, const Vec3& s);
  /// Relative to the rest pose: position offset, extra rotation (Euler degrees), scale factor.
  void Translate(BoneId bone, const Vec3& delta);
  void Rotate(BoneId bone, const Vec3& eulerDegrees);
  void ScaleBy(BoneId bone, const Vec3& factor);

  void SetPosition(const std::string& bone, const Vec3& p) { SetPosition(BoneIdOf(bone), p); }
  void SetRotation(const std::string& bone, const Quat& q) { SetRotation(BoneIdOf(bone), q); }
  void SetScale(const std::string& bone, const Vec3& s) { SetScale(BoneIdOf(bone), s); }
  void Translate(const std::string& bone, const Vec3& delta) { Translate(BoneIdOf(bone), delta); }
  void Rotate(const std::string& bone, const Vec3& eulerDegrees) { Rotate(BoneIdOf(bone), eulerDegrees); }
  void ScaleBy(const std::string& bone, const Vec3& factor) { ScaleBy(BoneIdOf(bone), factor); }

  BoneValue Rest(BoneId bone) const;
  BoneValue Rest(const std::string& bone) const { return Rest(BoneIdOf(bone)); }
  /// The bones set, by name (built on each call; for inspection, not for every frame).
  std::map<std::string, BoneValue> bones() const;
  /// The bones set, in the order they were first set.
  const std::vector<BoneId>& setBones() const { return set_; }
  const BoneValue* Find(BoneId bone) const {
    return bone < present_.size() && present_[bone] ? &values_[bone] : nullptr;
  }
  const BoneValue* Find(const std::string& bone) const { return Find(BoneIdOf(bone)); }
  /// Forgets the bones set, keeping the rest lookup and the storage.
  void Clear();
  /// Forgets the bones set and takes another rest lookup, keeping the storage.
  void Reset(RestById rest, void* context);
  /// Becomes a copy of `other` (its bones and its rest lookup), reusing this pose's storage.
  void CopyFrom(const AnimPose& other);
  /// Blend of two poses: `w` = 0 gives `a`, 1 gives `b`; a channel only one of them sets blends with the rest.
  static AnimPose Blend(const AnimPose& a, const AnimPose& b, float w);
  /// Blend into `out` (cleared first, reusing its storage); `out` must be neither `a` nor `b`.
  static void BlendInto(AnimPose& out, const AnimPose& a, const AnimPose& b, float w);

 private:
  BoneValue& Bone(BoneId id);  // set from the rest when new
  BoneValue& Slot(BoneId id, bool& added);
  /// Makes room for `id` (kept apart, so the common case of a bone already met stays short).
  [[gnu::noinline]] void Grow(BoneId id);
  BoneValue& BoneFromRest(BoneId id, BoneValue& rest);  // the bone, set from its rest when new; `rest` its rest
  bool HasRest() const { return rest_ != nullptr; }
  RestById rest_ = nullptr;
  void* restContext_ = nullptr;
  std::shared_ptr<const RestLookup> named_;  // keeps a by-name lookup alive for rest_ to call
  std::vector<BoneValue> values_;            // by BoneId; meaningful where present_
  std::vector<uint8_t> present_;             // by BoneId: set in this pose
  std::vector<BoneId> set_;                  // the ids present, in the order first set
};

/// A procedural clip: sets bones for `timeSeconds` into the clip.
using AnimClipFn = std::function<void(AnimPose& pose, float timeSeconds, const AnimParams& params)>;

}  // namespace eng
