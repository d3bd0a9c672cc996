#include "engine/anim/AnimPose.h"

#include <cmath>
#include <deque>
#include <mutex>
#include <unordered_map>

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

namespace {
// Names are only ever added, and a deque never moves what it holds, so a name handed out stays valid.
struct BoneNameTable {
  std::mutex mutex;
  std::deque<std::string> names;
  std::unordered_map<std::string, BoneId> ids;
};
BoneNameTable& Table() {
  static BoneNameTable* table = new BoneNameTable;  // never destroyed: clips may run during static teardown
  return *table;
}
}  // namespace

BoneId BoneIdOf(const std::string& name) {
  BoneNameTable& t = Table();
  std::lock_guard<std::mutex> lock(t.mutex);
  auto [it, added] = t.ids.emplace(name, static_cast<BoneId>(t.names.size()));
  if (added) t.names.push_back(name);
  return it->second;
}

const std::string& BoneName(BoneId id) {
  BoneNameTable& t = Table();
  std::lock_guard<std::mutex> lock(t.mutex);
  static const std::string unknown;
  return id < t.names.size() ? t.names[id] : unknown;
}

namespace {
// One factor of Euler(): the turn by `degrees` about a unit axis, as AngleAxis builds it (cosine of the half
// angle, then the axis times its sine), the axis given by which component is 1.
struct AnimPoseHalfTurn {
  float c, s;
  explicit AnimPoseHalfTurn(float degrees) {
    const float half = degrees * kDeg2Rad * 0.5f;
    if (half == 0.0f) {
      // sin(±0) is ±0 and cos(±0) is 1.
      s = half;
      c = 1.0f;
    } else {
      s = std::sin(half);
      c = std::cos(half);
    }
  }
};
}  // namespace

Quat FastEuler(const Vec3& d) {
  const AnimPoseHalfTurn y(d.y), x(d.x), z(d.z);
  // The axes up (0, 1, 0), right (1, 0, 0) and forward (0, 0, 1) times the sine, each part multiplied as the
  // vector product does (0 · s keeps the sign of s, and a NaN).
  const Quat qy(y.c, 0.0f * y.s, 1.0f * y.s, 0.0f * y.s);
  const Quat qx(x.c, 1.0f * x.s, 0.0f * x.s, 0.0f * x.s);
  const Quat qz(z.c, 0.0f * z.s, 0.0f * z.s, 1.0f * z.s);
  return qy * qx * qz;
}

AnimPose::AnimPose(RestLookup rest) {
  if (!rest) return;
  named_ = std::make_shared<const RestLookup>(std::move(rest));
  rest_ = [](void* context, BoneId bone) { return (*static_cast<const RestLookup*>(context))(BoneName(bone)); };
  restContext_ = const_cast<RestLookup*>(named_.get());
}

BoneValue AnimPose::Rest(BoneId bone) const {
  BoneValue v = rest_ ? rest_(restContext_, bone) : BoneValue{};
  v.hasPosition = v.hasRotation = v.hasScale = false;
  return v;
}

void AnimPose::Grow(BoneId id) {
  present_.resize(id + 1, 0);
  values_.resize(id + 1);
}

BoneValue& AnimPose::Slot(BoneId id, bool& added) {
  if (id >= present_.size()) Grow(id);
  added = !present_[id];
  if (added) {
    present_[id] = 1;
    set_.push_back(id);
  }
  return values_[id];
}

BoneValue& AnimPose::Bone(BoneId id) {
  bool added = false;
  BoneValue& v = Slot(id, added);
  if (added) v = Rest(id);
  return v;
}

void AnimPose::Clear() {
  for (BoneId id : set_) present_[id] = 0;
  set_.clear();
}

void AnimPose::Reset(RestById rest, void* context) {
  Clear();
  rest_ = rest;
  restContext_ = context;
  named_.reset();
}

