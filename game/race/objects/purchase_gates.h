// Purchase gates: gates that sell a power-up for stars. The authority's control decides each
// sale; the network aspect carries entries to the host and the gate's state to every peer; the
// visual and audible aspects follow the network's events.
#pragma once

#include "race/objects/gameplay_component_factory.h"
#include "race/objects/gameplay_lists.h"
#include "race/objects/gate_support.h"
#include "track/race_track_object.h"

#include "base/math/kt_vector4.h"
#include "world/render/kt_model_component.h"

#include <cstdint>

class AudioObjectManager;
class Entrant;
class Kart;
class PurchaseGateManager;
class PurchaseGateNetwork;
class StaticVsKartCollisionComponent;
class TeleportExitLink;
struct GameValueEntry;
struct SharedSoundObject;

// A kart and the lap it reported; an entrant and its lap; a gate kind and an entrant.
struct GateKartLap {
  Kart* kart;
  uint32_t lap;
};
struct GateEntrantLap {
  Entrant* entrant;
  uint32_t lap;
};
struct GateKindEntrant {
  uint32_t kind;
  Entrant* entrant;
};

enum PurchaseGateKind : uint32_t { kGateNone = 0, kGateBottleRocket = 1, kGateWetWeather = 2, kGateTailwind = 3, kGateTeleport = 4 };
enum PurchaseGateState : uint32_t { kGateReset = 0, kGateCharging, kGateOpening, kGateReady, kGateSold, kGateCooldown };

// The game values of "gates.purchase", read when the manager activates.
struct PurchaseGateValues {
  const GameValueEntry* prices[5] = {};  // by gate kind; [0] none
  bool enabled[5] = {};
  float cooldownTimer = 0.0f;
  void load();
};

// "PurchaseControl": the authority's sale cycle.
class PurchaseGateControl : public KtGameComponent {
  KT_DECLARE_TYPE()

public:
  static constexpr int32_t kNoPowerup = 19;
  explicit PurchaseGateControl(PurchaseGateManager* owner);
  ~PurchaseGateControl() override;
  // The network and teleport-link siblings.
  [[nodiscard]] KtErrorCode initialise(KtComponentInitContext& ctx, KtComponentAssetResolver& assets) override;
  // Hears entries, joins the track's order and rolls what the gate sells.
  [[nodiscard]] KtErrorCode activate() override;
  [[nodiscard]] KtErrorCode deactivate() override;
  void update(float dt);
  // An entry the host heard (only a Ready gate sells).
  void onKartEntered(GateKartLap entry);
  void onSpendResult(uint32_t success);
  void reset();
  // The rolled power-up's gate kind.
  static uint32_t gateKindOf(int32_t powerupKind);

  GameplayLink<PurchaseGateControl> registryLink;
  RaceTrackObject trackObject;  // the track-ordered list's entry
  PurchaseGateManager* manager;
  TeleportExitLink* teleportLink = nullptr;
  GameplayListener<GateKartLap> kartEnteredListener;
  GameplayListenerList<GateEntrantLap> onPurchased;
  GameplayListenerList<Entrant*> onRejected;
  GameplayListenerList<GateKindEntrant> onReset;
  uint32_t state = kGateReset;
  float timer = 0.0f;
  uint32_t gateKind = kGateNone;
  Entrant* buyer = nullptr;
  uint32_t buyerLap = 0;
  int32_t powerupKind = kNoPowerup;
  int32_t price = 0;  // of the sale under way
  uint32_t refusalsLogged = 0;  // entrant slots (below 32) whose first refusal the plain log told
  PurchaseGateNetwork* network = nullptr;

private:
  void sell();
};

// "PurchaseNetwork": the gate on every peer.
class PurchaseGateNetwork : public KtGameComponent {
  KT_DECLARE_TYPE()

public:
  explicit PurchaseGateNetwork(PurchaseGateManager* owner);
  ~PurchaseGateNetwork() override;
  // "WOPSUniqueId" (87 when missing, not an integer or -1), the trigger and the control.
  [[nodiscard]] KtErrorCode initialise(KtComponentInitContext& ctx, KtComponentAssetResolver& assets) override;
  [[nodiscard]] KtErrorCode activate() override;
  [[nodiscard]] KtErrorCode deactivate() override;
  int32_t getPrice() const;
  uint32_t getPriceIndexSlot() const;
  bool canAfford(const Entrant* entrant) const;
  uint32_t isOpen() const { return open; }
  uint32_t getOpenKind() const { return gateKind; }
  // The messages' work: 42 on the host, 43 to 45 everywhere.
  void applyEnter(Kart* kart, uint32_t lap);
  void applyOpen(uint32_t kind, Entrant* entrant);
  void applySold(Entrant* entrant, uint32_t lap);
  void applyRefused(Entrant* entrant);
  void reset();

  GameplayListener<Kart*> enterListener;
  GameplayListener<GateKindEntrant> resetListener;
  GameplayListener<GateEntrantLap> purchasedListener;
  GameplayListener<Entrant*> rejectedListener;
  PurchaseGateManager* manager;
  uint32_t objectIndex = 0xFFFFu;
  GameplayLink<PurchaseGateNetwork> registryLink;
  StaticVsKartCollisionComponent* trigger = nullptr;
  PurchaseGateControl* control = nullptr;
  uint32_t open = 0;
  uint32_t gateKind = kGateNone;
  GateTally tally;
  GameplayListenerList<GateKartLap> kartEntered;
  GameplayListenerList<GateKindEntrant> onOpened;
  GameplayListenerList<GateEntrantLap> onBought;
  GameplayListenerList<Entrant*> onRefused;

private:
  void onEnter(Kart* kart);
  void onControlReset(GateKindEntrant opened);
  void onControlPurchased(GateEntrantLap sale);
  void onControlRejected(Entrant* entrant);
};

