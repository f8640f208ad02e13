// The pick-up race system: the pick-ups' list and frame, the finish line slot, the pick-up
// effect's eight instances and the pick-ups' network messages.
#include "race/pickups/race_system_pickup.h"

#include "base/core/kt_clock.h"
#include "base/core/kt_log.h"
#include "base/core/memory/kt_memory_system.h"
#include "base/core/memory/kt_pool_new.h"
#include "framework/game_module.h"
#include "framework/gamevalues/game_value.h"
#include "framework/gamevalues/game_value_database.h"
#include "framework/message_system.h"
#include "framework/network/network_messaging.h"
#include "kart/kart.h"
#include "kart/kart_net_messages.h"
#include "progression/entrants/entrant.h"
#include "race/damage/pit_lane_component.h"
#include "race/pickups/pickup_component.h"
#include "race/pickups/pickup_net_messages.h"
#include "track/effects/particle_effect_list.h"
#include "world/kt_game_object_builder_module.h"
#include "world/render/standin/kt_render_proxies.h"

#include <cstring>

// Keeps one list of the live pick-ups, which the frame update walks and which network messages
// search by placement id. Pick-ups enter and leave it through registration and are not owned by
// it. Set-up runs in stages: initialise prepares the effect list and message handlers,
// postInitialise registers the component factories, and activate loads colours and tuning. Effect
// instances are made when a world has loaded and destroyed when the race deactivates, and the race
// events are heard only in between race activation and deactivation.
KT_DEFINE_TYPE(RaceSystemPickup, "PickupSystem", &RaceGameSubsystem::s_typeInfo);

namespace {
// Not an owner: the constructor points it at the newest system, and the destructor clears it only
// if it still points at the one being destroyed.
RaceSystemPickup* g_pickups = nullptr;
// The order matters: the constructor binds index 1 to the restart handler and the others to the
// common one.
const char* const kRaceEvents[6] = {"RACE_FLOW_START", "RACE_FLOW_RESTART", "RACE_FLOW_FINISHED", "RACE_FLOW_QUIT",
                                    "RACE_SYSTEM_POST_SPAWNER_INITIALISE", "RACE_SYSTEM_PRE_SPAWNER_UNINITIALISE"};

// The cast keeps the low 32 bits, so the value wraps after 2^32 ms, about 49.7 days.
uint32_t monotonicMs() { return static_cast<uint32_t>(KtClock::ticks() / 1000000ull); }
} // namespace

RaceSystemPickup::RaceSystemPickup(KtIAllocPool* heap)
    : m_heap(heap != nullptr ? heap : &KtMemorySystem::getDefault()), m_clockMs(&monotonicMs), m_pickups(m_heap) {
  // Callbacks are bound once here; subscribeRace later only adds the delegates to the bus and
  // takes them off.
  for (uint32_t i = 0; i < 6; ++i)
    m_raceEvents[i].callback = i == 1 ? MessageDelegate::Callback::fromMember(this, &RaceSystemPickup::onRaceRestart)
                                      : MessageDelegate::Callback::fromMember(this, &RaceSystemPickup::onRaceOther);
  g_pickups = this;
}

RaceSystemPickup::~RaceSystemPickup() {
  subscribeRace(false);
  registerMessages(false);
  // The instances go back to the effect list, so this has to come before the list is deleted.
  destroyEffects();
  if (m_effects != nullptr) ktPoolDelete(m_heap, m_effects);
  if (m_factoriesRegistered && m_defs != nullptr) PickupFactories::unregisterAll(*m_defs);
  if (g_pickups == this) g_pickups = nullptr;
}

GameSubsystem* RaceSystemPickup::make(KtIAllocPool* heap) { return ktPoolNew<RaceSystemPickup>(heap, heap); }

RaceSystemPickup* RaceSystemPickup::get() { return g_pickups; }

// Points into the component itself, so it is good only as long as that pick-up lives.
const KtVector4* RaceSystemPickup::pickupPosition(uint32_t i) const {
  const PickupComponentBase* pickup = getPickup(i);
  return pickup != nullptr ? &pickup->baseTransform.col[3] : nullptr;
}

