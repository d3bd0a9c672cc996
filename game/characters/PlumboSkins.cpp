/*
 * Turns the skin list in skins.json into complete character rigs. Loading parses each entry into a
 * look, insists on one entry per skin type, and stores a template function per type that builds a
 * rig on demand. Building a rig takes textures, meshes and materials from a cache filled on first
 * use, then assembles bones, body, face, accessories, effects, attack volumes and sounds,
 * recording what other code needs in a PlumboRefs component. Looks are referred to by address, so
 * the table must outlive the templates, the effects and the cache lookups that use them.
 */
#include "game/characters/PlumboSkins.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <set>

#include "engine/anim/Animator.h"
#include "engine/anim/AnimatorController.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/GameObject.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/CharacterJoint.h"
#include "engine/physics/RigidBody.h"
#include "engine/render/BlobShadow.h"
#include "engine/render/Material.h"
#include "engine/render/MeshBuilders.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/SkinnedMeshRenderer.h"
#include "engine/render/Texture.h"
#include "game/audio/AudioManager.h"
#include "game/audio/SFXOnEnable.h"
#include "game/characters/Attack.h"
#include "game/characters/BloodSplatter.h"
#include "game/characters/CharacterClips.h"
#include "game/characters/MouthChanger.h"
#include "game/core/GameLogic.h"

