// Shortcut gates: the barrier's rule and passes, the network aspect, the reset locations and the
// manager's frame.
#include "race/objects/shortcut_gates.h"

#include "base/core/kt_error.h"
#include "base/core/kt_log.h"
#include "framework/analytics_events.h"
#include "framework/gamevalues/game_value_database.h"
#include "kart/kart.h"
#include "physics/components/kt_static_body_component.h"
#include "physics/kt_physics_object.h"
#include "progression/entrants/entrant.h"
#include "race/modes/race_mode_support.h"
#include "race/objects/gate_messages.h"
#include "track/track_space.h"
#include "track/track_space_system.h"
#include "world/kt_component_init_context.h"
#include "world/kt_world_object_component.h"
#include "world/render/kt_render_property_reader.h"

// Sells entrants a pass through a barrier, good for the lap it is bought on. A contact is answered
// at once from openMask and noted in touchedMask; the next update() retires old passes, rebuilds
// openMask and then sells a pass to each noted entrant or sends it back. Passes live in the
// entrants and are chained into a list by the gate that sold them, so a gate must release them
// before it goes. Sales and refusals reach the network aspect as events and leave as messages.
// Reset locations sit in one file-wide table, where a gate finds its own by id.
KT_DEFINE_TYPE(ShortcutGateControl, "ShortcutGate", &KartGateControl::s_typeInfo);
KT_DEFINE_TYPE(ShortcutGateNetwork, "ShortcutNetwork", &KtGameComponent::s_typeInfo);
KT_DEFINE_TYPE(ShortcutGateResetLocation, "ShortcutGateRes", &KtGameComponent::s_typeInfo);
KT_DEFINE_TYPE(ShortcutGateManager, "ShortcutGateManager", nullptr);

namespace {
ShortcutGateManager* g_shortcutManager = nullptr;

// The reset locations of every gate: {id, location}, in listing order.
struct ShortcutLocationTable {
  // The two arrays run in parallel: ids[i] belongs to locations[i], and entries from count on are
  // stale and must not be read.
  uint32_t ids[ShortcutGateResetLocation::kMaxLocations] = {};
  ShortcutGateResetLocation* locations[ShortcutGateResetLocation::kMaxLocations] = {};
  uint32_t count = 0;
};
ShortcutLocationTable g_locations;

TrackSpace* shortcutTrackSpace() {
  TrackSpaceSystem* system = TrackSpaceSystem::getInstance();
  return system != nullptr ? system->getTrackSpace(0) : nullptr;
}

// The masks have 32 bits, so a slot outside 0 to 31 cannot be represented. Test this before
// shortcutSlotBit(), where such a shift would be undefined; slot 4 gives 0x10.
bool shortcutValidSlot(const Entrant& entrant) { return entrant.slotIndex >= 0 && entrant.slotIndex < 32; }
uint32_t shortcutSlotBit(const Entrant& entrant) { return 1u << static_cast<uint32_t>(entrant.slotIndex); }
} // namespace

ShortcutGateControl::ShortcutGateControl(ShortcutGateManager* owner) : manager(owner) {
  trackObject.owner = this;
  if (manager == nullptr) return;
  trackObject.manager = &manager->trackOrdered;
  manager->controls.add(this);
}

ShortcutGateControl::~ShortcutGateControl() {
  // Passes are part of the entrants and point back to this gate, so they are released first;
  // otherwise they would keep a pointer to a destroyed gate.
  clearPasses();
  if (manager == nullptr) return;
  if (trackObject.isListed()) manager->trackOrdered.remove(&trackObject);
  // The cursor may point at this control's track object, which is about to be destroyed.
  if (manager->tally.tallyCursor == &trackObject) manager->tally.tallyCursor = nullptr;
  manager->controls.remove(this);
}

