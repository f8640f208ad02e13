// The event entries: fields from the instance view, links resolved against earlier tables.
#include "framework/database/event_database_entries.h"

#include "base/core/kt_string.h"
#include "framework/gamevalues/game_value.h"
#include "framework/gamevalues/game_value_collection.h"
#include "framework/gamevalues/game_value_database.h"

#include <cstdio>

// Builds the database entries for places, cups and notifications from game-value instances. Each
// constructor keeps field handles, and entries with a parent look it up by name at once: country
// to continent, base to country, track to base. The parent's table must therefore be filled first,
// or the link stays null. Cups gather their races into a pool-backed vector, while notifications
// turn their date fields into calendar seconds only when asked.
KT_DEFINE_TYPE(ContinentDatabaseEntry, "ContinentDataba", &DatabaseEntry::s_typeInfo);
KT_DEFINE_TYPE(CountryDatabaseEntry, "CountryDatabase", &DatabaseEntry::s_typeInfo);
KT_DEFINE_TYPE(BaseDatabaseEntry, "BaseDatabaseEnt", &DatabaseEntry::s_typeInfo);
KT_DEFINE_TYPE(TrackDatabaseEntry, "TrackDatabaseEn", &DatabaseEntry::s_typeInfo);
KT_DEFINE_TYPE(CupDatabaseEntry, "CupDatabaseEntr", &DatabaseEntry::s_typeInfo);
KT_DEFINE_TYPE(FantasyCupDatabaseEntry, "FantasyCupDatab", &CupDatabaseEntry::s_typeInfo);
KT_DEFINE_TYPE(NotificationDatabaseEntry, "NotificationDat", &DatabaseEntry::s_typeInfo);

namespace {

// The callers test the result for null, so an entry built without a database keeps null links.
Database* database() { return Database::instance(); }
} // namespace

ContinentDatabaseEntry::ContinentDatabaseEntry(KtIAllocPool* pool, const GameValueCollection& view)
    : DatabaseEntry(pool, view), LocalisationString(view.getField("LocalisationString")) {}

CountryDatabaseEntry::CountryDatabaseEntry(KtIAllocPool* pool, const GameValueCollection& view)
    : DatabaseEntry(pool, view), continent(nullptr), loc_tag(view.getField("loc_tag")),
      override_id(view.getField("override_id")), ui_texture(view.getField("ui_texture")),
      continentName(view.getField("continent")), flagKey(pool) {
  // continent starts as null and is looked up in the body, once continentName holds its handle.
  if (Database* db = database()) continent = db->findContinent(GameValueString::readEntry(continentName));
  char key[160];
  // snprintf cuts an identifier that does not fit and still terminates the key: the 13-character
  // prefix and the terminator leave room for 146 characters. An override_id of "FR" gives
  // "LocationFlag.FR".
  std::snprintf(key, sizeof(key), "LocationFlag.%s", GameValueString::readEntry(override_id));
  (void)flagKey.assign(key);  // a key the pool cannot hold is cut
}

BaseDatabaseEntry::BaseDatabaseEntry(KtIAllocPool* pool, const GameValueCollection& view)
    : DatabaseEntry(pool, view), country(nullptr), countryName(view.getField("country")),
      file_name(view.getField("file_name")), language_tag(view.getField("language_tag")),
      desc_tag(view.getField("desc_tag")), ui_texture(view.getField("ui_texture")),
      default_lap_count(view.getField("default_lap_count")), validForTimeTrial(view.getField("validForTimeTrial")),
      lowTargetTime(view.getField("lowTargetTime")), highTargetTime(view.getField("highTargetTime")),
      validForHint(view.getField("validForHint")) {
  if (Database* db = database()) country = db->findCountry(GameValueString::readEntry(countryName));
}

