// Perk slots and sales, weighted perk draws and boosters, and the play assists with their
// Challenge-mode grey and owned gold versions, over the unlock system's tables.
#include "unlock_race_records.h"

#include "base/core/memory/kt_memory_system.h"
#include "framework/gamevalues/game_value.h"
#include "framework/profile/save_tree.h"
#include "framework/save/save_tree_parser.h"
#include "progression/perks/perk_catalogues.h"
#include "progression/perks/perk_nodes_database.h"
#include "progression/perks/perks_system.h"
#include "progression/unlocks/entrant_unlock_counters.h"
#include "support/kt_capture_log.h"

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

// Fixture for the perk tests. SetUp only lays out data and fills the perk catalogue; a test that
// needs the running system calls begin() itself, so it can first replace values, as the test with
// missing lists does.
class PerkSlotsTest : public UnlockRaceRecords {
protected:
  // Perks 1 and 2 Common, 5 Rare, 9 SuperRare; sell prices per rarity 10, 20, 30, 40.
  void SetUp() override {
    UnlockRaceRecords::SetUp();
    // The caps are raised far above any amount given or paid below, so a Star or item count that
    // comes out wrong cannot be put down to clipping.
    for (uint32_t& cap : players->tables().caps) cap = 1000000;
    nodes = std::make_unique<PerkNodesDatabase>(&KtMemorySystem::getDefault(), &KtMemorySystem::getDefault(), 1);
    // The map is walked in order of id, so perks[0] to perks[3] are perks 1, 2, 5 and 9; a later
    // test picks perks[2] and perks[0] by that order. No perk gets rarity 1, which leaves one
    // rarity empty for the draws that must give nothing.
    for (const auto& [id, rarity] : std::map<uint32_t, int32_t>{{1, 0}, {2, 0}, {5, 2}, {9, 3}}) addPerk(id, rarity);
    // The two entries differ so that a test can tell which is read: the first, 2, opens slots 0
    // and 1, while the second would open slot 2 as well.
    intList("unlocks.experience.driverlevels.numberofperkslots", "2,3");
    rows("unlocks.perks.sellprices", "PerkSellPrice", 4);
    // Row r holds the price 10 * (r + 1) followed by 99, so rarity 2 reads "30,99". A lookup that
    // took the wrong entry would answer 99.
    for (int r = 0; r < 4; ++r) intList("unlocks.perks.sellprices.PerkSellPrice_" + std::to_string(r) + ".sellprice", std::to_string(10 * (r + 1)) + ",99");
  }
  // The base fixture goes down while the nodes and the descriptions still exist. The nodes go
  // next, and the perks last of all, with the fixture object itself.
  void TearDown() override {
    UnlockRaceRecords::TearDown();
    nodes.reset();
  }
  // The catalogue receives a raw pointer while the vector keeps ownership. Moving the unique_ptr
  // does not move the description, so the pointer stays valid even when the vector grows.
  void addPerk(uint32_t id, int32_t rarity) {
    auto perk = std::make_unique<PerkDescription>();
    perk->AddrId = id;
    perk->Rarity = rarity;
    PerkDatabase::get()->add(perk.get(), *nodes);
    perks.push_back(std::move(perk));
  }
  // Lists and rows must be in place before this runs. Tests that write straight into the value
  // database need to do so between ready() and startUnlocks(), so they call the two themselves.
  void begin() {
    ready();
    startUnlocks();
  }
  ProfileUnlocks& record() { return lead->profile->unlocks; }
  ProfileDriver& driver() { return lead->profile->driver; }
  uint32_t stars() const { return lead->profile->experience.getResource(kStars); }

  std::vector<std::unique_ptr<PerkDescription>> perks;  // outlive the catalogue that lists them
  std::vector<std::unique_ptr<AssistDescription>> assists;
  std::unique_ptr<PerkNodesDatabase> nodes;
};