// The reset location id is required, though whether a location with that id is listed shows only
// in sendBack(). The network sibling is optional.
KtErrorCode ShortcutGateControl::initialise(KtComponentInitContext& ctx, KtComponentAssetResolver& assets) {
  if (KtErrorCode code = KtGameComponent::initialise(ctx, assets)) return code;
  int32_t id = -1;
  KT_FAIL_IF(!KtRenderPropertyReader::readInt(ctx.sources, "ResetLocationID", id), KtErr::kFailed, "ShortcutGate: no ResetLocationID");
  resetLocationId = static_cast<uint32_t>(id);
  network = parent != nullptr ? static_cast<ShortcutGateNetwork*>(KtGameObjectInstance::findComponent(parent, &ShortcutGateNetwork::s_typeInfo)) : nullptr;
  return 0;
}

KtErrorCode ShortcutGateControl::activate() {
  if (const KtMatrix4* transform = gameplayObjectTransform(*this)) trackObject.worldTransform = *transform;
  if (TrackSpace* space = shortcutTrackSpace()) space->registerStaticObject(&trackObject);
  // contacts with the barrier lead to the gate's object
  auto* body = parent != nullptr ? static_cast<KtStaticBodyComponent*>(KtGameObjectInstance::findComponent(parent, &KtStaticBodyComponent::s_typeInfo)) : nullptr;
  // Each geometry of the body is marked, as a contact can come from any of them. Without a fixed
  // object nothing is marked, so the physics body has to exist before this runs.
  if (KtPhysicsFixedObject* fixed = body != nullptr ? body->getFixedObject() : nullptr)
    for (KtPhysicsGeometry* g = fixed->getFirstGeometry(); g != nullptr; g = g->getNext()) g->userData = reinterpret_cast<uintptr_t>(parent);
  return 0;
}

KtErrorCode ShortcutGateControl::deactivate() {
  // Entrants lose passes bought at this gate when it is deactivated, paid or not used up.
  reset();
  if (TrackSpace* space = shortcutTrackSpace()) space->unregisterStaticObject(&trackObject);
  return 0;
}

void ShortcutGateControl::reset() {
  // State 0 makes the next update() a starting step that does no gate work.
  state = 0;
  timer = 0.0f;
  clearPasses();
}

// Puts the pass at the head of this gate's list in constant time. A pass still held by another
// gate is taken off that list first, which also keeps that gate's count right.
void ShortcutGateControl::linkPass(ShortcutGatePass& pass) {
  if (pass.gate != nullptr) pass.gate->unlinkPass(pass);  // an entrant holds one pass
  pass.prev = nullptr;
  pass.next = passHead;
  if (passHead != nullptr) passHead->prev = &pass;
  passHead = &pass;
  ++passCount;
  pass.gate = this;
}

void ShortcutGateControl::unlinkPass(ShortcutGatePass& pass) {
  // A pass listed elsewhere is left alone; its neighbours and count belong to the other gate.
  if (pass.gate != this) return;
  // No predecessor means that the pass is the head, so the head moves on instead.
  if (pass.prev != nullptr) pass.prev->next = pass.next;
  else passHead = pass.next;
  if (pass.next != nullptr) pass.next->prev = pass.prev;
  pass.next = pass.prev = nullptr;
  pass.gate = nullptr;
  --passCount;
}

// Each unlinkPass() moves the head on, which ends the loop. It needs the pass's gate and links, so
// it has to come before clear().
void ShortcutGateControl::clearPasses() {
  while (passHead != nullptr) {
    ShortcutGatePass& pass = *passHead;
    unlinkPass(pass);
    pass.clear();
  }
}

int32_t ShortcutGateControl::onKartContact(const Kart* kart) {
  const Entrant* entrant = kart != nullptr ? kart->getEntrant() : nullptr;
  // A finished kart gets 1 and is not noted, so it is neither charged nor sent back.
  if (kart != nullptr && kart->hasFinished()) return 1;
  if (entrant == nullptr || !shortcutValidSlot(*entrant)) return 0;
  // Tells a running update() that a contact came in during its scan, so that it keeps the noted
  // bits.
  quiet.store(0);
  touchedMask.fetch_or(shortcutSlotBit(*entrant));
  // The answer is as old as the last update(). An entrant who can pay gets 1 here before having
  // paid; the sale follows in the next update().
  return (openMask & shortcutSlotBit(*entrant)) != 0 ? 1 : 0;
}

