// The balloon: a used Balloon leaves a cluster behind its kart. The first balloon rides behind
// the owner for a while and then drifts to a place of its own; the others inflate from the
// cluster's centre to random places around it. A kart that touches one pops it and, unless a
// perk defends it, is hit: confetti fills its driver's screen for a while. A projectile that
// touches one is destroyed and pops every balloon near the clash; a safety car, bottle rocket
// or shockwave destroys the balloon instead. Placement travels as message 27 to every peer.
#pragma once

#include "framework/network/net_rate_limit_manager.h"
#include "network/net_kinematic_smoothing.h"
#include "track/effects/particle_effect_pool.h"
#include "weapons/weapons/weapon_body.h"
#include "weapons/weapons/weapon_powerup_component.h"

#include "base/containers/kt_vector.h"
#include "base/math/kt_quaternion.h"

#include <cstdint>

struct AudioSoundObject;
class BalloonPowerupComponent;
class Entrant;

// The balloon's game values, read once when the weapons system activates (a missing one is 0).
struct BalloonTuning {
  int32_t countPerGroup = 0;
  float groupExpandDuration = 0.0f;
  float bubbleHitEffectRadius = 0.0f;
  float physRadius = 0.0f;
  float groupAttachedOffset = 0.0f;
  float groupAttachedTimer = 0.0f;
  float groupRadius = 0.0f;
  float particleLifetime = 0.0f;
  float particleLifetimeVariance = 0.0f;
  float particlesToSpawnOnHit = 0.0f;
  float emitterActiveTime = 0.0f;
  float clumpRadius = 0.0f;
  float clumpRadiusVariance = 0.0f;
  float edgePenetration = 0.0f;
  // The viewport extents (top, left, bottom, right) of modes single, split and multi.
  float extents[3][4] = {};
  WeaponEffectValues explode;  // the pop
  static BalloonTuning& get();
  static void load();
};

// What the confetti of one hit was set up with (the particles are not drawn yet).
struct BalloonConfetti {
  float lifetime = 0.0f;          // parameter 22
  float lifetimeVariance = 0.0f;  // parameter 23
  float activeTime = 0.0f;        // parameter 12
  float emissionRate = 0.0f;      // parameter 34
  float clumpRadius = 0.0f;       // parameter 14
  float x = 0.0f, y = 0.0f;       // the burst's screen position
};

// The weapons system's balloon state: the live balloons in launch order and the confetti of the
// hit karts, one timer per entrant slot.
class BalloonHitState {
public:
  static constexpr uint32_t kSlots = 12;
  static constexpr const char* kCountPerk = "weapon.multiplier_balloon_quantity";
  static constexpr const char* kConfettiPerk = "weapon.multiplier_confetti_quantity";

  explicit BalloonHitState(KtIAllocPool* heap);
  // A cluster for the use: balloons spawned and placed around a point behind the owner; the
  // number spawned (the first failing spawn ends it).
  uint32_t startCluster(const WeaponLaunchRecord& record);
  void addBalloon(BalloonPowerupComponent* balloon);
  // 2 when it is not listed.
  KtErrorCode removeBalloon(BalloonPowerupComponent* balloon);
  // Despawns every listed balloon within the hit-effect radius of position, last first.
  void popBalloonsNear(const KtVector4& position);
  void applyHit(Kart& kart);
  void update(float dt);
  // Viewport layout 4 multi, 2 split, else single; the confetti switch.
  void onRaceActivate(int32_t viewportLayout, bool disableConfetti);
  void reset();

  KtVector<BalloonPowerupComponent*> balloons;
  int32_t viewportMode = 0;
  float hitTimers[kSlots] = {};
  BalloonConfetti confetti[kSlots];
  uint8_t disableConfetti = 0;
  uint32_t clusters = 0;
  uint32_t hits = 0;  // confetti bursts started
};

