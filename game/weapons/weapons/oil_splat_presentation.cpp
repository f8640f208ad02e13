// The trap bubble as it is seen: its burst, trail and transition effects, its two ribbon trails
// and its scale-in.
#include "weapons/weapons/oil_splat_powerup_component.h"

#include "framework/gamevalues/game_value_curve.h"
#include "framework/gamevalues/game_value_database.h"
#include "kart/kart_system.h"
#include "kart/vfx/kart_effects.h"
#include "track/effects/ribbon_effect.h"
#include "weapons/weapons/race_system_weapons.h"

void OilSplatPowerupComponent::initEffects() {
  const OilSplatTuning& t = OilSplatTuning::get();
  WeaponEffectValues::bindHandles(effects, t.effects, kEffects);
  // made once per activation; deactivation destroys them
  for (uint32_t r = 0; r < 2; ++r)
    if (ribbons[r] == nullptr && t.effects[kRibbon + r].name[0] != 0) ribbons[r] = spawnRibbonEffect(t.effects[kRibbon + r].name);
  applyBloom();
}

void OilSplatPowerupComponent::applyBloom() { (void)setBloomModifier(kBloomPart, OilSplatTuning::get().bloom); }

void OilSplatPowerupComponent::playEffect(uint32_t effect, const KtMatrix4& frame) {
  ++effectPlays[effect];
  effects[effect].play(false);
  effects[effect].setTransform(OilSplatTuning::get().effects[effect].placed(frame));
}

// The trail effect and both ribbons start at the frame plus their offsets.
void OilSplatPowerupComponent::startTrails(const KtMatrix4& frame) {
  trailing = 1;
  playEffect(kTrail, frame);
  moveTrails(frame);
  for (KtWorldObjectHandle ribbon : ribbons)
    if (RibbonComponent* component = findRibbonComponent(ribbon)) component->startRibbon();
}

void OilSplatPowerupComponent::moveTrails(const KtMatrix4& frame) {
  if (trailing == 0) return;
  const OilSplatTuning& t = OilSplatTuning::get();
  effects[kTrail].setTransform(t.effects[kTrail].placed(frame));
  RaceObjectControl* control = system != nullptr ? system->getObjectControl() : nullptr;
  for (uint32_t r = 0; r < 2; ++r)
    if (control != nullptr && ribbons[r] != nullptr) control->setTransform(ribbons[r], t.effects[kRibbon + r].placed(frame));
}

void OilSplatPowerupComponent::stopTrails() {
  if (trailing == 0) return;
  trailing = 0;
  effects[kTrail].stop(false);
  for (KtWorldObjectHandle ribbon : ribbons)
    if (RibbonComponent* component = findRibbonComponent(ribbon)) component->stopRibbon();
}

// Along the dropped or the lobbed curve over the scale-in; without a curve the bubble grows
// evenly, and without a duration it shows at full size at once.
void OilSplatPowerupComponent::sampleScale(float dt) {
  const OilSplatTuning& t = OilSplatTuning::get();
  if (scaleTime >= t.scaleDuration) {
    if (t.scaleDuration <= 0.0f) scale = 1.0f;
    return;
  }
  scaleTime += dt;
  const float share = scaleTime / t.scaleDuration < 1.0f ? scaleTime / t.scaleDuration : 1.0f;
  const GameValueEntry* graph = thrownForwards != 0 ? t.forwardsScaleGraph : t.scaleGraph;
  const GameValueControlCurve* curve = graph != nullptr ? GameValueCurve::getControlPoints(graph->value) : nullptr;
  scale = curve != nullptr ? GameValueCurve::sample(*curve, share) : share;
}