// Ages the passes and marks the outdated ones, then removes them in a second walk.
void ShortcutGateControl::updatePasses(float dt) {
  for (ShortcutGatePass* pass = passHead; pass != nullptr; pass = pass->next) {
    pass->timer += dt;
    // A pass bought on lap 2 holds through lap 2 and is marked once the entrant's lap is 3.
    // Otherwise just bit 0 of the flags is cleared: flags of 3 become 2, and bit 1 stays to show
    // that the pass was logged.
    if (pass->entrant != nullptr && pass->entrant->score.lap > pass->lap) pass->state = ShortcutGatePass::kLapped, pass->timer = 0.0f;
    else pass->flags &= static_cast<uint8_t>(~1u);
  }
  for (ShortcutGatePass* pass = passHead; pass != nullptr;) {
    // Read before unlinkPass(), which sets the pass's own links to null.
    ShortcutGatePass* following = pass->next;
    if (pass->state == ShortcutGatePass::kExpired || pass->state == ShortcutGatePass::kLapped) {
      unlinkPass(*pass);
      pass->clear();
    }
    pass = following;
  }
}

void ShortcutGateControl::update(float dt) {
  timer += dt;
  if (state == 0) {
    state = 1, timer = 0.0f;
    return;
  }
  // Comes before the mask is built, so a pass that ended with the lap no longer counts as paid.
  updatePasses(dt);
  uint32_t mask = 0;
  for (EntrantIterator it = EntrantIterator::begin(); Entrant* entrant = it.get(); it.next()) {
    if (!shortcutValidSlot(*entrant)) continue;
    // Paid entrants and those with the price in hand get a bit. The pass's gate is not compared,
    // so a pass paid at one gate opens the others too while it lasts.
    const uint32_t state = entrant->shortcutPass.state;
    if (state == ShortcutGatePass::kPaid || (state == ShortcutGatePass::kNone && network != nullptr && network->canAfford(entrant)))
      mask |= shortcutSlotBit(*entrant);
  }
  // Stored in one step once complete, so a contact does not read a half-built mask.
  openMask = mask;
  // a contact between here and the clear below keeps its bit for the next update
  quiet.store(1);
  const uint32_t touched = touchedMask.load();
  for (EntrantIterator it = EntrantIterator::begin(); Entrant* entrant = it.get(); it.next()) {
    // An entrant is handled once per update, however many contacts it had since the last.
    if (!shortcutValidSlot(*entrant) || (touched & shortcutSlotBit(*entrant)) == 0) continue;
    if (ShortcutGatePass& pass = entrant->shortcutPass; pass.state == ShortcutGatePass::kPaid) {
      // one line a pass: the first update it drives through on it
      if ((pass.flags & 2u) == 0)
        KtLog::outputArgs("GAME", "ShortcutGate %u: entrant %d passes on its pass of lap %u\n", network != nullptr ? network->objectIndex : 0xFFFFu,
                          entrant->slotIndex, pass.lap);
      // Bit 0 marks use in this update and is cleared by the next updatePasses(); bit 1 stays and
      // keeps the log to one line a pass.
      pass.flags |= 3u;
    } else if (entrant->shortcutPass.state == ShortcutGatePass::kNone) attemptPurchase(*entrant);
  }
  // Clears just the bits handled above. With touched at 0x05 and no new contact the mask drops to
  // 0; if slot 1 touches meanwhile, quiet is 0, nothing is cleared, and the next update sees 0x07.
  if (quiet.load() == 1) touchedMask.fetch_and(~touched);
}

