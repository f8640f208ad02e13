// Star pickups: the host's control, the network aspect, and the manager's walk near the leader.
#include "race/objects/star_pickups.h"

#include "base/core/kt_error.h"
#include "base/core/kt_log.h"
#include "framework/analytics_events.h"
#include "framework/gamevalues/game_value.h"
#include "framework/gamevalues/game_value_curve.h"
#include "framework/gamevalues/game_value_database.h"
#include "framework/network/network_messaging.h"
#include "framework/player.h"
#include "framework/players_system.h"
#include "kart/kart.h"
#include "kart/kart_net_messages.h"
#include "kart/kart_system.h"
#include "progression/entrants/entrant.h"
#include "progression/tables/global_bonus_table.h"
#include "race/objects/kart_overlap_triggers.h"
#include "race/objects/star_pickup_messages.h"
#include "track/track_space.h"
#include "track/track_space_system.h"
#include "world/kt_component_init_context.h"
#include "world/kt_world_object_component.h"
#include "world/render/kt_render_property_reader.h"

#include <cmath>

// Runs the star coins of a race: when one can be taken, who is paid for it and when it comes back.
// A touch by a local kart goes out as a message, applyTouch hands it to the control on the
// authority, and the control awards the stars. The control's available and collected events travel
// back as messages that switch live on and off in the network components. The manager marks the
// stars ahead of the leader and then updates the controls. Control and network find each other as
// siblings on one object, while messages find a star by its objectIndex.
KT_DEFINE_TYPE(StarPickupControl, "StarControl", &KtGameComponent::s_typeInfo);
KT_DEFINE_TYPE(StarPickupNetwork, "StarNetwork", &KtGameComponent::s_typeInfo);
KT_DEFINE_TYPE(StarPickupManager, "StarPickupManager", nullptr);

namespace {
constexpr uint32_t kPickupsReason = 10;  // the currency report's "Pickups"
StarPickupManager* g_starManager = nullptr;

const GameValue* valueOf(const char* key) {
  const GameValueEntry* entry = GameValueDatabase::findValue(key);
  return entry != nullptr ? entry->value : nullptr;
}

TrackSpace* mainTrackSpace() {
  TrackSpaceSystem* system = TrackSpaceSystem::getInstance();
  return system != nullptr ? system->getTrackSpace(0) : nullptr;
}

// Gives 0 when there is no track space yet, so callers must not divide by the result.
float mainLapLength() {
  TrackSpace* space = mainTrackSpace();
  return space != nullptr ? space->getVolumeListLength(0, 0) : 0.0f;
}

// "WOPSUniqueId": an integer other than -1, else 87.
KtErrorCode readObjectIndex(const KtComponentInitContext& ctx, const char* who, uint32_t& out) {
  int32_t id = -1;
  KT_FAIL_IF(!KtRenderPropertyReader::readInt(ctx.sources, "WOPSUniqueId", id) || id == -1, KtErr::kBadNumber,
             "%s: no WOPSUniqueId", who);
  out = static_cast<uint32_t>(id);
  return 0;
}

// Null when the component has no parent object. The cast relies on the lookup by T's own type
// info.
template <class T>
T* sibling(const KtGameComponent& component) {
  return component.parent != nullptr ? static_cast<T*>(KtGameObjectInstance::findComponent(component.parent, &T::s_typeInfo)) : nullptr;
}

// 12 goes into the message when there is no entrant or it has no kart. A star's first appearance
// after a reset sends 12, because reset clears the collector.
uint32_t kartIndexOf(const Entrant* entrant) {
  return entrant != nullptr && entrant->kart != nullptr ? KartNetMessages::getKartNetIndex(entrant->kart) : 12;
}

// Karts that may not take a star: ghosted only, hit, hidden by a teleport, or finished.
bool mayCollect(const Kart& kart) {
  return !kart.getGhostFlags().isGhostedOnly() && kart.getHitReaction() == 0 && !isTeleportHidden(kart) && !kart.hasFinished();
}
} // namespace

