#include "engine/anim/AnimPose.h"

namespace eng {

float AnimParams::Float(const std::string& name, float fallback) const {
  if (!values_) return fallback;
  auto it = values_->find(name);
  if (it == values_->end()) return fallback;
  return it->second.type == AnimatorParameter::Int ? static_cast<float>(it->second.i) : it->second.f;
}

int AnimParams::Int(const std::string& name, int fallback) const {
  if (!values_) return fallback;
  auto it = values_->find(name);
  if (it == values_->end()) return fallback;
  return it->second.type == AnimatorParameter::Float ? static_cast<int>(it->second.f) : it->second.i;
}

bool AnimParams::Bool(const std::string& name, bool fallback) const {
  if (!values_) return fallback;
  auto it = values_->find(name);
  return it == values_->end() ? fallback : it->second.b;
}

BoneValue AnimPose::Rest(const std::string& bone) const {
  BoneValue v = rest_ ? rest_(bone) : BoneValue{};
  v.hasPosition = v.hasRotation = v.hasScale = false;
  return v;
}

BoneValue& AnimPose::Bone(const std::string& name) {
  auto it = bones_.find(name);
  if (it != bones_.end()) return it->second;
  return bones_.emplace(name, Rest(name)).first->second;
}

const BoneValue* AnimPose::Find(const std::string& bone) const {
  auto it = bones_.find(bone);
  return it == bones_.end() ? nullptr : &it->second;
}

void AnimPose::SetPosition(const std::string& bone, const Vec3& p) {
  auto& b = Bone(bone);
  b.position = p;
  b.hasPosition = true;
}

void AnimPose::SetRotation(const std::string& bone, const Quat& q) {
  auto& b = Bone(bone);
  b.rotation = q;
  b.hasRotation = true;
}

void AnimPose::SetScale(const std::string& bone, const Vec3& s) {
  auto& b = Bone(bone);
  b.scale = s;
  b.hasScale = true;
}

void AnimPose::Translate(const std::string& bone, const Vec3& delta) { SetPosition(bone, Rest(bone).position + delta); }

void AnimPose::Rotate(const std::string& bone, const Vec3& eulerDegrees) {
  SetRotation(bone, Rest(bone).rotation * Euler(eulerDegrees));
}

void AnimPose::ScaleBy(const std::string& bone, const Vec3& factor) { SetScale(bone, Rest(bone).scale * factor); }

AnimPose AnimPose::Blend(const AnimPose& a, const AnimPose& b, float w) {
  w = Clamp01(w);
  AnimPose out(a.rest_ ? a.rest_ : b.rest_);
  // Both poses keep their bones sorted by name: one walk over the two lists meets every name once, in order.
  auto ia = a.bones_.begin(), ib = b.bones_.begin();
  while (ia != a.bones_.end() || ib != b.bones_.end()) {
    const bool fromA = ib == b.bones_.end() || (ia != a.bones_.end() && ia->first <= ib->first);
    const bool fromB = ia == a.bones_.end() || (ib != b.bones_.end() && ib->first <= ia->first);
    const std::string& name = fromA ? ia->first : ib->first;
    const BoneValue* va = fromA ? &ia->second : nullptr;
    const BoneValue* vb = fromB ? &ib->second : nullptr;
    BoneValue rest = out.Rest(name);
    BoneValue x = va ? *va : rest, y = vb ? *vb : rest;
    BoneValue r = rest;
    r.hasPosition = x.hasPosition || y.hasPosition;
    r.hasRotation = x.hasRotation || y.hasRotation;
    r.hasScale = x.hasScale || y.hasScale;
    if (!x.hasPosition) x.position = rest.position;
    if (!y.hasPosition) y.position = rest.position;
    if (!x.hasRotation) x.rotation = rest.rotation;
    if (!y.hasRotation) y.rotation = rest.rotation;
    if (!x.hasScale) x.scale = rest.scale;
    if (!y.hasScale) y.scale = rest.scale;
    r.position = glm::mix(x.position, y.position, w);
    r.rotation = Slerp(x.rotation, y.rotation, w);
    r.scale = glm::mix(x.scale, y.scale, w);
    out.bones_.emplace_hint(out.bones_.end(), name, r);
    if (fromA) ++ia;
    if (fromB) ++ib;
  }
  return out;
}

}  // namespace eng