TEST_F(PerkSlotsTest, SlotsOpenByTheFirstSlotCountAndNeverForARemotePlayer) {
  begin();
  // The remote player shares the lead's profile, so its refusal can come from the remote flag
  // alone and not from missing data.
  Player remote;
  remote.remote = 1;
  remote.profile = lead->profile;
  struct Case {
    Player* player;
    uint32_t slot;
    bool open;
  } const cases[] = {{lead, 0, true}, {lead, 1, true}, {lead, 2, false}, {lead, 3, false}, {&remote, 0, false}};
  // Slot numbers start at 0, so a count of 2 makes slot 2 the first closed one.
  for (const Case& c : cases) EXPECT_EQ(unlocks->perkSlots.isSlotUnlocked(c.player, 4, c.slot), c.open) << c.slot;
  EXPECT_FALSE(unlocks->perkSlots.isSlotUnlocked(lead, 65, 0)) << "no such driver";
  // Perk 5 has rarity 2, which selects PerkSellPrice_2 and its first entry, 10 * 3 = 30.
  EXPECT_EQ(unlocks->perkSlots.getSellPrice(5), 30u) << "entry 0 of the Rare list";
  EXPECT_EQ(unlocks->perkSlots.getSellPrice(77), 0u) << "a perk without a description";
}

TEST_F(PerkSlotsTest, SlotCountsAndSellPricesWithoutAListReadZeroWithALogLine) {
  // texts where the lists belong: no entry to read
  value("unlocks.experience.driverlevels.numberofperkslots", "none");
  // Rarity 2 alone loses its list, so perk 5 has no price while perk 1, of rarity 0, must still
  // read 10.
  value("unlocks.perks.sellprices.PerkSellPrice_2.sellprice", "none");
  // The capture starts before begin(), so lines logged during start-up count as well as those
  // logged by the lookups.
  KtCaptureLog log;
  begin();
  EXPECT_FALSE(unlocks->perkSlots.isSlotUnlocked(lead, 0, 0));
  EXPECT_EQ(unlocks->perkSlots.getSellPrice(5), 0u);
  EXPECT_EQ(unlocks->perkSlots.getSellPrice(1), 10u) << "the other rarities keep theirs";
  EXPECT_TRUE(log.contains("no perk slot counts")) << log.text();
  EXPECT_TRUE(log.contains("rarity 2 has no sell prices")) << log.text();
}

TEST_F(PerkSlotsTest, SellingTheOnlyEquippedCopyClearsItsSlotPaysAndRemovesThePerk) {
  begin();
  ASSERT_TRUE(record().addItem(kUnlockPerks, 5, 1));
  // The arguments are driver 3, slot 1, perk 5; the checks below read the slot back with the same
  // driver and slot.
  ASSERT_EQ(unlocks->perkSlots.equipPerk(lead, 3, 1, 5), 1);
  EXPECT_EQ(unlocks->perkSlots.findDriverWithEquippedPerk(lead, 5, 0), 3u);
  EXPECT_EQ(unlocks->perkSlots.sellPerk(lead, 5, 0), 1);
  // If the sale left the slot alone, driver 3 would keep using a perk the profile no longer owns.
  EXPECT_EQ(driver().getEquippedPerk(3, 1), 0u);
  EXPECT_EQ(stars(), 30u);
  EXPECT_EQ(record().getCategory(kUnlockPerks)->count(5), 0u) << "the last copy takes the perk with it";
  EXPECT_EQ(lead->coinReasonCounters[2], 30) << "\"PerkSold\"";
}

