// The safety car: a pace car that escorts the kart that used it, vanishes, reappears ahead of the
// race leader and drives in front of the field, capping the speed of every other kart near it.
// The owner's device runs its states and motion; every peer queues the states (message 33 and the
// car's animation events), slows the karts around its copy and shows it. A spline-jump trigger
// hands it the path and duration as it does a kart.
#pragma once

#include "base/containers/kt_vector.h"
#include "kart/spline_jump_rider.h"
#include "network/net_message_send_policy.h"
#include "network/net_physics_smoothing.h"
#include "render/skinning/kt_skeleton_pose.h"
#include "weapons/steering/ai_spline_tracker.h"
#include "weapons/weapons/weapon_powerup_component.h"

#include <cstdint>

struct AudioSoundObject;
class GenericMorphemeComponent;
class KartSkidMarksSystem;
class RaceObjectControl;
class KtModelComponent;
class KtIAllocPool;
class KtSkeletonPose;
struct KtMorphemeEvent;
class KtPhysicsGeometry;
class KtPhysicsRigidBody;
class SplineAnimationComponent;
class TrackSpaceVolume;
struct GameValueEntry;

enum SafetyCarState : int32_t {
  kSafetyCarEscort = 0,
  kSafetyCarVanish = 1,
  kSafetyCarTeleport = 2,
  kSafetyCarReappear = 3,
  kSafetyCarUnused = 4,
  kSafetyCarCatchUp = 5,
  kSafetyCarPace = 6,
  kSafetyCarNone = 8,
};

// The car's game values, read once when the weapons system activates (a missing one is 0).
struct SafetyCarTuning {
  float leadDist = 0.0f;
  float teleportTimer = 0.0f;
  float teleportRearDistance = 0.0f;
  float groundDistance = 0.0f;
  float acceleration = 0.0f;
  float velocityBlend = 0.0f;
  float offsetBlend = 0.0f;
  float minimumEdgeDist = 0.0f;
  float collisionForce = 0.0f;
  float minimumCatchupTime = 0.0f;
  float effectRange = 0.0f;
  const GameValueEntry* speedRamp = nullptr;  // factor over closeness; none acts as 1
  static SafetyCarTuning& get();
  static void load();
};

// What one of the car's rays met.
struct SafetyCarRayHit {
  KtVector4 position;
  KtVector4 normal;
  uint8_t driveable = 0;
  uint8_t boost = 0;  // a speed pad or a super boost
};

class SafetyCarPowerupComponent : public WeaponPowerupComponent, public SplineJumpRider {
  KT_DECLARE_TYPE()

public:
  enum StatePhase : int32_t { kEnter = 0, kUpdate = 1, kExit = 2 };
  static constexpr uint32_t kStates = 7;
  static constexpr float kMaxSteer = 0.471239f;
  static constexpr uint32_t kMaxTouching = 12;
  // The animation events that move the state machine: the ends of the disappear and reappear clips.
  static constexpr uint32_t kVanishedEvent = 173;
  static constexpr uint32_t kReappearedEvent = 186;

  explicit SafetyCarPowerupComponent(RaceSystemWeapons* system = nullptr, KtPhysicsWorld* world = nullptr);
  ~SafetyCarPowerupComponent() override;
  static void loadGameValues() { SafetyCarTuning::load(); }

  // Where the car's rays are cast (mask 3); tests replace the physics world's answer.
  using RayProbe = bool (*)(void* context, const KtVector4& from, const KtVector4& to, SafetyCarRayHit& out);
  void setRayProbe(RayProbe probe, void* context) {
    m_probe = probe;
    m_probeContext = context;
  }

  // Answers for SplineJumpRider too.
  void* getInterface(const KtObjectTypeInfo* interfaceType) override;
  void startJump(SplineAnimationComponent* spline, float duration) override;
  bool inJump() const { return splineJumpSpline != nullptr; }

