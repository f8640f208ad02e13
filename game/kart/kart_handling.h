// The kart's arcade driving model: once a frame it reads the body's velocities, turns pedals
// and steering into a new velocity and turn through the tuning curves, and writes them back to
// the body. On the ground the body has no gravity and moves only as set here; in the air it
// falls under gravity scale 3 while the handling turns it toward its landing.
#pragma once

#include "base/math/kt_matrix4.h"
#include "base/math/kt_vector4.h"
#include "framework/message_system.h"
#include "kart/kart_drift.h"
#include "kart/kart_drive_state.h"
#include "kart/kart_ground_probe.h"
#include "kart/kart_steering_assist.h"

#include <cstdint>

class Kart;
class KtPhysicsGeometry;
struct KartClassParameters;
struct KtPhysicsMaterial;

// The "AIRTIME" message: the kart and the flight that just ended.
struct KartAirTimeMessage {
  MessageRecord header;
  Kart* kart = nullptr;
  float airTime = 0.0f;
};

// A message naming two karts ("KARTTOKARTCOLLISION", "WHEELKARTCOLLISION", "KART_JOSTLE").
struct KartPairMessage {
  MessageRecord header;
  Kart* kart = nullptr;
  Kart* other = nullptr;
};

// What the handling asked of the kart's animation controller, kept until that controller
// exists: the last request and the control values it set.
struct KartAnimationRequests {
  int32_t lastRequest = -1;
  int32_t requestCount = 0;
  float controls[32] = {};
  float lastValue = 0.0f;
  int32_t resets = 0;

  void request(int32_t id, float value = 0.0f) {
    lastRequest = id;
    lastValue = value;
    ++requestCount;
  }
  void resetAnimation() { ++resets; }
};

struct DebugDashboardPanel;

class KartHandling {
public:
  static constexpr float kAirGravityScale = 3.0f;
  static constexpr int32_t kMultipliers = 7;

  KartHandling();
  ~KartHandling();
  KartHandling(const KartHandling&) = delete;
  KartHandling& operator=(const KartHandling&) = delete;

  // Stores the owner and its tuning, subscribes to the start lights and resets the states.
  [[nodiscard]] KtErrorCode initialise(Kart* owner, KartClassParameters* params);
  void shutdown();
  // The frame's model; nothing for dt <= 0.
  void step(float dt);
  // While a weapon holds the kart: only the multipliers roll over.
  void stepHeld();
  void reset();
  void setVelocity(const KtVector4& v) { velocity = v; }
  void addPendingDisplacement(const KtVector4& linear, const KtVector4& angular);
  float getLocalForward(const KtVector4& v) const;
  float getLeanSteer() const;

  // The green light: decides the start outcome from what the throttle did around it.
  void onStartLightsGo();
  // The vertical speed, in the kart's frame, that turns forward speed lz parallel to the floor of
  // the kart's track-space volume; 0 without a track space or a volume.
  float trackSurfaceCorrection(float lz) const;
  void onStartLightsChanged(MessageRecord* message);
  // A received start outcome (0-2) applied to the kart.
  void applyStartOutcome(int32_t outcome);
  // The kart's own start outcome: every machine applies it from the launch message, this one
  // too; without a receiver on this machine it applies at once.
  void sendStartOutcome(int32_t outcome);
  // The acceleration the pedal p asks for in the current drive direction.
  float pedalAcceleration(float p) const;
  // The lateral acceleration that cancels sideways slip, loosened by the slip measure.
  float lateralGrip(float lx, float lz, float maxSpeed) const;
  // The perk multiplier of the entrant; 1 until the perk system lands.
  static float perkValue(const char* name) { (void)name; return 1.0f; }
  // A perk's chance in percent; none until the perk system lands.
  static float perkChance(const char* name) { (void)name; return 0.0f; }

  Kart* kart = nullptr;
  KartClassParameters* classParams = nullptr;
  float steerInput = 0.0f;
  float throttleInput = 0.0f;
  float brakeInput = 0.0f;
  float pedalSum = 0.0f;
  KtVector4 bodyLinearVelocity;
  KtVector4 bodyAngularVelocity;
  KtVector4 orientationAngularVelocity;
  KtVector4 airPitchAngularVelocity;
  KtVector4 yawAngularVelocity;
  float yawRate = 0.0f;
  float collisionYawRate = 0.0f;
  float collisionYawRateNext = 0.0f;
  float timeSinceReset = 0.0f;
  KtVector4 kartToKartResponseVelocity;
  float kartToKartResponseScale = 1.0f;
  float kartToKartResponseTime = 0.0f;
  float contactTimerA = 0.0f;
  float contactTimerB = 0.0f;
  KtVector4 velocity;
  KtVector4 localVelocity;
  KtVector4 localAcceleration;
  float multipliers[kMultipliers];  // speedFloor, speed, acceleration, brake, turn, turn response, deceleration
  float previousMultipliers[kMultipliers];
  float effectiveSpeedLimit = 0.0f;
  float slipTween = 0.0f;
  bool startHandled = false;
  float throttleHeldTime = 0.0f;
  float lastThrottleHeldTime = 0.0f;
  float timeSinceThrottleChange = 0.0f;
  float throttleReleasedTime = 0.0f;
  bool throttleOn = false;
  float startBoostWindow = -1.0f;
  float animationRequestDelay = -1.0f;
  bool forceBrakeLights = false;
  bool brakeLights = false;
  KtVector4 pendingDisplacementA;
  KtVector4 pendingDisplacementB;
  bool hasPendingDisplacement = false;
  KtVector4 displacementVelocityA;
  KtVector4 displacementVelocityB;
  KartDriveState driveState;
  KartOrientationState orientationState;
  KartSuspensionState suspensionState;
  KartGroundProbe groundProbe;
  bool onSuperSticky = false;
  bool onIce = false;
  KtMatrix4 kartBasis;
  KtMatrix4 kartBasisInverse;
  // The start outcome sent last (-1 none) and the boost word it gave (0 none).
  int32_t lastStartOutcome = -1;
  uint32_t startBoostWord = 0;
  KartAnimationRequests animation;
  KartDriftModule drift;
  KartSteeringAssist steeringAssist;
  float extraGfxRotation = 0.0f;  // the drift's visual extra rotation, for presentation
  bool oilCovered = false;        // an oil splat covers the kart: the drift takes its wet values
  float maxYawRate = 0.0f;        // the steering's last maximum yaw rate

