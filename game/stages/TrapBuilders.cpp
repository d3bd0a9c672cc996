#include "game/stages/TrapBuilders.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/anim/AnimClipLibrary.h"
#include "engine/anim/Animator.h"
#include "engine/anim/AnimatorController.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/navigation/NavMeshSurface.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/RigidBody.h"
#include "engine/physics/SphereCollider.h"
#include "engine/render/Material.h"
#include "engine/render/MeshBuilders.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/Texture.h"
#include "game/camera/CrowdBuilder.h"
#include "game/core/Enums.h"
#include "game/helpers/VisualHelpers.h"
#include "game/stages/Burn.h"
#include "game/stages/Cannon.h"
#include "game/stages/ConveyorBelt.h"
#include "game/stages/Crab.h"
#include "game/stages/HazardFactory.h"
#include "game/stages/LightSettingController.h"
#include "game/stages/PropActivator.h"
#include "game/stages/Tentacle.h"
#include "game/stages/Trap.h"
#include "game/stages/TrapMotion.h"

namespace {

using eng::Color;
using eng::ContentValue;
using eng::GameObject;
using eng::Transform;
using eng::Vec3;

// Palette of the traps: toy-like, saturated, readable at a glance.
const Color kSteel = Color::FromHex(0xc9d3dd);
const Color kDarkSteel = Color::FromHex(0x59636e);
const Color kWood = Color::FromHex(0x9a5b32);
const Color kRedPaint = Color::FromHex(0xe8453c);
const Color kYellowPaint = Color::FromHex(0xf6c530);
const Color kBlack = Color::FromHex(0x2b2b30);
const Color kLaserRed = Color::FromHex(0xff2a4d);
const Color kCrabRed = Color::FromHex(0xf2613f);
const Color kWhite = Color::FromHex(0xf8f8f2);
const Color kTentaclePurple = Color::FromHex(0x9b59d0);
const Color kSuckerPink = Color::FromHex(0xf3a6d8);
const Color kFurOrange = Color::FromHex(0xf39c3d);
const Color kBeltRubber = Color::FromHex(0x3a3d45);
const Color kFlameCore = Color::FromHex(0xffb52e);

/// One shared material per colour and shader, so every trap of a colour draws with the same material.
std::shared_ptr<eng::Material> Mat(const Color& c, bool glow = false) {
  static std::map<std::tuple<float, float, float, bool>, std::shared_ptr<eng::Material>> cache;
  auto key = std::make_tuple(c.r, c.g, c.b, glow);
  auto it = cache.find(key);
  if (it != cache.end()) return it->second;
  auto m = eng::Material::Create(glow ? "Unlit" : "Lit", c);
  m->name = glow ? "TrapGlow" : "TrapMat";
  cache[key] = m;
  return m;
}

GameObject* Node(const std::string& name, Transform* parent, const Vec3& pos = Vec3(0), const Vec3& euler = Vec3(0)) {
  GameObject* g = GameObject::Create(name, parent);
  g->transform()->SetLocalPosition(pos);
  g->transform()->SetLocalRotation(eng::Euler(euler));
  return g;
}

GameObject* Part(const std::string& name, Transform* parent, std::shared_ptr<eng::Mesh> mesh, const Color& c,
                 const Vec3& pos = Vec3(0), const Vec3& euler = Vec3(0), bool glow = false) {
  GameObject* g = Node(name, parent, pos, euler);
  auto* r = g->AddComponent<eng::MeshRenderer>();
  r->mesh = std::move(mesh);
  r->SetSharedMaterial(Mat(c, glow));
  return g;
}

eng::BoxCollider* TriggerBox(GameObject* on, const Vec3& size, const Vec3& center = Vec3(0)) {
  auto* box = on->AddComponent<eng::BoxCollider>();
  box->SetSize(size);
  box->SetCenter(center);
  box->SetTrigger(true);
  return box;
}

/// A moving part carries a kinematic body so that its trigger follows it through the physics world.
void Kinematic(GameObject* on) { on->AddComponent<eng::RigidBody>()->SetKinematic(true); }

Vec3 ReadTrapVec3(const ContentValue& e, const std::string& key, const Vec3& fallback) {
  if (!e.Has(key)) return fallback;
  ContentValue v = e.Get(key);
  if (!v.isArray() || v.size() != 3) v.Fail("expected [x, y, z]");
  return Vec3(v.At(0).AsFloat(), v.At(1).AsFloat(), v.At(2).AsFloat());
}

eng::Vec2 ReadVec2(const ContentValue& e, const std::string& key, const eng::Vec2& fallback) {
  if (!e.Has(key)) return fallback;
  ContentValue v = e.Get(key);
  if (!v.isArray() || v.size() != 2) v.Fail("expected [a, b]");
  return eng::Vec2(v.At(0).AsFloat(), v.At(1).AsFloat());
}

/// The trap's root at the entry's "at" and "yaw".
GameObject* Root(const std::string& name, const ContentValue& e, Transform* parent) {
  return Node(name, parent, ReadTrapVec3(e, "at", Vec3(0)), Vec3(0, e.FloatOr("yaw", 0.0f), 0));
}

Trap* AddTrap(GameObject* root, TrapTypes type, eng::Collider* col, bool deadly) {
  auto* trap = root->AddComponent<Trap>();
  trap->trapType = type;
  trap->col = col;
  trap->isDeadly = deadly;
  return trap;
}

TrapMotion* AddMotion(GameObject* on, TrapMotionKind kind, const Vec3& axis, float amount, float period, float phase) {
  auto* m = on->AddComponent<TrapMotion>();
  m->kind = kind;
  m->axis = axis;
  if (kind == TrapMotionKind::Spin)
    m->speed = amount;
  else
    m->amplitude = amount;
  m->period = period;
  m->phase = phase;
  return m;
}

/// How far a footprint reaches past the deadly part: the body radius of a character (0.42), the deviation of the
/// navigation mesh's simplified outlines from the marked cells (up to about 0.22), and a margin.
constexpr float kFootprintPadding = 0.75f;
/// Height of a footprint's volume below and above the trap's foot: the floor it stands on, and anything a
/// character standing there could touch.
constexpr float kFootprintBelow = 0.5f, kFootprintAbove = 2.5f;

/// Marks the floor under a box of `on`'s space (x and z; the height spans the floor around the trap's foot) as
/// a navigation area: "Hazard" for a deadly part bots never walk into, "Risky" for one they cross only when
/// there is no way around. A static node carries it, so the moving parts' pose at build time does not matter.
void Footprint(GameObject* on, const Vec3& center, const Vec3& sizeXZ, int area = eng::navarea::kHazard,
               const Vec3& euler = Vec3(0)) {
  GameObject* node = Node(area == eng::navarea::kHazard ? "HazardFootprint" : "RiskyFootprint", on->transform(),
                          Vec3(center.x, 0, center.z), euler);
  auto* v = node->AddComponent<eng::NavMeshAreaVolume>();
  v->center = Vec3(0, center.y + (kFootprintAbove - kFootprintBelow) * 0.5f, 0);
  v->size = Vec3(sizeXZ.x, kFootprintAbove + kFootprintBelow, sizeXZ.z);
  v->area = area;
  v->padding = kFootprintPadding;
  // A deadly footprint wins over a risky one where they overlap.
  v->priority = area == eng::navarea::kHazard ? 1 : 0;
}

// ------------------------------------------------------------------ animator controllers

const std::shared_ptr<eng::AnimClipLibrary>& TrapClips() {
  static std::shared_ptr<eng::AnimClipLibrary> lib = [] {
    auto l = std::make_shared<eng::AnimClipLibrary>();
    l->Register("Crab.Idle", 1.2f, [](eng::AnimPose& pose, float t, const eng::AnimParams&) {
      const float s = std::sin(t / 1.2f * 2.0f * eng::kPi);
      pose.Rotate("ClawL", Vec3(0, 8.0f * s, 0));
      pose.Rotate("ClawR", Vec3(0, -8.0f * s, 0));
      pose.Translate("Shell", Vec3(0, 0.04f * s, 0));
    });
    // A slash of the left claw across the front: out, through, back.
    l->Register(
        "Crab.AttackL", 1.0f,
        [](eng::AnimPose& pose, float t, const eng::AnimParams&) {
          const float u = eng::Clamp01(t / 1.0f);
          const float swing =
              u < 0.35f ? -40.0f * (u / 0.35f) : -40.0f + 150.0f * std::sin((u - 0.35f) / 0.65f * eng::kPi);
          pose.Rotate("ClawL", Vec3(0, swing, 0));
          pose.Rotate("ClawR", Vec3(0, -15.0f * std::sin(u * eng::kPi), 0));
        },
        false);
    l->Register("Tentacle.Idle", 3.0f, [](eng::AnimPose& pose, float t, const eng::AnimParams&) {
      const float s = std::sin(t / 3.0f * 2.0f * eng::kPi);
      pose.Rotate("", Vec3(6.0f * s, 0, 10.0f * std::cos(t / 3.0f * 2.0f * eng::kPi)));
      pose.Rotate("Tip", Vec3(15.0f * s, 0, 0));
    });
    // Rears back, slams onto the deck, lies there a moment, rises.
    l->Register(
        "Tentacle.Strike", 2.0f,
        [](eng::AnimPose& pose, float t, const eng::AnimParams&) {
          const float u = eng::Clamp01(t / 2.0f);
          float a;
          if (u < 0.25f)
            a = -25.0f * (u / 0.25f);
          else if (u < 0.4f)
            a = -25.0f + 110.0f * ((u - 0.25f) / 0.15f);
          else if (u < 0.6f)
            a = 85.0f;
          else
            a = 85.0f * (1.0f - (u - 0.6f) / 0.4f);
          pose.Rotate("", Vec3(a, 0, 0));
          pose.Rotate("Tip", Vec3(a * 0.3f, 0, 0));
        },
        false);
    return l;
  }();
  return lib;
}

/// Idle looping, and a one-shot state entered on `trigger` that returns to idle when it ends.
std::shared_ptr<eng::AnimatorController> IdleAndAttack(const std::string& name, const std::string& idleClip,
                                                       const std::string& attackClip, const std::string& trigger) {
  auto c = std::make_shared<eng::AnimatorController>(name, TrapClips());
  c->AddParameter(trigger, eng::AnimatorParameter::Trigger);
  eng::AnimatorState idle;
  idle.name = "Idle";
  idle.clip = idleClip;
  c->AddState(idle);
  eng::AnimatorState attack;
  attack.name = "Attack";
  attack.clip = attackClip;
  attack.loop = false;
  c->AddState(attack);
  c->SetDefaultState("Idle");
  eng::AnimatorTransition in;
  in.to = "Attack";
  in.conditions.push_back({eng::AnimatorCondition::If, trigger, 0});
  in.duration = 0.05f;
  c->AddTransition(in);
  eng::AnimatorTransition out;
  out.from = "Attack";
  out.to = "Idle";
  out.hasExitTime = true;
  out.exitTime = 1.0f;
  out.duration = 0.1f;
  c->AddTransition(out);
  return c;
}

const std::shared_ptr<eng::AnimatorController>& CrabController() {
  static auto c = IdleAndAttack("Crab", "Crab.Idle", "Crab.AttackL", "AttackL");
  return c;
}

const std::shared_ptr<eng::AnimatorController>& TentacleController() {
  static auto c = IdleAndAttack("Tentacle", "Tentacle.Idle", "Tentacle.Strike", "Attack");
  return c;
}

}  // namespace

