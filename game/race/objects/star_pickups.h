// Star pickups: star coins along the track. The host's control decides collections and
// respawns; the network aspect carries touches to the host and the star's state to every peer;
// the visual and audible aspects follow the network's events.
#pragma once

#include "race/objects/gameplay_component_factory.h"
#include "race/objects/gameplay_lists.h"
#include "track/race_track_object.h"

#include <cstdint>

class AudioObjectManager;
class Entrant;
class Kart;
class SphereVsKartCollisionComponent;
class StarPickupManager;
class StarPickupNetwork;
struct GameValueControlCurve;
struct SharedSoundObject;

enum StarState : uint32_t { kStarReset = 0, kStarAppearing, kStarLive, kStarCollected, kStarWaiting };

// The game values of "pickups.star_pickup", read when the manager activates.
struct StarPickupValues {
  int32_t award = 0;
  float collectorOutRange = 0.0f;
  bool useCollectorOutRange = false;
  bool useLeaderInRange = false;
  float respawnTimerMin = 0.0f;
  bool useRespawnTimerMin = false;
  float aliveAmount = 0.0f;
  float deadColourScale = 0.0f;
  float collectingTime = 0.0f;
  const GameValueControlCurve* collectingAnimation = nullptr;
  float resetTime = 0.0f;
  void load();
};

// "StarControl": on the authority, the star's state machine and its collections.
class StarPickupControl : public KtGameComponent {
  KT_DECLARE_TYPE()

public:
  static constexpr uint8_t kLeaderInRange = 1u << 1;
  static constexpr uint8_t kCollectorOutOfRange = 1u << 2;
  static constexpr uint8_t kRespawnTimePassed = 1u << 3;
  static constexpr float kLeaderRange = 100.0f;

  explicit StarPickupControl(StarPickupManager* owner);
  ~StarPickupControl() override;
  // "WOPSUniqueId" (87 when missing, not an integer or -1) and the network sibling.
  [[nodiscard]] KtErrorCode initialise(KtComponentInitContext& ctx, KtComponentAssetResolver& assets) override;
  // Enabled on the host (or offline): hears touches and joins the track's ordered stars.
  [[nodiscard]] KtErrorCode activate() override;
  [[nodiscard]] KtErrorCode deactivate() override;
  void update(float dt);
  // Enabled when this device is the authority: hears touches and joins the track's stars.
  void takeAuthority();
  // A touch reported to the host; karts that may not take a star are ignored.
  void onTouch(Kart* kart);
  void reset();
  float getTrackDistance() const { return trackObject.getTrackDistance(); }

  StarPickupManager* manager;
  GameplayLink<StarPickupControl> registryLink;
  uint32_t objectIndex = 0xFFFFu;
  uint8_t enabled = 0;
  uint8_t active = 0;  // between activate and deactivate
  StarPickupNetwork* network = nullptr;
  GameplayListener<Kart*> touchListener;
  GameplayListenerList<Entrant*> onCollected;
  GameplayListenerList<Entrant*> onAvailable;
  RaceTrackObject trackObject;  // the track-ordered list's entry
  uint32_t state = kStarReset;
  float timer = 0.0f;
  Entrant* collector = nullptr;
  int32_t collectLap = 0;
  uint8_t respawnFlags = 0;
  uint8_t respawnLogged = 0;  // its first return in the plain log, every one with --log-frames

private:
  void collect(Kart& kart);
  void checkRespawn();
  void appear();
};

// "StarNetwork": the star on every peer.
class StarPickupNetwork : public KtGameComponent {
  KT_DECLARE_TYPE()

public:
  explicit StarPickupNetwork(StarPickupManager* owner);
  ~StarPickupNetwork() override;
  // "WOPSUniqueId" as the control, the sphere trigger and the control siblings.
  [[nodiscard]] KtErrorCode initialise(KtComponentInitContext& ctx, KtComponentAssetResolver& assets) override;
  [[nodiscard]] KtErrorCode activate() override;
  [[nodiscard]] KtErrorCode deactivate() override;
  // The messages' work: 35 on the host, 36 and 37 everywhere.
  void applyTouch(Kart* kart);
  void applyAvailable(Entrant* entrant);
  void applyCollected(Entrant* entrant);
  void reset();

  GameplayListener<Kart*> enterListener;
  GameplayListener<Entrant*> availableListener;
  GameplayListener<Entrant*> collectedListener;
  StarPickupManager* manager;
  uint32_t objectIndex = 0xFFFFu;
  GameplayLink<StarPickupNetwork> registryLink;
  SphereVsKartCollisionComponent* trigger = nullptr;
  StarPickupControl* control = nullptr;
  uint32_t live = 0;
  GameplayListenerList<Kart*> kartTouched;
  GameplayListenerList<Entrant*> onAvailable;
  GameplayListenerList<Entrant*> onCollected;

private:
  void onEnter(Kart* kart);
  void onControlAvailable(Entrant* entrant);
  void onControlCollected(Entrant* entrant);
};