  // The frame's world contacts, for the impact feedback; cleared at the end of every step.
  int32_t contactCount = 0;
  KtVector4 contactPointSum;
  float maxContactImpulse = 0.0f;
  float totalContactImpulse = 0.0f;
  // Following a spline jump's path (kart_spline_jump.cpp).
  float splineJumpSpeed = 0.0f;      // distance a second along the path
  KtVector4 splineJumpOffset;        // the kart's offset from the path point (world)
  float splineJumpParameter = 0.0f;  // may pass 1 on the last step
  float splineJumpTime = 0.0f;       // 0 when not on a path
  KtVector4 splineJumpSide;          // the path's tangent crossed with world up

  // Collision response (kart_collision.cpp). The physics object's contact listener, with the
  // handling as its user value: walls and bouncy surfaces push and turn a local grounded kart.
  static void onContact(const KtVector4& position, Kart* kart, void* user, KtPhysicsGeometry* other,
                        const KtVector4& point, const KtVector4& normal, const KtPhysicsMaterial* otherMaterial,
                        int32_t isNew, float impulse);
  // The world response of one contact, on a surface that is not driveable (bouncy or not).
  void worldImpact(const KtVector4& point, const KtVector4& normal, bool bouncy, float impulse);
  // Velocity change J / mass, recorded in the contact bookkeeping; the wall form also turns.
  void applyBounceImpact(const KtVector4& impulse, const KtVector4& point);
  void applyWallImpact(const KtVector4& impulse, const KtVector4& point);
  // The turn a wall push J at r from the body's previous position gives, as a yaw in the kart
  // frame: w = (r x J) through the inverse inertia frame, the forward axis turned by w.
  static float wallImpactYaw(const KtVector4& r, const KtVector4& impulse, const KtMatrix4& inertia,
                             const KtMatrix4& basis, const KtMatrix4& basisInverse);
  // One touching kart: damage, messages, the response and the hit reaction.
  void collideWithKart(Kart& other);
  // Pushes and turns both karts apart; the response length before its cap (0 for a replica).
  float computeKartToKartResponse(Kart& other);
  // A hit by an animated world object.
  void applyMoverHit(const KtVector4& contact);
  void applyImpulseAtCentre(const KtVector4& velocityChange);
  void playImpactFeedback();
  // The driver's hit animation for a hit from contact (world) above the medium threshold.
  void playHitReaction(const KtVector4& contact, float impulse);
  // Follows the kart's spline-jump path (kart_spline_jump.cpp).
  void stepSplineJump(float dt);

  // This frame's multipliers by name (the strongest slow-down first).
  float& speedFloor() { return multipliers[0]; }
  float& speedMultiplier() { return multipliers[1]; }
  float& accelerationMultiplier() { return multipliers[2]; }
  float& brakeMultiplier() { return multipliers[3]; }
  float& turnMultiplier() { return multipliers[4]; }
  float& turnResponseMultiplier() { return multipliers[5]; }
  float& decelerationMultiplier() { return multipliers[6]; }

  // Take-off and landing (the airborne word changed): velocities, animation, "AIRTIME".
  void airEvents(bool grounded, bool local);
  // The landing's animation request from the flight's angle to the ground.
  void landingAnimation();

private:
  void resetStates();
  // A respawned kart's first step starts at rest: sub-states reset, every velocity zero. Its place
  // is the respawn's own (a reset on the track stands where the race put it).
  void restartAfterRespawn();
  void collideWithTouchingKarts();
  // The engine sound follows the drive: revs, pedals, speed, and the gear changes as cues.
  void feedEngineSound(const KartPedals& pedals, float maxRpm);
  void readFrame(float dt);
  void runProbe(float dt, bool local, bool grounded, bool wasGrounded);
  void updateSurfaceFlags();
  void runDrift(float dt, bool grounded);
  // Kart 0's debug pages "kartdrift" and "kartsteeringaid".
  void printDriftPage(DebugDashboardPanel* panel);
  void printAssistPage(DebugDashboardPanel* panel);
  bool m_pagesAdded = false;
  bool m_listening = false;  // the contact listener is on the physics object
  void runSuspension(float dt, bool grounded, bool wasGrounded);
  void throttleTimers(float dt, bool local);
  void steer(float dt);
  void airStep(float dt, bool firstInAir);
  void groundAngularTerms(float dt);
  void groundStep(float dt);
  void decay(float dt, bool airborne);
  float slip() const;

  MessageDelegate startLightsDelegate;
};
