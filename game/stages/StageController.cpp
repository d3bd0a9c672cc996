/*
 * Picks, spawns and lights the stage of a match, and records progress after a win. Init loads the
 * stored counters, flattens the themes' layouts into one level order, clamps the stored index into
 * it, and spawns the tutorial, arena or regular stage. Each spawn replaces the previous instance,
 * then switches the theme's light and applies its colour settings. A regular win writes the
 * advanced counters back to the persisted variables, while a tutorial win only marks the tutorial
 * as cleared.
 */
#include "game/stages/StageController.h"

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Transform.h"
#include "engine/core/Tween.h"
#include "engine/physics/Physics.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/platform/PlayerPrefs.h"
#include "engine/render/RenderSettings.h"
#include "game/core/ContentMemo.h"
#include "game/core/DataHolder.h"
#include "game/core/GameEvents.h"
#include "game/core/MatchServices.h"
#include "game/stages/LightSettingController.h"
#include "game/stages/OnBoardingController.h"
#include "game/stages/StageBuilder.h"
#include "game/stages/TrapBuilders.h"

namespace {

/// The four persisted variables: the persistent holder's when there is one, else stand-alone ones with the same
/// keys, defaults and acceptance rules.
struct ProgressVars {
  IntVar& currentStage;
  IntVar& loops;
  IntVar& difficultyFactor;
  IntVar& layoutGroupIndex;
};

ProgressVars Vars() {
  if (DataHolder* h = DataHolder::Instance.get())
    return {h->CurrentStage, h->Loops, h->DifficultyFactor, h->LayoutGroupIndex};
  // Function-local statics keep their values between calls and outlive the returned references, so
  // Save and Load work on the same variables without a holder.
  static IntVar current{VarKey::CurrentStage, 0, InRange(0, 100000)};
  static IntVar loops{VarKey::Loops, 0, InRange(0, 100000)};
  static IntVar factor{VarKey::DifficultyFactor, 0, InRange(0, 10000000)};
  static IntVar layout{VarKey::LayoutGroupIndex, 1, InRange(1, 4)};
  return {current, loops, factor, layout};
}

/// Blob shadows land on the stage's ground and props, and vanish over the void and liquids.
std::optional<float> StageGroundUnder(const eng::Vec3& p) {
  if (!eng::Engine::Current() || !eng::PhysicsWorld::Find()) return std::nullopt;
  // Liquid surfaces sit on the water layer, which is not in this mask, so a point over them finds
  // no ground.
  const uint32_t mask = (1u << kStageFloorLayer) | (1u << kStagePropLayer);
  // Starting half a unit above the point still finds the floor when the point lies on it or
  // slightly below. The 40 unit ray therefore reaches 39.5 below the point.
  auto hit = eng::Physics::Raycast(p + eng::Vec3(0, 0.5f, 0), eng::Vec3(0, -1, 0), 40.0f, mask,
                                   eng::QueryTriggerInteraction::Ignore);
  if (!hit) return std::nullopt;
  return hit->point.y;
}

/// The tutorial win: the tutorial controller hears of it, and the results screen reads "ClearedOB".
void ClearTutorial() {
  GameEvents::Publish(GameEvents::OnBoarding::Cleared{});
  eng::PlayerPrefs::SetString("ClearedOB", "True");
  eng::PlayerPrefs::Save();
}

}  // namespace

void StageController::Init() {
  StageContext ctx;
  ctx.tutorialCleared = OnBoardingController::ClearedOB();
  ctx.gameMode = DataHolder::Instance ? DataHolder::Instance->gameMode : GameMode::Regular;
  ctx.useLightColors = MatchServices::useLightColors;
  Init(ctx);
  // Set last because the other overload clears it. While it is on, TutorialCleared reads the
  // stored flag instead of the context's copy.
  liveContext_ = true;
}

void StageController::Init(const StageContext& context) {
  context_ = context;
  liveContext_ = false;
  if (!themes) themes = Stages::Shared();
  if (!lightSettingController) lightSettingController = GetComponent<LightSettingController>();
  // The order matters: clamping needs the StageCount set here and the index read by Load, and
  // SelectStage throws on an index outside the order.
  BuildLevelOrder();
  Load();
  int clamped = ClampStageIndex(stageIndex, StageCount);
  if (clamped != stageIndex)
    eng::log::Warn("stages: stored stage {} lies outside the level order of {}; playing {}", stageIndex, StageCount,
                   clamped);
  stageIndex = clamped;
  // Runs for the tutorial and arena too, so the selected regular level is known even when another
  // stage is spawned.
  SelectStage();
  if (!context.tutorialCleared)
    SpawnSpecialStage(themes->oBStage, context.useLightColors);
  else if (context.gameMode == GameMode::Arena)
    SpawnSpecialStage(themes->ArenaStage, context.useLightColors);
  else
    SpawnRegularStage(context.useLightColors);
}