// ------------------------------------------------------------------ blades and hammers

eng::GameObject* BuildKnifeTrap(const eng::ContentValue& e, eng::Transform* parent) {
  GameObject* root = Root("KnifeTrap", e, parent);
  // The hinge block at the tip end; the knife lifts about it and chops down along the counter.
  Part("Hinge", root->transform(), eng::meshes::RoundedBox(Vec3(0.8f, 0.6f, 0.8f), 0.15f), kDarkSteel,
       Vec3(0, 0.3f, -2.0f));
  GameObject* arm = Node("KnifeArm", root->transform(), Vec3(0, 0.45f, -2.0f));
  Kinematic(arm);
  AddMotion(arm, TrapMotionKind::Chop, Vec3(-1, 0, 0), 55.0f, e.FloatOr("period", 2.5f), e.FloatOr("phase", 0.0f));
  Part("Blade", arm->transform(), eng::meshes::RoundedBox(Vec3(0.12f, 0.9f, 3.4f), 0.05f), kSteel, Vec3(0, 0.1f, 1.9f));
  Part("Edge", arm->transform(), eng::meshes::Box(Vec3(0.06f, 0.1f, 3.3f)), kWhite, Vec3(0, -0.38f, 1.9f));
  Part("Handle", arm->transform(), eng::meshes::Capsule(0.22f, 1.6f, 16, 6), kWood, Vec3(0, 0.15f, 4.2f),
       Vec3(90, 0, 0));
  Part("Rivet", arm->transform(), eng::meshes::Sphere(0.08f, 10, 6), kSteel, Vec3(0.13f, 0.15f, 4.0f));
  eng::BoxCollider* col = TriggerBox(arm, Vec3(0.5f, 1.2f, 3.6f), Vec3(0, 0, 1.9f));
  const bool deadly = e.BoolOr("isDeadly", true);
  AddTrap(root, TrapTypes::VerticalSlice, col, deadly);
  // Where the blade comes down (from the hinge along the counter), and behind the hinge, where the blade's heel
  // swings to (about 0.45 past it) while the knife is lifted.
  if (deadly) Footprint(root, Vec3(0, 0, -0.4f), Vec3(0.5f, 0, 4.2f));
  return root;
}

