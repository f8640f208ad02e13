// One racing kart: the world-object component that links the kart to its entrant, reads its
// tuning through its class parameters, keeps its transforms and identity in the kart system's
// list, and answers the queries the race, weapons, AI, cameras and HUD read.
#pragma once

#include "base/math/kt_matrix4.h"
#include "base/math/kt_quaternion.h"
#include "framework/message_system.h"
#include "kart/kart_audio.h"
#include "kart/kart_cosmetic_selection.h"
#include "kart/kart_cues.h"
#include "kart/kart_frame_trace.h"
#include "kart/kart_handling.h"
#include "kart/kart_input.h"
#include "kart/kart_damage.h"
#include "kart/kart_effect_models.h"
#include "kart/kart_fuel_module.h"
#include "kart/kart_model_object.h"
#include "kart/kart_module.h"
#include "kart/kart_parameter_table.h"
#include "kart/kart_physics.h"
#include "kart/kart_platform_rider.h"
#include "kart/kart_powerup_effects.h"
#include "kart/kart_powerup_module.h"
#include "kart/kart_progress.h"
#include "kart/kart_race_position.h"
#include "kart/kart_speed_limits.h"
#include "kart/kart_state.h"
#include "kart/vfx/kart_vfx.h"
#include "kart/presentation/kart_wheel_hubs.h"
#include "kart/presentation/kart_skinning_test.h"
#include "kart/racing_line_battery.h"
#include "network/net_message_send_policy.h"
#include "network/net_physics_smoothing.h"
#include "world/kt_game_component.h"
#include "world/kt_world_object_component.h"

#include <cstdint>

class AttachmentHelper;
class BlueBubbleAimAssist;
class BottleRocketPowerupComponent;
class Entrant;
class ForceFeedbackPattern;
struct GameValueEntry;
class GameModule;
class KartSkinningTest;
class KartSystem;
class KtModelComponent;
class KtPhysicsWorld;
class SplineAnimationComponent;
class TrackSpaceVolume;

class Kart : public KtGameComponent, public KtITransformListener {
  KT_DECLARE_TYPE()

public:
  static constexpr int32_t kRemovedIndex = 15;
  static constexpr uint32_t kOvertakeSlots = 12;
  // The kart's index for log lines; -1 without a kart.
  static int32_t indexOf(const Kart* kart) { return kart != nullptr ? kart->kartIndex : -1; }

  // module may be null (fixtures): then there is no physics world and no kart system but the
  // process's.
  explicit Kart(GameModule* module);
  ~Kart() override;

  // The transform-listener sub-object for KtITransformListener; null otherwise.
  void* getInterface(const KtObjectTypeInfo* type) override;
  // Registers with the kart system, links the entrant of "racerPointer", finds the class row and
  // the sibling model, loads the parameters and sets the class blend; the base's code unchanged.
  [[nodiscard]] KtErrorCode initialise(KtComponentInitContext& ctx, KtComponentAssetResolver& assets) override;
  // Unlinks the entrant, unsubscribes, then the base's destroy.
  [[nodiscard]] KtErrorCode destroy(KtGameObjectDefinitions& defs) override;
  [[nodiscard]] KtErrorCode activate() override;
  // Leaves the kart system's list.
  [[nodiscard]] KtErrorCode deactivate() override;
  // The first call keeps the start transform; every call stores the axis lengths.
  void onTransformChanged(const KtMatrix4& transform) override;

  Entrant* getEntrant() const { return entrant; }
  const KtMatrix4* getWorldTransform() const { return &worldTransform; }
  // The owning world object's transform; null when the kart has no world object.
  const KtMatrix4* getObjectTransform() const;
  int32_t getResetCounter() const { return resetCounter; }
  float getMaxForwardSpeed() const { return parameters.getMaxForwardSpeed(); }
  // Signed: a kart simulated here gives its handling's forward speed, a replica its body's
  // speed, negative while it drives backward.
  float getSpeed() const;
  // Speed over the top speed (0 without one): clamped to 0..1 for a kart simulated here, as it
  // is for a replica.
  float getSpeedRatio() const;
  // The same from the speed's magnitude.
  float getAbsSpeedRatio() const;
  // The same over the backward top speed while the kart drives backward.
  float getDirectionalSpeedRatio() const;
  // For the computer drivers: what the kart really moves at this frame, less the displacement the
  // handling will add (a pushed kart is not driving faster).
  float getSpeedForAI(float dt) const;
  // The body velocity along the kart's forward axis; 0 in the air.
  float getForwardVelocity() const;
  // The body's transform (identity without a body).
  void getPhysicsTransform(KtMatrix4& out) const;
  // The drawn orientation at the body's position (the blended one while a blend runs).
  void getGroundAlignedTransform(KtMatrix4& out) const;
  // Top speed times the boost_medium kart modifier's MaxSpeed.
  float getBoostSpeedModifier() const;