// Ends in one of two ways: the entrant holds a paid pass of this gate, or it is asked to go back
// to the reset location.
void ShortcutGateControl::attemptPurchase(Entrant& entrant) {
  const int32_t price = network != nullptr ? network->getPrice(&entrant) : 0;
  const uint32_t index = network != nullptr ? network->objectIndex : 0xFFFFu;
  // Challenges sell no passes: the entrant is sent back with neither a refusal event nor a
  // message.
  if (GateSupport::isChallenge()) return sendBack(entrant);
  if (entrant.currencies.canAfford(RaceCurrencyWallet::kStars, static_cast<uint32_t>(price > 0 ? price : 0))) {
    // An entrant whose score is final gets the pass without being charged.
    if (entrant.score.finished == 0) {
      // The callback is empty, so the pass does not wait for the wallet: the canAfford() test
      // above decides the sale. The purchase gates, by contrast, wait for the answer.
      entrant.currencies.requestSpend(RaceCurrencyWallet::kStars, static_cast<uint32_t>(price > 0 ? price : 0), RaceCurrencies::Callback(), true);
      GateSupport::logCurrencyChange(&entrant, -price, 6);
      if (entrant.player != nullptr) AnalyticsBridge::logVirtualCurrencyPurchase("ShortcutGate", 1, price, GateSupport::kAnalyticsCoins);
    }
    ShortcutGatePass& pass = entrant.shortcutPass;
    linkPass(pass);
    // The lap stored here is what updatePasses() compares against to end the pass.
    pass.state = ShortcutGatePass::kPaid, pass.timer = 0.0f, pass.lap = entrant.score.lap;
    KtLog::outputArgs("GAME", "ShortcutGate %u: pass sold to entrant %d on lap %d for %d\n", index, entrant.slotIndex, pass.lap, price);
    onPurchased.raise(&entrant);
    postPerkEvent(&entrant, 43);
    postPerkEvent(&entrant, 50);
    if (const uint32_t refunded = GateSupport::refund(entrant, price, "refund.chance_shortcut_gate", "refund.amount_shortcut_gate"))
      KtLog::outputArgs("GAME", "ShortcutGate %u: refunded %u to entrant %d\n", index, refunded, entrant.slotIndex);
    return;
  }
  KtLog::outputArgs("GAME", "ShortcutGate %u: rejected entrant %d (price %d)\n", index, entrant.slotIndex, price);
  onRejected.raise(&entrant);
  // The message goes to the refused entrant before it is moved; the refusal in a challenge above
  // shows none.
  RaceModeSupport::postOnScreenMessage(&entrant, 30, 1, nullptr, -1);
  sendBack(entrant);
}

// Looked up on each refusal, so a location activated after the gate is found too. If none is
// listed, it has no transform or the entrant has no kart, nothing is moved.
void ShortcutGateControl::sendBack(Entrant& entrant) {
  const ShortcutGateResetLocation* location = ShortcutGateResetLocation::find(resetLocationId);
  const KtMatrix4* transform = location != nullptr ? gameplayObjectTransform(*location) : nullptr;
  if (transform == nullptr || entrant.kart == nullptr) return;
  entrant.kart->getProgress().requestResetAt(*transform);
}

ShortcutGateNetwork::ShortcutGateNetwork(ShortcutGateManager* owner) : manager(owner) {
  purchasedListener.delegate = GameplayListener<Entrant*>::Callback::fromMember(this, &ShortcutGateNetwork::onControlPurchased);
  rejectedListener.delegate = GameplayListener<Entrant*>::Callback::fromMember(this, &ShortcutGateNetwork::onControlRejected);
  if (manager != nullptr) manager->networks.add(this);
}

ShortcutGateNetwork::~ShortcutGateNetwork() {
  if (manager != nullptr) manager->networks.remove(this);
}

// The -1 default and a stored -1 both fail, so objectIndex holds a real id once this succeeds;
// messages and findNetwork() depend on it.
KtErrorCode ShortcutGateNetwork::initialise(KtComponentInitContext& ctx, KtComponentAssetResolver& assets) {
  if (KtErrorCode code = KtGameComponent::initialise(ctx, assets)) return code;
  int32_t id = -1;
  KT_FAIL_IF(!KtRenderPropertyReader::readInt(ctx.sources, "WOPSUniqueId", id) || id == -1, KtErr::kBadNumber,
             "ShortcutNetwork: no WOPSUniqueId");
  objectIndex = static_cast<uint32_t>(id);
  control = parent != nullptr ? static_cast<ShortcutGateControl*>(KtGameObjectInstance::findComponent(parent, &ShortcutGateControl::s_typeInfo)) : nullptr;
  return 0;
}