KtErrorCode RaceSystemPickup::initialise() {
  if (m_effects == nullptr) m_effects = ktPoolNew<ParticleEffectList>(m_heap, m_heap);
  KT_FAIL_IF(m_effects == nullptr, KtErr::kNoMemory, "Pickups: no room for the effect list");
  m_effects->setContext(nullptr, nullptr, m_channel);
  // no upper bound: the track decides how many pick-ups there are
  if (m_pickups.maxCapacity() == 0) (void)m_pickups.setCapacity(0, KtVector<PickupComponentBase*>::kUnbounded);
  MessageSystem* bus = MessageSystem::get();
  // A hash of 0 means not subscribed, which keeps a second initialise from subscribing twice. A
  // failure is only a warning, but without this event the pick-up effects are not created.
  if (bus != nullptr && m_loadEnd.hash == 0 && bus->subscribe("WORLD_LOAD_END", &m_loadEnd) != 0)
    KtLog::warning("GAME", "Pickups: WORLD_LOAD_END will not be heard\n");
  registerMessages(true);
  return 0;
}

KtErrorCode RaceSystemPickup::postInitialise() {
  if (m_defs == nullptr && owner != nullptr && owner->getKtGameObjectBuilderModule() != nullptr)
    m_defs = owner->getKtGameObjectBuilderModule()->getDefinitions();
  KtErrorCode code = 0;
  if (m_defs != nullptr) {
    code = PickupFactories::registerAll(*m_defs, m_heap, this);
    // Set even when registration failed part-way, so the destructor still unregisters the
    // factories that did get in.
    m_factoriesRegistered = true;
  }
  // The base runs even after a factory failure, and the earlier error is the one returned.
  if (KtErrorCode base = RaceGameSubsystem::postInitialise(); base != 0 && code == 0) code = base;
  return code;
}

void RaceSystemPickup::activate() {
  loadColourSchemes();
  PickupTuning::get().load();
}

KtErrorCode RaceSystemPickup::shutdown() {
  MessageSystem* bus = MessageSystem::get();
  if (m_loadEnd.hash != 0) {
    // Needs the stored hash, which is why that is cleared afterwards.
    if (bus != nullptr) bus->unsubscribe(m_loadEnd.hash, &m_loadEnd);
    m_loadEnd.hash = 0;
  }
  subscribeRace(false);
  registerMessages(false);
  destroyEffects();
  if (m_effects != nullptr) ktPoolDelete(m_heap, m_effects);
  m_effects = nullptr;
  (void)m_pickups.setCapacity(0, KtVector<PickupComponentBase*>::kUnbounded);
  return 0;
}

// Each delegate's hash tells whether it is subscribed, so repeated calls either way do nothing
// more. Switching off without a bus still clears the hashes.
void RaceSystemPickup::subscribeRace(bool on) {
  MessageSystem* bus = MessageSystem::get();
  for (uint32_t i = 0; i < 6; ++i) {
    MessageDelegate& d = m_raceEvents[i];
    if (on && bus != nullptr && d.hash == 0 && bus->subscribe(kRaceEvents[i], &d) != 0)
      KtLog::warning("GAME", "Pickups: %s will not be heard\n", kRaceEvents[i]);
    if (!on && d.hash != 0) {
      if (bus != nullptr) bus->unsubscribe(d.hash, &d);
      d.hash = 0;
    }
  }
}

void RaceSystemPickup::onRaceActivate() {
  KtLog::outputArgs("GAME", "Pickups: the race has %u pick-ups\n", m_pickups.count());
  subscribeRace(true);
  resetColourStates();
  // Equal start times make the first effect of the race take slot 0.
  for (uint32_t& start : m_effectStarts) start = 0;
}

// Nothing here brings the effects back; the next WORLD_LOAD_END does.
void RaceSystemPickup::onRaceDeactivate() {
  destroyEffects();
  subscribeRace(false);
}

KtErrorCode RaceSystemPickup::update(float dt) {
  // Colours advance first because the pick-ups read them during their own update in the same
  // frame.
  updateColours(dt);
  if (m_finishLine != nullptr) m_finishLine->update(dt);
  // a pick-up's update may not add or remove pick-ups; the count is read each turn all the same
  for (uint32_t i = 0; i < m_pickups.count(); ++i) m_pickups[i]->update(dt);
  return 0;
}

KtErrorCode RaceSystemPickup::registerPickup(PickupComponentBase* pickup) {
  KT_FAIL_IF(m_pickups.append(pickup) != 0, KtErr::kNoMemory, "Pickups: no room to register a pick-up");
  return 0;
}

