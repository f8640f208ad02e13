// The audio levels of the device and of the player's options: per category the level the device
// family allows and the level now in force (0 while the option turns the category off).
#pragma once

#include <cstdint>

class GameValueDatabase;

class AudioConfiguration {
public:
  static constexpr uint32_t kCategories = 13;
  static constexpr int32_t kMusic = 6;
  // The device family fields of categories 1-12, in category order.
  static const char* const kFields[kCategories - 1];

  // Every level 3, then categories 1-12 from the device family instance of the performance tier
  // (tier 0 the second instance, 1 the third, 2 and 3 the fourth, else the first); a missing
  // field reads 0. Loaded afterwards, even without the collection.
  void activate(const GameValueDatabase* database, int32_t performanceTier);
  void deactivate() { m_loaded = false; }
  // The options: effects set categories 1-5 and 7-12 to their configured level or 0, music
  // category 6; category 0 keeps 3.
  void applyOptions(bool effectsOn, bool musicOn);
  // Loaded and the category's current level at least level.
  bool isAllowed(int32_t category, int32_t level) const;
  bool isLoaded() const { return m_loaded; }
  int32_t configuredLevel(int32_t category) const;
  int32_t currentLevel(int32_t category) const;
  // Every category's configured and current level (tests and tools).
  void setAllLevels(int32_t level);
  // The constant sound-engine id block from the int list "audio.sound_ids" (ids kept as signed
  // words) into out[max]; the rest 0. The number of ids read.
  static uint32_t readEventTable(const GameValueDatabase* database, uint32_t* out, uint32_t max);

private:
  int32_t m_configured[kCategories] = {};
  int32_t m_current[kCategories] = {};
  bool m_loaded = false;
};
