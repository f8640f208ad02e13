// The weapon base's removal and impact, recorded until the weapons land.
#include "weapons/weapons/weapon_powerup_component.h"

KT_DEFINE_TYPE(WeaponPowerupComponent, "WeaponPowerup", &KtGameComponent::s_typeInfo);
KT_DEFINE_TYPE(EnergyProjectileComponent, "EnergyProj", &WeaponPowerupComponent::s_typeInfo);
KT_DEFINE_TYPE(SafetyCarPowerupComponent, "SafetyCar", &WeaponPowerupComponent::s_typeInfo);
KT_DEFINE_TYPE(HomingProjectileComponent, "HomingProj", &WeaponPowerupComponent::s_typeInfo);
KT_DEFINE_TYPE(RicochetProjectileComponent, "RicochetProj", &WeaponPowerupComponent::s_typeInfo);

WeaponActionLog& WeaponActionLog::get() {
  static WeaponActionLog log;
  return log;
}

void WeaponPowerupComponent::despawn() {
  removing = 1;
  WeaponActionLog::get().add('R', this, nullptr);
}

void WeaponPowerupComponent::onHeldKartEvent(uint32_t eventId) { WeaponActionLog::get().add('E', this, nullptr, eventId); }

void WeaponPowerupComponent::resolveWeaponHit(WeaponPowerupComponent* a, WeaponPowerupComponent* b) {
  if (a == nullptr || b == nullptr || b->finalState != 0) return;
  b->finalState = 1;
  WeaponActionLog::get().add('H', a, b);
}
