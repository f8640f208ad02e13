// One pin of the event-select globe: the event it stands for, where on the globe it sits (its
// track's country, moved by an offset that keeps overlapping pins apart) and what it shows.
#pragma once

#include "base/math/kt_vector4.h"

#include <cstdint>

class TrackDatabaseEntry;

struct EventLocation {
  // The fixed key of the daily challenge's pin; every other pin is keyed by its country's name.
  static constexpr uint32_t kDailyPinKey = 0xCA472E10u;

  // Every field cleared except the flag's name.
  void reset();
  // Moves the pin by a along the surface of the sphere of radius |c| about -c.
  void nudgeOnSphere(const KtVector4& a, const KtVector4& c);
  // The globe location this pin sits on: the daily key, else the djb2 of its track's country
  // name ("" without a track, base or country).
  uint32_t getPinKey() const;

  int32_t index = 0;
  int32_t number = 0;
  uint8_t valid = 0;
  uint8_t locked = 0;
  uint8_t isNext = 0;       // the cup's next event to play (the profile's current cup only)
  uint8_t special = 0;      // a boss race, or upgraded
  uint8_t placeholder = 0;  // the lone record of a cup without playable events
  uint8_t boss = 0;
  uint8_t daily = 0;        // the daily challenge (its race mode is "Challenge")
  int32_t eventId = -1;
  const TrackDatabaseEntry* track = nullptr;
  int32_t raceMode = 0;
  KtVector4 offset{0.0f, 0.0f, 0.0f, 0.0f};
  int32_t trophies = 0;
  int32_t trophySlots = 0;
  char flagName[48] = {};  // the pin flag's override; kept by reset
};
