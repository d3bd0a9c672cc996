/*
 * Stores a local position, rotation and scale and derives the world pose from them on demand.
 * Setters write the local values and end in MarkDirty, which takes a new stamp and flags the
 * subtree; matrix getters then rebuild through Recompute, parent first. World-space setters
 * convert into the parent's space before storing. rotation() caches by version(), which is built
 * from the stamps, so a change of the local values or of parent_ has to end in MarkDirty or
 * readers keep a stale pose.
 */
#include "engine/core/Transform.h"

#include <algorithm>
#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"

namespace eng {

namespace {
bool Finite(const Vec3& v, const char* what) {
  if (IsFinite(v)) return true;
  log::Error("Transform: ignored a non-finite {}", what);
  return false;
}
}  // namespace

namespace {
// Stamps of changes, increasing over the process: a newer change always carries a larger stamp than every older one.
uint64_t gChangeStamp = 0;
}  // namespace

void Transform::MarkDirty() {
  // The stamp is taken even when the transform is already dirty, because version() must move on
  // with each change, not just with the first one after a read.
  stamp_ = ++gChangeStamp;
  // A dirty transform's descendants are dirty already (a matrix is recomputed after its parent's), so a subtree is
  // walked once per change of a clean transform, not on every change.
  if (!dirty_) MarkSubtreeDirty();
}

void Transform::MarkSubtreeDirty() {
  dirty_ = true;
  // A child that is already dirty is skipped together with its subtree, which is dirty too by the
  // same rule.
  for (Transform* c : children_)
    if (!c->dirty_) c->MarkSubtreeDirty();
}

// The newest stamp on the way to the root: it moves on with every change of this transform or of an ancestor, and
// only then (stamps only grow, and reparenting is a change of the transform itself).
uint64_t Transform::version() const {
  uint64_t v = stamp_;
  for (const Transform* p = parent_; p; p = p->parent_) v = std::max(v, p->stamp_);
  return v;
}

// Const because it only refreshes the mutable caches. Asking the parent for its matrix cleans the
// ancestors first, which is why a clean transform cannot sit under a dirty one.
void Transform::Recompute() const {
  if (!dirty_) return;
  // Read right to left: a point is scaled, then rotated, then moved.
  Mat4 local =
      glm::translate(Mat4(1.0f), localPosition_) * glm::mat4_cast(localRotation_) * glm::scale(Mat4(1.0f), localScale_);
  if (parent_)
    world_ = parent_->localToWorldMatrix() * local;
  else
    world_ = local;
  dirty_ = false;
  // The inverse is only invalidated here and computed when worldToLocalMatrix is asked, so
  // transforms that never need it don't pay for it.
  inverseValid_ = false;
}

const Mat4& Transform::localToWorldMatrix() const {
  Recompute();
  return world_;
}

const Mat4& Transform::worldToLocalMatrix() const {
  Recompute();
  if (!inverseValid_) {
    inverseWorld_ = glm::inverse(world_);
    inverseValid_ = true;
  }
  return inverseWorld_;
}

void Transform::SetLocalPosition(const Vec3& p) {
  if (!Finite(p, "position")) return;
  localPosition_ = p;
  MarkDirty();
}

void Transform::SetLocalRotation(const Quat& q) {
  if (!IsFinite(q)) {
    log::Error("Transform: ignored a non-finite rotation");
    return;
  }
  localRotation_ = glm::normalize(q);
  MarkDirty();
}

void Transform::SetLocalScale(const Vec3& s) {
  if (!Finite(s, "scale")) return;
  localScale_ = s;
  MarkDirty();
}

Vec3 Transform::position() const { return Vec3(localToWorldMatrix()[3]); }

// Multiplies the local rotations up the chain instead of taking the matrix apart, so scale has no
// influence on it. rotationVersion_ starts at the largest value while stamps start at 0, so the
// first call computes.
Quat Transform::rotation() const {
  // Kept for the version it was computed at: read again and again between changes, computed once.
  const uint64_t v = version();
  if (v == rotationVersion_) return rotation_;
  Quat q = localRotation_;
  for (Transform* p = parent_; p; p = p->parent_) q = p->localRotation_ * q;
  rotation_ = glm::normalize(q);
  rotationVersion_ = v;
  return rotation_;
}

// Component-wise product of the local scales up to the root; rotations between the levels are not
// considered.
Vec3 Transform::lossyScale() const {
  Vec3 s = localScale_;
  for (Transform* p = parent_; p; p = p->parent_) s *= p->localScale_;
  return s;
}

void Transform::SetPosition(const Vec3& p) {
  if (!Finite(p, "position")) return;
  if (parent_)
    localPosition_ = Vec3(parent_->worldToLocalMatrix() * Vec4(p, 1.0f));
  else
    localPosition_ = p;
  MarkDirty();
}

void Transform::SetRotation(const Quat& q) {
  if (!IsFinite(q)) {
    log::Error("Transform: ignored a non-finite rotation");
    return;
  }
  if (parent_)
    localRotation_ = glm::normalize(glm::inverse(parent_->rotation()) * q);
  else
    localRotation_ = glm::normalize(q);
  MarkDirty();
}

void Transform::SetPositionAndRotation(const Vec3& p, const Quat& q) {
  // Values are checked before anything is stored, so the joint path below cannot leave a NaN in
  // one part.
  if (!IsFinite(q) || !IsFinite(p)) {
    // Each part is taken or refused (and logged) on its own.
    SetRotation(q);
    SetPosition(p);
    return;
  }
  // SetRotation then SetPosition, with one change mark: the parent's matrices do not depend on this transform.
  if (parent_) {
    localRotation_ = glm::normalize(glm::inverse(parent_->rotation()) * q);
    localPosition_ = Vec3(parent_->worldToLocalMatrix() * Vec4(p, 1.0f));
  } else {
    localRotation_ = glm::normalize(q);
    localPosition_ = p;
  }
  MarkDirty();
}

Vec3 Transform::TransformPoint(const Vec3& p) const { return Vec3(localToWorldMatrix() * Vec4(p, 1.0f)); }
Vec3 Transform::InverseTransformPoint(const Vec3& p) const { return Vec3(worldToLocalMatrix() * Vec4(p, 1.0f)); }
// With w = 0 the translation drops out, while rotation and scale still apply; TransformPoint uses
// w = 1 to include it.
Vec3 Transform::TransformVector(const Vec3& v) const { return Vec3(localToWorldMatrix() * Vec4(v, 0.0f)); }

void Transform::Translate(const Vec3& d, bool worldSpace) {
  // A local delta is only turned, not scaled: TransformDirection uses rotation() alone.
  SetPosition(position() + (worldSpace ? d : TransformDirection(d)));
}

// A world-space turn goes on the left of the world rotation, a local one on the right of the local
// rotation; swapping the sides would swap the axes used.
void Transform::Rotate(const Vec3& e, bool worldSpace) {
  Quat r = Euler(e);
  if (worldSpace)
    SetRotation(r * rotation());
  else
    SetLocalRotation(localRotation_ * r);
}

void Transform::RotateAround(const Vec3& point, const Vec3& axis, float degrees) {
  Quat r = AngleAxis(degrees, axis);
  // Turns the offset from the pivot: with point (1,0,0), position (2,0,0) and 180 degrees about y,
  // the offset (1,0,0) becomes (-1,0,0) and the result is the origin.
  Vec3 p = point + r * (position() - point);
  SetPositionAndRotation(p, r * rotation());
}

void Transform::LookAt(const Vec3& target, const Vec3& worldUp) {
  Vec3 d = target - position();
  // Closer than about 1e-6 units there is no usable direction, so the rotation stays as it is.
  if (SqrMagnitude(d) < 1e-12f) return;
  SetRotation(LookRotation(d, worldUp));
}

void Transform::SetParent(Transform* p, bool worldPositionStays) {
  if (p == parent_) return;
  // Refuses itself and its descendants, since a cycle would make every walk to the root endless.
  if (p == this || (p && p->IsChildOf(this))) {
    log::Error("Transform: cannot parent '{}' under its own descendant", name());
    return;
  }
  // The world pose has to be read while the old parent is still linked.
  Vec3 wp = position();
  Quat wr = rotation();
  Vec3 ws = lossyScale();
  if (parent_) {
    auto& v = parent_->children_;
    v.erase(std::remove(v.begin(), v.end(), this), v.end());
  }
  parent_ = p;
  if (p) p->children_.push_back(this);
  if (worldPositionStays) {
    if (p) {
      localPosition_ = Vec3(p->worldToLocalMatrix() * Vec4(wp, 1.0f));
      localRotation_ = glm::normalize(glm::inverse(p->rotation()) * wr);
      Vec3 ps = p->lossyScale();
      // Divides the parent's scale out per axis: world scale 2 under a parent scale of 4 gives
      // 0.5. An axis where the parent's scale is 0 gets 0 instead of a division by zero.
      localScale_ = Vec3(ps.x != 0 ? ws.x / ps.x : 0, ps.y != 0 ? ws.y / ps.y : 0, ps.z != 0 ? ws.z / ps.z : 0);
    } else {
      localPosition_ = wp;
      localRotation_ = wr;
      localScale_ = ws;
    }
  }
  MarkDirty();
  // The active state depends on the new parent; a root counts as having an active one.
  if (GameObject* go = gameObject()) go->RefreshActive(p ? p->gameObject()->activeInHierarchy() : true);
}

Transform* Transform::GetChild(int i) const {
  if (i < 0 || i >= childCount()) return nullptr;
  return children_[i];
}

// Where siblings share a name, a branch that lacks the rest of the path is left and the next
// sibling is tried.
Transform* Transform::Find(const std::string& path) const {
  auto slash = path.find('/');
  std::string head = path.substr(0, slash);
  for (Transform* c : children_) {
    if (c->name() == head) {
      if (slash == std::string::npos) return c;
      if (Transform* r = c->Find(path.substr(slash + 1))) return r;
    }
  }
  return nullptr;
}

Transform* Transform::root() {
  Transform* t = this;
  while (t->parent_) t = t->parent_;
  return t;
}

// A transform counts as a child of itself, which SetParent relies on only for deeper links; null
// gives false.
bool Transform::IsChildOf(const Transform* other) const {
  for (const Transform* t = this; t; t = t->parent_)
    if (t == other) return true;
  return false;
}

int Transform::GetSiblingIndex() const {
  if (!parent_) return 0;
  auto& v = parent_->children_;
  return static_cast<int>(std::find(v.begin(), v.end(), this) - v.begin());
}

void Transform::SetSiblingIndex(int index) {
  if (!parent_) return;
  auto& v = parent_->children_;
  v.erase(std::remove(v.begin(), v.end(), this), v.end());
  // Clamped after the removal, so the index refers to the list without this transform: among 4
  // children, index 9 becomes 3, the last place.
  index = std::clamp(index, 0, static_cast<int>(v.size()));
  v.insert(v.begin() + index, this);
}

void Transform::SetAsLastSibling() {
  if (parent_) SetSiblingIndex(static_cast<int>(parent_->children_.size()));
}

void Transform::DetachChildren() {
  // Iterates over a copy, because each SetParent erases the child from children_.
  auto kids = children_;
  for (Transform* c : kids) c->SetParent(nullptr, true);
}

}  // namespace eng