void StarPickupValues::load() {
  award = GameValueInt::read(valueOf("pickups.star_pickup.award"));
  collectorOutRange = GameValueFloat::readNumber(valueOf("pickups.star_pickup.collectorOutRange"));
  useCollectorOutRange = GameValueBool::read(valueOf("pickups.star_pickup.useCollectorOutRange"));
  useLeaderInRange = GameValueBool::read(valueOf("pickups.star_pickup.useLeaderInRange"));
  respawnTimerMin = GameValueFloat::readNumber(valueOf("pickups.star_pickup.respawnTimerMin"));
  useRespawnTimerMin = GameValueBool::read(valueOf("pickups.star_pickup.useRespawnTimerMin"));
  aliveAmount = GameValueFloat::readNumber(valueOf("pickups.star_pickup.visual.alive_amount"));
  deadColourScale = GameValueFloat::readNumber(valueOf("pickups.star_pickup.visual.dead_colour_scale"));
  collectingTime = GameValueFloat::readNumber(valueOf("pickups.star_pickup.visual.collecting_time"));
  collectingAnimation = GameValueCurve::getControlPoints(valueOf("pickups.star_pickup.visual.collecting_animation"));
  resetTime = GameValueFloat::readNumber(valueOf("pickups.star_pickup.audio.reset_time"));
}

// The track object points back at this control through owner, and markFrom casts that pointer
// back, so entries of trackOrdered must belong to star controls.
StarPickupControl::StarPickupControl(StarPickupManager* owner) : manager(owner) {
  touchListener.delegate = GameplayListener<Kart*>::Callback::fromMember(this, &StarPickupControl::onTouch);
  trackObject.owner = this;
  if (manager == nullptr) return;
  trackObject.manager = &manager->trackOrdered;
  manager->controls.add(this);
}

// The manager's lists and its cursor hold plain pointers into this object, so they have to let go
// of it before its memory does.
StarPickupControl::~StarPickupControl() {
  if (manager == nullptr) return;
  if (trackObject.isListed()) manager->trackOrdered.remove(&trackObject);
  if (manager->leaderCursor == &trackObject) manager->leaderCursor = nullptr;
  manager->controls.remove(this);
}

KtErrorCode StarPickupControl::initialise(KtComponentInitContext& ctx, KtComponentAssetResolver& assets) {
  if (KtErrorCode code = KtGameComponent::initialise(ctx, assets)) return code;
  if (KtErrorCode code = readObjectIndex(ctx, "StarControl", objectIndex)) return code;
  network = sibling<StarPickupNetwork>(*this);
  return 0;
}

// active is set before takeAuthority because update uses it to tell a client's star that may still
// be taken over from one that is not in play.
KtErrorCode StarPickupControl::activate() {
  active = 1;
  takeAuthority();
  return 0;
}

// Runs from activate and again from update while enabled is 0, so the listener and the track
// registration are made once per activation. The transform and the active pointer are filled in
// before registering, so the track space gets a complete entry.
void StarPickupControl::takeAuthority() {
  NetworkMessaging& messaging = NetworkMessaging::get();
  enabled = !messaging.isSessionActive() || messaging.isGameHost() ? 1 : 0;
  if (enabled == 0) return;
  if (network != nullptr) network->kartTouched.link(&touchListener);
  if (const KtMatrix4* transform = gameplayObjectTransform(*this)) trackObject.worldTransform = *transform;
  trackObject.liveActive = &active;
  if (TrackSpace* space = mainTrackSpace()) space->registerStarPickup(&trackObject);
}

KtErrorCode StarPickupControl::deactivate() {
  active = 0;
  // A control that never had authority linked and registered nothing, so there is nothing to undo.
  if (enabled == 0) return 0;
  if (network != nullptr) network->kartTouched.unlink(&touchListener);
  if (TrackSpace* space = mainTrackSpace()) space->unregisterStarPickup(&trackObject);
  enabled = 0;
  return 0;
}