  // Nothing when unchanged; unlinkOld tells the old entrant first, linkNew then the new one.
  void setEntrant(Entrant* newEntrant, bool linkNew, bool unlinkOld);
  void setLocal(bool local) { m_local = local; }
  // Simulated here (not a replica of a peer's kart).
  bool isLocal() const { return m_local; }
  // A replica is simulated here from now on (its peer left the race): the handling goes on at the
  // speed the body moved with, not from rest, so the kart drives on where the peer left it.
  void takeOverFromPeer();
  void bumpResetCounter() { resetCounter = (resetCounter + 1) % 4; }
  // The force-feedback effects, in the order other parts name them by.
  enum ForceFeedbackEffect : uint32_t {
    kFeedbackCollision, kFeedbackTakeDamage, kFeedbackRacingLineStage, kFeedbackBoost, kFeedbackBoostShort,
    kFeedbackBoostLong, kFeedbackBoostStartLine, kFeedbackStartWheelSpin, kFeedbackCollisionBubble, kFeedbackSlipstream,
    kFeedbackPickup, kFeedbackOffRoad, kFeedbackRumbleStrip, kFeedbackPitRepair, kFeedbackKartDamaged,
    kFeedbackBottleRocket, kFeedbackTailwindCollision, kFeedbackEffectCount
  };
  // The effect's pattern name ("collision" ... "tailwind_collision"); null past the list.
  static const char* forceFeedbackName(uint32_t effect);
  // Only a local human player's kart whose device is there feels it; others ignore the call.
  void setForceFeedbackEffect(uint32_t effect, float strength);
  // Only a local human player's kart with an input context stops it.
  void stopForceFeedbackEffect(uint32_t effect);
  // 1 removes one hide request (never below 0); any other value adds one.
  void forceVisible(int32_t flag);
  // The object's tags that triggers pick their activators by: "playerkart" when the entrant has
  // a player, else "aikart" (the other one removed). Nothing for an object without existence.
  void applyTags();
  // Re-reads the parameter set for the linked entrant.
  void loadParameters();
  // The handling's controls-enabled byte: 1 from the race start, 0 while controls are locked.
  // It arms the drive: steering and the start line need it.
  void setControlsEnabled(uint8_t flag) {
    controlsEnabled = flag;
    handling.driveState.armed = flag != 0;
  }
  // The green light: the start line decides the kart's start (once per light).
  void startRace() {
    raceStarted = true;
    handling.onStartLightsGo();
    tutorialModule.start();
    audio.start();
  }
  // Back to the start of a race: progress and standing restart, the start line is judged again,
  // and the kart goes back to its start transform (in time trial it stays where it stands).
  void restartForRace();
  // Back to the start transform, visible, its start judged again.
  void respawn();
  // A clean driving state at transform; unless silent, "KARTRESETTRIGGERED" tells the race.
  void reset(const KtMatrix4& transform, bool silent);
  // After a transform change: the drawn kart snaps to the body, handling and physics start
  // afresh, and the kart's camera jumps there instead of flying.
  void resetState();
  // Stands on the main route at distance (wrapped into the lap) in lane 0 or 1: lane 1 3 m
  // behind lane 0, each 3 m toward its own side of the centre line.
  void resetOnTrack(TrackSpaceVolume* hint, float distance, uint8_t lane);
  // Grounds the last safe transform and teleports the kart there on every device (a reset that
  // is heard).
  void snapToGround();
  // The kart's frame step, called by the kart system in index order: the physics object (wheel
  // probes, ground) then the handling, which sets the body's velocities for the next physics
  // step. A body whose transform went bad is rebuilt at the last good transform.
  void update(float dt);
  // Back to rest at transform: body, handling and ground records.
  void resetTo(const KtMatrix4& transform);

  // This frame's maximum-speed factor: speed-ups multiply, and of the slow-downs only the
  // strongest counts; both reset with the handling's multipliers every frame.
  void applySpeedMultiplier(float factor) { kartApplySpeedFloor(handling.multipliers, factor); }

