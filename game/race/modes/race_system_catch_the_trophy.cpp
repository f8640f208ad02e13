// The catch-the-trophy race system: slots and their spawn scan, drops after hits, the weight of
// points, and the trophies' messages 52-56.
#include "race/modes/race_system_catch_the_trophy.h"

#include "base/core/kt_log.h"
#include "base/core/memory/kt_pool_new.h"
#include "framework/gamevalues/game_value.h"
#include "framework/gamevalues/game_value_curve.h"
#include "framework/gamevalues/game_value_database.h"
#include "framework/network/net_message_category_registry.h"
#include "framework/network/network_messaging.h"
#include "kart/kart.h"
#include "kart/kart_hits.h"
#include "kart/kart_net_messages.h"
#include "kart/kart_state.h"
#include "kart/kart_system.h"
#include "progression/entrants/entrant.h"
#include "race/modes/race_mode_messages.h"
#include "race/modes/race_mode_support.h"
#include "race/flow/race_manager.h"
#include "race/placement/world_object_placement_system.h"
#include "weapons/spawning/world_object_spawn_system.h"
#include "track/track_space.h"
#include "track/track_space_system.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

// Runs a mode in which karts gather points from trophies on the track and spill part of them when
// hit. Activation reads the tuning and sorts the spawn points by track distance; update then sets
// speeds by score, moves the trophies, asks for collections, places the models and, on the
// deciding device, fills empty slots. Trophies come from a fixed pool and are matched between
// devices by owner id and sequence. Spawns, drops and collections travel as messages, and their
// handlers carry the change through to the trophy. Slots and the live list both point into the
// pool, so a slot must be emptied when its trophy goes.
KT_DEFINE_TYPE(RaceSystemCatchTheTrophy, "RaceSystemCatchTheTrophy", &RaceGameSubsystem::s_typeInfo);

namespace {
// The order must match the callbacks in m_events, because subscribe pairs the two arrays by index.
// Swapping two names would send an event to the wrong handler.
const char* const kTrophyEvents[4] = {"RACE_FLOW_START", "RACE_FLOW_RESTART", "ACTUALWEAPONHIT", "ACTUALCOLLISIONHIT"};
constexpr float kPi = 3.14159265358979f;
// Compared as a square, 6.25, to spare a root. A trophy offset by (2, 1, 1) has a squared distance
// of 6 and is touched; one offset by (2, 1, 1.2) has 6.44 and is not.
constexpr float kReach = 2.5f;  // how near a trophy a kart drives into it, until trophies carry a trigger

float value(const char* field) {
  // The prefix takes 34 characters, which leaves 93 for the field name and one for the terminator.
  // A longer name would be cut and then looked up as a different value.
  char name[128];
  std::snprintf(name, sizeof(name), "catch_the_trophy.race_mode_values.%s", field);
  return RaceModeSupport::readFloat(name);
}

// Column 3 holds the position of a transform; rotation plays no part in the distance.
float distanceSquared(const KtMatrix4& a, const KtMatrix4& b) {
  const float x = a.col[3].x - b.col[3].x, y = a.col[3].y - b.col[3].y, z = a.col[3].z - b.col[3].z;
  return x * x + y * y + z * z;
}
} // namespace

// The handlers and event delegates hold this object's address, so they must be taken off before
// its memory goes. shutdown may have run already: its flag and the cleared hashes make a second
// run harmless.
RaceSystemCatchTheTrophy::~RaceSystemCatchTheTrophy() { (void)shutdown(); }

GameSubsystem* RaceSystemCatchTheTrophy::make(KtIAllocPool* heap) { return ktPoolNew<RaceSystemCatchTheTrophy>(heap); }

NetworkMessaging& RaceSystemCatchTheTrophy::network() {
  // Uses the messaging given through setNetwork, or fetches the shared one on first need and keeps
  // it.
  if (m_network == nullptr) m_network = &NetworkMessaging::get();
  return *m_network;
}

bool RaceSystemCatchTheTrophy::isAuthority() { return RaceModeSupport::isAuthority(network()); }

