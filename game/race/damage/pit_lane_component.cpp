// The pit lane: its marker's colour, the karts driving in, and the pit repair each peer starts.
#include "race/damage/pit_lane_component.h"

#include "base/core/kt_error.h"
#include "base/core/kt_log.h"
#include "framework/analytics_events.h"
#include "framework/gamevalues/game_value.h"
#include "framework/gamevalues/game_value_database.h"
#include "framework/message_system.h"
#include "framework/network/network_messaging.h"
#include "kart/kart.h"
#include "kart/kart_net_messages.h"
#include "physics/components/kt_static_physics_component.h"
#include "progression/entrants/currency_change_log.h"
#include "progression/entrants/entrant.h"
#include "race/objects/kart_overlap_triggers.h"
#include "race/pickups/pickup_component.h"
#include "race/pickups/pickup_net_messages.h"
#include "weapons/spawning/world_object_spawn_system.h"
#include "race/race_system_damage.h"
#include "race/systems/race_system_vfx_spawner.h"
#include "ui/utils/utils_material.h"
#include "weapons/powerups/repair_powerup_component.h"

// Repairs karts for stars in two steps joined by a network message. The lane's update finds local
// karts inside and sends each one's request to every peer, once per visit. startPitRepair then
// handles the request: each peer checks it and shows the effects, and the simulating peer alone
// pays and spawns the repair object. A bit mask of karts that have asked keeps a kart standing in
// the lane from asking again.
KT_DEFINE_TYPE(PitLaneComponent, "PitLaneComponent", &KtGameComponent::s_typeInfo);

namespace {
const char* const kMarker = "pickup_pitmarker";
bool s_costLooked = false;  // until a pit lane looked the cost up it is 1
constexpr const char* kCostKey = "powerups.repair.repairCost";
constexpr int32_t kPitlaneReason = 7;  // the currency report's "Pitlane"

Player* playerOf(const Kart& kart) { return kart.getEntrant() != nullptr ? kart.getEntrant()->player : nullptr; }
} // namespace

// Keeps no value, only the fact that lookups may begin. The flag is shared by all pit lanes and
// stays raised from the first one initialised.
void PitLaneComponent::loadValues() { s_costLooked = true; }

int32_t PitLaneComponent::getRepairCost() {
  // looked up on each ask: a handle kept from one database would dangle once another replaces it
  const GameValueEntry* cost = s_costLooked ? GameValueDatabase::findValue(kCostKey) : nullptr;
  // The cost is 1 both before the first lookup and when the database has no such entry. An entry
  // that exists without a value makes the repair free.
  if (cost == nullptr) return 1;
  return cost->value != nullptr ? GameValueInt::read(cost->value) : 0;
}

KtErrorCode PitLaneComponent::initialise(KtComponentInitContext& ctx, KtComponentAssetResolver& assets) {
  if (KtErrorCode code = KtGameComponent::initialise(ctx, assets)) return code;
  // A missing shape is no error here: the lane still initialises, and update returns early for
  // want of it.
  overlapSource = parent != nullptr ? static_cast<KtStaticPhysicsComponent*>(
                                          KtGameObjectInstance::findComponent(parent, &KtStaticPhysicsComponent::s_typeInfo))
                                    : nullptr;
  loadValues();
  return 0;
}

KtErrorCode PitLaneComponent::activate() {
  if (owner != nullptr && owner->addPitLane(this) != 0) KtLog::warning("GAME", "PitLane: not registered; it will not repair\n");
  model = parent != nullptr ? static_cast<KtModelComponent*>(KtGameObjectInstance::findComponent(parent, &KtModelComponent::s_typeInfo))
                            : nullptr;
  // A negative index stands for a missing model as well as a model without the marker part.
  markerIndex = model != nullptr ? model->findMeshGroup(kMarker) : -1;
  if (markerIndex < 0) return 0;  // without the part the colours are not set
  // The two parameters are looked up separately, so a material that has only one of them still
  // takes the colour.
  const bool rim = Utils::findShaderParamByName(model, kMarker, "m_rimColour", &rimColour);
  const bool effect = Utils::findShaderParamByName(model, kMarker, "m_effectColour", &effectColour);
  const KtVector4 colour = gameValueColourOf("powerups.repair.colour");
  if (rim) Utils::setShaderParam(model, rimColour, colour);
  if (effect) Utils::setShaderParam(model, effectColour, colour);
  return 0;
}

KtErrorCode PitLaneComponent::deactivate() {
  if (owner != nullptr) (void)owner->removePitLane(this);
  return 0;
}

bool PitLaneComponent::mayPit(const Kart& kart) { return !kart.arePickupsBlocked() && !kart.getBottleRocketEffect().active; }

