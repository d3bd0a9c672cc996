#pragma once
/// The engine instance: objects and scenes, the frame loop, time, routines, tweens, random.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Event.h"
#include "engine/core/GameObject.h"
#include "engine/core/Random.h"
#include "engine/core/Routine.h"
#include "engine/core/Scene.h"
#include "engine/core/Tween.h"

namespace eng {

/// A subsystem the frame loop calls at fixed points (input, physics, navigation, rendering, audio).
class EngineSystem {
 public:
  virtual ~EngineSystem() = default;
  /// Before anything else in a frame (input polling).
  virtual void BeginFrame() {}
  /// One fixed step, after the components' FixedUpdate (physics step and its notifications).
  virtual void FixedStep(float /*dt*/) {}
  /// After the components' Update, before routines resume.
  virtual void PostUpdate() {}
  /// After the components' LateUpdate.
  virtual void PostLateUpdate() {}
  /// Draw the frame.
  virtual void Render() {}
  /// After end-of-frame destruction.
  virtual void EndFrame() {}
  /// A scene is about to be unloaded (its objects are still alive).
  virtual void SceneUnloading() {}
  /// Systems run in ascending order.
  virtual int order() const { return 0; }
};

struct TimeState {
  double time = 0;            // scaled game time since start (fixed time inside a fixed step)
  double frameStartTime = 0;  // scaled game time at this frame
  double unscaledTime = 0;
  double realtimeSinceStartup = 0;
  double fixedTime = 0;
  float deltaTime = 0;
  float unscaledDeltaTime = 0;
  float timeScale = 1.0f;
  float fixedDeltaTime = 0.02f;
  float maximumDeltaTime = 1.0f / 3.0f;
  int64_t frameCount = 0;
  int targetFrameRate = -1;
  bool inFixedStep = false;
  double fixedAccumulator = 0;
};

struct EngineConfig {
  uint64_t seed = 1;
  float fixedDeltaTime = 0.02f;
};

/// A template: code that builds an object hierarchy (over shared assets) and returns its root.
using Prefab = std::function<GameObject*()>;

class Engine {
 public:
  explicit Engine(EngineConfig cfg = {});
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  /// The engine that static helpers (Time, Random, Instantiate, …) act on.
  static Engine* Current();
  static Engine& Get();

  /// Runs one frame with `dt` seconds of unscaled time.
  void Frame(float dt);
  void RunFrames(int frames, float dt);
  /// Runs frames of `dt` until `seconds` of unscaled time passed.
  void RunSeconds(double seconds, float dt);

  TimeState& time() { return time_; }
  RoutineScheduler& routines() { return routines_; }
  TweenManager& tweens() { return tweens_; }
  Random& random() { return random_; }

  void AddSystem(EngineSystem* s);
  /// Adds a system the engine owns; owned systems are destroyed after every object.
  template <class T>
  T* AddOwnedSystem(std::unique_ptr<T> s) {
    T* raw = s.get();
    owned_.push_back(std::move(s));
    AddSystem(raw);
    return raw;
  }
  /// Destroys every object (their OnDisable/OnDestroy run); the destructor calls it too.
  void Shutdown();
  void RemoveSystem(EngineSystem* s);
  template <class T>
  T* GetSystem() const {
    for (auto* s : systems_)
      if (auto* t = dynamic_cast<T*>(s)) return t;
    return nullptr;
  }

  // Objects.
  GameObject* CreateObject(const std::string& name, Transform* parent = nullptr);
  GameObject* Instantiate(const Prefab& p, const Vec3& pos, const Quat& rot, Transform* parent = nullptr);
  GameObject* Instantiate(const Prefab& p, Transform* parent = nullptr);
  /// Destroys at the end of this frame, or after `delay` seconds of scaled time.
  void Destroy(GameObject* obj, float delay = 0.0f);
  void Destroy(Component* c);
  void DontDestroyOnLoad(GameObject* obj);
  /// Active objects with the tag, in creation order (scene, then surviving objects).
  GameObject* FindWithTag(const std::string& tag) const;
  std::vector<GameObject*> FindGameObjectsWithTag(const std::string& tag) const;
  /// An active object by name.
  GameObject* Find(const std::string& name) const;
  template <class T>
  T* FindObjectOfType() const;
  template <class T>
  std::vector<T*> FindObjectsOfType() const;
  void ForEachObject(const std::function<void(GameObject&)>& fn) const;
  size_t objectCount() const;

  /// Groups creations: Awake/OnEnable of components added inside run when the outermost batch ends.
  void BeginBuild();
  void EndBuild();