  // Boosts (the strongest kind wins, times extend; see kart_boost.cpp).
  void applyBoost(uint32_t type);
  void startQueuedBoost();
  void setBoostDuration(uint32_t type);
  // 1 while a boost runs, writing its full-strength time and time left to non-null outputs.
  int32_t getActiveBoost(float* fullElapsed, float* timeLeft) const;
  bool hasBoostTime() const { return boostCountdown > 0.0f; }
  // "BOOSTAPPLIED" {type, kart, started}: a boost's start (started 1) or its cancellation (0).
  void postBoostApplied(uint32_t type, uint8_t started);
  void clearBoostTimers() {
    boostTimeLeft = 0.0f;
    boostCountdown = 0.0f;
  }
  void setPowerupEffectActive(bool active);
  // The physics contact callback's share for boosts: a head-on or wall contact ends the boost.
  void onContact(float impulse, const KtVector4& normal);
  // The input's steering through the kart's sign rules (reversed while dazed).
  void setAdjustedSteering(float steer);
  // Spline jumps, for a kart simulated here: a path starts or refreshes the jump, a null one
  // (replace 0) leaves it running until the kart lands. A change of the flags goes to the peers.
  void startSplineJump(SplineAnimationComponent* spline, float duration, bool replace);
  // The peers' word on a replica's jump.
  void setRemoteInputFlags(bool active, bool onSpline);
  // The peers' word on a replica's pedals: its accelerating, braking and reversing flags (the
  // sounds and speed readers of a replica go by them), and its horn heard as a local one is.
  void applyNetworkInput(bool accelerate, bool brake, bool reverse, bool horn);
  // The record cleared (a landing, a reset); a local kart tells the peers when it was running.
  void clearSplineJump();
  // The use button's action: fires the held power-up when nothing holds it back, ends a roulette,
  // or with nothing held sounds the horn (see kart_hits.cpp).
  void onUse();
  // Hits, the bubble shield, slipstreams and the horn (kart_hits.cpp).
  // kind 1 hit or 2 bubbled; the hit-reaction time and the use lock from the given parameters.
  void setHitReaction(int32_t kind, KartParam::Slot timeKey, KartParam::Slot lockKey);
  // Raises the bubble of a power-up kind (cancelling a boost); nothing while one is up.
  void showBubble(int32_t kind);
  // The slipstream race system's word: entering or leaving another kart's slipstream.
  void setSlipstreaming(bool on);
  // The horn, unless the one-shot mute swallows it.
  void playHorn();
  void startHazardSlow() { speedLimits.startHazardSlow(parameters.getFloat(KartParam::global_KG_hazardMinimumSlowTime)); }
  void startWheelSpinSlow() { speedLimits.startWheelSpinSlow(parameters.getFloat(KartParam::global_KG_wheelSpinStartMinimumSlowTime)); }
  // A mover's push back: the handling's mover response away from the mover's position.
  void pushBackFromMover(const KtVector4& moverPosition, float strength) {
    if (strength > 0.0f) handling.applyMoverHit(moverPosition);
  }
  // A slowing mover touches the kart: the hazard slow-down.
  void applyMoverSlowdown() { startHazardSlow(); }
  // This kart's overtake entry for the other's entrant slot: ahead 1, behind -1.
  void markAhead(const Kart& other);
  void markBehind(const Kart& other);
  void clearContactMarker() { contactMarker = false; }
  // The camera bound to the kart's object key is there and active.
  bool hasActiveCamera() const;
  // A body state received for this kart from the peer that simulates it.
  KtErrorCode addNetworkState(const NetKinematicState& state) { return netSmoothing.addState(state); }
  // Asks the animation controller for a driver gesture (a KartGestureKind; no delay), kept in
  // the cues; nothing while the linked driver is in state unlessDriverIn (-1: no such rule).
  void requestGesture(uint32_t kind, int32_t side, float timeout, bool exclusive = false, int32_t unlessDriverIn = -1);
  // The kart's camera plays the named event on its first chase logic; nothing without a camera.
  void playCameraEvent(const char* name);
  // The race flow's state (4 while the race runs); 0 without a race manager.
  int32_t raceFlowState() const;
  // In play: not teleporting and not being repaired (weapons that hit once per kart ask).
  bool isHittable() const;
  // The body transform as shown: local karts upright by visualUp, then the rendering scale; it
  // becomes worldTransform and the object's transform (its listeners told, the kart aside), and
  // the bubble models (half as large again, the raised bubble's kind shown) and the slipstream
  // model follow.
  void setVisualTransform(const KtMatrix4& body);
  // The class-blended "global.GLOBAL_renderingScale"; 1 when it is missing or not positive.
  float renderingScale() const;

  // Why the kart was last put somewhere other than where it drove (a log tells a jump from a
  // glitch by it), and how many times it has been.
  enum Placement : uint8_t { kNotPlaced, kTrackReset, kDriverReset, kTeleport, kRespawn, kRebuilt };
  void notePlacement(Placement why) { lastPlacement = why, ++placements; }

