// Kart overlap triggers: the sets of karts inside, the events, and the two managers.
#include "race/objects/kart_overlap_triggers.h"

#include "base/containers/kt_vector.h"
#include "base/core/kt_error.h"
#include "base/core/memory/kt_memory_alloc_only.h"
#include "framework/overlap_scratch.h"
#include "kart/kart.h"
#include "kart/kart_physics.h"
#include "kart/kart_system.h"
#include "physics/components/kt_static_physics_component.h"
#include "physics/kt_physics_object.h"
#include "progression/entrants/entrant.h"
#include "world/kt_component_init_context.h"
#include "world/kt_game_object_definitions.h"
#include "world/kt_world_object_component.h"
#include "world/render/kt_render_property_reader.h"

#include <cstring>

// Turns the karts found inside a trigger each frame into enter, stay and exit events. A manager's
// update calls update on its started triggers, and each one gathers a fresh set through its
// virtual gather and compares it with the set kept from the frame before. The sphere kind tests
// its parent's position against kart boxes its manager has just recomputed, while the static kind
// queries physics and filters the karts it finds. A trigger joins its registry on construction but
// is passed over by the managers until startUpdating puts it on the updating list.
KT_DEFINE_TYPE(KartOverlapTrigger, "KartOverlapTrig", &KtGameComponent::s_typeInfo);
KT_DEFINE_TYPE(SphereVsKartCollisionComponent, "SphereVsKart", &KartOverlapTrigger::s_typeInfo);
KT_DEFINE_TYPE(StaticVsKartCollisionComponent, "StaticVsKart", &KartOverlapTrigger::s_typeInfo);
KT_DEFINE_TYPE(SphereVsKartCollisionManager, "SphereVsKartCollisionManager", nullptr);
KT_DEFINE_TYPE(StaticVsKartCollisionManager, "StaticVsKartCollisionManager", nullptr);

namespace {
SphereVsKartCollisionManager* g_sphereManager = nullptr;
StaticVsKartCollisionManager* g_staticManager = nullptr;

} // namespace

const KtMatrix4* gameplayObjectTransform(const KtGameComponent& component) {
  const KtGameComponentHierarchy* parent = component.parent;
  // The type check guards the static_cast: a parent of another kind has no transform to point at.
  // The result points into the parent, so it is valid only as long as the parent is.
  if (parent == nullptr || !KtObjectTypeInfo::isA(parent->getType(), &KtWorldObjectComponent::s_typeInfo)) return nullptr;
  return &static_cast<const KtWorldObjectComponent*>(parent)->transform;
}

bool isTeleportHidden(const Kart& kart) {
  const int32_t phase = kart.getPositionAdvanceEffect().phase;
  return phase == KartPositionAdvanceEffect::kDematerialise || phase == KartPositionAdvanceEffect::kTravel;
}

bool KartOverlapSet::contains(const Kart* kart) const {
  for (uint32_t i = 0; i < count; ++i)
    if (karts[i] == kart) return true;
  return false;
}

void KartOverlapSet::add(Kart* kart) {
  // Dropping duplicates here lets callers add a kart once per touching geometry, and the count
  // check keeps the write below within the array.
  if (kart == nullptr || count == kMax || contains(kart)) return;
  karts[count++] = kart;
}

Kart* kartOfGeometryOwner(uintptr_t userData) {
  auto* object = reinterpret_cast<KtGameComponentHierarchy*>(userData);
  return object != nullptr ? static_cast<Kart*>(KtGameObjectInstance::findComponent(object, &Kart::s_typeInfo)) : nullptr;
}

// The registry may be null; the trigger then works unlisted, and startUpdating and stopUpdating
// change only its own state.
KartOverlapTrigger::KartOverlapTrigger(KartOverlapTriggerRegistry* owner) : registry(owner) {
  if (registry == nullptr) return;
  registry->all.add(this);
  flags |= kOnRegistry;
}

KartOverlapTrigger::~KartOverlapTrigger() {
  if (registry == nullptr) return;
  registry->updating.remove(this);
  registry->all.remove(this);
}