eng::GameObject* BuildBladeTrap(const eng::ContentValue& e, eng::Transform* parent) {
  GameObject* root = Root("BladeTrap", e, parent);
  const float radius = e.FloatOr("radius", 2.5f);
  Part("Base", root->transform(), eng::meshes::Cylinder(0.7f, 0.3f, 24), kDarkSteel, Vec3(0, 0.15f, 0));
  Part("Post", root->transform(), eng::meshes::Cylinder(0.18f, 1.0f, 16), kYellowPaint, Vec3(0, 0.6f, 0));
  GameObject* rotor = Node("Rotor", root->transform(), Vec3(0, 1.0f, 0));
  Kinematic(rotor);
  AddMotion(rotor, TrapMotionKind::Spin, Vec3(0, 1, 0), e.FloatOr("speed", 150.0f), 1.0f, 0.0f);
  Part("Hub", rotor->transform(), eng::meshes::Sphere(0.3f, 16, 10), kRedPaint);
  for (int side = -1; side <= 1; side += 2) {
    const float s = static_cast<float>(side);
    Part("Blade", rotor->transform(), eng::meshes::RoundedBox(Vec3(radius, 0.08f, 0.5f), 0.03f), kSteel,
         Vec3(s * radius * 0.5f, 0, 0), Vec3(0, 0, s * 4.0f));
    Part("Tip", rotor->transform(), eng::meshes::Cone(0.25f, 0.5f, 12), kSteel, Vec3(s * radius, 0, 0),
         Vec3(0, 0, -s * 90.0f));
  }
  eng::BoxCollider* col = TriggerBox(rotor, Vec3(radius * 2.0f + 0.4f, 0.8f, 0.7f));
  const bool deadly = e.BoolOr("isDeadly", true);
  AddTrap(root, TrapTypes::HorizontalSlice, col, deadly);
  // The disc the blades sweep.
  if (deadly) Footprint(root, Vec3(0), Vec3(radius * 2.0f + 0.4f, 0, radius * 2.0f + 0.4f));
  return root;
}

