// Purchase gates: the authority's control, the network aspect and the manager's frame.
#include "race/objects/purchase_gates.h"

#include "base/core/kt_error.h"
#include "base/core/kt_log.h"
#include "framework/analytics_events.h"
#include "framework/game_clock.h"
#include "framework/gamevalues/game_value.h"
#include "framework/gamevalues/game_value_database.h"
#include "framework/network/network_messaging.h"
#include "kart/kart.h"
#include "kart/kart_net_messages.h"
#include "progression/entrants/entrant.h"
#include "race/first_event_tutorial.h"
#include "race/flow/race_manager.h"
#include "race/objects/gate_messages.h"
#include "race/objects/kart_overlap_triggers.h"
#include "race/objects/teleport_exits.h"
#include "track/track_space.h"
#include "track/track_space_system.h"
#include "weapons/powerups/powerup_manager.h"
#include "world/kt_component_init_context.h"
#include "world/kt_world_object_component.h"
#include "world/render/kt_render_property_reader.h"

// Runs the sale of a power-up at a gate as a loop between two aspects. A local kart's overlap
// makes the network aspect send an entry; where that is applied to an open gate, the control
// charges the entrant and waits for the wallet's answer. The control's events go back to the
// network aspect as open, sold or refused messages, and the apply functions change the gate's
// visible state. The control's update() alone brings a gate to Ready, and the manager calls it
// just on the authority, so elsewhere the controls stay idle. Siblings are found in initialise()
// and listeners linked in activate(), so that order matters.
KT_DEFINE_TYPE(PurchaseGateControl, "PurchaseControl", &KtGameComponent::s_typeInfo);
KT_DEFINE_TYPE(PurchaseGateNetwork, "PurchaseNetwork", &KtGameComponent::s_typeInfo);
KT_DEFINE_TYPE(PurchaseGateManager, "PurchaseGateManager", nullptr);

namespace {
PurchaseGateManager* g_purchaseManager = nullptr;

// Looks up another component on the same object by T's type info, which is what makes the downcast
// valid. Null when the component has no parent or no such sibling, so callers test the result.
template <class T>
T* purchaseSibling(const KtGameComponent& component) {
  return component.parent != nullptr ? static_cast<T*>(KtGameObjectInstance::findComponent(component.parent, &T::s_typeInfo)) : nullptr;
}

TrackSpace* purchaseTrackSpace() {
  TrackSpaceSystem* system = TrackSpaceSystem::getInstance();
  return system != nullptr ? system->getTrackSpace(0) : nullptr;
}

const GameValueEntry* purchaseEntry(const char* key) { return GameValueDatabase::findValue(key); }

// A missing key reads as false, so a kind without its flag in the database is not offered.
bool purchaseFlag(const char* key) {
  const GameValueEntry* entry = purchaseEntry(key);
  return entry != nullptr && GameValueBool::read(entry->value);
}

// The perk events of a sale by the kind sold: 46 bottle rocket, 45 wet weather, 47 Tailwind, 48 teleport.
int32_t soldKindEvent(uint32_t kind) {
  // 0 stands for no event; applySold() tests for it before posting.
  switch (kind) {
  case kGateBottleRocket: return 46;
  case kGateWetWeather: return 45;
  case kGateTailwind: return 47;
  case kGateTeleport: return 48;
  default: return 0;
  }
}
} // namespace

// The key tables are indexed by PurchaseGateKind, so their order must follow that enum: kind 3 is
// Tailwind and reads the third named key of both.
void PurchaseGateValues::load() {
  const char* const priceKeys[5] = {nullptr, "gates.purchase.bottle_prices", "gates.purchase.weather_prices",
                                    "gates.purchase.tailwind_prices", "gates.purchase.teleport_prices"};
  const char* const enabledKeys[5] = {nullptr, "gates.purchase.bottle_enabled", "gates.purchase.weather_enabled",
                                      "gates.purchase.tailwind_enabled", "gates.purchase.teleport_enabled"};
  // Starts at 1 because the keys of kGateNone are null; prices[0] stays null and enabled[0] false.
  for (uint32_t kind = 1; kind < 5; ++kind) {
    prices[kind] = purchaseEntry(priceKeys[kind]);
    enabled[kind] = purchaseFlag(enabledKeys[kind]);
  }
  const GameValueEntry* cooldown = purchaseEntry("gates.purchase.cooldownTimer");
  // With no entry the cooldown is 0, and the gate reopens on the first cooling update that has a
  // positive dt.
  cooldownTimer = cooldown != nullptr ? GameValueFloat::readNumber(cooldown->value) : 0.0f;
}