  void setTransform(const KtMatrix4& transform) override;
  KtVector4 getPosition() const override { return carTransform.col[3]; }
  void applyRemoteHit(Kart& kart, const WeaponLaunchRecord& record, const KtVector4& position, uint32_t victimState) override;
  void resetState() override;
  void launchWeapon() override;
  void clearState() override;
  void updateState(float dt) override;
  int32_t hitKart(Kart& kart) override;
  void onContact(const KtPhysicsContact& contact, uint32_t frameStamp, bool isNew) override;
  void applyNetworkState(const WeaponNetState& state) override;
  void startNetworkSync() override { (void)smoothing.initialise(); }
  void stopNetworkSync() override;
  void initEffects() override;

  // Appends the state (dropped, logged, when the queue cannot grow); the owner's device tells the
  // peers with message 33 either way. 12 when dropped.
  KtErrorCode queueState(int32_t state);
  // Message 33's state from a peer: states above 6 and the unused 4 are refused with a log line.
  static bool acceptsNetState(uint32_t state);
  // An event of the car's animation: 173 queues Teleport, 186 queues Pace.
  void onAnimEvent(uint32_t event);
  // The greatest race distance decides the leader; at most one lap is added when the car fell a
  // lap behind. True (and the ahead flag set) when the car is ahead of the leader.
  bool updateLeader();
  // Slows every other kart near the car in CatchUp and Pace.
  void applySpeedCap();
  // The karts and weapons the car's sensing box overlaps this frame: the karts handed to
  // touchKarts, the weapons simulated here ended.
  void checkContacts();
  // The karts the car touches this frame: each is hit (and pushed) once per contact episode.
  void touchKarts(Kart* const* touching, uint32_t count);
  // Another SafetyCar used meanwhile: the clean-up lifetime starts again.
  void refreshLifetime();

  // The closeness the speed ramp is sampled at: 1 at the car, 0 at the range and beyond.
  static float closeness(float diff, float range);
  // Exactly two or more driveable probes make the car grounded; the normal from the hits.
  static bool groundFromProbes(const KtVector4* points, const KtVector4* normals, uint32_t hits, const KtVector4& up,
                               KtVector4& normal);
  // Right wheels (fr, br) roll against the left ones; only the front hubs (0, 1) steer.
  static float wheelRoll(uint32_t wheel, float roll) { return wheel == 1 || wheel == 2 ? -roll : roll; }
  static float hubSteer(uint32_t wheel, float steer) { return wheel < 2 ? steer : 0.0f; }
  // 10 x acos of the heading change, limited to kMaxSteer, signed by the side of the turn.
  static float steerAngle(const KtVector4& previousForward, const KtVector4& travel, const KtVector4& side);

  // Motion: the body and its boxes (none without a physics world), the probes, the speed pads,
  // the body's drive, the landing and the remote copy's correction.
  void createPhysics();
  void placeAtOwner();
  void park();
  void probeGround();
  void checkBoostSurface(float dt);
  void driveBody(float dt);
  bool predictLanding(KtMatrix4& out);
  void applyNetCorrection();

  // Presentation: parts and models, the animation's values, sounds and effects.
  enum Part : uint32_t { kTyres = 1, kWheels = 2, kMainBody = 4, kSteeringWheel = 8, kDriver = 16, kHelmet = 32, kAllParts = 63 };
  enum Effect : uint32_t { kFire, kTeleportEffect, kReappearEffect, kCollision, kDisappear, kLights, kEffects };
  void showParts(uint32_t parts, bool on);
  void updateAnimation(float dt);
  void playEffect(uint32_t effect);
  void placeEffect(uint32_t effect);
  void postSound(int32_t id, bool onCar);
  void updateSound();
  static const char* effectName(uint32_t effect);
  // The wheels' roll: one turn per 3.1177166 units rolled.
  float rollAngle() const;

