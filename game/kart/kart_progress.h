// One kart's way round the track: the volume and route it is in, its lap and lap distance,
// wrong-way and stuck detection, and the timed reset that puts it back on the track.
#pragma once

#include "base/containers/kt_vector.h"
#include "base/math/kt_matrix4.h"
#include "framework/message_system.h"

#include <cstdint>

class Kart;
class TrackSpace;
class TrackSpaceVolume;

// A route as the route-switch record names it: type, index and its boost, boost2 and vip bytes.
struct KartRouteRecord {
  int32_t type = 0;
  uint32_t index = 0;
  uint8_t flags[3] = {};
  void set(const TrackSpaceVolume& v);
};

// "KARTSWITCHEDROUTE": the kart left one route for another.
struct KartSwitchedRouteMessage {
  MessageRecord header;
  Kart* kart = nullptr;
  KartRouteRecord from;
  KartRouteRecord to;
};

// Tuning read once from the game values; absent values are 0 / false.
struct KartProgressTuning {
  bool ignoreLapPercentTest = false;
  bool useDebugReset = false;
  float resetWidthOffset = 0.0f;
  float resetHeightOffset = 0.0f;
  float resetFadeOutTime = 0.0f;
  float resetGhostedTime = 0.0f;
  float resetFadeInTime = 0.0f;
  float resetInvincibilityTime = 0.0f;
  float badStateResetTime = 0.0f;
  float stuckResetTime = 0.0f;
  float stuckDistanceThreshold = 0.0f;

  // From the process's game values ("kart.progress.*").
  void load();
};

class KartProgress {
public:
  enum Phase : int32_t { kNone, kGhosted, kFadingOut, kTeleport, kProtected };
  static constexpr uint32_t kStuckCapacity = 16;
  static constexpr uint32_t kStuckSamples = 8;

  explicit KartProgress(KtIAllocPool* allocator);
  ~KartProgress() = default;
  KartProgress(const KartProgress&) = delete;
  KartProgress& operator=(const KartProgress&) = delete;

  // space null takes track space 0 of the track-space system (if any).
  void initialise(Kart* owner, TrackSpace* space);
  void shutdown();
  // Race restart: lap 0, every volume forgotten, all of the lap counted as visited.
  void reset();
  void update(float dt, bool teleported);
  // After a power-up teleport: placed at the volume where the kart now stands (the stretch it
  // skipped counts as driven), then refreshed as teleported.
  void placeAfterTeleport();
  // A computer driver chose a route (of type, index -1 any): the kart follows it where it stands
  // inside one of its volumes, in both track spaces. Nothing while frozen or a reset fades.
  void forceRoute(uint32_t type, int32_t index);
  // mode 0: driving; mode 1: placed by a reset (a forward crossing of the line still counts).
  void setVolume(TrackSpaceVolume* volume, int32_t mode);
  // Starts the timed reset at volume (null: the current or last one). Without any volume the
  // phase stays as it was.
  void requestReset(TrackSpaceVolume* volume, int32_t flag);
  void beginResetAt(const KtMatrix4& transform);
  // A reset asked for by the race world (a shortcut gate sending the kart back): to transform,
  // unless one is already under way.
  void requestResetAt(const KtMatrix4& transform);
  // For drivers in trouble: unless a reset runs, a reset two volumes ahead (the first of them
  // from there on that allows one).
  void resetAhead();
  void setLapAtCurrentPosition(int32_t newLap);

  TrackSpaceVolume* getCurrentVolume() const { return currentVolume != nullptr ? currentVolume : lastVolume; }
  TrackSpaceVolume* getMainVolume() const { return mainVolume != nullptr ? mainVolume : previousMainVolume; }
  // The volume of the art track space the kart is in, else the last one it was in.
  TrackSpaceVolume* getArtVolume() const { return artVolume != nullptr ? artVolume : lastArtVolume; }
  int32_t getLap() const { return lap; }
  bool resetUnderWay() const { return resetPhase >= kGhosted && resetPhase <= kTeleport; }

  KartProgressTuning tuning;
  Kart* kart = nullptr;
  TrackSpace* trackSpace = nullptr;
  TrackSpaceVolume* currentVolume = nullptr;
  TrackSpaceVolume* lastVolume = nullptr;
  TrackSpaceVolume* mainVolume = nullptr;
  TrackSpaceVolume* previousMainVolume = nullptr;
  TrackSpace* artTrackSpace = nullptr;  // track space 1; may be empty
  TrackSpaceVolume* artVolume = nullptr;
  TrackSpaceVolume* lastArtVolume = nullptr;
  TrackSpaceVolume* shortcutVolume = nullptr;  // the shortcut volume being followed
  KtVector<uint8_t> visited;
  int32_t resetPhase = kNone;
  float resetTimer = 0.0f;
  KtMatrix4 resetTransform;
  int32_t lastResetRouteType = 0;
  int32_t lastResetRouteIndex = 0;
  uint32_t repeatedResetCount = 0;
  uint8_t eliminated = 0;
  uint8_t wrongWayShown = 0;
  uint8_t wrongWayReported = 0;
  uint8_t frozen = 0;
  float badStateTimer = 0.0f;
  KtVector4 stuckSamples[kStuckCapacity] = {};
  uint32_t stuckHead = 0;
  uint32_t stuckCount = 0;
  float stuckSampleTimer = 0.0f;
  uint8_t onRacingLineRun = 0;
  float racingLineRunValue = -1.0f;  // progress through the run of racing-line volumes, 0 to 1
  float previousRaceDistance = 0.0f;
  float wrongWayCheckTimer = 0.0f;
  int32_t lap = 0;
  float lapDistance = 0.0f;
  float maxLapDistance = 0.0f;
  float maxRaceDistance = 0.0f;
  float raceDistance = 0.0f;
  uint8_t infiniteResetCatch = 1;
  uint8_t lapPending = 0;
  uint8_t sendRequested = 0;  // a report is owed to the race position
  KtVector4 trackUp{0.0f, 1.0f, 0.0f, 0.0f};

private:
  bool loaded() const;
  // Index of a main-route volume in its route; -1 for others.
  int32_t mainIndex(const TrackSpaceVolume* volume) const;
  TrackSpaceVolume* mainVolumeFor(TrackSpaceVolume* volume) const;
  void countLap();
  void locateArtVolume(const KtVector4& position);
  void markFrom(int32_t index);
  void markBefore(int32_t index);
  uint32_t visitedCount() const;
  void advancePhases(float dt, bool& teleported);
  void checkWrongWay(float dt);
  void checkStuck(float dt);
  void followRacingLine();
  void followShortcut(const KtVector4& position);
  // The debug reset: straight onto the halfway point of the first resettable volume after from.
  void debugResetAt(TrackSpaceVolume* from);
  void postWrongWay(uint32_t flag);
};