// The delegate is bound here but linked in activate(). A null owner is allowed: the control then
// joins no list, and later uses of manager test for it.
PurchaseGateControl::PurchaseGateControl(PurchaseGateManager* owner) : manager(owner) {
  kartEnteredListener.delegate = GameplayListener<GateKartLap>::Callback::fromMember(this, &PurchaseGateControl::onKartEntered);
  trackObject.owner = this;
  if (manager == nullptr) return;
  trackObject.manager = &manager->trackOrdered;
  manager->controls.add(this);
}

PurchaseGateControl::~PurchaseGateControl() {
  // an open spend would answer a destroyed gate
  if (state == kGateCharging && buyer != nullptr) buyer->currencies.forgetCallbacksOf(this);
  if (manager == nullptr) return;
  if (trackObject.isListed()) manager->trackOrdered.remove(&trackObject);
  // The tally cursor points into this control, so it must not outlive it; advancing the tallies
  // would otherwise start from freed memory.
  if (manager->tally.tallyCursor == &trackObject) manager->tally.tallyCursor = nullptr;
  manager->controls.remove(this);
}

// Either sibling may stay null, so later code tests both. Without a network aspect the control
// hears no entries, and its log lines show index 65535.
KtErrorCode PurchaseGateControl::initialise(KtComponentInitContext& ctx, KtComponentAssetResolver& assets) {
  if (KtErrorCode code = KtGameComponent::initialise(ctx, assets)) return code;
  network = purchaseSibling<PurchaseGateNetwork>(*this);
  teleportLink = purchaseSibling<TeleportExitLink>(*this);
  return 0;
}

// Power-ups without a case, kNoPowerup among them, give kGateNone, which has no price list.
uint32_t PurchaseGateControl::gateKindOf(int32_t powerupKind) {
  switch (powerupKind) {
  case kBottleRocket: return kGateBottleRocket;
  case kWetWeather: return kGateWetWeather;
  case kTailwind: return kGateTailwind;
  case kTeleport: return kGateTeleport;
  default: return kGateNone;
  }
}

KtErrorCode PurchaseGateControl::activate() {
  if (network != nullptr) network->kartEntered.link(&kartEnteredListener);
  // Copied before registration so the track space receives the object with its position set. The
  // copy is made just here; the computer drivers' view of the gate reads the same matrix.
  if (const KtMatrix4* transform = gameplayObjectTransform(*this)) trackObject.worldTransform = *transform;
  if (TrackSpace* space = purchaseTrackSpace()) space->registerStaticObject(&trackObject);
  // rolled again at every activation; a race reset keeps it
  const PurchaseGateValues* v = manager != nullptr ? &manager->values : nullptr;
  PowerupManager* powerups = PowerupManager::get();
  // Teleport is offered to the roll only when the gate has a teleport link, since the sale needs
  // an exit to name. Without a power-up manager or gate manager the gate has nothing to sell.
  powerupKind = powerups != nullptr && v != nullptr
                    ? powerups->rollPurchasablePowerup(v->enabled[1], v->enabled[2], v->enabled[3], v->enabled[4] && teleportLink != nullptr)
                    : kNoPowerup;
  gateKind = gateKindOf(powerupKind);
  return 0;
}

KtErrorCode PurchaseGateControl::deactivate() {
  if (network != nullptr) network->kartEntered.unlink(&kartEnteredListener);
  if (TrackSpace* space = purchaseTrackSpace()) space->unregisterStaticObject(&trackObject);
  return 0;
}

