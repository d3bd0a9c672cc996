/*
 * Runs an engine frame by frame and checks exactly which component callbacks and routine steps
 * happen, and in what order. Components append a line to one shared log as each callback runs,
 * while routines record their steps in a list on their own component; a test then compares either
 * with the sequence it expects. Objects are created through static calls that are not handed the
 * engine, so the fixture's engine has to exist first. Most tests set up objects, run a frame so
 * that starting is over, clear the log, and only then do what they check. Frame lengths are passed
 * in, so waits and delays can be worked out by adding them up.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/core/Engine.h"

using namespace eng;

namespace {
// Shared by every logging component, so the order of entries shows how callbacks of different
// objects interleave. Tests clear it midway to compare only what comes after.
std::vector<std::string> gLog;

// The id is read when a callback runs, not when the probe is made, so an id changed before Awake
// shows in the log. FixedUpdate is not overridden, which matters to the phase mask test.
class Probe : public Component {
 public:
  std::string id;
  explicit Probe(std::string i = "p") : id(std::move(i)) {}
  void Awake() override { gLog.push_back(id + ":Awake"); }
  void OnEnable() override { gLog.push_back(id + ":OnEnable"); }
  void Start() override { gLog.push_back(id + ":Start"); }
  void Update() override { gLog.push_back(id + ":Update"); }
  void LateUpdate() override { gLog.push_back(id + ":LateUpdate"); }
  void OnDisable() override { gLog.push_back(id + ":OnDisable"); }
  void OnDestroy() override { gLog.push_back(id + ":OnDestroy"); }
};

// Creates an object from inside the update pass. The flag limits this to the first Update, so
// later frames show the one child settling in and no new ones.
class Spawner : public Component {
 public:
  bool spawned = false;
  void Update() override {
    gLog.push_back("spawner:Update");
    if (!spawned) {
      spawned = true;
      GameObject::Create("child")->AddComponent<Probe>("late");
    }
  }
};

class Idle : public Component {};

// Each routine records a step before or after a suspension, so the length of the list tells how
// far it has got.
class Waiter : public Component {
 public:
  std::vector<std::string> steps;
  Routine Run(float seconds) {
    steps.push_back("begin");
    co_await WaitForSeconds{seconds};
    steps.push_back("after-scaled");
    co_await WaitForSecondsRealtime{seconds};
    steps.push_back("after-real");
  }
  // Suspends after its last step too: with n = 2 it records child0 at once and child1 a frame
  // later, and returns only in the frame after that.
  Routine Child(int n) {
    for (int i = 0; i < n; ++i) {
      steps.push_back("child" + std::to_string(i));
      co_await NextFrame{};
    }
  }
  Routine Parent() {
    steps.push_back("parent-begin");
    co_await Child(2);
    steps.push_back("parent-end");
  }
  Routine Realtime(float s) {
    co_await WaitForSecondsRealtime{s};
    steps.push_back("real-done");
  }
  // Never returns by itself, so it ends only when something stops it. It ticks once on starting
  // and once per frame after that: n frames leave n + 1 ticks.
  Routine Forever() {
    for (;;) {
      steps.push_back("tick");
      co_await NextFrame{};
    }
  }
};

struct EngineTest : ::testing::Test {
  Engine engine;
  // The engine member is constructed before this runs, so each test begins with a fresh engine and
  // an empty log, whatever the last test left there.
  void SetUp() override { gLog.clear(); }
};
}  // namespace

TEST_F(EngineTest, LifecycleOrderAcrossFrames) {
  auto* g = GameObject::Create("a");
  g->AddComponent<Probe>("a");
  // Awake and OnEnable run inside AddComponent, before any frame; Start waits for the first frame.
  EXPECT_EQ(gLog, (std::vector<std::string>{"a:Awake", "a:OnEnable"}));
  engine.Frame(0.016f);
  EXPECT_EQ(gLog, (std::vector<std::string>{"a:Awake", "a:OnEnable", "a:Start", "a:Update", "a:LateUpdate"}));
}

TEST_F(EngineTest, ObjectCreatedDuringUpdateStartsNextFrame) {
  GameObject::Create("s")->AddComponent<Spawner>();
  engine.Frame(0.016f);
  // The new component woke at once but has not started or updated yet.
  EXPECT_EQ(gLog, (std::vector<std::string>{"spawner:Update", "late:Awake", "late:OnEnable"}))
      << "a component made during Update must not get LateUpdate before Start";
  gLog.clear();
  engine.Frame(0.016f);
  // Pending starts run before the update pass, so late:Start comes ahead of spawner:Update even
  // though the spawner is older.
  EXPECT_EQ(gLog, (std::vector<std::string>{"late:Start", "spawner:Update", "late:Update", "late:LateUpdate"}));
}

TEST_F(EngineTest, BuildBatchDefersAwakeUntilFieldsAreSet) {
  Prefab prefab = [] {
    auto* g = GameObject::Create("prefab");
    auto* p = g->AddComponent<Probe>("unset");
    // Set after AddComponent has returned. If Awake ran inside that call, as it does outside a
    // prefab build, the log would read unset:Awake.
    p->id = "set";
    return g;
  };
  auto* g = engine.Instantiate(prefab, Vec3(1, 2, 3), Identity());
  EXPECT_EQ(gLog, (std::vector<std::string>{"set:Awake", "set:OnEnable"}));
  EXPECT_EQ(g->transform()->position(), Vec3(1, 2, 3));
}

TEST_F(EngineTest, DeactivateAndDestroyOrder) {
  auto* g = GameObject::Create("a");
  auto* child = GameObject::Create("b", g->transform());
  child->AddComponent<Probe>("b");
  engine.Frame(0.016f);
  gLog.clear();
  // Only the child has a probe, so the OnDisable logged here shows the switch reaching down the
  // hierarchy. The child's own flag stays true, which is why switching the parent on again is
  // enough to enable it.
  g->SetActive(false);
  EXPECT_FALSE(child->activeInHierarchy());
  EXPECT_TRUE(child->activeSelf());
  EXPECT_EQ(gLog, (std::vector<std::string>{"b:OnDisable"}));
  engine.Frame(0.016f);
  EXPECT_EQ(gLog.size(), 1u) << "inactive components get no updates";
  g->SetActive(true);
  EXPECT_EQ(gLog.back(), "b:OnEnable");
  gLog.clear();
  Ref<GameObject> ref(child);
  Ref<Probe> pref(child->GetComponent<Probe>());
  Destroy(g);
  EXPECT_TRUE(ref.alive()) << "destruction happens at the end of the frame";
  engine.Frame(0.016f);
  // The object is still active during its last frame, so it gets both updates before the teardown.
  // There is no second Start, as it started in the first frame.
  EXPECT_EQ(gLog, (std::vector<std::string>{"b:Update", "b:LateUpdate", "b:OnDisable", "b:OnDestroy"}));
  EXPECT_FALSE(ref.alive());
  EXPECT_EQ(ref.get(), nullptr);
  EXPECT_EQ(pref.get(), nullptr);
}

TEST_F(EngineTest, DelayedDestroyUsesScaledTime) {
  auto* g = GameObject::Create("a");
  Ref<GameObject> ref(g);
  Destroy(g, 0.5f);
  engine.RunFrames(20, 0.02f);  // 0.4 s
  EXPECT_TRUE(ref.alive());
  Time::SetTimeScale(0);
  // These frames add up to 2 s unscaled, far past the delay, so only a timer on scaled time keeps
  // the object alive.
  engine.RunFrames(100, 0.02f);
  EXPECT_TRUE(ref.alive()) << "scaled time is held at time scale 0";
  Time::SetTimeScale(1);
  // Brings the scaled total to 26 × 0.02 = 0.52 s. Five frames would land on 0.5 s itself, where
  // rounding could decide the result.
  engine.RunFrames(6, 0.02f);
  EXPECT_FALSE(ref.alive());
}

TEST_F(EngineTest, IdleComponentsAreNotInUpdateLists) {
  auto* g = GameObject::Create("a");
  for (int i = 0; i < 10; ++i) g->AddComponent<Idle>();
  // The mask depends on which per-frame methods a type overrides: Idle has none and gives 0, while
  // Probe gives the update and late update bits and nothing for Awake, Start or the others.
  EXPECT_EQ(PhaseMaskOf<Idle>(), 0u);
  EXPECT_EQ(PhaseMaskOf<Probe>(), unsigned(kPhaseUpdate | kPhaseLateUpdate));
}

TEST_F(EngineTest, RoutineFirstStepRunsAtOnceAndScaledWaitHoldsAtZero) {
  auto* w = GameObject::Create("w")->AddComponent<Waiter>();
  engine.Frame(0.02f);
  auto h = w->StartRoutine(w->Run(0.1f));
  EXPECT_EQ(w->steps, (std::vector<std::string>{"begin"}));
  Time::SetTimeScale(0);
  engine.RunFrames(50, 0.02f);
  EXPECT_EQ(w->steps.size(), 1u) << "scaled wait must hold while the time scale is 0";
  Time::SetTimeScale(1);
  // 6 × 0.02 = 0.12 s of scaled time passes the 0.1 s wait. The real-time wait begins only then,
  // so it cannot have ended within the same six frames and the count is exactly 2.
  engine.RunFrames(6, 0.02f);
  ASSERT_EQ(w->steps.size(), 2u);
  Time::SetTimeScale(0);
  engine.RunFrames(6, 0.02f);
  EXPECT_EQ(w->steps.size(), 3u) << "real-time waits run at time scale 0";
  EXPECT_FALSE(h.running());
}

TEST_F(EngineTest, AwaitingAnotherRoutine) {
  auto* w = GameObject::Create("w")->AddComponent<Waiter>();
  w->StartRoutine(w->Parent());
  // Starting the parent runs straight through into the awaited child, up to the child's first
  // suspension, without a frame. The second frame below ends the child's loop and resumes the
  // parent in that same frame.
  EXPECT_EQ(w->steps, (std::vector<std::string>{"parent-begin", "child0"}));
  engine.Frame(0.02f);
  engine.Frame(0.02f);
  EXPECT_EQ(w->steps, (std::vector<std::string>{"parent-begin", "child0", "child1", "parent-end"}));
}

TEST_F(EngineTest, DeactivationStopsRoutinesButDisablingDoesNot) {
  auto* g = GameObject::Create("w");
  auto* w = g->AddComponent<Waiter>();
  auto h = w->StartRoutine(w->Forever());
  engine.RunFrames(2, 0.02f);
  // One tick on starting and one for each of the two frames. The two frames while disabled make it
  // 5, and deactivation then holds it there.
  EXPECT_EQ(w->steps.size(), 3u);
  w->SetEnabled(false);
  engine.RunFrames(2, 0.02f);
  EXPECT_EQ(w->steps.size(), 5u) << "a disabled component's routines keep running";
  g->SetActive(false);
  EXPECT_FALSE(h.running());
  engine.RunFrames(2, 0.02f);
  EXPECT_EQ(w->steps.size(), 5u);
}

TEST_F(EngineTest, StopRoutineAndDestroyOwner) {
  auto* g = GameObject::Create("w");
  auto* w = g->AddComponent<Waiter>();
  auto h = w->StartRoutine(w->Forever());
  engine.Frame(0.02f);
  h.Stop();
  engine.RunFrames(3, 0.02f);
  EXPECT_EQ(w->steps.size(), 2u);
  auto h2 = w->StartRoutine(w->Forever());
  Destroy(g);
  engine.Frame(0.02f);
  // Destroy is deferred, so the handle is checked after a frame has carried it out. The routine
  // count is read one frame later still.
  EXPECT_FALSE(h2.running());
  engine.Frame(0.02f);
  EXPECT_EQ(engine.routines().count(), 0u);
}

TEST_F(EngineTest, FindByTagAndComponentQueries) {
  auto* a = GameObject::Create("a");
  a->SetTag("Player");
  auto* b = GameObject::Create("b", a->transform());
  b->AddComponent<Probe>("x");
  auto* c = GameObject::Create("c", b->transform());
  c->SetActive(false);
  c->AddComponent<Idle>();
  EXPECT_EQ(engine.FindWithTag("Player"), a);
  EXPECT_EQ(engine.FindWithTag("Nope"), nullptr);
  EXPECT_NE(a->GetComponentInChildren<Probe>(), nullptr);
  // The search skips inactive objects unless passed true, and c is inactive. The upward search and
  // the path lookup below both work with c all the same; the path starts below a and leaves out
  // a's own name.
  EXPECT_EQ(a->GetComponentInChildren<Idle>(), nullptr);
  EXPECT_NE(a->GetComponentInChildren<Idle>(true), nullptr);
  EXPECT_EQ(c->GetComponentInParent<Probe>(), b->GetComponent<Probe>());
  EXPECT_EQ(a->transform()->Find("b/c"), c->transform());
}

TEST_F(EngineTest, SceneLoadReplacesObjectsAndKeepsSurvivors) {
  int builds = 0;
  engine.RegisterScene(0, "Boot", [&](Scene&) {
    ++builds;
    GameObject::Create("boot-thing");
  });
  engine.RegisterScene(1, "Match", [&](Scene&) { GameObject::Create("match-thing"); });
  engine.LoadScene(0);
  engine.Frame(0.02f);
  ASSERT_EQ(engine.activeScene()->name(), "Boot");
  auto* keeper = GameObject::Create("keeper");
  DontDestroyOnLoad(keeper);
  // Taken while Boot is active, to tell when the object its build callback made is gone. The first
  // frame after the request leaves it alive; the second completes the load and replaces it.
  Ref<GameObject> bootThing(engine.Find("boot-thing"));
  auto op = engine.LoadSceneAsync("Match");
  engine.Frame(0.02f);
  EXPECT_FALSE(op->isDone) << "a background load takes at least one more frame";
  EXPECT_TRUE(bootThing.alive());
  engine.Frame(0.02f);
  EXPECT_TRUE(op->isDone);
  EXPECT_EQ(engine.activeScene()->buildIndex(), 1);
  EXPECT_FALSE(bootThing.alive());
  EXPECT_NE(engine.Find("keeper"), nullptr);
  EXPECT_NE(engine.Find("match-thing"), nullptr);
}

TEST_F(EngineTest, FixedStepsFollowScaledTime) {
  struct Fixed : Component {
    int n = 0;
    void FixedUpdate() override { ++n; }
  };
  auto* f = GameObject::Create("f")->AddComponent<Fixed>();
  engine.Frame(0.0f);  // start
  // 50 × 0.02 = 1 s gives 50 steps, one per 0.02 s. At half scale the same frames cover 0.5 s and
  // add 25, making 75; at scale 0 they add none.
  engine.RunFrames(50, 0.02f);
  EXPECT_EQ(f->n, 50);
  Time::SetTimeScale(0.5f);
  engine.RunFrames(50, 0.02f);
  EXPECT_EQ(f->n, 75);
  Time::SetTimeScale(0);
  engine.RunFrames(50, 0.02f);
  EXPECT_EQ(f->n, 75);
}

// A destruction requested but not yet carried out when the engine shuts down still runs OnDisable/OnDestroy, so
// nothing it registered elsewhere (renderers, bodies) outlives the engine.
TEST_F(EngineTest, ShutdownFinishesDestructionsRequestedThisFrame) {
  auto* doomed = GameObject::Create("doomed");
  doomed->AddComponent<Probe>("d");
  GameObject::Create("kept")->AddComponent<Probe>("k");
  engine.Frame(0.016f);
  gLog.clear();
  Destroy(doomed);
  engine.Shutdown();
  // Exactly one, so an object already waiting for destruction is not torn down again along with
  // everything else.
  EXPECT_EQ(std::count(gLog.begin(), gLog.end(), "d:OnDestroy"), 1);
  EXPECT_EQ(std::count(gLog.begin(), gLog.end(), "k:OnDestroy"), 1);
}

namespace {
/// Adds a probe to another object when it is disabled (as a teardown call that builds something might).
class AddsOnDisable : public Component {
 public:
  GameObject* onto = nullptr;
  void OnDisable() override {
    gLog.push_back("adder:OnDisable");
    if (onto) onto->AddComponent<Probe>("added");
  }
  void OnDestroy() override { gLog.push_back("adder:OnDestroy"); }
};
}  // namespace

// Tearing down a tree: every component of every object gets its OnDisable, then every one its OnDestroy, in the
// teardown's order, each once, with objects of several components, of one and of none; a component that a
// teardown call adds to an object not reached yet is woken, then torn down with that object.
TEST_F(EngineTest, TeardownReachesEveryComponentOfTheTreeOnce) {
  auto* root = GameObject::Create("root");
  root->AddComponent<Probe>("r1");
  root->AddComponent<Probe>("r2");
  auto* empty = GameObject::Create("empty", root->transform());
  auto* a = GameObject::Create("a", empty->transform());
  a->AddComponent<Probe>("a1");
  auto* b = GameObject::Create("b", root->transform());
  b->AddComponent<Probe>("b1");
  auto* adder = b->AddComponent<AddsOnDisable>();
  b->AddComponent<Probe>("b3");
  // Teardown goes level by level: root, then empty and b, then a. So a is still untouched when b's
  // adder runs, although its parent comes before b.
  adder->onto = a;
  engine.Frame(0.016f);
  gLog.clear();
  Ref<GameObject> ref(b);
  Destroy(root);
  engine.Frame(0.016f);
  std::vector<std::string> teardown;
  // The destroying frame also logs updates, which are dropped here. Entries of the added probe are
  // kept whatever the callback, so a Start or Update of it would show up as a mismatch.
  for (const std::string& e : gLog)
    if (e.find("OnDisable") != std::string::npos || e.find("OnDestroy") != std::string::npos ||
        e.find("added") != std::string::npos)
      teardown.push_back(e);
  EXPECT_EQ(teardown, (std::vector<std::string>{"r1:OnDisable", "r2:OnDisable", "b1:OnDisable", "adder:OnDisable",
                                                "added:Awake", "added:OnEnable", "b3:OnDisable", "a1:OnDisable",
                                                "added:OnDisable", "r1:OnDestroy", "r2:OnDestroy", "b1:OnDestroy",
                                                "adder:OnDestroy", "b3:OnDestroy", "a1:OnDestroy", "added:OnDestroy"}));
  EXPECT_FALSE(ref.alive());
}

namespace {
/// On being enabled, switches another tree on, adds a component to its own object and moves a sibling away.
class SwitchesOthersOnEnable : public Component {
 public:
  GameObject* other = nullptr;
  Transform* moveAway = nullptr;
  void OnEnable() override {
    gLog.push_back("switcher:OnEnable");
    // The nested switch runs to its end inside this call, so all of the other tree's entries come
    // before the added probe's.
    if (other) other->SetActive(true);
    gameObject()->AddComponent<Probe>("added");
    if (moveAway) moveAway->SetParent(nullptr, false);
  }
};
}  // namespace

TEST_F(EngineTest, SwitchingOnWhileAnotherTreeSwitchesOnReachesEachComponentOnce) {
  // Tree a: a1 (the switcher, then a probe), a2 (moved out while a1 is enabled), a3. Tree b: b with b1, b2.
  auto* a = GameObject::Create("a");
  a->SetActive(false);
  auto* a1 = GameObject::Create("a1", a->transform());
  auto* switcher = a1->AddComponent<SwitchesOthersOnEnable>();
  a1->AddComponent<Probe>("a1");
  auto* a2 = GameObject::Create("a2", a->transform());
  a2->AddComponent<Probe>("a2");
  auto* a3 = GameObject::Create("a3", a->transform());
  a3->AddComponent<Probe>("a3");
  auto* b = GameObject::Create("b");
  b->SetActive(false);
  b->AddComponent<Probe>("b");
  for (const char* name : {"b1", "b2"}) GameObject::Create(name, b->transform())->AddComponent<Probe>(name);
  switcher->other = b;
  switcher->moveAway = a2->transform();
  engine.Frame(0.016f);
  gLog.clear();

  a->SetActive(true);
  std::vector<std::string> enabled;
  for (const std::string& e : gLog)
    if (e.find("OnEnable") != std::string::npos) enabled.push_back(e);
  // a2 is switched on by its move to the top (out from under a switched-on parent), before a1's other component,
  // and not again when a reaches it.
  EXPECT_EQ(enabled, (std::vector<std::string>{"switcher:OnEnable", "b:OnEnable", "b1:OnEnable", "b2:OnEnable",
                                               "added:OnEnable", "a2:OnEnable", "a1:OnEnable", "a3:OnEnable"}));
  EXPECT_TRUE(b->transform()->GetChild(1)->gameObject()->activeInHierarchy());
  EXPECT_TRUE(a3->activeInHierarchy());

  // Switching off again, twice over, leaves the lists of every depth empty for the next call.
  gLog.clear();
  // Tree b is not under a, so it needs its own switch-off for the switcher to have something to
  // enable again.
  a->SetActive(false);
  b->SetActive(false);
  a->SetActive(true);
  enabled.clear();
  for (const std::string& e : gLog)
    if (e.find("OnEnable") != std::string::npos) enabled.push_back(e);
  // a2 is missing because it left the tree in the first round and stayed on. The first added entry
  // is the probe made in this round, enabled as it is added; the second is the one from the first
  // round, reached after a1's own probe.
  EXPECT_EQ(enabled, (std::vector<std::string>{"switcher:OnEnable", "b:OnEnable", "b1:OnEnable", "b2:OnEnable",
                                               "added:OnEnable", "a1:OnEnable", "added:OnEnable", "a3:OnEnable"}));
}
