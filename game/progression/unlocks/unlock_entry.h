// One unlock rule the unlock system evaluates in a race: a positive action, an achievement or a
// goal a local player holds. It owns the monitors that record race events for it and the
// requirements that must hold; evaluating it for an entrant folds what the monitors qualify into
// a counter (the entrant's slot, the player's achievement counter or goal slot).
#pragma once

#include "progression/unlocks/entrant_unlock_counters.h"

#include <cstdint>
#include <memory>
#include <vector>

class Entrant;
class UnlockEventMonitor;
class UnlockRequirement;
class UnlockSystem;
struct UnlockEntry;

enum class UnlockLogic : uint32_t { Count, IncByValue, Max, Reset, ResetIncByValue, AllMask, DistinctCount, Immediate };
enum class UnlockEntrySource : uint32_t { Achievement = 0, PositiveAction = 1, Goal = 2 };

// A monitor made by name: (system, entry, counter row) gives the monitor, null when it cannot be.
using UnlockMonitorFactory = UnlockEventMonitor* (*)(UnlockSystem* system, UnlockEntry* entry, uint32_t row);

struct UnlockEntry {
  enum Result : int32_t { kAchieved = 0, kNothing = 1, kReset = 2, kProgressed = 3 };

  // Reserves the active and counter slots in row (in that order).
  UnlockEntry(UnlockSystem* system, bool sharingTarget, uint32_t target, int32_t raceModeCondition, bool ooe,
              UnlockEntrySource source, uint32_t row, uint32_t id, uint64_t mask, bool deactivateOnAward, UnlockLogic logic);
  virtual ~UnlockEntry();
  UnlockEntry(const UnlockEntry&) = delete;
  UnlockEntry& operator=(const UnlockEntry&) = delete;

  // The race-mode mask of a condition: -1 none, 1 "Race", 2 refuel, 3 gates, 4 pole position,
  // 5 double time, anything else every mode.
  static uint32_t raceModeMaskOf(int32_t condition);
  // The condition (1-5) whose mode has index, else 0.
  static int32_t conditionOfMode(int32_t modeIndex);
  // The current race's mode index, -1 without race settings.
  static int32_t currentRaceMode();

  // Made by factory for this entry's row: its texts parsed, its times set, activated. A factory
  // that gives nothing, or a monitor without room in the row, is dropped (and logged).
  UnlockEventMonitor* attachMonitor(UnlockMonitorFactory factory, const char* const values[3], float timer,
                                    float minTimer);
  // Appends a monitor made elsewhere (tests, the goal builder); refused when it has no room.
  bool adoptMonitor(std::unique_ptr<UnlockEventMonitor> monitor);
  // The requirement of kind 0-7 in this entry's row; another kind adds nothing.
  UnlockRequirement* addRequirement(uint32_t kind, uint32_t value);

  // The name of the first monitor, for the log: what counted for the entry.
  const char* monitorName() const;
  // 0 achieved, 1 nothing happened, 2 reset, 3 progressed.
  int32_t evaluate(Entrant* entrant);
  virtual void update(float dt);
  virtual void reset(Entrant* entrant, bool keepActive, int32_t monitorMode, bool clearCounter, const int32_t* key);
  // Race enter (and a goal entry added in a running race): active for every entrant with
  // counters when the current mode is in the mask, monitors reset and entered, requirements
  // refreshed; else inactive for all.
  void activateForRace();
  // One entrant given counters after the race was entered: active when the mode is in the mask.
  void activateFor(Entrant* entrant);
  void deactivate(Entrant* entrant);
  void deactivateAll();
  bool isActive(const Entrant* entrant) const;

  void onRaceInitialise();
  void onRaceFinished();
  void onRaceRestart();
  void onRaceQuit();
  void onRaceUninitialise();

  std::vector<std::unique_ptr<UnlockEventMonitor>> monitors;
  std::vector<std::unique_ptr<UnlockRequirement>> requirements;
  UnlockSystem* system = nullptr;
  uint32_t target = 0;
  uint8_t sharingTarget = 0;
  uint32_t raceModeMask = 0;
  uint8_t ooe = 0;
  UnlockEntrySource source = UnlockEntrySource::Achievement;
  uint32_t row = 0;
  uint32_t id = 0;
  uint32_t descriptor[4] = {};
  uint64_t allMask = 0;
  uint8_t deactivateOnAward = 0;
  uint8_t progressLogged = 0;  // the plain log tells an achievement's first progress; the rest --log-frames
  UnlockLogic logic = UnlockLogic::Immediate;
  CounterSlotRef activeSlot, counterSlot;
  // A goal entry's columns of its row, [columnBegin, columnEnd), given back when it goes.
  uint32_t columnBegin = 0, columnEnd = 0;

private:
  // One value of the logic on counter c; r carries between values.
  void applyLogic(Entrant* entrant, int32_t v, int32_t& r);
};
