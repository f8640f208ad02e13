// The profile's save blocks: a full round trip, the reader's defaults and faults, the older
// layouts, and the values a damaged or foreign save falls back on.
#include "framework/player.h"

#include "framework/message_system.h"

#include "framework/profile/profile_tables.h"
#include "framework/profile/save_tree.h"
#include "framework/save/save_tree_parser.h"

#include "base/core/memory/kt_memory_system.h"
#include "support/kt_capture_log.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <regex>
#include <string>

namespace {
// A writer over its own buffer; text() is what it printed.
struct TextWriter {
  std::string buffer = std::string(102400, '\0');
  SaveTreeWriter w{buffer.data(), static_cast<uint32_t>(buffer.size())};
  std::string text() const { return buffer.substr(0, w.length()); }
};

// A reader over a parsed text (an empty tree when it does not parse).
struct TextTree {
  SaveTreeParser parser{&KtMemorySystem::getDefault()};
  explicit TextTree(const std::string& text) { EXPECT_EQ(parser.parse(text.data(), static_cast<uint32_t>(text.size())), 0) << text; }
};

// The first value line named name after the line holding anchor gets the kind and value given.
void setValue(std::string& text, const char* anchor, const char* name, const char* value) {
  const size_t from = text.find(anchor);
  ASSERT_NE(from, std::string::npos) << anchor;
  std::smatch m;
  const std::string tail = text.substr(from);
  ASSERT_TRUE(std::regex_search(tail, m, std::regex(std::string("\n( *)") + name + " = [^\n]*"))) << name;
  text.replace(from + m.position(0), m.length(0), "\n" + m[1].str() + name + " = " + value);
}

struct BlocksFixture : ::testing::Test {
  ProfileTables tables;
  void SetUp() override {
    tables.driverCount = 3;
    std::strcpy(tables.driverNames[0], "Default");
    std::strcpy(tables.driverNames[1], "Vantor");
    std::strcpy(tables.driverNames[2], "Rox");
    tables.energyCapacity[0] = tables.energyCapacity[1] = tables.energyCapacity[2] = 3;
    tables.trackCount = 2;
    std::strcpy(tables.trackNames[0], "Harbour Loop");
    std::strcpy(tables.trackNames[1], "Canyon Run");
    tables.defaultDifficulty = 2;
    tables.knownPerkCount = 1;
    tables.knownPerks[0] = 501;
  }
  // Reads a driver block of the older layout holding perk 501 and the unknown perk 999.
  void readOlderDriverLayout(uint32_t unknownReadsAs);
  // The lead player's blocks, written.
  std::string written(const PlayerProfile& profile) const {
    Player player;
    player.profile = const_cast<PlayerProfile*>(&profile);
    TextWriter writer;
    player.save(writer.w);
    return writer.text();
  }
  bool read(PlayerProfile& profile, const std::string& text) const {
    Player player;
    player.profile = &profile;
    TextTree tree(text);
    SaveTreeReader reader(&tree.parser);
    player.load(reader);
    return reader.hasError();
  }
};

// Every section away from its defaults.
void fill(PlayerProfile& p) {
  p.stats.playTime = 1234, p.stats.saves = 3, p.stats.bestPositions[1] = 0x11, p.stats.currentDay = 2;
  p.stats.lastAward = 0x90000000u, p.stats.requiresGenerate = 0, p.stats.dailyTracks[4] = 1;
  std::strcpy(p.driver.playerName, "Kim");
  p.driver.driver = 2, p.driver.female = 1, p.driver.energy[1] = 1, p.driver.rechargeStart[1] = 4000;
  p.driver.equipedPerks[2][1] = 501, p.driver.equipedPlayAssists[1] = {7, 8}, p.driver.spinnerId = 5;
  p.driver.spinnerLifetime = 60;
  p.tutorials.set(ProfileTutorials::kCompletedReels, true), p.tutorials.completeNoofEvents = 4;
  p.tutorials.set(ProfileTutorials::kCompletedDriver, true);
  p.tutorials.posts[9] = {1, -5, 2}, p.tutorials.setUpsellShown(1, 63, true), p.tutorials.lastVipOfferDisplay = 77;
  p.analytics.eventDone = 5, p.analytics.eventDone2 = 6, p.analytics.currentState = 12;
  p.experience.resources[kStars] = 40, p.experience.resources[kGems] = 9, p.experience.hasFirstPlayGift = 1;
  p.experience.totalRaceTime[1] = 300;
  p.gameOptions.audioOn = 0, p.gameOptions.controlType = 3, p.gameOptions.tiltSensitivity = 0.25f;
  p.gameOptions.flip[ProfileGameOptions::kTiltFlip] = 1, p.gameOptions.gatesActive = 0;
  p.difficulty.globalDifficulty = 3;
}
} // namespace