KtErrorCode RaceSystemCatchTheTrophy::initialise() {
  if (m_registered) return 0;
  using Handler = NetworkMessageRouter::Handler;
  // handlers[i] is bound to kTrophyStartTimer + i, so this order has to follow the message
  // numbers: start timer, spawned, dropped, collect, trophies dropped.
  const Handler handlers[5] = {Handler::fromMember(this, &RaceSystemCatchTheTrophy::onStartTimer),
                               Handler::fromMember(this, &RaceSystemCatchTheTrophy::onTrophySpawned),
                               Handler::fromMember(this, &RaceSystemCatchTheTrophy::onTrophyDropped),
                               Handler::fromMember(this, &RaceSystemCatchTheTrophy::onCollectRequest),
                               Handler::fromMember(this, &RaceSystemCatchTheTrophy::onTrophiesDropped)};
  NetworkMessageRouter& router = network().router();
  for (uint32_t i = 0; i < 5; ++i) {
    if (KtErrorCode code = NetMessageCategoryRegistry::bind(router, RaceModeMessage::kTrophyStartTimer + i, handlers[i])) {
      // Binding is all or nothing. If the fourth message is refused, the three bound before it are
      // released, and m_registered stays false so that initialise can be tried again.
      for (uint32_t j = 0; j < i; ++j) NetMessageCategoryRegistry::unbind(router, RaceModeMessage::kTrophyStartTimer + j);
      return KT_FAIL(code, "RaceSystemCatchTheTrophy: cannot hear message %u", RaceModeMessage::kTrophyStartTimer + i);
    }
  }
  m_registered = true;
  return 0;
}

KtErrorCode RaceSystemCatchTheTrophy::shutdown() {
  RaceModeSupport::unsubscribe(m_events, 4);
  // The flag keeps shutdown from unbinding messages this object did not bind, and from fetching
  // the messaging just to do so.
  if (m_registered)
    for (uint32_t i = 0; i < 5; ++i) NetMessageCategoryRegistry::unbind(network().router(), RaceModeMessage::kTrophyStartTimer + i);
  m_registered = false;
  return 0;
}

void RaceSystemCatchTheTrophy::activate() {
  statics.load();
  Tuning& t = tuning;
  // Whole numbers are read as floats and cut toward zero. A missing value reads as 0; for
  // drop_percentage or max_trophies_dropped that means no trophies are dropped.
  t.startPoints = static_cast<int32_t>(value("trophy_start_points"));
  t.dropPercentage = value("drop_percentage");
  t.droppedValue = static_cast<int32_t>(value("dropped_trophy_value"));
  t.minDropDistance = value("min_drop_distance");
  t.maxDropDistance = value("max_drop_distance");
  t.maxDropAngle = value("max_drop_angle");
  t.windowLength = value("kart_delta_offset");
  t.startTimer = RaceModeSupport::readFloat("catch_the_trophy.start_timer");
  t.maxDropped = static_cast<int32_t>(value("max_trophies_dropped"));
  // The entry is kept rather than a number, because it holds a curve that weighPoints samples for
  // every kart.
  t.speedToWeight = GameValueDatabase::findValue("catch_the_trophy.race_mode_values.speed_to_weight_ratio");
  t.maxSpeedToWeight = value("max_speed_to_weight_modifier");
}

// The trophy pool, and the placement's "TrophySpawn" points of the coming load.
void RaceSystemCatchTheTrophy::requestSpawnables() {
  // Both requests have to come before onRaceActivate, which reads the spawn points the placement
  // has collected by then.
  if (WorldObjectSpawnSystem* spawns = WorldObjectSpawnSystem::get()) spawns->requestType(0);
  if (WorldObjectPlacementSystem* placement = WorldObjectPlacementSystem::get()) placement->getDataPoints().requestTrophySpawns();
}