// The three gate shader parameters as last written (the model, when there is one, gets the same).
struct GateShaderValues {
  static constexpr uint32_t kGroups = 4;
  // Binds "m_effectColour", "m_rimColour" and "m_voffset" of the mesh group; false when absent.
  bool bind(KtModelComponent* model, const char* meshGroup);
  // The values, then to every bound group.
  void write(KtModelComponent* model, const KtVector4& effect, const KtVector4& rim, const KtVector4& offset);

  KtVector4 effectColour{0.0f, 0.0f, 0.0f, 0.0f};
  KtVector4 rimColour{0.0f, 0.0f, 0.0f, 0.0f};
  KtVector4 voffset{0.0f, 0.0f, 0.0f, 0.0f};
  KtModelShaderParameter handles[kGroups][3];
  uint32_t groups = 0;
  uint32_t writes = 0;
};

// "PurchaseVisual": the gate's colours and price digit for the local player, and its effects.
class PurchaseGateVisual : public KtGameComponent {
  KT_DECLARE_TYPE()

public:
  explicit PurchaseGateVisual(PurchaseGateManager* owner);
  ~PurchaseGateVisual() override;
  [[nodiscard]] KtErrorCode initialise(KtComponentInitContext& ctx, KtComponentAssetResolver& assets) override;
  [[nodiscard]] KtErrorCode activate() override;
  [[nodiscard]] KtErrorCode deactivate() override;
  void update();

  GameplayLink<PurchaseGateVisual> registryLink;
  PurchaseGateManager* manager;
  PurchaseGateNetwork* network = nullptr;
  GameplayListener<GateEntrantLap> boughtListener;
  GameplayListener<Entrant*> refusedListener;
  GameplayListener<GateKindEntrant> openedListener;
  uint32_t displayKind = kGateNone;
  KtModelComponent* model = nullptr;
  GateShaderValues shader;
  Entrant* localEntrant = nullptr;

private:
  void onBought(GateEntrantLap sale);
};

// "PurchaseAudible": the sale, refusal and opening cues.
class PurchaseGateAudible : public KtGameComponent {
  KT_DECLARE_TYPE()

public:
  static constexpr int32_t kBoughtCue = 218;
  static constexpr int32_t kRefusedCue = 221;
  static constexpr int32_t kOpenedCue = 220;
  explicit PurchaseGateAudible(PurchaseGateManager* owner);
  ~PurchaseGateAudible() override;
  [[nodiscard]] KtErrorCode initialise(KtComponentInitContext& ctx, KtComponentAssetResolver& assets) override;
  [[nodiscard]] KtErrorCode activate() override;
  [[nodiscard]] KtErrorCode deactivate() override;

  PurchaseGateManager* manager;
  PurchaseGateNetwork* network = nullptr;
  SharedSoundObject* soundObject = nullptr;
  float lastRefusal[12];
  GameplayListener<GateEntrantLap> boughtListener;
  GameplayListener<Entrant*> refusedListener;
  GameplayListener<GateKindEntrant> openedListener;
  GameplayLink<PurchaseGateAudible> registryLink;
  int32_t lastCue = 0;  // for the log and the tests
  uint32_t cues = 0;

private:
  void onBought(GateEntrantLap sale);
  void onRefused(Entrant* entrant);
  void onOpened(GateKindEntrant opened);
};

class PurchaseGateManager {
  KT_DECLARE_ROOT_TYPE()

public:
  PurchaseGateManager();
  ~PurchaseGateManager();
  static PurchaseGateManager* get();
  void activate() {
    values.load();
    loaded |= 1;
  }
  // The leader watch and tallies, the authority's controls, then every visual.
  void update(float dt);
  void reset();
  void startTallyLap(uint32_t count) { tally.startLap(count); }
  PurchaseGateNetwork* findNetwork(uint32_t objectIndex) const;

  KtIAllocPool* heaps[4] = {};  // control, network, visual, audible
  RaceTrackObjectList trackOrdered;
  GameplayRegistryList<PurchaseGateControl, &PurchaseGateControl::registryLink> controls;
  GameplayRegistryList<PurchaseGateNetwork, &PurchaseGateNetwork::registryLink> networks;
  GameplayRegistryList<PurchaseGateVisual, &PurchaseGateVisual::registryLink> visuals;
  GameplayRegistryList<PurchaseGateAudible, &PurchaseGateAudible::registryLink> audibles;
  GateTallyState tally;
  uint8_t loaded = 0;
  AudioObjectManager* audioObjects = nullptr;
  PurchaseGateValues values;
  GameplayComponentFactory<PurchaseGateControl, PurchaseGateManager> controlFactory;
  GameplayComponentFactory<PurchaseGateNetwork, PurchaseGateManager> networkFactory;
  GameplayComponentFactory<PurchaseGateVisual, PurchaseGateManager> visualFactory;
  GameplayComponentFactory<PurchaseGateAudible, PurchaseGateManager> audibleFactory;
};