TEST_F(BlocksFixture, AFullProfileRoundTrips) {
  PlayerProfile saved(&tables);
  fill(saved);
  const std::string tree = written(saved);
  PlayerProfile loaded(&tables);
  EXPECT_FALSE(read(loaded, tree));
  EXPECT_EQ(written(loaded), tree);
  EXPECT_STREQ(loaded.driver.playerName, "Kim");
  EXPECT_EQ(loaded.stats.lastAward, 0x90000000u);
  EXPECT_EQ(loaded.driver.equipedPerks[2][1], 501u);
  EXPECT_EQ(loaded.tutorials.posts[9].time, -5);
  EXPECT_FLOAT_EQ(loaded.gameOptions.tiltSensitivity, 0.25f);
}

TEST_F(BlocksFixture, AnEmptySaveLeavesANewProfilesValues) {
  PlayerProfile fresh(&tables);
  PlayerProfile loaded(&tables);
  fill(loaded);
  EXPECT_TRUE(read(loaded, std::string()));
  // the new profile's defaults, not the readers' older ones
  EXPECT_FLOAT_EQ(loaded.gameOptions.tiltSensitivity, 0.5f);
  EXPECT_EQ(loaded.gameOptions.facebookPosting, 0);
  EXPECT_EQ(loaded.difficulty.globalDifficulty, 2u);
  EXPECT_EQ(loaded.driver.spinnerId, ProfileDriver::kNoId);
  EXPECT_STREQ(loaded.driver.playerName, "Player");
  EXPECT_EQ(loaded.driver.driver, -1);
  // no "EventDone2": every one-time event counts as sent
  EXPECT_EQ(loaded.analytics.eventDone, 0xFFFFFFFFu);
  EXPECT_EQ(loaded.analytics.eventDone2, 0xFFFFFFFFu);
}

TEST_F(BlocksFixture, BadValuesKeepTheirDefaults) {
  PlayerProfile saved(&tables);
  std::string tree = written(saved);
  setValue(tree, "GameOptions {", "GameControlType", "uint 7");          // past 0..4
  setValue(tree, "GameOptions {", "ControlTiltSensitivity", "float nan");  // not a number
  setValue(tree, "GameOptions {", "MusicOn", "uint 1");                  // wrong kind
  setValue(tree, "Driver {", "PlayerName", "string ABCDEFGHIJKLMNOPQRST");  // 20 characters
  setValue(tree, "Driver {", "Driver", "int 40");                        // no such driver row
  setValue(tree, "Energy {", "n1", "int -3");
  setValue(tree, "Analytics {", "CurrentState", "uint 30");
  PlayerProfile loaded(&tables);
  loaded.driver.energy[1] = 2;
  EXPECT_TRUE(read(loaded, tree));
  EXPECT_EQ(loaded.gameOptions.controlType, 1);
  EXPECT_FLOAT_EQ(loaded.gameOptions.tiltSensitivity, 0.5f);
  EXPECT_EQ(loaded.gameOptions.musicOn, 1);
  EXPECT_STREQ(loaded.driver.playerName, "ABCDEFGHIJKLMNOP");
  EXPECT_EQ(loaded.driver.driver, -1);
  EXPECT_EQ(loaded.driver.energy[1], 2);
  EXPECT_EQ(loaded.analytics.currentState, 0);
}