void RaceSystemCatchTheTrophy::onRaceActivate() {
  RaceModeSupport::subscribe(m_events, kTrophyEvents, 4, "RaceSystemCatchTheTrophy");
  // Without a race manager the previous limit stays in place.
  if (RaceManager* manager = RaceManager::get()) scoreLimit = manager->settings.rules.scoreLimit;
  WorldObjectPlacementSystem* placement = WorldObjectPlacementSystem::get();
  const KtVector<KtMatrix4>* points = placement != nullptr ? placement->getDataPoints().getTrophySpawns() : nullptr;
  TrackSpaceSystem* spaces = TrackSpaceSystem::getInstance();
  const TrackSpace* space = spaces != nullptr ? spaces->getTrackSpace(0) : nullptr;
  // Points are added to whatever trophySlots holds, so onRaceDeactivate must have emptied it, or
  // the track's points would stand in the list twice. Without a track space they all get distance
  // 0 and keep the placement's order.
  for (uint32_t i = 0; points != nullptr && i < points->count(); ++i)
    addSpawnPoint((*points)[i], space != nullptr ? space->getTrackDistance((*points)[i], nullptr) : 0.0f);
  KartSystem* karts = KartSystem::get();
  uint32_t drawn = 0;
  // One model is made for each trophy of the pool, and spawn gives 0 on success. The count goes to
  // the log; a model that fails does not stop the race.
  for (KartModelObject& model : m_models)
    if (karts != nullptr && model.spawn(karts->worldObjectControl, "RenderModel", kTrophyModel) == 0) ++drawn;
  KtLog::outputArgs("GAME", "Trophies: %u spawn points, %u trophies drawn\n", static_cast<uint32_t>(trophySlots.size()), drawn);
}

void RaceSystemCatchTheTrophy::onRaceDeactivate() {
  RaceModeSupport::unsubscribe(m_events, 4);
  for (KartModelObject& model : m_models) model.destroy();
  trophySlots.clear();
  trophySlots.shrink_to_fit();
}

void RaceSystemCatchTheTrophy::addSpawnPoint(const KtMatrix4& at, float trackDistance) {
  TrophySlot slot;
  slot.spawnPoint = at;
  slot.trackDistance = trackDistance;
  // upper_bound puts a point behind those at the same distance: adding 40 to 10, 40, 70 places it
  // third. fillSlots compares slots with a distance window, and its cursor is an index into this
  // order, so an insertion in front of the cursor shifts what it points at.
  const auto where = std::upper_bound(trophySlots.begin(), trophySlots.end(), trackDistance,
                                      [](float d, const TrophySlot& s) { return d < s.trackDistance; });
  trophySlots.insert(where, slot);
}

void RaceSystemCatchTheTrophy::onRaceStart(MessageRecord*) {
  // A cursor left from an earlier run could start the scan past the slots near the start line.
  slotCursor = 0;
  startTimer = tuning.startTimer;
}

void RaceSystemCatchTheTrophy::onRaceRestart(MessageRecord* record) {
  // The slots are emptied first, so that the scan after the restart sees them as free.
  for (TrophySlot& slot : trophySlots) slot.trophy = nullptr;
  onRaceStart(record);
}

KtErrorCode RaceSystemCatchTheTrophy::update(float dt) {
  weighPoints();
  // Every device updates its trophies and sends requests for the karts it simulates; the decision
  // on a collection is left to onCollectRequest. A kart that stays within reach sends again on
  // each update while the trophy is collectable.
  for (size_t i = live.size(); i-- > 0;) {
    Trophy* trophy = live[i];
    trophy->update(dt);
    if (trophy->state == Trophy::kNotSpawned || !trophy->collectable()) continue;
    for (KartIterator it = KartIterator::first(); it.current != nullptr; it.next())
      if (it.current->isLocal() && distanceSquared(*it.current->getWorldTransform(), trophy->shownTransform) < kReach * kReach)
        sendCollectRequest(*it.current, *trophy);
  }
  showTrophies();
  // From here on the work belongs to the deciding device. If clients filled slots too, each would
  // hand out trophies and sequences of its own.
  if (!isAuthority()) return 0;
  const Kart* leader = RaceModeSupport::leader();
  TrackSpaceSystem* spaces = TrackSpaceSystem::getInstance();
  const TrackSpace* space = spaces != nullptr ? spaces->getTrackSpace(0) : nullptr;
  // Without a leader the distance is -1, so the window runs from just before the start line.
  // Without a track space the lap length is 0, which turns wrapping off.
  fillSlots(leader != nullptr ? leader->getRacePosition().raceDistance : -1.0f,
            space != nullptr ? space->getVolumeListLength(TrackSpaceVolumeList::kMain, 0) : 0.0f);
  return 0;
}