  // The kart's parts, each with its own interface.
  KartPhysics& getPhysics() { return physics; }
  const KartPhysics& getPhysics() const { return physics; }
  KartHandling& getHandling() { return handling; }
  const KartHandling& getHandling() const { return handling; }
  KartProgress& getProgress() { return progress; }
  const KartProgress& getProgress() const { return progress; }
  KartDamage& getDamage() { return damage; }
  const KartDamage& getDamage() const { return damage; }
  KartRacePosition& getRacePosition() { return racePosition; }
  const KartRacePosition& getRacePosition() const { return racePosition; }
  KartAudio& getAudio() { return audio; }
  const KartAudio& getAudio() const { return audio; }
  KartCues& getCues() { return cues; }
  const KartCues& getCues() const { return cues; }
  KartPowerupModule& getPowerupModule() { return powerupModule; }
  const KartPowerupModule& getPowerupModule() const { return powerupModule; }
  KartGhostFlags& getGhostFlags() { return ghostFlags; }
  const KartGhostFlags& getGhostFlags() const { return ghostFlags; }
  KartTailwindEffect& getTailwindEffect() { return tailwindEffect; }
  const KartTailwindEffect& getTailwindEffect() const { return tailwindEffect; }
  KartVFX& getVfx() { return vfx; }
  const KartVFX& getVfx() const { return vfx; }
  KartBottleRocketEffect& getBottleRocketEffect() { return bottleRocketEffect; }
  const KartBottleRocketEffect& getBottleRocketEffect() const { return bottleRocketEffect; }
  KartClassParameters& getParameters() { return parameters; }
  const KartClassParameters& getParameters() const { return parameters; }
  KartEffectModels& getEffectModels() { return effectModels; }
  const KartEffectModels& getEffectModels() const { return effectModels; }
  KartInput& getInput() { return input; }
  const KartInput& getInput() const { return input; }
  KartPositionAdvanceEffect& getPositionAdvanceEffect() { return positionAdvanceEffect; }
  const KartPositionAdvanceEffect& getPositionAdvanceEffect() const { return positionAdvanceEffect; }
  RacingLineBatteryPoint& getBatteryPoint() { return batteryPoint; }
  const RacingLineBatteryPoint& getBatteryPoint() const { return batteryPoint; }
  KartFuelModule& getFuelModule() { return fuelModule; }
  const KartFuelModule& getFuelModule() const { return fuelModule; }
  KartStateSet& getStates() { return states; }
  const KartStateSet& getStates() const { return states; }
  NetPhysicsSmoothing& getNetSmoothing() { return netSmoothing; }
  const NetPhysicsSmoothing& getNetSmoothing() const { return netSmoothing; }
  KartSpeedLimits& getSpeedLimits() { return speedLimits; }
  const KartSpeedLimits& getSpeedLimits() const { return speedLimits; }
  KartCosmeticSelection& getCosmetics() { return cosmetics; }
  const KartCosmeticSelection& getCosmetics() const { return cosmetics; }
  KartTutorialModule& getTutorialModule() { return tutorialModule; }
  const KartTutorialModule& getTutorialModule() const { return tutorialModule; }
  KartPowerupWarningModule& getPowerupWarningModule() { return powerupWarningModule; }
  const KartPowerupWarningModule& getPowerupWarningModule() const { return powerupWarningModule; }
  KartMaterialModule& getMaterialModule() { return materialModule; }
  const KartMaterialModule& getMaterialModule() const { return materialModule; }
  KartJostleModule& getJostleModule() { return jostleModule; }
  const KartJostleModule& getJostleModule() const { return jostleModule; }
  KartPlatformRider& getPlatformRider() { return platformRider; }
  const KartPlatformRider& getPlatformRider() const { return platformRider; }
  // The kart's place in the kart system's list (kRemovedIndex when out of it); fixtures without a
  // system number their karts themselves.
  int32_t getIndex() const { return kartIndex; }
  void setIndex(int32_t index) { kartIndex = index; }
  // The kart crossed its finish line, and the race is over for it (the race flow's word).
  bool hasFinished() const { return finished; }
  void setFinished(bool done) { finished = done; }
  bool isRaceOver() const { return raceFinished; }
  void setRaceOver(bool over) { raceFinished = over; }
  GameModule* getGameModule() const { return gameModule; }
  // Where the kart restarts, and why and how often it was last put somewhere it did not drive.
  const KtMatrix4& getResetTransform() const { return resetTransform; }
  Placement getLastPlacement() const { return lastPlacement; }
  uint32_t getPlacements() const { return placements; }
  uint32_t getNetSnapCount() const { return netSnapCount; }
  NetRateLimitTicket& getNetSendTicket() { return netSendTicket; }
  // The peers' ghost word for a departed or joining kart.
  bool isNetGhost() const { return netGhost; }
  void setNetGhost(bool ghost) { netGhost = ghost; }
  // The state the weapons, pick-ups and HUD read.
  int32_t getHitReaction() const { return hitReaction; }
  bool isSlipstreaming() const { return slipstreaming != 0; }
  bool isBubbleActive() const { return bubbleActive; }
  bool isDematerialised() const { return dematerialised; }
  bool isPowerupEffectActive() const { return powerupEffectActive; }
  bool arePickupsBlocked() const { return pickupsBlocked; }
  int32_t getFireMode() const { return fireMode; }
  float getHornCooldown() const { return hornCooldown; }
  uint32_t getBoostType() const { return boostType; }
  float getAirTime() const { return airTime; }
  uint32_t getStateFlags() const { return stateFlagWord; }
  KartSkinningTest* getAnimation() const { return animation; }
  // The spline jump: its path, running, and a trigger touched this frame.
  SplineAnimationComponent* getSplineJumpSpline() const { return splineJumpSpline; }
  bool isSplineJumpActive() const { return splineJumpActive; }
  bool isOnJumpSpline() const { return onJumpSpline; }
  // A pit-warning trigger's word to the HUD.
  bool hasPitWarning() const { return pitWarning; }
  void setPitWarning(bool warned) { pitWarning = warned; }
  // The next kart-state message carries a horn.
  bool isHornPending() const { return hornPending; }
  void setHornPending(bool pending) { hornPending = pending; }
  // The race modifier's Punch Drunk words for a human and a computer driver.
  uint8_t getPunchDrunkHuman() const { return punchDrunkHuman; }
  uint8_t getPunchDrunkAI() const { return punchDrunkAI; }
  void setPunchDrunk(uint8_t human, uint8_t ai) { punchDrunkHuman = human, punchDrunkAI = ai; }
  // Wet weather: the road under the kart is wet (the weather's or a cloud's word), a teammate's
  // rain spares it, a rain cloud rains on it (its tyres run on rain from then on).
  bool isRoadWet() const { return wetRoad; }
  void setRoadWet(bool wet) { wetRoad = wet; }
  bool isWeatherProtected() const { return wetWeatherProtected; }
  void setWeatherProtected(bool spared) { wetWeatherProtected = spared; }
  bool hasWetTyres() const { return wetTyres; }
  uint8_t getRainCloud() const { return rainCloud; }
  uint16_t getTyreRainFlags() const { return tyreRainFlags; }
  void startCloudRain() {
    tyreRainFlags |= 1u;
    rainCloud = 1;
    // a kart protected from wet weather runs on rain and is slowed, but is not wet
    if (!wetWeatherProtected) wetRoad = true;
  }
  void endCloudRain() {
    rainCloud = 0;
    wetRoad = false;
  }
  // A bottle rocket carries the kart (it holds it too) until it lets go; either resets the air time.
  BottleRocketPowerupComponent* getActiveBottleRocket() const { return activeBottleRocket; }
  void boardRocket(BottleRocketPowerupComponent* rocket) {
    activeBottleRocket = rocket;
    heldBy = rocket;
    airTime = 0.0f;
  }
  void leaveRocket(const BottleRocketPowerupComponent* rocket) {
    if (activeBottleRocket == rocket) activeBottleRocket = nullptr;
    if (heldBy == rocket) heldBy = nullptr;
    airTime = 0.0f;
  }
  float getPowerupUseLockTime() const { return powerupUseLockTime; }
  void lockPowerupUse(float seconds) { powerupUseLockTime = seconds; }
  // The energy bubble this kart launched is out, and an opponent is within its pulse range.
  uint8_t getBubbleOut() const { return bubbleOut; }
  void setBubbleOut(uint8_t out) { bubbleOut = out; }
  uint8_t getOpponentInRange() const { return opponentInRange; }
  void setOpponentInRange(uint8_t inRange) { opponentInRange = inRange; }
  // A balloon hit's confetti shows.
  uint8_t getBalloonEffect() const { return balloonEffect; }
  void setBalloonEffect(uint8_t shown) { balloonEffect = shown; }