// Clearing the buyer makes the next opening event carry a null entrant, while one after a cooldown
// carries the last buyer. A spend still open is not cancelled here; its answer is ignored because
// the state is no longer Charging.
void PurchaseGateControl::reset() {
  buyer = nullptr;
  state = kGateReset;
  timer = 0.0f;
}

// The timer counts the time in the current state, so each change sets it to 0. Ready and Charging
// have no case: a kart's entry ends the first, the wallet's answer the second.
void PurchaseGateControl::update(float dt) {
  timer += dt;
  switch (state) {
  case kGateReset:
    state = kGateOpening, timer = 0.0f;
    // Raised on the way into Opening, one update before Ready, so the open message is sent before
    // the gate can take an entry.
    onReset.raise(GateKindEntrant{gateKind, buyer});
    break;
  case kGateOpening: state = kGateReady, timer = 0.0f; break;
  case kGateSold: state = kGateCooldown, timer = 0.0f; break;
  case kGateCooldown:
    // The comparison is strict. With a cooldown of 1.0 and dt 0.25, the fourth update reaches 1.0
    // and stays; the fifth reaches 1.25 and reopens the gate, and the sixth makes it Ready.
    if (timer > (manager != nullptr ? manager->values.cooldownTimer : 0.0f)) {
      state = kGateOpening, timer = 0.0f;
      onReset.raise(GateKindEntrant{gateKind, buyer});
    }
    break;
  default: break;
  }
}

// One sale runs at a time: an entry that comes while the gate is charging, sold or cooling down is
// dropped without a refusal.
void PurchaseGateControl::onKartEntered(GateKartLap entry) {
  Entrant* entrant = entry.kart != nullptr ? entry.kart->getEntrant() : nullptr;
  if (state != kGateReady || entrant == nullptr) return;
  buyer = entrant;
  buyerLap = entry.lap;
  // The price is fixed for the whole sale here, so the charge, the reports and the refund use the
  // same number even if getPrice() changes before the answer comes.
  price = network != nullptr ? network->getPrice() : 0;
  state = kGateCharging, timer = 0.0f;
  // An entrant whose score is final is refused before any spend is requested, and the gate is at
  // once Ready for the next kart.
  if (buyer->score.finished != 0) {
    state = kGateReady;
    KtLog::outputArgs("GAME", "PurchaseGate %u: rejected entrant %d (its score is final)\n", network != nullptr ? network->objectIndex : 0xFFFFu,
                      buyer->slotIndex);
    onRejected.raise(buyer);
    return;
  }
  // The state is already Charging at this point, so an answer given during the call is accepted
  // too. The callback holds this control, which is why the destructor withdraws it while a charge
  // is open.
  buyer->currencies.requestSpend(RaceCurrencyWallet::kStars, static_cast<uint32_t>(price),
                                 RaceCurrencies::Callback::fromMember(this, &PurchaseGateControl::onSpendResult), true);
}

void PurchaseGateControl::onSpendResult(uint32_t success) {
  if (state != kGateCharging) return;  // the race was reset while the request was open
  if (success == 0) {
    state = kGateReady;
    // a kart short of stars is refused each lap: its first refusal in the plain log
    const int32_t slot = buyer != nullptr ? buyer->slotIndex : -1;
    // Slot 3 gives bit 8; once that is in refusalsLogged, its later refusals are logged only with
    // frame traces on. A slot outside 0 to 31 has no bit, as the shift would be undefined, and is
    // logged each time. reset() leaves the mask alone.
    const uint32_t bit = slot >= 0 && slot < 32 ? 1u << slot : 0u;
    if (KtLog::frameTraces() || bit == 0 || (refusalsLogged & bit) == 0)
      KtLog::outputArgs("GAME", "PurchaseGate %u: rejected entrant %d (price %d)%s\n", network != nullptr ? network->objectIndex : 0xFFFFu,
                        slot, price, KtLog::frameTraces() ? "" : " (its further refusals with --log-frames)");
    refusalsLogged |= bit;
    onRejected.raise(buyer);
    return;
  }
  // reported once paid: a refused spend bought nothing
  GateSupport::logCurrencyChange(buyer, -price, 5);
  // Entrants without a player have no one to report the purchase for.
  if (buyer->player != nullptr) AnalyticsBridge::logVirtualCurrencyPurchase("PurchaseGate", 1, price, GateSupport::kAnalyticsCoins);
  sell();
}