void AnimPose::CopyFrom(const AnimPose& other) {
  if (this == &other) return;
  Clear();
  rest_ = other.rest_;
  restContext_ = other.restContext_;
  named_ = other.named_;
  if (present_.size() < other.present_.size()) {
    present_.resize(other.present_.size(), 0);
    values_.resize(other.present_.size());
  }
  for (BoneId id : other.set_) {
    present_[id] = 1;
    values_[id] = other.values_[id];
    set_.push_back(id);
  }
}

std::map<std::string, BoneValue> AnimPose::bones() const {
  std::map<std::string, BoneValue> out;
  for (BoneId id : set_) out.emplace(BoneName(id), values_[id]);
  return out;
}

void AnimPose::SetPosition(BoneId bone, const Vec3& p) {
  auto& b = Bone(bone);
  b.position = p;
  b.hasPosition = true;
}

void AnimPose::SetRotation(BoneId bone, const Quat& q) {
  auto& b = Bone(bone);
  b.rotation = q;
  b.hasRotation = true;
}

void AnimPose::SetScale(BoneId bone, const Vec3& s) {
  auto& b = Bone(bone);
  b.scale = s;
  b.hasScale = true;
}

// Relative to the rest, asked for once: a bone new to the pose also starts from it.
BoneValue& AnimPose::BoneFromRest(BoneId id, BoneValue& rest) {
  rest = Rest(id);
  bool added = false;
  BoneValue& v = Slot(id, added);
  if (added) v = rest;
  return v;
}

void AnimPose::Translate(BoneId bone, const Vec3& delta) {
  BoneValue rest;
  BoneValue& b = BoneFromRest(bone, rest);
  b.position = rest.position + delta;
  b.hasPosition = true;
}

void AnimPose::Rotate(BoneId bone, const Vec3& eulerDegrees) {
  BoneValue rest;
  BoneValue& b = BoneFromRest(bone, rest);
  b.rotation = rest.rotation * FastEuler(eulerDegrees);
  b.hasRotation = true;
}

void AnimPose::ScaleBy(BoneId bone, const Vec3& factor) {
  BoneValue rest;
  BoneValue& b = BoneFromRest(bone, rest);
  b.scale = rest.scale * factor;
  b.hasScale = true;
}

AnimPose AnimPose::Blend(const AnimPose& a, const AnimPose& b, float w) {
  AnimPose out;
  BlendInto(out, a, b, w);
  return out;
}

void AnimPose::BlendInto(AnimPose& out, const AnimPose& a, const AnimPose& b, float w) {
  w = Clamp01(w);
  out.Clear();
  const AnimPose& source = a.HasRest() ? a : b;
  out.rest_ = source.rest_;
  out.restContext_ = source.restContext_;
  out.named_ = source.named_;
  auto blendOne = [&](BoneId id) {
    const BoneValue* va = a.Find(id);
    const BoneValue* vb = b.Find(id);
    const BoneValue rest = out.Rest(id);  // its flags are clear
    // Each side's channel where it sets it, else the rest's, read in place.
    const bool xp = va && va->hasPosition, yp = vb && vb->hasPosition;
    const bool xr = va && va->hasRotation, yr = vb && vb->hasRotation;
    const bool xs = va && va->hasScale, ys = vb && vb->hasScale;
    bool added = false;
    BoneValue& r = out.Slot(id, added);
    r.position = glm::mix(xp ? va->position : rest.position, yp ? vb->position : rest.position, w);
    r.rotation = Slerp(xr ? va->rotation : rest.rotation, yr ? vb->rotation : rest.rotation, w);
    r.scale = glm::mix(xs ? va->scale : rest.scale, ys ? vb->scale : rest.scale, w);
    r.hasPosition = xp || yp;
    r.hasRotation = xr || yr;
    r.hasScale = xs || ys;
  };
  // Every bone either pose sets, once: a's, then those only b sets.
  for (BoneId id : a.set_) blendOne(id);
  for (BoneId id : b.set_)
    if (!a.Find(id)) blendOne(id);
}

}  // namespace eng