  // Shows the kart at transform: where the race, cameras and HUD see it. The body stays where it
  // is; whoever moves the body too (a rocket carrying the kart) sets it alongside.
  void placeAt(const KtMatrix4& transform) { worldTransform = transform; }
  // The kart's object and body go to transform; the next frame probes every wheel there.
  void teleportTo(const KtMatrix4& transform);
  // Reset or teleported this frame: all four wheels probe.
  bool wasResetThisFrame() const { return resetThisFrame; }
  float getVisualLean() const { return visualLean; }
  KtPhysicsWorld* getPhysicsWorld() const { return physicsWorld; }
  KtGameComponentHierarchy* getGameObject() const { return gameObject; }
  KtModelComponent* getModel() const { return model; }
  // The effects' helper hands the kart its named points when the effects start; may be null.
  void setAttachments(AttachmentHelper* helper) { attachments = helper; }
  // The skid-mark renderer's blob slot under the kart (0xFFFF none), held by the effects' glue.
  uint16_t getBlobSlot() const { return aoBlob; }
  void setBlobSlot(uint16_t slot) { aoBlob = slot; }
  // The animation controller links itself at activation and leaves at deactivation.
  void setAnimation(KartSkinningTest* controller) { animation = controller; }
  // The pedals and the steering as driven this frame.
  bool isBraking() const { return braking; }
  bool isAccelerating() const { return accelerating; }
  float getSteerAmount() const { return steerAmount; }
  bool hasRaceStarted() const { return raceStarted; }
  uint32_t getEntrantId() const { return entrantId; }
  // A race that builds its karts by hand numbers them for the name lookups.
  void setEntrantId(uint32_t id) { entrantId = id; }
  int32_t getClassIndex() const { return classIndex; }
  const uint8_t* getObjectKey() const { return objectKey; }
  // Held by a weapon (a rocket, a trap): the holder is the weapon's component.
  bool isHeld() const { return heldBy != nullptr; }
  void* getHolder() const { return heldBy; }
  // Forgets the weapon holding the kart; the holder is not told.
  void clearHolder() { heldBy = nullptr; }
  // Respawned this frame: the handling starts its sub-states afresh.
  bool isRespawned() const { return respawned; }
  Kart* getAimTarget() const { return aimTarget; }
  // The bubble shield shown, and the power-up kind of the raised bubble (19 none).
  bool isBubbleVisible() const { return bubbleVisible; }
  int32_t getBubbleKind() const { return bubbleKind; }
  // The animation's bubble burst: the shield is no longer shown.
  void hideBubble() { bubbleVisible = false; }
  float getBoostTimeLeft() const { return boostTimeLeft; }
  // The first frame of a boost.
  bool isBoostStarting() const { return boostFirstFrame; }
  void setTouchingMover(bool touching) { touchingMover = touching ? 1 : 0; }
  void setWetTyres(bool wet) { wetTyres = wet; }
  // A dazed driver's steering runs the other way.
  void setSteeringReversed(bool reversed) { steeringReversed = reversed; }
  // The kart system's word each frame: the nearest camera's distance, whether any camera sees the
  // kart, and what it decided for the two animation networks (kart, driver).
  void setViewState(float nearest, bool seen, bool animate, bool lowDetailKart, bool lowDetailDriver) {
    cameraDistance = nearest;
    inViewport = seen;
    animationVisible = animate;
    animationLowDetail[0] = lowDetailKart;
    animationLowDetail[1] = lowDetailDriver;
  }

private:
  // The drive state says backward (a replica's from its peer's pedals).
  bool drivesBackward() const;
  // A local human player's kart with its input device: the one that feels force feedback.
  bool hasFeedbackDevice() const;
  // speed / top, clamped to 0..1 for a kart simulated here; 0 without a top speed.
  float speedOver(float speed, float top) const;
  // The kart's own parts work on its state directly; tests build scenarios through KartTestAccess.
  friend class KartHandling;
  friend struct KartHits;
  friend class KartInput;
  friend class KartPhysics;
  friend class KartPositionAdvanceEffect;
  friend class KartProgress;
  friend class KartSpeedLimits;
  friend class RacingLineBatteryPoint;
  friend struct KartTestAccess;

