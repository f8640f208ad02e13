// What the unlock monitors read of the track: the first track space's volume chains. The track
// area's track-space system answers; progression never sees its class.
#pragma once

#include <cstdint>

class UnlockTrackQueries {
public:
  // The process's track spaces, null when none exist (their constructor sets it, their destructor clears it).
  static const UnlockTrackQueries* get() { return s_current; }

  // The chains (lists 0-15) of the volume type on the first track space that hold volumes and
  // that neither requirements, the AI's recovery nor the VIP route keep apart; 0 without a space.
  virtual uint32_t countRequirementChains(uint32_t type) const = 0;
  // The length of the first track space's first volume list; 0 without a space.
  virtual float firstListLength() const = 0;

protected:
  UnlockTrackQueries() { s_current = this; }
  virtual ~UnlockTrackQueries() {
    if (s_current == this) s_current = nullptr;
  }
  UnlockTrackQueries(const UnlockTrackQueries&) = delete;
  UnlockTrackQueries& operator=(const UnlockTrackQueries&) = delete;

private:
  static inline UnlockTrackQueries* s_current = nullptr;
};
