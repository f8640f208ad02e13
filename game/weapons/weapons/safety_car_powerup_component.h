// The safety car: a pace car that escorts the kart that used it, vanishes, reappears ahead of the
// race leader and drives in front of the field, capping the speed of every other kart near it.
// The owner's device runs its states and motion; every peer queues the states (message 33 and the
// car's animation events), slows the karts around its copy and shows it. A spline-jump trigger
// hands it the path and duration as it does a kart.
#pragma once

#include "base/containers/kt_vector.h"
#include "weapons/steering/ai_spline_tracker.h"
#include "weapons/weapons/weapon_powerup_component.h"

#include <cstdint>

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

class SafetyCarPowerupComponent : public WeaponPowerupComponent {
  KT_DECLARE_TYPE()

public:
  enum StatePhase : int32_t { kEnter = 0, kUpdate = 1, kExit = 2 };
  static constexpr uint32_t kStates = 7;
  static constexpr float kMaxSteer = 0.471239f;
  static constexpr uint32_t kMaxTouching = 12;
  static constexpr float kKartReach = 1.0f;  // what a kart adds to the sensing box
  // The animation events that move the state machine: the ends of the disappear and reappear clips.
  static constexpr uint32_t kVanishedEvent = 173;
  static constexpr uint32_t kReappearedEvent = 186;

  explicit SafetyCarPowerupComponent(RaceSystemWeapons* system = nullptr, KtPhysicsWorld* world = nullptr);
  static void loadGameValues() { SafetyCarTuning::load(); }

  void startSplineJump(SplineAnimationComponent* spline, float duration);
  bool inJump() const { return splineJumpSpline != nullptr; }

  void setTransform(const KtMatrix4& transform) override;
  KtVector4 getPosition() const override { return carTransform.col[3]; }
  void applyRemoteHit(Kart& kart, const WeaponLaunchRecord& record, const KtVector4& position, uint32_t victimState) override;
  void resetState() override;
  void launchWeapon() override;
  void clearState() override;
  void updateState(float dt) override;
  int32_t hitKart(Kart& kart) override;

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
  // The karts in the car's sensing box this frame, handed to touchKarts.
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

  // States and their queue.
  int32_t currentState = kSafetyCarNone;
  KtVector<int32_t> pending;
  uint32_t statesDropped = 0;
  // Motion.
  KtMatrix4 carTransform;
  KtVector4 velocity;
  KtVector4 groundNormal{0.0f, 1.0f, 0.0f, 0.0f};
  float targetSpeed = 0.0f;
  float currentSpeed = 0.0f;
  float velocityBlendOfFrame = 0.0f;
  float boostTimer = 0.0f;
  float reappearTimer = 0.0f;
  uint8_t grounded = 1;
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
  uint8_t partsShown = 0;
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
  void relocateAheadOfLeader();
  void moveKinematic(float dt);
  void sendPerkEvent(int32_t id);
  bool spares(const Kart& kart) const;
  void setEntrantFlags(uint8_t on);
  uint32_t m_slowedBits = 0;  // which karts were logged as slowed, so a kart is logged as it enters the range
};