// Stops at the match, as the removal changes the list being walked. When the last pick-up leaves,
// the capacity is set back to 0. An unknown pick-up returns kNotFound without a log line.
KtErrorCode RaceSystemPickup::unregisterPickup(PickupComponentBase* pickup) {
  for (uint32_t i = 0; i < m_pickups.count(); ++i) {
    if (m_pickups[i] != pickup) continue;
    m_pickups.remove(i);
    if (m_pickups.isEmpty()) (void)m_pickups.setCapacity(0, KtVector<PickupComponentBase*>::kUnbounded);
    return 0;
  }
  return KtError::setLast(KtErr::kNotFound);
}

// Should two pick-ups share an id, the one earlier in the list is found and the other cannot be
// reached by a message.
PickupComponentBase* RaceSystemPickup::findPickup(int32_t placementId) const {
  for (uint32_t i = 0; i < m_pickups.count(); ++i)
    if (m_pickups[i]->placementId == placementId) return m_pickups[i];
  return nullptr;
}

void RaceSystemPickup::resetAll() {
  for (uint32_t i = 0; i < m_pickups.count(); ++i) m_pickups[i]->reset();
  if (m_finishLine != nullptr) m_finishLine->reset();
}

void RaceSystemPickup::onLoadEnd(MessageRecord*) {
  // Looked up again at every load; createEffects copes with a missing value by using an empty
  // name.
  m_effectName = GameValueDatabase::findValue("powerup_pickup_workaround.pickup.effect_name");
  createEffects();
}

void RaceSystemPickup::createEffects() {
  // A second load without a race end in between would otherwise overwrite the slots and lose the
  // old instances.
  destroyEffects();
  const char* name = m_effectName != nullptr ? GameValueString::read(m_effectName->value) : nullptr;
  if (m_effects == nullptr) return;
  m_effects->setContext(nullptr, nullptr, m_channel);
  for (ParticleEffectRecord*& slot : effectSlots) {
    slot = m_effects->createEffect(name != nullptr ? name : "", false);  // null without a render channel
    if (slot != nullptr && slot->effect != nullptr) slot->effect->setTransform(KtMatrix4());
  }
}

void RaceSystemPickup::destroyEffects() {
  for (ParticleEffectRecord*& slot : effectSlots) {
    if (slot != nullptr && m_effects != nullptr) (void)m_effects->destroyEffect(slot);
    // Cleared even when the list is gone, so calling this again finds nothing to destroy.
    slot = nullptr;
  }
}

// Reuses the slot that started longest ago, with ties going to the lowest index. From all zeros,
// plays at 500, 600 and 700 ms take slots 0, 1 and 2; once all eight are used, the ninth play cuts
// off slot 0.
uint32_t RaceSystemPickup::playPickupEffect(const KtMatrix4& transform) {
  uint32_t oldest = 0;
  for (uint32_t i = 1; i < kEffectSlots; ++i)
    if (m_effectStarts[i] < m_effectStarts[oldest]) oldest = i;
  // Stamped before the slot is tested, so the slots take turns even when no effect could be
  // created.
  m_effectStarts[oldest] = m_clockMs != nullptr ? m_clockMs() : 0;
  ParticleEffectRecord* slot = effectSlots[oldest];
  if (slot != nullptr && slot->effect != nullptr) {
    slot->effect->setTransform(transform);
    // An effect that has already been used is renewed before it starts again, and it is moved
    // first so that it begins at the new place.
    if (!slot->effect->isFresh()) slot->effect->renew();
    slot->effect->start();
  }
  return oldest;
}

// The handlers must leave the old router before the pointer changes, or they would stay registered
// there. A null network falls back to the process's own on the next registerMessages call.
void RaceSystemPickup::setNetwork(NetworkMessaging* network) {
  const bool registered = m_handlersRegistered;
  registerMessages(false);
  m_network = network;
  if (registered) registerMessages(true);
}

void RaceSystemPickup::registerMessages(bool on) {
  if (m_network == nullptr) m_network = &NetworkMessaging::get();
  NetworkMessageRouter& router = m_network->router();
  if (on && !m_handlersRegistered) {
    (void)router.registerHandler(PickupNetMessage::kCollect, NetworkMessageRouter::Handler::fromMember(this, &RaceSystemPickup::onCollectMessage));
    (void)router.registerHandler(PickupNetMessage::kRelease, NetworkMessageRouter::Handler::fromMember(this, &RaceSystemPickup::onReleaseMessage));
    (void)router.registerHandler(PickupNetMessage::kPitRepair,
                                 NetworkMessageRouter::Handler::fromMember(this, &RaceSystemPickup::onPitRepairMessage));
    m_handlersRegistered = true;
  } else if (!on && m_handlersRegistered) {
    // Counts from 65 to 67, so it relies on the three ids being consecutive.
    for (uint32_t id = PickupNetMessage::kCollect; id <= PickupNetMessage::kPitRepair; ++id) router.unregisterHandler(id);
    m_handlersRegistered = false;
  }
}

