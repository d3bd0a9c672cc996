#pragma once
/// The per-character hub shared by the local player and every bot: it dresses the character in a skin rig, holds
/// its growth, hit power, kill score and flags, grows it when it is credited with a kill and carries out its
/// death (in a kill zone or by a fall, or by a trap).
#include <memory>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Engine.h"
#include "engine/core/Event.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"
#include "game/characters/PowerUpState.h"
#include "game/core/Enums.h"

namespace eng {
class Animator;
class AudioSource;
class Collider;
class NavMeshAgent;
class RigidBody;
class SpriteRenderer;
class TextMesh;
class Texture;
}  // namespace eng

class AiController;
class Attack;
class BotBrain;
class Movement;
class PlumboRefs;
class PowerUpBarController;
class RotationalAttacker;
class SFXConfig;

class PlayerState : public eng::Component {
 public:
  PlayerState();

  // Fields, in their documented order.
  /// Skin the character wears; set by Init.
  PlumboType chosenPlumbo = PlumboType::Plumbo;
  /// The skin rig instance under the character; set by Init.
  eng::Ref<PlumboRefs> plumbo;
  /// Locomotion of the local player; empty on bots.
  eng::Ref<Movement> move;
  /// Bot controller; empty on the player.
  eng::Ref<AiController> aiMove;
  /// The attack volume of the worn skin (the rig's attacker); set by Init.
  eng::Ref<::Attack> attack;
  /// Spinning attack volume of the helicopter power-up (read through HelicopterAttacker).
  eng::Ref<RotationalAttacker> helicopterAttack;
  /// Arrow under the player turning toward the joystick direction; its parent object is what is shown/hidden.
  eng::Ref<eng::SpriteRenderer> directionIndicator;
  /// Ring under the player, tinted with PlayerColor.
  eng::Ref<eng::SpriteRenderer> playerRing;
  /// Marker tinted with PlayerColor for every character.
  eng::Ref<eng::SpriteRenderer> arrowIndicator;
  /// Body textures a bot in the default skin picks from.
  std::vector<std::shared_ptr<eng::Texture>> plumboColors;
  /// Burn smoke, water splash and acid splash templates.
  eng::Prefab smokeVFX, waterVFX, acidVFX;
  /// Sound sets.
  std::shared_ptr<SFXConfig> sfx;
  /// The character's two sound sources.
  eng::Ref<eng::AudioSource> vfxAS, deathAS;
  /// Blob shadow; taken from the rig by Init.
  eng::Ref<eng::GameObject> shadow;
  /// Marker over the character.
  eng::Ref<eng::GameObject> playerArrow;
  /// Holder of the power-up bar.
  eng::Ref<eng::GameObject> powerUpBar;
  /// Name over a bot.
  eng::Ref<eng::TextMesh> playerName;
  /// Country flag of the character.
  eng::Ref<eng::SpriteRenderer> playerFlag;
  /// True on the bot template.
  bool isBot = false;
  /// Kills credited to this character.
  eng::Observable<int> score{0};

  /// The character's colour; set by the match manager before Init.
  const eng::Color& PlayerColor() const { return playerColor_; }
  void SetPlayerColor(const eng::Color& c) { playerColor_ = c; }
  /// The off-screen guiding arrow made for this bot.
  eng::GameObject* arrow() const { return arrow_.get(); }
  void SetArrow(eng::GameObject* a) { arrow_.Reset(a); }

  /// The character is dead.
  bool isDisabled = false;
  /// Strength of this character's hits.
  float hitPower = 0.0f;
  /// Set at match end; both deaths ignore the character.
  bool isInvincible = false;
  /// Set during respawn invincibility; fire trails spare the character.
  bool isFireProof = false;
  /// The body collider; its world scale sizes the bot's fall prediction.
  eng::Ref<eng::Transform> charCollider;
  /// Effect spawned where a hit lands.
  eng::Prefab hitVfx;
  /// Blood effect.
  eng::Prefab bloodVfx;
  /// The character that hit this one last; cleared when the knockback ends.
  eng::Ref<PlayerState> attacker;
  /// The character is being knocked back.
  bool isHit = false;
  /// Result of the per-frame navigation-mesh test.
  bool isOverNavMesh = true;
  /// Claimed by a hazard: set by every trap and fire trail that catches the character, never cleared.
  bool isRagdoll = false;
  /// Set by a burn or laser death.
  bool isBurning = false;
  /// The kill of this character's death has been credited (one kill, one score and one growth).
  bool killCredited = false;
  /// Copy of the animator parameter "SpeedMult".
  float speedMult = 1.0f;
  /// Hits are ignored while false.
  bool canBeHit = true;
  /// The running size easing.
  eng::RoutineHandle growRoutine;
  /// Body texture picked for a default-skin bot; null otherwise.
  std::shared_ptr<eng::Texture> pickedTex;
  /// Camera target after a slicing death.
  eng::Ref<eng::Transform> camTarget;
  /// Bar per power-up kind.
  eng::Ref<PowerUpBarController> speedPowerUpBar, metalPowerUpBar, helicopterPowerUpBar;
  /// Speed added by the FastWurst power-up.
  float speedBoost = 5.0f;
  /// Seconds of respawn invincibility.
  float respawnInvincibilityTime = 2.0f;
  /// Seconds of respawn invincibility elapsed.
  float invincibilityTimer = 0.0f;
  /// Growth count: kills credited, weighted by the victims' own growth.
  int timesGrown = 0;
  /// Reset to 0 by Init; nothing else changes it.
  int lightning = 0;
  /// Power-up flags and timers.
  PowerUpState powerUpState;
  /// The running respawn-invincibility routine.
  eng::RoutineHandle invincibilityCoro;

