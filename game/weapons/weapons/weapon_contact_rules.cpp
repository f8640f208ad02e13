// The weapons' contact rules over the tags of both sides.
#include "weapons/weapons/weapon_contact_rules.h"

#include "physics/collision/kt_physics_material_table.h"
#include "physics/kt_physics_contact.h"
#include "physics/kt_physics_object.h"
#include "track/surface_material_properties.h"
#include "weapons/projectiles/energy_projectile_powerup_component.h"
#include "weapons/weapons/homing_projectile_powerup_component.h"
#include "weapons/weapons/ricochet_projectile_powerup_component.h"
#include "weapons/weapons/weapon_powerup_component.h"
#include "world/kt_game_component.h"

namespace {
// Settles what happens when two tagged weapon shapes touch. The installed callbacks have
// findWeapons sort a contact into own and other side, then choose by the other side's tag: own
// alone despawns, one weapon is marked as hit and both despawn, or both stay. The removing flag
// set by despawn keeps a pair from being settled twice. A handler that reaches its end suppresses
// the physical response, while a failed lookup leaves the contact as it came.
constexpr uint32_t tag(const char (&text)[5]) {
  // The array length admits four letters plus the terminator and nothing else. Going through
  // uint8_t keeps a signed char from spreading its sign bit into the higher bytes.
  return static_cast<uint32_t>(static_cast<uint8_t>(text[0])) | static_cast<uint32_t>(static_cast<uint8_t>(text[1])) << 8 |
         static_cast<uint32_t>(static_cast<uint8_t>(text[2])) << 16 | static_cast<uint32_t>(static_cast<uint8_t>(text[3])) << 24;
}
// The first letter lands in the low byte: T 0x54, R 0x52, A 0x41 and P 0x50 give 0x50415254.
constexpr uint32_t kTrap = tag("TRAP");
constexpr uint32_t kSafe = tag("SAFE");
constexpr uint32_t kEnergy = tag("ENER");
constexpr uint32_t kHoming = tag("HOME");
constexpr uint32_t kRicochet = tag("RICO");

void suppress(KtPhysicsContact& contact) { contact.words[0] |= 1u; }
// A missing material reads as 0, which equals none of the tags above.
uint32_t tagOf(const KtPhysicsMaterial* material) { return material != nullptr ? material->name : 0; }

// The component of type on the game object that owns geometry (its owner word), or null.
template <class T>
T* findOn(const KtPhysicsGeometry* geometry) {
  auto* object = geometry != nullptr ? reinterpret_cast<KtGameComponentHierarchy*>(geometry->getUserData()) : nullptr;
  return object != nullptr ? static_cast<T*>(KtGameObjectInstance::findComponent(object, &T::s_typeInfo)) : nullptr;
}

// The sides of a weapon contact: own carries the callback's tag.
struct WeaponSides {
  WeaponPowerupComponent* own = nullptr;
  WeaponPowerupComponent* other = nullptr;
  uint32_t otherTag = 0;
};

// Both weapons found, own simulated here, neither inactive nor on its way out.
template <class Own>
bool findWeapons(const KtPhysicsContact& contact, uint32_t ownTag, WeaponSides& out) {
  // When both sides carry the tag, as with two homing weapons, side A counts as own.
  const bool ownIsA = tagOf(contact.materialA) == ownTag;
  const KtPhysicsGeometry* ownGeometry = ownIsA ? contact.geometryA : contact.geometryB;
  const KtPhysicsGeometry* otherGeometry = ownIsA ? contact.geometryB : contact.geometryA;
  out.otherTag = tagOf(ownIsA ? contact.materialB : contact.materialA);
  out.own = findOn<Own>(ownGeometry);
  out.other = findOn<WeaponPowerupComponent>(otherGeometry);
  if (out.own == nullptr || out.other == nullptr || !out.own->isOwnerLocal()) return false;
  // A weapon already despawned in this step stops here, so further contacts neither hit nor remove
  // it again.
  return out.own->active != 0 && out.other->active != 0 && out.own->removing == 0 && out.other->removing == 0;
}

// The second weapon is the one marked as hit. The hit is resolved first, so the action log shows
// it ahead of the removals.
void hitAndRemoveBoth(WeaponPowerupComponent* first, WeaponPowerupComponent* second, const WeaponSides& s) {
  WeaponPowerupComponent::resolveWeaponHit(first, second);
  s.own->despawn();
  s.other->despawn();
}
} // namespace