namespace {
// The pick-up and kart a message names; false (logged) when either is unknown.
bool resolve(const RaceSystemPickup& system, const PickupNetMessage& message, PickupComponentBase*& pickup, Kart*& kart) {
  // Both are looked up, but when both are unknown only the kart is reported.
  kart = KartNetMessages::getKartByNetIndex(message.kartIndex);
  pickup = system.findPickup(message.placementId);
  if (kart == nullptr) KtLog::warning("GAME", "Pickups: message %u names kart %u, which is not racing\n", message.header.id, message.kartIndex);
  else if (pickup == nullptr) KtLog::warning("GAME", "Pickups: message %u names pick-up %d, which is not placed\n", message.header.id, message.placementId);
  return kart != nullptr && pickup != nullptr;
}
} // namespace

void RaceSystemPickup::onCollectMessage(const NetworkMessage& message) {
  PickupNetMessage decoded;
  if (PickupNetMessages::decode(message, decoded) != 0) return;
  PickupComponentBase* pickup = nullptr;
  Kart* kart = nullptr;
  if (!resolve(*this, decoded, pickup, kart)) return;
  // Other roles skip this test because they receive the host's decision rather than a request. A
  // peerId of 0 stands for this machine, so such a kart accepts only the local peer as sender. Two
  // valid requests for one pick-up are settled by collect, which refuses the second while the
  // first holds it.
  if (netGameRole() == 0) {
    // only the peer that simulates the kart may ask for it
    const uint32_t simulating = kart->getEntrant() != nullptr && kart->getEntrant()->peerId != 0 ? kart->getEntrant()->peerId : m_network->localPeerId();
    if (message.sender != simulating) {
      KtLog::warning("GAME", "Pickups: peer %u asked to collect pick-up %d for kart %u, which peer %u drives; refused\n",
                     message.sender, decoded.placementId, decoded.kartIndex, simulating);
      return;
    }
  }
  (void)pickup->collect(*kart);
}

// Every peer applies the release, but only the host forwards it, with the payload unchanged, so it
// is not passed round in circles. A release the host sent itself is not forwarded here.
void RaceSystemPickup::onReleaseMessage(const NetworkMessage& message) {
  PickupNetMessage decoded;
  if (PickupNetMessages::decode(message, decoded) != 0) return;
  PickupComponentBase* pickup = nullptr;
  Kart* kart = nullptr;
  if (!resolve(*this, decoded, pickup, kart)) return;
  (void)pickup->release(*kart);
  // the host passes it on to the other peers
  if (netGameRole() == 0 && message.sender != m_network->localPeerId())
    m_network->sendToAll(message.id, message.payload, PickupNetMessage::kChannel, false);
}

void RaceSystemPickup::onPitRepairMessage(const NetworkMessage& message) {
  PickupNetMessage decoded;
  if (PickupNetMessages::decode(message, decoded) != 0) return;
  // A pit repair names no pick-up, so the kart is looked up directly instead of through resolve.
  Kart* kart = KartNetMessages::getKartByNetIndex(decoded.kartIndex);
  if (kart == nullptr) {
    KtLog::warning("GAME", "Pickups: pit repair for kart %u, which is not racing\n", decoded.kartIndex);
    return;
  }
  // every peer hears it; only the one that simulates the kart pays and spawns the repair
  const Entrant* entrant = kart->getEntrant();
  // An entrant with peerId 0 or the local id is simulated here; a kart without an entrant falls
  // back on its own local flag.
  const bool simulating = entrant != nullptr ? entrant->peerId == 0 || entrant->peerId == m_network->localPeerId() : kart->isLocal();
  if (!kart->getDamage().pitRefusalLogged || KtLog::frameTraces())
    KtLog::outputArgs("GAME", "Pickups: pit repair for kart %u%s\n", decoded.kartIndex, simulating ? "" : " (simulated elsewhere)");
  PitLaneComponent::startPitRepair(*kart, simulating);
}
