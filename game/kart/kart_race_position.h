// A kart's standing in the race: its reported lap and distance, how many karts are ahead, and
// how often it lapped each opponent. The host (or the lone device) ranks every kart each frame.
#pragma once

#include <cstdint>

class Kart;
class TrackSpace;
class TrackSpaceVolume;

class KartRacePosition {
public:
  static constexpr int32_t kMaxKarts = 12;

  // space null takes track space 0 of the track-space system (if any).
  void initialise(Kart* owner, TrackSpace* space);
  void shutdown() { trackSpace = nullptr; }
  // Race restart: everything from the last report on cleared, standings asked for.
  void reset();

  int32_t getLap() const { return lap; }
  uint8_t getLapPending() const { return lapPending; }
  TrackSpaceVolume* getCurrentVolume() const;

  // A progress report of the owner at raceTime; an older report than the last is dropped.
  void applyProgress(float raceTime, int32_t newLap, uint8_t pending, float newLapDistance, int32_t newVolumeId);
  // The host's standing for the owner (clients).
  void applyStandings(float raceTime, int32_t newPosition, int32_t newLap, uint8_t pending, float newLapDistance,
                      int32_t newVolumeId);
  // The reported distance corrected by the owner's own progress since.
  void updateEstimate();
  // Ranks the owner among every kart of the kart system; the host or lone device also counts
  // laps over opponents.
  void updateRanking();
  // After moving up, tells of each kart passed.
  void checkOvertakes();
  // One log line per kart of the kart system, in position order: lap, lap distance, position.
  static void logStandings();

  Kart* kart = nullptr;
  TrackSpace* trackSpace = nullptr;
  bool networkClient = false;     // positions come from the host's standings
  uint8_t standingsRequested = 0;  // the standings should go out
  float lastUpdateTime = 0.0f;
  int32_t volumeId = 0;
  int32_t lap = 0;
  int32_t highestLap = 0;
  float lapDistance = 0.0f;
  float raceDistance = 0.0f;
  float previousRaceDistance = 0.0f;
  float estimatedRaceDistance = 0.0f;
  int32_t previousPosition = kMaxKarts;
  int32_t position = 0;
  int32_t estimatedPosition = 0;
  uint32_t lappedCount[kMaxKarts] = {};
  uint8_t lapPending = 0;

private:
  bool loaded() const;
  float lapLength() const;
  // Whether other ranks ahead of the owner by distance (mine and theirs), eliminations first.
  bool isAhead(const Kart& other, float mine, float theirs) const;
  void postPositionChanged();
  // Whether the plain log tells this kart's laps and places (kart 0's), or every kart's with --log-frames.
  bool followedInLog() const;
};