  // The first steps of a respawn, on the track or at the start: shown, flagged, unghosted and
  // in its default material.
  void beginRespawn();
  // The last steps of one: the start judged again, repaired, the kart's own collisions back.
  void finishRespawn();
  // Time trial's entrants all race on (state 2) after a respawn; the kart jostles afresh.
  void endRespawn();

  KtPhysicsWorld* physicsWorld = nullptr;
  KtGameComponentHierarchy* gameObject = nullptr;
  KtModelComponent* model = nullptr;
  KtMatrix4 worldTransform;
  KtMatrix4 objectScale;
  KtQuaternion visualOrientation;
  KtMatrix4 lastSafeTransform;
  KtVector4 visualUp{0.0f, 1.0f, 0.0f, 0.0f};

  bool braking = false;
  bool accelerating = false;
  float steerAmount = 0.0f;
  int32_t hideCounter = 0;
  bool raceStarted = false;
  float groundTime = 0.0f;
  bool inViewport = false;
  float cameraDistance = 1e38f;
  // What the kart system decided for the kart's two animation networks (kart, driver), kept for
  // the animation controller: visible, and low detail of each.
  bool animationVisible = true;
  bool animationLowDetail[2] = {};
  uint16_t aoBlob = 0xFFFF;
  bool hornMuted = false;
  bool wetTyres = false;
  uint8_t controlsEnabled = 0;
  float lastStepTime = 0.0f;
  uint32_t stepSerial = 0;  // the kart system's step count when this kart last stepped

  // The kart's animation controller (it links itself at activation); it places the wheels.
  KartSkinningTest* animation = nullptr;
  // Without a controller: the kart's own rig once a pose component of its object has hub bones
  // (tests may set another); null leaves the hubs at the physics box's lower corners.
  KartWheelHubs* skinning = nullptr;
  KartWheelHubs rig;
  bool resetThisFrame = false;  // reset or teleported: all four wheels probe this frame
  float lastKartContactTime = -1.0f;  // race time of the last touch of another kart
  uint8_t slipstreaming = 0;          // in another kart's slipstream
  float slipstreamTime = 0.0f;
  float lastWallContactTime = -1.0f;  // race time of the last touch of a non-driveable surface

