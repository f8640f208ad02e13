// The host's side of the race set-up: forming the field, the AI drivers and the grid, the event
// lists and draws, the stage progress and the field's repair when peers leave.
#include "network/network_race_setup.h"

#include "base/time/kt_time.h"
#include "network/network_race_setup_catalogue.h"

#include <algorithm>

// Forms the whole field on the game host; on other peers it returns without touching anything. The
// order counts: players are listed before AI drivers so the AI count can fill up to the target,
// the grid needs the finished field, and drawEvent() needs the lists that rebuildEventLists() has
// just filled.
void NetworkRaceSetup::enter() {
  if (!m_peers->isLocalPeerGameHost()) return;
  // The smallest non-zero entrant count of the peers, whatever their order: a peer that leaves it
  // open (0) does not decide.
  uint32_t target = 0;
  // Peers beyond kMaxEntrants get no entrant, which keeps the writes to m_entrants inside the
  // array.
  const uint32_t peerCount = std::min(m_peers->getPeerCount(), kMaxEntrants);
  for (uint32_t i = 0; i < peerCount; ++i) {
    const uint32_t wanted = m_peers->getPeer(i).info.entrantCount;
    // With wishes of 0, 8 and 6 the target goes 0, 8, 6: the zero is skipped and the smaller wish
    // wins.
    if (wanted != 0 && (target == 0 || wanted < target)) target = wanted;
  }
  // The target never falls below the number of players: a wish of 6 with 8 peers gives 8. If every
  // peer leaves it open, the field is the players alone, without AI drivers.
  target = std::min(std::max(target, peerCount), kMaxEntrants);
  m_entrantCount = 0;
  for (uint32_t i = 0; i < peerCount; ++i) {
    NetworkRaceSetupEntrant entrant;
    // The count goes up only after the entrant is stored, so drawDriver() compares against the
    // entrants already placed and not against this unfinished one.
    entrant.driver = drawDriver(m_entrants, m_entrantCount);
    entrant.peer = m_peers->getPeer(i);
    entrant.ai = false;
    entrant.slot = m_entrantCount;
    m_entrants[m_entrantCount++] = entrant;
  }
  while (m_entrantCount < target) {
    NetworkRaceSetupEntrant entrant;
    entrant.driver = drawDriver(m_entrants, m_entrantCount);
    entrant.ai = true;
    entrant.slot = m_entrantCount;
    // AI entrants count as load too, so they spread by themselves. With two peers and a target of
    // 5, the players give 1/2 each and the first peer takes the tie; the second then has 1/3
    // against 2/3 and takes the next; the last goes to the first again.
    if (const NetworkSessionPeer* peer = leastLoadedPeer()) entrant.peer = *peer;
    m_entrants[m_entrantCount++] = entrant;
  }
  assignGridSlots();
  rebuildEventLists();
  const NetworkRaceSetupEvent drawn = drawEvent();
  m_event.track = drawn.track, m_event.raceMode = drawn.raceMode;
  m_event.difficulty = 1;
  m_event.value = static_cast<uint64_t>(static_cast<uint32_t>(KtTime::getSeconds()));
  // The clock is read again here because the deadline below is counted from m_now, which otherwise
  // holds the time of an earlier call.
  m_now = clockNow();
  m_stage = kNetworkRaceSetupEventsAndEntrants;
  m_deadline = m_now + getEventsAndEntrantsTimeMs();
  broadcastEntrants();
  sendEvent();
  sendStage();
  post(kEntrantsChangedEvent);
  post(kEventChangedEvent);
}

// Finds the peer that runs the smallest share of the entrants listed so far, matched by network
// id. The strict comparison gives a tie to the peer listed first; null comes back only when the
// session lists no peers.
const NetworkSessionPeer* NetworkRaceSetup::leastLoadedPeer() const {
  const NetworkSessionPeer* best = nullptr;
  double bestShare = 0.0;
  for (uint32_t p = 0; p < m_peers->getPeerCount(); ++p) {
    const NetworkSessionPeer& peer = m_peers->getPeer(p);
    uint32_t runs = 0;
    for (uint32_t i = 0; i < m_entrantCount; ++i) runs += m_entrants[i].peer.networkId == peer.networkId ? 1 : 0;
    const double share = m_entrantCount != 0 ? static_cast<double>(runs) / m_entrantCount : 0.0;
    if (best == nullptr || share < bestShare) best = &peer, bestShare = share;
  }
  return best;
}