namespace {

constexpr float kRadius = 0.42f;
constexpr float kHeight = 1.5f;
// The bone count is tied to kChain, to the skinned capsule mesh and to the fixed indices 0, 2 and
// 3 with which BuildRig picks pelvis, chest and head. Changing it means changing all of them
// together.
constexpr int kBones = 4;
const char* const kChain[kBones] = {"Pelvis", "Body", "Chest", "Head"};
// Bones an accessory may name. The set has to match the objects BuildRig creates: the four chain
// bones and the four limbs.
const std::set<std::string> kBoneNames = {"Pelvis", "Body", "Chest", "Head", "ArmL", "ArmR", "LegL", "LegR"};
// Each name except "plain" has its own branch in BodyTexture. A name added here alone would pass
// parsing and draw the body colour only, which is exactly how "plain" works.
const std::set<std::string> kPatterns = {"plain", "belly", "stripes", "spots", "swirl"};

// Reads six hex digits of either case after a "#"; short forms and an alpha part are rejected.
// Each digit shifts the sum by four bits, so "#FF8000" becomes 0xFF8000. The code relies on Fail
// not returning, otherwise a digit of -1 would be added to the sum.
eng::Color HexColor(const eng::ContentValue& v) {
  const std::string s = v.AsString();
  auto hex = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  if (s.size() != 7 || s[0] != '#') v.Fail("a colour is written \"#RRGGBB\", not \"" + s + "\"");
  unsigned rgb = 0;
  for (size_t i = 1; i < 7; ++i) {
    const int d = hex(s[i]);
    if (d < 0) v.Fail("a colour is written \"#RRGGBB\", not \"" + s + "\"");
    rgb = rgb * 16 + static_cast<unsigned>(d);
  }
  return eng::Color::FromHex(rgb);
}

eng::Vec3 Vec3Of(const eng::ContentValue& v) {
  if (!v.isArray() || v.size() != 3) v.Fail("expected a list of three numbers");
  return eng::Vec3(v.At(0).AsFloat(), v.At(1).AsFloat(), v.At(2).AsFloat());
}

// Matches the name exactly, including case, so "roundedBox" is accepted and "RoundedBox" is not.
// There is no return after Fail, so Fail has to leave the function by itself.
SkinAccessory::Shape ShapeOf(const eng::ContentValue& v) {
  static const std::pair<const char*, SkinAccessory::Shape> names[] = {
      {"box", SkinAccessory::Shape::Box},           {"roundedBox", SkinAccessory::Shape::RoundedBox},
      {"sphere", SkinAccessory::Shape::Sphere},     {"capsule", SkinAccessory::Shape::Capsule},
      {"cylinder", SkinAccessory::Shape::Cylinder}, {"cone", SkinAccessory::Shape::Cone}};
  const std::string s = v.AsString();
  for (auto& [n, shape] : names)
    if (s == n) return shape;
  v.Fail("unknown shape \"" + s + "\" (box, roundedBox, sphere, capsule, cylinder or cone)");
}

// Converts and checks one skin entry. Errors are raised on the offending value rather than on the
// whole entry, which is why values such as the type are fetched before they are converted.
SkinLook ParseLook(const eng::ContentValue& e) {
  SkinLook look;
  const eng::ContentValue typeV = e.Get("type");
  auto type = EnumFromName<PlumboType>(typeV.AsString());
  if (!type) typeV.Fail("unknown skin \"" + typeV.AsString() + "\"");
  look.type = *type;
  look.displayName = e.StringOr("name", typeV.AsString());
  look.bodyColor = HexColor(e.Get("body"));
  look.bellyColor = HexColor(e.Get("belly"));
  // The default is itself a listed pattern, so the failure below is reached only when the entry
  // has a "pattern" value of its own, and fetching it for the message then works.
  look.pattern = e.StringOr("pattern", "belly");
  if (!kPatterns.count(look.pattern))
    e.Get("pattern").Fail("unknown pattern \"" + look.pattern + "\" (plain, belly, stripes, spots or swirl)");
  look.hasMouth = e.BoolOr("mouth", true);
  look.hasBrow = e.BoolOr("brow", false);
  const eng::ContentValue u = e.Object("unlock");
  const eng::ContentValue ut = u.Get("type");
  auto unlockType = EnumFromName<UnlockType>(ut.AsString());
  if (!unlockType) ut.Fail("unknown unlock type \"" + ut.AsString() + "\" (LevelsWon or KillsCount)");
  look.unlockType = *unlockType;
  look.unlock.unlockCondition = u.String("condition");
  look.unlock.unlockAmount = u.Int("amount", 0, 1000000);
  // Only the Plumbo skin may have an empty condition text; for the others it is an error.
  if (look.type != PlumboType::Plumbo && look.unlock.unlockCondition.empty())
    u.Get("condition").Fail("an unlockable skin needs its condition text");
  if (e.Has("accessories"))
    for (const eng::ContentValue& a : e.Array("accessories").Elements()) {
      SkinAccessory acc;
      acc.name = a.String("name");
      acc.shape = ShapeOf(a.Get("shape"));
      acc.bone = a.String("bone");
      if (!kBoneNames.count(acc.bone)) a.Get("bone").Fail("unknown bone \"" + acc.bone + "\"");
      acc.position = a.Has("position") ? Vec3Of(a.Get("position")) : eng::Vec3(0);
      acc.rotation = a.Has("rotation") ? Vec3Of(a.Get("rotation")) : eng::Vec3(0);
      acc.size = Vec3Of(a.Get("size"));
      // All three sizes must be above zero even for shapes that use fewer of them: ShapeMesh reads
      // only x for a sphere, yet y and z are still checked here.
      if (acc.size.x <= 0 || acc.size.y <= 0 || acc.size.z <= 0) a.Get("size").Fail("sizes must be positive");
      acc.color = HexColor(a.Get("color"));
      look.accessories.push_back(std::move(acc));
    }
  return look;
}

// ------------------------------------------------------------------ shared assets

std::shared_ptr<eng::Texture> BodyTexture(const SkinLook& look) {
  // Paints the skin's two colours into a 64 by 64 image. Each pattern only decides whether a texel
  // takes the second colour, and an unmatched pattern leaves the body colour everywhere.
  const int w = 64, h = 64;
  std::vector<uint8_t> px(w * h * 4);
  auto put = [&](uint8_t* p, const eng::Color& c) {
    p[0] = static_cast<uint8_t>(std::clamp(c.r, 0.0f, 1.0f) * 255);
    p[1] = static_cast<uint8_t>(std::clamp(c.g, 0.0f, 1.0f) * 255);
    p[2] = static_cast<uint8_t>(std::clamp(c.b, 0.0f, 1.0f) * 255);
    p[3] = 255;
  };
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // Sampling at texel centres keeps u and v strictly between 0 and 1, from 0.5/64 to 63.5/64.
      const float u = (x + 0.5f) / w, v = (y + 0.5f) / h;
      bool second = false;
      if (look.pattern == "belly") {
        // An ellipse centred on u 0.75, v 0.42. With the limit 0.12 the scaled radius is about
        // 0.35, so it reaches about 0.17 to each side in u and 0.27 in v, roughly u 0.58 to 0.92
        // and v 0.15 to 0.69.
        const float du = std::fabs(u - 0.75f) * 2.0f, dv = (v - 0.42f) * 1.3f;
        second = du * du + dv * dv < 0.12f;
      } else if (look.pattern == "stripes") {
        // Eight bands along v, with the first 35 percent of each in the belly colour. At v = 0.30
        // the product is 2.4, its fraction 0.4, so that texel keeps the body colour.
        second = std::fmod(v * 8.0f, 1.0f) < 0.35f;
      } else if (look.pattern == "spots") {
        // A grid of six by six cells with a dot of radius about 0.24 cell in each, odd columns
        // shifted by half a cell. The column count is even, so the shift still alternates where u
        // wraps from the last column to the first.
        const float su = std::fmod(u * 6.0f, 1.0f) - 0.5f,
                    sv = std::fmod(v * 6.0f + (int(u * 6.0f) % 2) * 0.5f, 1.0f) - 0.5f;
        second = su * su + sv * sv < 0.06f;
      } else if (look.pattern == "swirl") {
        // Slanted bands. The factors 3 and 4 are whole numbers, so the bands meet without a break
        // where the texture repeats in u or in v; a fractional factor would leave a visible seam.
        second = std::fmod(u * 3.0f + v * 4.0f, 1.0f) < 0.4f;
      }
      put(&px[(y * w + x) * 4], second ? look.bellyColor : look.bodyColor);
    }
  auto t = eng::Texture::FromPixels(w, h, std::move(px));
  t->wrapMode = eng::WrapMode::Repeat;
  return t;
}

