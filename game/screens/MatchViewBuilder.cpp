// The match display's scene objects: kill counter, countdown, hints, pause screen, player icons, end panels,
// rate-us prompt and the arena podium (a small 3D set on layer 22 seen through a render texture).
#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <tuple>

#include "engine/anim/AnimClipLibrary.h"
#include "engine/anim/Animator.h"
#include "engine/anim/AnimatorController.h"
#include "engine/audio/Synth.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/render/Camera.h"
#include "engine/render/Material.h"
#include "engine/render/MeshBuilders.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Screen.h"
#include "engine/render/TextureGen.h"
#include "engine/ui/Button.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "game/audio/AudioManager.h"
#include "game/audio/SoundPalette.h"
#include "game/helpers/HudEffects.h"
#include "game/screens/DeviceManager.h"
#include "game/screens/IphoneCanvasFixer.h"
#include "game/screens/MatchView.h"
#include "game/screens/UiPalette.h"
#include "game/screens/UiRow.h"

namespace {

using eng::Color;
using eng::GameObject;
using eng::Transform;
using eng::Vec2;

using ui_palette::kInk;
using ui_palette::kPink;
using ui_palette::kYellow;
const Color kMint = Color::FromHex(0x4fe3c1);
const Color kBlue = Color::FromHex(0x3fa7ff);
using ui_palette::kCard;

GameObject* Ui(const std::string& name, Transform* parent, Vec2 anchor, Vec2 pos, Vec2 size) {
  GameObject* g = GameObject::Create(name, parent);
  g->AddComponent<eng::RectTransform>()->Set(anchor, Vec2(0.5f), pos, size);
  return g;
}

GameObject* Full(const std::string& name, Transform* parent) {
  GameObject* g = GameObject::Create(name, parent);
  g->AddComponent<eng::RectTransform>()->Stretch();
  return g;
}

/// Portrait and landscape placements of an element (landscape windows are about 720 canvas units tall).
void Place(GameObject* g, Vec2 portraitAnchor, Vec2 portraitPos, Vec2 landAnchor, Vec2 landPos, float landScale = 1,
           float portraitScale = 1) {
  auto* p = g->AddComponent<ResponsivePlacement>();
  p->portrait = {portraitAnchor, portraitPos, portraitScale};
  p->landscape = {landAnchor, landPos, landScale};
  p->Apply();
}

eng::Image* Picture(GameObject* g, std::shared_ptr<eng::Texture> tex, const Color& c, float border = 0,
                    bool blocks = false) {
  auto* img = g->AddComponent<eng::Image>();
  img->color = c;
  img->raycastTarget = blocks;
  if (!tex) return img;  // plain colour
  auto sprite = eng::Sprite::Create(std::move(tex));
  if (border > 0) {
    sprite->border = eng::Vec4(border);
    img->type = eng::ImageType::Sliced;
  }
  img->sprite = sprite;
  return img;
}

std::shared_ptr<eng::Texture> Pill() { return eng::textures::RoundedRect(64, 64, 30); }

/// A text with a soft drop shadow drawn with it.
eng::Text* Label(GameObject* holder, const std::string& s, float size, const Color& c, float shadow = 4.0f,
                 eng::TextAnchor a = eng::TextAnchor::MiddleCenter) {
  auto* t = holder->AddComponent<ShadowText>();
  t->text = s;
  t->fontSize = size;
  t->color = c;
  t->alignment = a;
  t->raycastTarget = false;
  t->shadowOffset = Vec2(shadow * 0.5f, -shadow);
  if (shadow <= 0) t->shadowColor = Color(0, 0, 0, 0);
  return t;
}

eng::Button* BigButton(Transform* parent, const std::string& name, const std::string& caption, Vec2 anchor, Vec2 pos,
                       Vec2 size, const Color& colour) {
  GameObject* g = Ui(name, parent, anchor, pos, size);
  GameObject* shade = Ui("Shade", g->transform(), Vec2(0.5f), Vec2(0, -8), size);
  Picture(shade, Pill(), Color(kInk.r, kInk.g, kInk.b, 0.35f), 30);
  GameObject* faceObj = Ui("Face", g->transform(), Vec2(0.5f), Vec2(0), size);
  eng::Image* face = Picture(faceObj, Pill(), colour, 30, true);
  GameObject* gloss =
      Ui("Gloss", g->transform(), Vec2(0.5f, 1), Vec2(0, -size.y * 0.25f), Vec2(size.x - 36, size.y * 0.34f));
  Picture(gloss, Pill(), Color(1, 1, 1, 0.18f), 30);
  auto* button = g->AddComponent<eng::Button>();
  button->targetGraphic = face;
  GameObject* text = Full("Label", g->transform());
  Label(text, caption, size.y * 0.46f, Color(1, 1, 1), 3);
  return button;
}

/// A rounded card with a coloured header strip and a title; returns the card object.
GameObject* Card(Transform* parent, const std::string& name, Vec2 size, const Color& header, const std::string& title,
                 eng::Text** titleOut = nullptr) {
  GameObject* card = Ui(name, parent, Vec2(0.5f), Vec2(0, 40), size);
  GameObject* shade = Ui("Shade", card->transform(), Vec2(0.5f), Vec2(0, -12), size);
  Picture(shade, Pill(), Color(kInk.r, kInk.g, kInk.b, 0.3f), 30);
  GameObject* face = Ui("Face", card->transform(), Vec2(0.5f), Vec2(0), size);
  Picture(face, Pill(), kCard, 30, true);
  GameObject* head = Ui("Header", card->transform(), Vec2(0.5f, 1), Vec2(0, -78), Vec2(size.x - 40, 110));
  Picture(head, Pill(), header, 30);
  GameObject* titleObj = Full("Title", head->transform());
  eng::Text* t = Label(titleObj, title, 64, Color(1, 1, 1), 5);
  if (titleOut) *titleOut = t;
  return card;
}

eng::Text* Line(Transform* parent, const std::string& name, const std::string& s, Vec2 pos, Vec2 size, float fontSize,
                const Color& c, float shadow = 0) {
  GameObject* g = Ui(name, parent, Vec2(0.5f), pos, size);
  return Label(g, s, fontSize, c, shadow);
}

/// The kill counter's skull, painted from nothing but constants: once per process, like the star and the hand.
std::shared_ptr<eng::Texture> SkullTexture() {
  static std::shared_ptr<eng::Texture> cached;
  if (cached) return cached;
  const int s = 128;
  std::vector<uint8_t> px(s * s * 4, 0);
  for (int y = 0; y < s; ++y)
    for (int x = 0; x < s; ++x) {
      const float u = (x + 0.5f) / s * 2 - 1, v = (y + 0.5f) / s * 2 - 1;
      // A round head with a jaw, two eye holes.
      float head = std::hypot(u, (v - 0.12f) / 0.9f) - 0.72f;
      const float jaw = std::max(std::fabs(u) - 0.38f, std::fabs(v + 0.55f) - 0.22f);
      float d = std::min(head, jaw);
      const float eyeL = std::hypot(u + 0.3f, v - 0.05f) - 0.17f;
      const float eyeR = std::hypot(u - 0.3f, v - 0.05f) - 0.17f;
      d = std::max(d, -std::min(eyeL, eyeR));
      const float a = std::clamp(-d * 40.0f + 0.5f, 0.0f, 1.0f);
      uint8_t* p = &px[(y * s + x) * 4];
      p[0] = p[1] = p[2] = 255;
      p[3] = static_cast<uint8_t>(a * 255);
    }
  cached = eng::Texture::FromPixels(s, s, std::move(px));
  return cached;
}

std::shared_ptr<eng::Texture> StarTexture() {
  static std::shared_ptr<eng::Texture> cached;
  if (cached) return cached;
  const int s = 128;
  std::vector<uint8_t> px(s * s * 4, 0);
  for (int y = 0; y < s; ++y)
    for (int x = 0; x < s; ++x) {
      const float u = (x + 0.5f) / s * 2 - 1, v = (y + 0.5f) / s * 2 - 1;
      const float r = std::hypot(u, v), a = std::atan2(v, u) - eng::kPi / 2;
      const float edge = 0.5f + 0.42f * std::pow(std::fabs(std::cos(a * 2.5f)), 2.5f);
      const float alpha = std::clamp((edge - r) * 40.0f, 0.0f, 1.0f);
      const float shine = std::clamp(1.0f - r / edge, 0.0f, 1.0f);
      uint8_t* p = &px[(y * s + x) * 4];
      p[0] = 255;
      p[1] = static_cast<uint8_t>(225 + 30 * shine);
      p[2] = static_cast<uint8_t>(150 + 105 * shine * shine);
      p[3] = static_cast<uint8_t>(alpha * 255);
    }
  cached = eng::Texture::FromPixels(s, s, std::move(px));
  return cached;
}

float Capsule(float u, float v, float ax, float ay, float bx, float by, float r) {
  const float px = u - ax, py = v - ay, dx = bx - ax, dy = by - ay;
  const float h = std::clamp((px * dx + py * dy) / (dx * dx + dy * dy), 0.0f, 1.0f);
  return std::hypot(px - dx * h, py - dy * h) - r;
}

/// A hand pointing up with its index finger: white, with a dark outline so it reads on any background.
std::shared_ptr<eng::Texture> HandTexture() {
  static std::shared_ptr<eng::Texture> cached;
  if (cached) return cached;
  const int s = 160;
  std::vector<uint8_t> px(s * s * 4, 0);
  for (int y = 0; y < s; ++y)
    for (int x = 0; x < s; ++x) {
      const float u = (x + 0.5f) / s * 2 - 1, v = (y + 0.5f) / s * 2 - 1;
      const float qx = std::fabs(u - 0.02f) - 0.26f, qy = std::fabs(v + 0.42f) - 0.22f;
      const float palm = std::hypot(std::max(qx, 0.0f), std::max(qy, 0.0f)) + std::min(std::max(qx, qy), 0.0f) - 0.16f;
      const float index = Capsule(u, v, -0.14f, -0.2f, -0.14f, 0.68f, 0.13f);
      const float f1 = Capsule(u, v, 0.08f, -0.2f, 0.08f, 0.0f, 0.12f);
      const float f2 = Capsule(u, v, 0.28f, -0.24f, 0.28f, -0.06f, 0.11f);
      const float f3 = Capsule(u, v, 0.44f, -0.3f, 0.44f, -0.16f, 0.09f);
      const float thumb = Capsule(u, v, -0.3f, -0.5f, -0.52f, -0.18f, 0.11f);
      const float d = std::min({palm, index, f1, f2, f3, thumb});
      const float outline = 0.07f;
      const float a = std::clamp((outline - d) * 50.0f + 0.5f, 0.0f, 1.0f);
      const float inner = std::clamp(-d * 50.0f + 0.5f, 0.0f, 1.0f);
      uint8_t* p = &px[(y * s + x) * 4];
      const float shade = 0.9f + 0.1f * v;
      p[0] = static_cast<uint8_t>(43 + (255 * shade - 43) * inner);
      p[1] = static_cast<uint8_t>(29 + (250 * shade - 29) * inner);
      p[2] = static_cast<uint8_t>(92 + (245 * shade - 92) * inner);
      p[3] = static_cast<uint8_t>(a * 255);
    }
  cached = eng::Texture::FromPixels(s, s, std::move(px));
  return cached;
}

std::shared_ptr<eng::AnimatorController> BounceController(KillIconBounce* bouncer) {
  // The icon has no bones: its clips pose nothing, the bounce itself is KillIconBounce's.
  auto& library = eng::AnimClipLibrary::Global();
  if (!library->Has("HudStill"))
    library->Register("HudStill", 1.0f, [](eng::AnimPose&, float, const eng::AnimParams&) {});
  if (!library->Has("HudBounce"))
    library->Register(
        "HudBounce", 0.35f, [](eng::AnimPose&, float, const eng::AnimParams&) {}, false);
  auto ctrl = std::make_shared<eng::AnimatorController>("KillIcon");
  eng::AnimatorState idle;
  idle.name = "Idle";
  idle.clip = "HudStill";
  ctrl->AddState(idle);
  eng::AnimatorState bounce;
  bounce.name = "Bounce";
  bounce.clip = "HudBounce";
  bounce.loop = false;
  eng::AnimatorStateBehaviour b;
  eng::Ref<KillIconBounce> ref(bouncer);
  b.onEnter = [ref](eng::Animator&, const eng::AnimatorStateInfo&) {
    if (KillIconBounce* k = ref.get()) k->Restart();
  };
  bounce.behaviours.push_back(b);
  ctrl->AddState(bounce);
  ctrl->SetDefaultState("Idle");
  return ctrl;
}

struct Sounds {
  std::shared_ptr<eng::AudioClip> tick, start;
};

Sounds MakeSounds() {
  static Sounds cached;
  if (!cached.tick) {
    eng::Synth synth(48000, 7);
    SoundPalette palette(synth);
    cached.tick = palette.Tick();
    cached.start = palette.Pop(1.4f);
  }
  return cached;
}

/// A podium step's block, made from its size and corner radius alone: every match view's podium shares them.
std::shared_ptr<eng::Mesh> PodiumStepMesh(const eng::Vec3& size, float radius) {
  static std::map<std::tuple<float, float, float, float>, std::shared_ptr<eng::Mesh>> meshes;
  std::shared_ptr<eng::Mesh>& slot = meshes[{size.x, size.y, size.z, radius}];
  if (!slot) slot = eng::meshes::RoundedBox(size, radius);
  return slot;
}

void BuildPodium(MatchView* view, GameObject* cardArea) {
  // The 3D set, far from every stage, on the podium layer only.
  GameObject* podium = GameObject::Create("ArenaPodium");
  podium->transform()->SetPosition(eng::Vec3(500, -200, 500));
  auto* pedestal = podium->AddComponent<ArenaPedestal>();
  const float heights[3] = {1.2f, 0.8f, 0.5f};
  const float xs[3] = {0.0f, -1.6f, 1.6f};
  const Color colours[3] = {kYellow, Color::FromHex(0xc9d6ff), Color::FromHex(0xffa96b)};
  eng::Ref<eng::Transform> spots[3];
  for (int i = 0; i < 3; ++i) {
    GameObject* block = GameObject::Create(fmt::format("Step{}", i + 1), podium->transform());
    block->transform()->SetLocalPosition(eng::Vec3(xs[i], heights[i] * 0.5f, 0));
    auto* r = block->AddComponent<eng::MeshRenderer>();
    r->mesh = PodiumStepMesh(eng::Vec3(1.5f, heights[i], 1.5f), 0.12f);
    r->SetSharedMaterial(eng::Material::Create("Lit", colours[i]));
    GameObject* spot = GameObject::Create(fmt::format("Spot{}", i + 1), podium->transform());
    spot->transform()->SetLocalPosition(eng::Vec3(xs[i], heights[i], 0));
    spots[i] = spot->transform();
  }
  pedestal->firstPlace = spots[0];
  pedestal->secondPlace = spots[1];
  pedestal->thirdPlace = spots[2];
  pedestal->playerTemplate = [] {
    GameObject* fig = GameObject::Create("PodiumFigure");
    fig->transform()->SetLocalScale(eng::Vec3(0.8f));
    return fig;
  };

  // Far enough back that the three steps fit across the picture at the screen's aspect.
  const float aspect = eng::Screen::height() > 0 ? float(eng::Screen::width()) / float(eng::Screen::height()) : 0.5625f;
  const float halfTan = std::tan(20.0f * eng::kPi / 180.0f);
  const float distance = std::max(6.5f, 3.0f / (halfTan * aspect));
  GameObject* camObj = GameObject::Create("PodiumCamera", podium->transform());
  // In front of the figures, which are turned to face -z.
  camObj->transform()->SetLocalPosition(eng::Vec3(0, 1.6f + distance * 0.12f, -distance));
  camObj->transform()->LookAt(podium->transform()->position() + eng::Vec3(0, 1.3f, 0));
  auto* cam = camObj->AddComponent<eng::Camera>();
  cam->cullingMask = 1u << ArenaPedestal::kPodiumLayer;
  cam->fieldOfView = 40;
  cam->backgroundColor = Color::FromHex(0x8fd3ff);
  cam->depth = -10;
  // Its start-up step needs the material, so the component wakes once its fields are set.
  eng::Engine::Get().BeginBuild();
  auto* pcam = camObj->AddComponent<ArenaPedestalCamera>();
  pcam->rt = eng::Material::Create("Unlit", Color(1, 1, 1));
  eng::Engine::Get().EndBuild();
  // Inside a scene's build the wake-up waits for the end of the whole build; the picture below needs the
  // texture now (the later wake-up keeps it).
  if (!pcam->texture) pcam->Awake();
  podium->SetLayerRecursively(ArenaPedestal::kPodiumLayer);

  // The podium picture on the arena card.
  GameObject* frame = Ui("PodiumView", cardArea->transform(), Vec2(0.5f), Vec2(0, 40), Vec2(460, 260));
  Picture(frame, Pill(), kInk, 30);
  GameObject* pic = Ui("Picture", frame->transform(), Vec2(0.5f), Vec2(0), Vec2(444, 244));
  auto* img = pic->AddComponent<eng::Image>();
  img->raycastTarget = false;
  // Show the middle band of the screen-sized picture at the frame's own aspect, undistorted.
  if (const std::shared_ptr<eng::RenderTexture>& tex = pcam->texture) {
    auto sprite = eng::Sprite::Create(tex);
    const float tw = float(tex->width()), th = float(tex->height());
    const float frameAspect = 444.0f / 244.0f;
    float w = tw, h = tw / frameAspect;
    if (h > th) {
      h = th;
      w = th * frameAspect;
    }
    sprite->rect = eng::Rect{(tw - w) * 0.5f, (th - h) * 0.5f, w, h};
    img->sprite = sprite;
  }
  view->arenaPanel.arenaPedestalAnimCtrl = pedestal;
  // The podium is shown by SetPedestal.
  podium->SetActive(false);
}

}  // namespace

