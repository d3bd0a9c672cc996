// Navigation costs: nearest-point queries on a typical stage, a navigation mesh build from ~10k triangles, and a
// crowd update with 30 agents.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/navigation/NavMesh.h"
#include "engine/navigation/NavMeshAgent.h"
#include "engine/navigation/NavMeshSurface.h"
#include "engine/physics/BoxCollider.h"

namespace {

using namespace eng;

// Filled by BM_SamplePosition and reduced to a percentile in main once all benchmarks have run.
// The library may call a benchmark function several times while it settles on an iteration count,
// so each call clears the vector and only the last call's timings remain.
std::vector<double> gSampleMicros;
// Stays 0 when BM_SamplePositionPerPoint did not run, which main uses to leave out its INFO line.
double gPointP99 = 0;

// A 40 x 40 arena floor with a raised centre platform, ramps' worth of blocks and ~40 obstacles.
NavMeshSurface* BuildStage() {
  GameObject* root = GameObject::Create("stage");
  auto block = [&](const Vec3& c, const Vec3& s) {
    GameObject* g = GameObject::Create("block", root->transform());
    g->transform()->SetPosition(c);
    g->AddComponent<BoxCollider>()->SetSize(s);
  };
  // Positions are box centres, so a height of 1 centred at -0.5 puts the floor's top at y = 0.
  block({0, -0.5f, 0}, {40, 1, 40});
  block({0, 0.15f, 0}, {8, 0.3f, 8});
  // Eight blocks to a row: i = 37 gives column 5, row 4, so x = 8 and z = 16. The last row holds
  // only six.
  for (int i = 0; i < 38; ++i) block({-17.0f + (i % 8) * 5, 0.5f, -16.0f + (i / 8) * 8}, {1, 1, 1});
  auto* s = root->AddComponent<NavMeshSurface>();
  s->settings.agentRadius = 0.4f;
  s->BuildNavMesh();
  return s;
}

void BM_SamplePosition(benchmark::State& state) {
  Engine engine;
  BuildStage();
  Random rng(7);
  std::vector<Vec3> points(4096);
  // The floor ends at 20 on each side, so some points start beyond its edge.
  // BM_SamplePositionPerPoint repeats this seed and draw order to get identical points; change
  // both together.
  for (Vec3& p : points) p = {rng.Range(-22.0f, 22.0f), rng.Range(-0.5f, 2.0f), rng.Range(-22.0f, 22.0f)};
  size_t i = 0, found = 0;
  gSampleMicros.clear();
  gSampleMicros.reserve(1 << 20);
  for (auto _ : state) {
    // The mask wraps the index because 4096 is a power of two: query 4096 reuses point 0.
    const Vec3& p = points[i++ & 4095];
    auto t0 = std::chrono::steady_clock::now();
    auto hit = NavMesh::SamplePosition(p, 2.0f, 1u << navarea::kWalkable);
    auto t1 = std::chrono::steady_clock::now();
    found += hit.has_value();
    benchmark::DoNotOptimize(hit);
    // The cap equals the reserved capacity, so push_back never reallocates in the loop. Later
    // queries still run but go unrecorded.
    if (gSampleMicros.size() < (1u << 20))
      gSampleMicros.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
  }
  state.counters["hit_rate"] = static_cast<double>(found) / std::max<size_t>(1, i);
}
BENCHMARK(BM_SamplePosition);

// The same queries, each timed 40 times and kept at its fastest: the cost of every point without the machine's
// scheduling noise, so its tail shows which points are slow rather than which calls were interrupted.
void BM_SamplePositionPerPoint(benchmark::State& state) {
  Engine engine;
  BuildStage();
  Random rng(7);
  std::vector<Vec3> points(4096);
  for (Vec3& p : points) p = {rng.Range(-22.0f, 22.0f), rng.Range(-0.5f, 2.0f), rng.Range(-22.0f, 22.0f)};
  std::vector<double> fastest(points.size(), 1e9);
  for (auto _ : state)
    for (int r = 0; r < 40; ++r)
      for (size_t i = 0; i < points.size(); ++i) {
        // Passes are the outer loop, so a point's repeats are separated by the 4095 other queries
        // instead of running back to back.
        auto t0 = std::chrono::steady_clock::now();
        auto hit = NavMesh::SamplePosition(points[i], 2.0f, 1u << navarea::kWalkable);
        auto t1 = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(hit);
        fastest[i] = std::min(fastest[i], std::chrono::duration<double, std::micro>(t1 - t0).count());
      }
  std::sort(fastest.begin(), fastest.end());
  // With 4096 points the index is 0.99 * 4095 = 4054.05, cut to 4054, leaving 41 slower points
  // above it.
  gPointP99 = fastest[static_cast<size_t>(0.99 * (fastest.size() - 1))];
  state.counters["p99_us"] = gPointP99;
  state.counters["max_us"] = fastest.back();
}
// One iteration already makes 40 * 4096 = 163,840 queries.
BENCHMARK(BM_SamplePositionPerPoint)->Iterations(1);

// A 71 x 71 vertex height field: 70 x 70 quads, 9,800 triangles.
void BM_NavMeshBuild10k(benchmark::State& state) {
  Engine engine;
  std::vector<Vec3> v;
  std::vector<uint32_t> idx;
  const int n = 70;
  for (int z = 0; z <= n; ++z)
    for (int x = 0; x <= n; ++x)
      v.push_back({x * 0.6f - 21, 0.4f * std::sin(x * 0.3f) * std::cos(z * 0.25f), z * 0.6f - 21});
  for (int z = 0; z < n; ++z)
    for (int x = 0; x < n; ++x) {
      // A row holds n + 1 = 71 vertices, so the first quad has a = 0, b = 1, c = 71, d = 72. Its
      // triangles (0, 71, 1) and (1, 71, 72) share edge b-c and both wind to face +y.
      uint32_t a = z * (n + 1) + x, b = a + 1, c = a + n + 1, d = c + 1;
      idx.insert(idx.end(), {a, c, b, b, c, d});
    }
  GameObject* root = GameObject::Create("terrain");
  auto* s = root->AddComponent<NavMeshSurface>();
  s->AddTriangles(v, idx);
  for (auto _ : state) benchmark::DoNotOptimize(s->BuildNavMesh());
  state.counters["triangles"] = static_cast<double>(s->sourceTriangles());
  state.counters["polygons"] = s->data() ? s->data()->polygonCount() : 0;
}
BENCHMARK(BM_NavMeshBuild10k)->Unit(benchmark::kMillisecond);

void BM_CrowdUpdate30(benchmark::State& state) {
  Engine engine;
  BuildStage();
  Random rng(3);
  std::vector<NavMeshAgent*> agents;
  // Retries until a random point hits the mesh, so the stage must be built first or this never
  // returns.
  auto target = [&] {
    for (;;)
      if (auto hit = NavMesh::SamplePosition({rng.Range(-18.0f, 18.0f), 0, rng.Range(-18.0f, 18.0f)}, 1.0f))
        return hit->position;
  };
  for (int i = 0; i < 30; ++i) {
    GameObject* g = GameObject::Create("bot");
    g->transform()->SetPosition(target());
    auto* a = g->AddComponent<NavMeshAgent>();
    a->radius = 0.4f;
    a->speed = 5;
    a->SetDestination(target());
    agents.push_back(a);
  }
  for (auto _ : state) {
    // Agents close to their goal get a new one, which keeps the crowd moving. These queries count
    // towards the measured time.
    for (NavMeshAgent* a : agents)
      if (a->remainingDistance() < 0.5f) a->SetDestination(target());
    engine.Frame(1.0f / 60);
  }
}
BENCHMARK(BM_CrowdUpdate30)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  eng::log::Init("", true);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (!gSampleMicros.empty()) {
    std::sort(gSampleMicros.begin(), gSampleMicros.end());
    double p99 = gSampleMicros[static_cast<size_t>(0.99 * (gSampleMicros.size() - 1))];
    // The limit is only printed; the exit code is 0 whether or not it is met.
    std::printf("GOAL sample_p99_us %.3f <= 1.5\n", p99);
  }
  if (gPointP99 > 0) std::printf("INFO sample_per_point_p99_us %.3f (each point at its fastest of 40)\n", gPointP99);
  return 0;
}