TEST_F(PerkSlotsTest, SellingOneOfTwoCopiesKeepsTheOtherEquipped) {
  begin();
  ASSERT_TRUE(record().addItem(kUnlockPerks, 1, 2));
  ASSERT_EQ(unlocks->perkSlots.equipPerk(lead, 0, 0, 1), 1);
  ASSERT_EQ(unlocks->perkSlots.equipPerk(lead, 2, 1, 1), 1);
  // Equipped copies are numbered in the order of the drivers that carry them: copy 0 is on driver
  // 0 and copy 1 on driver 2. Selling copy 1 must therefore empty driver 2's slot and leave driver
  // 0's as it is.
  EXPECT_EQ(unlocks->perkSlots.sellPerk(lead, 1, 1), 1) << "copy 1 sits on driver 2";
  EXPECT_EQ(driver().getEquippedPerk(0, 0), 1u);
  EXPECT_EQ(driver().getEquippedPerk(2, 1), 0u);
  EXPECT_EQ(record().getItemCount(kUnlockPerks, 1), 1u);
  EXPECT_EQ(stars(), 10u);
  // Unequipping frees the slot but keeps the copy owned, which is why removePerkCopy still finds
  // one to take away below.
  EXPECT_EQ(unlocks->perkSlots.unequipPerkCopy(lead, 1, 0), 1);
  EXPECT_EQ(driver().getEquippedPerk(0, 0), 0u);
  EXPECT_EQ(unlocks->perkSlots.unequipPerkCopy(lead, 1, 0), 0) << "no copy equipped any more";
  EXPECT_EQ(unlocks->perkSlots.removePerkCopy(lead, 1, 0, 0), 1);
  EXPECT_EQ(record().getItemCount(kUnlockPerks, 1), 0u);
  EXPECT_EQ(stars(), 10u) << "a removal pays nothing";
}

TEST_F(PerkSlotsTest, RefusedEquipsAndSalesAnswerZeroAndChangeNothing) {
  begin();
  ASSERT_TRUE(record().addItem(kUnlockPerks, 2, 1));
  // As in the slot test, the borrowed profile owns perk 2, so the remote flag is the sole ground
  // for refusing this player.
  Player remote;
  remote.remote = 1;
  remote.profile = lead->profile;
  Player bare;
  // The calls run while the array is being initialised, in the order listed, so every refusal has
  // happened before the state is checked. Perk 2 is owned once: copy 0 exists, and the copy
  // indexes 1 and 3 lie past it.
  struct Case {
    const char* what;
    int32_t result;
  } const cases[] = {
      {"an unowned perk", unlocks->perkSlots.equipPerk(lead, 0, 0, 9)},
      {"a locked slot", unlocks->perkSlots.equipPerk(lead, 0, 2, 2)},
      {"a remote player", unlocks->perkSlots.equipPerk(&remote, 0, 0, 2)},
      {"a copy past the owned ones", unlocks->perkSlots.sellPerk(lead, 2, 1)},
      {"a perk not owned", unlocks->perkSlots.sellPerk(lead, 9, 0)},
      {"a player without a profile", unlocks->perkSlots.sellPerk(&bare, 2, 0)},
      {"a removal past the owned ones", unlocks->perkSlots.removePerkCopy(lead, 2, 3, 0)},
      {"a slot past the three", unlocks->perkSlots.clearSlot(lead, 0, 3)},
  };
  for (const Case& c : cases) EXPECT_EQ(c.result, 0) << c.what;
  EXPECT_EQ(record().getItemCount(kUnlockPerks, 2), 1u);
  EXPECT_EQ(stars(), 0u);
  // Each slot of each driver is checked, not just those named in the calls, so a refused equip
  // that wrote to some other place would show.
  for (uint32_t d = 0; d < ProfileDriver::kMaxDrivers; ++d)
    for (uint32_t s = 0; s < 3; ++s) ASSERT_EQ(driver().getEquippedPerk(static_cast<int32_t>(d), s), 0u);
}

