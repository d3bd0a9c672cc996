/*
 * Assembles a demo scene from meshes, textures and materials that are generated in code.
 * BuildShowcaseScene() installs missing systems, then creates everything between BeginBuild() and
 * EndBuild(): global render settings, cameras and light, platform, props, particles, characters
 * and finally the interface. Small helpers create an object or component and return a raw pointer,
 * so the caller can adjust it further. Movement comes later, from the ShowcaseActor that
 * Character() attaches and fills in. The podium links the world to the interface: the second
 * camera draws its layer into a texture, and BuildInterface() receives that same texture to
 * display.
 */
#include "app/showcase/Showcase.h"

#include <fmt/format.h>

#include <cmath>

#include "app/showcase/ShowcaseActor.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/render/BlobShadow.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/MeshBuilders.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/RenderSettings.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/SkinnedMeshRenderer.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/render/TextMesh.h"
#include "engine/render/TextureGen.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"

namespace showcase {

using namespace eng;

namespace {

// Used as a bit position in the culling masks: the main camera clears bit 22 and the podium camera
// sets only that bit, so neither draws what the other is meant to show.
constexpr int kPodiumLayer = 22;
// Both the fog colour and the main camera's background, so distant surfaces fade into the backdrop
// without a visible edge.
const Color kVoid = Color::FromHex(0x9fb4ff);

// Position is local to the parent; with no parent it is the world position. The material is set as
// shared, so several objects given the same pointer, such as both eyes, also share later changes
// to it.
GameObject* MeshObject(const std::string& name, std::shared_ptr<Mesh> mesh, std::shared_ptr<Material> mat,
                       const Vec3& pos, Transform* parent = nullptr) {
  GameObject* g = GameObject::Create(name, parent);
  g->transform()->SetLocalPosition(pos);
  auto* r = g->AddComponent<MeshRenderer>();
  r->mesh = std::move(mesh);
  r->SetSharedMaterial(std::move(mat));
  return g;
}

/// Four mouth expressions stacked bottom to top: closed, open, wide, smile.
std::shared_ptr<Texture> MouthStrip() {
  // Four square cells of 64 rows fill the 256 rows. The quarter texture scale in Character() and
  // the quarter offsets in ShowcaseActor depend on there being exactly four.
  const int w = 64, h = 256, cell = 64;
  std::vector<uint8_t> px(w * h * 4, 0);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const int e = y / cell;
      // Maps pixel centres to -1..1 within the current cell, with v starting again in each one.
      // For example, row 64 is the first row of cell 1 and gives v = 0.5 / 64 * 2 - 1, about
      // -0.98.
      const float u = (x + 0.5f) / w * 2 - 1, v = ((y % cell) + 0.5f) / cell * 2 - 1;
      float d = 1e9f;  // signed distance-ish, inside < 0
      if (e == 0) d = std::max(std::fabs(v) - 0.12f, std::fabs(u) - 0.55f);
      if (e == 1) d = std::hypot(u / 0.4f, v / 0.35f) - 1.0f;
      if (e == 2) d = std::hypot(u / 0.62f, v / 0.6f) - 1.0f;
      // The smile is an ellipse centred at v = 0.25, cut by the half-plane below that height.
      // Taking the larger of the two distances keeps only their overlap, which is the lower half
      // of the ellipse.
      if (e == 3) d = std::max(std::hypot(u / 0.6f, (v - 0.25f) / 0.6f) - 1.0f, v - 0.25f);
      // Turns the distance into a soft edge: alpha is 0.5 on the outline, 1 from about 0.04 inside
      // it and 0 from about 0.04 outside it.
      const float a = std::clamp(-d * 12.0f + 0.5f, 0.0f, 1.0f);
      uint8_t* p = &px[(y * w + x) * 4];
      // The tongue colour covers the whole lower part of the cell, not just the mouth; alpha hides
      // whatever lies outside the outline.
      const bool tongue = (e == 1 || e == 2) && v < -0.15f;
      p[0] = tongue ? 235 : 90;
      p[1] = tongue ? 90 : 20;
      p[2] = tongue ? 110 : 40;
      p[3] = static_cast<uint8_t>(a * 255);
    }
  auto t = Texture::FromPixels(w, h, std::move(px));
  t->wrapMode = WrapMode::Repeat;
  return t;
}

// Draws a five-pointed star by comparing each pixel's distance from the centre with an outline
// radius that depends on its angle.
std::shared_ptr<Texture> StarTexture() {
  const int s = 128;
  std::vector<uint8_t> px(s * s * 4);
  for (int y = 0; y < s; ++y)
    for (int x = 0; x < s; ++x) {
      const float u = (x + 0.5f) / s * 2 - 1, v = (y + 0.5f) / s * 2 - 1;
      const float r = std::hypot(u, v), a = std::atan2(v, u) + kPi / 2;
      // The absolute cosine of 2.5 times the angle peaks every 72 degrees, which gives five tips.
      // The radius runs from 0.55 in the notches to 0.9 at the tips, so the star stays inside the
      // texture. The absolute value also hides the seam where atan2 wraps, because a full turn
      // flips the sign of this cosine.
      const float edge = 0.55f + 0.35f * std::pow(std::fabs(std::cos(a * 2.5f)), 3.0f);
      const float alpha = std::clamp((edge - r) * 40.0f, 0.0f, 1.0f);
      // Glow is 1 at the centre and 0 at the outline. The colour therefore goes from (255, 255,
      // 210) in the middle to (255, 200, 60) at the rim, and no channel exceeds a byte.
      const float glow = std::clamp(1.0f - r / edge, 0.0f, 1.0f);
      uint8_t* p = &px[(y * s + x) * 4];
      p[0] = 255;
      p[1] = static_cast<uint8_t>(200 + 55 * glow);
      p[2] = static_cast<uint8_t>(60 + 150 * glow * glow);
      p[3] = static_cast<uint8_t>(alpha * 255);
    }
  return Texture::FromPixels(s, s, std::move(px));
}

/// A soft sausage character: skinned capsule on a chain of bones, eyes and mouth on the top bone.
GameObject* Character(const std::string& name, const Color& color, const Vec3& home, float phase,
                      const std::shared_ptr<Texture>& mouthTex, int layer = 0) {
  // The root sits at the feet and the body is raised by half the height, so a home at y = 0 stands
  // on the platform.
  const float radius = 0.42f, height = 1.5f;
  const int boneCount = 4;
  GameObject* root = GameObject::Create(name);
  root->transform()->SetPosition(home);
  GameObject* bodyObj = GameObject::Create("Body", root->transform());
  bodyObj->transform()->SetLocalPosition(Vec3(0, height * 0.5f, 0));
  auto* body = bodyObj->AddComponent<SkinnedMeshRenderer>();
  body->mesh = meshes::SkinnedCapsule(radius, height, boneCount);
  body->SetSharedMaterial(Material::Create("Lit", color));
  std::vector<Transform*> bones;
  Transform* parent = bodyObj->transform();
  float prevY = 0;
  for (int b = 0; b < boneCount; ++b) {
    const float y = meshes::SkinnedCapsuleBoneHeight(height, boneCount, b);
    GameObject* bone = GameObject::Create(fmt::format("Bone{}", b), parent);
    // Bone heights are measured along the whole body, but each bone is a child of the one before,
    // so later bones store only the difference. Heights of 0.2 and 0.5 would give the second bone
    // a local offset of 0.3.
    bone->transform()->SetLocalPosition(Vec3(0, b == 0 ? y : y - prevY, 0));
    prevY = y;
    bones.push_back(bone->transform());
    parent = bone->transform();
  }
  body->SetBones(bones);

  // Face parts ride on the top bone so they follow the bend.
  Transform* head = bones.back();
  // Converts a height on the body into the top bone's local space. The centre of the capsule's
  // upper dome is at 0.75 - 0.42 = 0.33 above the body's middle; the eyes go 0.12 above that, less
  // the height of the bone itself.
  const float faceY =
      height * 0.5f - radius - meshes::SkinnedCapsuleBoneHeight(height, boneCount, boneCount - 1) + 0.12f;
  auto white = Material::Create("Lit", Color(1, 1, 1));
  auto pupil = Material::Create("Unlit", Color::FromHex(0x1b1530));
  auto eyeMesh = meshes::Sphere(0.13f, 16, 12);
  auto pupilMesh = meshes::Sphere(0.07f, 12, 8);
  // The eye centres lie almost on the capsule's surface. Each pupil reaches 0.09 + 0.07 = 0.16
  // from its eye's centre, past the eye radius of 0.13, so it shows as a cap on the front.
  for (float side : {-1.0f, 1.0f}) {
    GameObject* eye = MeshObject("Eye", eyeMesh, white, Vec3(side * 0.17f, faceY, radius * 0.86f), head);
    MeshObject("Pupil", pupilMesh, pupil, Vec3(0, 0.0f, 0.09f), eye->transform());
  }
  // Each character needs its own mouth material, because its actor changes the texture offset on
  // it. Only the strip texture is shared; sharing the material would make the characters overwrite
  // each other's expression.
  auto mouthMat = Material::Create("Sprite");
  mouthMat->SetMainTexture(mouthTex);
  mouthMat->SetTextureScale("_MainTex", Vec2(1, 0.25f));
  mouthMat->SetRenderQueue(2450);
  GameObject* mouth =
      MeshObject("Mouth", meshes::Quad(0.3f, 0.3f), mouthMat, Vec3(0, faceY - 0.24f, radius * 0.97f), head);
  mouth->transform()->SetLocalRotation(Euler(12, 180, 0));

  auto* shadow = root->AddComponent<BlobShadow>();
  shadow->radius = 0.6f;
  // The actor writes the root's world position from home on every update, so moving the root
  // afterwards has no lasting effect; change home instead. Phase also alters the speed: a phase of
  // 2.6 gives 0.9 + 0.26 = 1.16, so characters drift out of step.
  auto* actor = root->AddComponent<ShowcaseActor>();
  actor->home = home;
  actor->phase = phase;
  actor->swing = 0.6f;
  actor->speed = 0.9f + 0.1f * phase;
  actor->body = body;
  actor->mouth = mouthMat;
  for (Transform* b : bones) actor->bones.emplace_back(b);
  // Done last, because the recursive call can only reach children that already exist: body, bones,
  // eyes and mouth.
  if (layer) root->SetLayerRecursively(layer);
  return root;
}

// The position is an offset from the anchor, with y pointing up. Anchor (0, 1) with position (80,
// -80) is therefore 80 units right of and 80 below the parent's top left corner.
GameObject* UiObject(const std::string& name, Transform* parent, const Vec2& anchor, const Vec2& pos,
                     const Vec2& size) {
  GameObject* g = GameObject::Create(name, parent);
  auto* rt = g->AddComponent<RectTransform>();
  rt->Set(anchor, Vec2(0.5f), pos, size);
  return g;
}

// A non-zero border switches the image to nine-slice drawing, where the corners keep their size
// and the middle stretches. Without a border the type stays as it was, and callers that want a
// filled image set that afterwards.
Image* AddImage(GameObject* g, std::shared_ptr<Texture> tex, const Color& c, const Vec4& border = Vec4(0)) {
  auto* img = g->AddComponent<Image>();
  auto sprite = Sprite::Create(std::move(tex));
  sprite->border = border;
  img->sprite = sprite;
  img->color = c;
  if (border != Vec4(0)) img->type = ImageType::Sliced;
  return img;
}

Text* AddText(GameObject* g, const std::string& s, float size, const Color& c,
              TextAnchor a = TextAnchor::MiddleCenter) {
  auto* t = g->AddComponent<Text>();
  t->text = s;
  t->fontSize = size;
  t->color = c;
  t->alignment = a;
  return t;
}

// Lays out the interface in units of a 720 x 1280 reference screen. Shadows and backgrounds are
// created before the things that belong on top of them, so keep that order when adding elements.
void BuildInterface(const std::shared_ptr<RenderTexture>& podium) {
  GameObject* canvasObj = GameObject::Create("Canvas");
  canvasObj->AddComponent<RectTransform>();
  auto* canvas = canvasObj->AddComponent<Canvas>();
  canvas->referenceResolution = Vec2(720, 1280);
  canvas->matchWidthOrHeight = 0.5f;
  Transform* root = canvasObj->transform();
  auto pill = textures::RoundedRect(64, 64, 30);
  // Equal to the pill's corner radius, so each rounded corner lies wholly in the unstretched part
  // and 4 of the 64 pixels remain to stretch.
  const Vec4 pillBorder(30, 30, 30, 30);

  // Title with a soft drop shadow.
  GameObject* shadow = UiObject("TitleShadow", root, Vec2(0.5f, 1), Vec2(4, -116), Vec2(600, 110));
  AddText(shadow, "PLUMBO", 84, Color(0.2f, 0.15f, 0.45f, 0.35f));
  GameObject* title = UiObject("Title", root, Vec2(0.5f, 1), Vec2(0, -110), Vec2(600, 110));
  AddText(title, "PLUMBO", 84, Color(1, 1, 1));

  // Progress bar: dark pill, coloured fill, label.
  GameObject* barBg = UiObject("BarBack", root, Vec2(0.5f, 1), Vec2(0, -200), Vec2(440, 44));
  AddImage(barBg, pill, Color(0.16f, 0.12f, 0.35f, 0.55f), pillBorder);
  GameObject* bar = UiObject("BarFill", barBg->transform(), Vec2(0.5f), Vec2(0), Vec2(424, 30));
  // The fill uses the Filled type instead of slicing, so its texture is generated at the bar's
  // exact size to keep the round ends undistorted. An amount of 0.68 shows about 288 of the 424
  // units.
  Image* fill = AddImage(bar, textures::RoundedRect(424, 30, 15), Color::FromHex(0xffd23f));
  fill->type = ImageType::Filled;
  fill->fillMethod = ui::FillMethod::Horizontal;
  fill->fillAmount = 0.68f;
  GameObject* barLabel = UiObject("BarLabel", barBg->transform(), Vec2(0.5f), Vec2(0, 0), Vec2(420, 44));
  AddText(barLabel, "LEVEL <color=#ff5fa2>7</color>", 26, Color(1, 1, 1));

  // Kill counter with a radial timer, top left.
  GameObject* timerBg = UiObject("TimerBack", root, Vec2(0, 1), Vec2(80, -80), Vec2(96, 96));
  AddImage(timerBg, textures::Disc(128), Color(0.16f, 0.12f, 0.35f, 0.55f));
  GameObject* timer = UiObject("Timer", timerBg->transform(), Vec2(0.5f), Vec2(0), Vec2(80, 80));
  Image* radial = AddImage(timer, textures::Disc(128), Color::FromHex(0x4fe3c1));
  radial->type = ImageType::Filled;
  radial->fillMethod = ui::FillMethod::Radial360;
  radial->fillOrigin = 2;
  radial->fillAmount = 0.72f;
  GameObject* timerText = UiObject("TimerText", timerBg->transform(), Vec2(0.5f), Vec2(0, 0), Vec2(96, 96));
  AddText(timerText, "42", 34, Color(1, 1, 1));

  // Podium seen by the second camera, framed, top right.
  GameObject* frame = UiObject("PodiumFrame", root, Vec2(1, 1), Vec2(-96, -310), Vec2(150, 150));
  AddImage(frame, pill, Color(1, 1, 1, 0.9f), pillBorder);
  GameObject* view = UiObject("PodiumView", frame->transform(), Vec2(0.5f), Vec2(0), Vec2(136, 136));
  auto* viewImg = view->AddComponent<Image>();
  // The render texture is assigned directly instead of through a sprite, so the image shows what
  // the podium camera draws into it.
  viewImg->rawTexture = podium;
  viewImg->preserveAspect = true;

  // Joystick, bottom left: ring base and knob pushed up-right.
  GameObject* joy = UiObject("Joystick", root, Vec2(0, 0), Vec2(150, 190), Vec2(210, 210));
  AddImage(joy, textures::Disc(256), Color(1, 1, 1, 0.25f));
  GameObject* ring = UiObject("Ring", joy->transform(), Vec2(0.5f), Vec2(0), Vec2(210, 210));
  AddImage(ring, textures::Disc(256, 10), Color(1, 1, 1, 0.85f));
  // The knob is about 47 units off centre with a radius of 46, so it reaches 93 and stays within
  // the ring's 105. The joystick consists of images only and takes no input.
  GameObject* knob = UiObject("Knob", joy->transform(), Vec2(0.5f), Vec2(36, 30), Vec2(92, 92));
  AddImage(knob, textures::Disc(128), Color(1, 1, 1, 0.95f));

  // Big play button, bottom right.
  GameObject* btn = UiObject("PlayButton", root, Vec2(1, 0), Vec2(-190, 150), Vec2(280, 110));
  AddImage(btn, pill, Color::FromHex(0xff5fa2), pillBorder);
  auto* button = btn->AddComponent<Button>();
  GameObject* btnShadow = UiObject("Label", btn->transform(), Vec2(0.5f), Vec2(2, -3), Vec2(280, 110));
  AddText(btnShadow, "PLAY", 50, Color(0.45f, 0.1f, 0.3f, 0.5f));
  GameObject* btnText = UiObject("Label", btn->transform(), Vec2(0.5f), Vec2(0, 0), Vec2(280, 110));
  Text* label = AddText(btnText, "PLAY", 50, Color(1, 1, 1));
  // The handler keeps a raw pointer to the label. The label is a child of the button, so it must
  // not be removed while the button can still be clicked.
  button->onClick.Add([label] { label->text = label->text == "PLAY" ? "GO!" : "PLAY"; });
}

}  // namespace

