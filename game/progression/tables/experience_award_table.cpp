// The race experience award and the licence and level snapshots of its summary.
#include "progression/tables/experience_award_table.h"

#include "base/core/kt_log.h"
#include "framework/analytics_events.h"
#include "framework/database/driver_database_entries.h"
#include "framework/database/event_database_entries.h"
#include "framework/game_stand_in_systems.h"
#include "framework/gamevalues/game_value_collection.h"
#include "framework/gamevalues/game_value_database.h"
#include "framework/message_system.h"
#include "framework/network/network_messaging.h"
#include "framework/player.h"
#include "progression/entrants/entrant.h"
#include "progression/perks/perk_catalogues.h"
#include "progression/tables/game_value_reads.h"
#include "progression/tables/global_bonus_table.h"
#include "progression/tables/perk_slot_table.h"
#include "progression/tables/play_assist_table.h"
#include "progression/tables/player_level_table.h"
#include "progression/unlocks/entrant_unlock_counters.h"
#include "progression/event/race_view.h"
#include "ui/system/ui_flow_manager.h"

#include <algorithm>
#include <cmath>
#include <cstring>

using namespace game_value_reads;

namespace {
// Works out what a finished race pays and records it in the profile, the results screen data and
// the last award. awardRaceExperience drives the sequence: goals and spins first, then experience
// by component, perk and global bonuses, the level and gem award, and finally the change messages.
// Licence snapshots taken on either side of the level award give the summary its before and after
// values. The summary is kept in the profile as 23 plain words. load must fill the value handles
// and licence arrays first, and player levels are raised only when a level table is set.
constexpr uint32_t kLicensePipReason = 1;  // the currency report's "LicensePip"

// Zero, negative and not-a-number inputs all fail the comparison and give 0. The cap is the
// largest float below 2^32; a larger value would make the cast undefined.
uint32_t truncated(float value) { return value > 0.0f ? static_cast<uint32_t>(std::min(value, 4294967040.0f)) : 0u; }

// Tests the room left before adding, because the sum itself would wrap round and look small.
uint32_t saturatingAdd(uint32_t a, uint32_t b) { return a > 0xFFFFFFFFu - b ? 0xFFFFFFFFu : a + b; }
} // namespace

RaceAwardSummary RaceAwardSummary::fromWords(const int32_t words[23]) {
  RaceAwardSummary summary;
  // Copies the whole object as raw memory, so the summary must stay trivially copyable and fit the
  // 23 words. Reordering its fields changes the meaning of summaries already stored.
  std::memcpy(static_cast<void*>(&summary), words, sizeof(summary));
  return summary;
}

void RaceAwardSummary::toWords(int32_t words[23]) const { std::memcpy(words, this, sizeof(*this)); }

void ExperienceAwardTable::load() {
  GameValueDatabase* values = GameValueDatabase::instance();
  // Cleared before the database check, so a load without a database or with shorter tables leaves
  // nulls and zeros here, not values from an earlier load.
  std::fill(std::begin(tierExperience), std::end(tierExperience), nullptr);
  std::fill(std::begin(licenceRequiredXp), std::end(licenceRequiredXp), 0u);
  std::fill(std::begin(licencePipCount), std::end(licencePipCount), 0u);
  specialEventExperience = handle("unlocks.eventxpaward.specialEventExperience");
  scaleSpecialEventExperience = handle("unlocks.eventxpaward.scale_special_event_experience");
  vipEventExperience = handle("unlocks.eventxpaward.vipEventExperience");
  finishPositionExperience = handle("unlocks.eventxpaward.finish_position_experience");
  finishPositionSpecialEventExperience = handle("unlocks.eventxpaward.finish_position_special_event_experience");
  driverLevelExperience = handle("unlocks.experience.driverlevels.required_experience");
  if (values == nullptr) return;
  GameValueCollection tiers(values, "unlocks.goals.Tiers", "TierDescription");
  // Rows past the array's size are ignored, and tiers missing from the data keep a null handle.
  for (int32_t t = 0; t < std::min<int32_t>(tiers.getCount(), kTiers); ++t)
    tierExperience[t] = tiers.getInstance(t).getField("experienceawarded");
  GameValueCollection licences(values, "unlocks.experience.licenses", "License");
  for (int32_t k = 0; k < std::min<int32_t>(licences.getCount(), kLicences); ++k) {
    GameValueCollection row = licences.getInstance(k);
    licenceRequiredXp[k] = static_cast<uint32_t>(rowInt(row, "required_experience"));
    // A licence without this child collection keeps a pip count of 0, which licenceSnapshot treats
    // as one undivided span.
    if (row.hasChildCollection("LicensePipAward"))
      licencePipCount[k] = static_cast<uint32_t>(std::max(GameValueCollection::initChild(row, "LicensePipAward").getCount(), 0));
  }
}

