#pragma once
/// The autoplay driver: plays the local character with a synthetic finger on the joystick (the same input a
/// person gives, so the joystick publishes its PlayerInput messages and steers the locomotion as usual), and
/// presses the screens' controls: play in the lobby, revive (or decline) on the revive offer, continue on the
/// results. It counts finished matches and asks the engine to quit after the requested number.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Math.h"

namespace eng {
class Button;
class Collider;
class GameObject;
}  // namespace eng
class OnscreenJoyStick;

/// The steering rule on its own, over what the driver sees; no engine needed.
struct AutoPlayBrain {
  /// Danger of standing at a point: 0 solid ground, 1 void, liquid or hazard.
  using DangerProbe = std::function<float(const eng::Vec3&)>;

  struct Decision {
    /// Unit direction on the ground plane (x, z); zero when there is nothing worth moving for.
    eng::Vec2 direction{0, 0};
    bool steer = false;
    /// Lift the finger now (the locomotion swings on release).
    bool swing = false;
  };

  float swingReach = 1.8f;                  // metres between centres at which a swing connects
  float lookAhead[3] = {0.9f, 1.8f, 2.8f};  // probe distances along a candidate direction
  int candidates = 16;                      // directions tried around the circle
  float bodyRadius = 0.45f;                 // probes also read the ground this far to each side of the path

  /// Seek the nearest rival, swing when within reach, and of the directions around prefer the ones whose
  /// probes stay on safe ground; with no rival, head for `fallbackGoal` (the middle of the stage).
  Decision Decide(const eng::Vec3& self, const std::vector<eng::Vec3>& rivals, const DangerProbe& danger,
                  const eng::Vec3& fallbackGoal = eng::Vec3(0)) const;
};

class AutoPlayer : public eng::EngineSystem {
 public:
  /// `drive`: steer the player and press the controls (--autoplay); `matches`: quit after this many finished
  /// matches (0: never).
  AutoPlayer(bool drive, int matches);
  ~AutoPlayer() override;

  void BeginFrame() override;
  /// After the input script, before Input applies the frame's events.
  int order() const override { return -150; }

  int matchesFinished() const { return matchesFinished_; }
  bool driving() const { return drive_; }
  /// Accept the revive offer after a loss (false: decline it).
  bool acceptRevive = true;
  /// Seconds (unscaled) between two searches for a screen control to press.
  float pressInterval = 0.75f;
  /// Seconds (game time) between two steering decisions.
  float decisionInterval = 0.1f;
  /// Game seconds without a death in the match after which the driver stops avoiding danger and runs straight at
  /// the nearest rival (a rival it cannot reach safely, across a pond, say), and after which it walks into the
  /// nearest edge, liquid or hazard (a rival it cannot reach at all, or one it trades hits with for ever while
  /// both are pinned against a fence): a match where nobody falls any more ends. Not in the tutorial.
  float recklessAfter = 45.0f;
  float giveUpAfter = 90.0f;
  /// Names (or label texts) of the controls the driver presses, lower case; matched as whole names.
  std::vector<std::string> pressNames = {"play",        "playbutton", "playbtn",     "continue", "continuebutton",
                                         "continuebtn", "next",       "nextbutton",  "nextbtn",  "tap to continue",
                                         "no thanks",   "nothanks",   "nothanksbtn", "skip",     "skipbutton"};

  /// Danger of standing at `p` in the running scene: a downward ray that finds no ground, or finds a trigger
  /// (liquid, kill zone, trap) before ground, a hazard trigger around the point, or floor that the navigation mesh
  /// marks as a trap's reach ("Hazard"; "Risky" ground counts as half). A prop whose top is 0.8 or more above the
  /// feet is an obstacle (0.5). Characters do not count.
  static float SceneDanger(const eng::Vec3& p);
  /// What reading the ground learns about the scene's objects (which colliders are hazards, which objects belong to
  /// a character), kept per object while the scene stands still: for one steering decision.
  class DangerLookups {
   public:
    bool Hazard(const eng::Collider& c);
    bool CharacterPart(const eng::GameObject* g);