eng::GameObject* BuildCatPawTrap(const eng::ContentValue& e, eng::Transform* parent) {
  GameObject* root = Root("CatPawTrap", e, parent);
  const float reach = e.FloatOr("reach", 2.5f);
  // The paw reaches in from a hole in a box and swipes about the vertical.
  Part("Box", root->transform(), eng::meshes::RoundedBox(Vec3(1.8f, 1.4f, 1.8f), 0.2f), kWood, Vec3(0, 0.7f, 0));
  GameObject* arm = Node("PawArm", root->transform(), Vec3(0, 0.9f, 0));
  Kinematic(arm);
  AddMotion(arm, TrapMotionKind::Swing, Vec3(0, 1, 0), 65.0f, e.FloatOr("period", 3.0f), 0.0f);
  Part("Leg", arm->transform(), eng::meshes::Capsule(0.32f, reach, 16, 6), kFurOrange, Vec3(0, 0, reach * 0.5f),
       Vec3(90, 0, 0));
  Part("Paw", arm->transform(), eng::meshes::Sphere(0.5f, 18, 12), kFurOrange, Vec3(0, 0, reach));
  for (int i = -1; i <= 1; ++i)
    Part("Claw", arm->transform(), eng::meshes::Cone(0.07f, 0.45f, 8), kWhite,
         Vec3(0.22f * static_cast<float>(i), -0.05f, reach + 0.5f), Vec3(90, 0, 0));
  eng::BoxCollider* col = TriggerBox(arm, Vec3(1.1f, 1.0f, 1.4f), Vec3(0, 0, reach));
  const bool deadly = e.BoolOr("isDeadly", true);
  AddTrap(root, TrapTypes::CatSlice, col, deadly);
  // The fan the paw swipes: 65 degrees either way, out to the paw's far end.
  if (deadly) {
    const float far = reach + 0.7f;
    const float half = far * std::sin(65.0f * eng::kDeg2Rad) + 0.55f;
    Footprint(root, Vec3(0, 0, far * 0.5f), Vec3(half * 2.0f, 0, far));
  }
  return root;
}

eng::GameObject* BuildHammerTrap(const eng::ContentValue& e, eng::Transform* parent) {
  GameObject* root = Root("HammerTrap", e, parent);
  const float length = e.FloatOr("length", 3.5f);
  const float top = length + 1.0f;
  for (int side = -1; side <= 1; side += 2)
    Part("Pillar", root->transform(), eng::meshes::RoundedBox(Vec3(0.35f, top, 0.35f), 0.08f), kRedPaint,
         Vec3(static_cast<float>(side) * 1.6f, top * 0.5f, 0));
  Part("Beam", root->transform(), eng::meshes::RoundedBox(Vec3(3.6f, 0.35f, 0.35f), 0.08f), kRedPaint, Vec3(0, top, 0));
  GameObject* arm = Node("HammerArm", root->transform(), Vec3(0, top, 0));
  Kinematic(arm);
  AddMotion(arm, TrapMotionKind::Swing, Vec3(1, 0, 0), 70.0f, e.FloatOr("period", 3.0f), 0.0f);
  Part("Shaft", arm->transform(), eng::meshes::Cylinder(0.1f, length, 12), kWood, Vec3(0, -length * 0.5f, 0));
  Part("Head", arm->transform(), eng::meshes::RoundedBox(Vec3(1.2f, 0.9f, 1.6f), 0.2f), kDarkSteel,
       Vec3(0, -length, 0));
  eng::BoxCollider* col = TriggerBox(arm, Vec3(1.3f, 1.1f, 1.8f), Vec3(0, -length, 0));
  const bool deadly = e.BoolOr("isDeadly", true);
  AddTrap(root, TrapTypes::Smash, col, deadly);
  // The head's swing, 70 degrees either way about the beam, out to its far edge.
  if (deadly) {
    const float swing = length * std::sin(70.0f * eng::kDeg2Rad) + 0.9f;
    Footprint(root, Vec3(0), Vec3(1.3f, 0, swing * 2.0f));
  }
  return root;
}

eng::GameObject* BuildPressTrap(const eng::ContentValue& e, eng::Transform* parent) {
  GameObject* root = Root("PressTrap", e, parent);
  const eng::Vec2 size = ReadVec2(e, "size", eng::Vec2(3, 3));
  const float lift = e.FloatOr("lift", 2.5f);
  const float top = lift + 1.2f;
  for (int sx = -1; sx <= 1; sx += 2)
    Part("Column", root->transform(), eng::meshes::RoundedBox(Vec3(0.3f, top, 0.3f), 0.06f), kYellowPaint,
         Vec3(static_cast<float>(sx) * (size.x * 0.5f + 0.3f), top * 0.5f, 0));
  Part("Crown", root->transform(), eng::meshes::RoundedBox(Vec3(size.x + 1.0f, 0.5f, size.y * 0.6f), 0.1f),
       kYellowPaint, Vec3(0, top + 0.25f, 0));
  GameObject* ram = Node("Ram", root->transform(), Vec3(0, 0.3f, 0));
  Kinematic(ram);
  AddMotion(ram, TrapMotionKind::Slam, Vec3(0, 1, 0), lift, e.FloatOr("period", 3.0f), 0.0f);
  Part("Plate", ram->transform(), eng::meshes::RoundedBox(Vec3(size.x, 0.6f, size.y), 0.1f), kDarkSteel);
  Part("Stripe", ram->transform(), eng::meshes::Box(Vec3(size.x * 1.01f, 0.15f, size.y * 1.01f)), kBlack);
  Part("Rod", ram->transform(), eng::meshes::Cylinder(0.2f, top, 12), kSteel, Vec3(0, top * 0.5f, 0));
  eng::BoxCollider* col = TriggerBox(ram, Vec3(size.x * 0.9f, 0.7f, size.y * 0.9f), Vec3(0, -0.1f, 0));
  const bool deadly = e.BoolOr("isDeadly", true);
  AddTrap(root, TrapTypes::Smash, col, deadly);
  if (deadly) Footprint(root, Vec3(0), Vec3(size.x * 0.9f, 0, size.y * 0.9f));
  return root;
}