// An older save ("UnlockSave" without "Version2") holding perks 1 (described) and 7 (not),
// read into the lead player's tables before and after the perks system knows the data's ids.
TEST_F(PerkSlotsTest, AnOlderSaveReadOnceThePerkDataIsInDropsUnknownPerksAndKeepsKnownOnes) {
  begin();
  ProfileTables& tables = players->tables();
  ProfileUnlocks saved(&tables);
  // Perk 7 has no description in the catalogue, yet the record takes it; this is the entry the
  // filter is later expected to drop.
  saved.addItem(kUnlockPerks, 1, 2), saved.addItem(kUnlockPerks, 7, 1);
  std::string text(200000, '\0');
  SaveTreeWriter writer(text.data(), static_cast<uint32_t>(text.size()));
  saved.writeBlock(writer);
  // The writer works in a buffer of fixed size, so the text may be cut and reread only once it is
  // known to have fitted.
  ASSERT_FALSE(writer.hasOverflowed());
  // Cutting the buffer to the written length matters for the edit below, which counts characters
  // back from the end.
  text.resize(writer.length());
  const size_t open = text.find("   Version2 {\n");
  ASSERT_NE(open, std::string::npos);
  text.erase(open, std::strlen("   Version2 {\n"));
  // Starting 7 characters before the end and removing 5 takes out the inner block's closing line
  // and leaves the last 2 characters, the outer close.
  text.erase(text.size() - 7, 5);  // the older layout: the block's own close only
  // Every read uses a fresh record and a fresh parser over the same text, so the results differ
  // only by what the tables know at that moment.
  const auto readBack = [&](uint32_t id) {
    ProfileUnlocks back(&tables);
    SaveTreeParser parser(&KtMemorySystem::getDefault());
    EXPECT_EQ(parser.parse(text.data(), static_cast<uint32_t>(text.size())), 0);
    SaveTreeReader reader(&parser);
    back.readBlock(reader);
    return back.getItemCount(kUnlockPerks, id);
  };
  // While the count of known perks is 0 the reader has nothing to filter by, so perk 7 survives.
  // Dropping unknown perks at this point would empty the player's whole perk list.
  ASSERT_EQ(tables.knownPerkCount, 0u) << "the boot reads the save before the perk data is in";
  EXPECT_EQ(readBack(7), 1u);
  // The four known perks are 1, 2, 5 and 9 from SetUp. From here on perk 7 counts as unknown and
  // the same text reads back without it.
  EXPECT_EQ(PerksSystem::fillKnownPerks(tables), 4u);
  EXPECT_EQ(readBack(1), 2u);
  EXPECT_EQ(readBack(7), 0u);
  // more perks than the table holds: none is known, so no save loses a perk to the cut
  for (uint32_t id = 100; id < 100 + ProfileTables::kMaxKnownPerks; ++id) addPerk(id, 0);
  KtCaptureLog log;
  // The catalogue now holds the four perks of SetUp plus kMaxKnownPerks more, four over the
  // table's size. A partly filled table would make the perks left out look unknown, so the answer
  // is 0 and filtering stops.
  EXPECT_EQ(PerksSystem::fillKnownPerks(tables), 0u);
  EXPECT_TRUE(log.contains("older saves keep every perk")) << log.text();
  EXPECT_EQ(readBack(7), 1u);
}

TEST_F(PerkSlotsTest, WeightsHalvePerCopyAndNeverReachZero) {
  // The weight is 128 halved once per owned copy: 6 copies give 2 and 7 give 1. An eighth halving
  // would give 0 and make the perk impossible to draw, so 1 is the floor. The 200 tries a count
  // beyond the width of a 32-bit shift.
  const std::pair<uint32_t, uint32_t> cases[] = {{0, 128}, {1, 64}, {6, 2}, {7, 1}, {8, 1}, {200, 1}};
  for (const auto& [copies, weight] : cases) EXPECT_EQ(PerkRarityTable::weightOf(copies), weight) << copies;
}

// With weights 128 and 64 the first perk takes draws 0 to 127 and the second 128 to 191.
TEST_F(PerkSlotsTest, AWeightedDrawSplitsTheRangeIntoHalfOpenIntervals) {
  begin();
  ASSERT_TRUE(record().addItem(kUnlockPerks, 2, 1));  // Common: perk 2 first in the list (64), then 1 (128)
  bool seen[4] = {};
  for (int i = 0; i < 4000; ++i) {
    // The award of the previous round changed the counts, so each round restores them: perk 1
    // unowned with weight 128, perk 2 owned once with weight 64. Adding 0xFFFFFFFF is adding -1 in
    // unsigned arithmetic, which takes surplus copies of perk 2 off one by one.
    record().removeItem(kUnlockPerks, 1);
    (void)record().addItem(kUnlockPerks, 2, 0);
    while (record().getItemCount(kUnlockPerks, 2) > 1) (void)record().addItem(kUnlockPerks, 2, 0xFFFFFFFFu);
    // Drawing from a copy of the generator foretells the next number without advancing the
    // system's own. This holds as long as the award makes its draw first and over the same range
    // of 64 + 128 = 192.
    KtRandom copy = unlocks->random;
    const uint32_t x = copy.rangeUInt(0, 192);
    const uint32_t got = unlocks->perkRarity.awardRandomPerk(lead, 0, 1);
    // Perk 2 stands first in the list, so draws 0 to 63 give perk 2 and draws 64 to 191 give perk
    // 1.
    ASSERT_EQ(got, x < 64 ? 2u : 1u) << "draw " << x;
    if (x == 63) seen[0] = true;
    if (x == 64) seen[1] = true;
    if (x == 191) seen[2] = true;
    if (x == 0) seen[3] = true;
  }
  // Without draws of 0, 63, 64 and 191 an interval that is off by one could pass unnoticed. With
  // 4000 rounds over 192 values, each comes up about 20 times on average.
  EXPECT_TRUE(seen[0] && seen[1] && seen[2] && seen[3]) << "the edges of both intervals were drawn";
}