// Runs after the stars are spent. A gate that rolled nothing still completes the sale, with refund
// and event, but dispatches no power-up.
void PurchaseGateControl::sell() {
  state = kGateSold, timer = 0.0f;
  const uint32_t index = network != nullptr ? network->objectIndex : 0xFFFFu;
  const char* kind = powerupKind != kNoPowerup ? PowerupKinds::getName(powerupKind) : nullptr;
  KtLog::outputArgs("GAME", "PurchaseGate %u: sold %s to entrant %d on lap %u for %d\n", index, kind != nullptr ? kind : "nothing",
                    buyer->slotIndex, buyerLap, price);
  PowerupManager* powerups = PowerupManager::get();
  if (powerupKind != kNoPowerup && buyer->kart != nullptr && powerups != nullptr) {
    WeaponLaunchRecord record = WeaponLaunchRecord::build(*buyer->kart, powerupKind, static_cast<float>(GameClock::getRealTime()));
    // The launch record carries the exit's object index for a teleport; 0xffff says that the gate
    // has no exit.
    if (powerupKind == kTeleport) {
      const TeleportExitControl* exit = teleportLink != nullptr ? teleportLink->getExit() : nullptr;
      record.netTag = exit != nullptr ? exit->objectIndex : 0xffffu;
    }
    powerups->dispatchHit(record);
  }
  if (const uint32_t refunded = GateSupport::refund(*buyer, price, "refund.chance_purchase_gate", "refund.amount_purchase_gate"))
    KtLog::outputArgs("GAME", "PurchaseGate %u: refunded %u to entrant %d\n", index, refunded, buyer->slotIndex);
  // Raised last, with buyer still set; the network aspect turns it into the sold message.
  onPurchased.raise(GateEntrantLap{buyer, buyerLap});
}

PurchaseGateNetwork::PurchaseGateNetwork(PurchaseGateManager* owner) : manager(owner) {
  enterListener.delegate = GameplayListener<Kart*>::Callback::fromMember(this, &PurchaseGateNetwork::onEnter);
  resetListener.delegate = GameplayListener<GateKindEntrant>::Callback::fromMember(this, &PurchaseGateNetwork::onControlReset);
  purchasedListener.delegate = GameplayListener<GateEntrantLap>::Callback::fromMember(this, &PurchaseGateNetwork::onControlPurchased);
  rejectedListener.delegate = GameplayListener<Entrant*>::Callback::fromMember(this, &PurchaseGateNetwork::onControlRejected);
  if (manager != nullptr) manager->networks.add(this);
}

PurchaseGateNetwork::~PurchaseGateNetwork() {
  if (manager != nullptr) manager->networks.remove(this);
}

// A missing or non-integer id and a stored -1 all fail. The id must be the same on each peer,
// because the messages name the gate by it and findNetwork() matches it.
KtErrorCode PurchaseGateNetwork::initialise(KtComponentInitContext& ctx, KtComponentAssetResolver& assets) {
  if (KtErrorCode code = KtGameComponent::initialise(ctx, assets)) return code;
  int32_t id = -1;
  KT_FAIL_IF(!KtRenderPropertyReader::readInt(ctx.sources, "WOPSUniqueId", id) || id == -1, KtErr::kBadNumber,
             "PurchaseNetwork: no WOPSUniqueId");
  objectIndex = static_cast<uint32_t>(id);
  trigger = purchaseSibling<StaticVsKartCollisionComponent>(*this);
  control = purchaseSibling<PurchaseGateControl>(*this);
  return 0;
}