// Raises no event itself: the next update of an enabled control sees kStarReset and announces the
// star. collectLap can stay, since onTouch writes it before checkRespawn reads it.
void StarPickupControl::reset() {
  state = kStarReset;
  timer = 0.0f;
  collector = nullptr;
  respawnFlags = 0;
}

void StarPickupControl::appear() {
  state = kStarAppearing;
  timer = 0.0f;
  respawnFlags = 0;
  // Still names the last collector, which is kept after the respawn; it is null after a reset.
  onAvailable.raise(collector);
}

void StarPickupControl::update(float dt) {
  // A device that becomes the game host after the world came up (a lone device elected once its
  // world is in, or a client taking over from a host that left) runs the stars from then on.
  if (enabled == 0 && active != 0 && NetworkMessaging::get().isGameHost()) takeAuthority();
  if (enabled == 0) return;
  timer += dt;
  // One step per update. A star collected in one frame turns to waiting in the next update and is
  // first checked for its return in the one after. kStarLive has no case because only a touch ends
  // it.
  switch (state) {
  case kStarReset: appear(); break;
  case kStarAppearing: state = kStarLive; break;
  case kStarCollected: state = kStarWaiting; break;
  case kStarWaiting: checkRespawn(); break;
  default: break;
  }
}

// Collects the respawn conditions as sticky bits: once set, a bit stays until appear or reset
// clears it, so the conditions need not hold in the same frame. The timer counts from the
// collection, and the minimum must be exceeded, not just reached.
void StarPickupControl::checkRespawn() {
  const StarPickupValues& v = manager->values;
  if (timer > v.respawnTimerMin) respawnFlags |= kRespawnTimePassed;
  if ((respawnFlags & kCollectorOutOfRange) == 0) {
    // With nobody left to drive away, the distance condition counts as met; otherwise the star
    // could wait for ever.
    if (collector == nullptr || collector->kart == nullptr) {
      respawnFlags |= kCollectorOutOfRange;
    } else {
      const float f = getTrackDistance() + v.collectorOutRange;
      const float length = manager->lapLength;
      // The point the collector must pass may lie beyond the finish line. With a lap of 1000, a
      // star at 950 and a range of 100, f is 1050 and wrap is 1, so the kart must be at least one
      // lap on and past 50. A star at 300 gives 400 and no wrap, so the lap of the collection will
      // do.
      const int32_t wrap = length < f ? 1 : 0;
      const KartProgress& progress = collector->kart->getProgress();
      if (progress.getLap() >= collectLap + wrap && progress.lapDistance > (wrap != 0 ? f - length : f)) respawnFlags |= kCollectorOutOfRange;
    }
  }
  // A condition holds the star back only if its use flag is on. With all three flags off the star
  // returns at the first check.
  if ((v.useLeaderInRange && (respawnFlags & kLeaderInRange) == 0) || (v.useCollectorOutRange && (respawnFlags & kCollectorOutOfRange) == 0) ||
      (v.useRespawnTimerMin && (respawnFlags & kRespawnTimePassed) == 0))
    return;
  if (KtLog::frameTraces() || respawnLogged == 0)
    KtLog::outputArgs("GAME", "StarPickup %u: respawns after %.2f s%s\n", objectIndex, static_cast<double>(timer),
                      KtLog::frameTraces() ? "" : " (its further returns with --log-frames)");
  // reset leaves this set, so the plain log shows one return per control, not one per race start.
  respawnLogged = 1;
  appear();
}

// Runs on the authority, where the touch listener is linked. Lap and collector are stored before
// collect, which reads both, and checkRespawn later measures the collector's distance from them.
void StarPickupControl::onTouch(Kart* kart) {
  if (kart == nullptr || !mayCollect(*kart)) return;
  collectLap = kart->getProgress().getLap();
  collector = kart->getEntrant();
  collect(*kart);
}