void KartOverlapTrigger::addListener(uint32_t list, Listener* listener) {
  // The array order must match ListenerList (enter 0, stay 1, exit 2), since list is used directly
  // as the index.
  GameplayListenerList<Kart*>* lists[] = {&onEnter, &onStay, &onExit};
  if (list < 3 && listener != nullptr) lists[list]->link(listener);
}

void KartOverlapTrigger::removeListener(uint32_t list, Listener* listener) {
  GameplayListenerList<Kart*>* lists[] = {&onEnter, &onStay, &onExit};
  if (list < 3 && listener != nullptr) lists[list]->unlink(listener);
}

void KartOverlapTrigger::startUpdating() {
  // The early return keeps a second start from adding the trigger to the updating list twice.
  if (isUpdating()) return;
  if (registry != nullptr) registry->updating.add(this);
  flags |= kUpdating;
}

void KartOverlapTrigger::stopUpdating() {
  if (!isUpdating()) return;
  if (registry != nullptr) registry->updating.remove(this);
  flags &= static_cast<uint16_t>(~kUpdating);
  // Because the set is emptied, a kart still inside when the trigger is started again counts as
  // new and raises enter once more.
  inside = KartOverlapSet{};
}

void KartOverlapTrigger::update() {
  KartOverlapSet now;
  gather(now);
  raiseEvents(now);
}

// Example: with inside {A, B} and now {B, C}, enter is raised for C, stay for B and C, and exit
// for A. An entering kart therefore gets enter and stay in the same frame.
void KartOverlapTrigger::raiseEvents(const KartOverlapSet& now) {
  const KartOverlapSet before = inside;
  if (!onEnter.isEmpty())
    for (uint32_t i = 0; i < now.count; ++i)
      if (!before.contains(now.karts[i])) onEnter.raise(now.karts[i]);
  if (!onStay.isEmpty())
    for (uint32_t i = 0; i < now.count; ++i) onStay.raise(now.karts[i]);
  if (!onExit.isEmpty())
    for (uint32_t i = 0; i < before.count; ++i)
      if (!now.contains(before.karts[i])) onExit.raise(before.karts[i]);
  inside = now;
}

SphereVsKartCollisionComponent::SphereVsKartCollisionComponent(SphereVsKartCollisionManager* owner)
    : KartOverlapTrigger(owner != nullptr ? &owner->registry : nullptr), manager(owner),
      rangePerk(Entrant::resolvePerkValue("star_collection.collection_range_multiplier")) {}

KtErrorCode SphereVsKartCollisionComponent::initialise(KtComponentInitContext& ctx, KtComponentAssetResolver& assets) {
  if (KtErrorCode code = KtGameComponent::initialise(ctx, assets)) return code;
  char group[16] = {};
  // The property must be present even when it is empty: an absent one fails here, while an empty
  // text passes and leaves starGroup at 0.
  KT_FAIL_IF(!KtRenderPropertyReader::readText(ctx.sources, "collisionGroup", group, sizeof(group)), KtErr::kFailed,
             "SphereVsKart: no collisionGroup");
  KT_FAIL_IF(std::strcmp(group, "Star") != 0 && group[0] != '\0', KtErr::kFailed, "SphereVsKart: collisionGroup \"%s\" unknown", group);
  KT_FAIL_IF(!KtRenderPropertyReader::readFloat(ctx.sources, "radius", radius), KtErr::kFailed, "SphereVsKart: no radius");
  starGroup = group[0] != '\0' ? 1 : 0;
  return 0;
}

