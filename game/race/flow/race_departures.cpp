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
  if (m_told != nullptr) m_told->setRaceRunning(false);
  m_told = nullptr;
  m_recorded = m_hostLeft = m_orphansHere = false;
  m_host = 0;
  m_peers.clear();
  m_waiting.clear();
  m_racers.clear();
  m_orphans.clear();
}

void RaceDepartures::record(const NetworkSessionView& view) {
  m_recorded = true;
  m_host = view.deviceOf(view.hostPeer);
  m_peers = view.devices;
  m_racers.clear();
  // The field may be older than the session's numbers: its device keys hold, a number only
  // where the field has no key.
  for (const NetworkRaceField::Entrant& entry : NetworkRaceField::get().entrants) {
    const uint64_t device = entry.device != 0 ? entry.device : view.deviceOf(entry.peer);
    m_racers.push_back({static_cast<uint32_t>(entry.slot), device, entry.ai});
  }
  KtLog::outputArgs("GAME", "RaceManagerSystem: the race's session has %zu peers, host %u\n", view.peers.size(),
                    view.hostPeer);
}

void RaceDepartures::update(NetworkMessaging& network, RaceResultsTable& results, AIManagerSystem* ai) {
  const NetworkSessionView view = network.session();
  if (!view.active) return;
  // Only a session with a host that lists this device tells who is there: while it elects, or
  // while this device joins again, nobody is known to have gone.
  const bool settled = view.hostPeer != 0 && view.localPeer != 0;
  if (!m_recorded) {
    if (!settled) return;
    record(view);
    // From here a host that leaves is succeeded by the racers at once: its computer drivers
    // would stand still through an election.
    network.setRaceRunning(true);
    m_told = &network;
    return;
  }
  if (settled) follow(view, results);
  // The computer drivers wait for the new game host, which simulates them from where they stand.
  const bool here = settled && view.hostPeer == view.localPeer;
  if (!m_orphans.empty() && here != m_orphansHere) simulateOrphans(here, ai);
}

void RaceDepartures::follow(const NetworkSessionView& view, RaceResultsTable& results) {
  const uint64_t host = view.deviceOf(view.hostPeer);
  if (host != m_host) {
    // A new host: the session re-formed. The old host is gone unless listed; the others join the
    // new session in their own time and are followed again once they have.
    const uint64_t old = m_host;
    m_host = host;
    m_waiting.insert(m_waiting.end(), m_peers.begin(), m_peers.end());
    m_peers.clear();
    if (!view.hasDevice(old)) {
      m_hostLeft = true;
      m_waiting.erase(std::remove(m_waiting.begin(), m_waiting.end(), old), m_waiting.end());
      depart(old, results);
    }
  }
  for (size_t i = 0; i < m_waiting.size();) {
    if (!view.hasDevice(m_waiting[i])) {
      ++i;
      continue;
    }
    m_peers.push_back(m_waiting[i]);
    m_waiting.erase(m_waiting.begin() + static_cast<std::ptrdiff_t>(i));
  }
  // A racer's device the session lists and nobody follows (this device was apart from the session
  // when it recorded the race, hosting itself alone) is followed from here on: its departure counts.
  auto known = [](const std::vector<uint64_t>& devices, uint64_t device) {
    return std::find(devices.begin(), devices.end(), device) != devices.end();
  };
  for (const Racer& racer : m_racers)
    if (racer.device != 0 && view.hasDevice(racer.device) && !known(m_peers, racer.device) && !known(m_waiting, racer.device))
      m_peers.push_back(racer.device);
  for (size_t i = 0; i < m_peers.size();) {
    const uint64_t device = m_peers[i];
    if (view.hasDevice(device)) {
      ++i;
      continue;
    }
    m_peers.erase(m_peers.begin() + static_cast<std::ptrdiff_t>(i));
    depart(device, results);
  }
}

void RaceDepartures::depart(uint64_t device, RaceResultsTable& results) {
  for (EntrantIterator it = EntrantIterator::begin(); it.get() != nullptr; it.next()) {
    Entrant& entrant = *it.get();
    const Racer* racer = nullptr;
    for (const Racer& r : m_racers)
      if (r.entrantId == entrant.id) racer = &r;
    if (racer == nullptr || racer->device != device || entrant.score.left != 0) continue;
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
    if (here) kart->takeOverFromPeer();
    else kart->setLocal(false);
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
