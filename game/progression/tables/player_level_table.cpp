// The player levels and their pips.
#include "progression/tables/player_level_table.h"

#include "base/core/kt_log.h"
#include "framework/gamevalues/game_value.h"
#include "framework/gamevalues/game_value_database.h"
#include "progression/tables/game_value_reads.h"
#include "ui/system/ui_flow_manager.h"

#include <algorithm>

namespace {
// Answers questions about player levels from lists of XP starts, pip counts and prices.
// getLevelForXp finds the level, spanOf cuts the XP between its start and the next level's start
// into equal pips, and the pip and progress queries build on those two. The last level has no next
// start, so each of them handles it separately. The handles come from load, which must run before
// the queries can give real values. One table at a time is registered as the current one.
PlayerLevelTable* g_levelTable = nullptr;
} // namespace

using namespace game_value_reads;

PlayerLevelTable::PlayerLevelTable() {
  // The first table made is the registered one; a second one leaves both pointers alone.
  if (g_levelTable == nullptr) g_levelTable = this, setCurrent(this);
}

PlayerLevelTable::~PlayerLevelTable() {
  // Only the registered table clears the pointers, so destroying another one does not unregister
  // it.
  if (g_levelTable == this) g_levelTable = nullptr, setCurrent(nullptr);
}

PlayerLevelTable* PlayerLevelTable::get() { return g_levelTable; }

void PlayerLevelTable::load() {
  displayCc = handle("player.displayCc");
  requiredXp = handle("player.requiredXp");
  numPips = handle("player.numPips");
  skipGemsPrice = handle("player.skipGemsPrice");
  fantasyRequiredXp = handle("player.fantasyRequiredXp");
  fantasyNumPips = handle("player.fantasyNumPips");
  fantasySkipGemsPrice = handle("player.fantasySkipGemsPrice");
  rewardTypeId = handle("player.rewardTypeId");
  rewardValueId = handle("player.rewardValueId");
  gemRewardValue = handle("player.gemRewardValue");
  pipRewardValue = handle("player.pipRewardValue");
  skipGemPriceMinimum = handle("player.skipGemPriceMinimum");
}

bool PlayerLevelTable::fantasy(PlayerLevelMode mode) {
  // Mode -1 follows the flow manager's switch, and without a flow manager the normal lists apply.
  // Any other value except 1 also means the normal lists.
  if (mode == -1) {
    const UiFlowManager* flow = UiFlowManager::instance();
    return flow != nullptr && flow->fantasyCups == 1;
  }
  return mode == 1;
}

uint32_t PlayerLevelTable::getRequiredXp(uint32_t level, PlayerLevelMode mode) const {
  // A level above the last reads the last entry, here and in the two getters below.
  return static_cast<uint32_t>(listAt(fantasy(mode) ? fantasyRequiredXp : requiredXp, std::min(level, kLastLevel)));
}

int32_t PlayerLevelTable::getNumPips(uint32_t level, PlayerLevelMode mode) const {
  return listAt(fantasy(mode) ? fantasyNumPips : numPips, std::min(level, kLastLevel));
}

int32_t PlayerLevelTable::getSkipGemsPrice(uint32_t level, PlayerLevelMode mode) const {
  return listAt(fantasy(mode) ? fantasySkipGemsPrice : skipGemsPrice, std::min(level, kLastLevel));
}

int32_t PlayerLevelTable::getGemRewardValue() const { return intOf(gemRewardValue); }
int32_t PlayerLevelTable::getPipRewardValue() const { return intOf(pipRewardValue); }

uint32_t PlayerLevelTable::getLevelForXp(uint32_t xp, PlayerLevelMode mode) const {
  // below the first level's start is the first level, not the last
  if (xp < getRequiredXp(0, mode)) return 0;
  // Looks for the level whose start is at or below xp while the next start is above it. With
  // starts 0, 100, 250, an xp of 120 is level 1. When two levels share a start, the earlier one is
  // empty and is passed over. At or past the last start nothing matches.
  for (uint32_t i = 0; i < kLastLevel; ++i)
    if (getRequiredXp(i, mode) <= xp && xp < getRequiredXp(i + 1, mode)) return i;
  return kLastLevel;
}

PlayerLevelTable::Span PlayerLevelTable::spanOf(uint32_t level, PlayerLevelMode mode) const {
  Span span;
  level = std::min(level, kLastLevel);
  // The last level answers the default span: all zeros and not usable.
  if (level == kLastLevel) return span;
  span.start = getRequiredXp(level, mode);
  span.end = getRequiredXp(level + 1, mode);
  // The pip count comes from the level being reached, not the one being left.
  const int32_t pips = getNumPips(level + 1, mode);
  // An unusable span still carries its start and end; getPipProgress and getNextPipXp fall back on
  // them.
  if (span.end <= span.start || pips < 0) {
    KtLog::warning("GAME", "PlayerLevelTable: level %u runs from %u to %u with %d pips, no pips counted\n", level,
                   span.start, span.end, pips);
    return span;
  }
  span.n = static_cast<uint32_t>(pips);
  // n counts the marks between pips, so there are n + 1 pieces. From 100 to 250 with n = 4 the
  // step is 30 and the pips start at 100, 130, 160, 190 and 220.
  span.step = (span.end - span.start) / (span.n + 1u);
  span.usable = true;
  return span;
}

