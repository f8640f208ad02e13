// What the framework and the karts ask of the race flow: its state and its clock. The race
// area's race flow system answers; the framework never sees its class.
#pragma once

#include <cstdint>

class RaceFlowQueries {
public:
  // The process's race flow, null when none exists (its constructor sets it, its destructor clears it).
  static RaceFlowQueries* get() { return s_instance; }

  // 0 idle ... 7 post race.
  virtual int32_t getRaceFlowState() const = 0;
  // Synchronised seconds since the race was entered (0 before, and after the race was left).
  virtual float getTimeSinceEnter() const = 0;
  // The race application state enters a race (nothing on a client).
  virtual void requestRestartAsHost() = 0;

protected:
  RaceFlowQueries() { s_instance = this; }
  virtual ~RaceFlowQueries() {
    if (s_instance == this) s_instance = nullptr;
  }

private:
  static inline RaceFlowQueries* s_instance = nullptr;
};