  // Scenes.
  void RegisterScene(int buildIndex, const std::string& name, SceneBuilder builder);
  /// Replaces the active scene at the end of this frame.
  void LoadScene(int buildIndex);
  void LoadScene(const std::string& name);
  /// Loads in the background; the switch happens after at least one more frame.
  std::shared_ptr<AsyncOperation> LoadSceneAsync(int buildIndex);
  std::shared_ptr<AsyncOperation> LoadSceneAsync(const std::string& name);
  Scene* activeScene() const { return active_.get(); }
  Scene* persistentScene() const { return persistent_.get(); }
  int sceneCount() const { return static_cast<int>(sceneDefs_.size()); }
  /// Raised after a scene was built: (scene).
  Event<Scene&> sceneLoaded;

  /// Sends focus gained/lost to every active component.
  void SendApplicationFocus(bool focused);
  void SendApplicationPause(bool paused);

  // Called by GameObject/Component.
  void ComponentAttached(Component& c);
  void ComponentActivated(Component& c);
  void ComponentDeactivated(Component& c);
  void StopRoutinesOf(Component& c);
  bool building() const { return buildDepth_ > 0; }
  uint64_t NextCreationIndex() { return nextCreation_++; }
  /// Quit request flag (read by the application).
  void Quit() { quitRequested_ = true; }
  bool quitRequested() const { return quitRequested_; }

 private:
  void RunStarts();
  void ProcessDestroys();
  void DestroyNow(GameObject* obj);
  void ProcessSceneLoad();
  void SwitchScene(int index);
  void Register(Component& c);
  void Unregister(Component& c);
  void CompactPhases();
  template <class F>
  void SafeCall(Component* c, const char* hook, F&& f);

  TimeState time_;
  RoutineScheduler routines_;
  TweenManager tweens_;
  Random random_;
  std::vector<EngineSystem*> systems_;
  /// systems_ as a list the frame's passes walk while systems come and go: each pass keeps the list of its start.
  /// Made again after each change of systems_, not on every pass.
  std::shared_ptr<const std::vector<EngineSystem*>> systemsList_;
  std::shared_ptr<const std::vector<EngineSystem*>> SystemsList();
  std::vector<std::unique_ptr<EngineSystem>> owned_;
  std::unique_ptr<Scene> active_;
  std::unique_ptr<Scene> persistent_;
  struct SceneDef {
    std::string name;
    SceneBuilder builder;
  };
  std::map<int, SceneDef> sceneDefs_;
  std::shared_ptr<AsyncOperation> pendingLoad_;
  std::vector<Component*> phases_[3];
  bool phaseHoles_ = false;
  std::vector<std::weak_ptr<Component>> pendingStart_;
  std::vector<std::weak_ptr<Component>> pendingAttach_;
  std::vector<std::weak_ptr<GameObject>> destroyQueue_;
  std::vector<std::weak_ptr<Component>> componentDestroyQueue_;
  struct DelayedDestroy {
    std::weak_ptr<GameObject> obj;
    double due;
  };
  std::vector<DelayedDestroy> delayed_;
  int buildDepth_ = 0;
  uint64_t nextCreation_ = 1;
  bool quitRequested_ = false;
  Engine* previous_ = nullptr;
};

template <class T>
T* Engine::FindObjectOfType() const {
  T* found = nullptr;
  ForEachObject([&](GameObject& g) {
    if (!found && g.activeInHierarchy())
      if (auto* c = g.GetComponent<T>()) found = c;
  });
  return found;
}

template <class T>
std::vector<T*> Engine::FindObjectsOfType() const {
  std::vector<T*> out;
  ForEachObject([&](GameObject& g) {
    if (g.activeInHierarchy())
      for (auto* c : g.GetComponents<T>()) out.push_back(c);
  });
  return out;
}

/// Static access to the current engine's clock.
struct Time {
  static float deltaTime();
  static float unscaledDeltaTime();
  static float fixedDeltaTime();
  static void SetFixedDeltaTime(float dt);
  static float time();
  static float unscaledTime();
  static float realtimeSinceStartup();
  static float timeScale();
  static void SetTimeScale(float s);
  static int64_t frameCount();
  static int targetFrameRate();
  static void SetTargetFrameRate(int fps);
};

// Unity-style free helpers on the current engine.
inline GameObject* Instantiate(const Prefab& p, const Vec3& pos, const Quat& rot, Transform* parent = nullptr) {
  return Engine::Get().Instantiate(p, pos, rot, parent);
}
inline void Destroy(GameObject* obj, float delay = 0.0f) { Engine::Get().Destroy(obj, delay); }
inline void Destroy(Component* c) { Engine::Get().Destroy(c); }
inline void DontDestroyOnLoad(GameObject* obj) { Engine::Get().DontDestroyOnLoad(obj); }

}  // namespace eng