TEST_F(PerkSlotsTest, ARarityWithoutPerksGivesNothing) {
  begin();
  EXPECT_EQ(unlocks->perkRarity.awardRandomPerk(lead, 1, 0), 0u);
  EXPECT_EQ(record().getTotalCount(kUnlockPerks), 0u);
  EXPECT_EQ(unlocks->perkRarity.givePerk(lead, 0), 0u);
  // A named perk is handed over without a draw, and the answer is its own id; an answer of 0 means
  // nothing was given.
  EXPECT_EQ(unlocks->perkRarity.givePerk(lead, 9), 9u);
  EXPECT_EQ(record().getItemCount(kUnlockPerks, 9), 1u);
}

// The daily perk prize pays through the same draw: a perk of the row's rarity, whose id the row
// then shows; a rarity without perks pays nothing.
TEST_F(PerkSlotsTest, ADailyPerkPrizeGivesAPerkOfItsRarityAndShowsItsId) {
  begin();
  struct Case {
    int32_t rarity;
    // Rarities 2 and 3 hold one perk each, so the random draw has a single possible outcome and
    // the id can be stated. Rarity 1 holds none.
    int32_t perk;
  } const cases[] = {{2, 5}, {3, 9}, {1, 0}};
  for (const Case& c : cases) {
    DailyPrize prize;
    prize.kind = kDailyPerk;
    prize.prizeClass = c.rarity;
    unlocks->dailyPrizes.awardPrize(*lead, prize);
    EXPECT_EQ(prize.value, c.perk) << "rarity " << c.rarity;
    if (c.perk != 0) EXPECT_EQ(record().getItemCount(kUnlockPerks, c.perk), 1u) << "rarity " << c.rarity;
  }
  // Three prizes were awarded but two perks arrived, so the prize of the empty rarity left nothing
  // behind.
  EXPECT_EQ(record().getTotalCount(kUnlockPerks), 2u);
}