  // Read accessors.
  eng::SpriteRenderer* DirectionIndicator() const;
  eng::SpriteRenderer* PlayerRing() const;
  PlumboType ChosenPlumbo() const { return chosenPlumbo; }
  Movement* Move() const { return move.get(); }
  PlumboRefs* Plumbo() const { return plumbo.get(); }
  AiController* AiMove() const { return aiMove.get(); }
  /// The controller in aiMove as the narrow interface a character uses (null for the local player).
  BotBrain* Brain() const;
  ::Attack* Attack() const { return attack.get(); }
  RotationalAttacker* HelicopterAttacker() const { return helicopterAttack.get(); }
  bool IsBot() const { return isBot; }
  /// Whether solid, level ground lies just under the character's feet (no kill zone before it).
  bool StandsOnSolidGround() const;
  /// The animator of the controller in use (the rig's animator, set by Init); null before Init.
  eng::Animator* Anim() const;
  /// The character's rigid body (on the root object), or null.
  eng::RigidBody* Body() const;
  /// The bot's navigation agent (on the root object), or null.
  eng::NavMeshAgent* Agent() const;

  // Called by the match manager and the lobby.
  /// Dresses and resets the character in the skin whose rig template is `chosen`.
  void Init(const eng::Prefab& chosen);
  /// Dresses the character in the rig of `type` from the skin table.
  void Init(PlumboType type);
  /// Init by a character builder: the rig made here is replaced by the next Init (the skin the manager chooses).
  void InitFromBuilder(PlumboType type);
  /// Shows the match markers and switches gravity on.
  void StartGame();
  /// End of a match: both deaths ignore the character, its colliders are off and gravity off.
  void BecomeInvincible();
  /// Credits a kill of `victim` (the regular rules, or the arena rules when they apply).
  void Grow(PlayerState* victim);
  /// Puts a character that may not die but left the stage (fell through a kill zone, or below the lowest one)
  /// back on the nearest walkable point of the stage, standing still. False when the stage has no such point.
  bool PutBackOnStage();
  /// Credits this character's death to `killer` (its growth, and score + 1 unless `withScore` is false), once
  /// per death whichever trap, trail or death step reports it.
  void CreditKill(PlayerState* killer, bool withScore = true);
  /// Arena respawn of the player: adds `timesToGrow` to the growth count and grows toward it.
  void GrowOnDemand(int timesToGrow);
  /// Arena respawn of a bot and revive of the player: half the growth of `playerState`, applied at once.
  void SetSizeAfterRespawn(PlayerState* playerState);
  /// Starts the respawn invincibility with its blink.
  void StartRespawnInvincibility();
  /// Ends the respawn invincibility (also at the end of an arena match).
  void StopRespawnInvincibility();
  /// Shows or hides the rig's crown icon when it has one.
  void ToggleCrownIcon(bool toggle);
  /// camTarget when set, else the character's own transform.
  eng::Transform* GetTarget() const;

  // Called by hazards and bots.
  /// Death in a kill zone or by a fall. `other` is the collider that entered the zone; `waterHeight` gives the
  /// liquid surface height of a drowning.
  void DisablePlayer(DeathCause deathCause, eng::Collider* other, KillEffect effect, eng::GameObject* waterHeight);
  /// Death by a trap, a fire trail or a scripted kill.
  void DisablePlayer(DeathCause deathCause, TrapTypes trapType);

  // Power-ups.
  /// Advances the power-up timers by `_deltaTime` (arena rules only).
  void HandlePowerUps(float _deltaTime);
  /// Shows the bar of `powerUpType` with `powerUpDuration` seconds (no-op without a bar holder).
  void ActivatePowerUpBar(PowerUpType powerUpType, float powerUpDuration);
  /// Stacks the visible power-up bars.
  void ArangeBars();

  /// Whether the arena rules apply (arena mode and the tutorial cleared).
  static bool ArenaRulesApply();
  /// Whether `state` is the local player's character.
  bool IsLocalPlayer() const;
  /// The current uniform scale of the character.
  float UniformScale() const;
  /// Sets the uniform scale of the character.
  void SetUniformScale(float s);
  /// The bot's agent speed or the player's top speed.
  float TopSpeed() const;
  void SetTopSpeed(float s);

  // Lifecycle.
  void Awake() override;
  void Start() override;
  void Update() override;
  void OnDestroy() override;
  /// The pick-up of power-ups (a collider tagged "PowerUp").
  void OnTriggerEnter(eng::Collider& other) override;

  /// The fire-trail template laid by this character while fast.
  eng::Prefab fireTrail;

 private:
  mutable eng::Ref<BotBrain> brain_;
  eng::Routine HelicopterBlend();
  eng::Routine FireTrailRoutine();
  eng::Routine SizeEasing(float target, float seconds);
  eng::Routine Blink();
  void GrowArena(PlayerState* victim);
  void LowerSpeedMult();
  void SlowDown();
  void AddMass(float amount);
  void PlayGrowSound();
  void StartSizeEasing(float target);
  void LightningOff();
  void HideMarkersAtDeath();
  void DisableBotAttack(bool agentToo);
  void MarkOneIconDead();
  void FinishDeath();
  void PublishDeath(DeathCause cause);
  void ApplyBurnedLook();
  void SpawnSliceEffect(TrapTypes trapType);
  void HideDirectionIndicatorParent();
  void Ragdoll();

  eng::Color playerColor_{1, 1, 1, 1};
  eng::Ref<eng::GameObject> arrow_;
  eng::Ref<eng::Animator> anim_;
  eng::Ref<eng::GameObject> builderRig_;
  eng::CompositeSubscription lastKillSubs_;
};