RaceAwardSummary ExperienceAwardTable::getRaceAwardSummary(const Player* player) const {
  if (player == nullptr || player->profile == nullptr) return {};
  return RaceAwardSummary::fromWords(player->profile->experience.raceAwardSummary);
}

// Shows progress from the current licence to the next as whole pips and a fraction of one. With
// licences at 1000 and 2000, three pips on the next and 1600 experience, the span has four parts:
// 4 * 600 / 1000 = 2.4, so two pips and 0.4.
void ExperienceAwardTable::licenceSnapshot(const Player& player, uint32_t& xp, uint32_t& licence, float& fraction,
                                           uint32_t& pips) const {
  const ProfileExperience& experience = player.profile->experience;
  xp = experience.getResource(kExperience);
  licence = experience.getResource(kLicense);
  fraction = 0.0f;
  pips = 0;
  // The next licence's row is read below, so the last licence that can show progress is 5; above
  // it the pips stay 0.
  if (licence > 5) return;
  const uint32_t from = licenceRequiredXp[licence], to = licenceRequiredXp[licence + 1];
  // Equal or falling requirements leave no span to divide by.
  if (to <= from) {
    KtLog::warning("GAME", "ExperienceAwardTable: licence %u needs %u and the next %u, no licence pips\n", licence, from, to);
    return;
  }
  // One more part than there are pips, because the last part ends at the next licence itself.
  const float count = static_cast<float>(licencePipCount[licence + 1] + 1);
  // experience past the next licence (the licence not raised yet) fills every pip
  const float v = std::min(count * (static_cast<float>(xp) - static_cast<float>(from)) / static_cast<float>(to - from), count);
  // Experience below the licence's own requirement gives a negative value, which must not reach
  // the unsigned cast.
  if (!(v > 0.0f)) return;
  pips = static_cast<uint32_t>(std::floor(v));
  fraction = v - static_cast<float>(pips);
}

float ExperienceAwardTable::driverFraction() const {
  // driver experience and levels are not kept: both are 0, so only level 0's span is read
  if (listSize(driverLevelExperience) < 2) return 0.0f;
  const float from = static_cast<float>(listAt(driverLevelExperience, 0));
  const float to = static_cast<float>(listAt(driverLevelExperience, 1));
  return to != from ? (0.0f - from) / (to - from) : 0.0f;
}

// Spreads the list over the number of finishers, so one list serves any field size. With four
// entries and eight finishers, the sixth place has p = 5 and reads entry 5 * 4 / 8 = 2, the third.
// As p is below n, the index stays inside the list.
uint32_t ExperienceAwardTable::finishingExperience(const Entrant& entrant, const GameValueEntry* list) const {
  const RaceView* view = RaceView::get();
  const RaceManagerSystem* race = view != nullptr ? &view->managerSystem() : nullptr;
  // The count is clamped to the capacity of the order array before the search walks it.
  const int32_t n = race != nullptr ? std::clamp(race->finishedCount, 0, RaceManagerSystem::kMaxOrder) : 0;
  int32_t p = 0;
  while (p < n && race->finishingOrder[p] != entrant.slotIndex) ++p;
  if (n == 0 || p == n) {
    KtLog::warning("GAME", "ExperienceAwardTable: entrant %d is not in a finishing order of %d, no finishing XP\n",
                   entrant.slotIndex, n);
    return 0;
  }
  const uint32_t size = listSize(list);
  return size != 0 ? static_cast<uint32_t>(listAt(list, static_cast<uint32_t>(p) * size / static_cast<uint32_t>(n))) : 0u;
}