  // The rig: the car's model and animation with the driver and helmet riding in it. A car object
  // without its GenericMorpheme has none of it and drives unanimated.
  static constexpr const char* kDriverTemplate = "SafetyCarDriver";
  static constexpr const char* kHelmetTemplate = "SafetyCarHelmet";
  static const KtBoneTransform kSeat;          // the seat on the car's body bone
  static const KtBoneTransform kFallbackSeat;  // the same for a driver with the older attach bone
  void spawnRiders();
  void spawnHelmet(RaceObjectControl& control, KtIAllocPool& heap);
  void spawnDriver(RaceObjectControl& control, KtIAllocPool& heap);
  void lookUpRig();
  void releaseRig();
  void onCarRootMotion(KtSkeletonPose* pose, const KtVector4* translation, const KtQuaternion* rotation);
  void onDriverRootMotion(KtSkeletonPose* pose, const KtVector4* translation, const KtQuaternion* rotation);
  void onNetworkEvent(const KtMorphemeEvent* event);
  void poseWheel(uint32_t wheel, float roll, float steer);
  // The hub turned by the steer (front hubs only) and the wheel under it rolled about its axle by
  // the roll taken modulo a turn, the wheel's place under the hub kept.
  static void poseWheelBones(KtBoneTransform& hub, KtBoneTransform& wheel, uint32_t index, float roll, float steer);

