// The static effect's life.
#include "weapons/powerups/static_effect_controller.h"

#include "kart/kart.h"
#include "kart/kart_parameter_table.h"
#include "weapons/powerups/powerup_manager.h"

#include <cmath>

void StaticEffectController::activate(const WeaponLaunchRecord& record) {
  active = 1;
  // a missing or tiny duration still shows the effect for a second
  remaining = std::fmax(1.0f, KartParameterTable::readNamed("powerups.ecm.duration"));
  source = record.owner;
  if (m_manager != nullptr && source != nullptr) m_manager->playScreenEffect(source->entrant, kStatic);
}

void StaticEffectController::update(float dt) {
  if (active == 0) return;
  remaining -= dt;
  if (remaining <= 0.0f) reset();
}

void StaticEffectController::reset() {
  active = 0;
  remaining = 0.0f;
  source = nullptr;
}
