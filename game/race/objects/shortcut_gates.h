// Shortcut gates: solid barriers across shortcuts. The peer that simulates a kart decides at its
// contact whether the kart drives through (its entrant paid this lap, or pays now) or is sent
// back to the gate's reset location; sales reach the other peers as messages.
#pragma once

#include "race/objects/gameplay_component_factory.h"
#include "race/objects/gameplay_lists.h"
#include "race/objects/gate_support.h"
#include "race/objects/purchase_gates.h"
#include "track/kart_gate_control.h"
#include "track/race_track_object.h"

#include <atomic>
#include <cstdint>

class Entrant;
class Kart;
class KtWorldObjectComponent;
class ShortcutGateManager;
class ShortcutGateNetwork;
struct ShortcutGatePass;

// "ShortcutGate": the barrier's rule and its passes.
class ShortcutGateControl : public KartGateControl {
  KT_DECLARE_TYPE()

public:
  explicit ShortcutGateControl(ShortcutGateManager* owner = nullptr);
  ~ShortcutGateControl() override;
  // "ResetLocationID" (88 when missing) and the network sibling.
  [[nodiscard]] KtErrorCode initialise(KtComponentInitContext& ctx, KtComponentAssetResolver& assets) override;
  // Joins the track's order and makes the barrier's geometries lead to the gate.
  [[nodiscard]] KtErrorCode activate() override;
  [[nodiscard]] KtErrorCode deactivate() override;
  // The contact rule's question for a kart simulated here: 1 lets it through (the contact is
  // ignored), 0 holds it. Marks the entrant as touching for the next update.
  int32_t onKartContact(const Kart* kart) override;
  void update(float dt);
  // Running state, timer and passes back to the start.
  void reset();
  float getTrackDistance() const { return trackObject.getTrackDistance(); }

  GameplayLink<ShortcutGateControl> registryLink;
  RaceTrackObject trackObject;  // the track-ordered list's entry
  ShortcutGateManager* manager;
  GameplayListenerList<Entrant*> onPurchased;
  GameplayListenerList<Entrant*> onRejected;
  uint32_t state = 0;  // 0 after construction and reset, 1 running
  float timer = 0.0f;
  ShortcutGatePass* passHead = nullptr;
  uint32_t passCount = 0;
  ShortcutGateNetwork* network = nullptr;
  uint32_t resetLocationId = 0;
  uint32_t openMask = 0;
  // Shared with the contact rule, which may run on a physics thread.
  std::atomic<uint32_t> touchedMask{0};
  std::atomic<uint8_t> quiet{1};

private:
  void linkPass(ShortcutGatePass& pass);
  void unlinkPass(ShortcutGatePass& pass);
  void clearPasses();
  void updatePasses(float dt);
  void attemptPurchase(Entrant& entrant);
  void sendBack(Entrant& entrant);
};

// "ShortcutNetwork": the gate's sales on every peer.
class ShortcutGateNetwork : public KtGameComponent {
  KT_DECLARE_TYPE()

public:
  explicit ShortcutGateNetwork(ShortcutGateManager* owner);
  ~ShortcutGateNetwork() override;
  // "WOPSUniqueId" (87 when missing, not an integer or -1) and the control.
  [[nodiscard]] KtErrorCode initialise(KtComponentInitContext& ctx, KtComponentAssetResolver& assets) override;
  [[nodiscard]] KtErrorCode activate() override;
  [[nodiscard]] KtErrorCode deactivate() override;
  // 0 for an entrant without a kart; else "gates.shortcut.prices" at the price index.
  int32_t getPrice(const Entrant* entrant) const;
  uint32_t getPriceIndexSlot(const Entrant* entrant) const;
  bool canAfford(const Entrant* entrant) const;
  // The messages' work: 47 and 48 everywhere.
  void applySold(Entrant* entrant, uint32_t lap);
  void applyRefused(Entrant* entrant);

  GameplayLink<ShortcutGateNetwork> registryLink;
  GameplayListener<Entrant*> purchasedListener;
  GameplayListener<Entrant*> rejectedListener;
  ShortcutGateManager* manager;
  uint32_t objectIndex = 0xFFFFu;
  ShortcutGateControl* control = nullptr;
  GateTally tally;
  GameplayListenerList<GateEntrantLap> onBought;
  GameplayListenerList<Entrant*> onRefused;

private:
  void onControlPurchased(Entrant* entrant);
  void onControlRejected(Entrant* entrant);
};