TrackDatabaseEntry::TrackDatabaseEntry(KtIAllocPool* pool, const GameValueCollection& view)
    : DatabaseEntry(pool, view), base(nullptr), baseName(view.getField("base")), valid(view.getField("valid")),
      validfordemo(view.getField("validfordemo")), mirror(view.getField("mirror")), reverse(view.getField("reverse")),
      license(0), unconditional(1) {
  if (Database* db = database()) base = db->findBase(GameValueString::readEntry(baseName));
  // The presence of the collection decides unconditional, not the license number. A condition
  // without a license gives 0 and 0, while a track with no condition keeps license 0 and
  // unconditional 1.
  if (view.hasChildCollection("UnlockCondition")) {
    GameValueCollection conditions = GameValueCollection::initChild(view, "UnlockCondition");
    // Only the first condition is read; further instances do not change license.
    license = GameValueInt::read(conditions.getInstance(0).getField("license")->value, 0);
    unconditional = 0;
  }
}

CupDatabaseEntry::CupDatabaseEntry(KtIAllocPool* pool, const GameValueCollection& view)
    : DatabaseEntry(pool, view), localisation_title(view.getField("localisation_title")),
      localisation_desc(view.getField("localisation_desc")), boss(view.getField("boss")),
      star_requirement(view.getField("star_requirement")), xp_multiplier(view.getField("xp_multiplier")),
      events(pool), gateTier(view.getField("gateTier")) {
  (void)events.setCapacity(0, KtVector<CupEvent>::kUnbounded);  // no block taken for 0
  if (!view.hasChildCollection("Event")) return;
  GameValueCollection list = GameValueCollection::initChild(view, "Event");
  const int32_t count = list.getCount();
  for (int32_t i = 0; i < count; ++i) {
    // Only handles are stored, so the track text is not resolved to a track entry here and the cup
    // does not depend on the track table.
    GameValueCollection event = list.getInstance(i);
    // A record the pool cannot hold is skipped; the cup keeps the others.
    (void)events.append(CupEvent{event.getField("difficulty"), event.getField("track"), event.getField("racemode")});
  }
}

NotificationDatabaseEntry::NotificationDatabaseEntry(KtIAllocPool* pool, const GameValueCollection& view)
    : DatabaseEntry(pool, view), message(view.getField("message")), day(view.getField("day")),
      month(view.getField("month")), year(view.getField("year")), hour(view.getField("hour")),
      minute(view.getField("minute")) {}

std::tm NotificationDatabaseEntry::getLocalTime() const {
  // Clamped as unsigned numbers, so a missing (or zero) month, read as -1, becomes December.
  auto clamp = [](int32_t value, uint32_t most) {
    // The cast turns a negative value into a very large one, so a single comparison covers both
    // ends: minute -5 becomes 4294967291 and ends as 59, just as 75 does.
    const uint32_t v = static_cast<uint32_t>(value);
    return static_cast<int>(v < most ? v : most);
  };
  std::tm time{};
  time.tm_sec = 0;
  time.tm_min = clamp(GameValueInt::read(minute->value, 0), 59);
  time.tm_hour = clamp(GameValueInt::read(hour->value, 0), 23);
  const int32_t dayValue = GameValueInt::read(day->value, 0);
  // mktime would take day 0 as the last day of the previous month, so a missing day becomes 1. Day
  // 31 passes for every month, and mktime carries the excess over: 31 April becomes 1 May.
  time.tm_mday = dayValue == 0 ? 1 : clamp(dayValue, 31);
  // tm_mon counts from 0, so a stored 3 becomes 2, which is March.
  time.tm_mon = clamp(GameValueInt::read(month->value, 0) - 1, 11);
  // tm_year counts from 1900, so 2015 becomes 115. Unlike the other fields, the year is not
  // clamped.
  time.tm_year = GameValueInt::read(year->value, 0) - 1900;
  // A negative value makes mktime work out whether daylight saving applies on that date.
  time.tm_isdst = -1;
  return time;
}

int64_t NotificationDatabaseEntry::getTime() const {
  // mktime normalises the structure it is given, so it works on a local copy.
  std::tm time = getLocalTime();
  const std::time_t seconds = std::mktime(&time);
  return seconds == static_cast<std::time_t>(-1) ? 0 : static_cast<int64_t>(seconds);
}