// Only the control's events are linked: contacts reach the control directly and need no trigger
// here.
KtErrorCode ShortcutGateNetwork::activate() {
  if (control != nullptr) {
    control->onPurchased.link(&purchasedListener);
    control->onRejected.link(&rejectedListener);
  }
  return 0;
}

KtErrorCode ShortcutGateNetwork::deactivate() {
  if (control != nullptr) {
    control->onPurchased.unlink(&purchasedListener);
    control->onRejected.unlink(&rejectedListener);
  }
  return 0;
}

// One price list serves all shortcut gates. The entrant affects the result only by being absent or
// without a kart, which gives 0.
int32_t ShortcutGateNetwork::getPrice(const Entrant* entrant) const {
  if (entrant == nullptr || entrant->kart == nullptr) return 0;
  return GateSupport::priceAt(manager != nullptr ? manager->prices : nullptr, GateSupport::priceIndex(), "ShortcutGate");
}

uint32_t ShortcutGateNetwork::getPriceIndexSlot(const Entrant* entrant) const { return GateSupport::priceIndexSlot(getPrice(entrant)); }

// Unlike the purchase gate's test, this does not look at whether the entrant has finished. A
// negative price is asked as 0 instead of wrapping to a huge unsigned one.
bool ShortcutGateNetwork::canAfford(const Entrant* entrant) const {
  if (entrant == nullptr) return false;
  const int32_t price = getPrice(entrant);
  return entrant->currencies.canAfford(RaceCurrencyWallet::kStars, static_cast<uint32_t>(price > 0 ? price : 0));
}

void ShortcutGateNetwork::onControlPurchased(Entrant* entrant) {
  // The entrant is not tested because the control raises this event with the buyer itself. A
  // negative lap goes out as 0.
  const int32_t lap = entrant->score.lap;
  GateMessages::sendShortcutSold(objectIndex, GateSupport::kartIndexOf(entrant), lap > 0 ? static_cast<uint32_t>(lap) : 0);
}

void ShortcutGateNetwork::onControlRejected(Entrant* entrant) { GateMessages::sendShortcutRefused(objectIndex, GateSupport::kartIndexOf(entrant)); }

// Counts the sale and tells the listeners; the pass itself was already given by the control. A
// null entrant still counts in the tally.
void ShortcutGateNetwork::applySold(Entrant* entrant, uint32_t lap) {
  tally.addSale(lap);
  onBought.raise(GateEntrantLap{entrant, lap});
  GateSupport::postPurchase("SHORTCUTGATEPURCHASED", entrant);
  if (entrant != nullptr) AnalyticsEvents::addSessionCounter(entrant->player, 8, 1);
}

void ShortcutGateNetwork::applyRefused(Entrant* entrant) { onRefused.raise(entrant); }

ShortcutGateResetLocation::ShortcutGateResetLocation(ShortcutGateManager* owner) : manager(owner) {}

// Takes the location out of the table so that find() cannot return a destroyed one. After an
// earlier deactivate() the search finds nothing and changes nothing.
ShortcutGateResetLocation::~ShortcutGateResetLocation() { (void)deactivate(); }

KtErrorCode ShortcutGateResetLocation::initialise(KtComponentInitContext& ctx, KtComponentAssetResolver& assets) {
  if (KtErrorCode code = KtGameComponent::initialise(ctx, assets)) return code;
  int32_t value = -1;
  KT_FAIL_IF(!KtRenderPropertyReader::readInt(ctx.sources, "ID", value), KtErr::kFailed, "ShortcutGateRes: no ID");
  id = static_cast<uint32_t>(value);
  return 0;
}

// Each outcome returns 0, so a location that could not be listed does not fail its object. For a
// duplicate id the first one listed wins; activating the same location twice is silent.
KtErrorCode ShortcutGateResetLocation::activate() {
  for (uint32_t i = 0; i < g_locations.count; ++i)
    if (g_locations.ids[i] == id) {
      if (g_locations.locations[i] != this) KtLog::warning("GAME", "ShortcutGateRes: id %u is listed already; not listed\n", id);
      return 0;
    }
  if (g_locations.count == kMaxLocations) {
    KtLog::warning("GAME", "ShortcutGateRes: %u locations are listed; id %u is not\n", kMaxLocations, id);
    return 0;
  }
  g_locations.ids[g_locations.count] = id;
  g_locations.locations[g_locations.count++] = this;
  return 0;
}