void RaceSystemCatchTheTrophy::showTrophies() {
  for (uint32_t i = 0; i < kPoolSize; ++i) {
    const Trophy& trophy = m_pool[i];
    const bool shown = trophy.state != Trophy::kNotSpawned && trophy.state != Trophy::kParked && trophy.visible != 0;
    // Model i belongs to pool trophy i. The model is moved before it is shown, so it does not
    // appear for a moment where the trophy stood last.
    if (shown) m_models[i].place(trophy.getDrawnTransform());
    m_models[i].setVisible(shown);
  }
}

// Slow-downs by the share of the score limit; without the curve there is none.
void RaceSystemCatchTheTrophy::weighPoints() {
  const GameValueControlCurve* curve = tuning.speedToWeight != nullptr ? GameValueCurve::getControlPoints(tuning.speedToWeight->value) : nullptr;
  // A limit of 0 means no weighting, and leaving here also keeps the division below from dividing
  // by zero.
  if (scoreLimit == 0 || curve == nullptr) return;
  for (KartIterator it = KartIterator::first(); it.current != nullptr; it.next()) {
    const Entrant* entrant = it.current->getEntrant();
    if (entrant == nullptr) continue;
    // With a limit of 200, 50 points give 0.25 and 260 points are held at 1. Negative points are
    // held at 0, so the curve is sampled between 0 and 1.
    const float r = std::clamp(static_cast<float>(entrant->score.points) / static_cast<float>(scoreLimit), 0.0f, 1.0f);
    it.current->applySpeedMultiplier(GameValueCurve::sample(*curve, r) * tuning.maxSpeedToWeight);
  }
}

// The scan starts at the cursor itself, so the first slot is filled like every other.
void RaceSystemCatchTheTrophy::fillSlots(float leaderDistance, float lapLength) {
  // On a lap of 1000 with the leader at 950 and a window of 100, the end is 1050. The first pass
  // takes slots from 950 on; then the end becomes 50 and the start 0, and the second pass takes
  // slots from 0 to 50.
  float windowEnd = leaderDistance + tuning.windowLength;
  for (;;) {
    for (uint32_t i = slotCursor; i < trophySlots.size(); ++i) {
      TrophySlot& slot = trophySlots[i];
      if (slot.trackDistance < leaderDistance || slot.trackDistance > windowEnd || slot.trophy != nullptr) continue;
      // An exhausted pool leaves the slot empty, so it is tried again on a later scan that reaches
      // it.
      if (Trophy* trophy = spawnTrophy(slot.spawnPoint)) {
        // The slot and the value are set before the message goes out, so a handler that finds the
        // trophy sees it complete. startSpawning is left to onTrophySpawned.
        slot.trophy = trophy;
        trophy->value = tuning.startPoints;
        RaceModeMessage message(RaceModeMessage::kTrophySpawned);
        message.ownerId = trophy->ownerId;
        message.sequence = trophy->sequence;
        send(message, false);
      }
      // Moves to each empty slot met inside the window. Slots behind the cursor are not looked at
      // again until the scan wraps or the race starts anew.
      slotCursor = i;
    }
    // The lap length must be positive, since taking 0 off the window would repeat this loop
    // without end. The negated tests also return when either number is not a number.
    if (!(windowEnd > lapLength) || !(lapLength > 0.0f)) return;
    slotCursor = 0;
    windowEnd -= lapLength;
    leaderDistance = 0.0f;
  }
}

std::vector<int32_t> RaceSystemCatchTheTrophy::dropValues(int32_t points) const {
  std::vector<int32_t> values;
  // At 25 percent, 50 points give 12.5, cut to 12. A share below 1 drops nothing.
  int32_t dropTotal = static_cast<int32_t>(static_cast<float>(points) * tuning.dropPercentage * 0.01f);
  if (dropTotal >= 1 && tuning.droppedValue < 1) {
    // A drop worth nothing would never use the total up.
    KtLog::warning("GAME", "RaceSystemCatchTheTrophy: dropped_trophy_value %d is below 1; nothing is dropped\n", tuning.droppedValue);
    return values;
  }
  // The cap is in points, not trophies: 4 allowed at 10 starting points give 40. As dropped
  // trophies have a value of their own, their number can differ from maxDropped.
  const int32_t cap = tuning.maxDropped * tuning.startPoints;
  int32_t sum = 0;
  // The last trophy keeps its full value. A total of 12 with trophies of 5 goes 12, 7, 2, -3 and
  // gives three trophies worth 15, more than the share asked for. kMaxDrops bounds the list
  // whatever the tuning says.
  while (dropTotal >= 1 && sum < cap && values.size() < kMaxDrops) {
    values.push_back(tuning.droppedValue);
    sum += tuning.droppedValue;
    dropTotal -= tuning.droppedValue;
  }
  return values;
}

