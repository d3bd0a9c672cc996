#pragma once
/// The boot scene's loading screen: a blinking "loading" text and a growing bar while the publishing services
/// and the A/B experiments come up; then it picks the game mode and loads the game scene in the background.
#include <memory>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"
#include "engine/core/Scene.h"
#include "engine/core/Tween.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"

class LoadingScreen : public eng::Component {
 public:
  bool loadScene = false;               ///< set on the first frame; while set, the loading text blinks
  int scene = 1;                        ///< build index of the scene to load (the game scene)
  eng::Ref<eng::Text> loadingText;      ///< the blinking "loading" text
  eng::Ref<eng::Image> loadingBarFill;  ///< the loading bar; its width shows progress

  /// Full width of the loading bar, reached after kBarSeconds.
  static constexpr float kBarWidth = 410.0f;
  static constexpr float kBarSeconds = 2.0f;
  /// Real time waited after the experiments report ready, before the game scene starts loading.
  static constexpr float kPauseAfterExperiments = 2.0f;

  /// The first frame: services, bar tween and the load routine.
  void Start() override;
  /// The blink of the loading text.
  void Update() override;

  /// Real time (since start-up) at which the experiments were seen ready, or a negative value before that.
  static double experimentsReadyAt() { return experimentsReadyAt_; }
  /// Real time at which the game scene load was started, or a negative value before that.
  static double sceneLoadStartedAt() { return sceneLoadStartedAt_; }
  /// Forgets the two times above (a new boot).
  static void ResetTimes();

  /// The routine of the load, run on the engine so that it outlives the boot scene it replaces.
  static eng::Routine LoadNewScene(int scene, eng::TweenHandle barTween);

 private:
  eng::TweenHandle barTween_;
  static inline double experimentsReadyAt_ = -1;
  static inline double sceneLoadStartedAt_ = -1;
};