eng::GameObject* BuildLaserTrap(const eng::ContentValue& e, eng::Transform* parent) {
  GameObject* root = Root("LaserTrap", e, parent);
  const float length = e.FloatOr("length", 6.0f);
  const float sweep = e.FloatOr("sweep", 0.0f);
  GameObject* beamRoot = Node("LaserSweep", root->transform());
  if (sweep != 0.0f) {
    Kinematic(beamRoot);
    AddMotion(beamRoot, TrapMotionKind::Swing, Vec3(0, 1, 0), sweep, e.FloatOr("period", 4.0f), 0.0f);
  }
  for (int side = -1; side <= 1; side += 2) {
    const float x = static_cast<float>(side) * length * 0.5f;
    Part("Emitter", beamRoot->transform(), eng::meshes::RoundedBox(Vec3(0.5f, 1.4f, 0.5f), 0.12f), kDarkSteel,
         Vec3(x, 0.7f, 0));
    Part("Lens", beamRoot->transform(), eng::meshes::Sphere(0.16f, 12, 8), kLaserRed, Vec3(x * 0.94f, 0.9f, 0), Vec3(0),
         true);
  }
  Part("Beam", beamRoot->transform(), eng::meshes::Cylinder(0.06f, length, 10), kLaserRed, Vec3(0, 0.9f, 0),
       Vec3(0, 0, 90), true);
  auto* sparks =
      Node("Sparks", beamRoot->transform(), Vec3(length * 0.47f, 0.9f, 0))->AddComponent<eng::ParticleSystem>();
  sparks->ApplyPreset(eng::ParticlePreset::Sparks);
  sparks->params.emissionRate = 6;
  sparks->params.startColor = kLaserRed;
  eng::BoxCollider* col = TriggerBox(beamRoot, Vec3(length, 0.35f, 0.35f), Vec3(0, 0.9f, 0));
  const bool deadly = e.BoolOr("isDeadly", true);
  AddTrap(root, TrapTypes::Laser, col, deadly);
  // The beam, at every angle of its sweep (steps of at most 10 degrees).
  if (deadly) {
    const int steps = static_cast<int>(std::ceil(std::abs(sweep) / 10.0f));
    for (int k = -steps; k <= steps; ++k)
      Footprint(root, Vec3(0), Vec3(length, 0, 0.35f), eng::navarea::kHazard,
                Vec3(0, steps ? sweep * static_cast<float>(k) / static_cast<float>(steps) : 0.0f, 0));
  }
  return root;
}

eng::GameObject* BuildVolumeTrap(const eng::ContentValue& e, eng::Transform* parent) {
  GameObject* root = Root("TrapVolume", e, parent);
  const std::string typeName = e.StringOr("trapType", "Smash");
  const std::optional<TrapTypes> type = EnumFromName<TrapTypes>(typeName);
  if (!type) e.Get("trapType").Fail("not a trap type: \"" + typeName + "\"");
  const Vec3 size = ReadTrapVec3(e, "size", Vec3(2, 2, 2));
  eng::BoxCollider* col = TriggerBox(root, size, Vec3(0, size.y * 0.5f, 0));
  const bool deadly = e.BoolOr("isDeadly", true);
  AddTrap(root, *type, col, deadly);
  if (deadly) Footprint(root, Vec3(0), Vec3(size.x, 0, size.z));
  return root;
}

// ------------------------------------------------------------------ fire, cannon, crab, tentacle

eng::GameObject* BuildBurnTrap(const eng::ContentValue& e, eng::Transform* parent) {
  GameObject* root = Root("FireJet", e, parent);
  const float radius = e.FloatOr("radius", 1.2f);
  Part("Burner", root->transform(), eng::meshes::Cylinder(radius * 0.6f, 0.15f, 24), kBlack, Vec3(0, 0.075f, 0));
  Part("Ring", root->transform(), eng::meshes::Cylinder(radius * 0.35f, 0.2f, 20), kDarkSteel, Vec3(0, 0.1f, 0));
  GameObject* fire = Node("Fire", root->transform(), Vec3(0, 0.2f, 0));
  fire->transform()->SetLocalScale(Vec3(0));
  // The burner's coil glows while the fire burns (it grows and shrinks with the flame).
  Part("Glow", fire->transform(), eng::meshes::Cylinder(radius * 0.58f, 0.02f, 24), kFlameCore, Vec3(0, 0.005f, 0))
      ->GetComponent<eng::MeshRenderer>()
      ->SetSharedMaterial([] {
        static const std::shared_ptr<eng::Material> hot = [] {
          auto m = std::make_shared<eng::Material>(*LightSettingController::SharedBurnerMat());
          m->name = "BurnerFlame";
          m->SetColor(kFlameCore);
          return m;
        }();
        return hot;
      }());
  Part("Flame", fire->transform(), eng::meshes::Cone(radius * 0.55f, radius * 1.8f, 18), kFlameCore,
       Vec3(0, radius * 0.9f, 0), Vec3(0), true);
  Part("Core", fire->transform(), eng::meshes::Cone(radius * 0.3f, radius * 1.2f, 14), kYellowPaint,
       Vec3(0, radius * 0.6f, 0), Vec3(0), true);
  auto* flames = Node("Flames", fire->transform())->AddComponent<eng::ParticleSystem>();
  flames->ApplyPreset(eng::ParticlePreset::Fire);
  flames->params.shapeRadius = radius * 0.4f;
  auto* col = root->AddComponent<eng::SphereCollider>();
  col->SetRadius(radius);
  col->SetCenter(Vec3(0, radius * 0.8f, 0));
  col->SetTrigger(true);
  col->SetEnabled(false);  // the fire starts out
  auto* burn = root->AddComponent<Burn>();
  burn->fire = fire;
  burn->col = col;
  burn->firstActivation = e.FloatOr("firstActivation", 1.0f);
  burn->activationTime = e.FloatOr("activationTime", 3.0f);
  // The flame's sphere; it starts burning before a match runs, so no one may stand there at any time.
  Footprint(root, Vec3(0), Vec3(radius * 2.0f, 0, radius * 2.0f));
  return root;
}

