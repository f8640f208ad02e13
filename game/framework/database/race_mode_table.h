// The race modes as the race, HUD, UI and scoring code consult them by index: at most 13,
// read from the game-value collection "racemodes" on first use once the values are ready.
#pragma once

#include "base/containers/kt_hashed_name.h"

#include <cstdint>

class GameValueDatabase;

class RaceModeTable {
public:
  static constexpr int32_t kMaxModes = 13;
  static constexpr int32_t kNone = 13;  // the index of no mode
  static constexpr uint32_t kCachedCount = 13;
  // Cached slots of the modes the code recognises by name hash; the last four are this game's
  // names for "Catch The Trophy", "Classic Elimination", "Total Racing" and "Points Race" (a lap
  // race ranked by points).
  enum CachedSlot : uint32_t {
    kRaceSlot = 0, kEliminationSlot = 1, kChallengeSlot = 7, kBossSlot = 8,
    kCatchTheTrophySlot = 9, kClassicEliminationSlot = 10, kTotalRacingSlot = 11, kPointsRaceSlot = 12
  };
  static constexpr uint32_t kCachedHashes[kCachedCount] = {0x7C8BB060u, 0x8B44EC1Eu, 0xCE83A108u, 0x280B38AAu, 0x0D3AF799u,
                                                           0x2E4F940Fu, 0x97C6E0B0u, 0x98065CA8u, 0x7C8327FCu, 0x2E99832Fu,
                                                           0x24F51A40u, 0x45085E1Du, 0x9461A45Du};

  struct Mode {
    KtHashedName name{""};  // the text belongs to the game value
    uint8_t isValid = 0;
    const char* loctag = "";
    const char* message = "";
    const char* UiTexture = "";
    const char* TutorialTexture = "";
  };

  // Every operation loads the table first. Loading waits for the process's game values to be
  // ready: before that the table stays empty and unlatched, so a later use still reads them.
  static int32_t findIndex(const char* name);
  // An index of 13 or more (or below 0) reads mode 0.
  static bool isValid(int32_t index);
  static const char* getName(int32_t index);
  static const char* getLocTag(int32_t index);
  static const char* getMessage(int32_t index);
  static const char* getUiTexture(int32_t index);
  static const char* getTutorialTexture(int32_t index);
  // The index of the mode cached in slot (kNone when the data has no such mode).
  static int32_t getCachedIndex(uint32_t slot);
  // The number of instances in the collection, not capped at 13.
  static int32_t getCount();
  static bool isLoaded();

  // Reads values now (tests, and the loader once the values are ready).
  static void load(const GameValueDatabase* values);
  // Forgets everything: the next use loads again (the game module's shutdown, tests).
  static void reset();

private:
  static const Mode& mode(int32_t index);
  static void ensureLoaded();
};