  uint32_t entrantId = 0;
  int32_t classIndex = -1;
  bool aiActive = false;

  KartFrameTrace* trace = nullptr;  // a test's record of the calls; null records nothing

  float airTime = 0.0f;
  bool offRoad = false;
  bool forceOffRoad = false;  // a one-frame request
  float hornCooldown = 0.0f;
  bool useHeld = false;
  float visualLean = 0.0f;
  bool bubbleActive = false;
  bool bubbleVisible = false;
  uint32_t stateFlagWord = 0;   // bit 13: the energy bubble pulses three times
  float bubbleTimer = 0.0f;
  float bubbleFadeTimer = 0.0f;
  float wrongWayTime = 0.0f;
  bool dematerialised = false;
  void* heldBy = nullptr;  // the weapon holding the kart
  Kart* aimTarget = nullptr;   // the kart a held ricochet aims at; null none
  uint8_t touchingMover = 0;  // set by the movers while the kart touches one
  // The spline-jump record: the path and duration a trigger handed over, whether the jump runs
  // and whether a trigger was touched (kart_spline_jump.cpp).
  SplineAnimationComponent* splineJumpSpline = nullptr;
  float splineJumpDuration = 0.0f;
  bool splineJumpActive = false;
  bool onStraight = false;  // the track ahead runs straight
  int32_t hitReaction = 0;  // 1 a power-up hit, 2 a bubbled hit
  float hitReactionTime = 0.0f;
  bool steeringReversed = false;
  bool dropRequest = false;
  float rawSteer = 0.0f;
  int32_t fireMode = 0;
  bool changeCameraHeld = false;
  bool powerupHold = false;
  uint32_t useCount = 0;
  bool pickupsBlocked = false;  // neither pick-ups nor pit repairs for this kart
  float lastWeaponHitTime = 0.0f;  // race time of the last accepted weapon hit
  bool useConsumed = false;        // one-shot: the next use does nothing
  int32_t bubbleKind = 19;         // the power-up kind of the bubble up (19 none)
  AttachmentHelper* attachments = nullptr;  // the kart's named points (its template's), its effects' helper; may be null
  float lastDistance = 0.0f;  // the last "DISTANCEDRIVEN" distance

  // The boost record.
  uint32_t boostType = 0;
  uint32_t queuedBoostType = 0;
  uint32_t lastBoostRequest = 0;
  float boostTimeLeft = 0.0f;
  float boostElapsed = 0.0f;
  float boostFullElapsed = 0.0f;
  float boostCountdown = 0.0f;
  bool boostFirstFrame = false;
  bool boostHeld = false;
  float boostStrength = 0.0f;
  uint8_t objectKey[16] = {};  // the kart world object's key (cameras find their kart by it)
  float overtake[kOvertakeSlots] = {};  // per entrant slot: this kart ahead 1, behind -1
  // The aim guide of a local human player's kart (from the kart pool at initialise); null otherwise.
  BlueBubbleAimAssist* aimAssist = nullptr;

  KtVector4 groundNormal{0.0f, 1.0f, 0.0f, 0.0f};
  KtMatrix4 blendedTransform;
  float blendTimeRemaining = 0.0f;
  // The force-feedback system's patterns by effect (null where the data has none), and the system.
  ForceFeedbackPattern* forceFeedbackEffects[kFeedbackEffectCount] = {};
  class ForceFeedbackSystem* forceFeedback = nullptr;
  KtVector4 localVisualUp{0.0f, 1.0f, 0.0f, 0.0f};
  bool reversing = false;
  int32_t resetCounter = 0;
  bool rigLooked = false;  // the object was searched for a pose once
  uint8_t slipstreamMastered = 0;
  // Per-frame timers and flags.
  float runningTime = 0.0f;
  float airCoastTime = 0.0f;
  float airThrottleTime = 0.0f;
  bool airSoundPlayed = false;
  int32_t roughWheelCount = 0;
  float safeTransformTimer = 5.0f;
  float useHoldTime = 0.0f;
  bool idle = false;
  float postResetGhostTime = 0.0f;
  bool snap = false;
  bool respawned = false;
  bool contactMarker = false;
  const GameValueEntry* idleLimit = nullptr;  // "kart_input.idleTime", found at initialise
  uint32_t inputRearmsSeen = 0;  // the race's resume count this kart's input last heard
  float boostRequestAge = 1e6f;
  float boostOutroTime = 0.0f;
  uint32_t boostFrames = 0;
  float boostAnimationWait = -1.0f;
  float boostHandlingScale = -1.0f;
  bool infiniteOverdriveActive = false;
  float infiniteOverdriveTime = 0.0f;

  GameModule* gameModule;
  KtMatrix4 resetTransform;
  KartClassParameters parameters;
  NetRateLimitTicket netSendTicket;