// Links the control's events to this aspect; the opposite direction, kartEntered, is linked by the
// control's own activate(). deactivate() must undo the same four links.
KtErrorCode PurchaseGateNetwork::activate() {
  if (trigger != nullptr) trigger->addListener(KartOverlapTrigger::kEnter, &enterListener);
  if (control != nullptr) {
    control->onReset.link(&resetListener);
    control->onPurchased.link(&purchasedListener);
    control->onRejected.link(&rejectedListener);
  }
  return 0;
}

KtErrorCode PurchaseGateNetwork::deactivate() {
  if (trigger != nullptr) trigger->removeListener(KartOverlapTrigger::kEnter, &enterListener);
  if (control != nullptr) {
    control->onReset.unlink(&resetListener);
    control->onPurchased.unlink(&purchasedListener);
    control->onRejected.unlink(&rejectedListener);
  }
  return 0;
}

// Prices what the gate has open now, so after a sale, when the kind is kGateNone, the list is
// null. The kind arrives by message unchecked, hence the bound of 5 before indexing.
int32_t PurchaseGateNetwork::getPrice() const {
  const GameValueEntry* list = manager != nullptr && gateKind < 5 ? manager->values.prices[gateKind] : nullptr;
  return GateSupport::priceAt(list, GateSupport::priceIndex(), "PurchaseGate");
}

uint32_t PurchaseGateNetwork::getPriceIndexSlot() const { return GateSupport::priceIndexSlot(getPrice()); }

// Either sign of a finished race rules the entrant out. An entrant without a kart is asked about a
// price of 0.
bool PurchaseGateNetwork::canAfford(const Entrant* entrant) const {
  if (entrant == nullptr || entrant->score.finished != 0 || (entrant->kart != nullptr && entrant->kart->hasFinished())) return false;
  const int32_t price = entrant->kart != nullptr ? getPrice() : 0;
  // Clamped before the cast: a price of -1 would otherwise become 4294967295.
  return entrant->currencies.canAfford(RaceCurrencyWallet::kStars, static_cast<uint32_t>(price > 0 ? price : 0));
}

// Each peer hears overlaps for the karts it simulates; passing on just the local ones keeps one
// entry from being sent by several peers.
void PurchaseGateNetwork::onEnter(Kart* kart) {
  if (kart == nullptr || !kart->isLocal()) return;
  Entrant* entrant = kart->getEntrant();
  // Both events belong to the entry itself and are posted before the host has decided on a sale.
  postPerkEvent(entrant, 60);
  postPerkEvent(entrant, 62);
  const int32_t lap = kart->getRacePosition().getLap();
  // A lap below 0 is sent as 0, since the message carries it unsigned.
  GateMessages::sendPurchaseEnter(KartNetMessages::getKartNetIndex(kart), lap > 0 ? static_cast<uint32_t>(lap) : 0, objectIndex);
}

// The three control handlers change nothing here; the gate's state follows when the message is
// applied, so all peers take the same path.
void PurchaseGateNetwork::onControlReset(GateKindEntrant opened) {
  GateMessages::sendPurchaseOpen(objectIndex, opened.kind, GateSupport::kartIndexOf(opened.entrant));
}

void PurchaseGateNetwork::onControlPurchased(GateEntrantLap sale) {
  GateMessages::sendPurchaseSold(objectIndex, GateSupport::kartIndexOf(sale.entrant), sale.lap);
}

void PurchaseGateNetwork::onControlRejected(Entrant* entrant) { GateMessages::sendPurchaseRefused(objectIndex, GateSupport::kartIndexOf(entrant)); }

// A sale closes the gate but leaves its trigger running, so entries can still arrive for a closed
// gate; they are dropped here.
void PurchaseGateNetwork::applyEnter(Kart* kart, uint32_t lap) {
  if (open == 1) kartEntered.raise(GateKartLap{kart, lap});
}

// Open and kind are set before listeners run, so a listener that asks for the price gets that of
// the new kind.
void PurchaseGateNetwork::applyOpen(uint32_t kind, Entrant* entrant) {
  open = 1;
  gateKind = kind;
  if (trigger != nullptr) trigger->startUpdating();
  onOpened.raise(GateKindEntrant{kind, entrant});
}