int32_t RaceSystemCatchTheTrophy::onKartHit(Kart& hit, Kart* attacker) {
  Entrant* entrant = hit.getEntrant();
  // A hit event can reach any device, but points are taken just where the decision lies.
  if (!isAuthority() || entrant == nullptr || entrant->score.points < 1) return 0;
  const std::vector<int32_t> values = dropValues(entrant->score.points);
  int32_t sum = 0;
  for (int32_t v : values) sum += v;
  // The trophies can be worth more than the kart owns: with 4 points at 40 percent and trophies of
  // 5, one trophy worth 5 drops, yet the kart is charged 4.
  const int32_t lost = std::min(entrant->score.points, sum);
  RaceModeSupport::addPoints(entrant, -lost);
  RaceModeMessage message(RaceModeMessage::kTrophiesDropped);
  message.kartIndex = KartNetMessages::getKartNetIndex(&hit);
  message.otherKartIndex = KartNetMessages::getKartNetIndex(attacker);
  message.points = static_cast<uint32_t>(std::min(sum, 65536));
  message.count = static_cast<uint32_t>(values.size());
  send(message, false);
  // Trophies that find no ground give their points back rather than losing them.
  const int32_t unplaced = values.empty() ? 0 : placeDrops(hit, values);
  // The refund is held to what was charged, so a kart that paid 4 for an unplaced trophy of 5 gets
  // 4 back and gains nothing from the hit.
  if (unplaced > 0) RaceModeSupport::addPoints(entrant, std::min(unplaced, lost));
  KtLog::outputArgs("GAME", "Trophies: kart %d drops %u trophies worth %d and loses %d\n", hit.getIndex(),
                    static_cast<uint32_t>(values.size()), sum, lost);
  return lost;
}

// A fan of attempts behind the hit kart, at most two per trophy; what finds no ground is lost.
int32_t RaceSystemCatchTheTrophy::placeDrops(Kart& hit, const std::vector<int32_t>& values) {
  const uint32_t n = static_cast<uint32_t>(values.size());
  const float width = tuning.maxDropAngle * kPi / 180.0f;
  // Dividing by n + 1 keeps the first n attempts off the edges of the fan. Three trophies over 90
  // degrees use steps of 22.5 and try -22.5, 0 and 22.5; further attempts carry on to 45, 67.5 and
  // 90.
  const float step = width / static_cast<float>(n + 1);
  float angle = -0.5f * width;
  uint32_t entry = 0;
  for (uint32_t attempt = 0; attempt < 2 * n && entry < n; ++attempt) {
    // The angle moves on before anything can fail, so a retry looks in a new direction instead of
    // repeating the last one.
    angle += step;
    m_random = m_random * 1664525u + 1013904223u;
    // The top 24 bits of the generator divided by 2^24 give a number from 0 up to but not
    // including 1, which spreads the distance between the two drop limits.
    const float u = static_cast<float>(m_random >> 8) * (1.0f / 16777216.0f);
    const float distance = tuning.minDropDistance + u * (tuning.maxDropDistance - tuning.minDropDistance);
    KtMatrix4 spot;
    if (!findDropSpot(hit, angle, distance, spot)) continue;
    Trophy* trophy = spawnTrophy(spot);
    if (trophy == nullptr) continue;
    // entry advances just for a trophy that was placed, so a failed attempt leaves its value for
    // the next one. What remains past entry is what the caller refunds.
    trophy->value = values[entry++];
    RaceModeMessage message(RaceModeMessage::kTrophyDropped);
    message.ownerId = trophy->ownerId;
    message.sequence = trophy->sequence;
    message.kartIndex = KartNetMessages::getKartNetIndex(&hit);
    send(message, false);
  }
  int32_t unplaced = 0;
  for (uint32_t i = entry; i < n; ++i) unplaced += values[i];
  return unplaced;
}