void StarPickupControl::collect(Kart& kart) {
  state = kStarCollected;
  timer = 0.0f;
  Entrant* entrant = collector;
  KtLog::outputArgs("GAME", "StarPickup %u: collected by kart %d on lap %d\n", objectIndex, kart.getIndex(), collectLap);
  // A finished or missing entrant earns nothing, yet the star still counts as collected and the
  // event below still goes out.
  if (entrant != nullptr && entrant->score.finished == 0) {
    // The perk multiplier becomes whole percent, rounded to the nearest, and the division then
    // drops fractions. An award of 3 at 1.25 gives 3 * 125 / 100 = 3; a coins multiplier of 2 then
    // makes it 6.
    const uint32_t m = static_cast<uint32_t>(std::floor(entrant->getPerkValue("star_collection.multiplier") * 100.0f + 0.5f));
    const uint32_t a = static_cast<uint32_t>(manager != nullptr ? manager->values.award : 0) * m / 100u;
    const float scaled = static_cast<float>(a) * GlobalBonusTable::runningCoinsMultiplier();
    // Converting a float outside the range of uint32_t is undefined, so large values are capped
    // first. A negative value or NaN fails both comparisons and gives 0.
    const uint32_t award = scaled >= 4294967295.0f ? 0xFFFFFFFFu : scaled > 0.0f ? static_cast<uint32_t>(scaled) : 0u;
    entrant->currencies.requestAward(RaceCurrencyWallet::kStars, award);
    // held by the currency report until the race's results (the main local player's only)
    AnalyticsEvents::logCurrencyChange(entrant->player, 0, static_cast<float>(award), -1, kPickupsReason, false);
    PlayersSystem* players = PlayersSystem::get();
    if (entrant->player != nullptr && entrant->player->profile != nullptr && players != nullptr && players->getLeadPlayer() == entrant->player)
      entrant->player->profile->analytics.raceStarPickups += award;
  }
  onCollected.raise(entrant);
}

StarPickupNetwork::StarPickupNetwork(StarPickupManager* owner) : manager(owner) {
  enterListener.delegate = GameplayListener<Kart*>::Callback::fromMember(this, &StarPickupNetwork::onEnter);
  availableListener.delegate = GameplayListener<Entrant*>::Callback::fromMember(this, &StarPickupNetwork::onControlAvailable);
  collectedListener.delegate = GameplayListener<Entrant*>::Callback::fromMember(this, &StarPickupNetwork::onControlCollected);
  if (manager != nullptr) manager->networks.add(this);
}

StarPickupNetwork::~StarPickupNetwork() {
  if (manager != nullptr) manager->networks.remove(this);
}

KtErrorCode StarPickupNetwork::initialise(KtComponentInitContext& ctx, KtComponentAssetResolver& assets) {
  if (KtErrorCode code = KtGameComponent::initialise(ctx, assets)) return code;
  if (KtErrorCode code = readObjectIndex(ctx, "StarNetwork", objectIndex)) return code;
  trigger = sibling<SphereVsKartCollisionComponent>(*this);
  control = sibling<StarPickupControl>(*this);
  return 0;
}

// The control's events are linked on clients too, but a control raises them only while it has
// authority, so clients send no state messages from here.
KtErrorCode StarPickupNetwork::activate() {
  if (trigger != nullptr) trigger->addListener(KartOverlapTrigger::kEnter, &enterListener);
  if (control != nullptr) {
    control->onAvailable.link(&availableListener);
    control->onCollected.link(&collectedListener);
  }
  return 0;
}

KtErrorCode StarPickupNetwork::deactivate() {
  if (trigger != nullptr) trigger->removeListener(KartOverlapTrigger::kEnter, &enterListener);
  if (control != nullptr) {
    control->onAvailable.unlink(&availableListener);
    control->onCollected.unlink(&collectedListener);
  }
  return 0;
}

// Only local karts are reported; a remote kart overlapping the star here sends nothing. The touch
// is a request, and the star does not change until the control answers.
void StarPickupNetwork::onEnter(Kart* kart) {
  if (kart != nullptr && kart->isLocal()) StarPickupMessages::sendTouch(KartNetMessages::getKartNetIndex(kart), objectIndex);
}

void StarPickupNetwork::onControlAvailable(Entrant* entrant) { StarPickupMessages::sendAvailable(objectIndex, kartIndexOf(entrant)); }