// Draws the kart first and then a driver who owns it, so that karts repeat as little as the tables
// allow. If no unlisted driver has that kart, any unlisted driver will do, and if all are listed
// the answer is driver 0.
uint32_t NetworkRaceSetup::drawDriver(const NetworkRaceSetupEntrant* listed, uint32_t count) {
  // The cap of 65 is the size of the two driver arrays below; drivers in later rows are not drawn.
  const uint32_t drivers = std::min<uint32_t>(m_catalogue->driverCount(), 65);
  const uint32_t karts = m_catalogue->kartCount();
  auto taken = [&](uint32_t driver) {
    for (uint32_t i = 0; i < count; ++i)
      if (listed[i].driver == driver) return true;
    return false;
  };
  int32_t freeKarts[64];
  int32_t freeKartCount = 0;
  for (uint32_t kart = 0; kart < karts && freeKartCount < 64; ++kart) {
    if (m_catalogue->isKartExcludedFromAI(kart)) continue;
    bool used = false;
    // A listed driver without a kart gives -1, which equals no kart row and so blocks none.
    for (uint32_t i = 0; i < count && !used; ++i) used = m_catalogue->driverKart(listed[i].driver) == static_cast<int32_t>(kart);
    if (!used) freeKarts[freeKartCount++] = static_cast<int32_t>(kart);
  }
  const int32_t kart = freeKartCount != 0 ? freeKarts[m_random.rangeInt(0, freeKartCount)] : 0;
  uint32_t candidates[65], freeDrivers[65];
  int32_t candidateCount = 0, freeCount = 0;
  for (uint32_t driver = 0; driver < drivers; ++driver) {
    if (taken(driver)) continue;
    freeDrivers[freeCount++] = driver;
    if (m_catalogue->driverKart(driver) == kart) candidates[candidateCount++] = driver;
  }
  if (candidateCount != 0) return candidates[m_random.rangeInt(0, candidateCount)];
  if (freeCount != 0) return freeDrivers[m_random.rangeInt(0, freeCount)];
  return 0;
}

// Hands out grid slots from the highest perk priority down to 0, in random order within one level.
// With priorities 0, 3, 0, 3 the entrants 1 and 3 share slots 0 and 1 by lot, and entrants 0 and 2
// share slots 2 and 3.
void NetworkRaceSetup::assignGridSlots() {
  uint32_t priority[kMaxEntrants] = {};
  uint32_t highest = 0;
  for (uint32_t i = 0; i < m_entrantCount; ++i) {
    for (uint32_t k = 0; k < 3; ++k) priority[i] = std::max(priority[i], m_catalogue->perkGridPriority(m_entrants[i].perks[k]));
    highest = std::max(highest, priority[i]);
  }
  uint32_t next = 0;
  // The level is signed and 64 bits wide so that it can hold any 32-bit priority and still drop
  // below 0 to end the loop.
  for (int64_t level = highest; level >= 0; --level) {
    uint32_t pending[kMaxEntrants];
    int32_t pendingCount = 0;
    for (uint32_t i = 0; i < m_entrantCount; ++i)
      if (priority[i] == static_cast<uint32_t>(level)) pending[pendingCount++] = i;
    while (pendingCount > 0) {
      const int32_t pick = m_random.rangeInt(0, pendingCount);
      m_entrants[pending[pick]].gridSlot = next++;
      // Closes the gap left by the picked entrant, so that no entrant is drawn twice. Picking the
      // last one copies nothing.
      std::copy(pending + pick + 1, pending + pendingCount, pending + pick);
      --pendingCount;
    }
  }
}

// Gives each AI entrant a new driver while players keep theirs. The players are listed first,
// wherever they stand in the field, so that an AI driver cannot be drawn ahead of a player who
// already has that driver.
void NetworkRaceSetup::redrawAIDrivers() {
  NetworkRaceSetupEntrant listed[kMaxEntrants];
  uint32_t count = 0;
  for (uint32_t i = 0; i < m_entrantCount; ++i)
    if (!m_entrants[i].ai) listed[count++] = m_entrants[i];
  for (uint32_t i = 0; i < m_entrantCount; ++i) {
    if (!m_entrants[i].ai) continue;
    m_entrants[i].driver = drawDriver(listed, count);
    // Listed only after its new driver is set, so the next draw avoids the new driver while the
    // old one is free again.
    listed[count++] = m_entrants[i];
  }
}

