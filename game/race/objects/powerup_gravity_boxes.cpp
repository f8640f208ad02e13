// Power-up gravity trigger boxes.
#include "race/objects/powerup_gravity_boxes.h"

#include "base/containers/kt_vector.h"
#include "base/core/kt_error.h"
#include "base/core/memory/kt_memory_alloc_only.h"
#include "framework/overlap_scratch.h"
#include "physics/components/kt_static_physics_component.h"
#include "physics/kt_physics_object.h"
#include "weapons/weapons/weapon_powerup_component.h"
#include "world/kt_component_init_context.h"
#include "world/render/kt_render_property_reader.h"

// Applies a gravity modifier to the weapons that overlap a box and takes it back when they leave.
// The manager's update calls each registered box, which queries its static physics sibling,
// reduces the geometries to distinct weapons and hands them to applyInside. That compares them
// with the set remembered from the previous update, so a weapon's parameter is written only when
// it enters or leaves. Boxes add themselves to the manager on construction and remove themselves
// on destruction.
KT_DEFINE_TYPE(PowerupGravityTriggerBoxComponent, "GravityTriggerB", &KtGameComponent::s_typeInfo);
KT_DEFINE_TYPE(PowerupGravityTriggerBoxManager, "PowerupGravityTriggerBoxManager", nullptr);

namespace {
PowerupGravityTriggerBoxManager* g_gravityBoxManager = nullptr;

bool holds(WeaponPowerupComponent* const* set, uint32_t count, const WeaponPowerupComponent* weapon) {
  for (uint32_t i = 0; i < count; ++i)
    if (set[i] == weapon) return true;
  return false;
}
} // namespace

PowerupGravityTriggerBoxComponent::PowerupGravityTriggerBoxComponent(PowerupGravityTriggerBoxManager* owner) : manager(owner) {
  if (manager != nullptr) manager->boxes.add(this);
}

PowerupGravityTriggerBoxComponent::~PowerupGravityTriggerBoxComponent() {
  if (manager != nullptr) manager->boxes.remove(this);
}

KtErrorCode PowerupGravityTriggerBoxComponent::initialise(KtComponentInitContext& ctx, KtComponentAssetResolver& assets) {
  if (KtErrorCode code = KtGameComponent::initialise(ctx, assets)) return code;
  // A missing sibling is not an error here: overlapSource stays null and update then finds no
  // weapons.
  overlapSource = parent != nullptr ? static_cast<KtStaticPhysicsComponent*>(
                                          KtGameObjectInstance::findComponent(parent, &KtStaticPhysicsComponent::s_typeInfo))
                                    : nullptr;
  KT_FAIL_IF(!KtRenderPropertyReader::readFloat(ctx.sources, "gravityModifier", gravityModifier), KtErr::kFailed,
             "GravityTriggerBox: no gravityModifier");
  return 0;
}

void PowerupGravityTriggerBoxComponent::update() {
  WeaponPowerupComponent* now[kMaxWeapons] = {};
  uint32_t count = 0;
  if (overlapSource != nullptr) {
    alignas(16) uint8_t storage[OverlapScratch::kBytes];
    KtMemoryAllocOnly scratch(storage, OverlapScratch::kBytes, KtPoolParams("GRAVITY_BOX_SCRATCH"));
    KtVector<KtPhysicsGeometry*> overlaps(&scratch);
    if (overlaps.setCapacity(OverlapScratch::kMaxOverlaps, OverlapScratch::kMaxOverlaps) == 0 && overlapSource->getOverlappingGeometries(overlaps, OverlapScratch::kFlags) == 0) {
      // The count check bounds the writes to now; once eight distinct weapons are found, the
      // remaining geometries are not looked at.
      for (uint32_t i = 0; i < overlaps.count() && count < kMaxWeapons; ++i) {
        auto* object = overlaps[i] != nullptr ? reinterpret_cast<KtGameComponentHierarchy*>(overlaps[i]->getUserData()) : nullptr;
        auto* weapon = object != nullptr ? static_cast<WeaponPowerupComponent*>(
                                               KtGameObjectInstance::findComponent(object, &WeaponPowerupComponent::s_typeInfo))
                                         : nullptr;
        // A weapon met through several geometries takes only one of the eight places.
        if (weapon != nullptr && !holds(now, count, weapon)) now[count++] = weapon;
      }
    }
  }
  // Runs even when there is no source or the query failed: the count is then 0, so the weapons
  // remembered as inside are treated as having left.
  applyInside(now, count);
}

void PowerupGravityTriggerBoxComponent::applyInside(WeaponPowerupComponent* const* now, uint32_t count) {
  if (count > kMaxWeapons) count = kMaxWeapons;  // further weapons are not affected
  // Both comparisons need the old set, so it is overwritten only after them. Example: with a
  // modifier of 0.5, weapons {A, B} and now {B, C}, C gets 0.5, A gets 1.0 and B is not touched.
  for (uint32_t i = 0; i < count; ++i)
    if (!holds(weapons, weaponCount, now[i])) now[i]->setParameter(gravityModifier);
  for (uint32_t i = 0; i < weaponCount; ++i)
    if (!holds(now, count, weapons[i])) weapons[i]->setParameter(1.0f);
  for (uint32_t i = 0; i < count; ++i) weapons[i] = now[i];
  weaponCount = count;
}

PowerupGravityTriggerBoxManager::PowerupGravityTriggerBoxManager() {
  factory.manager = this;
  g_gravityBoxManager = this;
}

PowerupGravityTriggerBoxManager::~PowerupGravityTriggerBoxManager() {
  if (g_gravityBoxManager == this) g_gravityBoxManager = nullptr;
}

PowerupGravityTriggerBoxManager* PowerupGravityTriggerBoxManager::get() { return g_gravityBoxManager; }