/// How far a footprint follows a cannon's line of fire: past the edge of any deck.
constexpr float kLineOfFire = 40.0f;

eng::GameObject* BuildCannonTrap(const eng::ContentValue& e, eng::Transform* parent) {
  GameObject* root = Root("Cannon", e, parent);
  const float pitch = e.FloatOr("pitch", 2.0f);
  Part("Carriage", root->transform(), eng::meshes::RoundedBox(Vec3(1.3f, 0.6f, 1.8f), 0.12f), kWood, Vec3(0, 0.5f, 0));
  for (int sx = -1; sx <= 1; sx += 2)
    for (int sz = -1; sz <= 1; sz += 2)
      Part("Wheel", root->transform(), eng::meshes::Cylinder(0.35f, 0.18f, 18), kWood,
           Vec3(static_cast<float>(sx) * 0.72f, 0.35f, static_cast<float>(sz) * 0.6f), Vec3(0, 0, 90));
  GameObject* barrel = Node("Barrel", root->transform(), Vec3(0, 0.85f, 0), Vec3(-pitch, 0, 0));
  Part("Tube", barrel->transform(), eng::meshes::Cylinder(0.38f, 2.4f, 20), kBlack, Vec3(0, 0, 0.6f), Vec3(90, 0, 0));
  Part("Muzzle", barrel->transform(), eng::meshes::Cylinder(0.46f, 0.25f, 20), kBlack, Vec3(0, 0, 1.8f),
       Vec3(90, 0, 0));
  Part("Breech", barrel->transform(), eng::meshes::Sphere(0.42f, 16, 10), kBlack, Vec3(0, 0, -0.6f));
  auto* smoke =
      Node("Smoke", barrel->transform(), Vec3(0, 0, 2.0f), Vec3(90, 0, 0))->AddComponent<eng::ParticleSystem>();
  smoke->ApplyPreset(eng::ParticlePreset::Smoke);
  smoke->params.loop = false;
  smoke->params.playOnAwake = false;
  smoke->params.emissionRate = 0;
  smoke->params.burstCount = 24;
  smoke->params.duration = 0.4f;
  // The ball flies without gravity and slows down in the air, so that a shot carries it across the deck and out
  // over the sea, and it has almost stopped by the next shot.
  GameObject* ball =
      Part("CannonBall", barrel->transform(), eng::meshes::Sphere(0.45f, 16, 10), kDarkSteel, Vec3(0, 0, 2.1f));
  auto* ballCol = ball->AddComponent<eng::SphereCollider>();
  ballCol->SetRadius(0.5f);
  ballCol->SetTrigger(true);
  auto* rb = ball->AddComponent<eng::RigidBody>();
  rb->SetUseGravity(false);
  rb->SetDrag(0.6f);
  rb->SetFreezeRotation(true);
  auto* cannon = ball->AddComponent<Cannon>();
  cannon->cannonBall = rb;
  cannon->smokeParticles = smoke;
  cannon->triggerTime = e.FloatOr("triggerTime", 10.0f);
  // The ball resting at the muzzle, and its line of fire (crossed only where there is no way around).
  const float ballZ = 2.1f;
  Footprint(root, Vec3(0, 0, ballZ), Vec3(1.0f, 0, 1.0f));
  Footprint(root, Vec3(0, 0, ballZ + kLineOfFire * 0.5f), Vec3(1.0f, 0, kLineOfFire), eng::navarea::kRisky);
  return root;
}