// The race award lists the equipped perks and play assists whose bit 0 of their flags is set in the
// entrant's results tally, with no count; the others, and an outfit the entrant lacks, are left out.
TEST_F(PerkSlotsTest, TheRaceAwardTalliesTheFlaggedEquippedPerksAndAssists) {
  perks[2]->MiscFlags = 1;  // perk 5
  perks[0]->MiscFlags = 2;  // perk 1: the starting-grid bit only
  rows("unlocks.playassists", "PlayAssist", 2);
  ready();
  const char* const effectKeys[2] = {"3", "4"};
  for (int r = 0; r < 2; ++r) {
    const std::string key = "unlocks.playassists.PlayAssist_" + std::to_string(r) + ".effectkey";
    // The keys are stored as strings directly, which has to happen after ready() and before
    // startUnlocks().
    ASSERT_EQ(values->setValue(GameValueDatabase::hashName(key.c_str()), GameValueCode::kString, effectKeys[r],
                               GameValueDatabase::kDynamic),
              0);
    auto assist = std::make_unique<AssistDescription>();
    // The id ties a description to its table row through the effect key: row 0 has key "3" and id
    // 3, row 1 has key "4" and id 4.
    assist->AddrId = static_cast<uint32_t>(3 + r);
    // Row 0 carries bit 0 and should be tallied; row 1 carries bit 1 only and should be left out.
    assist->MiscFlags = r == 0 ? 1 : 2;
    ASSERT_EQ(AssistDatabase::get()->assists.insert(assist.get()), 0);
    assists.push_back(std::move(assist));
  }
  startUnlocks();
  // Perks are equipped per driver, so the entrant has to race with the same driver 3 that gets
  // them below.
  entrants[0].setDriver(3);
  const int32_t driver = 3;
  for (uint32_t perk : {5u, 1u}) (void)record().addItem(kUnlockPerks, static_cast<int32_t>(perk), 1);
  ASSERT_EQ(unlocks->perkSlots.equipPerk(lead, driver, 0, 1), 1);
  ASSERT_EQ(unlocks->perkSlots.equipPerk(lead, driver, 1, 5), 1);
  // Slots and rows are crossed: row 1 sits in slot 0 and row 0 in slot 2. The expected id 0 is
  // thus the table row of the flagged assist and cannot be mistaken for its slot.
  ASSERT_EQ(unlocks->playAssists.equipInSlot(lead, 0, 1), 1);
  ASSERT_EQ(unlocks->playAssists.equipInSlot(lead, 2, 0), 1);
  unlocks->experienceAwards.awardRaceExperience(lead);
  const EntrantUnlockCounters& tally = *entrants[0].unlockCounters;
  struct Case {
    uint32_t category;
    std::vector<uint32_t> ids;
  } const cases[] = {{kUnlockPerks, {5}}, {kUnlockPlayAssists, {0}}, {kUnlockOutfits, {}}};
  for (const Case& c : cases) {
    std::vector<uint32_t> ids;
    for (const UnlockAward& award : tally.listAwards(c.category)) {
      ids.push_back(award.id);
      EXPECT_EQ(award.count, 0u) << "category " << c.category;
    }
    EXPECT_EQ(ids, c.ids) << "category " << c.category;
  }
}

class PerkBoosterTest : public PerkSlotsTest {
protected:
  // The max and min lists have one entry per rarity, starting with rarity 0, and count is the
  // number of perks in the booster. Call it before begin(), like the other data helpers.
  void booster(int row, const char* max, const char* min, int count) {
    const std::string b = "unlocks.perks.boosters.PerkBooster_" + std::to_string(row);
    intList(b + ".max", max);
    intList(b + ".min", min);
    value(b + ".count", std::to_string(count));
  }
  // An item's copies are kept in the upper 16 bits of its value, so two copies add 0x20000 >> 16 =
  // 2. Every owned perk must be in the catalogue, since its rarity is read from its description.
  uint32_t ofRarity(int32_t rarity) {
    uint32_t total = 0;
    for (const auto& [id, value] : *record().getCategory(kUnlockPerks))
      if (PerkDatabase::findDescription(static_cast<uint32_t>(id))->Rarity == rarity) total += value >> 16;
    return total;
  }
};

TEST_F(PerkBoosterTest, AGuaranteeWithoutRoomGivesNothingAndKeepsTheCount) {
  rows("unlocks.perks.boosters", "PerkBooster", 3);
  booster(0, "0,0,2", "1,0,0", 1);  // Common guaranteed, but max 0: the one perk is a free Rare
  // The minima take three of the four perks: one Common, one Rare, one SuperRare. Rare and
  // SuperRare are then at their maximum of 1 and rarity 1 allows none, so the fourth has to be
  // Common too.
  booster(1, "3,0,1,1", "1,0,1,1", 4);
  booster(2, "1", "0", 3);  // three perks asked, room for one
  begin();
  unlocks->perkRarity.openBooster(lead, 0);
  EXPECT_EQ(ofRarity(0), 0u);
  EXPECT_EQ(ofRarity(2), 1u);
  // Each booster starts from an empty record, so the totals below belong to that booster alone.
  record().resetDefaults();
  unlocks->perkRarity.openBooster(lead, 1);
  EXPECT_EQ(record().getTotalCount(kUnlockPerks), 4u);
  EXPECT_GE(ofRarity(0), 1u);
  EXPECT_EQ(ofRarity(2), 1u) << "max 1";
  EXPECT_EQ(ofRarity(3), 1u);
  record().resetDefaults();
  KtCaptureLog log;
  unlocks->perkRarity.openBooster(lead, 2);
  EXPECT_EQ(record().getTotalCount(kUnlockPerks), 1u);
  EXPECT_TRUE(log.contains("booster 2 asks 2 perks more than its maxima allow")) << log.text();
  log.clear();
  unlocks->perkRarity.openBooster(lead, 7);
  EXPECT_TRUE(log.contains("booster row 7 does not exist")) << log.text();
}