void WeaponContactRules::install() {
  static bool s_installed = false;
  if (s_installed) return;
  // The flag is set only when all three were added; after a refusal the next weapon's constructor
  // tries again.
  s_installed = SurfaceMaterialProperties::addContactRule(kRicochet, &onRicochetContact) &&
                SurfaceMaterialProperties::addContactRule(kHoming, &onHomingContact) &&
                SurfaceMaterialProperties::addContactRule(kEnergy, &onEnergyContact);
}

void WeaponContactRules::onEnergyContact(KtPhysicsContact& contact) {
  WeaponSides s;
  if (!findWeapons<EnergyProjectilePowerupComponent>(contact, kEnergy, s)) return;
  if (s.otherTag == kSafe) {
    s.own->despawn();
  } else if (s.otherTag == kTrap) {
    // The trap goes first, so the energy weapon takes the hit mark.
    hitAndRemoveBoth(s.other, s.own, s);
  } else if (s.otherTag == kEnergy) {
    // Priority 1 against 2 leaves here unsuppressed; 2 against 2 goes on and ends both.
    if (s.own->hitPriority < s.other->hitPriority) return;  // the stronger side's contact decides
    hitAndRemoveBoth(s.own, s.other, s);
  }
  suppress(contact);
}

void WeaponContactRules::onHomingContact(KtPhysicsContact& contact) {
  WeaponSides s;
  if (!findWeapons<HomingProjectilePowerupComponent>(contact, kHoming, s)) return;
  if (s.otherTag == kSafe) {
    s.own->despawn();
  } else if (s.otherTag == kHoming) {
    if (s.own->hitPriority < s.other->hitPriority) return;
    hitAndRemoveBoth(s.own, s.other, s);
  } else if (s.otherTag == kEnergy) {
    // No priorities are compared here: the energy weapon takes the mark and both go.
    hitAndRemoveBoth(s.own, s.other, s);
  } else if (s.otherTag == kTrap) {
    hitAndRemoveBoth(s.other, s.own, s);
  }
  suppress(contact);
}

void WeaponContactRules::onRicochetContact(KtPhysicsContact& contact) {
  WeaponSides s;
  if (!findWeapons<RicochetProjectilePowerupComponent>(contact, kRicochet, s)) return;
  const uint32_t t = s.otherTag;
  if (t != kEnergy && t != kTrap && t != kSafe && t != kHoming && t != kRicochet) {
    suppress(contact);  // neither removed nor bounced
    return;
  }
  if (t == kSafe) {
    s.own->despawn();
  } else if (t != kRicochet) {
    // Own goes first for each of these tags, so even a trap takes the mark here.
    WeaponPowerupComponent::resolveWeaponHit(s.own, s.other);
    s.other->despawn();
    s.own->despawn();
  } else {
    // Two ricochets of one kart with 1.5 and 0.2 left pass through each other; once either time
    // reaches 0 they can end each other.
    const bool separate = s.own->ownerKart != s.other->ownerKart || !(s.own->ricochetTimeLeft > 0.0f) ||
                          !(s.other->ricochetTimeLeft > 0.0f);
    if (separate && s.own->hitPriority >= s.other->hitPriority) {
      WeaponPowerupComponent::resolveWeaponHit(s.own, s.other);
      s.other->despawn();
      s.own->despawn();
    }
  }
  suppress(contact);
}
