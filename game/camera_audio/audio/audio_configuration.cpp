// Audio levels from the "DeviceFamily" instances of "audio.configurations" and the options.
#include "camera_audio/audio/audio_configuration.h"

#include "framework/gamevalues/game_value.h"
#include "framework/gamevalues/game_value_collection.h"
#include "framework/gamevalues/game_value_database.h"

// Turns a performance tier into sound levels per category and answers whether a sound of a given
// level may play. activate fills the configured levels, applyOptions derives the current ones from
// them, and isAllowed reads the current ones. Until applyOptions runs after activate, the current
// levels stay at 3 whatever the device family says. readEventTable touches none of this state.
const char* const AudioConfiguration::kFields[kCategories - 1] = {
    "kart", "boosts", "frontend", "horns", "hud", "music", "physics", "powerups", "racemodes", "world", "tracks", "vocalisation"};

namespace {
int32_t familyOfTier(int32_t tier) {
  if (tier == 0) return 1;
  if (tier == 1) return 2;
  return tier == 2 || tier == 3 ? 3 : 0;
}
} // namespace

void AudioConfiguration::activate(const GameValueDatabase* database, int32_t performanceTier) {
  setAllLevels(3);
  if (database != nullptr) {
    GameValueCollection families(database, "audio.configurations", "DeviceFamily");
    GameValueCollection family = families.getInstance(familyOfTier(performanceTier));
    // Category 0 has no field and keeps 3; category c reads kFields[c - 1], so category 6 reads
    // "music".
    for (uint32_t c = 1; c < kCategories; ++c) {
      const GameValueEntry* entry = family.findField(kFields[c - 1]);
      m_configured[c] = entry != nullptr ? GameValueInt::read(entry->value, 0) : 0;
    }
  }
  m_loaded = true;
}

void AudioConfiguration::applyOptions(bool effectsOn, bool musicOn) {
  // With music off, a configured level of 2 becomes a current 0, while the configured value stays
  // for switching back on.
  for (uint32_t c = 1; c < kCategories; ++c) m_current[c] = (c == kMusic ? musicOn : effectsOn) ? m_configured[c] : 0;
  m_current[0] = 3;
}

bool AudioConfiguration::isAllowed(int32_t category, int32_t level) const {
  // An unknown category counts as level 0, so it still passes a request for level 0.
  return m_loaded && currentLevel(category) >= level;
}

int32_t AudioConfiguration::configuredLevel(int32_t category) const {
  return category >= 0 && category < static_cast<int32_t>(kCategories) ? m_configured[category] : 0;
}

int32_t AudioConfiguration::currentLevel(int32_t category) const {
  return category >= 0 && category < static_cast<int32_t>(kCategories) ? m_current[category] : 0;
}

uint32_t AudioConfiguration::readEventTable(const GameValueDatabase* database, uint32_t* out, uint32_t max) {
  // Clearing first means the early return below leaves zeros, not stale ids.
  for (uint32_t i = 0; i < max; ++i) out[i] = 0;
  const GameValueEntry* entry = database != nullptr ? database->lookup("audio.sound_ids") : nullptr;
  const KtVector<int32_t>* list = entry != nullptr ? GameValueIntList::getList(entry->value) : nullptr;
  if (list == nullptr) return 0;
  const uint32_t n = list->count() < max ? list->count() : max;
  for (uint32_t i = 0; i < n; ++i) out[i] = static_cast<uint32_t>((*list)[i]);
  return n;
}

void AudioConfiguration::setAllLevels(int32_t level) {
  for (uint32_t c = 0; c < kCategories; ++c) m_configured[c] = m_current[c] = level;
}
