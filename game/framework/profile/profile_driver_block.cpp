// The "Driver" block: written in one layout, read in it or in the older one whose perks lie
// directly in the block.
#include "profile_driver.h"

#include "profile_tables.h"
#include "save_tree.h"

#include <algorithm>
#include <cstdio>

// Saves and restores the driver section as nested blocks, where each beginBlock needs its endBlock
// and the names and nesting must agree between writing and reading. Energy is filed by row number
// but perks by driver name, so the order of the driver rows matters to existing saves for energy
// and not for perks. Levels are stored as experience alone and rebuilt on reading. Perks are
// written inside a "Version2" block, and its absence is how the reader recognises the older
// layout.
void ProfileDriver::writeBlock(SaveTreeWriter& writer) const {
  char key[16];
  writer.beginBlock("Driver");
  writer.writeString("PlayerName", playerName);
  writer.writeUInt("EventSelectLicenceId", eventSelectLicenceId);
  writer.writeInt("Driver", driver);
  writer.writeUInt("Outfit", outfit);
  writer.writeUInt("Kart", kart);
  writer.writeBool("Female", female != 0);
  writer.beginBlock("Energy");
  for (uint32_t row = 0; row < kMaxDrivers; ++row) {
    std::snprintf(key, sizeof(key), "n%u", row);
    writer.writeInt(key, energy[row]);
    std::snprintf(key, sizeof(key), "r%u", row);
    // The start time is stored, not the time remaining, so time spent with the game closed counts
    // towards the recharge at the next update.
    writer.writeTimeAsUint64(key, rechargeStart[row]);
  }
  writer.writeBool("Infinite", infinite != 0);
  writer.endBlock();
  writer.beginBlock("Level");
  writer.writeUInt("Experience", level.experience);
  writer.writeUInt("FantasyExperience", fantasyLevel.experience);
  writer.writeUInt64("LevelLastPost", levelLastPost);
  writer.writeBool("HasFantasyCup", hasFantasyCup != 0);
  writer.endBlock();
  writePerks(writer);
  writer.beginBlock("EquipedPlayAssists");
  for (uint32_t slot = 0; slot < 3; ++slot) {
    std::snprintf(key, sizeof(key), "Assist %u", slot);
    writer.beginBlock(key);
    writer.writeUInt("Id", equipedPlayAssists[slot].id);
    writer.writeUInt("Effect Id", equipedPlayAssists[slot].effectId);
    writer.endBlock();
  }
  writer.endBlock();
  writer.beginBlock("Spinner");
  writer.writeUInt("Id", spinnerId);
  writer.writeInt("Lifetime", spinnerLifetime);
  writer.endBlock();
  writer.endBlock();
}

void ProfileDriver::writePerks(SaveTreeWriter& writer) const {
  char key[16];
  writer.beginBlock("Version2");
  writer.beginBlock("EquipedPerks");
  const ProfileTables& t = tables();
  for (uint32_t row = 0; row < std::min(t.driverCount, kMaxDrivers); ++row) {
    // A row without a name has no key to be filed under, and readPerks skips it in the same way.
    if (t.driverNames[row][0] == '\0') continue;
    writer.beginBlock(t.driverNames[row]);
    for (uint32_t slot = 0; slot < 3; ++slot) {
      std::snprintf(key, sizeof(key), "Perk %u", slot);
      writer.writeUInt(key, equipedPerks[row][slot]);
    }
    writer.endBlock();
  }
  writer.endBlock();
  writer.endBlock();
}