// Adds each counted action to the component its reason names: the reason's row number in the
// reasons table is the index into xp. The order of that table and of the summary's components must
// therefore agree.
void ExperienceAwardTable::positiveActions(const Entrant& entrant, uint32_t xp[RaceAwardSummary::kComponents]) const {
  GameValueDatabase* values = GameValueDatabase::instance();
  if (values == nullptr || entrant.unlockCounters == nullptr) return;
  GameValueCollection actions(values, "unlocks.eventxpaward", "PositiveAction");
  GameValueCollection reasons(values, "unlocks.eventxpaward.reasons", "ExperienceReason");
  for (const UnlockAward& award : entrant.unlockCounters->listAwards(kUnlockPositiveAction)) {
    GameValueCollection row = actions.getInstance(static_cast<int32_t>(award.id));
    const int32_t r = reasons.indexOfInstance(rowText(row, "reason"));
    if (r < 0 || r >= static_cast<int32_t>(RaceAwardSummary::kComponents)) {
      KtLog::warning("GAME", "ExperienceAwardTable: positive action %u names reason \"%s\", not counted\n", award.id,
                     rowText(row, "reason"));
      continue;
    }
    // A single entry is paid, not a running sum: a list of 10, 20, 30 with five occurrences pays
    // 30. An empty list or a count of 0 makes k zero and pays nothing.
    const GameValueEntry* list = row.getField("experience");
    // the list pays for 1, 2, 3 ... occurrences; its last entry for any more
    const uint32_t k = std::min(award.count, listSize(list));
    if (k >= 1) xp[r] = saturatingAdd(xp[r], static_cast<uint32_t>(listAt(list, k - 1)));
  }
}

namespace {
// Spins the reels can count (their counter is a signed 32-bit number).
constexpr uint32_t kMaxReelSpins = 0x7FFFFFFFu;
} // namespace

// Runs before awardRaceExperience leaves for a network session or a missing entrant, so goals and
// spins are recorded in those cases too. Without an entrant the race's count is 0, but the total
// over the goal slots is still refreshed.
void ExperienceAwardTable::goalTally(Player& player, const Entrant* entrant) {
  uint32_t c = 0;
  if (entrant != nullptr && entrant->unlockCounters != nullptr) c = entrant->unlockCounters->countAwards(kUnlockGoals);
  uint32_t total = 0;
  for (const UnlockGoalSlot& slot : player.profile->unlocks.goalSlots) total += slot.totalAchieved;
  last.goalsThisRace = c;
  last.goalsTotal = total;
  if (UiFlowManager* flow = UiFlowManager::instance()) {
    flow->raceResult.goalsCompletedTotal = total;
    flow->raceResult.goalsCompletedThisRace = c;
  }
  // each goal completed in the race earns a spin of the prize reels; it is the player's at once,
  // so results that end before the reels lose none
  uint32_t& spins = player.profile->unlocks.numSpins;
  // Limits the gain to the room left below the maximum: with two places left, three goals earn two
  // spins. The inner minimum keeps the subtraction from wrapping when the stored number is already
  // above the maximum.
  const uint32_t earned = std::min(c, kMaxReelSpins - std::min(spins, kMaxReelSpins));
  spins += earned;
  if (UiFlowManager* flow = UiFlowManager::instance()) {
    flow->raceResult.spinsNew = static_cast<int32_t>(earned);
    flow->raceResult.spinsTotal = static_cast<int32_t>(spins < kMaxReelSpins ? spins : kMaxReelSpins);
    // Looks at all spins held, so spins left from earlier races bring up the reels even when this
    // race earned none.
    flow->raceResult.reelsDue = spins != 0 ? 1 : 0;
  }
}