void StageController::BuildLevelOrder() {
  std::vector<ThemeLayouts> order;
  for (const auto& [theme, data] : themes->StageLayouts()) {
    std::vector<std::string> names;
    for (const StageTemplate& l : data.layOuts) names.push_back(l.name());
    order.emplace_back(theme, std::move(names));
  }
  // The leading :: calls the free function; without it the name would resolve to this method.
  stageData = ::BuildLevelOrder(order);
  StageCount = static_cast<int>(stageData.size());
}

void StageController::SelectStage() {
  selStageData = stageData.at(static_cast<size_t>(stageIndex));
  const StageTemplate* t = themes->FindLayout(selStageData.theme, selStageData.stageName);
  // A missing layout leaves an empty template. Only SpawnRegularStage rejects it, so the tutorial
  // and arena can still be played.
  selectedStage = t ? *t : StageTemplate{};
  SelStageData = selStageData;
}

StageReferences* StageController::StageRefs() const {
  eng::GameObject* go = selStageInstance.get();
  return go ? go->GetComponent<StageReferences>() : nullptr;
}

int StageController::CheckedLayoutIndex(const StageTemplate& stage) const {
  const int n = static_cast<int>(stage.layout->altRotation.size());
  // The index counts from 1: with four rotations, 1 to 4 pass and 5 falls back to 1.
  if (layoutIndex >= 1 && layoutIndex <= n) return layoutIndex;
  // The progression only makes 1 to 4; anything else came from outside and plays the first rotation.
  eng::log::Warn("stages: layout group {} is outside 1..{} of '{}'; using 1", layoutIndex, n, stage.name());
  return 1;
}

eng::GameObject* StageController::Spawn(const StageTemplate& stage, float yaw) {
  if (eng::GameObject* old = selStageInstance.get()) {
    // Out of sight and out of the physics world at once; the object itself goes at the end of the frame.
    old->SetActive(false);
    eng::Engine::Get().Destroy(old);
  }
  eng::GameObject* go = eng::Engine::Get().Instantiate(stage.prefab(), eng::Vec3(0), eng::Identity());
  go->transform()->SetRotation(eng::Euler(0, yaw, 0));
  selStageInstance = go;
  // The hook is a free function that casts its ray at call time, so it holds no pointer to the
  // stage and stays usable after the next Spawn.
  eng::RenderSettings::current().groundHeight = StageGroundUnder;
  return go;
}

void StageController::SpawnRegularStage(bool useLightColors) {
  if (!selectedStage) throw std::runtime_error("stages: no layout named '" + selStageData.stageName + "'");
  // Layout group 1 reads element 0, hence the subtraction.
  const float yaw = selectedStage.layout->altRotation[static_cast<size_t>(CheckedLayoutIndex(selectedStage) - 1)];
  eng::log::Info("Selected rot {}", yaw);
  Spawn(selectedStage, yaw);
  SwitchThemeLights(selectedStage.theme());
  if (lightSettingController) lightSettingController->SetLightSettings(selectedStage.theme(), useLightColors);
}

void StageController::SpawnSpecialStage(const StageTemplate& stage, bool useLightColors) {
  // Special stages use a fixed turn and ignore the layout group's rotation.
  Spawn(stage, 90.0f);
  SwitchThemeLights(stage.theme());
  // Ambient, fog and swatch come from the Garden settings, while the light object switched on
  // above follows the stage's own theme.
  if (lightSettingController) lightSettingController->SetLightSettings(StageTheme::Garden, useLightColors);
}

void StageController::SwitchThemeLights(StageTheme theme) {
  // Every other theme's light is switched off in the same pass, so no light of the previous stage
  // stays on.
  for (const auto& [t, light] : lights)
    if (eng::Light* l = light.get()) l->gameObject()->SetActive(t == theme);
}

bool StageController::TutorialCleared() const {
  return liveContext_ ? OnBoardingController::ClearedOB() : context_.tutorialCleared;
}

