// The unlock monitors of the player's profile and progress: driver levels and licences, shop
// purchases, perks and play assists, liveries, drivers, cups and bosses, daily challenges, the
// player level and the VIP state.
#include "framework/database/database.h"
#include "framework/database/driver_database_entries.h"
#include "framework/database/event_database_entries.h"
#include "framework/gamevalues/game_value.h"
#include "framework/gamevalues/game_value_database.h"
#include "framework/message_system.h"
#include "framework/player.h"
#include "framework/profile/race_event_state.h"
#include "progression/entrants/entrant.h"
#include "progression/perks/perk_catalogues.h"
#include "progression/unlocks/unlock_entry.h"
#include "progression/unlocks/unlock_monitor_catalogue.h"
#include "progression/unlocks/unlock_monitor_records.h"
#include "progression/unlocks/unlock_system.h"
#include "framework/race_settings.h"
#include "ui/common/ui_common.h"
#include "ui/system/ui_flow_manager.h"

#include <algorithm>
#include <cstring>

using namespace unlock_monitors;

namespace {
// The text of a game value, "" when it has none.
const char* textOf(const GameValueEntry* entry) {
  // The result is never null, so callers can pass it straight to strcmp or look at its first
  // character, as nameOfRow does.
  const char* text = entry != nullptr ? GameValueString::read(entry->value) : nullptr;
  return text != nullptr ? text : "";
}

// The row of type whose name's djb2 hash is id; null when none.
const DatabaseEntry* rowByHash(const KtObjectTypeInfo* type, uint32_t id) {
  // Walks the whole table and hashes each name, and the first match wins should two names share a
  // hash. Only the table of the given type is searched, which is what lets a caller cast the row
  // to that type.
  const Database* database = Database::instance();
  const DatabaseTypeTable* table = database != nullptr ? database->findTable(type) : nullptr;
  if (table == nullptr) return nullptr;
  for (uint32_t i = 0; i < table->entries.count(); ++i)
    if (MessageSystem::hashName(table->entries[i]->getName()) == id) return table->entries[i];
  return nullptr;
}

// The name of the row a reference names, "" for a reference that names none.
template <class T>
const char* nameOfRow(const char* reference, T* (Database::*find)(const char*) const) {
  // Returns the name as the row has it, not the reference's own text, so two results can be
  // compared with strcmp. An empty reference is not looked up at all.
  const Database* database = Database::instance();
  const T* row = database != nullptr && reference[0] != '\0' ? (database->*find)(reference) : nullptr;
  return row != nullptr ? row->getName() : "";
}

// A perk without a description gets kUnknownRarity, so callers can compare the result without a
// null check.
int32_t rarityOf(uint32_t perk) {
  const PerkDescription* description = PerkDatabase::findDescription(perk);
  return description != nullptr ? description->Rarity : PerkDescription::kUnknownRarity;
}

// The lead racer, when it has counters.
Entrant* countingLeadRacer() {
  Entrant* racer = leadRacer();
  return hasCounters(racer) ? racer : nullptr;
}

// The message itself is the whole condition: its record is not read, and the lead player is
// awarded each time it arrives.
class VIPMonitor : public UnlockPlayerMonitor {
public:
  VIPMonitor(UnlockEntry* e, UnlockSystem* s, uint32_t row) : UnlockPlayerMonitor(e, s, row) {}
  // deactivate is called here and not left to the base destructor, because by then a virtual call
  // would no longer reach this class's unsubscribe. The other player monitors do the same.
  ~VIPMonitor() override { deactivate(); }
  void subscribe() override { (void)subscribeChannel(0, "ISVIP"); }
  void unsubscribe() override { unsubscribeChannel(0, "ISVIP"); }
  void onEvent(uint32_t, MessageRecord*) override { awardToPlayer(leadPlayer(), 1, -1); }
};

// Awards the player named in the record, who need not be the lead player. Parameter 0 selects one
// perk and parameter 1 a rarity; -1 in either accepts all.
class AcquirePerkMonitor : public UnlockPlayerMonitor {
public:
  AcquirePerkMonitor(UnlockEntry* e, UnlockSystem* s, uint32_t row) : UnlockPlayerMonitor(e, s, row) {}
  ~AcquirePerkMonitor() override { deactivate(); }
  void subscribe() override { (void)subscribeChannel(0, "PERKACQUIRED"); }
  void unsubscribe() override { unsubscribeChannel(0, "PERKACQUIRED"); }
  void onEvent(uint32_t, MessageRecord* record) override {
    const auto* acquired = recordAs<unlock_records::PerkAcquired>(record);
    if (acquired == nullptr || (paramValues[0] != -1 && paramValues[0] != acquired->perk)) return;
    if (paramValues[1] != -1 && rarityOf(static_cast<uint32_t>(acquired->perk)) != paramValues[1]) return;
    awardToPlayer(acquired->player, 1, -1);
  }
};

// Counts purchases of the lead player only. Category and item are each tested unless their
// parameter is -1, and parameter 2 at 1 also asks for the item's partner.
class ItemBoughtMonitor : public UnlockPlayerMonitor {
public:
  ItemBoughtMonitor(UnlockEntry* e, UnlockSystem* s, uint32_t row) : UnlockPlayerMonitor(e, s, row) {}
  ~ItemBoughtMonitor() override { deactivate(); }
  void subscribe() override { (void)subscribeChannel(0, "ITEMBOUGHT"); }
  void unsubscribe() override { unsubscribeChannel(0, "ITEMBOUGHT"); }
  void onEvent(uint32_t, MessageRecord* record) override {
    const auto* bought = recordAs<unlock_records::ItemBought>(record);
    if (bought == nullptr || bought->player == nullptr || bought->player != leadPlayer()) return;
    if (paramValues[0] != -1 && !testParam(0, bought->category)) return;
    if (paramValues[1] != -1 && !testParam(1, bought->item)) return;
    if (paramValues[2] == 1) {
      // the second of a pair: the first must be had already
      const PlayerProfile* profile = bought->player->profile;
      // The partner is looked up in the same category, so buying the first of a pair awards
      // nothing and buying the second does. Without a profile it cannot be checked, and nothing is
      // awarded.
      if (profile == nullptr || !profile->unlocks.isItemUnlocked(bought->category, partnerOf(bought->item))) return;
    }
    awardToPlayer(bought->player, 1, -1);
  }
};

// The highest licence reached, written into the achievement's counter.
class LicenseMonitor : public UnlockPlayerMonitor {
public:
  LicenseMonitor(UnlockEntry* e, UnlockSystem* s, uint32_t row) : UnlockPlayerMonitor(e, s, row) {}
  ~LicenseMonitor() override { deactivate(); }
  void subscribe() override { (void)subscribeChannel(0, "LICENSECHANGED"); }
  void unsubscribe() override { unsubscribeChannel(0, "LICENSECHANGED"); }
  // The licence travels as the key, which the override below takes as the value to record and not
  // as a key to count under.
  void onEvent(uint32_t, MessageRecord* record) override {
    const auto* changed = recordAs<unlock_records::LicenceChanged>(record);
    if (changed != nullptr && testParam(0, changed->licence)) awardToPlayer(changed->player, 1, changed->licence);
  }
  // Replaces the inherited award for this monitor: the counter holds the highest licence and not a
  // number of events. Only an add of 1 for the lead player is handled, and only for the Max and
  // Immediate logics, under which a highest value is kept.
  void awardToPlayer(Player* player, int32_t add, int32_t key) override {
    UnlockSystem* unlocks = UnlockSystem::instance();
    if (add != 1 || player == nullptr || player != leadPlayer() || player->profile == nullptr || entry == nullptr ||
        unlocks == nullptr)
      return;
    if (entry->logic != UnlockLogic::Max && entry->logic != UnlockLogic::Immediate) return;
    ProfileUnlocks& profile = player->profile->unlocks;
    const int32_t id = static_cast<int32_t>(entry->id);
    const uint64_t held = profile.getAchievementCounter(id);
    // A lower licence never reduces the counter: with 3 held, a change to 2 writes 3 again. A
    // negative key is raised to 0 before the cast, since it would otherwise become a huge unsigned
    // value.
    const uint64_t value = std::max<uint64_t>(held, static_cast<uint64_t>(std::max(key, 0)));
    // The setter takes the 64-bit counter as its low and high 32-bit halves.
    profile.setAchievementCounter(id, static_cast<uint32_t>(value), static_cast<uint32_t>(value >> 32));
    // The counter is stored before either call. With a target of 4, a held value of 3 reports
    // progress, and 4 or more asks for the award.
    if (value >= entry->target) unlocks->awardAchievement(player, entry->id);
    else unlocks->reportAchievementProgress(player, entry->id, entry->logic, entry->target, entry->allMask);
  }
};

// The player level reached in the race.
class PlayerLevelMonitor : public UnlockCatalogueMonitor {
public:
  PlayerLevelMonitor(UnlockEntry* e, UnlockSystem* s, uint32_t row) : UnlockCatalogueMonitor(e, s, row, "RESULTCOMPUTED") {}
  void onEvent(uint32_t, MessageRecord*) override {
    const UiFlowManager* flow = UiFlowManager::instance();
    // The key is the level after the race result was worked out, whether or not this race raised
    // it.
    if (Entrant* racer = countingLeadRacer(); racer != nullptr && flow != nullptr) add(racer, flow->raceResult.levelAfter);
  }
};

// Counts a successful daily challenge for the lead racer. The challenge's day is the key, so
// different days are counted under different keys.
class DailyChallengeCompletedMonitor : public UnlockCatalogueMonitor {
public:
  DailyChallengeCompletedMonitor(UnlockEntry* e, UnlockSystem* s, uint32_t row)
      : UnlockCatalogueMonitor(e, s, row, "RESULTCOMPUTED") {}
  void onEvent(uint32_t, MessageRecord*) override {
    const LastEventRecord& last = RaceEventState::current().lastEvent;
    if (Entrant* racer = countingLeadRacer(); racer != nullptr && last.daily != 0 && last.success != 0)
      add(racer, static_cast<int32_t>(last.dailyDay));
  }
};

// A boss beaten; with P1 = 1, both bosses of a driver pair beaten over the cups.
class BossBattleMonitor : public UnlockCatalogueMonitor {
public:
  BossBattleMonitor(UnlockEntry* e, UnlockSystem* s, uint32_t row) : UnlockCatalogueMonitor(e, s, row, "RESULTCOMPUTED") {}
  void onEvent(uint32_t, MessageRecord*) override {
    const LastEventRecord& last = RaceEventState::current().lastEvent;
    Entrant* racer = countingLeadRacer();
    if (racer == nullptr || last.boss == 0 || last.success == 0) return;
    // Unless p(0) is 1, the battle just won is enough, keyed by its boss driver. Otherwise that
    // win only triggers a look through the profile's earlier cups.
    if (p(0) != 1) {
      add(racer, last.bossDriver);
      return;
    }
    const Player* lead = leadPlayer();
    const Database* database = Database::instance();
    if (lead == nullptr || lead->profile == nullptr || database == nullptr) return;
    const ProfileUnlocks& unlocks = lead->profile->unlocks;
    // One bit for each driver row, so a boss met in several cups is counted once. It is rebuilt at
    // each result from the profile, and no state is kept here.
    uint32_t beaten = 0;
    // Stops before the current cup; StarRatingMonitor below includes it.
    for (int32_t i = 0; i < unlocks.getCurrentCup(); ++i) {
      const CupDatabaseEntry* cup = UiCommon::getCup(static_cast<uint32_t>(i));
      const int32_t b = cup != nullptr ? database->findDriverInfoIndex(textOf(cup->boss)) : -1;
      // a boss without a driver row of the set has no bit: it matches no pair
      if (b < 0 || b >= 32 || !unlocks.isCupBossBeaten(i)) continue;
      beaten |= 1u << b;
      // A pair is an even driver row and the odd one after it. For b = 5, b & ~1 is 4 and the mask
      // covers bits 4 and 5, so row 4 must have been beaten too. The first complete pair ends the
      // search, which gives one count per result.
      const uint32_t pair = 3u << (b & ~1);
      if ((beaten & pair) == pair) {
        add(racer, -1);
        return;
      }
    }
  }
};

// Stars recorded on the events of the cups reached.
class StarRatingMonitor : public UnlockCatalogueMonitor {
public:
  StarRatingMonitor(UnlockEntry* e, UnlockSystem* s, uint32_t row) : UnlockCatalogueMonitor(e, s, row, "RESULTCOMPUTED") {}
  void onEvent(uint32_t, MessageRecord*) override {
    Entrant* racer = countingLeadRacer();
    const Player* lead = leadPlayer();
    if (racer == nullptr || lead == nullptr || lead->profile == nullptr) return;
    const ProfileUnlocks& unlocks = lead->profile->unlocks;
    for (int32_t i = 0; i <= unlocks.getCurrentCup(); ++i) {
      const CupDatabaseEntry* cup = UiCommon::getCup(static_cast<uint32_t>(i));
      if (cup == nullptr) continue;
      const int32_t n = static_cast<int32_t>(cup->events.count());
      bool whole = true;
      // The last event of a cup is left out: with five events, 0 to 3 are tested.
      for (int32_t j = 0; j + 1 < n; ++j) {
        const bool passes = testParam(0, static_cast<int32_t>(unlocks.getRecordedEventStars(i, j)));
        // With p(1) = 0 a single passing event in any cup reached is enough, and the search ends
        // there.
        if (passes && p(1) == 0) {
          add(racer, -1);
          return;
        }
        // With p(1) = 1 one failing event rules out this cup, and the search goes on with the
        // next. A count needs one cup in which all the tested events pass.
        if (!passes && p(1) == 1) {
          whole = false;
          break;
        }
      }
      if (p(1) == 1 && whole) {
        add(racer, -1);
        return;
      }
    }
  }
};

// The lead racer drives a fantasy driver.
class RaceFantasyMonitor : public UnlockCatalogueMonitor {
public:
  RaceFantasyMonitor(UnlockEntry* e, UnlockSystem* s, uint32_t row) : UnlockCatalogueMonitor(e, s, row, "RACE_FLOW_FINISHED") {}
  void onEvent(uint32_t, MessageRecord*) override {
    Entrant* racer = countingLeadRacer();
    if (racer == nullptr) return;
    const DriverInfoDatabaseEntry* driver = racer->getDriverInfo();
    // Written after every race, so a later race with another type of driver, or without driver
    // information, turns the key off again.
    setKey(racer, -1, driver != nullptr && driver->Type == 3);
  }
};

// The winner's driver comes from the track's country.
class MatchingNationalDriverMonitor : public UnlockCatalogueMonitor {
public:
  MatchingNationalDriverMonitor(UnlockEntry* e, UnlockSystem* s, uint32_t row)
      : UnlockCatalogueMonitor(e, s, row, "RACE_FLOW_FINISHED") {}
  void onEvent(uint32_t, MessageRecord*) override {
    Entrant* racer = countingLeadRacer();
    const Database* database = Database::instance();
    const RaceSettingsStore* store = RaceSettingsStore::get();
    if (racer == nullptr || database == nullptr || store == nullptr || trackIndex() < 0) return;
    // Index 0 of the standings is the winner. When the lead racer did not win, the key is left as
    // it was and not set to false.
    if (standingsCount() == 0 || standingsRacer(0) != racer) return;
    const TrackDatabaseEntry* track = database->findTrack(store->getCurrent().trackName);
    // Both countries are resolved to rows of the country table, so the comparison below is between
    // row names and not between the texts of the two references.
    const char* trackCountry = track != nullptr && track->base != nullptr ? nameOfRow(textOf(track->base->countryName), &Database::findCountry) : "";
    const DriverInfoDatabaseEntry* driver = racer->getDriverInfo();
    const char* driverCountry = driver != nullptr ? nameOfRow(textOf(driver->Country), &Database::findCountry) : "";
    setKey(racer, -1, std::strcmp(trackCountry, driverCountry) == 0);
  }
};

// Race-end monitors of every local racer.
class LocalRacersMonitor : public UnlockCatalogueMonitor {
public:
  LocalRacersMonitor(UnlockEntry* e, UnlockSystem* s, uint32_t row) : UnlockCatalogueMonitor(e, s, row, "RACE_FLOW_FINISHED") {}
  void onEvent(uint32_t, MessageRecord*) override {
    // These checks are what allow onRacer to take references: the racer has counters, a player and
    // a profile. Derived monitors need not repeat them.
    for (EntrantIterator it = EntrantIterator::begin(); it.get() != nullptr; it.next())
      if (hasCounters(it.get()) && isLocalRacer(it.get()) && it.get()->player->profile != nullptr)
        onRacer(*it.get(), *it.get()->player->profile);
  }
  // Called once for each local racer that passed the checks, at the end of the race. An override
  // decides by itself whether to count or to set a key.
  virtual void onRacer(Entrant& racer, const PlayerProfile& profile) = 0;
};

// Counts a race finished with a play assist equipped: any at all for p(0) = -1, otherwise the one
// whose id is p(0). It returns at the first match, so several assists still give one count.
class PlayAssistMonitor : public LocalRacersMonitor {
public:
  using LocalRacersMonitor::LocalRacersMonitor;
  void onRacer(Entrant& racer, const PlayerProfile& profile) override {
    for (const ProfileDriver::Assist& assist : profile.driver.equipedPlayAssists) {
      const bool match = p(0) == -1 ? assist.id != ProfileDriver::kNoId : assist.id == static_cast<uint32_t>(p(0));
      if (match) {
        add(&racer, -1);
        return;
      }
    }
  }
};

// Looks at the three perk slots of the driver the racer used. The key is written on or off after
// every race, so it reflects the latest one.
class PerkMonitor : public LocalRacersMonitor {
public:
  using LocalRacersMonitor::LocalRacersMonitor;
  void onRacer(Entrant& racer, const PlayerProfile& profile) override {
    // The row's "none" value becomes -1, the form in which the profile is asked for a driver's
    // perks.
    const int32_t driver = racer.driverRow == RaceEntrantSlot::kNoRow ? -1 : static_cast<int32_t>(racer.driverRow);
    uint32_t bits = 0;
    for (uint32_t s = 0; s < 3; ++s) {
      const uint32_t perk = profile.driver.getEquippedPerk(driver, s);
      // Both 0 and kNoId mean an empty slot. The rarity is looked up only when p(2) asks for one.
      if (perk != 0 && perk != ProfileDriver::kNoId && (p(2) == -1 || testParam(2, rarityOf(perk)))) bits |= 1u << s;
    }
    // With p(1) = -1 all three slots must qualify, otherwise one is enough. Perks that qualify in
    // slots 0 and 2 give bits = 5, which passes the second test but not the first, where 7 is
    // needed.
    bool on = p(1) != -1 ? bits != 0 : bits == 7u;
    // p(0) = 1 also asks for the win. The count is tested first, so that empty standings are not
    // indexed.
    if (p(0) == 1) on = on && standingsCount() > 0 && standingsRacer(0) == &racer;
    setKey(&racer, -1, on);
  }
};

// The outfit and kart chosen, and whether they belong together.
class LiveriesMonitor : public LocalRacersMonitor {
public:
  using LocalRacersMonitor::LocalRacersMonitor;
  void onRacer(Entrant& racer, const PlayerProfile& profile) override {
    const ProfileDriver& driver = profile.driver;
    // Here -1 does not mean "any": it asks for a kart other than the default one, and p(1) asks
    // the same of the outfit. Other values leave the choice open.
    if (p(0) == -1 && driver.kart == ProfileDriver::kDefaultKart) return;
    if (p(1) == -1 && driver.outfit == ProfileDriver::kDefaultOutfit) return;
    if (p(2) == 1) {
      // a missing row or matching-livery field is no match
      const auto* outfit = static_cast<const DriverLiveryDatabaseEntry*>(rowByHash(&DriverLiveryDatabaseEntry::s_typeInfo, driver.outfit));
      const DatabaseEntry* kart = rowByHash(&KartLiveryDatabaseEntry::s_typeInfo, driver.kart);
      if (outfit == nullptr || kart == nullptr || outfit->LinkedKartLivery == nullptr) return;
      // The profile stores hashes while the outfit names its kart livery by reference, so both are
      // brought to row names before they are compared. A reference that leads to no row gives "",
      // which does not match a named kart livery.
      if (std::strcmp(nameOfRow(textOf(outfit->LinkedKartLivery), &Database::findKartLivery), kart->getName()) != 0) return;
    }
    add(&racer, -1);
  }
};

// A driver's level rising.
class DriverLevelMonitor : public UnlockCatalogueMonitor {
public:
  DriverLevelMonitor(UnlockEntry* e, UnlockSystem* s, uint32_t row) : UnlockCatalogueMonitor(e, s, row, "LEVELCHANGED") {}
  void onEvent(uint32_t, MessageRecord* record) override {
    const auto* changed = recordAs<unlock_records::LevelChanged>(record);
    Entrant* racer = changed != nullptr ? racerOfPlayer(changed->player) : nullptr;
    // The message names a player, so the racer has to be found first; a player who is not racing
    // gives nothing to count on.
    if (!hasCounters(racer)) return;
    if (p(0) != -1 && !testParam(0, changed->driver)) return;
    if (!testParam(1, changed->level)) return;
    // The key depends on the question. For any driver (-1) it is the level reached, so a rise to
    // 10 counts under 10; for chosen drivers it is the driver.
    add(racer, p(0) == -1 ? changed->level : changed->driver);
    // p(2) = 1 counts the driver's partner as well, so one rise gives two counts under two keys
    // when p(0) names drivers.
    if (p(2) == 1) add(racer, partnerOf(changed->driver));
  }
};
} // namespace

// As the classes above are local to this file, a monitor without a line here could not be created
// from elsewhere. LocalRacersMonitor has none because it is abstract and serves only as a base.
UNLOCK_MONITOR_MAKER(VIPMonitor)
UNLOCK_MONITOR_MAKER(AcquirePerkMonitor)
UNLOCK_MONITOR_MAKER(ItemBoughtMonitor)
UNLOCK_MONITOR_MAKER(LicenseMonitor)
UNLOCK_MONITOR_MAKER(PlayerLevelMonitor)
UNLOCK_MONITOR_MAKER(DailyChallengeCompletedMonitor)
UNLOCK_MONITOR_MAKER(BossBattleMonitor)
UNLOCK_MONITOR_MAKER(StarRatingMonitor)
UNLOCK_MONITOR_MAKER(RaceFantasyMonitor)
UNLOCK_MONITOR_MAKER(MatchingNationalDriverMonitor)
UNLOCK_MONITOR_MAKER(PlayAssistMonitor)
UNLOCK_MONITOR_MAKER(PerkMonitor)
UNLOCK_MONITOR_MAKER(LiveriesMonitor)
UNLOCK_MONITOR_MAKER(DriverLevelMonitor)