// Closes the gap so that entries stay dense and in listing order: removing 3 from ids 7, 3, 9
// leaves 7, 9 and a count of 2. A duplicate turned away earlier does not move up by itself.
KtErrorCode ShortcutGateResetLocation::deactivate() {
  for (uint32_t i = 0; i < g_locations.count; ++i) {
    if (g_locations.locations[i] != this) continue;
    for (uint32_t j = i + 1; j < g_locations.count; ++j) {
      g_locations.ids[j - 1] = g_locations.ids[j];
      g_locations.locations[j - 1] = g_locations.locations[j];
    }
    --g_locations.count;
    break;
  }
  return 0;
}

// Null when no active location has the id; sendBack() then leaves the kart where it is.
ShortcutGateResetLocation* ShortcutGateResetLocation::find(uint32_t id) {
  for (uint32_t i = 0; i < g_locations.count; ++i)
    if (g_locations.ids[i] == id) return g_locations.locations[i];
  return nullptr;
}

uint32_t ShortcutGateResetLocation::listedCount() { return g_locations.count; }

ShortcutGateManager::ShortcutGateManager() {
  controlFactory.manager = networkFactory.manager = visualFactory.manager = audibleFactory.manager = resetLocationFactory.manager = this;
  g_shortcutManager = this;
}

ShortcutGateManager::~ShortcutGateManager() {
  // Another manager may have taken the pointer since, and it must keep it.
  if (g_shortcutManager == this) g_shortcutManager = nullptr;
}

ShortcutGateManager* ShortcutGateManager::get() { return g_shortcutManager; }

void ShortcutGateManager::activate() {
  // The entry is looked up once and its pointer kept, so getPrice() needs no search by key.
  prices = GameValueDatabase::findValue("gates.shortcut.prices");
  loaded |= 1;
}

ShortcutGateNetwork* ShortcutGateManager::findNetwork(uint32_t objectIndex) const {
  for (ShortcutGateNetwork* network = networks.head(); network != nullptr; network = networks.next(network))
    if (network->objectIndex == objectIndex) return network;
  return nullptr;
}

namespace {
// The owner is the control, as set in its constructor; without a network aspect the gate has no
// tally to give.
GateTally* shortcutTallyOf(RaceTrackObject* object) {
  ShortcutGateNetwork* network = static_cast<ShortcutGateControl*>(object->owner)->network;
  return network != nullptr ? &network->tally : nullptr;
}
} // namespace

void ShortcutGateManager::update(float dt) {
  tally.tallyTimer += dt;
  if (tally.tallyState == GateTallyState::kStart) {
    // Until a gate is listed in track order the manager stays at the start, and gates and visuals
    // wait with it; even the update that leaves this state does no more.
    if (trackOrdered.count() != 0) tally.tallyState = GateTallyState::kWatching, tally.tallyTimer = 0.0f;
    return;
  }
  if (const uint32_t lap = tally.lapToAnnounce()) GateMessages::sendShortcutLap(lap);
  if (tally.tallyState == GateTallyState::kAdvancing) GateSupport::advanceTallies(tally, trackOrdered, &shortcutTallyOf);
  // a gate that no route passes is not listed and never runs
  for (RaceTrackObject* at = trackOrdered.head(); at != nullptr;) {
    // Taken before the update, so the walk goes on even if the gate leaves the list during it.
    RaceTrackObject* following = at->nextInList();
    static_cast<ShortcutGateControl*>(at->owner)->update(dt);
    at = following;
  }
  visuals.forEach([](ShortcutGateVisual* visual) { visual->update(); });
}

// Resetting the controls also takes back all passes they sold; of the network aspects only the
// sale tallies need clearing, as they hold no open state.
void ShortcutGateManager::reset() {
  controls.forEach([](ShortcutGateControl* control) { control->reset(); });
  networks.forEach([](ShortcutGateNetwork* network) { network->tally.clear(); });
  tally.reset();
}