// The lists become the union of what the peers have reached: one peer's progress is enough to
// bring a track in for everyone.
void NetworkRaceSetup::rebuildEventLists() {
  m_trackCount = 0, m_raceModeCount = 0;
  for (uint32_t p = 0; p < m_peers->getPeerCount(); ++p) {
    const NetworkSessionPeer& peer = m_peers->getPeer(p);
    addEventsOf(peer, false);
    if (peer.info.fantasyUnlocked != 0) addEventsOf(peer, true);
  }
}

void NetworkRaceSetup::addEventsOf(const NetworkSessionPeer& peer, bool fantasy) {
  const uint32_t lastCup = fantasy ? peer.info.fantasyCup : peer.info.cup;
  const uint32_t lastEvent = fantasy ? peer.info.fantasyEvent : peer.info.event;
  const int32_t race = m_catalogue->raceModeIndex("Race");
  const int32_t boss = m_catalogue->raceModeIndex("Boss");
  const uint32_t cups = m_catalogue->cupCount(fantasy);
  for (uint32_t cup = 0; cup <= lastCup && cup < cups; ++cup) {
    // For a peer at cup 2, event 1, cups 0 and 1 give all their events and cup 2 gives events 0
    // and 1. Cup 0 is open in full even when it is the peer's current cup.
    uint32_t events = m_catalogue->cupEventCount(fantasy, cup);
    // In its current cup a player has reached only its next event.
    if (cup == lastCup && cup != 0) events = std::min(events, lastEvent + 1);
    for (uint32_t event = 0; event < events; ++event) {
      // Track and mode are judged apart: an event whose mode is turned down still adds its track.
      // The starting values fail both tests below.
      int32_t track = -1, raceMode = kMaxRaceModes;
      m_catalogue->cupEvent(fantasy, cup, event, track, raceMode);
      if (track >= 0 && m_trackCount < kMaxTracks - 1 &&
          std::find(m_tracks, m_tracks + m_trackCount, track) == m_tracks + m_trackCount)
        m_tracks[m_trackCount++] = track;
      // Modes 8 and above have no wire form: they stay out of a networked event.
      if (raceMode >= 0 && raceMode < kWireNoRaceMode && raceMode != race && raceMode != boss && m_raceModeCount < kMaxRaceModes - 1 &&
          std::find(m_raceModes, m_raceModes + m_raceModeCount, raceMode) == m_raceModes + m_raceModeCount)
        m_raceModes[m_raceModeCount++] = raceMode;
    }
  }
}

// Replaces all three lists, each cut to its array's size. The recent tracks must come oldest
// first, as drawEvent() takes the last one for the newest.
void NetworkRaceSetup::setEventLists(const int32_t* tracks, uint32_t trackCount, const int32_t* raceModes,
                                     uint32_t raceModeCount, const int32_t* recent, uint32_t recentCount) {
  m_trackCount = std::min(trackCount, kMaxTracks);
  std::copy(tracks, tracks + m_trackCount, m_tracks);
  m_raceModeCount = std::min(raceModeCount, kMaxRaceModes);
  std::copy(raceModes, raceModes + m_raceModeCount, m_raceModes);
  m_recentCount = std::min(recentCount, kMaxRecentTracks);
  std::copy(recent, recent + m_recentCount, m_recent);
}

// Draws a track in up to three passes, each looser than the one before: tracks not played
// recently, then all but the latest, then the whole list. The drawn track is remembered here, so
// each call changes the next one's choice.
NetworkRaceSetupEvent NetworkRaceSetup::drawEvent() {
  NetworkRaceSetupEvent event;
  int32_t candidates[kMaxTracks];
  int32_t count = 0;
  const auto recent = [&](int32_t track) { return std::find(m_recent, m_recent + m_recentCount, track) != m_recent + m_recentCount; };
  for (uint32_t i = 0; i < m_trackCount; ++i)
    if (!recent(m_tracks[i])) candidates[count++] = m_tracks[i];
  // With tracks 4 and 7 and both recent, 7 being the latest, this pass leaves 4, so a short list
  // still does not repeat a track at once.
  if (count == 0 && m_recentCount != 0)
    for (uint32_t i = 0; i < m_trackCount; ++i)
      if (m_tracks[i] != m_recent[m_recentCount - 1]) candidates[count++] = m_tracks[i];
  if (count == 0) std::copy(m_tracks, m_tracks + m_trackCount, candidates), count = static_cast<int32_t>(m_trackCount);
  // An empty list draws row 0.
  event.track = count != 0 ? candidates[m_eventRandom.rangeInt(0, count)] : 0;
  // An empty mode list means Race without drawing a number. Otherwise Race comes up about four
  // times in five; addEventsOf() keeps it out of the list, so the rest goes to the other modes.
  const bool plainRace = m_raceModeCount == 0 || m_eventRandom.rangeFloat(0.0f, 1.0f) < 0.8f;
  event.raceMode = plainRace ? m_catalogue->raceModeIndex("Race")
                             : m_raceModes[m_eventRandom.rangeInt(0, static_cast<int32_t>(m_raceModeCount))];
  // Drops the oldest track when the list is full, which makes room for the append that follows.
  if (m_recentCount == kMaxRecentTracks) std::copy(m_recent + 1, m_recent + kMaxRecentTracks, m_recent), --m_recentCount;
  m_recent[m_recentCount++] = event.track;
  return event;
}