// Behind the kart along its heading, on the ground below: a spot at the kart's height until the
// drop rays meet the track's collision.
bool RaceSystemCatchTheTrophy::findDropSpot(const Kart& kart, float angle, float distance, KtMatrix4& out) {
  const KtMatrix4& at = *kart.getWorldTransform();
  const float c = std::cos(angle), s = std::sin(angle);
  // At angle 0 this is the reverse of the kart's forward column; other angles swing it toward the
  // side column. The vertical part is dropped, so the spot keeps the kart's height even on a
  // slope.
  const KtVector4 back{-(at.col[2].x * c + at.col[0].x * s), 0.0f, -(at.col[2].z * c + at.col[0].z * s), 0.0f};
  out = KtMatrix4();
  out.col[3] = {at.col[3].x + back.x * distance, at.col[3].y, at.col[3].z + back.z * distance, 1.0f};
  return true;
}

// From the system's own pool until trophies come from the spawn pools; named as a spawn would be.
Trophy* RaceSystemCatchTheTrophy::spawnTrophy(const KtMatrix4& at) {
  for (Trophy& trophy : m_pool) {
    if (trophy.state != Trophy::kNotSpawned) continue;
    // Sequences run from 0 to 65534, beginning with 1, so 65535 is not handed out. After the wrap
    // numbers repeat, and findTrophy then relies on the older trophy having left the pool.
    m_sequence = (m_sequence + 1) % 65535;
    trophy.applySpawnContext(at, 0, m_sequence);
    // Pool trophies stay in live after they despawn, so a reused one is already there. Adding it
    // again would update it twice in a frame.
    if (std::find(live.begin(), live.end(), &trophy) == live.end()) live.push_back(&trophy);
    return &trophy;
  }
  return nullptr;
}

Trophy* RaceSystemCatchTheTrophy::findTrophy(uint32_t ownerId, uint32_t sequence) const {
  for (Trophy* trophy : live)
    if (trophy->ownerId == ownerId && trophy->sequence == sequence && trophy->state != Trophy::kNotSpawned) return trophy;
  return nullptr;
}

void RaceSystemCatchTheTrophy::onTrophyCollected(Kart& kart, Trophy& trophy) {
  if (kart.getEntrant() != nullptr && kart.getEntrant()->score.finished == 0) RaceModeSupport::addPoints(kart.getEntrant(), trophy.value);
  // A dropped trophy was not placed from a slot, so there is none to empty. For the others,
  // emptying the slot is what lets fillSlots put a new trophy there.
  if (trophy.kind == Trophy::kDropped) return;
  for (TrophySlot& slot : trophySlots)
    if (slot.trophy == &trophy) slot.trophy = nullptr;
}

void RaceSystemCatchTheTrophy::onTrophyDespawned(Trophy& trophy) {
  // Covers a trophy that goes without being collected: a slot still pointing at it would count as
  // occupied and stay bare.
  if (trophy.kind != Trophy::kDropped)
    for (TrophySlot& slot : trophySlots)
      if (slot.trophy == &trophy) slot.trophy = nullptr;
}

void RaceSystemCatchTheTrophy::send(const RaceModeMessage& message, bool toHost) {
  if (toHost) network().sendToHost(message.header.id, RaceModeMessages::encode(message), RaceModeMessage::kChannel, true);
  else network().sendToAll(message.header.id, RaceModeMessages::encode(message), RaceModeMessage::kChannel, true);
}

void RaceSystemCatchTheTrophy::sendCollectRequest(Kart& kart, Trophy& trophy) {
  RaceModeMessage message(RaceModeMessage::kTrophyCollect);
  message.kartIndex = KartNetMessages::getKartNetIndex(&kart);
  message.ownerId = trophy.ownerId;
  // Owner id and sequence name the trophy, because a pointer means nothing on another device.
  message.sequence = trophy.sequence;
  send(message, true);
}