   private:
    std::unordered_map<const eng::Collider*, bool> hazard_;
    std::unordered_map<const eng::GameObject*, bool> character_;
  };
  /// The same reading, answering its object questions through `lookups` (nullptr: asks them afresh).
  static float SceneDanger(const eng::Vec3& p, DangerLookups* lookups);
  /// What the walk off the stage reads: 1 where nothing holds a body up (no ground below, or a liquid or kill
  /// zone before it), 0.5 for an obstacle (as SceneDanger), 0 on the ground; traps and their reach count as ground.
  static float DropDanger(const eng::Vec3& p);
  /// The direction (of `kDangerDirections` around) in which the nearest unsafe point (danger 1: void, liquid,
  /// hazard) lies with nothing in the way; away from the stage's middle when every direction is walled in. With a
  /// `bodyRadius`, only a point whose ground is unsafe that far to every side counts (one the body fits into:
  /// not a pool's rim or corner, where floor holds the body up). Directions whose bit is set in `skipped` (bit i
  /// for `DangerDirection(i)`) are not tried.
  static eng::Vec2 NearestDangerDirection(const eng::Vec3& self, const AutoPlayBrain::DangerProbe& danger,
                                          float bodyRadius = 0.0f, uint32_t skipped = 0);
  static constexpr int kDangerDirections = 16;
  /// Direction i of the ones NearestDangerDirection tries: i / kDangerDirections of a turn from +x towards +z.
  static eng::Vec2 DangerDirection(int i);
  /// True for a collider of a kill zone, a trap, a trap's trigger relay or another stage hazard.
  static bool IsHazard(const eng::Collider& c);
  /// The local character's root object in the running match, or nullptr.
  static eng::GameObject* LocalPlayerObject();
  /// The other characters still standing.
  static std::vector<eng::GameObject*> RivalObjects(const eng::GameObject* self);
  /// An active, interactable button whose name or label is in `names`, or nullptr.
  static eng::Button* FindPressable(const std::vector<std::string>& names);
  /// The lobby's control for the mode of this run (the arena control in arena mode, else play), when the
  /// lobby shows it; nullptr otherwise.
  static eng::Button* LobbyControl();
  /// The results' continue control when it can be pressed; nullptr otherwise.
  static eng::Button* ResultsControl();
  /// The revive offer's revive control (`accept`) or its decline control, when the offer shows; else nullptr.
  static eng::Button* ReviveOfferControl(bool accept);
  /// The match's joystick when it is shown; nullptr otherwise.
  static OnscreenJoyStick* Joystick();

 private:
  void OnTraceEvent(const std::string& event);
  void Steer(eng::GameObject& player);
  void LiftFinger();
  void PushMouse(int kind, const eng::Vec2& at);
  eng::Vec2 ScreenDirection(const eng::Vec3& from, const eng::Vec2& groundDir) const;
  std::optional<eng::Vec2> FindAnchor() const;
  struct Stick {
    eng::Vec2 centre;  ///< screen centre of the joystick's base (where the finger went down without a joystick)
    float radius;      ///< how far from the centre the finger goes
  };
  /// Where the finger steers the joystick `js` (nullptr: none shown) from, and how far it goes.
  Stick StickReach(const OnscreenJoyStick* js) const;
  /// True once the placement list (when shown) has been up long enough to be read, so the results' continue
  /// control is pressed after it.
  bool PlacementsRead(double real);

  bool drive_;
  int matchesWanted_;
  int matchesFinished_ = 0;
  int traceListener_ = -1;
  double lastPress_ = -1e9;
  double lastScan_ = -1e9;
  double lastDecision_ = -1e9;
  double lastSwing_ = -1e9;
  double holdStart_ = 0;
  double lastProgress_ = 0;  // game time of the last death, or of the start of steering
  double lastSteer_ = -1e9;  // game time of the last steering frame
  int patience_ = 0;         // 0 careful, 1 reckless, 2 giving up (logged once per change)
  eng::Vec3 stallPos_{0};
  double stallSince_ = 0;
  // The walk off the stage: the directions that led nowhere (bit i: DangerDirection(i)), the one taken, and where
  // and when the character last made headway along it.
  uint32_t deadEnds_ = 0;
  int walkDirection_ = -1;
  eng::Vec3 walkFrom_{0};
  double walkSince_ = 0;
  double quitAfter_ = -1;        // unscaled time at which to quit (after the last match), or -1
  double placementsSince_ = -1;  // unscaled time the placement list came up, or -1 while it is not shown
  bool holding_ = false;
  bool quitting_ = false;
  eng::Vec2 anchor_{0, 0};
  AutoPlayBrain brain_;
  AutoPlayBrain::Decision last_;
};