TEST(SaveTreeReader, EachReadTakesItsDefaultFirstAndFlagsWhatItCannotRead) {
  TextWriter text;
  SaveTreeWriter& writer = text.w;
  writer.beginBlock("B");
  writer.writeUInt("u", 9);
  writer.writeInt("i", -4);
  writer.writeFloat("f", 2.0f, 0.0f, 1.0f);
  writer.writeTime("t", -1);
  writer.endBlock();
  writer.endBlock();  // unmatched: ignored
  TextTree tree(text.text());
  struct Case {
    const char* block;
    const char* key;
    uint32_t min, max;
    uint32_t expected;
    bool found;
  } cases[] = {{"B", "u", 0, 10, 9, true}, {"B", "u", 0, 8, 77, false}, {"B", "i", 0, 10, 77, false},
               {"B", "nope", 0, 10, 77, false}, {"Missing", "u", 0, 10, 77, false}};
  for (const Case& c : cases) {
    SaveTreeReader reader(&tree.parser);
    reader.beginBlock(c.block);
    uint32_t value = 1;
    EXPECT_EQ(reader.readUInt(c.key, value, 77, c.min, c.max), c.found) << c.block << "/" << c.key;
    EXPECT_EQ(value, c.expected) << c.block << "/" << c.key;
    EXPECT_EQ(reader.hasError(), !c.found);
  }
  SaveTreeReader reader(&tree.parser);
  reader.beginBlock("B");
  float f = 0.0f;
  EXPECT_FALSE(reader.readFloat("f", f, 0.5f, 0.0f, 1.0f));
  EXPECT_EQ(f, 0.5f);
  int32_t t = 3;
  EXPECT_TRUE(reader.readTime("t", t));
  EXPECT_EQ(t, -1);
}

// The older driver layout, read with the perk ids known and, as the boot reads it before the perk
// data is in, with none known: then nothing is dropped.
TEST_F(BlocksFixture, TheOlderDriverLayoutLoadsAndDropsUnknownPerks) {
  for (const bool known : {true, false}) {
    SCOPED_TRACE(known ? "perk ids known" : "no perk ids known yet");
    tables.knownPerkCount = known ? 1 : 0;
    readOlderDriverLayout(known ? 0u : 999u);
  }
}

void BlocksFixture::readOlderDriverLayout(uint32_t unknownReadsAs) {
  TextWriter text;
  SaveTreeWriter& w = text.w;
  w.beginBlock("Driver");
  w.writeString("PlayerName", "Old");
  w.beginBlock("EquipedPerks");
  w.beginBlock("Vantor");
  w.writeUInt("Perk 0", 501);  // known
  w.writeUInt("Perk 1", 999);  // no longer exists
  w.endBlock();
  w.beginBlock("Custom");
  w.writeUInt("Perk 2", 999);
  w.writeUInt("Perk 0", 501);
  w.endBlock();
  w.endBlock();
  w.endBlock();
  PlayerProfile loaded(&tables);
  read(loaded, text.text());
  EXPECT_STREQ(loaded.driver.playerName, "Old");
  EXPECT_EQ(loaded.driver.equipedPerks[1][0], 501u);
  EXPECT_EQ(loaded.driver.equipedPerks[1][1], unknownReadsAs);
  EXPECT_EQ(loaded.driver.equipedPerks[0][0], 501u);  // "Custom" is the Default driver's
  EXPECT_EQ(loaded.driver.equipedPerks[0][2], unknownReadsAs);
}