void StarPickupNetwork::onControlCollected(Entrant* entrant) { StarPickupMessages::sendCollected(objectIndex, kartIndexOf(entrant)); }

// Touches that arrive while the star is away are dropped here, before the control hears of them.
void StarPickupNetwork::applyTouch(Kart* kart) {
  if (live == 1) kartTouched.raise(kart);
}

// The trigger runs only while the star is live, so applyCollected and reset stop what this starts.
void StarPickupNetwork::applyAvailable(Entrant* entrant) {
  live = 1;
  if (trigger != nullptr) trigger->startUpdating();
  onAvailable.raise(entrant);
}

void StarPickupNetwork::applyCollected(Entrant* entrant) {
  live = 0;
  onCollected.raise(entrant);
  if (trigger != nullptr) trigger->stopUpdating();
}

// Leaves the star untouchable until an available message arrives, which the authority's control
// sends after its own reset.
void StarPickupNetwork::reset() {
  live = 0;
  if (trigger != nullptr) trigger->stopUpdating();
}

StarPickupManager::StarPickupManager() {
  controlFactory.manager = networkFactory.manager = visualFactory.manager = audibleFactory.manager = this;
  g_starManager = this;
}

// Clears the global only if it still names this manager, so destroying an older one does not hide
// a newer one.
StarPickupManager::~StarPickupManager() {
  if (g_starManager == this) g_starManager = nullptr;
}

StarPickupManager* StarPickupManager::get() { return g_starManager; }

StarPickupNetwork* StarPickupManager::findNetwork(uint32_t objectIndex) const {
  for (StarPickupNetwork* network = networks.head(); network != nullptr; network = networks.next(network))
    if (network->objectIndex == objectIndex) return network;
  return nullptr;
}

float StarPickupManager::leaderLapDistance() {
  float distance = -1.0f;
  for (KartIterator it = KartIterator::first(); it.current != nullptr; it.next())
    if (it.current->getRacePosition().position <= 1) distance = it.current->getProgress().lapDistance;
  return distance;
}

// Needs the list in ascending track distance: the first loop skips the stars up to and including
// from, and the second stops at the first one past limit. leaderCursor ends on the entry after the
// last star marked, or null at the end of the list.
void StarPickupManager::markFrom(float from, float limit) {
  RaceTrackObject* at = trackOrdered.head();
  while (at != nullptr && at->getTrackDistance() <= from) at = at->nextInList();
  for (; at != nullptr && at->getTrackDistance() <= limit; at = at->nextInList()) {
    static_cast<StarPickupControl*>(at->owner)->respawnFlags |= StarPickupControl::kLeaderInRange;
    leaderCursor = at->nextInList();
  }
}

// With the leader at 950 on a lap of 1000, the first pass covers 950 to 1050 and the second 0 to
// 50, so stars just after the line are marked as well.
void StarPickupManager::markLeaderRange(float d, float length) {
  if (trackOrdered.count() == 0) return;
  markFrom(d, d + StarPickupControl::kLeaderRange);
  // the range runs on past the line into the next lap
  if (length < d + StarPickupControl::kLeaderRange) markFrom(0.0f, d + StarPickupControl::kLeaderRange - length);
}

// The order matters: checkRespawn reads lapLength and the leader bits, so both are brought up to
// date before the controls run. A star that comes into range can then return in the same frame.
void StarPickupManager::update(float dt) {
  lapLength = mainLapLength();
  if (trackOrdered.count() != 0) markLeaderRange(leaderLapDistance(), lapLength);
  controls.forEach([dt](StarPickupControl* control) { control->update(dt); });
  visuals.forEach([dt](StarPickupVisual* visual) { visual->update(dt); });
}

void StarPickupManager::reset() {
  leaderCursor = nullptr;
  controls.forEach([](StarPickupControl* control) { control->reset(); });
  networks.forEach([](StarPickupNetwork* network) { network->reset(); });
  visuals.forEach([](StarPickupVisual* visual) { visual->state = StarPickupVisual::kAlive; });
}
