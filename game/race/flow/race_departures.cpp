// Peers that leave a networked race while it runs.
#include "race/flow/race_departures.h"

#include "ai/ai_manager_system.h"
#include "base/core/kt_log.h"
#include "framework/network/network_messaging.h"
#include "framework/network_race_field.h"
#include "kart/kart.h"
#include "progression/entrants/entrant.h"
#include "race/flow/race_results_table.h"

#include <algorithm>

void RaceDepartures::reset() {
  m_recorded = m_hostLeft = m_orphansHere = false;
  m_host = 0;
  m_peers.clear();
  m_racers.clear();
  m_orphans.clear();
}

void RaceDepartures::update(const NetworkMessaging& network, RaceResultsTable& results, AIManagerSystem* ai) {
  const NetworkSessionView view = network.session();
  if (!view.active) return;
  if (!m_recorded) {
    if (view.hostPeer == 0) return;
    m_recorded = true;
    m_host = view.hostPeer;
    m_peers = view.peers;
    m_racers.clear();
    for (const NetworkRaceField::Entrant& entry : NetworkRaceField::get().entrants)
      m_racers.push_back({static_cast<uint32_t>(entry.slot), entry.peer, entry.ai});
    KtLog::outputArgs("GAME", "RaceManagerSystem: the race's session has %zu peers, host %u\n", m_peers.size(), m_host);
    return;
  }
  if (m_host != 0 && view.hostPeer != m_host) {
    // Without its host the session re-forms and numbers its peers anew: the old ids mean nothing
    // from here on, so only the host is known to have left.
    const uint32_t host = m_host;
    m_host = 0;
    m_hostLeft = true;
    m_peers.clear();
    if (host != view.localPeer) depart(host, results);
  } else if (m_host != 0) {
    for (size_t i = 0; i < m_peers.size();) {
      const uint32_t peer = m_peers[i];
      if (view.hasPeer(peer)) {
        ++i;
        continue;
      }
      m_peers.erase(m_peers.begin() + static_cast<std::ptrdiff_t>(i));
      depart(peer, results);
    }
  }
  // The computer drivers wait for the new game host, which simulates them from where they stand.
  const bool here = view.hostPeer != 0 && view.hostPeer == view.localPeer;
  if (!m_orphans.empty() && here != m_orphansHere) simulateOrphans(here, ai);
}

void RaceDepartures::depart(uint32_t peer, RaceResultsTable& results) {
  for (EntrantIterator it = EntrantIterator::begin(); it.get() != nullptr; it.next()) {
    Entrant& entrant = *it.get();
    const Racer* racer = nullptr;
    for (const Racer& r : m_racers)
      if (r.entrantId == entrant.id) racer = &r;
    if (racer == nullptr || racer->peer != peer || entrant.score.left != 0) continue;
    if (racer->ai) {
      if (std::find(m_orphans.begin(), m_orphans.end(), entrant.slotIndex) == m_orphans.end()) m_orphans.push_back(entrant.slotIndex);
      KtLog::outputArgs("GAME", "RaceManagerSystem: kart %d's peer left; its computer driver waits for the game host\n",
                        entrant.slotIndex);
      continue;
    }
    leave(entrant, results);
  }
}

void RaceDepartures::leave(Entrant& entrant, RaceResultsTable& results) {
  // Finished already: the result stands as it came.
  if (entrant.score.finished != 0 || results.hasResult(&entrant)) return;
  entrant.score.left = 1;
  if (Kart* kart = entrant.kart) {
    // Parked where it stopped, a ghost the others drive through, without its effects: nobody
    // drives it any more.
    kart->setNetGhost(true);
    kart->forceVisible(0);
  }
  (void)results.addLeft(&entrant);
  KtLog::outputArgs("GAME", "RaceManagerSystem: kart %d left the race (its peer left the session)\n", entrant.slotIndex);
}

void RaceDepartures::simulateOrphans(bool here, AIManagerSystem* ai) {
  m_orphansHere = here;
  for (const int32_t slot : m_orphans) {
    Entrant* entrant = nullptr;
    for (EntrantIterator it = EntrantIterator::begin(); it.get() != nullptr && entrant == nullptr; it.next())
      if (it.get()->slotIndex == slot) entrant = it.get();
    Kart* kart = entrant != nullptr ? entrant->kart : nullptr;
    if (kart == nullptr || kart->isLocal() == here) continue;
    entrant->setLocallyControlled(here);
    kart->setLocal(here);
    kart->setNetGhost(false);
    // a replica sends nothing; its ticket would hold a place in the limiter's queues
    if (!here) (void)kart->getNetSendTicket().unregister();
    if (ai != nullptr) {
      ai->setDriverActive(kart->getIndex(), here);
      if (here) ai->resetDriverForKart(kart->getIndex());
    }
    KtLog::outputArgs("GAME", "RaceManagerSystem: kart %d %s, its peer having left\n", slot,
                      here ? "is simulated here" : "follows the game host's states");
  }
}