// Fixture for the play assists. Its SetUp also starts the system, since the tests share the same
// three rows and differ in mode, ownership and Stars.
class PlayAssistTest : public UnlockRaceRecords {
protected:
  // Row 0 "Boost" (grey and gold versions, 40 Stars), row 1 "Shield" (25 Stars), row 2 "Magnet"
  // (gold only, 10 Stars).
  void SetUp() override {
    UnlockRaceRecords::SetUp();
    for (uint32_t& cap : players->tables().caps) cap = 1000000;
    rows("unlocks.playassists", "PlayAssist", 3);
    struct Row {
      const char* name;
      const char* effect;
      bool grey, gold;
      int stars;
    } const assistRows[] = {{"Boost", "0x10", true, true, 40}, {"Shield", "010", false, false, 25}, {"Magnet", "7", false, true, 10}};
    for (int r = 0; r < 3; ++r) {
      const std::string a = "unlocks.playassists.PlayAssist_" + std::to_string(r);
      value(a + "._metadata_", assistRows[r].name);
      value(a + ".hasGreyVersion", assistRows[r].grey ? "true" : "false");
      value(a + ".hasGoldVersion", assistRows[r].gold ? "true" : "false");
      // Each text joins the field's name and the assist's, such as "iconGrey_Boost", so one
      // comparison shows that both the right field and the right row were read.
      for (const char* field : {"icon", "iconGrey", "iconGold", "descriptionloctag", "descLocTagGrey", "nameloctag"})
        value(a + "." + field, std::string(field) + "_" + assistRows[r].name);
      rows(a, "UnlockCondition", 1);
      value(a + ".UnlockCondition_0.star", std::to_string(assistRows[r].stars));
    }
    ready();
    // effect keys are texts, whatever they look like
    for (int r = 0; r < 3; ++r) {
      const std::string key = "unlocks.playassists.PlayAssist_" + std::to_string(r) + ".effectkey";
      // The three keys try hexadecimal, octal and decimal spelling. Kept as a number, "010" would
      // lose the leading zero that makes it 8 and not 10.
      ASSERT_EQ(values->setValue(GameValueDatabase::hashName(key.c_str()), GameValueCode::kString, assistRows[r].effect,
                                 GameValueDatabase::kDynamic),
                0);
    }
    startUnlocks();
  }
  PlayAssistTable& table() { return unlocks->playAssists; }
};

TEST_F(PlayAssistTest, InAChallengeRaceAGreyAssistIsUnusableAndFree) {
  // The mode changes while the system runs, so usability, cost, icon and description have to be
  // worked out at each question and not fixed at start-up.
  setMode(kChallenge);
  EXPECT_FALSE(table().isAssistUsable(0));
  EXPECT_EQ(table().getAssistCost(0), 0u);
  EXPECT_STREQ(table().getAssistIcon(0), "iconGrey_Boost");
  EXPECT_STREQ(table().getDescriptionLocTag(0), "descLocTagGrey_Boost");
  EXPECT_TRUE(table().isAssistUsable(1)) << "no grey version";
  EXPECT_EQ(table().getAssistCost(1), 25u);
  setMode(kRace);
  EXPECT_TRUE(table().isAssistUsable(0));
  EXPECT_EQ(table().getAssistCost(0), 40u);
  EXPECT_STREQ(table().getAssistIcon(0), "icon_Boost");
  EXPECT_STREQ(table().getDescriptionLocTag(0), "descriptionloctag_Boost");
  EXPECT_STREQ(table().getNameLocTag(0), "nameloctag_Boost");
  EXPECT_STREQ(table().getDisplayName(0), "Boost");
}