eng::GameObject* BuildCrabTrap(const eng::ContentValue& e, eng::Transform* parent) {
  GameObject* root = Root("Crab", e, parent);
  const float walk = e.FloatOr("walk", 3.0f);
  GameObject* shell = Part("Shell", root->transform(), eng::meshes::Sphere(0.7f, 20, 12), kCrabRed, Vec3(0, 0.55f, 0));
  shell->transform()->SetLocalScale(Vec3(1.4f, 0.6f, 1.0f));
  for (int side = -1; side <= 1; side += 2) {
    const float s = static_cast<float>(side);
    Part("EyeStalk", root->transform(), eng::meshes::Cylinder(0.05f, 0.35f, 8), kCrabRed,
         Vec3(s * 0.25f, 0.95f, 0.45f));
    Part("Eye", root->transform(), eng::meshes::Sphere(0.12f, 12, 8), kWhite, Vec3(s * 0.25f, 1.15f, 0.45f));
    Part("Pupil", root->transform(), eng::meshes::Sphere(0.06f, 8, 6), kBlack, Vec3(s * 0.25f, 1.17f, 0.55f));
    for (int leg = 0; leg < 3; ++leg)
      Part("Leg", root->transform(), eng::meshes::Capsule(0.06f, 0.7f, 8, 4), kCrabRed,
           Vec3(s * 0.95f, 0.3f, -0.35f + 0.3f * static_cast<float>(leg)), Vec3(0, 0, s * 55.0f));
  }
  // The claws are the animator's bones; the knife rides on the left one.
  GameObject* clawL = Node("ClawL", root->transform(), Vec3(-0.8f, 0.6f, 0.5f));
  Part("ArmL", clawL->transform(), eng::meshes::Capsule(0.1f, 0.7f, 8, 4), kCrabRed, Vec3(-0.1f, 0, 0.3f),
       Vec3(90, 0, 0));
  Part("PincerL", clawL->transform(), eng::meshes::Sphere(0.28f, 14, 10), kCrabRed, Vec3(-0.15f, 0, 0.8f));
  Part("FingerL", clawL->transform(), eng::meshes::Cone(0.1f, 0.45f, 8), kCrabRed, Vec3(-0.15f, 0, 1.15f),
       Vec3(90, 0, 0));
  GameObject* knife = Node("Knife", clawL->transform(), Vec3(-0.15f, 0, 1.1f));
  Part("KnifeBlade", knife->transform(), eng::meshes::RoundedBox(Vec3(0.08f, 0.35f, 1.3f), 0.03f), kSteel,
       Vec3(0, 0.15f, 0.4f));
  Kinematic(knife);
  eng::BoxCollider* knifeCol = TriggerBox(knife, Vec3(0.6f, 1.0f, 1.6f), Vec3(0, 0.2f, 0.4f));
  GameObject* clawR = Node("ClawR", root->transform(), Vec3(0.8f, 0.6f, 0.5f));
  Part("ArmR", clawR->transform(), eng::meshes::Capsule(0.1f, 0.7f, 8, 4), kCrabRed, Vec3(0.1f, 0, 0.3f),
       Vec3(90, 0, 0));
  Part("PincerR", clawR->transform(), eng::meshes::Sphere(0.28f, 14, 10), kCrabRed, Vec3(0.15f, 0, 0.8f));
  // The sensing volume in front, lifted off the deck so that only what walks or is thrown in sets it off.
  TriggerBox(root, Vec3(3.5f, 1.4f, 3.0f), Vec3(0, 1.1f, 1.2f));
  auto* anim = root->AddComponent<eng::Animator>();
  anim->SetRuntimeAnimatorController(CrabController());
  auto* crab = root->AddComponent<Crab>();
  crab->crabAnim = anim;
  crab->knifeCol = knifeCol;
  const Vec3 at = root->transform()->localPosition();
  const Vec3 dir = root->transform()->localRotation() * Vec3(1, 0, 0);
  crab->startPos = at - dir * walk;
  crab->endPos = at + dir * walk;
  crab->moveTime = e.FloatOr("moveTime", 5.0f);
  crab->attackCooldownTime = e.FloatOr("attackCooldownTime", 1.0f);
  // The whole walk and the knife's reach about the left claw (it swings out to the side and through the front);
  // it spans a deck from side to side, so it is crossed where there is no way around.
  // The crab's root walks; the footprint hangs on a node that stays where the crab was put.
  GameObject* walkArea = Root("CrabWalk", e, parent);
  Footprint(walkArea, Vec3(-0.65f, 0, 0.5f), Vec3(walk * 2.0f + 5.0f, 0, 4.6f), eng::navarea::kRisky);
  return root;
}

eng::GameObject* BuildTentacleTrap(const eng::ContentValue& e, eng::Transform* parent) {
  GameObject* root = Root("TentacleTrap", e, parent);
  const float length = e.FloatOr("length", 5.0f);
  Part("Splash", root->transform(), eng::meshes::Cylinder(1.1f, 0.1f, 24), kWhite, Vec3(0, 0.05f, 0));
  // The arm turns about its base; the animator moves the arm object itself (its volume with it).
  GameObject* arm = Node("TentacleArm", root->transform());
  const int segments = 6;
  Transform* at = arm->transform();
  for (int i = 0; i < segments; ++i) {
    const float k = static_cast<float>(i) / static_cast<float>(segments);
    const float r = 0.55f * (1.0f - 0.7f * k);
    const float h = length / static_cast<float>(segments);
    const std::string name = i == segments - 1 ? "Tip" : "Segment";
    GameObject* seg = Node(name, at, Vec3(0, i == 0 ? 0.0f : h, 0));
    Part("Flesh", seg->transform(), eng::meshes::Capsule(r, h + r, 14, 6), kTentaclePurple, Vec3(0, h * 0.5f, 0));
    Part("Sucker", seg->transform(), eng::meshes::Sphere(r * 0.35f, 10, 6), kSuckerPink, Vec3(0, h * 0.5f, r * 0.85f));
    at = seg->transform();
  }
  Kinematic(arm);
  TriggerBox(arm, Vec3(1.1f, length, 1.1f), Vec3(0, length * 0.5f, 0));
  auto* anim = arm->AddComponent<eng::Animator>();
  anim->SetRuntimeAnimatorController(TentacleController());
  auto* tentacle = arm->AddComponent<Tentacle>();
  tentacle->tentacleAnim = anim;
  tentacle->triggerTime = e.FloatOr("triggerTime", 10.0f);
  // Its volume standing and struck down along the local +z; the footprint's height reaches the deck above.
  auto* strike = root->AddComponent<eng::NavMeshAreaVolume>();
  strike->center = Vec3(0, length * 0.5f, length * 0.5f);
  strike->size = Vec3(1.1f, length + 2.0f * kFootprintBelow, length + 1.1f);
  strike->area = eng::navarea::kHazard;
  strike->padding = kFootprintPadding;
  strike->priority = 1;
  return root;
}

// ------------------------------------------------------------------ belts and prop activators

/// `ribs` light and dark bands along v, for the belt's scrolling mask.
std::shared_ptr<eng::Texture> BeltRibsTexture(int ribs) {
  static std::map<int, std::shared_ptr<eng::Texture>> cache;
  auto& slot = cache[ribs];
  if (slot) return slot;
  constexpr int kRows = 8;
  std::vector<uint8_t> px(static_cast<size_t>(kRows) * ribs * 4 * 4);
  for (int y = 0; y < kRows * ribs; ++y)
    for (int x = 0; x < 4; ++x) {
      const uint8_t v = (y % kRows) < kRows / 2 ? 255 : 170;
      uint8_t* p = &px[(static_cast<size_t>(y) * 4 + x) * 4];
      p[0] = p[1] = p[2] = v;
      p[3] = 255;
    }
  slot = eng::Texture::FromPixels(4, kRows * ribs, std::move(px));
  return slot;
}