/// The mouth strip: four cells stacked vertically, picked by a texture offset of 0, 0.25, 0.5 (0.75 repeats the
/// first): closed, wide grin, open "oh".
std::shared_ptr<eng::Texture> MouthStrip() {
  // Drawn on the first call and then shared by every mouth. Only the alpha channel carries the
  // mouth shape.
  static std::shared_ptr<eng::Texture> tex = [] {
    const int w = 64, h = 256;
    std::vector<uint8_t> px(w * h * 4, 0);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const int cell = y / 64;
        // Both coordinates run from -1 to 1 inside one cell, so each shape below is written for a
        // single cell. Row 64 starts cell 1 with v just above -1.
        const float u = (x + 0.5f) / w * 2 - 1, v = ((y % 64) + 0.5f) / 64 * 2 - 1;
        float a = 0;
        if (cell == 0 || cell == 3) {
          const float curve = 0.35f * u * u - 0.1f;
          a = (std::fabs(v - curve) < 0.16f && std::fabs(u) < 0.7f) ? 1.0f : 0.0f;
        } else if (cell == 1) {
          // The area between a straight upper edge and a parabola. At u = 0 it spans -0.45 to 0.1;
          // at the cut-off |u| = 0.75 the lower edge has risen to about -0.14, so the corners are
          // narrower but not closed.
          const float top = 0.1f, bottom = -0.45f + 0.55f * u * u;
          a = (v < top && v > bottom && std::fabs(u) < 0.75f) ? 1.0f : 0.0f;
        } else {
          a = (u * u / 0.3f + v * v / 0.45f) < 1.0f ? 1.0f : 0.0f;
        }
        uint8_t* p = &px[(y * w + x) * 4];
        // Only the two open shapes have a tongue, in their part below -0.2. The colour is also
        // written where alpha is 0, so texels blended at the edge of the mouth mix with mouth
        // colour and not with black.
        const bool tongue = cell != 0 && cell != 3 && v < -0.2f;
        p[0] = tongue ? 235 : 90;
        p[1] = tongue ? 90 : 20;
        p[2] = tongue ? 110 : 40;
        p[3] = static_cast<uint8_t>(a * 255);
      }
    auto t = eng::Texture::FromPixels(w, h, std::move(px));
    t->wrapMode = eng::WrapMode::Repeat;
    return t;
  }();
  return tex;
}

}  // namespace

// Builds the state machine once and hands the same controller to every rig. The clips are
// registered first, and only when "Idle" is not yet in the library, because the states refer to
// them by name.
std::shared_ptr<eng::AnimatorController> PlumboSkins::CharacterController() {
  static std::shared_ptr<eng::AnimatorController> ctrl = [] {
    auto& lib = eng::AnimClipLibrary::Global();
    if (!lib->Has("Idle")) RegisterCharacterClips(*lib);
    auto c = std::make_shared<eng::AnimatorController>("Plumbo");
    using P = eng::AnimatorParameter;
    c->AddParameter("Blend", P::Float, 0);
    c->AddParameter("SpeedMult", P::Float, 1);
    for (const char* trig : {"Attack", "FrontHit", "BackHit", "Drown", "Win_1", "Win_2", "Win_3", "Win_4", "Win_5"})
      c->AddParameter(trig, P::Trigger);
    // Idle to run on "Blend", sped up or slowed by "SpeedMult" (growth slows it).
    eng::AnimatorState movement;
    movement.name = "Movement";
    movement.blendParameter = "Blend";
    movement.blend = {{0.0f, "Idle"}, {1.0f, "Run"}};
    movement.speedParameter = "SpeedMult";
    c->AddState(movement);
    auto state = [&](const std::string& name, const char* clip, bool loop) {
      eng::AnimatorState s;
      s.name = name;
      s.clip = clip;
      s.loop = loop;
      c->AddState(s);
    };
    state("Attack", "Swing", false);
    state("FrontHit", "HitFront", false);
    state("BackHit", "HitBack", false);
    state("Drown", "Drown", false);
    for (int i = 1; i <= 5; ++i) state("Win_" + std::to_string(i), ("Dance" + std::to_string(i)).c_str(), true);
    c->SetDefaultState("Movement");
    // Each trigger has the same name as the state it leads to, so one string serves as target and
    // condition. These transitions set no source state, unlike the ones below, which name the
    // state they leave.
    auto anyTo = [&](const std::string& trig) {
      eng::AnimatorTransition t;
      t.to = trig;
      t.conditions = {{eng::AnimatorCondition::If, trig, 0}};
      t.duration = 0.05f;
      c->AddTransition(t);
    };
    for (const char* trig : {"Attack", "FrontHit", "BackHit", "Drown"}) anyTo(trig);
    for (int i = 1; i <= 5; ++i) anyTo("Win_" + std::to_string(i));
    // Only the swing and the two hits return to Movement by themselves, at 95 percent of the clip.
    // Drown and the five Win states have no way back here, so a drowned or dancing character stays
    // in its state until another trigger fires.
    for (const char* back : {"Attack", "FrontHit", "BackHit"}) {
      eng::AnimatorTransition t;
      t.from = back;
      t.to = "Movement";
      t.hasExitTime = true;
      t.exitTime = 0.95f;
      t.duration = 0.1f;
      c->AddTransition(t);
    }
    // Runs after all states and transitions are in, since they refer to each other by name and a
    // partly filled controller would have dangling names.
    c->Validate();
    return c;
  }();
  return ctrl;
}