class BalloonPowerupComponent : public WeaponPowerupComponent {
  KT_DECLARE_TYPE()

public:
  static constexpr float kContactDelay = 0.3f;  // an attached balloon's contacts wait this long
  static constexpr float kHitHalfLength = 2.0f;  // the hit cylinder's, standing 1.5 above the balloon's origin
  static constexpr float kHitRise = 1.5f;
  static constexpr float kContactHalfLength = 1.5f;  // the contact cylinder's, standing 2.0 above it
  static constexpr float kContactRise = 2.0f;
  static constexpr uint32_t kHitCylinder = 0, kContactCylinder = 1;
  static constexpr float kChanceDefence = 100.0f;
  enum Cue : int32_t { kCuePlace = 57, kCuePop = 58 };
  static constexpr const char* kDefencePerks[3] = {"weapon.defence_chance_balloon", "weapon.defence_chance_all",
                                                   "weapon.defence_chance_own_balloon"};

  explicit BalloonPowerupComponent(RaceSystemWeapons* system = nullptr, KtPhysicsWorld* world = nullptr);
  ~BalloonPowerupComponent() override;
  // The pop effect's handle named anew.
  void initEffects() override;

  void setTransform(const KtMatrix4& transform) override;
  void applyNetworkState(const WeaponNetState& state) override;
  void applyRemoteHit(Kart& kart, const WeaponLaunchRecord& record, const KtVector4& position, uint32_t victimState) override;
  KtVector4 getPosition() const override { return position; }
  void startNetworkSync() override { (void)smoothing.initialise(); }
  void stopNetworkSync() override {
    smoothing.shutdown();
    (void)sendTicket.unregister();
  }
  void resetState() override;
  // The hit cylinder built (or kept), then the balloon listed with the cluster state.
  void launchWeapon() override;
  void onDeactivating() override { body.destroy(); }
  void clearState() override;
  void updateState(float dt) override;
  // A contact of the contact cylinder (the track, a mover): the owner's expansion ends there.
  void onContact(const KtPhysicsContact& contact, uint32_t frameStamp, bool isNew) override;
  // A touch: an expanding balloon stops where it is.
  void touch();
  int32_t hitKart(Kart& kart) override;

  // The owner's placement: a random turn about up and (unless first) a random spot around centre,
  // sent as message 27 to every peer.
  void place(const KtVector4& centre, const KtVector4& up, bool isFirst, bool playSound);
  // Message 27 on any peer: start, the turn (axis times angle), the target (zero: ride attached).
  void applyPlacement(const KtVector4& start, const KtVector4& turn, bool playSound, const KtVector4& target);

  uint8_t placed = 0;
  uint8_t attached = 0;
  uint8_t finalSent = 0;
  // The send-rate limiter's "balloon" kind paces its position sends; given back once it rests.
  static constexpr int32_t kTicketKind = 5;
  NetRateLimitTicket sendTicket{kTicketKind};
  KtVector4 startPosition;
  KtVector4 position{0.0f, 0.0f, 0.0f, 1.0f};
  KtMatrix4 rotation;
  KtQuaternion startRotation, targetRotation;
  float expandTimer = 0.0f;
  float attachTimer = 0.0f;
  KtVector4 targetPosition;
  KtVector4 expandVelocity;
  NetKinematicSmoothing smoothing{kNetSmoothBalloon};
  AudioSoundObject* soundObject = nullptr;
  ParticleEffectHandle explodeEffect;
  uint32_t pops = 0;  // pop effects played, with or without a pool to play on
  // The hit cylinder, whose overlaps find the karts and weapons it touches, and the contact
  // cylinder, whose contacts with the track and movers reach onContact.
  WeaponBody body;

private:
  void processContacts();
  bool touchWeapon(WeaponPowerupComponent& other);
  void present();
  // The position to the peers on the ticket while it moves, its rest once; then the ticket goes back.
  void sendPosition(float dt, bool moving);
};

// The weapons system's balloon state (null without one).
BalloonHitState* balloonHitState();
