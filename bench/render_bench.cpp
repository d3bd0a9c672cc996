// Renderer costs: CPU time to build and submit a frame of 50 characters on a stage, and frames per second
// of the showcase at 640×360 on whatever GL the machine offers (llvmpipe without a GPU).
#include <benchmark/benchmark.h>
#include <epoxy/gl.h>
#include <fmt/format.h>

#include "app/showcase/Showcase.h"
#include "app/showcase/ShowcaseActor.h"
#include "engine/core/Engine.h"
#include "engine/render/BlobShadow.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/MeshBuilders.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/Screen.h"
#include "engine/render/SdlWindowBackend.h"
#include "engine/render/SkinnedMeshRenderer.h"

namespace eng {
namespace {

/// A stage with 50 skinned, wobbling characters (eyes, shadow) under one camera and light.
void BuildCrowd() {
  GameObject* cam = GameObject::Create("cam");
  cam->transform()->SetPosition({0, 14, -18});
  cam->transform()->LookAt({0, 0, 0});
  cam->AddComponent<Camera>();
  GameObject::Create("sun")->AddComponent<Light>()->transform()->SetRotation(Euler(50, -30, 0));
  auto stage = GameObject::Create("stage")->AddComponent<MeshRenderer>();
  stage->mesh = meshes::RoundedBox({20, 1, 20}, 0.3f);
  stage->SetSharedMaterial(Material::Create("Lit", Color(0.5f, 0.9f, 0.6f)));
  auto body = meshes::SkinnedCapsule(0.4f, 1.5f, 4);
  auto eye = meshes::Sphere(0.12f, 12, 8);
  auto eyeMat = Material::Create("Lit", Color(1, 1, 1));
  for (int i = 0; i < 50; ++i) {
    GameObject* root = GameObject::Create(fmt::format("c{}", i));
    root->transform()->SetPosition({float(i % 10) * 1.8f - 8, 0, float(i / 10) * 1.8f - 4});
    GameObject* b = GameObject::Create("body", root->transform());
    b->transform()->SetLocalPosition({0, 0.75f, 0});
    auto* r = b->AddComponent<SkinnedMeshRenderer>();
    r->mesh = body;
    r->SetSharedMaterial(Material::Create("Lit", Color(1, 0.3f + 0.01f * i, 0.4f)));
    std::vector<Transform*> bones;
    Transform* parent = b->transform();
    for (int k = 0; k < 4; ++k) {
      GameObject* bone = GameObject::Create("bone", parent);
      bone->transform()->SetLocalPosition({0, k == 0 ? -0.5f : 0.35f, 0});
      bones.push_back(bone->transform());
      parent = bone->transform();
    }
    r->SetBones(bones);
    for (float s : {-1.0f, 1.0f}) {
      GameObject* e = GameObject::Create("eye", bones.back());
      e->transform()->SetLocalPosition({s * 0.15f, 0.1f, 0.35f});
      auto* er = e->AddComponent<MeshRenderer>();
      er->mesh = eye;
      er->SetSharedMaterial(eyeMat);
    }
    root->AddComponent<BlobShadow>();
    auto* actor = root->AddComponent<showcase::ShowcaseActor>();
    actor->home = root->transform()->position();
    actor->phase = i * 0.4f;
    actor->body = r;
    for (Transform* t : bones) actor->bones.emplace_back(t);
  }
}

std::unique_ptr<AppBackend> OpenContext(int w, int h) {
  AppOptions o;
  o.windowWidth = w;
  o.windowHeight = h;
  auto b = CreateSdlWindowBackend();
  if (!b->Init(o)) return nullptr;
  return b;
}

void BM_Frame50Characters(benchmark::State& state) {
  auto backend = OpenContext(640, 360);
  if (!backend) {
    state.SkipWithError("no GL context");
    return;
  }
  {
    Engine engine;
    auto* rs = engine.AddOwnedSystem(std::make_unique<RenderSystem>());
    BuildCrowd();
    engine.RunFrames(3, 1.0f / 60);
    glFinish();
    for (auto _ : state) {
      // CPU side only: update, cull, sort and issue draw calls; the GPU (or llvmpipe) works behind.
      engine.Frame(1.0f / 60);
      state.PauseTiming();
      glFinish();
      state.ResumeTiming();
    }
    state.counters["renderers"] = rs->drawnRenderers();
  }
  backend->Shutdown();
}
BENCHMARK(BM_Frame50Characters)->Unit(benchmark::kMillisecond);

/// The same frame without a context: rendering is skipped, leaving the simulation side for comparison.
void BM_Frame50CharactersHeadless(benchmark::State& state) {
  Engine engine;
  auto* rs = engine.AddOwnedSystem(std::make_unique<RenderSystem>());
  BuildCrowd();
  engine.RunFrames(3, 1.0f / 60);
  size_t collected = 0;
  for (auto _ : state) {
    engine.Frame(1.0f / 60);
    // Culling and sorting still cost CPU with no GL; measure them too.
    collected = rs->Collect(*Camera::main()).size();
    benchmark::DoNotOptimize(collected);
  }
  state.counters["renderers"] = double(collected);
}
BENCHMARK(BM_Frame50CharactersHeadless)->Unit(benchmark::kMillisecond);

void BM_ShowcaseFps640x360(benchmark::State& state) {
  auto backend = OpenContext(640, 360);
  if (!backend) {
    state.SkipWithError("no GL context");
    return;
  }
  {
    Engine engine;
    showcase::BuildShowcaseScene(engine);
    engine.RunFrames(3, 1.0f / 60);
    for (auto _ : state) {
      engine.Frame(1.0f / 60);
      backend->EndFrame(engine);  // present, as the program does
      glFinish();
    }
    state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
  }
  backend->Shutdown();
}
BENCHMARK(BM_ShowcaseFps640x360)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace eng

BENCHMARK_MAIN();
