#pragma once
/// Position, rotation and scale of a GameObject in its parent's space, with the hierarchy links.
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace eng {

class Transform final : public Component {
 public:
  // Local space.
  const Vec3& localPosition() const { return localPosition_; }
  const Quat& localRotation() const { return localRotation_; }
  const Vec3& localScale() const { return localScale_; }
  void SetLocalPosition(const Vec3& p);
  void SetLocalRotation(const Quat& q);
  void SetLocalScale(const Vec3& s);
  Vec3 localEulerAngles() const { return EulerAngles(localRotation_); }
  void SetLocalEulerAngles(const Vec3& e) { SetLocalRotation(Euler(e)); }

  // World space.
  Vec3 position() const;
  Quat rotation() const;
  Vec3 lossyScale() const;
  void SetPosition(const Vec3& p);
  void SetRotation(const Quat& q);
  void SetPositionAndRotation(const Vec3& p, const Quat& q);
  Vec3 eulerAngles() const { return EulerAngles(rotation()); }
  void SetEulerAngles(const Vec3& e) { SetRotation(Euler(e)); }
  const Mat4& localToWorldMatrix() const;
  const Mat4& worldToLocalMatrix() const;

  Vec3 forward() const { return rotation() * vec3::forward; }
  Vec3 right() const { return rotation() * vec3::right; }
  Vec3 up() const { return rotation() * vec3::up; }
  void SetForward(const Vec3& f) { SetRotation(LookRotation(f, vec3::up)); }

  Vec3 TransformPoint(const Vec3& p) const;
  Vec3 InverseTransformPoint(const Vec3& p) const;
  Vec3 TransformDirection(const Vec3& d) const { return rotation() * d; }
  Vec3 InverseTransformDirection(const Vec3& d) const { return glm::inverse(rotation()) * d; }
  Vec3 TransformVector(const Vec3& v) const;

  void Translate(const Vec3& delta, bool worldSpace = false);
  void Rotate(const Vec3& eulerDegrees, bool worldSpace = false);
  void RotateAround(const Vec3& point, const Vec3& axis, float degrees);
  void LookAt(const Vec3& target, const Vec3& worldUp = vec3::up);
  void LookAt(const Transform& target, const Vec3& worldUp = vec3::up) { LookAt(target.position(), worldUp); }

  // Hierarchy.
  Transform* parent() const { return parent_; }
  /// Re-parents; with worldPositionStays the world pose is kept, else the local one.
  void SetParent(Transform* p, bool worldPositionStays = true);
  int childCount() const { return static_cast<int>(children_.size()); }
  Transform* GetChild(int i) const;
  const std::vector<Transform*>& children() const { return children_; }
  /// Direct child by name, or a path "a/b/c"; nullptr when absent.
  Transform* Find(const std::string& path) const;
  Transform* root();
  bool IsChildOf(const Transform* other) const;
  int GetSiblingIndex() const;
  void SetSiblingIndex(int index);
  void SetAsLastSibling();
  void DetachChildren();

  /// Counts every change of this transform's world pose (own or inherited), for observers.
  uint64_t version() const;

 private:
  friend class GameObject;
  friend class Engine;
  void MarkDirty();
  void MarkSubtreeDirty();
  void Recompute() const;

  Vec3 localPosition_{0, 0, 0};
  Quat localRotation_{1, 0, 0, 0};
  Vec3 localScale_{1, 1, 1};
  Transform* parent_ = nullptr;
  std::vector<Transform*> children_;
  mutable Mat4 world_{1.0f};
  mutable bool dirty_ = false;
  // The inverse of world_, made when first asked after world_ was computed (bodies under a moving parent ask it on
  // every physics step, siblings of the same parent one after another).
  mutable Mat4 inverseWorld_{1.0f};
  mutable bool inverseValid_ = false;
  uint64_t stamp_ = 0;  ///< of this transform's last own change
  mutable Quat rotation_{1, 0, 0, 0};
  mutable uint64_t rotationVersion_ = ~0ull;
};

}  // namespace eng