// Difficulty and value stay as they were; only the track and the mode are replaced.
void NetworkRaceSetup::takeNewTrackAndMode() {
  const NetworkRaceSetupEvent drawn = drawEvent();
  m_event.track = drawn.track, m_event.raceMode = drawn.raceMode;
}

void NetworkRaceSetup::regenerateEvent() {
  if (!m_peers->isLocalPeerGameHost()) return;
  redrawAIDrivers();
  assignGridSlots();
  takeNewTrackAndMode();
  m_now = clockNow();
  m_stage = kNetworkRaceSetupEventsAndEntrants;
  m_deadline = m_now + getEventsAndEntrantsTimeMs();
  // Answers given for the old event must not count for the new one, or update() could end the
  // stage at once. They are cleared before the broadcast so that the peers receive the cleared
  // state.
  for (uint32_t i = 0; i < m_entrantCount; ++i) m_entrants[i].ready[0] = m_entrants[i].ready[1] = m_entrants[i].veto = false;
  broadcastEntrants();
  sendEvent();
  sendStage();
  post(kEntrantsChangedEvent);
  post(kEventChangedEvent);
}

void NetworkRaceSetup::update() {
  m_now = clockNow();
  if (isHost() && m_stage != kNetworkRaceSetupNone) {
    bool advance = true;
    for (uint32_t i = 0; i < m_entrantCount; ++i) {
      const NetworkRaceSetupEntrant& e = m_entrants[i];
      if (e.ai || e.ready[m_stage]) continue;
      // The first player who is not ready settles it, as the deadline is the same for all. The
      // signed difference survives a wrap of the clock: a deadline of 5 at time 0xFFFFFFF0 gives
      // 21, still ahead.
      advance = static_cast<int32_t>(m_deadline - m_now) < 0;
      break;
    }
    if (advance) {
      const int32_t finished = m_stage++;
      if (finished == kNetworkRaceSetupEventsAndEntrants) m_deadline = m_now + getAssistsTimeMs();
      sendStage();
      sendProgressed(finished);
    }
  }
  if (m_debugPage) printDebugPage();
}

// Without a session host the field is emptied on every device. With one, only the game host
// repairs the field and sends it on.
void NetworkRaceSetup::onSessionChanged() {
  if (m_peers->findSessionHostPeer() == nullptr) {
    m_entrantCount = 0;
    m_stage = kNetworkRaceSetupNone;
    publishField();
    return;
  }
  if (!m_peers->isLocalPeerGameHost()) return;
  bool changed = false;
  for (uint32_t i = 0; i < m_entrantCount; ++i) {
    NetworkRaceSetupEntrant& e = m_entrants[i];
    // The match is by network id, which succeedHost() keeps, so entrants still find their peers
    // after the host has changed.
    const NetworkSessionPeer* peer = m_peers->findPeerById(e.peer.networkId);
    if (peer == nullptr) {
      // The player left: a remaining peer drives its kart.
      if (const NetworkSessionPeer* runner = leastLoadedPeer()) e.peer = *runner, e.ai = true, changed = true;
    } else if (!NetworkSessionPeerInfo::equals(peer->info, e.peer.info)) {
      e.peer.info = peer->info;
      changed = true;
    }
  }
  // Nothing is sent when the field already agrees with the session, so repeated session events
  // cost no traffic.
  if (!changed) return;
  broadcastEntrants();
  post(kEntrantsChangedEvent);
}