TEST_F(PlayAssistTest, AnOwnedGoldAssistIsFreeAndShowsItsGoldIcon) {
  setMode(kRace);
  // Row 2 has a gold version and row 1 has none; with both owned, the difference in cost and icon
  // can come only from that flag.
  ASSERT_TRUE(lead->profile->unlocks.unlockItem(kUnlockPlayAssists, 2));
  ASSERT_TRUE(lead->profile->unlocks.unlockItem(kUnlockPlayAssists, 1));
  EXPECT_EQ(table().getAssistCost(2), 0u);
  EXPECT_STREQ(table().getAssistIcon(2), "iconGold_Magnet");
  EXPECT_EQ(table().getAssistCost(1), 25u) << "owned, but without a gold version";
  EXPECT_STREQ(table().getAssistIcon(1), "icon_Shield");
  EXPECT_EQ(table().getCheapestCost(), 0u) << "rows 3 to 5 do not exist and cost 0";
}

TEST_F(PlayAssistTest, EquippingTakesAFreeSlotOnceAndReadsTheEffectKey) {
  EXPECT_EQ(table().equipInSlot(lead, 1, 0), 1);
  EXPECT_EQ(table().getEquippedAssist(lead, 1).effectId, 16u) << "\"0x10\"";
  EXPECT_EQ(table().equipInSlot(lead, 2, 0), 0) << "already in slot 1";
  EXPECT_EQ(table().equipInFreeSlot(lead, 0), 0);
  // Slot 1 is taken, so the search from the front puts row 1 into slot 0.
  EXPECT_EQ(table().equipInFreeSlot(lead, 1), 1);
  EXPECT_EQ(table().getSlotOfAssist(lead, 1), 0u);
  EXPECT_EQ(table().getEquippedAssist(lead, 0).effectId, 8u) << "\"010\" is octal";
  EXPECT_EQ(table().equipInFreeSlot(lead, 2), 1);
  EXPECT_EQ(table().countEquipped(lead), 3u);
  // The three slots now hold rows 1, 0 and 2, so a further assist is turned away.
  EXPECT_EQ(table().equipInFreeSlot(lead, 5), 0) << "no free slot";
  EXPECT_EQ(table().unequipSlot(lead, 1), 1);
  // An empty slot answers -1, because 0 is a valid assist row.
  EXPECT_EQ(table().getEquippedAssist(lead, 1).assist, -1);
  EXPECT_EQ(table().getEquippedAssist(lead, 1).effectId, 0u);
  EXPECT_FALSE(lead->hasPlayAssist(0));
  EXPECT_TRUE(lead->hasPlayAssist(1));
}

TEST_F(PlayAssistTest, PayingSpendsTheEquippedCostWithReasonPayBonuses) {
  // In a Challenge race Boost would be free, so the sums below need another mode.
  setMode(kRace);
  ASSERT_EQ(table().equipInFreeSlot(lead, 0), 1);
  ASSERT_EQ(table().equipInFreeSlot(lead, 1), 1);
  // The equipped pair costs 40 + 25 = 65, which makes 64 Stars the largest amount that must still
  // be refused.
  lead->profile->experience.resources[kStars] = 64;
  EXPECT_EQ(table().getEquippedCost(lead), 65u);
  EXPECT_FALSE(table().canAffordEquipped(lead));
  EXPECT_EQ(table().payForEquipped(lead, false), 0);
  EXPECT_EQ(lead->profile->experience.getResource(kStars), 64u);
  lead->profile->experience.resources[kStars] = 100;
  EXPECT_EQ(table().payForEquipped(lead, true), 1);
  EXPECT_EQ(lead->profile->experience.getResource(kStars), 100u) << "a check spends nothing";
  EXPECT_EQ(table().payForEquipped(lead, false), 1);
  // 100 - 65 = 35, taken once: the earlier call with true answered that the player can pay but
  // left the Stars alone.
  EXPECT_EQ(lead->profile->experience.getResource(kStars), 35u);
  EXPECT_EQ(lead->coinReasonCounters[27], -65);
}

} // namespace