// Walks from boundary to boundary and pays each one crossed, as a level or as a pip. From 100 to
// 300 with a pip at 150, a level at 200 and the next boundary at 350, one of each is paid. A
// boundary exactly at after counts, one exactly at before does not. Needs a level table.
uint32_t ExperienceAwardTable::levelGems(uint32_t before, uint32_t after) const {
  uint32_t pips = 0, levelsReached = 0;
  for (uint32_t x = before; x < after;) {
    const uint32_t next = levels->getNextPipXp(x, -1);
    // A boundary that does not move forward would keep the loop running on the same value, so it
    // ends the walk as well.
    if (next <= x || next > after) break;  // past the XP after (or no further boundary)
    x = next;
    if (levels->isLevelStart(x, -1)) ++levelsReached;
    else ++pips;
    // thirty levels of a few pips each: more boundaries than this are data cut too fine
    if (pips + levelsReached == kMaxBoundaries) {
      KtLog::warning("GAME", "ExperienceAwardTable: more than %u level and pip boundaries from %u to %u, no more counted\n",
                     kMaxBoundaries, before, after);
      break;
    }
  }
  // Multiplied in 64 bits, so large counts or rewards do not overflow before the result is limited
  // to 32 bits.
  const int64_t gems = static_cast<int64_t>(pips) * levels->getPipRewardValue() +
                       static_cast<int64_t>(levelsReached) * levels->getGemRewardValue();
  return gems > 0 ? static_cast<uint32_t>(std::min<int64_t>(gems, 0xFFFFFFFF)) : 0u;
}

void ExperienceAwardTable::awardPlayerLevelExperience(Player* player, const uint32_t xp[RaceAwardSummary::kComponents]) {
  if (player == nullptr || player->profile == nullptr || levels == nullptr) return;
  UiFlowManager* flow = UiFlowManager::instance();
  const CupDatabaseEntry* cup = flow != nullptr ? flow->currentCup() : nullptr;
  // a race outside any cup is not scaled
  const float m = cup != nullptr ? floatOf(cup->xp_multiplier) : 1.0f;
  // Index 3 is left out of the scaled sum, and the VIP component is added later without the cup
  // multiplier. With 500 in the sum, a multiplier of 1.5 and 100 for VIP, the record grows by 750
  // + 100 = 850.
  const float sum = static_cast<float>(xp[0]) + static_cast<float>(xp[1]) + static_cast<float>(xp[2]) +
                    static_cast<float>(xp[4]) + static_cast<float>(xp[5]);
  const uint32_t gained = truncated(sum * m);
  const bool fantasy = flow != nullptr && flow->fantasyCups == 1;
  // Fantasy cups keep their own level record. The mode passed to the level table has to match the
  // record chosen here.
  ProfileDriver::LevelRecord& record = fantasy ? player->profile->driver.fantasyLevel : player->profile->driver.level;
  const int32_t mode = fantasy ? 1 : 0;
  // Copied now because record is a reference into the profile and is overwritten below.
  const uint32_t xpBefore = record.experience, levelBefore = record.level;
  const uint32_t cap = levels->getRequiredXp(PlayerLevelTable::kLastLevel, mode);
  uint32_t after = saturatingAdd(saturatingAdd(record.experience, gained), xp[RaceAwardSummary::kVip]);
  // Experience stops at what the last level requires. A requirement of 0 means there is no limit
  // to apply.
  if (cap != 0) after = std::min(after, cap);
  record.experience = after;
  record.level = levels->getLevelForXp(after, mode);
  // Uses the level stored on the line above, so the two assignments must keep this order.
  record.pip = levels->getPipForXp(record.level, after, mode);
  if (flow != nullptr) {
    UiRaceResult& result = flow->raceResult;
    result.experienceGained = static_cast<int32_t>(gained);
    result.experienceVip = static_cast<int32_t>(xp[RaceAwardSummary::kVip]);
    result.levelBefore = static_cast<int32_t>(levelBefore);
    result.levelXpBefore = xpBefore;
    result.levelAfter = static_cast<int32_t>(record.level);
    result.levelXpAfter = after;
    result.nextLevel = static_cast<int32_t>(record.level) + 1;
  }
  // Uses the capped value, so experience cut off at the last level earns no gems.
  const uint32_t gems = levelGems(xpBefore, after);
  last.levelBefore = levelBefore;
  last.levelAfter = record.level;
  last.levelXpBefore = xpBefore;
  last.levelXpAfter = after;
  last.gems = gems;
  if (gems == 0) return;
  player->profile->experience.addResource(kGems, gems);
  AnalyticsEvents::logCurrencyChange(player, 1, static_cast<float>(gems), -1, kLicensePipReason, false);
}

