// Collection views: counting instances from the slot masks, instance views and their fields.
#include "framework/gamevalues/game_value_collection.h"

#include "base/time/kt_time.h"
#include "framework/gamevalues/game_value.h"
#include "framework/gamevalues/game_value_database.h"

#include <bit>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <strings.h>

namespace {

using Name = char[GameValueCollection::kTextSize];

// Every formed name is cut at the buffer's 127 characters: cutting is the intended bound.
__attribute__((format(printf, 2, 3))) void formatCut(char* out, const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::vsnprintf(out, GameValueCollection::kTextSize, format, args);
  va_end(args);
}

void copyCut(char* out, const char* text) { formatCut(out, "%s", text ? text : ""); }

} // namespace

GameValueCollection::GameValueCollection(const GameValueDatabase* database, const char* path, const char* type)
    : GameValueCollection(database, path, type, 1) {}

GameValueCollection::GameValueCollection(const GameValueDatabase* database, const char* path, const char* type,
                                         uint8_t valid)
    : m_database(database), m_valid(valid) {
  copyCut(m_path, path);
  copyCut(m_type, type);
}

GameValueCollection GameValueCollection::initInvalid(const GameValueDatabase* database) {
  return GameValueCollection(database, "Invalid", "Invalid", 0);
}

GameValueCollection GameValueCollection::initChild(const GameValueCollection& instance, const char* childType) {
  Name path;
  formatCut(path, "%s.%s", instance.m_path, instance.m_type);
  return GameValueCollection(instance.m_database, path, childType);
}

int32_t GameValueCollection::getCount() {
  if (m_count >= 0) return m_count;
  m_count = 0;
  for (uint32_t i = 0; i < kMaskCount; ++i) {
    Name name;
    formatCut(name, "%s._%s_instancebitmask%u_", m_path, m_type, i);
    m_masks[i] = m_database ? m_database->orIntValues(name) : 0;
    m_count += std::popcount(m_masks[i]);
  }
  return m_count;
}

int32_t GameValueCollection::slotOfInstance(int32_t index) {
  (void)getCount();
  if (index < 0) return -1;
  int32_t left = index;
  for (uint32_t i = 0; i < kMaskCount; ++i) {
    const int32_t bits = std::popcount(m_masks[i]);
    if (left >= bits) {
      left -= bits;
      continue;
    }
    for (uint32_t j = 0; j < 32; ++j) {
      if ((m_masks[i] & (1u << j)) && left-- == 0) return static_cast<int32_t>(32 * i + j);
    }
  }
  return -1;
}

GameValueCollection GameValueCollection::getInstance(int32_t index) {
  Name type;
  formatCut(type, "%s_%d", m_type, slotOfInstance(index));
  return GameValueCollection(m_database, m_path, type);
}

const char* GameValueCollection::metadataOf(int32_t index) {
  const GameValueCollection instance = getInstance(index);
  return GameValueString::read(instance.getField("_metadata_")->value);
}

GameValueCollection GameValueCollection::findInstanceByName(const char* name, uint8_t* found) {
  const int32_t count = getCount();
  for (int32_t index = 0; name && index < count; ++index) {
    if (std::strcmp(metadataOf(index), name) == 0) {
      if (found) *found = 1;
      return getInstance(index);
    }
  }
  if (found) *found = 0;
  return initInvalid(m_database);
}

int32_t GameValueCollection::indexOfInstance(const char* name) {
  const int32_t count = getCount();
  for (int32_t index = 0; name && index < count; ++index) {
    if (strcasecmp(metadataOf(index), name) == 0) return index;
  }
  return -1;
}

const GameValueEntry* GameValueCollection::getField(const char* field) const {
  Name name;
  formatCut(name, "%s.%s.%s", m_path, m_type, field ? field : "");
  return m_database ? m_database->lookup(name) : GameValueDatabase::missingEntry();
}

const GameValueEntry* GameValueCollection::findField(const char* field) const {
  const GameValueEntry* entry = getField(field);
  return entry == GameValueDatabase::missingEntry() ? nullptr : entry;
}

bool GameValueCollection::hasChildCollection(const char* childType) const {
  Name name;
  formatCut(name, "%s.%s._%s_instancebitmask0_", m_path, m_type, childType ? childType : "");
  return m_database && m_database->hasValue(name);
}

const char* GameValueCollection::getDisplayName() const {
  Name name;
  formatCut(name, "%s.%s._metadata_", m_path, m_type);
  return GameValueString::read(m_database ? m_database->lookup(name)->value : nullptr);
}

bool gameValueLocalMidnight(const GameValueCollection& row, const char* prefix, int32_t& out) {
  const auto field = [&](const char* part) {
    Name key;
    formatCut(key, "%s.%s", prefix, part);
    const GameValueEntry* entry = row.getField(key);
    return entry != nullptr ? GameValueInt::read(entry->value, 0) : 0;
  };
  tm date{};
  date.tm_mday = field("day");
  date.tm_mon = field("month") - 1;
  date.tm_year = field("year") - 1900;
  date.tm_isdst = 0;
  return KtTime::fromLocalTime(date, out) != 0;
}
