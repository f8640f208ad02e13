// The UI's controls, questions and pop-ups over the progression tables: the perk slot with the
// perk database's look-ups, the skip-level price from the level table, the play assists paid from
// the assist table, and a level skipped through its pop-up.
#include "../ui/ui_basic_parts.h"
#include "../ui/ui_popups_world.h"
#include "../ui/ui_queries_world.h"

#include "base/core/memory/kt_memory_system.h"
#include "progression/perks/perk_catalogues.h"
#include "progression/tables/play_assist_table.h"
#include "progression/tables/player_level_table.h"

#include <gtest/gtest.h>

namespace {

// One control is taken from a perk to no perk and then to an unknown id, so each change also has
// to undo the look before it. The title stands for the empty slot and stays hidden while a perk is
// shown.
TEST(UiBasicControls, APerkShowsItsRarityAndIconAndNoPerkTheEmptySlot) {
  static const char* const kNames[] = {"background", "icon", "lock", "title"};
  CompositeWithChildren<UiControlPerk> p(kNames, 0);
  auto background = std::make_unique<PackageChild>();
  UiControlTexture icon(nullptr);
  auto title = std::make_unique<UiControlString>(nullptr);
  p.control.registerChild(KtHash::djb2("background"), background.get());
  p.control.registerChild(KtHash::djb2("icon"), &icon);
  p.control.registerChild(KtHash::djb2("title"), title.get());

  PerkDatabase database(&KtMemorySystem::getDefault());  // installs the controls' perk look-ups
  PerkClass perkClass;
  // The picture comes from the perk's class, while the background's name comes from the rarity of
  // the perk itself, here PerkBase.SuperRare.
  perkClass.IconTga = "perk_boost.tga";
  PerkDescription perk;
  perk.parent = &perkClass;
  perk.Rarity = PerkDescription::kSuperRare;
  p.control.setPerk(&perk, true);
  EXPECT_EQ(p.control.getPerk(), &perk);
  EXPECT_STREQ(background->getOverrideName(), "PerkBase.SuperRare");
  EXPECT_EQ(icon.getShown(), 1);
  EXPECT_STREQ(icon.getOverrideName(), "DefaultDummy");
  EXPECT_TRUE(icon.hasTexture());
  EXPECT_STREQ(icon.getPlaceholderName(), "Silhouette.Perk");
  // The texture is named but not loaded, so the request returns null and the silhouette stands in
  // for it.
  EXPECT_EQ(icon.requestTexture(), nullptr) << "no picture yet: the placeholder shows";
  EXPECT_EQ(title->getShown(), 0);

  // The flag asks for the empty slot's title: true shows it here, and the false in the next call
  // hides it although the slot is empty there too.
  p.control.setPerk(nullptr, true);
  EXPECT_STREQ(background->getOverrideName(), "PerkBase.Empty");
  EXPECT_EQ(icon.getShown(), 0);
  EXPECT_EQ(title->getShown(), 1);
  EXPECT_STREQ(title->getTextKey(), "lng_driver_perk_slot_empty");
  EXPECT_TRUE(title->isTextLocalised());
  p.control.setPerkById(0xDEADu, false);
  EXPECT_EQ(p.control.getPerk(), nullptr) << "an unknown id is the empty slot";
  EXPECT_EQ(title->getShown(), 0);
  EXPECT_EQ(p.control.getTextureState(), 0) << "no lock child";
}

// The price is the target level's price less the rewards still ahead, raised to the minimum. With
// a gem reward of 100 the sum is 60 - 2 - 100 = -42, so the minimum of 3 holds; with a reward of 5
// it is 53, which a minimum of 70 overrides.
TEST_F(UiQueries, SkipLevelPriceNeverBelowTheMinimum) {
  set("player.requiredXp", "0,100,250,450", GameValueCode::kIntList);
  set("player.numPips", "0,2,2,2", GameValueCode::kIntList);
  set("player.skipGemsPrice", "0,40,60,80", GameValueCode::kIntList);
  set("player.pipRewardValue", "1", GameValueCode::kInt);
  PlayerLevelTable levels;
  const struct {
    const char* gemReward;
    const char* minimum;
    int32_t price;
  } cases[] = {
      {"5", "3", 60 - 2 - 5},  // at the start of level 1 skipping to 2: less two pips and the level's gems
      {"100", "3", 3},         // rewards above the price
      {"5", "70", 70},
  };
  for (const auto& c : cases) {
    set("player.gemRewardValue", c.gemReward, GameValueCode::kInt);
    set("player.skipGemPriceMinimum", c.minimum, GameValueCode::kInt);
    // The table keeps what it loaded, so it has to be loaded again after the two values change for
    // the case.
    levels.load();
    EXPECT_EQ(UiCommon::getSkipLevelGemPrice(100, 2), c.price) << c.gemReward << " " << c.minimum;
  }
}

TEST_F(UiQueries, PlayAssistsArePaidOrCancelled) {
  collection("unlocks.playassists", "PlayAssist", {"Free", "Thirty", "Fifty"});
  const char* const stars[] = {"0", "30", "50"};
  for (int row = 0; row < 3; ++row) {
    const std::string assist = instance("unlocks.playassists", "PlayAssist", row);
    collection(assist, "UnlockCondition", {"Condition"});
    set(assist + ".UnlockCondition_0.star", stars[row], GameValueCode::kInt);
  }
  PlayAssistTable& assists = PlayAssistTable::get();
  assists.load();
  // The ids are table rows: 1 costs 30 Stars and 2 costs 50, together 80. The first payment leaves
  // 100 - 80 = 20.
  profile.driver.equipedPlayAssists[0].id = 1;
  profile.driver.equipedPlayAssists[1].id = 2;
  profile.experience.resources[kStars] = 100;
  UiCommon::payForPlayAssists();
  EXPECT_EQ(profile.experience.getResource(kStars), 20u);
  EXPECT_EQ(profile.driver.assistsCancelled, 0);
  // The second payment is refused as a whole: no part of the 20 Stars is taken, not even towards
  // one assist, and the player gets a notice.
  UiCommon::payForPlayAssists();
  EXPECT_EQ(profile.driver.assistsCancelled, 1) << "20 Stars do not cover 80";
  EXPECT_EQ(profile.experience.getResource(kStars), 20u);
  ASSERT_EQ(popups.received.size(), 1u);
  EXPECT_STREQ(popups.received[0]->textKey, "lng_bonuses_cancelled");
  // The flag is cleared by hand so that the last check means something. The 20 Stars are still too
  // few, and only assistsPaid keeps the bonuses from being cancelled again.
  profile.driver.assistsCancelled = 0;
  profile.driver.assistsPaid = 1;
  UiCommon::payForPlayAssists();
  EXPECT_EQ(profile.driver.assistsCancelled, 0) << "paid already on the event page";
}

// The player stands at 100 experience, the start of level 1, so the skip to level 2 costs 60 gems.
// No pip or gem reward is set here, so nothing is taken off the price.
TEST_F(UiPopups, SkippingALevelSpendsGemsAndRaisesTheLevel) {
  set("player.requiredXp", "0,100,250,450", GameValueCode::kIntList);
  set("player.numPips", "0,2,2,2", GameValueCode::kIntList);
  set("player.skipGemsPrice", "0,40,60,80", GameValueCode::kIntList);
  set("player.skipGemPriceMinimum", "1", GameValueCode::kInt);
  PlayerLevelTable levels;
  levels.load();
  // The profile has its own copy of the thresholds and must agree with the table just loaded, or
  // level and price would be worked out from different limits.
  profileTables.levelXp[1] = 100, profileTables.levelXp[2] = 250, profileTables.levelXp[3] = 450;
  profile.driver.setLevelXp(100, 0);
  UiFlow::instance().phase = UiFlow::kFrontEnd;
  requester.requestSkipLevel();
  EXPECT_EQ(describe(shown()), "P5 k22 p0,0,0 f40000 lng_skip_level_title | 6:lng_cancel 4:lng_lvl_skip*$60g");
  // 50 gems against a price of 60 leaves 10 missing, which is the number the notice carries.
  profile.experience.resources[kGems] = 50;
  ASSERT_TRUE(popups.press(1));
  EXPECT_EQ(popups.queue.size(), 2u) << "not enough gems: the notice, the pop-up stays";
  EXPECT_EQ(popups.received.back()->payload[0], 10);
  // Takes away the notice so that the next press reaches the skip pop-up beneath it.
  popups.queue.pop_back();
  // Two gems more than the price, so the 2 left over shows that exactly 60 were spent.
  profile.experience.resources[kGems] = 62;
  ASSERT_TRUE(popups.press(1));
  EXPECT_EQ(profile.experience.getResource(kGems), 2u);
  EXPECT_EQ(profile.driver.level.level, 2u);
  // The experience is raised to the new level's threshold, 250, so that it agrees with the level.
  EXPECT_EQ(profile.driver.level.experience, 250u);
  EXPECT_TRUE(tutorials.isDone(24));
  EXPECT_EQ(cuesPlayed(396), 1);
  EXPECT_EQ(popups.shown(), nullptr);
}

} // namespace