bool SphereVsKartCollisionComponent::testKart(const Kart& kart, const KtVector4& half, const KtMatrix4& inverse,
                                              const KtVector4& position) const {
  const KtVector4& at = kart.getWorldTransform()->col[3];
  const float dx = position.x - at.x, dy = position.y - at.y, dz = position.z - at.z;
  // A cheap rejection before the matrix work. It measures from the kart's origin and ignores the
  // radius, so no radius or perk makes a trigger reach a kart more than 15 units away.
  if (dx * dx + dy * dy + dz * dz > kRejectDistanceSquared) return false;
  KtVector4 local;
  KtMatrix4::transformVector4(local, inverse, KtVector4{position.x, position.y, position.z, 1.0f});
  float r = radius;
  // Only the star group scales with the kart's perk, so the same trigger can have a different
  // reach for each kart. A kart without an entrant uses the plain radius.
  if (starGroup != 0 && kart.getEntrant() != nullptr) r *= kart.getEntrant()->getPerkValue(rangePerk);
  // The box grows by r on each axis with square corners, so this is slightly more generous than a
  // true sphere test. With half extents of 1 and r 0.5, a centre at (1.5, 1.5, 1.5) counts
  // although it lies about 0.87 from the box corner.
  return local.x >= -(half.x + r) && local.x <= half.x + r && local.y >= -(half.y + r) && local.y <= half.y + r &&
         local.z >= -(half.z + r) && local.z <= half.z + r;
}

void SphereVsKartCollisionComponent::gather(KartOverlapSet& out) {
  const KtMatrix4* transform = gameplayObjectTransform(*this);
  if (transform == nullptr || manager == nullptr) return;
  for (KartIterator it = KartIterator::first(); it.current != nullptr; it.next()) {
    const Kart& kart = *it.current;
    // The index selects the entry in kartBoxes, so a kart outside 0 to 11 is skipped here, just as
    // the manager's update skips it when filling the boxes.
    if (kart.getIndex() < 0 || kart.getIndex() >= static_cast<int32_t>(KartOverlapSet::kMax)) continue;
    const SphereVsKartCollisionManager::KartBox& box = manager->kartBoxes[kart.getIndex()];
    if (testKart(kart, box.halfExtents, box.inverse, transform->col[3])) out.add(it.current);
  }
}

StaticVsKartCollisionComponent::StaticVsKartCollisionComponent(StaticVsKartCollisionManager* owner)
    : KartOverlapTrigger(owner != nullptr ? &owner->registry : nullptr), manager(owner) {}

KtErrorCode StaticVsKartCollisionComponent::initialise(KtComponentInitContext& ctx, KtComponentAssetResolver& assets) {
  if (KtErrorCode code = KtGameComponent::initialise(ctx, assets)) return code;
  staticPhysics = parent != nullptr ? static_cast<KtStaticPhysicsComponent*>(
                                          KtGameObjectInstance::findComponent(parent, &KtStaticPhysicsComponent::s_typeInfo))
                                    : nullptr;
  // Without the sibling there is no shape to query, so initialisation fails instead of leaving a
  // trigger that never fires.
  KT_FAIL_IF(staticPhysics == nullptr, KtErr::kFailed, "StaticVsKart: no StaticPhysics sibling");
  return 0;
}

// This is asked again each frame, so a kart that stops counting while still touching the shape
// drops out of the set and raises exit, then enter when it counts again.
bool StaticVsKartCollisionComponent::countsKart(const Kart& kart) {
  if (kart.getGhostFlags().isGhostedOnly() || kart.getBottleRocketEffect().active || kart.hasFinished()) return false;
  // the exclusions: a hit reaction, or hidden by a teleport
  return kart.getHitReaction() == 0 && !isTeleportHidden(kart);
}

bool gatherOverlappingKarts(KtStaticPhysicsComponent& shape, KartOverlapSet& out) {
  // Declaration order matters: the vector takes its memory from scratch, which hands out storage,
  // so the vector must be destroyed first.
  alignas(16) uint8_t storage[OverlapScratch::kBytes];
  KtMemoryAllocOnly scratch(storage, OverlapScratch::kBytes, KtPoolParams("STATIC_VS_KART_SCRATCH"));
  KtVector<KtPhysicsGeometry*> overlaps(&scratch);
  if (overlaps.setCapacity(OverlapScratch::kMaxOverlaps, OverlapScratch::kMaxOverlaps) != 0) return false;
  if (shape.getOverlappingGeometries(overlaps, OverlapScratch::kFlags) != 0) return false;  // logged there
  for (uint32_t i = 0; i < overlaps.count(); ++i) {
    // One kart can appear through several geometries; add keeps it once.
    Kart* kart = overlaps[i] != nullptr ? kartOfGeometryOwner(overlaps[i]->getUserData()) : nullptr;
    if (kart != nullptr) out.add(kart);
  }
  return true;
}