void ExperienceAwardTable::awardRaceExperience(Player* player) {
  if (player == nullptr || player->profile == nullptr) return;
  const Entrant* entrant = player->entrant;
  // The search runs only when the player has no entrant linked, and ends at the first one that
  // belongs to the player.
  for (EntrantIterator it = EntrantIterator::begin(); entrant == nullptr && it.get() != nullptr; it.next())
    if (it.get()->player == player) entrant = it.get();
  // Reset before goalTally, which writes its goal counts into it.
  last = LastAward();
  goalTally(*player, entrant);
  // Past this point the award needs an entrant and a race outside a network session; otherwise the
  // stored summary stays as it was.
  if (NetworkMessaging::get().isSessionActive() || entrant == nullptr) return;
  uint32_t xp[RaceAwardSummary::kComponents] = {};
  positiveActions(*entrant, xp);
  const UiFlowManager* flow = UiFlowManager::instance();
  // A special event pays its own component in place of the finishing one, either scaled by
  // position or as a flat amount.
  if (flow != nullptr && flow->specialEvent != 0) {
    xp[RaceAwardSummary::kSpecialEvent] =
        boolOf(scaleSpecialEventExperience) ? finishingExperience(*entrant, finishPositionSpecialEventExperience)
                                            : static_cast<uint32_t>(intOf(specialEventExperience));
  } else {
    xp[RaceAwardSummary::kFinishing] = finishingExperience(*entrant, finishPositionExperience);
  }
  xp[RaceAwardSummary::kVip] = player->profile->unlocks.isVip != 0 ? static_cast<uint32_t>(intOf(vipEventExperience)) : 0u;
  const uint32_t collected = entrant->currencies.getRecord(1);
  // The perk multiplier works on everything earned, including experience collected on the track
  // and the VIP component.
  float total = static_cast<float>(collected);
  for (uint32_t i = 0; i < RaceAwardSummary::kComponents; ++i)
    if (i != RaceAwardSummary::kBonus) total += static_cast<float>(xp[i]);
  total += static_cast<float>(xp[RaceAwardSummary::kBonus]);
  const float mult = entrant->getPerkValue("experience_gained.multiplier");
  // Holds only the extra share plus what was collected. With a total of 1000, a multiplier of 1.5
  // and 50 collected, it is 500 + 50 = 550. A multiplier below 1 takes nothing away, since
  // truncated turns the negative share into 0.
  xp[RaceAwardSummary::kBonus] = saturatingAdd(truncated((mult - 1.0f) * total), collected);
  resultsTally(*player, *entrant);
  const float global = bonus != nullptr ? bonus->getExperienceMultiplier() : 1.0f;
  // Each component is scaled and cut to a whole number by itself, so the parts can add up to less
  // than the scaled total: three parts of 5 at 1.5 give 7 each, 21 and not 22.
  RaceAwardSummary summary;
  for (uint32_t i = 0; i < RaceAwardSummary::kComponents; ++i)
    summary.xp[i] = truncated(static_cast<float>(xp[i]) * global);
  summary.driverFractionBefore = summary.driverFractionAfter = driverFraction();
  licenceSnapshot(*player, summary.licenceXpBefore, summary.licenceBefore, summary.pipFractionBefore, summary.pipsBefore);
  ProfileExperience& experience = player->profile->experience;
  experience.addDriverRaceTime(entrant->driverRow, player->profile->stats.lastRaceTime);
  // Stored before the licence's after values are known; the second toWords below overwrites it
  // with the complete summary.
  summary.toWords(experience.raceAwardSummary);
  // Must be read before the level award changes the record, and from the same record that award
  // picks, or the level-up check at the end compares unrelated levels.
  const uint32_t levelBefore = (flow != nullptr && flow->fantasyCups == 1 ? player->profile->driver.fantasyLevel
                                                                         : player->profile->driver.level).level;
  awardPlayerLevelExperience(player, summary.xp);
  licenceSnapshot(*player, summary.licenceXpAfter, summary.licenceAfter, summary.pipFractionAfter, summary.pipsAfter);
  summary.toWords(experience.raceAwardSummary);
  postChanges(*player, *entrant, summary);
  KtLog::outputArgs("GAME", "ExperienceAwardTable: player %u earned XP %u %u %u %u %u %u, level %u to %u, %u gems\n",
                    player->localIndex, summary.xp[0], summary.xp[1], summary.xp[2], summary.xp[3], summary.xp[4],
                    summary.xp[5], last.levelBefore, last.levelAfter, last.gems);
  if (last.levelAfter != levelBefore) AnalyticsEvents::logPlayerLevelUp(player);
}