eng::GameObject* BuildMatchView(eng::Transform* canvas) {
  GameObject* root = Full("MatchView", canvas);
  // The display keeps inside the screen's safe area (notches, rounded corners) in both orientations; the device
  // picks its frame rate and quality as the game scene is made.
  root->AddComponent<IphoneCanvasFixer>();
  root->AddComponent<DeviceManager>();
  auto* view = root->AddComponent<MatchView>();
  Transform* r = root->transform();
  const Sounds sounds = MakeSounds();

  // Guiding arrows sit under everything else.
  view->arrowsPanel = Full("ArrowsPanel", r);

  // Kill counter, top left: a pill with the skull icon and the count.
  GameObject* counter = Ui("KillCounter", r, Vec2(0, 1), Vec2(130, -70), Vec2(200, 96));
  Picture(counter, Pill(), Color(kInk.r, kInk.g, kInk.b, 0.55f), 30);
  GameObject* icon = Ui("KillIcon", counter->transform(), Vec2(0, 0.5f), Vec2(52, 0), Vec2(72, 72));
  Picture(icon, SkullTexture(), Color(1, 1, 1));
  auto* bouncer = icon->AddComponent<KillIconBounce>();
  auto* anim = icon->AddComponent<eng::Animator>();
  anim->SetRuntimeAnimatorController(BounceController(bouncer));
  view->killsIconAnim = anim;
  GameObject* kills = Ui("Kills", counter->transform(), Vec2(0, 0.5f), Vec2(135, 0), Vec2(110, 90));
  view->killsTxt = Label(kills, "0", 64, Color(1, 1, 1), 4);
  counter->SetActive(false);

  // Player icons, top centre.
  GameObject* players = Ui("PlayersPanel", r, Vec2(0.5f, 1), Vec2(0, -150), Vec2(580, 48));
  players->AddComponent<UiRow>()->maxWidth = 580.0f;
  Place(players, Vec2(0.5f, 1), Vec2(0, -150), Vec2(0.5f, 1), Vec2(0, -50));
  view->playersPanel = players;
  auto alive = eng::Sprite::Create(eng::textures::Disc(64));
  auto dead = eng::Sprite::Create(eng::textures::Disc(64, 8));
  view->playerImagePre = [alive, dead] {
    GameObject* g = GameObject::Create("PlayerIcon");
    g->AddComponent<eng::RectTransform>()->Set(Vec2(0.5f), Vec2(0.5f), Vec2(0), Vec2(44, 44));
    auto* img = g->AddComponent<eng::Image>();
    img->color = kMint;
    img->raycastTarget = false;
    auto* icon = g->AddComponent<PlumboMatchView>();
    icon->stateImage = img;
    icon->aliveSprite = alive;
    icon->deadSprite = dead;
    icon->SetStateSprite(false);
    return g;
  };

  // Arena clock, top centre.
  GameObject* holder = Ui("ArenaClock", r, Vec2(0.5f, 1), Vec2(0, -70), Vec2(220, 90));
  Picture(holder, Pill(), Color(kInk.r, kInk.g, kInk.b, 0.55f), 30);
  GameObject* clock = Full("Time", holder->transform());
  view->timer = Label(clock, "1:30", 56, Color(1, 1, 1), 3);
  view->timerHolder = holder;
  Place(holder, Vec2(0.5f, 1), Vec2(0, -70), Vec2(1, 1), Vec2(-140, -60));
  holder->SetActive(false);

  // Countdown: titles, ready, the number, go. The local player stands in the middle of the picture with its
  // "YOU" label over it, so nothing here covers the middle band: on a tall screen the titles sit high and the
  // number between them and the player; on a wide one the number stands to the right of the player.
  GameObject* timerPanel = Full("TimerPanel", r);
  view->timerPanel = timerPanel;
  Transform* tp = timerPanel->transform();
  GameObject* level = Ui("LevelTitle", tp, Vec2(0.5f, 1), Vec2(0, -195), Vec2(600, 110));
  view->levelTitle = Label(level, "Level 1", 92, Color(1, 1, 1), 6);
  Place(level, Vec2(0.5f, 1), Vec2(0, -195), Vec2(0.5f, 1), Vec2(0, -70), 0.75f);
  GameObject* theme = Ui("ThemeTitle", tp, Vec2(0.5f, 1), Vec2(0, -285), Vec2(600, 70));
  view->themeTitle = Label(theme, "Kitchen", 54, kYellow, 4);
  Place(theme, Vec2(0.5f, 1), Vec2(0, -285), Vec2(0.5f, 1), Vec2(0, -142), 0.75f);
  GameObject* ready = Ui("Ready", tp, Vec2(0.5f), Vec2(0, 60), Vec2(560, 170));
  GameObject* readyPill = Ui("Back", ready->transform(), Vec2(0.5f), Vec2(0), Vec2(460, 150));
  Picture(readyPill, Pill(), Color(kInk.r, kInk.g, kInk.b, 0.5f), 30);
  GameObject* readyText = Full("Text", ready->transform());
  Label(readyText, "READY?", 104, Color(1, 1, 1), 7);
  view->ready = ready;
  Place(ready, Vec2(0.5f, 0.68f), Vec2(0, 0), Vec2(1, 0.5f), Vec2(-215, 40), 0.7f);
  ready->SetActive(false);
  GameObject* number = Ui("TimerTxt", tp, Vec2(0.5f), Vec2(0, 225), Vec2(300, 190));
  Place(number, Vec2(0.5f, 0.68f), Vec2(0, 0), Vec2(1, 0.5f), Vec2(-215, 40), 0.9f);
  view->timerTxt = Label(number, "", 200, kYellow, 10);
  number->SetActive(false);
  // The tick sounds from the panel, not from the number: the number stays hidden on the first tick.
  auto* tick = AddEffectsSource(timerPanel, false);
  tick->clip = sounds.tick;
  view->tickSFX = tick;
  GameObject* go = Ui("Go", tp, Vec2(0.5f), Vec2(0, 225), Vec2(460, 190));
  Place(go, Vec2(0.5f, 0.68f), Vec2(0, 0), Vec2(1, 0.5f), Vec2(-215, 40), 0.7f);
  Label(go, "GO!", 190, kMint, 10);
  view->go = go;
  go->SetActive(false);
  auto* startSfx = AddEffectsSource(timerPanel, false);
  startSfx->clip = sounds.start;
  view->startMatchSFX = startSfx;
  timerPanel->SetActive(false);

  // Move hint (also the tutorial's move hint) and the tutorial's lift hint: the hand rests on the joystick and
  // the words stand just above it, between the joystick and the player.
  GameObject* move = Ui("MoveTutorial", r, Vec2(0.5f, 0), Vec2(0, 380), Vec2(560, 260));
  Place(move, Vec2(0.5f, 0), Vec2(0, 380), Vec2(0, 0), Vec2(280, 270), 0.8f);
  GameObject* hand = Ui("Hand", move->transform(), Vec2(0.5f), Vec2(20, -95), Vec2(110, 110));
  Picture(hand, HandTexture(), Color(1, 1, 1, 0.95f));
  hand->AddComponent<HintSway>();
  GameObject* moveText = Ui("Text", move->transform(), Vec2(0.5f), Vec2(0, 85), Vec2(560, 60));
  Label(moveText, "DRAG TO MOVE", 48, Color(1, 1, 1), 4);
  view->moveTutorial = move;
  move->SetActive(false);
  GameObject* lift = Ui("LiftTutorial", r, Vec2(0.5f, 0), Vec2(0, 380), Vec2(560, 260));
  Place(lift, Vec2(0.5f, 0), Vec2(0, 380), Vec2(0, 0), Vec2(280, 270), 0.8f);
  GameObject* liftHand = Ui("Hand", lift->transform(), Vec2(0.5f), Vec2(20, -95), Vec2(110, 110));
  Picture(liftHand, HandTexture(), Color(1, 1, 1, 0.95f));
  liftHand->AddComponent<HintSway>()->vertical = true;
  GameObject* liftText = Ui("Text", lift->transform(), Vec2(0.5f), Vec2(0, 85), Vec2(560, 60));
  Label(liftText, "LIFT TO ATTACK!", 48, kYellow, 4);
  lift->SetActive(false);

  // Backdrop of every end panel.
  GameObject* endPanel = Full("GameEndPanel", r);
  Picture(endPanel, nullptr, Color(kInk.r, kInk.g, kInk.b, 0.55f), 0, true);
  view->gameEndPanel = endPanel;
  Transform* ep = endPanel->transform();

  // Win.
  GameObject* win = Card(ep, "WinPanel", Vec2(620, 520), kMint, "VICTORY!");
  view->winPanel.panel = win;
  // High on a tall screen and to the left on a wide one: the winner's close-up fills the middle of the picture.
  Place(win, Vec2(0.5f, 1), Vec2(0, -250), Vec2(0.5f), Vec2(-190, 10), 0.82f, 0.85f);
  Line(win->transform(), "KillsLabel", "KILLS", Vec2(0, 62), Vec2(560, 60), 44, kInk);
  view->winPanel.endKillsTxt = Line(win->transform(), "Kills", "0", Vec2(0, -60), Vec2(560, 160), 150, kPink, 6);
  for (int i = 0; i < 3; ++i) {
    const float x = (i - 1) * 110.0f;
    GameObject* star = Ui("Star", win->transform(), Vec2(0.5f), Vec2(x, i == 1 ? -178 : -190), Vec2(96, 96));
    Picture(star, StarTexture(), kYellow);
  }
  win->SetActive(false);

  // Lose, with the killer row.
  GameObject* lose = Card(ep, "LosePanel", Vec2(620, 470), kPink, "KNOCKED OUT");
  view->losePanel.panel = lose;
  Place(lose, Vec2(0.5f), Vec2(0, 60), Vec2(0.5f), Vec2(-190, 10), 0.82f);
  Line(lose->transform(), "Sorry", "Better luck next time!", Vec2(0, 55), Vec2(560, 60), 40, kInk);
  GameObject* row = Ui("KillerRow", lose->transform(), Vec2(0.5f), Vec2(0, -85), Vec2(560, 150));
  Picture(row, Pill(), Color(kInk.r, kInk.g, kInk.b, 0.1f), 30);
  Line(row->transform(), "By", "knocked off by", Vec2(0, 40), Vec2(520, 50), 34, kInk);
  GameObject* flag = Ui("KillerFlag", row->transform(), Vec2(0.5f), Vec2(-200, -25), Vec2(84, 56));
  view->losePanel.killerPlayerFlag = Picture(flag, eng::textures::RoundedRect(32, 24, 4), Color(1, 1, 1));
  GameObject* killerName = Ui("KillerName", row->transform(), Vec2(0.5f), Vec2(40, -25), Vec2(380, 70));
  view->losePanel.killerPlayer = Label(killerName, "", kKillerNameFontSize, kPink, 3);
  lose->SetActive(false);

  // Tutorial complete.
  // Like every result, the card holds the outcome and the match's continue control below it is the one way on
  // (it shows 2 s after the end); the card's own tutorial-complete control stays wired but hidden, so the screen
  // never stacks two buttons.
  GameObject* tut = Card(ep, "TutorialPanel", Vec2(620, 380), kBlue, "WELL DONE!");
  view->tutorialPanel.panel = tut;
  Place(tut, Vec2(0.5f), Vec2(0, 60), Vec2(0.5f), Vec2(-190, 10), 0.82f);
  Line(tut->transform(), "Text", "Tutorial complete", Vec2(0, -5), Vec2(560, 70), 50, kInk);
  Line(tut->transform(), "Text2", "Now the real fight begins", Vec2(0, -80), Vec2(560, 60), 36, kInk);
  eng::Button* tutBtn =
      BigButton(tut->transform(), "TutorialContinue", "LET'S GO", Vec2(0.5f, 0), Vec2(0, 90), Vec2(380, 110), kPink);
  eng::Ref<MatchView> viewRef(view);
  tutBtn->onClick.Add([viewRef] {
    if (MatchView* v = viewRef.get()) v->OnTutorialCompletePressed();
  });
  tutBtn->gameObject()->SetActive(false);
  tut->SetActive(false);

  // Arena: title, podium picture, three names with flags, kills.
  eng::Text* arenaTitle = nullptr;
  GameObject* arena = Card(ep, "ArenaPanel", Vec2(620, 660), kArenaWinBandColour, "WIN!", &arenaTitle);
  view->arenaPanel.panel = arena;
  Place(arena, Vec2(0.5f), Vec2(0, 80), Vec2(0.5f), Vec2(-190, 0), 0.8f);
  view->arenaPanel.panelTitle = arenaTitle;
  BuildPodium(view, arena);
  const char* places[3] = {"1st", "2nd", "3rd"};
  for (int i = 0; i < 3; ++i) {
    const float x = i == 0 ? 0.0f : (i == 1 ? -200.0f : 200.0f);  // as on the podium: 2nd, 1st, 3rd
    GameObject* spot = Ui(fmt::format("Place{}", i + 1), arena->transform(), Vec2(0.5f), Vec2(x, -150), Vec2(190, 90));
    view->arenaPanel.podiumSpots.emplace_back(spot);
    Line(spot->transform(), "Place", places[i], Vec2(-50, 22), Vec2(80, 40), 30, kPink);
    GameObject* f = Ui("Flag", spot->transform(), Vec2(0.5f), Vec2(40, 22), Vec2(54, 36));
    view->arenaPanel.winningFlags.emplace_back(Picture(f, eng::textures::RoundedRect(32, 24, 4), Color(1, 1, 1)));
    view->arenaPanel.winningPlayerNames.emplace_back(
        Line(spot->transform(), "Name", "", Vec2(0, -24), Vec2(190, 44), kPodiumNameFontSize, kInk));
  }
  Line(arena->transform(), "KillsLabel", "KILLS", Vec2(-60, -250), Vec2(200, 60), 40, kInk);
  view->arenaPanel.endKillsTxt = Line(arena->transform(), "Kills", "0", Vec2(70, -250), Vec2(160, 80), 72, kPink, 4);
  arena->SetActive(false);

  // Continue, shown by the end of the match 2 s after it.
  eng::Button* cont = BigButton(ep, "ContinueButton", "CONTINUE", Vec2(0.5f, 0), Vec2(0, 170), Vec2(460, 130), kPink);
  view->continueBtn = cont;
  Place(cont->gameObject(), Vec2(0.5f, 0), Vec2(0, 170), Vec2(1, 0.5f), Vec2(-230, -60), 0.8f);
  cont->gameObject()->SetActive(false);
  endPanel->SetActive(false);

  // Pause screen.
  GameObject* pause = Full("PausePanel", r);
  Picture(pause, nullptr, Color(kInk.r, kInk.g, kInk.b, 0.65f), 0, true);
  GameObject* pauseCard = Card(pause->transform(), "Card", Vec2(560, 420), kBlue, "PAUSED");
  Place(pauseCard, Vec2(0.5f), Vec2(0, 40), Vec2(0.5f), Vec2(0, 0), 0.95f);
  Line(pauseCard->transform(), "Text", "Take a breather", Vec2(0, 10), Vec2(500, 60), 40, kInk);
  eng::Button* resume =
      BigButton(pauseCard->transform(), "Resume", "RESUME", Vec2(0.5f, 0), Vec2(0, 90), Vec2(360, 110), kMint);
  resume->onClick.Add([viewRef] {
    if (MatchView* v = viewRef.get()) v->TogglePauseScreen(false);
  });
  view->pausePanel = pause;
  pause->SetActive(false);

  // Rate-us prompt.
  GameObject* rate = Full("RateUsPanel", r);
  Picture(rate, nullptr, Color(kInk.r, kInk.g, kInk.b, 0.6f), 0, true);
  auto* menu = rate->AddComponent<RateUsMenu>();
  GameObject* rateCard = Card(rate->transform(), "Card", Vec2(600, 600), kYellow, "ENJOYING IT?");
  Place(rateCard, Vec2(0.5f), Vec2(0, 40), Vec2(0.5f), Vec2(0, 0), 0.95f);
  Line(rateCard->transform(), "Text", "Tell us with a rating!", Vec2(0, 90), Vec2(540, 60), 40, kInk);
  eng::Ref<RateUsMenu> menuRef(menu);
  eng::Button* rateBtn =
      BigButton(rateCard->transform(), "Rate", "RATE", Vec2(0.5f, 0), Vec2(0, 300), Vec2(380, 100), kPink);
  rateBtn->onClick.Add([menuRef] {
    if (RateUsMenu* m = menuRef.get()) m->ClickedRate();
  });
  eng::Button* laterBtn =
      BigButton(rateCard->transform(), "Later", "LATER", Vec2(0.5f, 0), Vec2(0, 185), Vec2(380, 90), kBlue);
  laterBtn->onClick.Add([menuRef] {
    if (RateUsMenu* m = menuRef.get()) m->ClickedLater();
  });
  eng::Button* neverBtn = BigButton(rateCard->transform(), "Never", "NEVER", Vec2(0.5f, 0), Vec2(0, 75), Vec2(380, 90),
                                    Color::FromHex(0x9a8fb8));
  neverBtn->onClick.Add([menuRef] {
    if (RateUsMenu* m = menuRef.get()) m->ClickedNever();
  });
  view->rateUsPanel = rate;
  rate->SetActive(false);

  root->SetActive(false);
  return root;
}

eng::GameObject* FindLiftTutorial(eng::GameObject* matchView) {
  if (!matchView) return nullptr;
  for (eng::Transform* child : matchView->transform()->children())
    if (child->gameObject()->name() == "LiftTutorial") return child->gameObject();
  return nullptr;
}