namespace {

// Makes the mesh for an accessory; size is read differently per shape. The boxes use all three
// values, a sphere takes x as its diameter, and capsule, cylinder and cone take x as diameter and
// y as height, ignoring z.
std::shared_ptr<eng::Mesh> ShapeMesh(const SkinAccessory& a) {
  using S = SkinAccessory::Shape;
  switch (a.shape) {
    case S::Box:
      return eng::meshes::Box(a.size);
    case S::RoundedBox:
      // The corner radius is a quarter of the smallest side, so it stays below half of every side:
      // a box of 0.4 by 0.2 by 0.1 gets 0.025.
      return eng::meshes::RoundedBox(a.size, std::min({a.size.x, a.size.y, a.size.z}) * 0.25f);
    case S::Sphere:
      return eng::meshes::Sphere(a.size.x * 0.5f, 16, 12);
    case S::Capsule:
      return eng::meshes::Capsule(a.size.x * 0.5f, a.size.y, 16, 6);
    case S::Cylinder:
      return eng::meshes::Cylinder(a.size.x * 0.5f, a.size.y, 16);
    case S::Cone:
      return eng::meshes::Cone(a.size.x * 0.5f, a.size.y, 16);
  }
  return eng::meshes::Box(a.size);
}

// Creates a child object that shows one mesh. Mesh and material are shared, not copied, so
// changing the material object changes every part that uses it. The position is relative to the
// parent.
eng::GameObject* MeshObject(const std::string& name, std::shared_ptr<eng::Mesh> mesh,
                            std::shared_ptr<eng::Material> mat, const eng::Vec3& pos, eng::Transform* parent) {
  eng::GameObject* g = eng::GameObject::Create(name, parent);
  g->transform()->SetLocalPosition(pos);
  auto* r = g->AddComponent<eng::MeshRenderer>();
  r->mesh = std::move(mesh);
  r->SetSharedMaterial(std::move(mat));
  return g;
}

/// Per-skin assets, made once and shared by every copy of the rig.
struct SkinAssets {
  std::shared_ptr<eng::Material> body, burned, white, pupil, limb, smoke, laserSmoke;
  std::shared_ptr<eng::Mesh> bodyMesh, eye, pupilMesh, mouthQuad, arm, leg;
  // Runs parallel to the look's accessory list: BuildRig pairs the two by index, so order and
  // length must stay equal.
  std::vector<std::pair<std::shared_ptr<eng::Mesh>, std::shared_ptr<eng::Material>>> accessories;
};

// Returns the assets of a look, creating them on first request. The key holds the address as well
// as the type, so the same skin in two loaded tables gets separate assets. An entry is not rebuilt
// when its look is edited later. References stay valid as the cache grows, because a map does not
// move its elements.
const SkinAssets& AssetsOf(const SkinLook& look) {
  static std::map<std::pair<PlumboType, const SkinLook*>, SkinAssets> cache;
  auto key = std::make_pair(look.type, &look);
  auto it = cache.find(key);
  if (it != cache.end()) return it->second;
  SkinAssets a;
  // The tint is white because the texture already contains the skin's colours; tinting it with the
  // body colour would apply that colour twice. The limbs have no texture and take the body colour
  // directly.
  a.body = eng::Material::Create("Lit", eng::Color(1, 1, 1));
  a.body->name = look.displayName + " body";
  a.body->SetMainTexture(BodyTexture(look));
  a.burned = eng::Material::Create("Lit", eng::Color::FromHex(0x2b2220));
  a.burned->name = look.displayName + " burned";
  a.white = eng::Material::Create("Lit", eng::Color(1, 1, 1));
  a.pupil = eng::Material::Create("Unlit", eng::Color::FromHex(0x1b1530));
  a.limb = eng::Material::Create("Lit", look.bodyColor);
  a.smoke = eng::Material::Create("Lit", eng::Color(0.3f, 0.3f, 0.32f));
  a.laserSmoke = eng::Material::Create("Lit", eng::Color(0.4f, 0.9f, 0.5f));
  a.bodyMesh = eng::meshes::SkinnedCapsule(kRadius, kHeight, kBones);
  a.eye = eng::meshes::Sphere(0.13f, 16, 12);
  a.pupilMesh = eng::meshes::Sphere(0.07f, 12, 8);
  a.mouthQuad = eng::meshes::Quad(0.3f, 0.3f);
  a.arm = eng::meshes::Capsule(0.09f, 0.4f, 12, 4);
  a.leg = eng::meshes::Capsule(0.11f, 0.35f, 12, 4);
  for (const SkinAccessory& acc : look.accessories)
    a.accessories.emplace_back(ShapeMesh(acc), eng::Material::Create("Lit", acc.color));
  return cache.emplace(key, std::move(a)).first->second;
}

/// A sound made by an object of a template when it appears, on a source of its own on the Effects group (one source
/// per sound, so two sounds of one template are both heard).
void SoundOnAppear(eng::GameObject* owner, const char* name, bool SFXOnEnable::*flag) {
  eng::GameObject* g = eng::GameObject::Create(name, owner->transform());
  eng::AudioSource* src = AddEffectsSource(g);
  auto* s = g->AddComponent<SFXOnEnable>();
  s->sfx = AudioManager::SharedSFX();
  s->audioSource = src;
  // The caller passes a pointer to one of the flag members of SFXOnEnable, so this single function
  // serves every kind of sound and exactly one flag is set per source.
  s->*flag = true;
}

/// A blood decal: a flat red blot just above the floor that fades after "BloodSplatterLifetime"; it squelches and
/// thuds on the floor as it lands.
eng::GameObject* BloodDecal() {
  // Mesh and material are made on the first decal and shared by the later ones; only the objects
  // and their sound sources are new each time.
  static auto mesh = eng::meshes::Cylinder(0.28f, 0.01f, 14);
  static auto mat = eng::Material::Create("Unlit", eng::Color::FromHex(0xB3122E));
  eng::GameObject* d = eng::GameObject::Create("BloodDecal");
  MeshObject("Blot", mesh, mat, eng::Vec3(0), d->transform());
  d->AddComponent<BloodSplatterFadeOut>();
  SoundOnAppear(d, "BleedSound", &SFXOnEnable::isBleeding);
  SoundOnAppear(d, "FloorHitSound", &SFXOnEnable::isFloorHit);
  return d;
}

/// A slicing death: the body in two halves that tumble apart, followed by the camera at "CamTarget".
eng::Prefab SliceEffect(const SkinLook* look, TrapTypes trap) {
  // Nothing is built here: the returned function creates a fresh effect on each call. It keeps
  // only the address of the look, which therefore must live as long as the effect may still be
  // spawned.
  return [look, trap]() -> eng::GameObject* {
    const SkinAssets& a = AssetsOf(*look);
    eng::GameObject* fx = eng::GameObject::Create(std::string("Death_") + std::string(EnumName(trap)));
    auto half = eng::meshes::Capsule(kRadius, kHeight * 0.5f, 16, 6);
    // Only VerticalSlice splits left and right. The other slicing types, CatSlice included, share
    // the upper and lower split.
    const bool vertical = trap == TrapTypes::VerticalSlice;
    for (float side : {-1.0f, 1.0f}) {
      eng::GameObject* piece = eng::GameObject::Create("Half", fx->transform());
      // With a height of 1.5, the vertical cut puts both halves at y 0.45, 0.25 to either side;
      // the other cut puts them at y 0.9 and 0.3.
      piece->transform()->SetLocalPosition(vertical ? eng::Vec3(side * 0.25f, kHeight * 0.3f, 0)
                                                    : eng::Vec3(0, kHeight * (side > 0 ? 0.6f : 0.2f), 0));
      auto* r = piece->AddComponent<eng::MeshRenderer>();
      r->mesh = half;
      r->SetSharedMaterial(a.body);
      auto* col = piece->AddComponent<eng::CapsuleCollider>();
      col->SetRadius(kRadius * 0.9f);
      col->SetHeight(kHeight * 0.5f);
      auto* rb = piece->AddComponent<eng::RigidBody>();
      rb->SetMass(0.5f);
      // Left and right halves fly apart sideways while rising. In the other cut the upper half is
      // thrown up at 3 and the lower at 0.5, and the opposite z speeds keep them from landing on
      // each other.
      rb->SetVelocity(vertical ? eng::Vec3(side * 1.5f, 2.0f, 0) : eng::Vec3(0, side > 0 ? 3.0f : 0.5f, side));
      // The same layer as PlumboRefs::kRagdollLayer, so the halves collide like ragdoll bones;
      // keep the two values equal.
      piece->SetLayer(9);
    }
    // The camera target hangs on the effect's root and not on a half, so the tumbling pieces do
    // not drag it along.
    eng::GameObject* target = eng::GameObject::Create("CamTarget", fx->transform());
    target->SetTag("CamTarget");
    target->transform()->SetLocalPosition(eng::Vec3(0, kHeight * 0.4f, 0));
    // The blade rings and the halves scream as the cut body appears.
    SoundOnAppear(fx, "BladeCutSound", &SFXOnEnable::isBladeCut);
    SoundOnAppear(fx, "CutScreamSound", &SFXOnEnable::isCutScream);
    return fx;
  };
}

}  // namespace

