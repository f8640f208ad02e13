// What progression reads of the race the race area runs: the manager's shared state, the results,
// the first event's guided race, and the profiles' record of the race. The race area's race
// manager answers; progression never sees its class.
#pragma once

#include <cstdint>

class RaceManagerSystem;
struct RaceResult;

class RaceView {
public:
  // The process's race, null when none exists (its constructor sets it, its destructor clears it).
  static const RaceView* get() { return s_current; }

  // The framework's part of the manager: race time, mode name, flow state, finishing order.
  virtual const RaceManagerSystem& managerSystem() const = 0;
  // The final results, winner first, and a cup's championship order.
  virtual uint32_t finalResultCount() const = 0;
  virtual const RaceResult* finalResultAt(uint32_t i) const = 0;
  virtual uint32_t championshipResultCount() const = 0;
  virtual const RaceResult* championshipResultAt(uint32_t i) const = 0;
  // The first event's guided race: whether it runs, and its stage (0 when it does not).
  virtual bool isTutorialActive() const = 0;
  virtual uint32_t tutorialStage() const = 0;
  // Each local player's race written into its profile; completed at the race's end.
  virtual void recordLocalPlayers(bool completed) const = 0;

protected:
  RaceView() { s_current = this; }
  virtual ~RaceView() {
    if (s_current == this) s_current = nullptr;
  }
  RaceView(const RaceView&) = delete;
  RaceView& operator=(const RaceView&) = delete;

private:
  static inline RaceView* s_current = nullptr;
};