void RaceSystemCatchTheTrophy::onStartTimer(const NetworkMessage& received) {
  RaceModeMessage message;
  if (RaceModeMessages::decode(received, message) != 0) return;
  // The message carries a point in race time, not a duration, so the time spent on the way is
  // taken off. An end at 12 heard at 9.5 leaves 2.5; heard at 13 it leaves 0.
  setStartTimer(std::max(0.0f, message.raceTime - RaceModeSupport::raceTime()));
}

void RaceSystemCatchTheTrophy::onTrophySpawned(const NetworkMessage& received) {
  RaceModeMessage message;
  if (RaceModeMessages::decode(received, message) != 0) return;
  // A message for a trophy this device does not have is passed over.
  if (Trophy* trophy = findTrophy(message.ownerId, message.sequence)) trophy->startSpawning();
}

void RaceSystemCatchTheTrophy::onTrophyDropped(const NetworkMessage& received) {
  RaceModeMessage message;
  if (RaceModeMessages::decode(received, message) != 0) return;
  Trophy* trophy = findTrophy(message.ownerId, message.sequence);
  Kart* kart = KartNetMessages::getKartByNetIndex(message.kartIndex);
  // Both must be found: the trophy is told which kart it fell from.
  if (trophy != nullptr && kart != nullptr) trophy->setDropped(*kart);
}

// The host decides and relays a collection; a client only follows the host's word.
void RaceSystemCatchTheTrophy::onCollectRequest(const NetworkMessage& received) {
  RaceModeMessage message;
  if (RaceModeMessages::decode(received, message) != 0) return;
  Trophy* trophy = findTrophy(message.ownerId, message.sequence);
  Kart* kart = KartNetMessages::getKartByNetIndex(message.kartIndex);
  if (trophy == nullptr || kart == nullptr) return;
  const bool authority = isAuthority();
  // The same message id serves as request and as verdict. A client stops here after applying the
  // host's word, and a device playing alone has no one to tell. Any result other than 1 ends here
  // too, so a request that collected nothing is not passed on.
  if (trophy->tryCollect(*kart, authority) != 1 || !authority || !network().isSessionActive()) return;
  network().sendToAll(message.header.id, RaceModeMessages::encode(message), RaceModeMessage::kChannel, false);
}

void RaceSystemCatchTheTrophy::onTrophiesDropped(const NetworkMessage& received) {
  RaceModeMessage message;
  if (RaceModeMessages::decode(received, message) != 0) return;
  Kart* kart = KartNetMessages::getKartByNetIndex(message.kartIndex);
  Kart* other = KartNetMessages::getKartByNetIndex(message.otherKartIndex);
  if (kart == nullptr) return;
  // Points travel as a positive number and are negated here to show as a loss. The other kart may
  // be missing, as after a collision; the hit kart may not.
  RaceModeSupport::postScoreIncrease(kart->getEntrant(), -static_cast<int32_t>(message.points), other != nullptr ? other->getEntrant() : nullptr);
  struct {
    MessageRecord header;
    Kart* kart;
    int32_t count;
  } dropped{{}, kart, static_cast<int32_t>(message.count)};
  RaceModeSupport::post(dropped, "KARTDROPPEDTROPHIES");
}

void RaceSystemCatchTheTrophy::onWeaponHit(MessageRecord* record) {
  // The size is checked before the cast, since a shorter record would be read past its end.
  if (record->size < sizeof(ActualWeaponHitMessage)) return;
  const auto* hit = reinterpret_cast<const ActualWeaponHitMessage*>(record);
  // Balloons and rain clouds take nothing.
  if (hit->kind == 11 || hit->kind == 16 || hit->victim == nullptr) return;
  (void)onKartHit(*hit->victim, hit->attacker);
}

void RaceSystemCatchTheTrophy::onCollisionHit(MessageRecord* record) {
  // Names just the front of the record, the part needed here, so the size test accepts a longer
  // one as well.
  struct Hit {
    MessageRecord header;
    Kart* kart;
  };
  if (record->size < sizeof(Hit)) return;
  // A collision passes no attacker, so the loss is announced without another entrant.
  if (Kart* kart = reinterpret_cast<const Hit*>(record)->kart) (void)onKartHit(*kart, nullptr);
}