void StaticVsKartCollisionComponent::gather(KartOverlapSet& out) {
  KartOverlapSet touching;
  // A failed query looks the same as nobody touching, so the karts that were inside raise exit
  // this frame.
  if (staticPhysics == nullptr || !gatherOverlappingKarts(*staticPhysics, touching)) return;  // an empty set this frame
  for (uint32_t i = 0; i < touching.count; ++i)
    if (countsKart(*touching.karts[i])) out.add(touching.karts[i]);
}

SphereVsKartCollisionManager::SphereVsKartCollisionManager() {
  factory.manager = this;
  g_sphereManager = this;
}

SphereVsKartCollisionManager::~SphereVsKartCollisionManager() {
  // Clears the pointer only if it is still this manager's, so destroying an older one does not
  // unpublish a newer one.
  if (g_sphereManager == this) g_sphereManager = nullptr;
}

SphereVsKartCollisionManager* SphereVsKartCollisionManager::get() { return g_sphereManager; }

void SphereVsKartCollisionManager::update() {
  for (KartIterator it = KartIterator::first(); it.current != nullptr; it.next()) {
    const Kart& kart = *it.current;
    if (kart.getIndex() < 0 || kart.getIndex() >= static_cast<int32_t>(KartOverlapSet::kMax)) continue;
    KartBox& box = kartBoxes[kart.getIndex()];
    KtMatrix4 local, world;
    // The collision box comes as half extents plus a matrix relative to the kart. Joining that
    // with the kart's world transform and inverting gives the world-to-box matrix, so each trigger
    // needs only one vector transform per kart.
    KartPhysics::getCollisionBox(kart.getParameters(), box.halfExtents, local);
    KtMatrix4::multiply(world, *kart.getWorldTransform(), local);
    (void)KtMatrix4::invert(box.inverse, world);  // a singular box is reported and leaves the identity
  }
  // Must follow the loop above: the triggers' gather reads kartBoxes, and running first would test
  // against last frame's positions.
  registry.updating.forEach([](KartOverlapTrigger* trigger) { trigger->update(); });
}

void SphereVsKartCollisionManager::reset() {
  registry.updating.forEach([](KartOverlapTrigger* trigger) { trigger->stopUpdating(); });
}

StaticVsKartCollisionManager::StaticVsKartCollisionManager() {
  factory.manager = this;
  g_staticManager = this;
}

StaticVsKartCollisionManager::~StaticVsKartCollisionManager() {
  if (g_staticManager == this) g_staticManager = nullptr;
}

StaticVsKartCollisionManager* StaticVsKartCollisionManager::get() { return g_staticManager; }

void StaticVsKartCollisionManager::update() {
  registry.updating.forEach([](KartOverlapTrigger* trigger) { trigger->update(); });
}

void StaticVsKartCollisionManager::reset() {
  registry.updating.forEach([](KartOverlapTrigger* trigger) { trigger->stopUpdating(); });
}

KtErrorCode GameplayFactories::registerAll(KtGameObjectDefinitions& definitions, const GameplayFactoryEntry* entries, uint32_t count) {
  for (uint32_t i = 0; i < count; ++i)
    if (KtErrorCode code = definitions.registerComponentFactory(entries[i].factory, entries[i].heap)) return code;
  return 0;
}

void GameplayFactories::unregisterAll(KtGameObjectDefinitions& definitions, const GameplayFactoryEntry* entries, uint32_t count) {
  for (uint32_t i = 0; i < count; ++i) (void)definitions.unregisterComponentFactory(entries[i].factory);  // never registered is fine
}