  // States and their queue.
  int32_t currentState = kSafetyCarNone;
  KtVector<int32_t> pending;
  uint32_t statesDropped = 0;
  // Motion.
  KtMatrix4 carTransform;
  KtVector4 velocity;
  KtVector4 contactPush;  // what the body box's contacts moved the car since this frame's update
  KtVector4 groundNormal{0.0f, 1.0f, 0.0f, 0.0f};
  float targetSpeed = 0.0f;
  float currentSpeed = 0.0f;
  float velocityBlendOfFrame = 0.0f;
  float boostTimer = 0.0f;
  float reappearTimer = 0.0f;
  uint8_t grounded = 1;
  uint8_t wasGrounded = 1;
  uint8_t landingPredicted = 0;
  uint8_t wasJumping = 0;
  KtMatrix4 landingAttitude;
  KtVector4 lastSentVelocity;
  static constexpr uint32_t kProbes = 4;
  static const KtVector4 kProbePoints[kProbes];  // side, up, forward
  SafetyCarRayHit probeHits[kProbes];
  uint8_t probeFlags[kProbes] = {};
  KtPhysicsRigidBody* body = nullptr;
  KtPhysicsGeometry* bodyBox = nullptr;
  KtPhysicsGeometry* senseBox = nullptr;
  KtPhysicsGeometry* safeBox = nullptr;
  NetPhysicsSmoothing smoothing;
  NetRateLimitTicket ticket;
  uint32_t motionSent = 0;
  AiSplineTracker tracker;
  SplineAnimationComponent* splineJumpSpline = nullptr;
  float splineJumpDuration = 0.0f;
  // Race bookkeeping.
  int32_t lapCount = 0;
  float cumulativeDistance = 0.0f;
  float lapDistance = 0.0f;
  Kart* leader = nullptr;
  TrackSpaceVolume* volumeHint = nullptr;
  uint8_t aheadOfLeader = 0;
  float teleportTimer = 0.0f;
  float catchUpTimer = 0.0f;
  uint32_t teleportCounter = 0;
  // Presentation.
  float steer = 0.0f;
  float rolled = 0.0f;
  float lastCurrentSpeed = 0.0f;
  KtVector4 lastRollPosition;
  KtVector4 previousForward{0.0f, 0.0f, 1.0f, 0.0f};
  uint32_t visibleParts = 0;  // Part bits
  float controlValues[3] = {};  // acceleration, speed ratio, steer
  uint32_t lastRequest = 0;     // the last animation request sent (1 off the ground, 2 landed, 3, 4)
  uint32_t effectsPlayed[kEffects] = {};
  uint8_t effectLive[kEffects] = {};
  uint32_t requestsSent[5] = {};  // by animation request
  // The car's animation stand-in: requests 3 and 4 play the disappear and reappear clips, whose
  // events arrive over kClipLength while the state that asked stays.
  static constexpr float kClipLength = 1.2f;
  uint32_t clip = 0;  // 0 none, else the request playing
  int32_t clipState = kSafetyCarNone;
  float clipTime = 0.0f;
  uint32_t clipEvents = 0;  // events of the clip already sent
  float airTime = 0.0f;     // off the ground and not jumping
  static constexpr float kLostGroundTime = 2.0f;
  KtVector4 effectAt[kEffects];
  AudioSoundObject* soundObject = nullptr;
  float soundSpeed = -1.0f;  // parameter 8 as last set
  // The engine's pitch parameter as last set on the kit object, and the speed of the newest motion
  // state a copy received (the copy's pitch).
  static constexpr uint32_t kEngineParameter = 0x0b88a6b4;
  static constexpr uint32_t kEngineOnParameter = 0x7c9a2d85;
  float engineValue = 0.0f;
  float receivedSpeed = 0.0f;
  // The car's skid-mark trail, held while it is out: taken at launch, returned when it goes back
  // (a pooled car never reaches the marks after the race's systems are gone).
  KartSkidMarksSystem* skidMarks = nullptr;
  uint16_t skidTrail = 0xffff;
  KtModelComponent* carModel = nullptr;
  GenericMorphemeComponent* carAnim = nullptr;
  KtModelComponent* driverModel = nullptr;
  GenericMorphemeComponent* driverAnim = nullptr;
  KtModelComponent* helmetModel = nullptr;
  KtWorldObjectHandle driverObject = nullptr;
  KtWorldObjectHandle helmetObject = nullptr;
  uint8_t ridersTried = 0;  // a template missing from the data is asked for once
  int32_t wheelBones[4] = {-1, -1, -1, -1};  // fl, fr, br, bl
  int32_t hubBones[4] = {-1, -1, -1, -1};
  int32_t partGroups[4] = {-1, -1, -1, -1};  // tyres, wheels, main_body, steering_wheel
  int32_t bodyBone = -1;
  int32_t attachBone = -1;
  KtBoneTransform seat;
  // Contacts: the karts touching last frame, hit once when they first touch.
  Kart* touching[kMaxTouching] = {};
  uint32_t touchingCount = 0;
  uint32_t hitsSent = 0;
  uint32_t slowedKarts = 0;  // karts slowed this frame

private:
  void runState(int32_t state, StatePhase phase, float dt);
  void onEscort(StatePhase phase, float dt);
  void onVanish(StatePhase phase, float dt);
  void onTeleport(StatePhase phase, float dt);
  void onReappear(StatePhase phase, float dt);
  void onCatchUp(StatePhase phase, float dt);
  void onPace(StatePhase phase, float dt);
  void approach(float dt, bool clampAtZero = true);
  void follow(const Kart& kart, float dt);
  void stepTracker(float speed);
  void blendVelocity(float speed);
  float gapToOwner() const;
  float lapLength() const;
  float trackDistanceOf(const Kart& kart) const;
  int32_t lapsOf(const Kart& kart) const;
  void relocateAheadOfLeader();
  void switchState();
  void controlSpeed(float dt);
  void updateLapDistance(float dt);
  void watchGround(float dt);
  void sendRequest(uint32_t request);
  void playClip(float dt);
  void stopEffect(uint32_t effect);
  bool isEffectLive(uint32_t effect) const { return effectLive[effect] != 0; }
  void createSoundObject();
  void releaseSoundObject();
  void startEngineLoop();
  void endSounds();
  void setEngineParameter();
  void takeSkidTrail();
  void releaseSkidTrail();
  void laySkidMark(bool onGround);
  void sendPerkEvent(int32_t id);
  bool spares(const Kart& kart) const;
  void setEntrantFlags(uint8_t on);
  bool castRay(const KtVector4& from, const KtVector4& to, SafetyCarRayHit& out) const;
  void sendMotion(float dt);
  void presentTransform();
  void destroyPhysics();
  RayProbe m_probe = nullptr;
  void* m_probeContext = nullptr;
  uint32_t m_slowedBits = 0;  // which karts were logged as slowed, so a kart is logged as it enters the range
};
