#pragma once
/// The tutorial controller: owns whether the tutorial has been cleared (the stored "PlayedOB"), shows and hides
/// the move and lift hints of the tutorial match, and marks the tutorial done when it is won.
#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/GameObject.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"

class OnBoardingController : public eng::Component {
 public:
  /// The lift hint (invites lifting the finger to attack).
  eng::Ref<eng::GameObject> liftTutorial;
  /// The move hint (invites dragging on the screen).
  eng::Ref<eng::GameObject> moveTutorial;
  /// The running hint timer, if any.
  eng::RoutineHandle moveTutRoutine;
  /// Drag time accumulated during the tutorial (seconds), plus 2 for every release.
  float walkingTimePassed = 0.0f;

  /// Seconds after a release before the move hint shows again.
  static constexpr float kMoveHintReturnSeconds = 3.5f;

  /// True once the tutorial has been cleared: "PlayedOB" read as a boolean, letter case ignored. Any other stored
  /// text counts as not cleared (and is logged once per distinct value).
  static bool ClearedOB();
  /// Stores "PlayedOB" = "False" when the key is absent.
  static void EnsurePlayedKey();

  /// Creates "PlayedOB" when absent (before anything reads ClearedOB).
  void Awake() override;
  void OnDestroy() override;

  /// First frame of the game scene: nothing once cleared; otherwise PlayOnboarding and wait for the start.
  void Init();
  /// Publishes OnBoarding.LoadStage.
  void PlayOnboarding();

  // Bus handlers (public so the tutorial flow can be driven directly).
  void OnStarted();
  void OnTouch();
  /// One drag step past the joystick's dead zone; `frameTime` is the frame's scaled time.
  void OnDrag(float frameTime);
  void OnRelease();
  void OnCleared();

  /// Whether Init subscribed to the start (for tests and diagnostics).
  bool waitingForStart() const { return startSub_.active(); }

 private:
  eng::Routine MoveHintTimer(float seconds);
  void StopHintTimer();
  static void SetShown(const eng::Ref<eng::GameObject>& obj, bool on);

  eng::Subscription startSub_;
  eng::CompositeSubscription hintSubs_;
};

/// Builds the controller on its own object under `parent`; the hints are the match view's and are wired by
/// the scene assembly.
eng::GameObject* BuildOnBoardingController(eng::Transform* parent);
