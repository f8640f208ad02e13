// The pit-warning points and triggers: their ids, registration and the trigger's frame.
#include "race/damage/damage_pit_warning.h"

#include "base/core/kt_error.h"
#include "base/core/kt_log.h"
#include "framework/player.h"
#include "kart/kart.h"
#include "physics/components/kt_static_physics_component.h"
#include "progression/entrants/entrant.h"
#include "race/objects/kart_overlap_triggers.h"
#include "race/race_system_damage.h"
#include "world/kt_component_init_context.h"
#include "world/render/kt_render_property_reader.h"

// Raises the pit warning on karts that drive through a trigger volume, provided a point with the
// same warning id exists. Points and triggers register with the damage race system on activation
// and leave it on deactivation. Each frame a trigger gathers the karts inside its physics shape,
// keeps those warned on this machine and asks the owner for the matching point.
KT_DEFINE_TYPE(DamagePitWarningPoint, "DmgPitWarnPnt", &KtGameComponent::s_typeInfo);
KT_DEFINE_TYPE(DamagePitWarningTrigger, "DmgPitWarnTrig", &KtGameComponent::s_typeInfo);

namespace {
// Points and triggers both read their id here, so equal properties match whatever their sign: -1
// becomes 4294967295 on both sides. A missing property gives 0, which is an id like any other.
uint32_t readWarningId(const KtComponentInitContext& ctx) {
  int32_t id = 0;
  return KtRenderPropertyReader::readInt(ctx.sources, "warningId", id) ? static_cast<uint32_t>(id) : 0u;
}
} // namespace

KtErrorCode DamagePitWarningPoint::initialise(KtComponentInitContext& ctx, KtComponentAssetResolver& assets) {
  if (KtErrorCode code = KtGameComponent::initialise(ctx, assets)) return code;
  warningId = readWarningId(ctx);
  return 0;
}

KtErrorCode DamagePitWarningPoint::activate() {
  if (owner != nullptr) (void)owner->addWarningPoint(this);  // a fifth is logged there and never found
  return 0;
}

KtErrorCode DamagePitWarningPoint::deactivate() {
  if (owner != nullptr) (void)owner->removeWarningPoint(this);  // 2 when it was refused
  return 0;
}

const KtMatrix4* DamagePitWarningPoint::getTransform() const { return gameplayObjectTransform(*this); }

KtErrorCode DamagePitWarningTrigger::initialise(KtComponentInitContext& ctx, KtComponentAssetResolver& assets) {
  if (KtErrorCode code = KtGameComponent::initialise(ctx, assets)) return code;
  warningId = readWarningId(ctx);
  // The shape belongs to another component of the same parent object, so it is looked up there;
  // update cannot tell who is inside without it.
  overlapSource = parent != nullptr ? static_cast<KtStaticPhysicsComponent*>(
                                          KtGameObjectInstance::findComponent(parent, &KtStaticPhysicsComponent::s_typeInfo))
                                    : nullptr;
  KT_FAIL_IF(overlapSource == nullptr, KtErr::kFailed, "DmgPitWarnTrig: no StaticPhysics sibling");
  return 0;
}

KtErrorCode DamagePitWarningTrigger::activate() {
  // A refused registration is only logged and activation still succeeds, so the object loads but
  // its warning stays silent.
  if (owner != nullptr && owner->addWarningTrigger(this) != 0)
    KtLog::warning("GAME", "DmgPitWarnTrig: warning %u is not registered and will not be updated\n", warningId);
  return 0;
}

KtErrorCode DamagePitWarningTrigger::deactivate() {
  if (owner != nullptr) (void)owner->removeWarningTrigger(this);
  return 0;
}

bool DamagePitWarningTrigger::warnsKart(const Kart& kart) {
  const Entrant* entrant = kart.getEntrant();
  return entrant != nullptr && entrant->player != nullptr && !entrant->isRemote();
}

// Does nothing without a shape, an owner or a kart inside. The point is compared by address and
// not by position, so a real point counts wherever it stands.
void DamagePitWarningTrigger::update(float) {
  KartOverlapSet inside;
  if (overlapSource == nullptr || owner == nullptr || !gatherOverlappingKarts(*overlapSource, inside)) return;
  for (uint32_t i = 0; i < inside.count; ++i) {
    Kart& kart = *inside.karts[i];
    if (!warnsKart(kart)) continue;
    // the no-point transform is the one shared record: an id without a point finds it
    if (&owner->findWarningPointPosition(warningId) == &RaceSystemDamage::noPointTransform()) continue;
    // Tested before the flag is set, so the line is logged when the warning is first raised and
    // not on every frame the kart stays inside. Nothing here lowers the flag again.
    if (!kart.hasPitWarning()) KtLog::outputArgs("GAME", "Damage: kart %d is warned of the pit (warning %u)\n", kart.getIndex(), warningId);
    kart.setPitWarning(true);
  }
}
