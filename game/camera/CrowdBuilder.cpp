/*
 * Turns one stage entry into a tree of objects: a root that carries the CrowdOcclusion, a stand of
 * steps for each row, and the spectators, which hang from the root rather than from their stand.
 * Body and eye meshes, materials and the animator controller sit in function statics, so they are
 * made on first use and shared by later spectators and crowds. Each spectator gets its animator
 * and fields first, then its cheer, then its place in the occlusion list.
 */
#include "game/camera/CrowdBuilder.h"

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/anim/AnimClipLibrary.h"
#include "engine/anim/Animator.h"
#include "engine/anim/AnimatorController.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/render/Material.h"
#include "engine/render/MeshBuilders.h"
#include "engine/render/MeshRenderer.h"
#include "game/camera/CrowdController.h"
#include "game/camera/CrowdOcclusion.h"

namespace {

using eng::Vec3;

// Both clips move the part named "Body", which must match the child object that BuildArenaCrowd
// creates under each spectator. The controller is shared; the cheer differs only through each
// animator's CheerIndex.
const std::shared_ptr<eng::AnimatorController>& CrowdAnimator() {
  static std::shared_ptr<eng::AnimatorController> c = [] {
    auto clips = std::make_shared<eng::AnimClipLibrary>();
    // Two cheers: jumping with the arms up, and swaying from side to side.
    clips->Register("Crowd.Jump", 0.6f, [](eng::AnimPose& pose, float t, const eng::AnimParams&) {
      // u runs from 0 to 1 over one jump. At t = 0.3 it is 0.5 and the body is at its top, 0.35
      // up; the scale follows a full sine wave instead, 1.08 at u = 0.25 and 0.92 at u = 0.75.
      const float u = std::fmod(t, 0.6f) / 0.6f;
      pose.Translate("Body", Vec3(0, 0.35f * std::sin(u * eng::kPi), 0));
      pose.ScaleBy("Body", Vec3(1.0f, 1.0f + 0.08f * std::sin(u * 2.0f * eng::kPi), 1.0f));
    });
    clips->Register("Crowd.Sway", 1.2f, [](eng::AnimPose& pose, float t, const eng::AnimParams&) {
      pose.Rotate("Body", Vec3(0, 0, 14.0f * std::sin(t / 1.2f * 2.0f * eng::kPi)));
    });
    auto ctrl = std::make_shared<eng::AnimatorController>("Crowd", clips);
    ctrl->AddParameter("CheerIndex", eng::AnimatorParameter::Int, 1);
    for (int i = 1; i <= 2; ++i) {
      eng::AnimatorState s;
      s.name = "Cheer" + std::to_string(i);
      s.clip = i == 1 ? "Crowd.Jump" : "Crowd.Sway";
      ctrl->AddState(s);
      eng::AnimatorTransition to;
      to.to = s.name;
      // CheerIndex 1 leads to Cheer1 and 2 to Cheer2, so these values must stay in step with the
      // range that CrowdController::OnEnable draws from.
      to.conditions.push_back({eng::AnimatorCondition::Equals, "CheerIndex", static_cast<float>(i)});
      to.duration = 0.2f;
      ctrl->AddTransition(to);
    }
    ctrl->SetDefaultState("Cheer1");
    return ctrl;
  }();
  return c;
}

const std::vector<std::shared_ptr<eng::Material>>& CrowdColors() {
  static std::vector<std::shared_ptr<eng::Material>> mats = [] {
    std::vector<std::shared_ptr<eng::Material>> out;
    for (unsigned hex : {0xff6b6bu, 0x4ecdc4u, 0xffd93du, 0x6c5ce7u, 0xff9f43u, 0x1dd1a1u, 0xf368e0u, 0x54a0ffu}) {
      auto m = eng::Material::Create("Lit", eng::Color::FromHex(hex));
      m->name = "CrowdColor";
      out.push_back(m);
    }
    return out;
  }();
  return mats;
}

std::shared_ptr<eng::Material> Plain(unsigned hex) { return eng::Material::Create("Lit", eng::Color::FromHex(hex)); }

// A missing "at" gives the origin, while a value that isn't a three-element array is reported
// through Fail.
Vec3 ReadAt(const eng::ContentValue& e) {
  if (!e.Has("at")) return Vec3(0);
  eng::ContentValue v = e.Get("at");
  if (!v.isArray() || v.size() != 3) v.Fail("expected [x, y, z]");
  return Vec3(v.At(0).AsFloat(), v.At(1).AsFloat(), v.At(2).AsFloat());
}

}  // namespace