// Notes flagged outfits, perks and assists the player used, with a count of 0 each. The entrant is
// const, yet its counters change, as they are reached through a pointer.
void ExperienceAwardTable::resultsTally(const Player& player, const Entrant& entrant) const {
  EntrantUnlockCounters* tally = entrant.unlockCounters;
  if (tally == nullptr) return;
  // bit 0 of an item's flags asks for it in the results tally; the records carry no count
  constexpr uint8_t kTallied = 1u;
  const DriverLiveryDatabaseEntry* livery = entrant.getDriverLivery();
  if (const JumpsuitDescription* suit = livery != nullptr ? JumpsuitDatabase::findJumpsuit(livery->EffectKey) : nullptr;
      suit != nullptr && (suit->MiscFlags & kTallied) != 0)
    tally->addAward(kUnlockOutfits, entrant.driverRow, 0);
  // Without a perk slot table the loop does not run. Perk 0 marks an empty slot, just as a
  // negative assist does further down.
  for (uint32_t slot = 0; perkSlots != nullptr && slot < PerkSlotTable::kNoSlot; ++slot) {
    const uint32_t perk = perkSlots->getEquippedPerk(&player, static_cast<int32_t>(entrant.driverRow), slot);
    if (const PerkDescription* description = perk != 0 ? PerkDatabase::findDescription(perk) : nullptr;
        description != nullptr && (description->MiscFlags & kTallied) != 0)
      tally->addAward(kUnlockPerks, perk, 0);
  }
  const PlayAssistTable& assists = PlayAssistTable::get();
  for (uint32_t slot = 0; slot < PlayAssistTable::kSlots; ++slot) {
    const PlayAssistTable::Equipped equipped = assists.getEquippedAssist(&player, slot);
    if (equipped.assist < 0) continue;
    // The description is found by the effect id, but the award is recorded under the assist's own
    // number; the two must not be swapped.
    if (const AssistDescription* assist = AssistDatabase::findAssist(equipped.effectId);
        assist != nullptr && (assist->MiscFlags & kTallied) != 0)
      tally->addAward(kUnlockPlayAssists, static_cast<uint32_t>(equipped.assist), 0);
  }
}

void ExperienceAwardTable::postChanges(Player& player, const Entrant& entrant, const RaceAwardSummary& summary) {
  MessageSystem* bus = MessageSystem::get();
  if (bus == nullptr) return;
  // The header comes first in both records, because its address is posted together with the size
  // of the whole struct. The values go in as after, then before, and listeners must read them in
  // that order.
  struct {
    MessageRecord header;
    Player* player;
    uint32_t driver;
    uint32_t after, before;
  } level{{}, &player, entrant.driverRow, summary.driverLevelAfter, summary.driverLevelBefore};
  // Both messages go out after each award, even when nothing changed, so a listener has to compare
  // the two values itself.
  bus->post(&level.header, "LEVELCHANGED", sizeof(level));
  struct {
    MessageRecord header;
    Player* player;
    uint32_t after, before;
  } licence{{}, &player, summary.licenceAfter, summary.licenceBefore};
  bus->post(&licence.header, "LICENSECHANGED", sizeof(licence));
}
