// The trap bubble: it rides behind the kart that dropped it, is released, settles on the
// driveable surface and waits; the first kart that touches it is hit and it bursts. An owner
// with the lobbing perk throws it ahead instead. Only the device that owns it probes, moves and
// sends it; the others follow its messages.
#pragma once

#include "framework/message_system.h"
#include "network/net_kinematic_smoothing.h"
#include "network/net_message_send_policy.h"
#include "track/effects/particle_effect_pool.h"
#include "weapons/weapons/weapon_body.h"
#include "weapons/weapons/weapon_powerup_component.h"

#include <cstdint>

struct AudioSoundObject;
struct GameValueEntry;

// The bubble's game values, read once when the weapons system activates (a missing one is 0).
struct OilSplatTuning {
  float ownerCooldown = 0.0f;
  float radius = 0.0f;      // of the hit sphere, times the size multiplier
  float halfLength = 0.0f;
  float surfaceDistance = 0.0f;  // the probes' length, and the height it rests at
  float forwardsSpeed = 0.0f;
  float launchAngle = 0.0f;  // degrees
  float launchRange = 0.0f;
  float gravityScale = 0.0f;
  float scaleDuration = 0.0f;
  float attachTime = 0.0f;
  float behindDistance = 0.0f;
  float trapSeparation = 0.0f;
  float overrideOffset[3] = {};
  const GameValueEntry* scaleGraph = nullptr;          // the scale-in of a dropped bubble
  const GameValueEntry* forwardsScaleGraph = nullptr;  // of a lobbed one
  // Burst, Trail, Transition, Ribbon, Ribbon2 (the order of OilSplatPowerupComponent::Effect).
  WeaponEffectValues effects[5];
  float bloom = 0.0f;  // of the model part "powerup_bubble_trap"
  static OilSplatTuning& get();
  static void load();
};

// "TRAPBUBBLEFIXED": the bubble came to rest.
struct TrapBubbleFixedMessage {
  MessageRecord header;
  Kart* owner;
  KtVector4 position;  // w 1
};

class OilSplatPowerupComponent : public WeaponPowerupComponent {
  KT_DECLARE_TYPE()

public:
  static constexpr float kDefaultSize = 1.5f;
  static constexpr float kKartRadius = 1.0f;  // what a kart's box adds at most to the sphere's reach
  // The trap size's play-modifier kind and perk value; the lobbing perk's writable flag.
  static constexpr int32_t kTrapSizeModifier = 8;
  static constexpr const char* kTrapSizePerk = "weapon.multiplier_bubble_trap_size";
  static constexpr uint32_t kLobPerkFlag = 15;
  // The particle effects, then the two ribbon trails, as the game values name them.
  enum Effect : uint32_t { kBurst, kTrail, kTransition, kEffects, kRibbon = kEffects, kRibbon2 };
  enum Cue : int32_t { kCueDrop = 61, kCueLob = 62, kCueHit = 63, kCueEnd = 64 };
  static constexpr int32_t kTicketKind = 2;
  static constexpr float kSendInterval = 0.1f;  // s between motion sends while it moves
  static constexpr const char* kBloomPart = "powerup_bubble_trap";
  static constexpr uint32_t kPhantomSphere = 0, kContactCylinder = 1, kTrapSphere = 2;

  // What one probe ray met.
  struct SurfaceHit {
    KtVector4 position;
    KtVector4 normal;
    bool driveable = false;
  };
  // Casts from to to; true on a hit. The physics world's by default; tests script their own.
  using SurfaceProbe = bool (*)(void* context, const KtVector4& from, const KtVector4& to, SurfaceHit& out);

  explicit OilSplatPowerupComponent(RaceSystemWeapons* system = nullptr, KtPhysicsWorld* world = nullptr);
  ~OilSplatPowerupComponent() override;

  void setTransform(const KtMatrix4& transform) override;
  // A remote bubble's received state goes to its smoothing, which moves it over the next frames.
  void applyNetworkState(const WeaponNetState& state) override;
  void startNetworkSync() override { (void)smoothing.initialise(); }
  void stopNetworkSync() override {
    smoothing.shutdown();
    ticket.unregister();
  }
  // The three effect handles named anew, the two ribbon trails made and the model's bloom set.
  void initEffects() override;
  void applyBloom() override;
  void onDeactivating() override {
    ribbons[0] = ribbons[1] = nullptr;  // the base destroys them
    body.destroy();
  }
  void applyRemoteHit(Kart& kart, const WeaponLaunchRecord& record, const KtVector4& position, uint32_t victimState) override;
  KtVector4 getPosition() const override { return transform.col[3]; }
  void resetState() override;
  void launchWeapon() override;
  void clearState() override;
  void updateState(float dt) override;
  int32_t hitKart(Kart& kart) override;
  // A contact of the contact cylinder with a driveable surface while not fixed: the bubble's up
  // axis takes the surface's normal and the trail stops.
  void onContact(const KtPhysicsContact& contact, uint32_t frameStamp, bool isNew) override;
  void setSurfaceProbe(SurfaceProbe probe, void* context) {
    m_probe = probe;
    m_probeContext = context;
  }
  // Where a kart is: its body's transform, or its object's while it has no body.
  static KtMatrix4 kartFrame(const Kart& kart);
  // The reach of the hit poll.
  float hitRadius() const { return OilSplatTuning::get().radius * sizeMultiplier + kKartRadius; }

  KtMatrix4 transform;
  KtVector4 velocity;  // while lobbed or falling
  KtVector4 ownerOffset;
  KtVector4 launchGravity;
  float sizeMultiplier = kDefaultSize;
  // The phantom sphere (radius times the size multiplier) whose overlaps it polls, the contact
  // cylinder whose contacts with the track land it, and the sphere tagged "TRAP" the projectiles'
  // rules meet.
  WeaponBody body;
  uint32_t landings = 0;  // contacts of the contact cylinder with a driveable surface
  float carryFactor = 1.9f;
  float ownerCooldown = 0.0f;
  float attachTimeLeft = 0.0f;
  float scaleTime = 0.0f;
  float scale = 0.0f;
  float surfaceDistance = 0.0f;
  uint8_t fixed = 0;
  uint8_t attached = 0;
  uint8_t thrownForwards = 0;
  uint8_t falling = 0;
  uint8_t rescaled = 0;
  uint8_t hit = 0;
  uint8_t probeHits[4] = {};
  NetKinematicSmoothing smoothing{kNetSmoothOilSplat};
  NetRateLimitTicket ticket;
  AudioSoundObject* soundObject = nullptr;
  ParticleEffectHandle effects[kEffects];
  uint32_t effectPlays[kEffects] = {};  // what this bubble showed, with or without a pool to play on
  KtWorldObjectHandle ribbons[2] = {};
  uint8_t trailing = 0;  // the trail effect and the ribbons follow the bubble

private:
  bool chooseLob(float& verticalSpeed, float& forwardSpeed) const;
  void placeTriple(const Entrant* entrant);
  void followOwner();
  void probeSurface();
  void fall(float dt);
  void settle(const SurfaceHit* hits, const KtVector4* starts);
  void pollHits();
  void applyTransform();
  void sendState(bool reliable);
  void postFixed(const KtVector4& position);
  bool probe(const KtVector4& from, const KtVector4& to, SurfaceHit& out);
  void playEffect(uint32_t effect, const KtMatrix4& frame);
  void startTrails(const KtMatrix4& frame);
  void moveTrails(const KtMatrix4& frame);
  void stopTrails();
  void sampleScale(float dt);
  SurfaceProbe m_probe = nullptr;
  void* m_probeContext = nullptr;
};