uint32_t PlayerLevelTable::getPipForXp(uint32_t level, uint32_t xp, PlayerLevelMode mode) const {
  const Span span = spanOf(level, mode);
  if (!span.usable || xp < span.start || xp >= span.end) return 0;
  // the last pip takes the division's remainder (and every pip when the step is 0)
  if (span.step == 0) return span.n;
  // From 100 to 257 with n = 4 the step is 31. At xp 256 the division gives 5, which the cap
  // brings back to pip 4.
  return std::min((xp - span.start) / span.step, span.n);
}

float PlayerLevelTable::getLevelProgress(uint32_t xp, PlayerLevelMode mode) const {
  const uint32_t level = getLevelForXp(xp, mode);
  if (level == kLastLevel) return 1.0f;
  const Span span = spanOf(level, mode);
  if (!span.usable) return 0.0f;
  // Subtracted as floats, because xp may lie below level 0's start, where an unsigned difference
  // would wrap; the clamp then makes the negative result 0.
  const float t = (static_cast<float>(xp) - static_cast<float>(span.start)) / static_cast<float>(span.end - span.start);
  return std::clamp(t, 0.0f, 1.0f);
}

std::pair<float, uint32_t> PlayerLevelTable::getPipProgress(uint32_t xp, PlayerLevelMode mode) const {
  const uint32_t level = getLevelForXp(xp, mode);
  if (level == kLastLevel) return {1.0f, xp};
  const Span span = spanOf(level, mode);
  if (!span.usable) return {0.0f, span.start};
  const uint32_t p = getPipForXp(level, xp, mode);
  const uint32_t from = pipStart(span, p), to = pipEnd(span, p);
  // Happens for an xp below level 0's start when the step is 0: pip 0 is then empty, and the
  // division below would be by zero.
  if (to <= from) return {0.0f, from};
  // In a span of 100 to 250 with step 30, xp 145 lies in pip 1, from 130 to 160, and gives 0.5.
  const float t = (static_cast<float>(xp) - static_cast<float>(from)) / static_cast<float>(to - from);
  return {std::clamp(t, 0.0f, 1.0f), from};
}

uint32_t PlayerLevelTable::getNextPipXp(uint32_t xp, PlayerLevelMode mode) const {
  const uint32_t level = getLevelForXp(xp, mode);
  if (level == kLastLevel) return kNoPip;
  const Span span = spanOf(level, mode);
  // Without pips the next goal is the next level's start, if that is still ahead.
  if (!span.usable) return span.end > xp ? span.end : kNoPip;
  return pipEnd(span, getPipForXp(level, xp, mode));
}

bool PlayerLevelTable::isLevelStart(uint32_t xp, PlayerLevelMode mode) const {
  // The last level's start counts here, while isPipStart answers false for the whole last level.
  return xp == getRequiredXp(getLevelForXp(xp, mode), mode);
}

bool PlayerLevelTable::isPipStart(uint32_t xp, PlayerLevelMode mode) const {
  const uint32_t level = getLevelForXp(xp, mode);
  if (level == kLastLevel) return false;
  const Span span = spanOf(level, mode);
  return span.usable && xp == pipStart(span, getPipForXp(level, xp, mode));
}

int32_t PlayerLevelTable::getSkipLevelGemPrice(uint32_t xp, int32_t level) const {
  const PlayerLevelMode mode = -1;  // the flow manager's fantasy switch
  const uint32_t current = getLevelForXp(xp, mode);
  const int32_t pip = static_cast<int32_t>(getPipForXp(current, xp, mode));
  const float progress = getLevelProgress(xp, mode);
  // A negative level is priced as level 0, one past the end as the last level.
  const uint32_t priced = level < 0 ? 0u : std::min(static_cast<uint32_t>(level), kLastLevel);
  const int32_t pips = getNumPips(priced, mode);
  const int32_t price = getSkipGemsPrice(priced, mode);
  // The price shrinks with the progress made, then the gems that the remaining pips and the level
  // itself would pay are taken off. With price 100, progress 0.25, pip 1 of 4, 5 gems a pip and 10
  // a level: 75 - 15 - 10 = 50.
  const int32_t raw = static_cast<int32_t>((1.0f - progress) * static_cast<float>(price)) - getPipRewardValue() * (pips - pip) -
                      getGemRewardValue();
  const GameValueEntry* minimum = skipGemPriceMinimum;
  // Without a minimum entry the floor is 0, so the price is never negative unless the entry itself
  // is.
  const int32_t floor = minimum != nullptr && minimum->value != nullptr ? GameValueInt::read(minimum->value, 0) : 0;
  return std::max(raw, floor);
}