eng::GameObject* BuildArenaCrowd(const eng::ContentValue& e, eng::Transform* parent) {
  eng::GameObject* root = eng::GameObject::Create("Crowd", parent);
  root->transform()->SetLocalPosition(ReadAt(e));
  const float radius = e.FloatOr("radius", 16.0f);
  // A count of 0 or less leaves the inner loop unrun, so the divisions by count there never see
  // zero.
  const int count = e.IntOr("count", 24);
  const int rows = e.IntOr("rows", 2);
  static const auto white = Plain(0xf8f8f2);
  static const auto black = Plain(0x2b2b30);
  static const auto stand = Plain(0x8395a7);
  static const auto bodyMesh = eng::meshes::Capsule(0.45f, 1.5f, 16, 6);
  static const auto eyeMesh = eng::meshes::Sphere(0.12f, 10, 6);
  static const auto pupilMesh = eng::meshes::Sphere(0.06f, 8, 5);

  auto* occlusion = root->AddComponent<CrowdOcclusion>();
  for (int row = 0; row < rows; ++row) {
    const float r = radius + 1.8f * static_cast<float>(row);
    const float h = 0.9f * static_cast<float>(row);
    eng::GameObject* tier = eng::GameObject::Create("Stand", root->transform());
    tier->transform()->SetLocalPosition(Vec3(0, h - 0.25f, 0));
    for (int i = 0; i < count; ++i) {
      // Rows are staggered by half a place. With 24 spectators the places are 15 degrees apart and
      // row 1 is turned by 7.5, so it looks through the gaps of row 0. Angle 0 lies on +z.
      const float a =
          (static_cast<float>(i) + 0.5f * static_cast<float>(row)) / static_cast<float>(count) * 2.0f * eng::kPi;
      const Vec3 at(std::sin(a) * r, h, std::cos(a) * r);
      auto* step = eng::GameObject::Create("Step", tier->transform())->AddComponent<eng::MeshRenderer>();
      // A step is as wide as its share of the circle, about 4.19 for radius 16 and 24 places, so
      // neighbours meet.
      step->mesh = eng::meshes::RoundedBox(Vec3(2.0f * r * eng::kPi / static_cast<float>(count), 0.5f, 1.6f), 0.1f);
      step->SetSharedMaterial(stand);
      step->transform()->SetLocalPosition(Vec3(at.x, 0, at.z));
      step->transform()->SetLocalRotation(eng::Euler(0, a * eng::kRad2Deg, 0));

      eng::GameObject* fan = eng::GameObject::Create("Spectator", root->transform());
      fan->transform()->SetLocalPosition(at);
      // Facing the arena's centre.
      fan->transform()->SetLocalRotation(eng::Euler(0, a * eng::kRad2Deg + 180.0f, 0));
      eng::GameObject* body = eng::GameObject::Create("Body", fan->transform());
      body->transform()->SetLocalPosition(Vec3(0, 0.75f, 0));
      auto* mr = body->AddComponent<eng::MeshRenderer>();
      mr->mesh = bodyMesh;
      // Only a starting colour: CrowdController::Start replaces it with a random one from the
      // list.
      mr->SetSharedMaterial(CrowdColors().front());
      for (int side = -1; side <= 1; side += 2) {
        auto* eye = eng::GameObject::Create("Eye", body->transform())->AddComponent<eng::MeshRenderer>();
        eye->mesh = eyeMesh;
        eye->SetSharedMaterial(white);
        eye->transform()->SetLocalPosition(Vec3(0.15f * static_cast<float>(side), 0.45f, 0.38f));
        auto* pupil = eng::GameObject::Create("Pupil", eye->transform())->AddComponent<eng::MeshRenderer>();
        pupil->mesh = pupilMesh;
        pupil->SetSharedMaterial(black);
        pupil->transform()->SetLocalPosition(Vec3(0, 0, 0.08f));
      }
      auto* anim = fan->AddComponent<eng::Animator>();
      anim->SetRuntimeAnimatorController(CrowdAnimator());
      auto* cc = fan->AddComponent<CrowdController>();
      // These fields come before the OnEnable call below, which does nothing while crowdAnim is
      // empty.
      cc->crowdAnim = anim;
      cc->crowdRenderer = mr;
      cc->crowdColors = CrowdColors();
      // The first cheer is picked here: the spectator was enabled before its animator was set up.
      cc->OnEnable();
      occlusion->crowdPlumbos.emplace_back(cc);
    }
  }
  return root;
}
