// Kart overlap triggers: a sphere around an object (tested against every kart's collision box)
// and a static physics shape (asked of the physics world) that tell the other aspects of their
// object which karts enter, stay in and leave them. A trigger computes nothing until started.
#pragma once

#include "base/math/kt_matrix4.h"
#include "progression/perks/perk_value_key.h"
#include "race/objects/gameplay_component_factory.h"
#include "race/objects/gameplay_lists.h"

#include <cstdint>

class Kart;
class KtIAllocPool;
class KtStaticPhysicsComponent;
class KartOverlapTriggerRegistry;

// At most 12 karts, each at most once.
struct KartOverlapSet {
  static constexpr uint32_t kMax = 12;
  Kart* karts[kMax] = {};
  uint32_t count = 0;
  bool contains(const Kart* kart) const;
  void add(Kart* kart);
};

// What both trigger kinds share: the karts inside, the three event lists and the two lists of
// their registry (every trigger; the updating ones).
class KartOverlapTrigger : public KtGameComponent {
  KT_DECLARE_TYPE()

public:
  enum ListenerList : uint32_t { kEnter = 0, kStay = 1, kExit = 2 };
  static constexpr uint16_t kOnRegistry = 1u << 8;
  static constexpr uint16_t kUpdating = 1u << 9;
  using Listener = GameplayListener<Kart*>;

  explicit KartOverlapTrigger(KartOverlapTriggerRegistry* registry);
  // Leaves the update list, then the registry.
  ~KartOverlapTrigger() override;
  // Other list numbers do nothing.
  void addListener(uint32_t list, Listener* listener);
  void removeListener(uint32_t list, Listener* listener);
  void startUpdating();
  // No exit events: the set is simply emptied.
  void stopUpdating();
  bool isUpdating() const { return (flags & kUpdating) != 0; }
  // This frame's karts inside, then the events against the last set.
  void update();
  // Enter (N's order), stay, exit (the old set's order) against inside; inside becomes now.
  void raiseEvents(const KartOverlapSet& now);

  GameplayLink<KartOverlapTrigger> registryLink;
  GameplayLink<KartOverlapTrigger> updateLink;
  KartOverlapTriggerRegistry* registry;
  uint16_t flags = 0;
  KartOverlapSet inside;
  GameplayListenerList<Kart*> onEnter;
  GameplayListenerList<Kart*> onStay;
  GameplayListenerList<Kart*> onExit;

protected:
  virtual void gather(KartOverlapSet& out) = 0;
};

class KartOverlapTriggerRegistry {
public:
  GameplayRegistryList<KartOverlapTrigger, &KartOverlapTrigger::registryLink> all;
  GameplayRegistryList<KartOverlapTrigger, &KartOverlapTrigger::updateLink> updating;
};

class SphereVsKartCollisionManager;

// "SphereVsKart": properties "collisionGroup" ("Star" or "") and "radius".
class SphereVsKartCollisionComponent : public KartOverlapTrigger {
  KT_DECLARE_TYPE()

public:
  static constexpr float kRejectDistanceSquared = 225.0f;  // 15 units
  explicit SphereVsKartCollisionComponent(SphereVsKartCollisionManager* owner);
  // 88 for a missing or wrong property.
  [[nodiscard]] KtErrorCode initialise(KtComponentInitContext& ctx, KtComponentAssetResolver& assets) override;
  // Whether the box (half extents, inverse world matrix) widened by the radius holds position.
  bool testKart(const Kart& kart, const KtVector4& halfExtents, const KtMatrix4& inverse, const KtVector4& position) const;

  SphereVsKartCollisionManager* manager;
  uint8_t starGroup = 0;
  float radius = 0.0f;
  PerkValueKey rangePerk;  // the star group's range multiplier, resolved when made

protected:
  void gather(KartOverlapSet& out) override;
};

class StaticVsKartCollisionManager;

// "StaticVsKart": the overlaps of the sibling static physics component.
class StaticVsKartCollisionComponent : public KartOverlapTrigger {
  KT_DECLARE_TYPE()

public:
  explicit StaticVsKartCollisionComponent(StaticVsKartCollisionManager* owner);
  // 88 without the sibling static physics component.
  [[nodiscard]] KtErrorCode initialise(KtComponentInitContext& ctx, KtComponentAssetResolver& assets) override;
  // A kart that counts: not ghosted only, on no rocket, not hit or teleporting, not finished.
  static bool countsKart(const Kart& kart);

  StaticVsKartCollisionManager* manager;
  KtStaticPhysicsComponent* staticPhysics = nullptr;

protected:
  void gather(KartOverlapSet& out) override;
};

class SphereVsKartCollisionManager {
  KT_DECLARE_ROOT_TYPE()

public:
  struct KartBox {
    KtVector4 halfExtents;
    KtMatrix4 inverse;
  };
  SphereVsKartCollisionManager();
  ~SphereVsKartCollisionManager();
  static SphereVsKartCollisionManager* get();
  // Every kart's box (inverted once a frame), then every updating trigger.
  void update();
  // Every updating trigger stops.
  void reset();

  KtIAllocPool* heap = nullptr;
  KartOverlapTriggerRegistry registry;
  KartBox kartBoxes[KartOverlapSet::kMax];
  GameplayComponentFactory<SphereVsKartCollisionComponent, SphereVsKartCollisionManager> factory;
};

class StaticVsKartCollisionManager {
  KT_DECLARE_ROOT_TYPE()

public:
  StaticVsKartCollisionManager();
  ~StaticVsKartCollisionManager();
  static StaticVsKartCollisionManager* get();
  void update();
  void reset();

  KtIAllocPool* heap = nullptr;
  KartOverlapTriggerRegistry registry;
  GameplayComponentFactory<StaticVsKartCollisionComponent, StaticVsKartCollisionManager> factory;
};

// Between vanishing and reappearing at a teleport's far end.
bool isTeleportHidden(const Kart& kart);
// The karts whose geometries touch shape this frame (flags 7), each once; false (nothing added)
// when the physics cannot say. The list lives on the stack: a frame allocates nothing.
bool gatherOverlappingKarts(KtStaticPhysicsComponent& shape, KartOverlapSet& out);
// Kart component of a world object met through a physics geometry; null when none.
Kart* kartOfGeometryOwner(uintptr_t userData);
