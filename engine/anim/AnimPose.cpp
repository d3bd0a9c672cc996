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
  auto names = a.bones_;
  for (auto& [n, v] : b.bones_) names.emplace(n, v);
  for (auto& [name, unused] : names) {
    (void)unused;
    const BoneValue* va = a.Find(name);
    const BoneValue* vb = b.Find(name);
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
    out.bones_[name] = r;
  }
  return out;
}

}  // namespace eng