void BuildShowcaseScene(eng::Engine& engine) {
  // Added only when missing, so an engine that already has a render system keeps it.
  if (!engine.GetSystem<RenderSystem>()) engine.AddOwnedSystem(std::make_unique<RenderSystem>());
  EventSystem::Install(engine);
  engine.BeginBuild();

  // These settings are global rather than part of the scene, and fields not assigned here keep
  // their earlier values. Fog starts at 19, just past the camera's distance of about 18.6 to the
  // point it looks at, so the platform stays mostly clear.
  RenderSettings& rs = RenderSettings::current();
  rs.fog = true;
  rs.fogColor = kVoid;
  rs.fogStartDistance = 19;
  rs.fogEndDistance = 42;
  rs.ambientLight = Color(0.62f, 0.64f, 0.8f);
  rs.ambientIntensity = 0.9f;
  rs.rimColor = Color(1.0f, 0.95f, 1.0f);
  rs.rimStrength = 0.3f;
  // Reports the ground under a point, or nothing over the void. The limits of 4 match the
  // platform's half width of 8 / 2; resizing or moving the platform means changing them too.
  rs.groundHeight = [](const Vec3& p) -> std::optional<float> {
    if (std::fabs(p.x) < 4.0f && std::fabs(p.z) < 4.0f) return 0.0f;
    if (p.x > 90) return 0.0f;  // podium island
    return std::nullopt;
  };

  GameObject* camObj = GameObject::Create("Main Camera");
  camObj->SetTag("MainCamera");
  camObj->transform()->SetPosition(Vec3(0, 10.5f, -14.5f));
  camObj->transform()->LookAt(Vec3(0, -0.6f, 0.4f));
  auto* cam = camObj->AddComponent<Camera>();
  cam->fieldOfView = 52;
  cam->backgroundColor = kVoid;
  cam->cullingMask = ~(1u << kPodiumLayer);

  GameObject* lightObj = GameObject::Create("Sun");
  lightObj->transform()->SetRotation(Euler(50, -35, 0));
  auto* light = lightObj->AddComponent<Light>();
  light->color = Color(1.0f, 0.93f, 0.8f);
  light->intensity = 0.85f;

  // Floating platform: a thick rounded slab with a lighter top and a darker underside band.
  auto top = Material::Create("Lit", Color::FromHex(0x7ee0a6));
  auto side = Material::Create("Lit", Color::FromHex(0xf7b267));
  // The parts are stacked by their centres. The slab spans y -0.5 to 0, which puts its top at the
  // characters' ground level; the base reaches up to -0.35 and the cone to -1.3, so each overlaps
  // the part above and leaves no gap.
  MeshObject("Platform", meshes::RoundedBox(Vec3(8, 0.5f, 8), 0.22f, 4), top, Vec3(0, -0.25f, 0));
  MeshObject("PlatformBase", meshes::RoundedBox(Vec3(7.6f, 1.0f, 7.6f), 0.4f, 4), side, Vec3(0, -0.85f, 0));
  MeshObject("PlatformRoot", meshes::Cone(2.8f, 2.2f, 32), side, Vec3(0, -2.4f, 0))
      ->transform()
      ->SetLocalRotation(Euler(180, 0, 0));

  // Props.
  auto crate = Material::Create("Lit", Color::FromHex(0x6fa8ff));
  auto pinkM = Material::Create("Lit", Color::FromHex(0xff7eb6));
  auto yellowM = Material::Create("Lit", Color::FromHex(0xffd23f));
  // Props rest on each other by arithmetic, not physics. The crate's top is at 0.9, where the
  // small crate begins; the pillar ends at 1.4, where the bowl begins, and the fire sits just
  // above the bowl's top at 1.6.
  MeshObject("Crate", meshes::RoundedBox(Vec3(0.9f), 0.15f), crate, Vec3(-3.1f, 0.45f, 2.9f))
      ->transform()
      ->SetLocalRotation(Euler(0, 20, 0));
  MeshObject("Crate2", meshes::RoundedBox(Vec3(0.6f), 0.12f), pinkM, Vec3(-3.0f, 1.2f, 2.9f))
      ->transform()
      ->SetLocalRotation(Euler(0, -15, 0));
  MeshObject("Pillar", meshes::Cylinder(0.3f, 1.4f, 24), yellowM, Vec3(3.1f, 0.7f, 2.9f));
  MeshObject("Bowl", meshes::Cylinder(0.5f, 0.2f, 24), pinkM, Vec3(3.1f, 1.5f, 2.9f));
  MeshObject("Cone", meshes::Cone(0.3f, 0.7f, 24), Material::Create("Lit", Color::FromHex(0xff8c42)),
             Vec3(3.2f, 0.35f, -2.6f));
  MeshObject("Ball", meshes::Sphere(0.35f), Material::Create("Lit", Color::FromHex(0xb388ff)),
             Vec3(-3.0f, 0.35f, -2.4f))
      ->AddComponent<BlobShadow>()
      ->radius = 0.5f;

  // Fire in the bowl, sparks off it, smoke drifting from the crate corner.
  GameObject* fire = GameObject::Create("Fire");
  fire->transform()->SetPosition(Vec3(3.1f, 1.65f, 2.9f));
  fire->AddComponent<ParticleSystem>()->ApplyPreset(ParticlePreset::Fire);
  GameObject* sparks = GameObject::Create("Sparks");
  sparks->transform()->SetPosition(Vec3(3.1f, 1.8f, 2.9f));
  auto* sp = sparks->AddComponent<ParticleSystem>();
  // The preset comes first because it fills in the parameters; the emission rate then replaces one
  // of them.
  sp->ApplyPreset(ParticlePreset::Sparks);
  sp->params.emissionRate = 12;
  sp->seed = 7;
  GameObject* smoke = GameObject::Create("Smoke");
  smoke->transform()->SetPosition(Vec3(-3.1f, 1.6f, 2.9f));
  auto* sm = smoke->AddComponent<ParticleSystem>();
  sm->ApplyPreset(ParticlePreset::Smoke);
  sm->seed = 3;

  auto mouthTex = MouthStrip();
  const Color colors[] = {Color::FromHex(0xff4d6d), Color::FromHex(0xffc93c), Color::FromHex(0x3fa7ff),
                          Color::FromHex(0x9b5de5), Color::FromHex(0x2ec4b6)};
  const Vec3 spots[] = {{-1.9f, 0, -0.6f}, {0.0f, 0, -1.5f}, {1.9f, 0, -0.6f}, {-1.0f, 0, 1.4f}, {1.1f, 0, 1.5f}};
  const char* names[] = {"Rosie", "Sunny", "Blu", "Grape", "Minty"};
  for (int i = 0; i < 5; ++i) {
    // Faces are built on the +z side and the camera stands at -z, hence the half turn. It lasts
    // because the actor moves the root but never rotates it.
    GameObject* c = Character(names[i], colors[i], spots[i], i * 1.3f, mouthTex);
    // Face the camera.
    c->transform()->SetRotation(Euler(0, 180, 0));
  }

  // World label over the middle character and a spinning star sprite.
  GameObject* label = GameObject::Create("Label");
  // Fixed above Sunny's home, not attached to the character. At 2.1 it clears the 1.5 tall body
  // even at the top of a 0.35 hop.
  label->transform()->SetPosition(Vec3(0, 2.1f, -1.5f));
  auto* tm = label->AddComponent<TextMesh>();
  tm->text = "Sunny";
  tm->fontSize = 64;
  tm->characterSize = 0.011f;
  tm->color = Color(1, 1, 1);
  GameObject* star = GameObject::Create("Star");
  star->transform()->SetPosition(Vec3(0, 3.4f, 1.2f));
  auto* sr = star->AddComponent<SpriteRenderer>();
  sr->sprite = Sprite::Create(StarTexture(), 110);
  sr->billboard = true;

  // Podium island on its own layer, seen by a second camera into a render texture shown by the interface.
  auto podiumTex = RenderTexture::Create(256, 256, 16);
  auto gold = Material::Create("Lit", Color::FromHex(0xffd23f));
  // The podium's top is at 0.3 + 0.3 = 0.6, which is the winner's home height. At x = 100 it is
  // far from the platform and falls in the x > 90 branch of the ground height function.
  GameObject* podium =
      MeshObject("Podium", meshes::RoundedBox(Vec3(1.6f, 0.6f, 1.6f), 0.15f), gold, Vec3(100, 0.3f, 0));
  podium->SetLayer(kPodiumLayer);
  GameObject* winner = Character("Winner", Color::FromHex(0xff4d6d), Vec3(100, 0.6f, 0), 0.5f, mouthTex, kPodiumLayer);
  winner->transform()->SetRotation(Euler(0, 180, 0));
  // The podium is only 0.8 wide to each side. With the usual swing of 0.6 the body, 0.42 in
  // radius, would lean out past the edge.
  if (auto* a = winner->GetComponent<ShowcaseActor>()) a->swing = 0.05f;
  GameObject* podCamObj = GameObject::Create("Podium Camera");
  podCamObj->transform()->SetPosition(Vec3(100, 2.0f, -4.6f));
  podCamObj->transform()->LookAt(Vec3(100, 1.1f, 0));
  auto* podCam = podCamObj->AddComponent<Camera>();
  podCam->fieldOfView = 40;
  podCam->cullingMask = 1u << kPodiumLayer;
  podCam->backgroundColor = Color::FromHex(0xffe5f1);
  // Sends this camera's picture to the texture instead of the screen; the interface must be given
  // the same texture to show it.
  podCam->targetTexture = podiumTex;

  BuildInterface(podiumTex);
  engine.EndBuild();
}

}  // namespace showcase
