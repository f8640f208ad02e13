// What the kart system knows of the command line's race before the race exists: whether it was
// asked for, how many of the test track's grid places it races (the karts past them are never
// spawned), the test track's track spaces, and the maker of the race's follower, which the
// program installs from game/app.
#pragma once

#include <cstddef>
#include <cstdint>

class KartRaceDriver;
class KtIAllocPool;
struct KtComponentInitContext;
struct KtMatrix4;

class KartSampleGrid {
public:
  // The grid's places; a race takes the first gridKarts() of them (4 unless set).
  static constexpr int32_t kMaxKarts = 12;
  static constexpr int32_t kDefaultKarts = 4;
  using RaceMaker = KartRaceDriver* (*)(KtIAllocPool* heap);

  // Asks for the command line's race for the process.
  static void enable();
  static bool isEnabled();
  // The first karts (1 to kMaxKarts) of the grid race; leaves the race on or off as it was.
  static void setKarts(int32_t karts);
  // A mode with a field of its own (the time trial's lone kart, the boss duel's two) races that
  // many karts whatever the grid was asked for; 0 gives the grid back to setKarts.
  static void setModeField(int32_t karts);
  static int32_t gridKarts();
  // The world object control's creation filter: false for a grid kart or one of its driver's
  // parts (templates "KartRacer...", names ending "_P") whose place P is past gridKarts().
  static bool takesGridPlace(void* context, const KtComponentInitContext& def);
  // Without a main route in track space 0, the test track's track-space document (the same route,
  // its volumes naming their rendering sets) as gameplay and art track space, so the environment
  // follows the karts through the track's own sets; false (nothing kept) when it cannot be loaded. The
  // race launched from the menus takes them too: the test track carries no track-space object.
  static bool loadTrackSpaces();
  // Without them, a route of volumes along the test track's centre line (its game value), from
  // just ahead of the grid kart at grid (the line's first point without one), so laps and
  // standings count; false when none is made.
  static bool buildCentreLineRoute(const KtMatrix4* grid);

  // Whether a kart log is asked for: the kart system then runs the log's watch over whichever
  // race the race flow runs.
  static void askRaceLog(bool on);
  static bool raceLogAsked();
  // The race's maker and its size in bytes, installed by the program; and the log watch's.
  static void installRace(RaceMaker make, size_t bytes);
  static void installRaceLog(RaceMaker make);
  static KartRaceDriver* makeRaceLog(KtIAllocPool* heap);
  // The race on heap; null without memory or without an installed maker.
  static KartRaceDriver* makeRace(KtIAllocPool* heap);
  static size_t raceBytes();
};