void ProfileDriver::readBlock(SaveTreeReader& reader) {
  char key[16];
  reader.beginBlock("Driver");
  reader.readString("PlayerName", playerName, sizeof(playerName), "Player");
  reader.readUInt("EventSelectLicenceId", eventSelectLicenceId, 0);
  // a row past the driver table would index every per-driver array: keep the Default driver
  const int32_t rows = static_cast<int32_t>(std::min(tables().driverCount, kMaxDrivers));
  // With an empty driver table rows is 0, and the accepted range shrinks to -1 alone, meaning no
  // driver chosen.
  reader.readInt("Driver", driver, -1, -1, rows - 1);
  reader.readUInt("Outfit", outfit, kDefaultOutfit);
  reader.readUInt("Kart", kart, kDefaultKart);
  reader.readBool("Female", female, 0);
  readEnergy(reader);
  reader.beginBlock("Level");
  // The current experience is passed as the fallback, unlike the fields above that fall back to
  // fixed defaults.
  reader.readUInt("Experience", level.experience, level.experience);
  reader.readUInt("FantasyExperience", fantasyLevel.experience, fantasyLevel.experience);
  reader.readUInt64("LevelLastPost", levelLastPost, 0);
  reader.readBool("HasFantasyCup", hasFantasyCup, hasFantasyCup);
  reader.endBlock();
  // Level and pip are not in the save, so they are rebuilt here, which also applies the present
  // table's cap. The explicit modes fill both records whichever game is being played.
  setLevelXp(level.experience, 0);
  setLevelXp(fantasyLevel.experience, 1);
  // The check looks inside the "Driver" block, so it must come after "Level" has been closed and
  // before "Version2" is opened.
  const bool older = !reader.hasValue("Version2");
  if (!older) reader.beginBlock("Version2");
  readPerks(reader, older);
  if (!older) reader.endBlock();
  reader.beginBlock("EquipedPlayAssists");
  for (uint32_t slot = 0; slot < 3; ++slot) {
    std::snprintf(key, sizeof(key), "Assist %u", slot);
    // Skipping before beginBlock keeps the blocks paired; a slot the save lacks keeps what it
    // holds in memory.
    if (!reader.hasValue(key)) continue;
    reader.beginBlock(key);
    // the new profile's empty slot where the id is missing, not assist 0
    reader.readUInt("Id", equipedPlayAssists[slot].id, kNoId);
    reader.readUInt("Effect Id", equipedPlayAssists[slot].effectId, 0);
    reader.endBlock();
  }
  reader.endBlock();
  reader.beginBlock("Spinner");
  reader.readUInt("Id", spinnerId, kNoId);
  reader.readInt("Lifetime", spinnerLifetime, -1);
  reader.endBlock();
  reader.endBlock();
}

void ProfileDriver::readEnergy(SaveTreeReader& reader) {
  char key[16];
  reader.beginBlock("Energy");
  for (uint32_t row = 0; row < kMaxDrivers; ++row) {
    std::snprintf(key, sizeof(key), "n%u", row);
    // The reader works on an int32_t, so the value passes through a wider copy and is narrowed
    // only after the 0 to 127 range has been applied.
    int32_t value = energy[row];
    // energy is a byte: a value it cannot hold keeps the current one
    reader.readInt(key, value, energy[row], 0, 127);
    energy[row] = static_cast<int8_t>(value);
    std::snprintf(key, sizeof(key), "r%u", row);
    reader.readTimeAsUint64(key, rechargeStart[row]);
  }
  reader.readBool("Infinite", infinite, infinite);
  reader.endBlock();
}

// Shared by both layouts. A missing slot key reads as 0, the empty perk; the check against known
// perks applies to the older layout alone.
void ProfileDriver::readPerkKeys(SaveTreeReader& reader, uint32_t row, bool older) {
  char key[16];
  for (uint32_t slot = 0; slot < 3; ++slot) {
    std::snprintf(key, sizeof(key), "Perk %u", slot);
    reader.readUInt(key, equipedPerks[row][slot], 0);
    // perks an older game had and this one does not are dropped
    if (older && equipedPerks[row][slot] != 0 && !tables().isPerkKnown(equipedPerks[row][slot])) equipedPerks[row][slot] = 0;
  }
}

void ProfileDriver::readPerks(SaveTreeReader& reader, bool older) {
  reader.beginBlock("EquipedPerks");
  const ProfileTables& t = tables();
  for (uint32_t row = 0; row < std::min(t.driverCount, kMaxDrivers); ++row) {
    // A driver absent from the save keeps the perks it already has, because its block is never
    // opened.
    if (t.driverNames[row][0] == '\0' || !reader.hasValue(t.driverNames[row])) continue;
    reader.beginBlock(t.driverNames[row]);
    readPerkKeys(reader, row, older);
    reader.endBlock();
  }
  const int32_t defaultRow = t.defaultDriverRow;
  // The older layout's "Custom" driver maps to the default row. It is read after the named
  // drivers, so its perks replace any the loop gave that row. The range check is needed because
  // the row comes straight from the tables.
  if (older && reader.hasValue("Custom") && defaultRow >= 0 && static_cast<uint32_t>(defaultRow) < kMaxDrivers) {
    reader.beginBlock("Custom");
    readPerkKeys(reader, static_cast<uint32_t>(defaultRow), true);
    reader.endBlock();
  }
  reader.endBlock();
}
