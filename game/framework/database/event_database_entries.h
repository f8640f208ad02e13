// Where and how races happen: continents, countries, track bases, tracks, cups and fantasy
// cups with their events, and the scheduled notifications. Fields are game-value handles
// (never null) read by the code that uses them; links to other tables are resolved at load.
#pragma once

#include "framework/database/database.h"

#include <cstdint>
#include <ctime>

class ContinentDatabaseEntry : public DatabaseEntry {
  KT_DECLARE_TYPE()

public:
  ContinentDatabaseEntry(KtIAllocPool* pool, const GameValueCollection& view);

  const GameValueEntry* LocalisationString;
};

class CountryDatabaseEntry : public DatabaseEntry {
  KT_DECLARE_TYPE()

public:
  CountryDatabaseEntry(KtIAllocPool* pool, const GameValueCollection& view);

  ContinentDatabaseEntry* continent;  // null when the "continent" text names none
  const GameValueEntry* loc_tag;
  const GameValueEntry* override_id;
  const GameValueEntry* ui_texture;
  const GameValueEntry* continentName;
  KtDynamicString flagKey;  // "LocationFlag.<override_id>"
};

class BaseDatabaseEntry : public DatabaseEntry {
  KT_DECLARE_TYPE()

public:
  BaseDatabaseEntry(KtIAllocPool* pool, const GameValueCollection& view);

  CountryDatabaseEntry* country;  // null when the "country" text names none
  const GameValueEntry* countryName;
  const GameValueEntry* file_name;
  const GameValueEntry* language_tag;
  const GameValueEntry* desc_tag;
  const GameValueEntry* ui_texture;
  const GameValueEntry* default_lap_count;
  const GameValueEntry* validForTimeTrial;
  const GameValueEntry* lowTargetTime;
  const GameValueEntry* highTargetTime;
  const GameValueEntry* validForHint;
};

class TrackDatabaseEntry : public DatabaseEntry {
  KT_DECLARE_TYPE()

public:
  TrackDatabaseEntry(KtIAllocPool* pool, const GameValueCollection& view);

  BaseDatabaseEntry* base;  // null when the "base" text names none
  const GameValueEntry* baseName;
  const GameValueEntry* valid;
  const GameValueEntry* validfordemo;
  const GameValueEntry* mirror;
  const GameValueEntry* reverse;
  int32_t license;        // "license" of the first unlock condition, 0 without one
  uint8_t unconditional;  // 1 when the track has no "UnlockCondition" collection
};

// One race of a cup.
struct CupEvent {
  const GameValueEntry* difficulty;
  const GameValueEntry* track;
  const GameValueEntry* racemode;
};

class CupDatabaseEntry : public DatabaseEntry {
  KT_DECLARE_TYPE()

public:
  CupDatabaseEntry(KtIAllocPool* pool, const GameValueCollection& view);

  const GameValueEntry* localisation_title;
  const GameValueEntry* localisation_desc;
  const GameValueEntry* boss;
  const GameValueEntry* star_requirement;
  const GameValueEntry* xp_multiplier;
  KtVector<CupEvent> events;  // the "Event" instances in order; a record without room is skipped
  const GameValueEntry* gateTier;
};

class FantasyCupDatabaseEntry : public CupDatabaseEntry {
  KT_DECLARE_TYPE()

public:
  using CupDatabaseEntry::CupDatabaseEntry;
};

class NotificationDatabaseEntry : public DatabaseEntry {
  KT_DECLARE_TYPE()

public:
  NotificationDatabaseEntry(KtIAllocPool* pool, const GameValueCollection& view);

  // The moment as calendar seconds in local time (fields clamped into range, a missing month
  // December, a missing day the 1st), or 0 when it cannot be converted.
  int64_t getTime() const;
  // The broken-down local time getTime converts.
  std::tm getLocalTime() const;

  const GameValueEntry* message;
  const GameValueEntry* day;
  const GameValueEntry* month;
  const GameValueEntry* year;
  const GameValueEntry* hour;
  const GameValueEntry* minute;
};