TEST_F(BlocksFixture, TheOlderTutorialsLayoutLoadsIntoTheRenamedFlags) {
  TextWriter text;
  SaveTreeWriter& w = text.w;
  w.beginBlock("Tutorials");
  w.writeBool("NotFirstTimeBootOfGame", true);
  w.writeBool("CreatedCustomAvatar", true);
  w.writeBool("FirstWeaponPickedUp", true);
  w.writeBool("ShownCoinMultiplierPurchase", true);
  w.writeUInt("ShownVipOfferCount", 2);
  w.beginBlock("FacebookPosts");
  w.beginBlock("Boss Beaten");
  w.writeBool("HasPosted", true);
  w.endBlock();
  w.writeBool("HasRatedApp", true);
  w.endBlock();
  w.endBlock();
  PlayerProfile loaded(&tables);
  read(loaded, text.text());
  const ProfileTutorials& t = loaded.tutorials;
  EXPECT_TRUE(t.get(ProfileTutorials::kWasVersion1));
  EXPECT_TRUE(t.get(ProfileTutorials::kCompletedBoot));
  EXPECT_TRUE(t.get(ProfileTutorials::kCompletedDriver));
  EXPECT_TRUE(t.get(ProfileTutorials::kFirstWeaponPickedUp));
  EXPECT_TRUE(t.get(ProfileTutorials::kCompletedCoinUpsell));
  EXPECT_TRUE(t.get(ProfileTutorials::kHasRatedApp));
  EXPECT_EQ(t.posts[ProfileTutorials::findSocialPostKind("Boss Beaten")].hasPosted, 1);
  EXPECT_EQ(t.shownVipOfferCount, 2u);
}

TEST_F(BlocksFixture, GemsForAnOutfitNeverMadeAreTakenBackOnLoad) {
  tables.gemsForCustomOutfit = 50;
  PlayerProfile saved(&tables);
  saved.tutorials.set(ProfileTutorials::kCompletedDriverGems, true);
  saved.experience.resources[kGems] = 20;
  PlayerProfile loaded(&tables);
  read(loaded, written(saved));
  EXPECT_FALSE(loaded.tutorials.get(ProfileTutorials::kCompletedDriverGems));
  EXPECT_EQ(loaded.experience.resources[kGems], 0u);
}

// A player who had not recorded a second driver never sees the update's energy explanation;
// one who had keeps it due. A driver unlocked since is recorded on the way.
TEST_F(BlocksFixture, ALoadMarksTheEnergyUpdateDoneForPlayersWithoutASecondDriver) {
  const struct {
    bool recorded, unlocked, explained, recordedAfter;
  } cases[] = {{false, false, true, false}, {false, true, true, true}, {true, true, false, true}};
  static const char* const drivers[] = {"Default", "Vantor", "Rox"};
  tables.unlockNames[kUnlockDrivers] = {3, drivers};
  for (const auto& c : cases) {
    PlayerProfile saved(&tables);
    saved.tutorials.set(ProfileTutorials::kCompletedDriver, c.recorded);
    if (c.unlocked) saved.unlocks.unlockItem(kUnlockDrivers, 1);
    PlayerProfile loaded(&tables);
    read(loaded, written(saved));
    EXPECT_EQ(loaded.tutorials.get(ProfileTutorials::kCompletedUpdateRemoveEnergy), c.explained) << c.recorded << c.unlocked;
    EXPECT_EQ(loaded.tutorials.get(ProfileTutorials::kCompletedDriver), c.recordedAfter) << c.recorded << c.unlocked;
  }
}

// A save from before the offer's timing (no "WelcomeOfferExtendedVersion") whose player saw the
// welcome offer loads with the offer over; a newer save, or an unseen offer, keeps it open.
TEST_F(BlocksFixture, AnOlderSaveWhoseWelcomeOfferWasSeenLoadsWithTheOfferOver) {
  const struct {
    bool older, seen;
    uint8_t expired;
  } cases[] = {{true, true, 1}, {true, false, 0}, {false, true, 0}};
  for (const auto& c : cases) {
    PlayerProfile saved(&tables);
    saved.tutorials.set(ProfileTutorials::kHasSeenWelcomeOffer, c.seen);
    std::string text = written(saved);
    if (c.older) text = std::regex_replace(text, std::regex("\n *WelcomeOfferExtendedVersion = [^\n]*"), "");
    PlayerProfile loaded(&tables);
    read(loaded, text);
    EXPECT_EQ(loaded.unlocks.hasExpiredWelcomeOffer, c.expired) << c.older << c.seen;
  }
}