// "ShortcutGateRes": where a gate sends karts back; listed while active in a table of 16 that
// every gate shares.
class ShortcutGateResetLocation : public KtGameComponent {
  KT_DECLARE_TYPE()

public:
  static constexpr uint32_t kMaxLocations = 16;
  explicit ShortcutGateResetLocation(ShortcutGateManager* owner);
  ~ShortcutGateResetLocation() override;
  // "ID"; 88 when missing.
  [[nodiscard]] KtErrorCode initialise(KtComponentInitContext& ctx, KtComponentAssetResolver& assets) override;
  // Listed unless the id is listed already or the table is full (both logged).
  [[nodiscard]] KtErrorCode activate() override;
  [[nodiscard]] KtErrorCode deactivate() override;
  // The listed location of id, null when none.
  static ShortcutGateResetLocation* find(uint32_t id);
  static uint32_t listedCount();

  ShortcutGateManager* manager;
  uint32_t id = 0;
};

// "ShortcutVisual": the barrier's colours and price digit for the local player, and its effect.
class ShortcutGateVisual : public KtGameComponent {
  KT_DECLARE_TYPE()

public:
  explicit ShortcutGateVisual(ShortcutGateManager* owner);
  ~ShortcutGateVisual() override;
  // The meshes of the mode: daily ones in "Challenge", the shortcut ones and the star coin else.
  [[nodiscard]] KtErrorCode initialise(KtComponentInitContext& ctx, KtComponentAssetResolver& assets) override;
  [[nodiscard]] KtErrorCode activate() override;
  [[nodiscard]] KtErrorCode deactivate() override;
  void update();

  GameplayLink<ShortcutGateVisual> registryLink;
  ShortcutGateManager* manager;
  ShortcutGateNetwork* network = nullptr;
  GameplayListener<GateEntrantLap> boughtListener;
  GameplayListener<Entrant*> refusedListener;
  KtModelComponent* model = nullptr;
  GateShaderValues shader;
  Entrant* localEntrant = nullptr;
  uint8_t dailyGate = 0;
  uint32_t visibleGroups = 0;  // bit n: the n-th of the seven mesh groups shown

private:
  void onBought(GateEntrantLap sale);
};

// "ShortcutAudible": the sale and refusal cues.
class ShortcutGateAudible : public KtGameComponent {
  KT_DECLARE_TYPE()

public:
  static constexpr int32_t kBoughtCue = 219;
  static constexpr int32_t kRefusedCue = 221;
  explicit ShortcutGateAudible(ShortcutGateManager* owner);
  ~ShortcutGateAudible() override;
  [[nodiscard]] KtErrorCode initialise(KtComponentInitContext& ctx, KtComponentAssetResolver& assets) override;
  [[nodiscard]] KtErrorCode activate() override;
  [[nodiscard]] KtErrorCode deactivate() override;

  GameplayLink<ShortcutGateAudible> registryLink;
  ShortcutGateManager* manager;
  ShortcutGateNetwork* network = nullptr;
  SharedSoundObject* soundObject = nullptr;
  float lastRefusal[12];
  GameplayListener<GateEntrantLap> boughtListener;
  GameplayListener<Entrant*> refusedListener;
  int32_t lastCue = 0;
  uint32_t cues = 0;

private:
  void onBought(GateEntrantLap sale);
  void onRefused(Entrant* entrant);
};

class ShortcutGateManager {
  KT_DECLARE_ROOT_TYPE()

public:
  ShortcutGateManager();
  ~ShortcutGateManager();
  static ShortcutGateManager* get();
  void activate();
  // The leader watch and tallies, the listed controls, then every visual.
  void update(float dt);
  void reset();
  void startTallyLap(uint32_t count) { tally.startLap(count); }
  ShortcutGateNetwork* findNetwork(uint32_t objectIndex) const;

  KtIAllocPool* heaps[5] = {};  // control, network, visual, audible, reset location
  RaceTrackObjectList trackOrdered;
  GameplayRegistryList<ShortcutGateControl, &ShortcutGateControl::registryLink> controls;
  GameplayRegistryList<ShortcutGateNetwork, &ShortcutGateNetwork::registryLink> networks;
  GameplayRegistryList<ShortcutGateVisual, &ShortcutGateVisual::registryLink> visuals;
  GameplayRegistryList<ShortcutGateAudible, &ShortcutGateAudible::registryLink> audibles;
  GateTallyState tally;
  uint8_t loaded = 0;
  const GameValueEntry* prices = nullptr;  // "gates.shortcut.prices"
  AudioObjectManager* audioObjects = nullptr;
  GameplayComponentFactory<ShortcutGateControl, ShortcutGateManager> controlFactory;
  GameplayComponentFactory<ShortcutGateNetwork, ShortcutGateManager> networkFactory;
  GameplayComponentFactory<ShortcutGateVisual, ShortcutGateManager> visualFactory;
  GameplayComponentFactory<ShortcutGateAudible, ShortcutGateManager> audibleFactory;
  GameplayComponentFactory<ShortcutGateResetLocation, ShortcutGateManager> resetLocationFactory;
};
