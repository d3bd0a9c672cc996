/*
 * Runs the frame loop and the lifetime of objects, components and scenes. Frame advances the
 * clocks, then drives starts, fixed steps, updates, routines, tweens and rendering, and finally
 * carries out queued destruction and scene loads. Components enter per-phase arrays when enabled
 * and leave a null slot when disabled, so the arrays can change while being walked. Scenes own the
 * objects, while most queues hold weak pointers and tolerate targets that have since died. Builds
 * postpone activation until the outermost build ends.
 */
#include "engine/core/Engine.h"

#include <algorithm>

#include "engine/core/Log.h"

namespace eng {

namespace {
Engine* gCurrent = nullptr;
}

Engine::Engine(EngineConfig cfg) : random_(cfg.seed) {
  time_.fixedDeltaTime = cfg.fixedDeltaTime;
  active_ = std::make_unique<Scene>("Untitled", -1);
  persistent_ = std::make_unique<Scene>("DontDestroyOnLoad", -1);
  previous_ = gCurrent;
  gCurrent = this;
}

Engine::~Engine() {
  Shutdown();
  // Owned systems go after every object, in reverse order of adding.
  while (!owned_.empty()) {
    // The raw pointer must leave systems_ before pop_back frees the system it points to.
    RemoveSystem(owned_.back().get());
    owned_.pop_back();
  }
  // Restored last, so hooks run by Shutdown can still reach this engine; previous_ lets engines
  // nest.
  if (gCurrent == this) gCurrent = previous_;
}

void Engine::Shutdown() {
  for (Scene* s : {active_.get(), persistent_.get()}) {
    if (!s) continue;
    // Every root, including ones whose destruction was requested this frame and not yet carried out.
    std::vector<GameObject*> roots;
    // Roots are gathered first because destruction hooks may create objects and so reallocate the
    // list being walked.
    for (auto& o : s->objects_)
      if (!o->finalized_ && !o->transform()->parent()) roots.push_back(o.get());
    for (GameObject* r : roots) DestroyNow(r);
    s->objects_.clear();
  }
  destroyQueue_.clear();
  componentDestroyQueue_.clear();
  routines_.StopAll();
  tweens_.CancelAll();
  tweens_.Tick(0, 0);
}

Engine* Engine::Current() { return gCurrent; }

Engine& Engine::Get() {
  if (!gCurrent) throw std::logic_error("no engine is running");
  return *gCurrent;
}

void Engine::AddSystem(EngineSystem* s) {
  // Adding a system twice has no effect. Systems with equal order keep the order in which they
  // were added.
  if (std::find(systems_.begin(), systems_.end(), s) != systems_.end()) return;
  systems_.push_back(s);
  std::stable_sort(systems_.begin(), systems_.end(),
                   [](EngineSystem* a, EngineSystem* b) { return a->order() < b->order(); });
  systemsList_.reset();
}

void Engine::RemoveSystem(EngineSystem* s) {
  systems_.erase(std::remove(systems_.begin(), systems_.end(), s), systems_.end());
  systemsList_.reset();
}

std::shared_ptr<const std::vector<EngineSystem*>> Engine::SystemsList() {
  // Each loop over the systems holds its own shared snapshot, so adding or removing one during a
  // loop cannot invalidate the iteration. The change shows from the next loop on.
  if (!systemsList_) systemsList_ = std::make_shared<const std::vector<EngineSystem*>>(systems_);
  return systemsList_;
}

template <class F>
void Engine::SafeCall(Component* c, const char* hook, F&& f) {
  // A std::exception thrown by one hook is logged and the frame goes on with the next component.
  try {
    f();
  } catch (const std::exception& e) {
    log::Error("{} of '{}' failed: {}", hook, c && c->gameObject() ? c->gameObject()->name() : "?", e.what());
  }
}

// ---------------------------------------------------------------- frame

void Engine::Frame(float dt) {
  // Written as a negation so that NaN is caught along with negative values.
  if (!(dt >= 0) || !std::isfinite(dt)) dt = 0;
  TimeState& t = time_;
  t.frameCount++;
  t.unscaledDeltaTime = dt;
  // Only scaled time is clamped, so a long stall does not become one huge game step; the unscaled
  // clocks take the full dt.
  float clamped = std::min(dt, t.maximumDeltaTime);
  t.deltaTime = clamped * t.timeScale;
  t.unscaledTime += dt;
  t.realtimeSinceStartup += dt;
  t.time += t.deltaTime;
  t.frameStartTime = t.time;

  for (auto list = SystemsList(); auto* s : *list) s->BeginFrame();

  // Starts run before the fixed steps so that new components can take part in them, and again
  // afterwards for components activated during those steps. Phase loops skip whatever has not
  // started.
  RunStarts();

  // Fixed steps from the scaled-time accumulator.
  t.fixedAccumulator += t.deltaTime;
  int steps = 0;
  // With a step of 0.02 and a delta of 0.05, two steps run and 0.01 carries over. The small
  // tolerance stops rounding from delaying a step that is due.
  while (t.fixedAccumulator + 1e-7 >= t.fixedDeltaTime && steps < 50) {
    t.fixedAccumulator -= t.fixedDeltaTime;
    ++steps;
    t.fixedTime += t.fixedDeltaTime;
    t.inFixedStep = true;
    // During a step, time and deltaTime stand in for their fixed counterparts, so the same
    // accessors work in every hook; the frame's values come back afterwards.
    double savedTime = t.time;
    float savedDelta = t.deltaTime;
    t.time = t.fixedTime;
    t.deltaTime = t.fixedDeltaTime;
    auto& fixed = phases_[2];
    // Walked by index because a hook may enable a component and grow the array. Disabling leaves a
    // null instead of shifting later entries, so none is skipped or run twice.
    for (size_t i = 0; i < fixed.size(); ++i) {
      Component* c = fixed[i];
      if (c && c->started_) SafeCall(c, "FixedUpdate", [&] { c->FixedUpdate(); });
    }
    for (auto list = SystemsList(); auto* s : *list) s->FixedStep(t.fixedDeltaTime);
    routines_.TickFixed();
    t.time = savedTime;
    t.deltaTime = savedDelta;
    t.inFixedStep = false;
  }
  // On reaching the cap the backlog is dropped; otherwise one slow frame would burden the
  // following ones with catch-up steps.
  if (steps >= 50) t.fixedAccumulator = 0;

  RunStarts();

  auto& upd = phases_[0];
  for (size_t i = 0; i < upd.size(); ++i) {
    Component* c = upd[i];
    if (c && c->started_) SafeCall(c, "Update", [&] { c->Update(); });
  }
  for (auto list = SystemsList(); auto* s : *list) s->PostUpdate();

  routines_.Tick();
  tweens_.Tick(t.deltaTime, t.unscaledDeltaTime);

  auto& late = phases_[1];
  for (size_t i = 0; i < late.size(); ++i) {
    Component* c = late[i];
    if (c && c->started_) SafeCall(c, "LateUpdate", [&] { c->LateUpdate(); });
  }
  for (auto list = SystemsList(); auto* s : *list) s->PostLateUpdate();
  for (auto list = SystemsList(); auto* s : *list) s->Render();

  routines_.TickEndOfFrame();
  // Destruction waits until the update loops and rendering are done, so objects queued during the
  // frame stay in memory until here.
  ProcessDestroys();
  if (phaseHoles_) CompactPhases();
  // The switch comes after the phase loops, when SwitchScene can empty and compact the phase
  // arrays without disturbing an iteration.
  ProcessSceneLoad();
  for (auto list = SystemsList(); auto* s : *list) s->EndFrame();
}

void Engine::RunFrames(int frames, float dt) {
  for (int i = 0; i < frames; ++i) Frame(dt);
}

void Engine::RunSeconds(double seconds, float dt) {
  // Measured in unscaled time, so it also ends while the time scale is zero. dt must be positive
  // for a positive span, since only Frame moves this clock. The small slack avoids an extra frame
  // from rounding.
  double end = time_.unscaledTime + seconds - 1e-9;
  while (time_.unscaledTime < end) Frame(dt);
}

void Engine::RunStarts() {
  // A Start may activate further components, which form the next batch. The limit keeps an endless
  // chain from hanging the frame; what is left waits for the next call.
  for (int guard = 0; guard < 64 && !pendingStart_.empty(); ++guard) {
    auto batch = std::move(pendingStart_);
    pendingStart_.clear();
    for (auto& w : batch) {
      auto c = w.lock();
      if (!c || c->started_ || c->destroyed_) continue;
      // Cleared before the active check, so a component disabled ahead of its Start is queued
      // again when it is next enabled.
      c->startQueued_ = false;
      if (!c->isActiveAndEnabled()) continue;
      // Set before the call, so a Start that throws is not repeated.
      c->started_ = true;
      SafeCall(c.get(), "Start", [&] { c->Start(); });
    }
  }
}

// ---------------------------------------------------------------- lifecycle

void Engine::ComponentAttached(Component& c) {
  // While a build is open, activation is put off so that Awake sees the finished hierarchy;
  // EndBuild picks the component up.
  if (buildDepth_ > 0) {
    c.attachPending_ = true;
    pendingAttach_.push_back(c.weak_from_this());
    return;
  }
  if (c.gameObject()->activeInHierarchy()) ComponentActivated(c);
}

// Brings a component as far as its state allows: Awake once, even if the component itself is
// disabled, then OnEnable if it is enabled, then a place in the start queue. Repeated calls are
// harmless because each stage has its own flag.
void Engine::ComponentActivated(Component& c) {
  if (c.attachPending_ || c.destroyed_) return;
  GameObject* go = c.gameObject();
  if (!go->activeInHierarchy()) return;
  if (!c.awoken_) {
    c.awoken_ = true;
    SafeCall(&c, "Awake", [&] { c.Awake(); });
    // Awake may have deactivated the object or destroyed the component, in which case OnEnable
    // must not follow.
    if (!go->activeInHierarchy() || c.destroyed_) return;
  }
  if (c.enabled_ && !c.enabledCalled_) {
    // Set before the hook, so a nested activation from OnEnable cannot run it twice.
    c.enabledCalled_ = true;
    Register(c);
    SafeCall(&c, "OnEnable", [&] { c.OnEnable(); });
    if (!c.started_ && !c.startQueued_) {
      c.startQueued_ = true;
      pendingStart_.push_back(c.weak_from_this());
    }
  }
}

void Engine::ComponentDeactivated(Component& c) {
  // This flag pairs the hooks: OnDisable runs only after a matching OnEnable.
  if (c.enabledCalled_) {
    c.enabledCalled_ = false;
    Unregister(c);
    SafeCall(&c, "OnDisable", [&] { c.OnDisable(); });
  }
  if (c.gameObject() && !c.gameObject()->activeInHierarchy()) StopRoutinesOf(c);
}

void Engine::StopRoutinesOf(Component& c) {
  // Taken out of the component first, so the loop walks a list that no other code can change.
  auto list = std::move(c.routines_);
  c.routines_.clear();
  for (auto& w : list)
    if (auto t = w.lock()) routines_.Stop(t.get());
}

void Engine::Register(Component& c) {
  for (int k = 0; k < 3; ++k) {
    // Bit k of the mask selects array k: 0 is Update, 1 LateUpdate, 2 FixedUpdate. A mask of 5
    // enters arrays 0 and 2, and the notification bits are ignored. A slot of zero or more means
    // already registered.
    if (!(c.phaseMask_ & (1u << k)) || c.phaseSlot_[k] >= 0) continue;
    c.phaseSlot_[k] = static_cast<int>(phases_[k].size());
    phases_[k].push_back(&c);
  }
}

void Engine::Unregister(Component& c) {
  for (int k = 0; k < 3; ++k) {
    int slot = c.phaseSlot_[k];
    if (slot < 0) continue;
    // The slot is emptied, not erased, because a phase loop may be walking this array and other
    // components remember their indices.
    if (slot < static_cast<int>(phases_[k].size()) && phases_[k][slot] == &c) phases_[k][slot] = nullptr;
    c.phaseSlot_[k] = -1;
    phaseHoles_ = true;
  }
}

// Closes the gaps and keeps the order: [A, null, B] becomes [A, B] and B's slot changes from 2 to
// 1. Must not run during a phase loop, since entries move.
void Engine::CompactPhases() {
  for (int k = 0; k < 3; ++k) {
    auto& v = phases_[k];
    size_t w = 0;
    for (size_t r = 0; r < v.size(); ++r) {
      if (!v[r]) continue;
      v[w] = v[r];
      v[w]->phaseSlot_[k] = static_cast<int>(w);
      ++w;
    }
    v.resize(w);
  }
  phaseHoles_ = false;
}

// ---------------------------------------------------------------- objects

GameObject* Engine::CreateObject(const std::string& name, Transform* parent) {
  auto go = std::make_shared<GameObject>();
  go->name_ = name;
  go->creationIndex_ = NextCreationIndex();
  auto tr = std::make_shared<Transform>();
  tr->gameObject_ = go.get();
  // Marked as done from the outset, so ComponentActivated skips Awake and RunStarts skips Start
  // for the transform.
  tr->awoken_ = tr->started_ = true;
  go->transform_ = tr.get();
  // Most objects carry their transform and one to three components: one allocation for the list.
  go->components_.reserve(4);
  go->components_.push_back(std::move(tr));
  // A child joins its parent's scene, so children of persistent objects are persistent from birth;
  // anything else goes to the active scene.
  Scene* scene = parent ? parent->gameObject()->scene() : active_.get();
  go->scene_ = scene;
  GameObject* raw = go.get();
  // The scene takes ownership here; the returned raw pointer is valid until the scene drops the
  // object.
  scene->objects_.push_back(std::move(go));
  if (parent) raw->transform_->SetParent(parent, false);
  return raw;
}

void Engine::BeginBuild() { ++buildDepth_; }

void Engine::EndBuild() {
  if (buildDepth_ <= 0) return;
  // Only the outermost build releases the waiting components; an inner one just lowers the depth.
  if (--buildDepth_ > 0) return;
  while (!pendingAttach_.empty()) {
    auto batch = std::move(pendingAttach_);
    pendingAttach_.clear();
    for (auto& w : batch) {
      auto c = w.lock();
      if (!c) continue;
      // Lifted one component at a time. If an Awake activates another member of the batch, that
      // one is still pending and waits its turn, so attach order holds.
      c->attachPending_ = false;
      if (!c->destroyed_ && c->gameObject()->activeInHierarchy()) ComponentActivated(*c);
    }
  }
}

namespace {
// Closes the build on every way out of the scope, including early returns and exceptions.
struct BuildGuard {
  Engine& e;
  explicit BuildGuard(Engine& en) : e(en) { e.BeginBuild(); }
  ~BuildGuard() { e.EndBuild(); }
};
}  // namespace

GameObject* Engine::Instantiate(const Prefab& p, const Vec3& pos, const Quat& rot, Transform* parent) {
  if (!p) {
    log::Error("Instantiate: the template is empty");
    return nullptr;
  }
  // Covers parenting and placement as well, so Awake sees the final position. Unless an outer
  // build is open, active components have had Awake and OnEnable by the time the caller receives
  // the object.
  BuildGuard guard(*this);
  GameObject* g = p();
  if (!g) return nullptr;
  if (parent) g->transform()->SetParent(parent, true);
  g->transform()->SetPositionAndRotation(pos, rot);
  return g;
}

GameObject* Engine::Instantiate(const Prefab& p, Transform* parent) {
  if (!p) {
    log::Error("Instantiate: the template is empty");
    return nullptr;
  }
  BuildGuard guard(*this);
  GameObject* g = p();
  if (g && parent) g->transform()->SetParent(parent, false);
  return g;
}

void Engine::Destroy(GameObject* obj, float delay) {
  if (!obj || obj->destroyRequested_) return;
  if (delay > 0) {
    // A delayed object is not marked yet: it can still be found, or destroyed sooner by another
    // call. The due time uses the scaled clock, so a delay of 2 requested at 10 falls due at 12
    // and waits while time is paused.
    delayed_.push_back({obj->weak_from_this(), time_.time + delay});
    return;
  }
  // Hides the object from ForEachObject and the searches at once, though its hooks and removal
  // come later.
  obj->destroyRequested_ = true;
  destroyQueue_.push_back(obj->weak_from_this());
}

void Engine::Destroy(Component* c) {
  if (!c || c->destroyed_) return;
  if (dynamic_cast<Transform*>(c)) {
    log::Error("Destroy: a Transform cannot be removed from '{}'", c->name());
    return;
  }
  // Queuing the same component twice is harmless, since the second entry finds destroyed_ already
  // set.
  componentDestroyQueue_.push_back(c->weak_from_this());
}

// Runs the final hooks for a whole subtree at once but does not free it; the scene's list keeps
// the objects alive until ProcessDestroys, Shutdown or the scene's own end.
void Engine::DestroyNow(GameObject* root) {
  if (!root || root->finalized_) return;
  std::vector<GameObject*> subtree;
  std::vector<GameObject*> stack{root};
  while (!stack.empty()) {
    GameObject* g = stack.back();
    stack.pop_back();
    if (g->finalized_) continue;
    subtree.push_back(g);
    for (Transform* c : g->transform()->children()) stack.push_back(c->gameObject());
  }
  // The whole subtree is marked before any hook runs, so a hook that destroys one of these objects
  // again returns at the check above.
  for (GameObject* g : subtree) {
    g->destroyRequested_ = true;
    g->finalized_ = true;
  }
  // Each object's components are read from a copy taken just before its calls (a call may add or remove some);
  // one buffer serves every object of the subtree.
  std::vector<std::shared_ptr<Component>> comps;
  // All OnDisable calls finish before the first OnDestroy, so no component is torn down while
  // another in the subtree is still enabled.
  for (GameObject* g : subtree) {
    comps.assign(g->components_.begin(), g->components_.end());
    for (auto& c : comps)
      if (c->enabledCalled_) {
        c->enabledCalled_ = false;
        Unregister(*c);
        SafeCall(c.get(), "OnDisable", [&] { c->OnDisable(); });
      }
    g->activeInHierarchy_ = false;
  }
  for (GameObject* g : subtree) {
    comps.assign(g->components_.begin(), g->components_.end());
    for (auto& c : comps) {
      StopRoutinesOf(*c);
      tweens_.Cancel(g);
      // A component that never had Awake gets no OnDestroy either.
      if (c->awoken_ && !c->destroyed_) {
        c->destroyed_ = true;
        SafeCall(c.get(), "OnDestroy", [&] { c->OnDestroy(); });
      }
      c->destroyed_ = true;
    }
  }
  // Only the link to the surviving parent is cut; links inside the subtree stay, as all of it goes
  // together.
  if (Transform* p = root->transform()->parent()) {
    auto& v = p->children_;
    v.erase(std::remove(v.begin(), v.end(), root->transform()), v.end());
    root->transform()->parent_ = nullptr;
  }
}

void Engine::ProcessDestroys() {
  if (!delayed_.empty()) {
    std::vector<DelayedDestroy> keep;
    auto list = std::move(delayed_);
    delayed_.clear();
    for (auto& d : list) {
      auto g = d.obj.lock();
      if (!g) continue;
      if (time_.time + 1e-9 >= d.due)
        Destroy(g.get(), 0);
      else
        keep.push_back(d);
    }
    for (auto& d : delayed_) keep.push_back(d);
    delayed_ = std::move(keep);
  }
  bool any = false;
  // Hooks may request more destruction, which the next pass handles. After 16 passes the rest
  // waits for the next call, so a chain that keeps feeding itself cannot stall the frame.
  for (int guard = 0; guard < 16 && (!destroyQueue_.empty() || !componentDestroyQueue_.empty()); ++guard) {
    auto comps = std::move(componentDestroyQueue_);
    componentDestroyQueue_.clear();
    for (auto& w : comps) {
      auto c = w.lock();
      if (!c || c->destroyed_) continue;
      if (c->enabledCalled_) {
        c->enabledCalled_ = false;
        Unregister(*c);
        SafeCall(c.get(), "OnDisable", [&] { c->OnDisable(); });
      }
      StopRoutinesOf(*c);
      if (c->awoken_) {
        c->destroyed_ = true;
        SafeCall(c.get(), "OnDestroy", [&] { c->OnDestroy(); });
      }
      c->destroyed_ = true;
      if (GameObject* g = c->gameObject()) {
        auto& v = g->components_;
        // Removed only after its hooks; the locked pointer c keeps the component alive until this
        // pass is over.
        v.erase(std::remove(v.begin(), v.end(), c), v.end());
      }
    }
    auto objs = std::move(destroyQueue_);
    destroyQueue_.clear();
    for (auto& w : objs)
      if (auto g = w.lock()) {
        DestroyNow(g.get());
        any = true;
      }
  }
  // Finalized objects are swept out in one go after the passes, when no loop here still needs
  // them.
  if (any)
    for (Scene* s : {active_.get(), persistent_.get()}) {
      auto& v = s->objects_;
      v.erase(std::remove_if(v.begin(), v.end(), [](auto& g) { return g->finalized_; }), v.end());
    }
}

void Engine::DontDestroyOnLoad(GameObject* obj) {
  if (!obj) return;
  // The whole hierarchy moves, starting from the root, so a tree is never split between the two
  // scenes.
  GameObject* root = obj->transform()->root()->gameObject();
  if (root->scene_ == persistent_.get()) return;
  Scene* from = root->scene_;
  std::vector<GameObject*> subtree;
  std::vector<GameObject*> stack{root};
  while (!stack.empty()) {
    GameObject* g = stack.back();
    stack.pop_back();
    subtree.push_back(g);
    for (Transform* c : g->transform()->children()) stack.push_back(c->gameObject());
  }
  for (GameObject* g : subtree) {
    auto& v = from->objects_;
    auto it = std::find_if(v.begin(), v.end(), [&](auto& p) { return p.get() == g; });
    if (it == v.end()) continue;
    // This copy keeps the object alive between leaving one list and joining the other.
    auto sp = *it;
    v.erase(it);
    g->scene_ = persistent_.get();
    g->persistent_ = true;
    persistent_->objects_.push_back(sp);
  }
}

void Engine::ForEachObject(const std::function<void(GameObject&)>& fn) const {
  for (Scene* s : {active_.get(), persistent_.get()}) {
    auto& v = s->objects_;
    // An index loop, because fn may create objects and grow the list; those added to the list
    // being walked are visited too.
    for (size_t i = 0; i < v.size(); ++i) {
      GameObject* g = v[i].get();
      if (!g->destroyRequested_) fn(*g);
    }
  }
}

size_t Engine::objectCount() const { return active_->objects_.size() + persistent_->objects_.size(); }

GameObject* Engine::FindWithTag(const std::string& tag) const {
  GameObject* found = nullptr;
  ForEachObject([&](GameObject& g) {
    // Active objects only, with the active scene searched before the persistent one, so a match
    // there wins.
    if (!found && g.activeInHierarchy() && g.tag() == tag) found = &g;
  });
  return found;
}

std::vector<GameObject*> Engine::FindGameObjectsWithTag(const std::string& tag) const {
  std::vector<GameObject*> out;
  ForEachObject([&](GameObject& g) {
    if (g.activeInHierarchy() && g.tag() == tag) out.push_back(&g);
  });
  return out;
}

GameObject* Engine::Find(const std::string& name) const {
  GameObject* found = nullptr;
  ForEachObject([&](GameObject& g) {
    if (!found && g.activeInHierarchy() && g.name() == name) found = &g;
  });
  return found;
}

void Engine::SendApplicationFocus(bool focused) {
  // Targets are collected before any hook runs, as a hook may add or remove objects. Weak pointers
  // and the second active check skip those that died or were disabled meanwhile.
  std::vector<std::weak_ptr<Component>> targets;
  ForEachObject([&](GameObject& g) {
    for (auto& c : g.components()) targets.push_back(c);
  });
  for (auto& w : targets)
    if (auto c = w.lock())
      if (c->isActiveAndEnabled()) SafeCall(c.get(), "OnApplicationFocus", [&] { c->OnApplicationFocus(focused); });
}

void Engine::SendApplicationPause(bool paused) {
  std::vector<std::weak_ptr<Component>> targets;
  ForEachObject([&](GameObject& g) {
    for (auto& c : g.components()) targets.push_back(c);
  });
  for (auto& w : targets)
    if (auto c = w.lock())
      if (c->isActiveAndEnabled()) SafeCall(c.get(), "OnApplicationPause", [&] { c->OnApplicationPause(paused); });
}

// ---------------------------------------------------------------- scenes

void Engine::RegisterScene(int buildIndex, const std::string& name, SceneBuilder builder) {
  // Registering an index again replaces its earlier definition.
  sceneDefs_[buildIndex] = SceneDef{name, std::move(builder)};
}

void Engine::LoadScene(int buildIndex) {
  if (!sceneDefs_.count(buildIndex)) {
    log::Error("LoadScene: no scene with build index {}", buildIndex);
    return;
  }
  // Only records the request; the switch comes at the end of a frame, and a later request replaces
  // one still waiting. Zero frames left means the next ProcessSceneLoad performs it.
  pendingLoad_ = std::make_shared<AsyncOperation>();
  pendingLoad_->sceneIndex = buildIndex;
  pendingLoad_->framesLeft = 0;
}

void Engine::LoadScene(const std::string& name) {
  for (auto& [i, d] : sceneDefs_)
    if (d.name == name) return LoadScene(i);
  log::Error("LoadScene: no scene named '{}'", name);
}

std::shared_ptr<AsyncOperation> Engine::LoadSceneAsync(int buildIndex) {
  auto op = std::make_shared<AsyncOperation>();
  op->sceneIndex = buildIndex;
  if (!sceneDefs_.count(buildIndex)) {
    log::Error("LoadSceneAsync: no scene with build index {}", buildIndex);
    // An unknown scene yields an operation that is already done, so code waiting on it does not
    // wait forever.
    op->isDone = true;
    op->progress = 1;
    return op;
  }
  // Requested during frame 10, the load reports 0.9 at the end of that frame and switches at the
  // end of frame 11.
  op->framesLeft = 1;
  pendingLoad_ = op;
  return op;
}

std::shared_ptr<AsyncOperation> Engine::LoadSceneAsync(const std::string& name) {
  for (auto& [i, d] : sceneDefs_)
    if (d.name == name) return LoadSceneAsync(i);
  log::Error("LoadSceneAsync: no scene named '{}'", name);
  auto op = std::make_shared<AsyncOperation>();
  op->isDone = true;
  op->progress = 1;
  return op;
}

void Engine::ProcessSceneLoad() {
  if (!pendingLoad_) return;
  auto op = pendingLoad_;
  if (op->framesLeft > 0) {
    --op->framesLeft;
    op->progress = 0.9f;
    return;
  }
  // Cleared before switching, so a load requested by the new scene's Awake survives and is handled
  // in a later frame.
  pendingLoad_.reset();
  SwitchScene(op->sceneIndex);
  op->progress = 1.0f;
  op->isDone = true;
}

void Engine::SwitchScene(int index) {
  auto it = sceneDefs_.find(index);
  if (it == sceneDefs_.end()) return;
  // Systems hear about the unload while the old objects still exist and can let go of them.
  for (auto list = SystemsList(); auto* s : *list) s->SceneUnloading();
  std::vector<GameObject*> roots = active_->GetRootGameObjects();
  for (GameObject* r : roots) DestroyNow(r);
  // Also finishes whatever the old scene's hooks queued, before that scene is released.
  ProcessDestroys();
  auto old = std::move(active_);
  // The new scene is in place before the old one is freed, so destructors that ask for the active
  // scene find a valid one.
  active_ = std::make_unique<Scene>(it->second.name, index);
  old.reset();
  if (phaseHoles_) CompactPhases();
  {
    // Holds back Awake until the builder returns, so components can find any object of the scene
    // whatever the building order.
    BuildGuard guard(*this);
    try {
      it->second.builder(*active_);
    } catch (const std::exception& e) {
      log::Error("building scene '{}' failed: {}", it->second.name, e.what());
      throw;
    }
  }
  // Raised after the guard has closed: listeners see a scene whose active components have had
  // Awake and OnEnable, while Start waits for the next frame.
  sceneLoaded.Raise(*active_);
  // The old scene's memory is not trimmed back here: the next scene takes the same pages again at once, and a
  // trim per switch cost a fifth of a new match's switch without lowering the resident memory of a long run.
}

// ---------------------------------------------------------------- Time

float Time::deltaTime() { return Engine::Get().time().deltaTime; }
float Time::unscaledDeltaTime() { return Engine::Get().time().unscaledDeltaTime; }
float Time::fixedDeltaTime() { return Engine::Get().time().fixedDeltaTime; }
void Time::SetFixedDeltaTime(float dt) {
  // Zero, negative and NaN steps are ignored; a zero step would never use up the accumulator.
  if (dt > 0) Engine::Get().time().fixedDeltaTime = dt;
}
float Time::time() { return static_cast<float>(Engine::Get().time().time); }
float Time::unscaledTime() { return static_cast<float>(Engine::Get().time().unscaledTime); }
float Time::realtimeSinceStartup() { return static_cast<float>(Engine::Get().time().realtimeSinceStartup); }
float Time::timeScale() { return Engine::Get().time().timeScale; }
void Time::SetTimeScale(float s) {
  // The negated test also rejects NaN. Zero is allowed and freezes scaled time while the unscaled
  // clocks run on.
  if (!(s >= 0) || !std::isfinite(s)) {
    log::Warn("Time: ignored time scale {}", s);
    return;
  }
  Engine::Get().time().timeScale = s;
}
int64_t Time::frameCount() { return Engine::Get().time().frameCount; }
int Time::targetFrameRate() { return Engine::Get().time().targetFrameRate; }
void Time::SetTargetFrameRate(int fps) { Engine::Get().time().targetFrameRate = fps; }

}  // namespace eng
