// Peers that leave a networked race while it runs: each remaining device notices the departure
// itself, marks the departed peer's own karts as left (parked and ghosted, out of the standings
// and the end conditions, a result of their own at the bottom of the table) and the new game
// host takes over the computer drivers the departed host simulated, so every remaining device
// writes the same results.
#pragma once

#include <cstdint>
#include <vector>

class AIManagerSystem;
class Entrant;
class NetworkMessaging;
class RaceResultsTable;

class RaceDepartures {
public:
  // Forget the race's peers: the next networked frame records them afresh.
  void reset();
  // Once a frame while a race runs: records the session's host and peers on the first
  // frame with a host, then compares. A session whose host changed re-forms under new ids: only
  // the departed host is known then, and later departures are not followed.
  void update(const NetworkMessaging& network, RaceResultsTable& results, AIManagerSystem* ai);

  // The peers recorded at the race's start and whether the host among them left (tests).
  const std::vector<uint32_t>& racePeers() const { return m_peers; }
  bool hostLeft() const { return m_hostLeft; }

private:
  // The karts raced on peer: its players' karts leave, its computer drivers wait for a new host.
  void depart(uint32_t peer, RaceResultsTable& results);
  static void leave(Entrant& entrant, RaceResultsTable& results);
  // The departed host's computer drivers are simulated on the game host: here while this device
  // is it, else followed (two devices may both host for a moment before the session settles).
  void simulateOrphans(bool here, AIManagerSystem* ai);

  // Each entrant's peer as the race's field had it at the start: the field itself may be emptied
  // while the session has no host.
  struct Racer {
    uint32_t entrantId = 0;
    uint32_t peer = 0;
    bool ai = false;
  };
  std::vector<Racer> m_racers;
  bool m_recorded = false;
  bool m_hostLeft = false;
  uint32_t m_host = 0;
  std::vector<uint32_t> m_peers;
  std::vector<int32_t> m_orphans;  // slots of computer drivers whose peer left
  bool m_orphansHere = false;      // this device simulates them
};