eng::GameObject* BuildConveyorBelt(const eng::ContentValue& e, eng::Transform* parent) {
  GameObject* root = Root("ConveyorBelt", e, parent);
  const eng::Vec2 size = ReadVec2(e, "size", eng::Vec2(3, 8));
  const float w = size.x, l = size.y;
  GameObject* surface = Part("BeltSurface", root->transform(), eng::meshes::RoundedBox(Vec3(w, 0.3f, l), 0.08f),
                             kBeltRubber, Vec3(0, 0.15f, 0));
  surface->AddComponent<eng::BoxCollider>()->SetSize(Vec3(w, 0.3f, l));
  surface->SetLayer(13);  // the ground layer: characters stand on the belt
  for (int side = -1; side <= 1; side += 2)
    Part("Rail", root->transform(), eng::meshes::RoundedBox(Vec3(0.15f, 0.4f, l + 0.2f), 0.05f), kYellowPaint,
         Vec3(static_cast<float>(side) * (w * 0.5f + 0.08f), 0.2f, 0));
  const int chevrons = static_cast<int>(l / 1.2f);
  for (int i = 0; i < chevrons; ++i) {
    const float z = -l * 0.5f + 0.6f + 1.2f * static_cast<float>(i);
    for (int side = -1; side <= 1; side += 2)
      Part("Chevron", root->transform(), eng::meshes::Box(Vec3(w * 0.35f, 0.02f, 0.15f)), kYellowPaint,
           Vec3(static_cast<float>(side) * w * 0.16f, 0.31f, z), Vec3(0, static_cast<float>(side) * -35.0f, 0));
  }
  for (int end = -1; end <= 1; end += 2)
    Part("Roller", root->transform(), eng::meshes::Cylinder(0.2f, w, 16), kSteel,
         Vec3(0, 0.15f, static_cast<float>(end) * l * 0.5f), Vec3(0, 0, 90));
  // Ribs on the rubber that travel towards the end at the belt's speed.
  const int ribs = std::max(1, static_cast<int>(l / 0.6f));
  GameObject* ribsObj = Part("BeltRibs", root->transform(), eng::meshes::Quad(w * 0.9f, l), kBeltRubber,
                             Vec3(0, 0.305f, 0), Vec3(90, 0, 0));
  auto* ribsRenderer = ribsObj->GetComponent<eng::MeshRenderer>();
  ribsRenderer->SetSharedMaterial(eng::Material::Create("Lit", kBeltRubber));
  ribsRenderer->sharedMaterial()->SetTexture(scrollUV::kProperty, BeltRibsTexture(ribs));
  auto* scroll = ribsObj->AddComponent<scrollUV>();
  scroll->ScrollV = -e.FloatOr("speed", 2.0f) / l;
  GameObject* endPoint = Node("BeltEnd", root->transform(), Vec3(0, 0.8f, l * 0.5f));
  // The carrying volume starts above the belt's own surface, so the belt never carries itself.
  TriggerBox(root, Vec3(w, 1.4f, l), Vec3(0, 1.05f, 0));
  auto* belt = root->AddComponent<ConveyorBelt>();
  belt->endPoint = endPoint->transform();
  belt->speed = e.FloatOr("speed", 2.0f);
  return root;
}

eng::GameObject* BuildPropActivator(const eng::ContentValue& e, eng::Transform* parent) {
  if (!parent) return nullptr;
  GameObject* prop = parent->gameObject();
  const std::string typeName = e.StringOr("activationType", "AlwaysOn");
  PropActivationType type = PropActivationType::AlwaysOn;
  if (typeName == "Alternate")
    type = PropActivationType::Alternate;
  else if (typeName == "LoopBased")
    type = PropActivationType::LoopBased;
  else if (typeName != "AlwaysOn")
    e.Get("activationType").Fail("expected \"Alternate\", \"LoopBased\" or \"AlwaysOn\"");
  auto* act = prop->AddComponent<PropActivator>();
  act->activationType = type;
  act->groupIds.clear();
  if (e.Has("groupIds"))
    for (const ContentValue& g : e.Array("groupIds").Elements()) act->groupIds.push_back(g.AsInt(1, 4));
  act->loopsToActivate = e.IntOr("loopsToActivate", 0);
  // Awake may already have run with the defaults; the rule is applied again now that the fields are set.
  act->ApplyProgress();
  return prop;
}

void RegisterTrapHazards() {
  RegisterHazard("Knife", BuildKnifeTrap);
  RegisterHazard("Blade", BuildBladeTrap);
  RegisterHazard("CatPaw", BuildCatPawTrap);
  RegisterHazard("Hammer", BuildHammerTrap);
  RegisterHazard("Press", BuildPressTrap);
  RegisterHazard("Laser", BuildLaserTrap);
  RegisterHazard("Trap", BuildVolumeTrap);
  RegisterHazard("Burn", BuildBurnTrap);
  RegisterHazard("Cannon", BuildCannonTrap);
  RegisterHazard("Crab", BuildCrabTrap);
  RegisterHazard("Tentacle", BuildTentacleTrap);
  RegisterHazard("ConveyorBelt", BuildConveyorBelt);
  RegisterHazard("PropActivator", BuildPropActivator);
  RegisterHazard("Crowd", BuildArenaCrowd);
}