  bool finished = false;
  bool wetRoad = false;  // the wet-weather race system's word while it rains
  bool wetWeatherProtected = false;  // a teammate's rain: the kart is not slowed by it
  uint8_t rainCloud = 0;        // a rain cloud rains on it: its tyres run on the "RAIN" surface
  uint16_t tyreRainFlags = 0;  // bit 0: rain on the tyres
  // Punch Drunk: the race leader drives impaired (the human flag inverts the steering; the AI
  // flag is the computer driver's word).
  uint8_t punchDrunkHuman = 0;
  uint8_t punchDrunkAI = 0;

  KartPhysics physics;
  KartCosmeticSelection cosmetics;  // resolved at initialise from the entrant's choices
  KartVFX vfx;
  KartHandling handling;
  KartProgress progress;
  // A remote kart's received body states (its newest velocity feeds the presentation).
  NetPhysicsSmoothing netSmoothing;
  uint32_t netSnapCount = 0;  // times a remote kart's body was placed at its peer's state
  KartRacePosition racePosition;
  Placement lastPlacement = kNotPlaced;
  uint32_t placements = 0;

  Entrant* entrant = nullptr;
  int32_t kartIndex = kRemovedIndex;
  bool m_local = false;

  // Members in construction order; the kart drives them at fixed points of its life.
  KartBottleRocketEffect bottleRocketEffect;
  KartTailwindEffect tailwindEffect;
  KartPositionAdvanceEffect positionAdvanceEffect;
  KartStateSet states;
  KartPowerupModule powerupModule;
  KartDamage damage;
  KartSpeedLimits speedLimits;
  KartFuelModule fuelModule;
  KartTutorialModule tutorialModule;
  KartPowerupWarningModule powerupWarningModule;
  KartGhostFlags ghostFlags;
  KartMaterialModule materialModule;
  RacingLineBatteryPoint batteryPoint;
  KartJostleModule jostleModule;
  KartInput input;
  KartCues cues;
  KartAudio audio;

  uint8_t bubbleOut = 0;        // an energy bubble of this kart is out (its AI may set it off)
  uint8_t opponentInRange = 0;  // an opponent is within that bubble's pulse range
  bool netGhost = false;
  bool raceFinished = false;  // the race is over for this kart (the race flow's word)
  BottleRocketPowerupComponent* activeBottleRocket = nullptr;  // the rocket carrying the kart (it holds it too)
  uint8_t balloonEffect = 0;   // a balloon hit's confetti shows
  KartPlatformRider platformRider{this};  // the mover or lily pad under the kart carries it
  bool onJumpSpline = false;
  float powerupUseLockTime = 0.0f;
  bool powerupEffectActive = false;
  bool pitWarning = false;      // a pit-warning trigger's word to the HUD; a finished repair clears it
  bool hornPending = false;        // carried by the next kart-state message

  // The slipstream and bubble-shield models (spawned at initialise when the kart system has a
  // world-object control).
  KartEffectModels effectModels;

  void onSwitchedRoute(MessageRecord* record);
  void initialiseMembers();
  void shutdownMembers();
  void note(KartTraceStep step) {
    if (trace != nullptr) trace->note(step);
  }
  // The frame's parts (kart_update.cpp), in the order update calls them.
  void beginFrame(float dt);
  void updateInputFlags(float dt);
  void updateSlipstreamColour(float dt);
  void applySurfaceBoosts();
  void stepTimersAndModifiers(float dt);
  // False when the body's transform was not a number: the body is rebuilt and the frame ends.
  bool stepBodyAndHandling(float dt);
  // A remote kart's body steered toward the states its peer sends (new velocities, or a snap;
  // none while a weapon holds it), its steer and lean read from its sideways motion.
  void updateNetworkReplica(float dt);
  // The drawn lean eases toward the steer.
  void leanWithSteer(float dt);
  // A local kart's visual up eases toward the ground's normal (the body's up in the air).
  void updateVisualUp(const KtMatrix4& body, float dt);
  void stepBubbleAudioAndModules(float dt);
  void stepHeldUse(float dt);
  void stepSafeTransform(float dt);
  void stepGhostingAndMaterial(float dt);
  // A player's kart shows its finish, ghost or chrome look (the material module's mode).
  void updateMaterialMode(float dt);
  void stepSplineJumpAndOverdrive(float dt);
  void stepLocalPlayer(float dt);
  // Binds the rig to the object's pose on the first frame (every component is there by then),
  // then places its wheels from the pose the network left.
  void placeRigWheels();
  void stepParts(float dt);
  void roughGround();
  void updateGhosting(float dt);
  void updateVisualOrientation(float dt);
  void boostStep(float dt);
  void moduleSteps(float dt);
  void airTimeStep(float dt);
  void postDistance();
  void resetBoostRecord();

  MessageDelegate switchedRouteDelegate;
  bool m_firstTransform = true;
  KtIAllocPool* m_trackerPool = nullptr;  // where aimAssist came from
};
