// The race data system's name table, built once, and the power-up lookups over it.
#include "race_data_system.h"

#include "database/database.h"
#include "database/driver_database_entries.h"

// Hashes a fixed list of names at compile time and turns a power-up kind into its name, then into
// its database entry. getPowerupEntry searches by the text getPowerupName returns, so kinds with
// the same name reach the same entry. The table is constant, so it can be read without any set-up
// call.
KT_DEFINE_TYPE(RaceDataSystem, "RaceDataSystem", &GameSubsystem::s_typeInfo);

namespace {
constexpr uint32_t raceDataNameHash(const char* text) {
  // Wraps modulo 2^32; the cast keeps the result independent of char's sign. "A" gives 5381 * 33 +
  // 65 = 177638.
  uint32_t hash = 5381;
  for (; *text != '\0'; ++text) hash = hash * 33u + static_cast<uint8_t>(*text);
  return hash;
}

// Takes text and hash from one literal, so the two cannot drift apart.
#define RACE_DATA_NAME(text) RaceDataSystem::HashedName{text, raceDataNameHash(text)}
// Kinds 7, 8, 9 and 10 carry the names of kinds 0, 1, 5 and 4: they share those catalogue entries.
constexpr RaceDataSystem::HashedName kRaceDataNames[RaceDataSystem::kNames] = {
    RACE_DATA_NAME("Normal"), RACE_DATA_NAME("No damage"), RACE_DATA_NAME("Double damage"), RACE_DATA_NAME("Fragile"),
    RACE_DATA_NAME("PlayerLastAIFirst"), RACE_DATA_NAME("Forwards"), RACE_DATA_NAME("Backwards"), RACE_DATA_NAME("Random"),
    RACE_DATA_NAME("None"), RACE_DATA_NAME("Ricochet"), RACE_DATA_NAME("Seeker"), RACE_DATA_NAME("PulseBubble"),
    RACE_DATA_NAME("SafetyCar"), RACE_DATA_NAME("BubbleTrap"), RACE_DATA_NAME("Overdrive"), RACE_DATA_NAME("WetWeather"),
    RACE_DATA_NAME("Ricochet"), RACE_DATA_NAME("Seeker"), RACE_DATA_NAME("Overdrive"), RACE_DATA_NAME("BubbleTrap"),
    RACE_DATA_NAME("Balloons"), RACE_DATA_NAME("Pulse"), RACE_DATA_NAME("Tailwind"), RACE_DATA_NAME("Static"),
    RACE_DATA_NAME("Teleport"), RACE_DATA_NAME("RainCloud"), RACE_DATA_NAME("BottleRocket"), RACE_DATA_NAME("Repair")};
#undef RACE_DATA_NAME
constexpr uint32_t kFirstPowerup = 9;
constexpr uint32_t kNoneName = 8;
} // namespace

const RaceDataSystem::HashedName* RaceDataSystem::names() { return kRaceDataNames; }

const char* RaceDataSystem::getPowerupName(int32_t kind) {
  if (kind < 0 || kind >= kPowerupKinds) return kRaceDataNames[kNoneName].text;
  // Kind 10 reads row 19, "BubbleTrap", the same text as kind 4 in row 13.
  return kRaceDataNames[kFirstPowerup + static_cast<uint32_t>(kind)].text;
}

const PowerupDatabaseEntry* RaceDataSystem::getPowerupEntry(int32_t kind) {
  const Database* database = Database::instance();
  // The range is tested here too, otherwise a bad kind would search the database for "None".
  if (database == nullptr || kind < 0 || kind >= kPowerupKinds) return nullptr;
  return database->findPowerup(getPowerupName(kind));
}
