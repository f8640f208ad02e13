// The progression tables over game values a download may override: the input's 32-bit words
// become the level thresholds, the pip counts, the licence thresholds and pip rows, and the
// XP amounts queried and gained. Every query and the gem walk of a level-XP gain must end.
#include "base/core/memory/kt_memory_system.h"
#include "framework/gamevalues/game_value.h"
#include "framework/gamevalues/game_value_database.h"
#include "framework/player.h"
#include "progression/tables/experience_award_table.h"
#include "progression/tables/player_level_table.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

namespace {
// Writes to a volatile must be carried out, so the compiler cannot drop the queries whose results
// end here.
volatile uint32_t g_sink;

// Takes the input as 32-bit words in host byte order. Past the end it yields 0, and so does a tail
// of one to three bytes.
struct Words {
  const uint8_t* data;
  size_t size;
  size_t at = 0;
  uint32_t next() {
    uint32_t w = 0;
    if (at + 4 <= size) std::memcpy(&w, data + at, 4);
    at += 4;
    return w;
  }
};

// Prints words as signed decimals, so large ones come out negative: 5 and 0xFFFFFFFF give "5,-1".
// A count of 0 gives an empty text.
std::string list(Words& words, uint32_t count) {
  std::string text;
  for (uint32_t i = 0; i < count; ++i) text += (i != 0 ? "," : "") + std::to_string(static_cast<int32_t>(words.next()));
  return text;
}

void set(GameValueDatabase& values, const char* name, uint8_t code, const std::string& text) {
  (void)values.setValue(GameValueDatabase::hashName(name), code, text.c_str(), GameValueDatabase::kMain);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Words words{data, size};
  auto values = std::make_unique<GameValueDatabase>(&KtMemorySystem::getDefault(), nullptr);
  // 0 to 31 thresholds. The pip list below draws its own count, so the two lists can differ in
  // length.
  const uint32_t levels = words.next() % 32;
  set(*values, "player.requiredXp", GameValueCode::kIntList, list(words, levels));
  set(*values, "player.numPips", GameValueCode::kIntList, list(words, words.next() % 32));
  set(*values, "player.pipRewardValue", GameValueCode::kInt, std::to_string(static_cast<int32_t>(words.next())));
  set(*values, "player.gemRewardValue", GameValueCode::kInt, std::to_string(static_cast<int32_t>(words.next())));
  // The values are set before the tables load, since load takes what it finds at that moment.
  PlayerLevelTable table;
  table.load();
  ExperienceAwardTable award;
  award.levels = &table;
  award.load();
  // Overwrites the licence rows after load, which would otherwise replace them. Thresholds come in
  // no particular order, and a pip count may be 0.
  for (uint32_t k = 0; k < ExperienceAwardTable::kLicences; ++k) {
    award.licenceRequiredXp[k] = words.next();
    award.licencePipCount[k] = words.next() % 1024;
  }
  PlayerProfile profile;
  Player player;
  player.profile = &profile;
  for (int i = 0; i < 8; ++i) {
    const uint32_t xp = words.next();
    const uint32_t level = table.getLevelForXp(xp, 0);
    // The level found for the XP is fed back into the pip query, so the two lookups are tried
    // together.
    g_sink = level + table.getPipForXp(level, xp, 0) + table.getNextPipXp(xp, 0) + table.isPipStart(xp, 0) +
             table.isLevelStart(xp, 0) + static_cast<uint32_t>(table.getLevelProgress(xp, 0) * 100.0f) +
             table.getPipProgress(xp, 0).second;
  }
  profile.driver.level.experience = words.next();
  profile.experience.resources[kLicense] = words.next() % 8;
  profile.experience.resources[kExperience] = words.next();
  // A braced list is evaluated left to right, so the four words are taken in a fixed order and an
  // input replays identically.
  const uint32_t xp[RaceAwardSummary::kComponents] = {words.next(), words.next(), words.next(), words.next(), 0, 0};
  award.awardPlayerLevelExperience(&player, xp);
  uint32_t licenceXp = 0, licence = 0, pips = 0;
  float fraction = 0.0f;
  // Taken after the award, so it reads the player as the gain left it.
  award.licenceSnapshot(player, licenceXp, licence, fraction, pips);
  g_sink = pips + award.last.gems;
  return 0;
}