// ------------------------------------------------------------------ the table

std::shared_ptr<PlumboSkins> PlumboSkins::Load(const eng::ContentValue& root) {
  // Builds the table in three passes: parse every entry, check that no skin is missing, then
  // create the templates. A failure in any of them leaves the caller without a table rather than
  // with a partial one.
  auto table = std::make_shared<PlumboSkins>();
  const eng::ContentValue list = root.Array("skins");
  for (const eng::ContentValue& e : list.Elements()) {
    SkinLook look = ParseLook(e);
    if (table->looks.count(look.type)) e.Get("type").Fail("skin listed twice");
    table->looks.emplace(look.type, std::move(look));
  }
  // Walks the enum by number, which requires PlumboType values to run from 0 without gaps. A skin
  // type added to the enum therefore also needs an entry in the list, or loading fails.
  for (int i = 0; i < EnumCount<PlumboType>(); ++i) {
    const auto type = static_cast<PlumboType>(i);
    if (!table->looks.count(type)) list.Fail("no entry for the skin \"" + std::string(EnumName(type)) + "\"");
  }
  // The templates refer to the looks by address: the map's nodes stay put while the table lives.
  std::weak_ptr<PlumboSkins> weak = table;
  for (auto& [type, look] : table->looks) {
    const SkinLook* l = &look;
    // The template holds the table weakly because the table owns the template: a strong pointer
    // would form a cycle and the table would never be freed. Locking it keeps the look alive until
    // the rig is finished, and a call after unloading throws instead of reading freed memory.
    table->PlumboByType[type] = [weak, l]() -> eng::GameObject* {
      auto keep = weak.lock();
      if (!keep) throw eng::ContentError("PlumboSkins: the skin table was unloaded");
      return BuildRig(*l);
    };
  }
  return table;
}

// Loads the table on first use and keeps it for the rest of the process. If loading throws, the
// pointer stays empty and the next call tries again.
std::shared_ptr<PlumboSkins> PlumboSkins::Default() {
  static std::shared_ptr<PlumboSkins> table;
  if (!table) {
    const eng::ContentFile file = eng::Content::Load("skins.json");
    table = Load(file.root());
  }
  return table;
}