void PurchaseGateNetwork::applySold(Entrant* entrant, uint32_t lap) {
  // Kept because the kind is cleared before the listeners run, and the perk event at the end still
  // needs it.
  const uint32_t kind = gateKind;
  open = 0;
  gateKind = kGateNone;
  tally.addSale(lap);
  onBought.raise(GateEntrantLap{entrant, lap});
  GateSupport::postPurchase("GATEPURCHASED", entrant);
  // A sale whose entrant is unknown here still closes the gate and counts in the tally; just the
  // entrant's own counters and perk events are left out.
  if (entrant == nullptr) return;
  AnalyticsEvents::addSessionCounter(entrant->player, 8, 1);
  postPerkEvent(entrant, 43);
  postPerkEvent(entrant, 44);
  if (const int32_t event = soldKindEvent(kind)) postPerkEvent(entrant, event);
}

void PurchaseGateNetwork::applyRefused(Entrant* entrant) {
  onRefused.raise(entrant);
  postPerkEvent(entrant, 49);
}

// The gate stays closed, with its trigger stopped, until the authority's control opens it again on
// its next update.
void PurchaseGateNetwork::reset() {
  open = 0;
  tally.clear();
  if (trigger != nullptr) trigger->stopUpdating();
}

PurchaseGateManager::PurchaseGateManager() {
  controlFactory.manager = networkFactory.manager = visualFactory.manager = audibleFactory.manager = this;
  // The manager built last is the one get() returns. The destructor clears the pointer only if it
  // is still its own, so an older manager can go without unsetting a newer one.
  g_purchaseManager = this;
}

PurchaseGateManager::~PurchaseGateManager() {
  if (g_purchaseManager == this) g_purchaseManager = nullptr;
}

PurchaseGateManager* PurchaseGateManager::get() { return g_purchaseManager; }

PurchaseGateNetwork* PurchaseGateManager::findNetwork(uint32_t objectIndex) const {
  for (PurchaseGateNetwork* network = networks.head(); network != nullptr; network = networks.next(network))
    if (network->objectIndex == objectIndex) return network;
  return nullptr;
}

namespace {
// The cast relies on the control's constructor, which makes itself the owner of its track object.
// Null tells the caller that this gate keeps no tally.
GateTally* purchaseTallyOf(RaceTrackObject* object) {
  PurchaseGateNetwork* network = static_cast<PurchaseGateControl*>(object->owner)->network;
  return network != nullptr ? &network->tally : nullptr;
}
} // namespace

void PurchaseGateManager::update(float dt) {
  if (controls.count() == 0) return;
  tally.tallyTimer += dt;
  if (tally.tallyState == GateTallyState::kStart) {
    tally.tallyState = GateTallyState::kWatching, tally.tallyTimer = 0.0f;
  } else {
    // Lap 0 means that there is nothing to announce.
    if (const uint32_t lap = tally.lapToAnnounce()) GateMessages::sendPurchaseLap(lap);
    if (tally.tallyState == GateTallyState::kAdvancing) GateSupport::advanceTallies(tally, trackOrdered, &purchaseTallyOf);
  }
  if (GateSupport::isAuthority()) {
    RaceManager* race = RaceManager::get();
    controls.forEach([dt, race](PurchaseGateControl* control) {
      control->update(dt);
      if (race != nullptr) race->firstEventTutorial.checkPurchaseGate(control->trackObject.getTrackDistance());
    });
  }
  // Runs on each peer and after the controls, so the visuals see what this frame's control updates
  // changed.
  visuals.forEach([](PurchaseGateVisual* visual) { visual->update(); });
}

// Controls and networks are reset together: a control back at its start raises an opening event
// again, which reopens the closed network aspect.
void PurchaseGateManager::reset() {
  controls.forEach([](PurchaseGateControl* control) { control->reset(); });
  networks.forEach([](PurchaseGateNetwork* network) { network->reset(); });
  tally.reset();
}