// Runs every frame. With the lane switched off or empty, all asks are forgotten, so a kart still
// inside when it is switched on again asks anew.
void PitLaneComponent::update(float) {
  KartOverlapSet inside;
  if (overlapSource == nullptr || enabled == 0 || !gatherOverlappingKarts(*overlapSource, inside)) {
    askedInside = 0;
    return;
  }
  uint32_t stillInside = 0;
  for (uint32_t i = 0; i < inside.count; ++i) {
    Kart& kart = *inside.karts[i];
    // A kart skipped here does not reach stillInside, so its bit is dropped at the end of the
    // frame. Once it may pit again it asks again, even if it never left the lane.
    if (!kart.isLocal() || isTeleportHidden(kart) || !mayPit(kart)) continue;
    // These events and the counter come before the test for an earlier ask, so they repeat on
    // every frame a kart is inside; they do not count visits.
    postPerkEvent(kart.getEntrant(), 60);
    postPerkEvent(kart.getEntrant(), 61);
    AnalyticsEvents::addSessionCounter(playerOf(kart), 7, 1);
    // Kart 3 gets bit 8. The range check keeps the shift within the 32 bits of the mask.
    const uint32_t bit = kart.getIndex() >= 0 && kart.getIndex() < 32 ? 1u << kart.getIndex() : 0u;
    stillInside |= bit;
    // Staying in the lane asks once: a repair under way, or one asked for (and perhaps refused,
    // the kart short of stars) since the kart drove in, is not asked for again every frame.
    if (kart.getDamage().isRepairing() || (askedInside & bit) != 0) continue;
    // Set only when the kart really asks. One that drives in during a repair has no bit yet, so it
    // asks as soon as that repair ends if it is still inside.
    askedInside |= bit;
    PickupNetMessage message(PickupNetMessage::kPitRepair);
    // Peers find the kart by its net index; the local index serves only the mask and the log.
    message.kartIndex = KartNetMessages::getKartNetIndex(&kart);
    if (!kart.getDamage().pitRefusalLogged || KtLog::frameTraces())
      KtLog::outputArgs("GAME", "Damage: kart %d asks for a pit repair\n", kart.getIndex());
    NetworkMessaging::get().sendToAll(message.header.id, PickupNetMessages::encode(message), PickupNetMessage::kChannel, true);
  }
  // With karts 1 and 3 having asked the mask is 2 + 8 = 10; when kart 3 leaves, stillInside is 2
  // and 10 & 2 leaves only kart 1.
  askedInside &= stillInside;  // a kart that drove out asks again when it comes back
}

void PitLaneComponent::startPitRepair(Kart& kart, bool simulating) {
  // Checked again because the request arrives as a message, and the kart's state may have changed
  // since it was sent.
  if (!mayPit(kart)) return;
  Entrant* entrant = kart.getEntrant();
  const int32_t cost = getRepairCost();
  // A negative cost counts as free. Cast directly, -5 would become a price of 4294967291 stars.
  const uint32_t stars = cost > 0 ? static_cast<uint32_t>(cost) : 0u;
  // A kart without an entrant has no wallet, so it is repaired only when the repair is free.
  const bool affords = entrant != nullptr ? entrant->currencies.canAfford(RaceCurrencyWallet::kStars, stars) : stars == 0;
  if (!affords) {
    if (!kart.getDamage().pitRefusalLogged || KtLog::frameTraces())
      KtLog::outputArgs("GAME", "Damage: kart %d cannot afford a pit repair (%u stars)%s\n", kart.getIndex(), stars,
                        KtLog::frameTraces() ? "" : " (its further asks with --log-frames)");
    kart.getDamage().pitRefusalLogged = true;
    return;
  }
  // Cleared once the kart can pay, so its next refusal is logged again.
  kart.getDamage().pitRefusalLogged = false;
  // A kart that has finished, or whose race is over, is not charged, though it still had to pass
  // the check that it could afford the repair.
  const bool finished = kart.hasFinished() || kart.isRaceOver();
  // only the simulating peer pays and spawns: the others follow through the spawn pools' messages
  if (simulating && !finished && entrant != nullptr) {
    entrant->currencies.requestSpend(RaceCurrencyWallet::kStars, stars, RaceCurrencies::Callback(), true);
    KtLog::outputArgs("GAME", "Damage: kart %d pays %u stars for a pit repair\n", kart.getIndex(), stars);
    GateSupport::logCurrencyChange(entrant, -static_cast<int32_t>(stars), kPitlaneReason);
  }
  AnalyticsEvents::addSessionCounter(playerOf(kart), 6, 1);
  PickupPostRecord record;
  record.kind = 3, record.flag = 1, record.kart = &kart;
  if (MessageSystem* bus = MessageSystem::get()) bus->post(&record, "PICKUP", sizeof(record));
  if (RaceSystemVFXSpawner* vfx = RaceSystemVFXSpawner::get())
    (void)vfx->play(RaceSystemDamage::kPitGateEffect, reinterpret_cast<uintptr_t>(&kart), 1, *kart.getWorldTransform());
  // Everything above is done on each peer; from here on only the peer that simulates the kart goes
  // further.
  if (!simulating) return;
  // The running repair goes before the new one is spawned, so the kart does not end up with two.
  if (kart.getDamage().repairSource != nullptr) RepairPowerupComponent::fromSource(kart.getDamage().repairSource)->despawn(false);
  WorldObjectSpawnSystem* spawns = WorldObjectSpawnSystem::get();
  IManagedObject* spawned = spawns != nullptr ? spawns->spawn(kWOSSRepairPowerup, *kart.getWorldTransform(), false) : nullptr;
  // The pool returns a general managed object, so its type is checked before the cast. The repair
  // must know its kart before it starts.
  if (spawned != nullptr && KtObjectTypeInfo::isA(spawned->getType(), &RepairPowerupComponent::s_typeInfo)) {
    auto* repair = static_cast<RepairPowerupComponent*>(spawned);
    repair->setKart(&kart);
    repair->start(0);
  }
  if (spawned != nullptr) kart.setPowerupEffectActive(true);
  KtLog::outputArgs("GAME", "Damage: kart %d starts a pit repair%s\n", kart.getIndex(), spawned != nullptr ? "" : " (no repair object)");
}
