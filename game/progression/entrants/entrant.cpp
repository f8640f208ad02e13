// The entrant's answers that need the player.
#include "progression/entrants/entrant.h"

#include "framework/gamevalues/game_value.h"
#include "framework/gamevalues/game_value_database.h"
#include "player.h"

#include <cstdio>
#include <cstring>

#include <algorithm>
#include <vector>

namespace {
std::vector<Entrant*>& entrantList() {
  static std::vector<Entrant*> list;
  return list;
}
} // namespace

bool Entrant::isRemote() const { return player != nullptr && player->remote != 0; }

float Entrant::getPerkValue(const char* name) const {
  for (uint32_t i = 0; i < perkValueCount; ++i)
    if (std::strcmp(perkValues[i].name, name) == 0) return perkValues[i].value;
  char key[96];
  std::snprintf(key, sizeof(key), "perks_property_base.%s", name);
  const GameValueEntry* entry = GameValueDatabase::findValue(key);
  if (entry != nullptr && entry->value != nullptr)
    return entry->value->getType() == GameValueType::kInt ? static_cast<float>(GameValueInt::read(entry->value)) : GameValueFloat::read(entry->value);
  return std::strstr(name, "chance") != nullptr ? 0.0f : 1.0f;
}

bool Entrant::setPerkValue(const char* name, float value) {
  for (uint32_t i = 0; i < perkValueCount; ++i)
    if (std::strcmp(perkValues[i].name, name) == 0) return perkValues[i].value = value, true;
  if (perkValueCount == kPerkValues) return false;
  EntrantPerkValue& slot = perkValues[perkValueCount++];
  std::snprintf(slot.name, sizeof(slot.name), "%s", name);
  slot.value = value;
  return true;
}

void EntrantScore::applyNetworkScore(int32_t newTotal, const int32_t* points, const float* showUntil, uint32_t count) {
  if (groupSum != nullptr) *groupSum += newTotal - total;
  total = newTotal;
  for (uint32_t i = 0; i < count; ++i) {
    if (awardCount == kMaxAwards) {
      std::copy(awards + 1, awards + kMaxAwards, awards);
      --awardCount;
    }
    uint32_t at = awardCount;
    while (at > 0 && awards[at - 1].showUntil > showUntil[i]) {
      awards[at] = awards[at - 1];
      --at;
    }
    awards[at] = {points[i], showUntil[i]};
    ++awardCount;
  }
}

void EntrantScore::addPoints(int32_t points, float now) {
  total += points;
  if (groupSum != nullptr) *groupSum += points;
  if (sendPending == 0) pendingSince = now;
  sendPending = 1;
}

void EntrantIterator::add(Entrant* entrant) {
  std::vector<Entrant*>& list = entrantList();
  if (entrant != nullptr && std::find(list.begin(), list.end(), entrant) == list.end()) list.push_back(entrant);
}

void EntrantIterator::remove(Entrant* entrant) {
  std::vector<Entrant*>& list = entrantList();
  list.erase(std::remove(list.begin(), list.end(), entrant), list.end());
}

Entrant* EntrantIterator::get() const {
  const std::vector<Entrant*>& list = entrantList();
  return m_index < list.size() ? list[m_index] : nullptr;
}