// The VIP flag a save brings to a profile without it is the acquisition's report; a profile that
// was VIP already reports nothing.
TEST_F(BlocksFixture, AVipFlagALoadedSaveBringsIsReportedOnce) {
  PlayerProfile saved(&tables);
  saved.unlocks.isVip = 1;
  const std::string text = written(saved);
  KtCaptureLog log;
  const auto acquired = [&log] {
    int n = 0;
    for (const KtLogLine& line : log.lines())
      n += line.text.rfind("Analytics: MONE_VIPAcquiredEvent IAPBought^FromSave^TargetItem^Nothing^", 0) == 0 ? 1 : 0;
    log.clear();
    return n;
  };
  PlayerProfile loaded(&tables);
  read(loaded, written(PlayerProfile(&tables)));
  EXPECT_EQ(acquired(), 0) << "a save without the flag";
  read(loaded, text);
  EXPECT_EQ(acquired(), 1);
  read(loaded, text);
  EXPECT_EQ(acquired(), 0) << "already VIP";
}

// A save older than the VIP word makes the player VIP for any gems or stars bought, posted as
// "ISVIP"; a save holding the word keeps it whatever was bought.
TEST_F(BlocksFixture, WithoutItsVipWordASaveMakesABuyerVip) {
  MessageSystem bus{&KtMemorySystem::getDefault()};
  uint32_t posted = 0;
  struct Counter {
    uint32_t* n;
    void on(MessageRecord*) { ++*n; }
  } counter{&posted};
  MessageDelegate delegate{MessageDelegate::Callback::fromMember(&counter, &Counter::on)};
  ASSERT_EQ(bus.subscribe("ISVIP", &delegate), 0);
  const struct {
    uint32_t gems, stars;
    bool keepsWord;
    uint8_t vip;
  } cases[] = {{0, 0, false, 0}, {3, 0, false, 1}, {0, 1, false, 1}, {3, 1, true, 0}};
  for (const auto& c : cases) {
    PlayerProfile saved(&tables);
    saved.experience.addGemsBought(c.gems);
    saved.experience.addStarsBought(c.stars);
    std::string text = written(saved);
    if (!c.keepsWord) text = std::regex_replace(text, std::regex("\n *IsVip = [^\n]*"), "");
    ASSERT_EQ(text.find("IsVip") == std::string::npos, !c.keepsWord);
    PlayerProfile loaded(&tables);
    posted = 0;
    read(loaded, text);
    EXPECT_EQ(loaded.unlocks.isVip, c.vip) << c.gems << " gems, " << c.stars << " stars, word kept " << c.keepsWord;
    EXPECT_EQ(posted, c.vip) << "posted only when VIP";
  }
  bus.unsubscribe(MessageSystem::hashName("ISVIP"), &delegate);
}

TEST(ProfileDefaults, GameOptionsFollowTheDefaultControlsValues) {
  ProfileTables tables;
  tables.defaultControlScheme = 3;      // "touchDigital"
  tables.defaultNtoControlScheme = 1;   // "tilt"
  tables.flippedByDefault = 1;
  ProfileGameOptions options(&tables);
  EXPECT_EQ(options.controlType, 3);
  EXPECT_EQ(options.secondDisplayControlType, 1);
  EXPECT_EQ(options.flip[ProfileGameOptions::kTouchStaticFlip], 1);
  EXPECT_EQ(options.flip[ProfileGameOptions::kTiltFlip], 0);
  ProfileAnalytics analytics(&tables);
  analytics.setState(30);
  EXPECT_EQ(analytics.currentState, 0);
  analytics.setState(9);
  EXPECT_EQ(analytics.currentState, 9);
  analytics.setState(3);
  EXPECT_EQ(analytics.currentState, 9);
}