// The reference points into the table, so it is valid only while the table lives.
const eng::Prefab& PlumboSkins::TemplateOf(PlumboType type) const {
  auto it = PlumboByType.find(type);
  if (it == PlumboByType.end())
    throw eng::ContentError("skins.json: no template for the skin \"" + std::string(EnumName(type)) + "\"");
  return it->second;
}

const SkinLook& PlumboSkins::LookOf(PlumboType type) const {
  auto it = looks.find(type);
  if (it == looks.end())
    throw eng::ContentError("skins.json: no entry for the skin \"" + std::string(EnumName(type)) + "\"");
  return it->second;
}

// ------------------------------------------------------------------ the rig

eng::GameObject* PlumboSkins::BuildRig(const SkinLook& look) {
  // Assembles one rig and returns its root, whose origin is at the feet: the armature and the body
  // both sit half a height above it. Ragdoll, crown, smokes and attack volumes are all created
  // here but switched off, so later code only has to enable them.
  const SkinAssets& a = AssetsOf(look);
  eng::GameObject* rigObj = eng::GameObject::Create(std::string("Rig_") + std::string(EnumName(look.type)));
  auto* refs = rigObj->AddComponent<PlumboRefs>();
  refs->type = look.type;
  refs->unlock = look.unlock;
  refs->unlockType = look.unlockType;
  refs->ogBodyMat = a.body;
  refs->burnedMat = a.burned;
  refs->animController = PlumboSkins::CharacterController();

  // Bones: a four-bone chain (the ragdoll) with stubby limbs on the pelvis and chest.
  eng::GameObject* armature = eng::GameObject::Create("Armature", rigObj->transform());
  armature->transform()->SetLocalPosition(eng::Vec3(0, kHeight * 0.5f, 0));
  refs->root.Reset(armature);
  std::vector<eng::Transform*> chain;
  eng::Transform* parent = armature->transform();
  // Ragdoll bones leave blood where they land, unless the settings switch it off.
  const bool bleeds = GameLogic::gameData && !GameLogic::Data().DebugBoolSettings()["NoBlood"];
  float prevY = 0;
  eng::RigidBody* prevBody = nullptr;
  for (int b = 0; b < kBones; ++b) {
    const float y = eng::meshes::SkinnedCapsuleBoneHeight(kHeight, kBones, b);
    eng::GameObject* bone = eng::GameObject::Create(kChain[b], parent);
    // Bone heights are measured from the middle of the body, but each bone is a child of the one
    // before, so all except the pelvis store the difference to the previous height.
    bone->transform()->SetLocalPosition(eng::Vec3(0, b == 0 ? y : y - prevY, 0));
    prevY = y;
    auto* cap = bone->AddComponent<eng::CapsuleCollider>();
    cap->SetRadius(kRadius * 0.85f);
    // Each capsule is 0.375 + 0.42 = 0.795 high, while a bone covers only 0.375 of the body, so
    // neighbours overlap and the ragdoll has no gaps. It stays disabled until ActivateRagdoll,
    // which searches for disabled components too.
    cap->SetHeight(kHeight / kBones + kRadius);
    cap->SetCenter(eng::Vec3(0, kHeight / kBones * 0.5f, 0));
    cap->SetEnabled(false);
    auto* rb = bone->AddComponent<eng::RigidBody>();
    rb->SetMass(0.5f);
    rb->SetKinematic(true);
    rb->SetDrag(0.2f);
    rb->SetAngularDrag(0.5f);
    // Out of the physics world until the ragdoll takes over: the clips squash and stretch these bones every
    // frame, and a body in the world is rebuilt on each change of its scale.
    rb->SetEnabled(false);
    // The pelvis has no predecessor and gets no joint, so four bones are held together by three
    // joints.
    if (prevBody) {
      auto* joint = bone->AddComponent<eng::CharacterJoint>();
      joint->SetConnectedBody(prevBody);
      joint->SetAnchor(eng::Vec3(0));
      joint->SetLimits(35, 35, 20);
    }
    // Without loaded game data the flag is false as well, so such rigs do not bleed.
    if (bleeds) bone->AddComponent<BloodSplatter>()->SetBloodSplatterVFX(BloodDecal);
    prevBody = rb;
    chain.push_back(bone->transform());
    parent = bone->transform();
  }
  // These indices follow the order of kChain.
  eng::Transform* pelvis = chain[0];
  eng::Transform* chest = chain[2];
  eng::Transform* head = chain[3];
  // A limb is an empty pivot with its mesh hung below it, so turning the pivot swings the limb
  // from its upper end. Limbs have no body or collider and simply follow their chain bone in the
  // ragdoll.
  auto limb = [&](const char* name, eng::Transform* on, const eng::Vec3& at, const std::shared_ptr<eng::Mesh>& mesh,
                  const eng::Vec3& meshOffset) {
    eng::GameObject* bone = eng::GameObject::Create(name, on);
    bone->transform()->SetLocalPosition(at);
    MeshObject(std::string(name) + "Mesh", mesh, a.limb, meshOffset, bone->transform());
    return bone->transform();
  };
  limb("ArmL", chest, eng::Vec3(-kRadius * 0.95f, 0.05f, 0), a.arm, eng::Vec3(0, -0.16f, 0));
  limb("ArmR", chest, eng::Vec3(kRadius * 0.95f, 0.05f, 0), a.arm, eng::Vec3(0, -0.16f, 0));
  limb("LegL", pelvis, eng::Vec3(-0.17f, -0.05f, 0), a.leg, eng::Vec3(0, -0.18f, 0));
  limb("LegR", pelvis, eng::Vec3(0.17f, -0.05f, 0), a.leg, eng::Vec3(0, -0.18f, 0));

  // The visible body: the skinned capsule in its holder (blinked during respawn invincibility).
  eng::GameObject* holder = eng::GameObject::Create("MeshHolder", rigObj->transform());
  eng::GameObject* bodyObj = eng::GameObject::Create("BodyMesh", holder->transform());
  // Must be the same height as the armature, because the mesh and its bones are both laid out
  // around the middle of the body.
  bodyObj->transform()->SetLocalPosition(eng::Vec3(0, kHeight * 0.5f, 0));
  auto* body = bodyObj->AddComponent<eng::SkinnedMeshRenderer>();
  body->mesh = a.bodyMesh;
  body->SetSharedMaterial(a.body);
  body->wobbleAmount = 1.0f;
  // The order matters: the mesh refers to bones by their position in this list, from pelvis to
  // head.
  body->SetBones(chain);
  refs->body.Reset(body);
  refs->MeshHodler.Reset(holder);

  // Face on the head bone, so it follows the bend.
  const float faceY =
      kHeight * 0.5f - kRadius - eng::meshes::SkinnedCapsuleBoneHeight(kHeight, kBones, kBones - 1) + 0.12f;
  eng::GameObject* eyes = eng::GameObject::Create("Eyes", head);
  // The eyes stand at height 0.45 above the middle of the body, converted to head space through
  // faceY. A pupil of radius 0.07 placed 0.09 forward sticks 0.03 out of the eye of radius 0.13.
  for (float side : {-1.0f, 1.0f}) {
    eng::GameObject* eye =
        MeshObject("Eye", a.eye, a.white, eng::Vec3(side * 0.17f, faceY, kRadius * 0.86f), eyes->transform());
    MeshObject("Pupil", a.pupilMesh, a.pupil, eng::Vec3(0, 0, 0.09f), eye->transform());
  }
  // The first child is the eye at x -0.17, as the loop makes that side first and the pupils are
  // children of the eyes, not of this object.
  refs->eyes.Reset(eyes->transform()->GetChild(0)->gameObject()->GetComponent<eng::Renderer>());
  if (look.hasBrow) {
    auto browMat = a.pupil;
    static const std::shared_ptr<eng::Mesh> browMesh = eng::meshes::Box(eng::Vec3(0.42f, 0.05f, 0.05f));
    eng::GameObject* brow = MeshObject("Brow", browMesh, browMat, eng::Vec3(0, faceY + 0.17f, kRadius * 0.9f), head);
    refs->brow.Reset(brow->GetComponent<eng::Renderer>());
  }
  if (look.hasMouth) {
    // Made per rig instead of taken from the shared assets, so an offset set on it changes this
    // character's mouth alone. The scale of 0.25 shows one of the four cells in the strip.
    auto mouthMat = eng::Material::Create("Sprite");
    mouthMat->SetMainTexture(MouthStrip());
    mouthMat->SetTextureScale("_MainTex", eng::Vec2(1, 0.25f));
    mouthMat->SetRenderQueue(2450);
    refs->ogMouthMat = mouthMat;
    eng::GameObject* mouth =
        MeshObject("Mouth", a.mouthQuad, mouthMat, eng::Vec3(0, faceY - 0.24f, kRadius * 0.97f), head);
    mouth->transform()->SetLocalRotation(eng::Euler(12, 180, 0));
    auto* changer = mouth->AddComponent<MouthChanger>();
    changer->render.Reset(mouth->GetComponent<eng::Renderer>());
    refs->mouth.Reset(changer);
    refs->mouthArea.Reset(mouth->GetComponent<eng::Renderer>());
  }

  // Accessories on their bones.
  auto boneByName = [&](const std::string& name) -> eng::Transform* {
    // Tries a direct lookup first, then searches the whole armature by name, inactive objects
    // included. Parsed looks only contain known bone names, so the fallback to the head matters
    // for looks built in another way.
    if (eng::Transform* t = armature->transform()->Find(name)) return t;
    for (eng::Transform* t : armature->GetComponentsInChildren<eng::Transform>(true))
      if (t->gameObject()->name() == name) return t;
    return head;
  };
  for (size_t i = 0; i < look.accessories.size(); ++i) {
    const SkinAccessory& acc = look.accessories[i];
    eng::GameObject* part =
        MeshObject(acc.name, a.accessories[i].first, a.accessories[i].second, acc.position, boneByName(acc.bone));
    part->transform()->SetLocalRotation(eng::Euler(acc.rotation));
  }

  // Crown of the arena leader, over the head.
  eng::GameObject* crown = eng::GameObject::Create("CrownIcon", head);
  crown->transform()->SetLocalPosition(eng::Vec3(0, kRadius + 0.45f, 0));
  {
    // A gold band with five points round its rim, a jewel on each tip and a bigger one on the front.
    constexpr float kBandRadius = 0.25f, kBandHeight = 0.14f, kPointHeight = 0.22f;
    constexpr int kPoints = 5;
    auto gold = eng::Material::Create("Lit", eng::Color::FromHex(0xffc93c));
    auto jewel = eng::Material::Create("Lit", eng::Color::FromHex(0xff4f8b));
    // The crown's shapes are the same for every character of the process: built once.
    static const std::shared_ptr<eng::Mesh> band = eng::meshes::Cylinder(kBandRadius, kBandHeight, 16);
    static const std::shared_ptr<eng::Mesh> point = eng::meshes::Cone(0.085f, kPointHeight, 8);
    static const std::shared_ptr<eng::Mesh> tip = eng::meshes::Sphere(0.04f, 8, 6);
    static const std::shared_ptr<eng::Mesh> front = eng::meshes::Sphere(0.05f, 10, 8);
    MeshObject("Crown", band, gold, eng::Vec3(0), crown->transform());
    for (int i = 0; i < kPoints; ++i) {
      // The points stand 72 degrees apart, and the first is at the front because sine gives x and
      // cosine gives z.
      const float a = 2.0f * 3.14159265f * static_cast<float>(i) / kPoints;
      const eng::Vec3 rim(std::sin(a) * (kBandRadius - 0.06f), 0.0f, std::cos(a) * (kBandRadius - 0.06f));
      // The cone's middle is at 0.18, so its base rests on the band's top at 0.07 and its tip
      // reaches 0.29, where the jewel is placed.
      MeshObject("CrownPoint", point, gold, rim + eng::Vec3(0, 0.5f * (kBandHeight + kPointHeight), 0),
                 crown->transform());
      MeshObject("CrownTip", tip, jewel, rim + eng::Vec3(0, 0.5f * kBandHeight + kPointHeight, 0), crown->transform());
    }
    MeshObject("CrownJewel", front, jewel, eng::Vec3(0, 0, kBandRadius - 0.01f), crown->transform());
  }
  crown->SetActive(false);
  refs->crownIcon.Reset(crown);

  // Smokes shown after a burn or a laser death.
  auto smoke = [&](const char* name, const std::shared_ptr<eng::Material>& mat) {
    // Attached to the chest, so the smoke moves with the ragdoll after death.
    eng::GameObject* s = eng::GameObject::Create(name, chest);
    MeshObject("Puff", a.eye, mat, eng::Vec3(0.1f, 0.5f, 0), s->transform());
    MeshObject("Puff", a.eye, mat, eng::Vec3(-0.1f, 0.7f, 0.05f), s->transform());
    s->SetActive(false);
    return s;
  };
  refs->runSmoke.Reset(smoke("RunSmoke", a.smoke));
  refs->laserSmoke.Reset(smoke("LaserSmoke", a.laserSmoke));

  // Blob shadow.
  eng::GameObject* shadow = eng::GameObject::Create("Shadow", rigObj->transform());
  // Dark and wide enough to read at phone size: it is what shows where a character stands and lands.
  auto* blob = shadow->AddComponent<eng::BlobShadow>();
  blob->radius = 0.72f;
  blob->opacity = 0.6f;
  refs->shadow.Reset(shadow);

  // Attack volume in front of the character, inactive except during a swing.
  eng::GameObject* volume = eng::GameObject::Create("AttackVolume", rigObj->transform());
  // The volume sits 0.75 ahead with radius 0.6, so a swing reaches about 1.35 from the character's
  // centre. As a trigger it detects overlaps without pushing anything. It hangs on the rig's root,
  // so the clips bending the bones do not move it.
  volume->transform()->SetLocalPosition(eng::Vec3(0, kHeight * 0.5f, 0.75f));
  auto* cap = volume->AddComponent<eng::CapsuleCollider>();
  cap->SetTrigger(true);
  cap->SetRadius(0.6f);
  cap->SetHeight(1.4f);
  auto* attack = volume->AddComponent<Attack>();
  attack->col.Reset(cap);
  volume->SetActive(false);
  refs->attacker.Reset(attack);

  // The spinning volume of the helicopter power-up, around the character.
  eng::GameObject* heli = eng::GameObject::Create("HelicopterVolume", rigObj->transform());
  heli->transform()->SetLocalPosition(eng::Vec3(0, kHeight * 0.5f, 0));
  auto* heliCap = heli->AddComponent<eng::CapsuleCollider>();
  heliCap->SetTrigger(true);
  heliCap->SetRadius(1.2f);
  heliCap->SetHeight(1.4f);
  auto* rot = heli->AddComponent<RotationalAttacker>();
  rot->col.Reset(heliCap);
  // Set while the object is still being put together; the volume is switched off right afterwards
  // and waits for the power-up.
  rot->isHelicopter = true;
  heli->SetActive(false);
  refs->helicopterAttacker.Reset(rot);

  // Sound sources that leave with the rig at death.
  auto source = [&](const char* name) {
    eng::GameObject* g = eng::GameObject::Create(name, rigObj->transform());
    return AddEffectsSource(g);
  };
  refs->vfxAS.Reset(source("VfxAudio"));
  refs->deathAS.Reset(source("DeathAudio"));

  // Stores template functions only, so a rig carries no slicing effects until one is spawned. Trap
  // types outside these three have no entry, and a lookup must allow for that.
  for (TrapTypes trap : {TrapTypes::CatSlice, TrapTypes::HorizontalSlice, TrapTypes::VerticalSlice})
    refs->deathsVfxs[trap] = SliceEffect(&look, trap);

  // The animator last, so it finds every bone.
  auto* anim = rigObj->AddComponent<eng::Animator>();
  // The controller is also kept in the refs, since ActivateRagdoll clears it from the animator but
  // leaves that copy in place.
  anim->SetRuntimeAnimatorController(refs->animController);
  refs->anim.Reset(anim);
  return rigObj;
}