void StageController::ProgressToNextStage() {
  // A tutorial win leaves the level counters alone, so the first regular match starts at the
  // stored stage.
  if (!TutorialCleared()) {
    ClearTutorial();
    // With a context passed in by the caller, TutorialCleared reads this copy; left unset, the
    // next win would count as a tutorial win again.
    context_.tutorialCleared = true;
    return;
  }
  LevelProgress p = AdvanceLevel(progress(), StageCount);
  stageIndex = p.stageIndex;
  loops = p.loops;
  stagesCleared = p.stagesCleared;
  layoutIndex = p.layoutIndex;
  Save();
}

void StageController::ArenaLevelCompleted() {
  if (TutorialCleared()) {
    // An arena win goes to the data holder alone; this controller's stage, loop and layout
    // counters do not move.
    if (DataHolder* h = DataHolder::Instance.get()) h->OnArenaCompleted();
    return;
  }
  ClearTutorial();
  context_.tutorialCleared = true;
}

void StageController::SetLightForTutorial(float fromIntensity, float toIntensity) {
  // The tween runs for half a second and may outlive the light, so the callback looks the
  // reference up at every step. Without a Kitchen light the tween runs with no effect.
  eng::Ref<eng::Light> kitchen;
  if (auto it = lights.find(StageTheme::Kitchen); it != lights.end()) kitchen = it->second;
  eng::Ref<eng::GameObject> self(gameObject());
  eng::Tweens()
      .Value(gameObject(), fromIntensity, toIntensity, 0.5f,
             [kitchen](float v) {
               if (eng::Light* l = kitchen.get()) l->intensity = v;
             })
      .SetOnComplete([self] {
        if (eng::GameObject* go = self.get()) eng::Tweens().Cancel(go);
      });
}

void StageController::Save() {
  ProgressVars v = Vars();
  v.currentStage.value = stageIndex;
  v.loops.value = loops;
  // The count of cleared stages is what is stored as the difficulty factor; Load reads it back the
  // same way.
  v.difficultyFactor.value = stagesCleared;
  v.layoutGroupIndex.value = layoutIndex;
  v.currentStage.Save(true);
  v.loops.Save(true);
  v.difficultyFactor.Save(true);
  v.layoutGroupIndex.Save(true);
}

void StageController::Load() {
  ProgressVars v = Vars();
  v.currentStage.Load();
  v.loops.Load();
  v.difficultyFactor.Load();
  v.layoutGroupIndex.Load();
  stageIndex = v.currentStage.value;
  layoutIndex = v.layoutGroupIndex.value;
  loops = v.loops.value;
  stagesCleared = v.difficultyFactor.value;
}

void StageController::CompleteALoop() {
  ProgressVars v = Vars();
  v.loops.value += 1;
  // The field must follow the variable, because a later Save writes the field and would otherwise
  // undo this increment.
  loops = v.loops.value;
  v.loops.Save(true);
}

void StageController::ClearStage() {
  ProgressVars v = Vars();
  v.difficultyFactor.value += 1;
  // Copied back for the same reason as in CompleteALoop: Save writes from the field.
  stagesCleared = v.difficultyFactor.value;
  v.difficultyFactor.Save(true);
}

namespace {

/// The stages' look (water and other colours), read and checked once per process while its file stays the same.
StageLookData LoadStageLook() {
  static ContentMemo<StageLookData> memo;
  return memo.Get("stage_lights.json",
                  [](const std::string& name) { return StageLookData::Parse(eng::Content::Load(name).root()); });
}

}  // namespace

eng::GameObject* BuildStageController(eng::Transform* parent) {
  // Registration comes first so that the hazard types are known before a stage is built from its
  // layout.
  RegisterTrapHazards();  // the stages' traps, conveyor belts and prop activators
  eng::GameObject* go = eng::GameObject::Create("StageController", parent);
  auto settings = StageLightSettings::Shared();
  auto* lsc = go->AddComponent<LightSettingController>();
  lsc->Setup(settings, LoadStageLook());
  auto* sc = go->AddComponent<StageController>();
  sc->themes = Stages::Shared();
  sc->lightSettingController = lsc;
  for (int i = 0; i < EnumCount<StageTheme>(); ++i) {
    auto theme = static_cast<StageTheme>(i);
    const LightSetting& s = settings->GetLightSetting(theme);
    eng::GameObject* lightObj = eng::GameObject::Create("Light " + std::string(EnumName(theme)), go->transform());
    lightObj->transform()->SetRotation(eng::Euler(s.lightEuler));
    auto* light = lightObj->AddComponent<eng::Light>();
    light->color = s.lightColor;
    light->intensity = s.lightIntensity;
    // All lights start off; SwitchThemeLights turns on the one that matches the spawned stage.
    lightObj->SetActive(false);
    sc->lights[theme] = light;
  }
  return go;
}