// "StarVisual": the star's effect amount and its spawn and pickup effects.
class StarPickupVisual : public KtGameComponent {
  KT_DECLARE_TYPE()

public:
  enum State : uint32_t { kAlive = 0, kCollecting = 1, kDead = 2, kNotActive = 3 };
  explicit StarPickupVisual(StarPickupManager* owner);
  ~StarPickupVisual() override;
  [[nodiscard]] KtErrorCode initialise(KtComponentInitContext& ctx, KtComponentAssetResolver& assets) override;
  [[nodiscard]] KtErrorCode activate() override;
  [[nodiscard]] KtErrorCode deactivate() override;
  void update(float dt);

  StarPickupManager* manager;
  GameplayLink<StarPickupVisual> registryLink;
  StarPickupNetwork* network = nullptr;
  GameplayListener<Entrant*> collectedListener;
  GameplayListener<Entrant*> availableListener;
  uint32_t state = kNotActive;
  float timer = 0.0f;
  float effectAmount[4] = {};  // "m_effectAmount" of "pickup_starcoin"

private:
  void onAvailable(Entrant* entrant);
  void onCollected(Entrant* entrant);
};

// "StarAudible": the star's spawn and collection cues on a borrowed sound object.
class StarPickupAudible : public KtGameComponent {
  KT_DECLARE_TYPE()

public:
  static constexpr int32_t kSpawnCue = 212;
  static constexpr int32_t kFirstCollectCue = 213;
  static constexpr int32_t kChainCollectCue = 214;
  static constexpr int32_t kChainParameter = 12;
  explicit StarPickupAudible(StarPickupManager* owner);
  ~StarPickupAudible() override;
  [[nodiscard]] KtErrorCode initialise(KtComponentInitContext& ctx, KtComponentAssetResolver& assets) override;
  [[nodiscard]] KtErrorCode activate() override;
  [[nodiscard]] KtErrorCode deactivate() override;

  GameplayListener<Entrant*> availableListener;
  GameplayListener<Entrant*> collectedListener;
  StarPickupNetwork* network = nullptr;
  SharedSoundObject* soundObject = nullptr;
  StarPickupManager* manager;
  GameplayLink<StarPickupAudible> registryLink;
  // The last cue posted and the chain value set with it (0 none), for the log and the tests.
  int32_t lastCue = 0;
  uint32_t lastChain = 0;

private:
  void onAvailable(Entrant* entrant);
  void onCollected(Entrant* entrant);
  void post(int32_t cue, int32_t secondId, int32_t mode, Entrant* entrant);
};

class StarPickupManager {
  KT_DECLARE_ROOT_TYPE()

public:
  StarPickupManager();
  ~StarPickupManager();
  static StarPickupManager* get();
  void activate() {
    values.load();
    loaded = 1;
  }
  // The stars near the leader, then every control and every visual.
  void update(float dt);
  void reset();
  // Marks stars within the leader range ahead of lap distance d (d = -1: none leads).
  void markLeaderRange(float d, float lapLength);
  // The network of a star index; null when none.
  StarPickupNetwork* findNetwork(uint32_t objectIndex) const;
  // The lap distance of the leading kart (the last of several in kart order), -1 when none.
  static float leaderLapDistance();

  KtIAllocPool* heaps[4] = {};  // control, network, visual, audible
  GameplayRegistryList<StarPickupControl, &StarPickupControl::registryLink> controls;
  RaceTrackObjectList trackOrdered;
  GameplayRegistryList<StarPickupNetwork, &StarPickupNetwork::registryLink> networks;
  GameplayRegistryList<StarPickupVisual, &StarPickupVisual::registryLink> visuals;
  GameplayRegistryList<StarPickupAudible, &StarPickupAudible::registryLink> audibles;
  RaceTrackObject* leaderCursor = nullptr;
  uint8_t loaded = 0;
  float lapLength = 0.0f;  // the main route's, read once a frame
  AudioObjectManager* audioObjects = nullptr;  // the race's shared sound objects, found at initialise
  StarPickupValues values;
  GameplayComponentFactory<StarPickupControl, StarPickupManager> controlFactory;
  GameplayComponentFactory<StarPickupNetwork, StarPickupManager> networkFactory;
  GameplayComponentFactory<StarPickupVisual, StarPickupManager> visualFactory;
  GameplayComponentFactory<StarPickupAudible, StarPickupManager> audibleFactory;

private:
  void markFrom(float from, float limit);
};
