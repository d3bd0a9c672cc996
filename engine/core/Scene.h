#pragma once
/// A scene: the objects built for it by code, with its build index and name.
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace eng {

class GameObject;

class Scene {
 public:
  Scene(std::string name, int buildIndex) : name_(std::move(name)), buildIndex_(buildIndex) {}
  const std::string& name() const { return name_; }
  int buildIndex() const { return buildIndex_; }
  /// Root objects in creation order.
  std::vector<GameObject*> GetRootGameObjects() const;
  /// Every object of the scene, in creation order.
  const std::vector<std::shared_ptr<GameObject>>& objects() const { return objects_; }

 private:
  friend class Engine;
  friend class GameObject;
  std::string name_;
  int buildIndex_;
  std::vector<std::shared_ptr<GameObject>> objects_;
};

/// Builds a scene's objects; runs inside the engine's build batch.
using SceneBuilder = std::function<void(Scene&)>;

/// Progress of a background scene load; poll isDone.
struct AsyncOperation {
  bool isDone = false;
  float progress = 0.0f;
  int framesLeft = 1;
  int sceneIndex = -1;
};

}  // namespace eng
