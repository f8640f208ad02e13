// Peers that leave a networked race while it runs: each remaining device notices the departure
// itself (by the peers' devices, which keep their keys when a re-formed session numbers them
// anew), marks the departed peer's own karts as left (parked and ghosted, out of the standings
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
struct NetworkSessionView;

class RaceDepartures {
public:
  // Forget the race's peers: the next networked frame records them afresh.
  void reset();
  // Once a frame while a race runs: records the session's host and peers on the first frame
  // whose session has a host and lists this device, then compares on every such frame. When
  // another device hosts, the old host is gone unless listed, and each other peer is followed
  // again from the frame the re-formed session lists it.
  // The first such frame also tells the session a race runs, until reset.
  void update(NetworkMessaging& network, RaceResultsTable& results, AIManagerSystem* ai);

  // The devices recorded at the race's start and whether the host among them left (tests).
  const std::vector<uint64_t>& racePeers() const { return m_peers; }
  bool hostLeft() const { return m_hostLeft; }

private:
  void record(const NetworkSessionView& view);
  void follow(const NetworkSessionView& view, RaceResultsTable& results);
  // The karts raced on device: its players' karts leave, its computer drivers wait for a new host.
  void depart(uint64_t device, RaceResultsTable& results);
  static void leave(Entrant& entrant, RaceResultsTable& results);
  // The departed host's computer drivers are simulated on the game host: here while this device
  // is it, else followed (two devices may both host for a moment before the session settles).
  void simulateOrphans(bool here, AIManagerSystem* ai);

  // Each entrant's device as the race's field had it at the start: the field itself may be
  // emptied while the session has no host.
  struct Racer {
    uint32_t entrantId = 0;
    uint64_t device = 0;
    bool ai = false;
  };
  std::vector<Racer> m_racers;
  bool m_recorded = false;
  bool m_hostLeft = false;
  uint64_t m_host = 0;             // the host's device until another hosts
  std::vector<uint64_t> m_peers;   // the devices followed in the race's session
  std::vector<uint64_t> m_waiting; // the race's devices the re-formed session has not listed yet
  std::vector<int32_t> m_orphans;  // slots of computer drivers whose peer left
  bool m_orphansHere = false;      // this device simulates them
  NetworkMessaging* m_told = nullptr;  // the messaging told that the race runs
};
