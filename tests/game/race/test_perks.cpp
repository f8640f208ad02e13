// Perks: the perk data file (text and binary XML) and its faults, the catalogues, the property
// blocks' sums and flags, and the node instances (effects, repeaters, actions, filters).
#include "base/core/memory/kt_memory_system.h"
#include "base/io/kt_memory_read_stream.h"
#include "base/xml/kt_xml_reader.h"
#include "framework/database/race_mode_table.h"
#include "framework/player.h"
#include "progression/entrants/entrant.h"
#include "progression/perks/perk_catalogues.h"
#include "progression/perks/perk_codes.h"
#include "progression/perks/perk_instants.h"
#include "progression/perks/perk_nodes_database.h"
#include "progression/perks/perk_process_machine.h"
#include "progression/powerups/powerup_kind.h"
#include "support/kt_capture_log.h"
#include "ui/framework/ui_requests.h"
#include "support/kt_failing_pool.h"

#include "perk_test_codes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {
// The codes the tests write: the tables' first rows and a hash of a name.
using perk_test::hex;
// The data file names events, flags and slots by code and not by index, so the tests look up the
// code of a known row and write that.
const std::string kEvent0 = hex(PerkCodes::eventCode(0));
const std::string kFlag1 = hex(PerkCodes::flagCode(1));
const std::string kSlotTopSpeed = hex(PerkCodes::slotCode(0));

// n filters, each inside the one before.
std::string nested(int n) {
  // nested(2) gives two opening tags followed by two closing ones; the depth of the deepest filter
  // equals n.
  std::string s;
  for (int i = 0; i < n; ++i) s += "<Filter Type='Dice'>";
  for (int i = 0; i < n; ++i) s += "</Filter>";
  return s;
}

// Opened in binary mode because the binary XML is read through here as well and must not have its
// line ends translated. A file that cannot be opened gives an empty string.
std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// A database over a counting node pool; load parses a file given as bytes.
class PerkDataTest : public ::testing::Test {
protected:
  // The database must be gone before the count, since its nodes, texts and catalogues are all
  // blocks of this pool.
  void TearDown() override {
    database.reset();
    EXPECT_EQ(nodePool.liveBlocks(), 0u) << "the database gives back every node, text and catalogue";
  }
  KtErrorCode load(const std::string& bytes, int32_t mode = 1) {
    // The old database goes first and not by the assignment below, which would build the new one
    // while the old still exists. The catalogues are found through static lookups, so the two must
    // not overlap.
    database.reset();
    database = std::make_unique<PerkNodesDatabase>(&nodePool, &KtMemorySystem::getDefault(), mode);
    KtMemoryReadStream stream(bytes.data(), static_cast<uint32_t>(bytes.size()));
    KtXmlReader reader(&stream, &KtMemorySystem::getDefault(), 4096);
    // The code is handed back and not asserted here, because some tests load data that is meant to
    // fail.
    const KtErrorCode code = database->parse(reader);
    (void)reader.end();
    return code;
  }
  static std::string file(const std::string& body) { return "<PerkData>" + body + "</PerkData>"; }
  PerkBase* node(uint32_t id) { return database->findNode(id); }
  std::vector<std::string> childTypes(const PerkNode* n) {
    std::vector<std::string> out;
    // Starts at the child appended last and follows prevSibling, so the names come out in the
    // reverse of the order in which the children were read.
    for (const PerkBase* c = n->children; c != nullptr; c = c->prevSibling) out.push_back(c->getType()->fullName);
    return out;
  }

  // Declared before the database so that it is destroyed after it.
  KtFailingPool nodePool{KtMemorySystem::getDefault()};
  std::unique_ptr<PerkNodesDatabase> database;
};

TEST_F(PerkDataTest, NameHashOfDefaultIsTheDocumentedCode) {
  EXPECT_EQ(perkNameHash("Default"), 0x46ABD184u);
  EXPECT_EQ(PerkVanity::optionFromCode(0x46ABD184u), 0);
  // An option is stored in the file as the hash of its name and in memory as its row in the table:
  // Stars is row 23 and Christmas row 28.
  EXPECT_EQ(PerkVanity::optionFromCode(perkNameHash("Stars")), 23);
  EXPECT_EQ(PerkVanity::optionFromCode(perkNameHash("Christmas")), 28);
  EXPECT_EQ(PerkEvents::idFromCode(0x63A1A668u), 1);
  EXPECT_EQ(PerkPropertiesWritableFlags::indexFromCode(0x0E3AAD40u), 1u);
  EXPECT_EQ(PerkPropertiesWritableValues::indexFromCode(0xB918006Eu), 1u);
  // every table maps each of its codes back to its own row
  for (uint32_t i = 0; i < PerkCodes::kEvents; ++i) ASSERT_EQ(PerkEvents::idFromCode(PerkCodes::eventCode(i)), static_cast<int32_t>(i));
  // The round trip also shows that no two rows share a code: a shared one would be found at a
  // single row and fail for the other.
  for (uint32_t i = 0; i < PerkCodes::kWritableFlags; ++i) ASSERT_EQ(PerkCodes::flagIndex(PerkCodes::flagCode(i)), i);
  for (uint32_t i = 0; i < PerkCodes::kValueSlots; ++i) ASSERT_EQ(PerkCodes::slotIndex(PerkCodes::slotCode(i)), i);
  for (uint32_t i = 0; i < PerkCodes::kVanityOptions; ++i) ASSERT_EQ(PerkCodes::vanityIndex(PerkCodes::vanityCode(i)), i);
}

TEST_F(PerkDataTest, IdsRunFromOneInPreOrderAndThePerkModeChoosesTheElements) {
  // The assist stands before the class, and the property before the handler, so ids that simply
  // followed the text would not match the ones checked below.
  const std::string text = file(
      "<Assist DevOp='2' AddrId='7'/>"
      "<PerkClass DevOp='2' AddrId='1'>"
      "  <Perk DevOp='1' AddrId='11' Rarity='Common'/>"
      "  <Perk DevOp='2' AddrId='12' Rarity='Rare'><Property Type='Value' Property='" + kSlotTopSpeed + "' Value='1'/>"
      "    <Handler Event='" + kEvent0 + "'><Instant Type='Recover'/></Handler></Perk>"
      "</PerkClass>"
      "<Livery DevOp='1' AddrId='9'/>");
  ASSERT_EQ(load(text, 1), 0);
  // class 1, perk 12 2, its handler 3 (handlers before properties), the instant 4, the property 5, the assist 6
  EXPECT_STREQ(node(1)->getType()->fullName, "PerkClass");
  EXPECT_EQ(static_cast<PerkDescription*>(node(2))->AddrId, 12u);
  EXPECT_STREQ(node(3)->getType()->fullName, "PerkHandler");
  EXPECT_STREQ(node(4)->getType()->fullName, "PerkInstantRecover");
  EXPECT_STREQ(node(5)->getType()->fullName, "PerkPropertyValueDefault");
  // Assists are read after the perk classes wherever they stand in the file, so the first element
  // of this text gets the last id.
  EXPECT_EQ(static_cast<AssistDescription*>(node(6))->AddrId, 7u);
  EXPECT_EQ(database->getNodeCount(), 6u);
  EXPECT_EQ(PerkDatabase::findDescription(11), nullptr) << "a DevOp 1 perk inside a DevOp 2 class, in mode 1";
  EXPECT_EQ(LiveryDatabase::findLivery(9), nullptr);

  // In mode 0 the DevOp 1 perk and livery load as well, which makes 6 + 2 = 8 nodes. Perk 11 takes
  // id 2 and moves perk 12 on to 3, so an id is only valid for the mode it was loaded in.
  ASSERT_EQ(load(text, 0), 0);
  EXPECT_EQ(static_cast<PerkDescription*>(node(2))->AddrId, 11u);
  EXPECT_EQ(static_cast<PerkDescription*>(node(3))->AddrId, 12u);
  EXPECT_NE(LiveryDatabase::findLivery(9), nullptr);
  EXPECT_EQ(database->getNodeCount(), 8u);
}

TEST_F(PerkDataTest, ChildrenAreWalkedFromTheLastKindAndTheLastElement) {
  ASSERT_EQ(load(file("<PerkClass DevOp='2'><Perk DevOp='2' AddrId='1'>"
                      "<Handler Event='" + kEvent0 + "'/><Handler/><Effect Lifetime='2.5s' Context='1||2|3|4' Icon='i'/>"
                      "</Perk></PerkClass>")),
            0);
  const auto* perk = static_cast<PerkNode*>(node(2));
  // The handlers are read before the effect, which makes the effect the last one appended and so
  // the first one walked.
  EXPECT_EQ(childTypes(perk), (std::vector<std::string>{"PerkEffect", "PerkHandler", "PerkHandler"}));
  const auto* effect = static_cast<PerkEffect*>(perk->children);
  EXPECT_EQ(effect->parent, perk);
  // The number is read up to the first character that does not belong to it, so the unit in '2.5s'
  // does no harm.
  EXPECT_FLOAT_EQ(effect->Lifetime, 2.5f);
  // The pieces are 1, an empty one, 2, 3 and 4. The empty piece takes no place, so 1, 2 and 3 fill
  // the three contexts and 4 is left over.
  EXPECT_EQ(effect->contextCount, 3u) << "the surplus contexts are ignored";
  EXPECT_EQ(effect->contexts[2], 3);
  EXPECT_EQ(static_cast<PerkHandler*>(node(4))->event, 177) << "the second handler has no event: it never fires";
  EXPECT_EQ(static_cast<PerkHandler*>(node(3))->event, 0);
}

TEST_F(PerkDataTest, AttributesFollowTheFilesRules) {
  ASSERT_EQ(load(file("<PerkClass DevOp='2'>"
                      "<Perk DevOp='2' AddrId='0x10' WeaponFlags='||' CategoryFlags='-|' MiscFlags='|' Level='010'/>"
                      "<Perk DevOp='2' AddrId='17' WeaponFlags='-|' Level='x'/>"
                      "<Perk DevOp='2' AddrId='18' WeaponFlags='' />"
                      "<Perk DevOp='2' AddrId='19' WeaponFlags='-------------||'>"
                      "  <Repeater Delay='abc' DisableInitialTick='yes'/><Effect Persist='1' Lifetime='-1.5e1x'/>"
                      "</Perk></PerkClass>")),
            0);
  const PerkDescription* a = PerkDatabase::findDescription(16);
  ASSERT_NE(a, nullptr);
  // Position counts from the left and each bar sets the bit of its position: '||' gives 1 + 2 = 3,
  // '-|' gives 2 and '|' gives 1. Perk 16 is the one written as 0x10.
  EXPECT_EQ(a->WeaponFlags, 3u);
  EXPECT_EQ(a->CategoryFlags, 2u);
  EXPECT_EQ(a->MiscFlags, 1u);
  EXPECT_EQ(a->Level, 8) << "a leading 0 is octal";
  EXPECT_EQ(PerkDatabase::findDescription(17)->WeaponFlags, 2u);
  EXPECT_EQ(PerkDatabase::findDescription(17)->Level, -1) << "no digits: the default stays";
  EXPECT_EQ(PerkDatabase::findDescription(18)->WeaponFlags, 0u);
  // Thirteen dashes put the first bar at position 13, the last one that is read; the bar after it
  // is ignored.
  EXPECT_EQ(PerkDatabase::findDescription(19)->WeaponFlags, 1u << 13) << "positions past 13 are not read";
  const auto* perk = PerkDatabase::findDescription(19);
  // the repeater is read after the effect, so it is the last appended
  const auto* repeater = static_cast<const PerkRepeater*>(perk->children);
  const auto* effect = static_cast<const PerkEffect*>(repeater->prevSibling);
  // A switch is read as a number: '1' turns it on, while 'yes' has no digits and leaves the
  // repeater's switch off.
  EXPECT_TRUE(effect->Persist);
  // The exponent counts and the trailing letter does not: -1.5e1 is -15.
  EXPECT_FLOAT_EQ(effect->Lifetime, -15.0f);
  // Text without a number leaves the delay at 0 and does not stop the load.
  EXPECT_FLOAT_EQ(repeater->Delay, 0.0f);
  EXPECT_FALSE(repeater->DisableInitialTick);
}

TEST_F(PerkDataTest, CataloguesListByRarity) {
  ASSERT_EQ(load(file("<PerkClass DevOp='2' AddrId='5' LocName='c' IconTga='t'>"
                      "<Perk DevOp='2' AddrId='1' Rarity='Rare' LocBullets='a|b'/>"
                      "<Perk DevOp='2' AddrId='2' Rarity='Rare' LocBullets=''/>"
                      "<Perk DevOp='2' AddrId='3' Rarity='Legendary' LocBullets='|a||b|'/>"
                      "<Perk DevOp='2' AddrId='4' Rarity='SuperRare' LocBullets='1|2|3|4|5|6|7'/>"
                      "</PerkClass>"
                      "<Assist DevOp='2' AddrId='40' MiscFlags='||'/><Jumpsuit DevOp='2' AddrId='50' VanityType='2' VanityOption='" +
                      hex(perkNameHash("Stars")) + "'/><Livery DevOp='2' AddrId='60' VanityOption='7'/>")),
            0);
  uint32_t count = 0;
  PerkDescription* rare = PerkDatabase::get()->getRarityList(PerkDescription::kRare, &count);
  ASSERT_NE(rare, nullptr);
  // A rarity list begins with the perk loaded last and runs back through prevOfRarity, so perk 2
  // comes before perk 1.
  EXPECT_EQ(rare->AddrId, 2u);
  EXPECT_EQ(rare->prevOfRarity->AddrId, 1u);
  EXPECT_EQ(rare->prevOfRarity->prevOfRarity, nullptr);
  EXPECT_EQ(count, 2u);
  // No perk of this file is Common, so the list that stands in for the unknown rarity is empty: a
  // null head and a count of 0.
  EXPECT_EQ(PerkDatabase::get()->getRarityList(7, &count), nullptr) << "any other rarity gives the Common list";
  EXPECT_EQ(count, 0u);
  const PerkDescription* one = PerkDatabase::findDescription(1);
  ASSERT_EQ(one->bulletCount, 2);
  EXPECT_STREQ(one->bullets[1], "b");
  EXPECT_EQ(PerkDatabase::findDescription(2)->bulletCount, 0);
  const PerkDescription* legendary = PerkDatabase::findDescription(3);
  ASSERT_NE(legendary, nullptr);
  // An unknown rarity keeps the perk loadable by id but out of all four rarity lists, which the
  // loop below confirms.
  EXPECT_EQ(legendary->Rarity, PerkDescription::kUnknownRarity);
  EXPECT_EQ(legendary->bulletCount, 2) << "empty pieces are skipped";
  for (int32_t r = 0; r < 4; ++r)
    for (PerkDescription* d = PerkDatabase::get()->getRarityList(r); d != nullptr; d = d->prevOfRarity) EXPECT_NE(d, legendary);
  // Seven bullets are written and the first five kept; the rest are dropped without affecting the
  // perk.
  EXPECT_EQ(PerkDatabase::findDescription(4)->bulletCount, 5);
  EXPECT_STREQ(PerkDatabase::findDescription(4)->bullets[4], "5");
  EXPECT_STREQ(one->getPerkClass()->LocName, "c");
  EXPECT_EQ(PerkDatabase::get()->getClassCount(), 1u);
  EXPECT_EQ(AssistDatabase::findAssist(40)->MiscFlags, 3u);
  EXPECT_EQ(JumpsuitDatabase::findJumpsuit(50)->VanityOption, 23);
  // The code 7 belongs to no option. The livery is still loaded, with 40 standing for an option
  // that is not known.
  EXPECT_EQ(LiveryDatabase::findLivery(60)->VanityOption, 40) << "an unknown option code";
}

// The pop-ups' perk lists put the rarest first, read from the catalogue while it exists.
TEST_F(PerkDataTest, PopUpsListTheRarestPerksFirst) {
  ASSERT_EQ(load(file("<PerkClass DevOp='2' AddrId='5'>"
                      "<Perk DevOp='2' AddrId='1' Rarity='Common'/>"
                      "<Perk DevOp='2' AddrId='2' Rarity='SuperRare'/>"
                      "<Perk DevOp='2' AddrId='3' Rarity='Uncommon'/>"
                      "</PerkClass>")),
            0);
  UiPopupRequest request(0, nullptr, nullptr, 0, 0, 0, 0);
  // Perk 1 is Common, 3 Uncommon and 2 SuperRare, so the rarest first is 2, 3, 1. The argument 4
  // below is the number of entries sorted, and the zeros behind them are not moved.
  const int32_t listed[6] = {1, 3, 2, 77, 0, 0};  // 77: a perk the catalogue lacks stays put
  std::copy(listed, listed + 6, request.perkIds);
  request.sortPerks(4);
  EXPECT_EQ(std::vector<int32_t>(request.perkIds, request.perkIds + 6), (std::vector<int32_t>{2, 3, 1, 77, 0, 0}));
}

// Faults of the file: each is skipped (or kept at its default) with a log line, never a crash.
TEST_F(PerkDataTest, FaultsOfTheFileAreSkippedWithALogLine) {
  struct Case {
    const char* name;
    std::string body;
    // Counts what is left after the skipping, with the class and the perk around it. A skipped
    // filter takes its whole subtree along, which leaves 3 with the handler, while an unknown
    // instant is still a node and gives 4.
    uint32_t nodes;       // the nodes registered
    const char* logLine;  // part of the expected log line
  };
  // Most cases share this opening, which adds two nodes. In the nesting case the class, perk and
  // handler use levels 1 to 3, so of the 40 filters 29 fit down to level 32: 3 + 29 nodes.
  const std::string perk = "<PerkClass DevOp='2'><Perk DevOp='2' AddrId='1'>";
  const std::string end = "</Perk></PerkClass>";
  const Case cases[] = {
      {"unknown filter type with its subtree",
       perk + "<Handler><Filter Type='Moon'><Instant Type='Recover'/><Filter Type='Dice'/></Filter></Handler>" + end, 3,
       "Filter of type \"Moon\" is skipped"},
      {"unknown action type", perk + "<Handler><Action Type='Jump'/><Action/></Handler>" + end, 3, "Action of type \"Jump\""},
      {"unknown instant type does nothing", perk + "<Handler><Instant Type='Dance'/></Handler>" + end, 4, "Instant of type \"Dance\" does nothing"},
      {"DevOp above 3", "<Assist DevOp='9' AddrId='1'/><Livery DevOp='4'/>", 0, "with DevOp 9 is skipped"},
      {"more than three contexts", perk + "<Effect Context='1|2|3|4'/>" + end, 3, "has 4 contexts"},
      {"more than five bullets", "<PerkClass DevOp='2'><Perk DevOp='2' LocBullets='a|b|c|d|e|f'/></PerkClass>", 2, "has 6 bullets"},
      {"flag code not found", perk + "<Property Type='Flag' Flag='12345'/>" + end, 2, "names no known flag or value"},
      {"slot code not found", perk + "<Property Type='Value' Property='12345'/>" + end, 2, "names no known flag or value"},
      {"property without a code", perk + "<Property Type='Stack'/>" + end, 2, "names no known flag or value"},
      {"duplicate AddrIds", "<Assist DevOp='2' AddrId='3'/><Assist DevOp='2' AddrId='3'/>", 2, "assist 3 (node 2) is not indexed"},
      {"not XML", "<PerkData><Assist", 0, "not readable XML"},
      {"nesting too deep", perk + "<Handler>" + nested(40) + "</Handler>" + end, 3 + 29, "nested deeper than 32"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh log for each case, so that a line written by an earlier one cannot satisfy this
    // check.
    KtCaptureLog log;
    // rfind with position 0 asks whether the text starts with the root tag. Such a body is used as
    // it stands, which lets a case leave its root unclosed; the others are wrapped.
    const std::string text = c.body.rfind("<PerkData", 0) == 0 ? c.body : file(c.body);
    (void)load(text);
    EXPECT_EQ(database->getNodeCount(), c.nodes);
    EXPECT_TRUE(log.contains(c.logLine)) << log.text();
  }
  // the first of two equal AddrIds stays the one found
  (void)load(file("<Assist DevOp='2' AddrId='3' LocDesc='first'/><Assist DevOp='2' AddrId='3' LocDesc='second'/>"));
  EXPECT_STREQ(AssistDatabase::findAssist(3)->LocDesc, "first");
}

// A refused allocation either loads the file whole (a table that could not grow keeps its
// entries) or ends the load with 12; every block comes back either way.
TEST_F(PerkDataTest, EveryAllocationFailureReturnsNoMemoryOrLosesNothing) {
  const std::string text = readFile(KOVA_SOURCE_DIR "/data/gamedataxml/perkdata.xml");
  ASSERT_FALSE(text.empty());
  ASSERT_EQ(load(text), 0);
  // The node count of an undisturbed load, which a load that survives a refused allocation has to
  // reach as well.
  const uint32_t nodes = database->getNodeCount();
  database.reset();
  KtCaptureLog log;
  for (int64_t n = 0;; ++n) {
    // Round n refuses allocation n of the load. Once n is past the last allocation nothing is
    // refused, and that round ends the loop after checking for a normal result.
    nodePool.failAt(n);
    const KtErrorCode code = load(text);
    // Read before the reset below, which has to come first for the check that every block has come
    // back.
    const uint32_t loaded = database->getNodeCount();
    database.reset();
    EXPECT_EQ(nodePool.liveBlocks(), 0u);
    if (!nodePool.injected()) {
      EXPECT_EQ(code, 0);
      break;
    }
    // A success in spite of a refusal is accepted only if no node is missing; a load that dropped
    // part of the file and still returned 0 would fail here.
    if (code == 0) EXPECT_EQ(loaded, nodes) << "allocation " << n;
    else EXPECT_EQ(code, KtErr::kNoMemory) << "allocation " << n;
  }
}

// The sample data file, as text and as the binary XML kt_xml_to_bxml writes.
TEST_F(PerkDataTest, SampleDataLoadsTheSameAsTextAndBinaryXml) {
  struct Summary {
    uint32_t nodes, rarity[4], assists, jumpsuits, liveries;
    // The defaulted comparison goes member by member, the rarity array included, so one EXPECT_EQ
    // covers every count.
    bool operator==(const Summary&) const = default;
  };
  auto summarise = [&] {
    Summary s{database->getNodeCount(), {}, AssistDatabase::get()->assists.count(), JumpsuitDatabase::get()->jumpsuits.count(),
              LiveryDatabase::get()->liveries.count()};
    // Only the count is wanted; it is written through the pointer, and the returned head of the
    // list is not needed.
    for (int32_t r = 0; r < 4; ++r) (void)PerkDatabase::get()->getRarityList(r, &s.rarity[r]);
    return s;
  };
  KtCaptureLog log;
  ASSERT_EQ(load(readFile(KOVA_SOURCE_DIR "/data/gamedataxml/perkdata.xml")), 0);
  const Summary text = summarise();
  EXPECT_EQ(text, (Summary{26, {1, 1, 1, 1}, 1, 1, 1}));
  // Each complaint of the loader begins with this word, so its absence means that the sample file
  // was read without one.
  EXPECT_EQ(log.text().find("Perks:"), std::string::npos) << "the sample data has no fault: " << log.text();
  const std::string binary = readFile(PERKDATA_BXML);
  // The four letters follow one leading byte. Checking them makes sure the next load really takes
  // the binary path and not the text one again.
  ASSERT_EQ(binary.compare(1, 4, "BXML"), 0);
  ASSERT_EQ(load(binary), 0);
  EXPECT_EQ(summarise(), text);
  // Mode 0 also takes in the elements that mode 1 leaves out, hence more nodes, perks and liveries
  // from the same file.
  ASSERT_EQ(load(readFile(KOVA_SOURCE_DIR "/data/gamedataxml/perkdata.xml"), 0), 0);
  EXPECT_EQ(summarise(), (Summary{33, {3, 1, 2, 1}, 1, 1, 2}));
}

TEST_F(PerkDataTest, VanityOptionsComeFromTheEntrantsEquippedPerksOfTheType) {
  ASSERT_EQ(load(file("<PerkClass DevOp='2'><Perk DevOp='2' AddrId='1' VanityType='1' VanityOption='" + hex(perkNameHash("Stars")) +
                      "'/><Perk DevOp='2' AddrId='2' VanityType='1' VanityOption='" + hex(perkNameHash("Christmas")) +
                      "'/><Perk DevOp='2' AddrId='3' VanityType='2' VanityOption='" + hex(perkNameHash("Stars")) + "'/></PerkClass>")),
            0);
  // Without a player there is no profile to read perks from, and with no candidate the result is
  // option 0 whatever the hash is.
  Entrant entrant;
  EXPECT_EQ(PerkVanity::pickOption(entrant, 7, 1), 0) << "no outfit, livery or player: no candidate";
  Player player;
  PlayerProfile profile;
  player.profile = &profile;
  entrant.player = &player;
  entrant.driverRow = 0;
  profile.driver.setEquippedPerk(0, 0, 1);
  // Perk 3 has vanity type 2 and sits between the two perks of type 1, so it has to be passed over
  // without taking a place among the candidates.
  profile.driver.setEquippedPerk(0, 1, 3);
  profile.driver.setEquippedPerk(0, 2, 2);
  EXPECT_EQ(PerkVanity::pickOption(entrant, 0, 1), 23);
  // The candidates of type 1 are perk 1 with Stars and perk 2 with Christmas, in slot order. 0 mod
  // 2 picks the first, row 23, and 5 mod 2 = 1 the second, row 28.
  EXPECT_EQ(PerkVanity::pickOption(entrant, 5, 1), 28) << "hash 5 mod 2 candidates: the second";
  EXPECT_EQ(PerkVanity::pickOption(entrant, 5, 3), 0);
  player.remote = 1;
  EXPECT_EQ(PerkVanity::pickOption(entrant, 0, 1), 0) << "a remote player's perks are not this device's";
  // The player is declared after the entrant and so destroyed before it; the pointer is cleared so
  // that it does not dangle in between.
  entrant.player = nullptr;
}

// The blocks' sums, with every slot's game value missing (base 0) unless an override sets it.
class PerkBlocksTest : public ::testing::Test {
protected:
  PerkPropertyValueSlot& slot(uint32_t i) { return *entrant.perkMachine.values.writable.getSlot(i); }
  // A node of each kind the tests apply; nodes outlive the instances made from them.
  PerkPropertyValueDefault* value(int32_t op, float v, bool multiply = false, bool minimum = false) {
    // The node is kept in the fixture's list because the instance made from it refers to it for as
    // long as it lives.
    auto node = std::make_unique<PerkPropertyValueDefault>();
    node->Op = op, node->Value = v, node->StackMultiplicatively = multiply, node->IsMinimum = minimum;
    nodes.push_back(std::move(node));
    return static_cast<PerkPropertyValueDefault*>(nodes.back().get());
  }
  PerkPropertyValue::Instance* add(PerkPropertyValue* node, uint32_t s = 0) {
    // Creating an instance also applies it to the slot, which is why the tests can read the new
    // sum straight after add().
    PerkPropertyValue::Instance* instance = node->createInstance(&pool, &slot(s));
    instances.push_back(instance);
    return instance;
  }
  void TearDown() override {
    // The instances are deleted from the newest back, each leaving its slot as it goes, and only
    // then are the blocks counted.
    for (auto it = instances.rbegin(); it != instances.rend(); ++it) ktPoolDelete(&pool, *it);
    EXPECT_EQ(pool.liveBlocks(), 0u);
  }
  std::vector<std::unique_ptr<PerkBase>> nodes;
  std::vector<PerkPropertyValue::Instance*> instances;
  KtFailingPool pool{KtMemorySystem::getDefault()};
  Entrant entrant;
};

TEST_F(PerkBlocksTest, ValueSlotsSumAsDocumented) {
  EXPECT_EQ(slot(3).getValue(), 0.0f) << "a slot whose game value is missing computes from 0";
  // The override replaces the missing game value as the base. The steps that follow build on it: 1
  // + 5 = 6, then 50 percent of 6 = 3, then the multiplicative 200 percent of 3 = 6.
  add(value(PerkPropertyValue::kOverride, 1.0f));
  EXPECT_EQ(slot(0).getValue(), 1.0f);
  add(value(PerkPropertyValue::kAdd, 5.0f));
  EXPECT_EQ(slot(0).getValue(), 6.0f);
  add(value(PerkPropertyValue::kPercent, 50.0f));
  EXPECT_EQ(slot(0).getValue(), 3.0f);
  add(value(PerkPropertyValue::kPercent, 200.0f, true));
  EXPECT_EQ(slot(0).getValue(), 6.0f);
  // a clamp of 2: as a minimum it caps, else it raises
  PerkPropertyValue::Instance* cap = add(value(PerkPropertyValue::kClamp, 2.0f, false, true));
  EXPECT_EQ(slot(0).getValue(), 2.0f);
  // Removing takes the clamp out of the sum without destroying the instance, so the 6 it was
  // holding down shows again.
  cap->remove();
  EXPECT_EQ(slot(0).getValue(), 6.0f);
  // A third taken at 300 percent is 1. This clamp is not marked as a minimum, so it works as a
  // floor and raises the 1 to 2.
  add(value(PerkPropertyValue::kOverride, 1.0f / 3.0f), 1);
  add(value(PerkPropertyValue::kPercent, 300.0f), 1);
  add(value(PerkPropertyValue::kClamp, 2.0f), 1);
  EXPECT_EQ(slot(1).getValue(), 2.0f);

  add(value(PerkPropertyValue::kOverride, 1.0f), 2);
  // Plain percents are added before they are applied: -100 + 100 = 0. A sum of 0 leaves the base
  // alone instead of wiping it out.
  add(value(PerkPropertyValue::kPercent, -100.0f), 2);
  add(value(PerkPropertyValue::kPercent, 100.0f), 2);
  EXPECT_EQ(slot(2).getValue(), 1.0f) << "percents summing to 0 count as 1";
}

TEST_F(PerkBlocksTest, TheNewestOverrideWinsAndItsRemovalRestoresTheOlder) {
  add(value(PerkPropertyValue::kOverride, 4.0f));
  PerkPropertyValue::Instance* newer = add(value(7, 9.0f));  // an unlisted Op overrides too
  EXPECT_EQ(slot(0).getValue(), 9.0f);
  EXPECT_EQ(slot(0).counts[PerkPropertyValueSlot::kOverrides], 2u);
  // Removing only unlinks the instance. It can be applied again, as below, and then counts as the
  // newest once more.
  newer->remove();
  EXPECT_EQ(slot(0).getValue(), 4.0f);
  newer->apply();
  EXPECT_EQ(slot(0).getValue(), 9.0f);
  // Taken off the list before it is deleted, or TearDown would delete it a second time.
  instances.pop_back();
  ktPoolDelete(&pool, newer);
  EXPECT_EQ(slot(0).getValue(), 4.0f);
  EXPECT_EQ(slot(0).counts[PerkPropertyValueSlot::kOverrides], 1u);
}

TEST_F(PerkBlocksTest, BoostAndBatteryLevelsMoveWithTheLevelSlots) {
  struct Case {
    // The low bits hold the level, one bit for each: 1, 2 and 4 are levels 1, 2 and 3. The bits
    // above are passed through unchanged.
    uint32_t word;
    float allShift, padShift;
    // Both shifts are added: level 3 with -1 and -1 ends at level 1. Half a step moves nothing,
    // and low bits of 3 name no single level, so they come out as 0.
    uint32_t expected;
  };
  const Case cases[] = {
      {0x08000002u, 0.0f, 1.0f, 0x08000004u}, {0x08000002u, 0.0f, -1.0f, 0x08000001u},
      {0x08000002u, 0.5f, 0.0f, 0x08000002u}, {0x18000004u, -1.0f, -1.0f, 0x18000001u},
      {0x01000001u, 2.0f, 0.0f, 0x01000004u}, {0x08000003u, 0.0f, 0.0f, 0x08000000u},
  };
  // Two overrides of 0 open the slots; each case then changes the numbers in their nodes instead
  // of adding further instances.
  PerkPropertyValue::Instance* all = add(value(PerkPropertyValue::kOverride, 0.0f), 12);
  PerkPropertyValue::Instance* pad = add(value(PerkPropertyValue::kOverride, 0.0f), 13);
  for (const Case& c : cases) {
    // The instance sees its node as const, but value() made the node as an ordinary object, so
    // casting the const away and writing to it is allowed.
    const_cast<PerkPropertyValue*>(all->node)->Value = c.allShift;
    const_cast<PerkPropertyValue*>(pad->node)->Value = c.padShift;
    // A change in the node does not reach the slot by itself, so both sums are worked out again
    // before they are read.
    slot(12).recompute(false), slot(13).recompute(false);
    uint32_t word = c.word;
    (void)entrant.perkMachine.modifyBoost(word);
    EXPECT_EQ(word, c.expected) << std::hex << c.word;
  }
  uint32_t zero = 0;
  // A word of 0 carries no boost: the call reports false and leaves it at 0.
  EXPECT_FALSE(entrant.perkMachine.modifyBoost(zero));
  EXPECT_EQ(zero, 0u);
  const_cast<PerkPropertyValue*>(all->node)->Value = -1.0f;
  slot(12).recompute(false);
  // The other slot is still at 0 from the last case, so the shift is -1 in total. Level 2 keeps
  // its level at that, while level 3 drops to 2.
  int32_t level = 2;
  EXPECT_EQ(entrant.perkMachine.modifyBatteryLevel(level), 2) << "level 2 falls only at a shift of -2";
  level = 3;
  EXPECT_EQ(entrant.perkMachine.modifyBatteryLevel(level), 2);
}

TEST_F(PerkBlocksTest, HeldAndUsedPowerUpsSetTheirFlags) {
  struct Case {
    int32_t kind;
    // The flags expected for the kind among 41 to 56. The flags for a used power-up repeat the
    // same pattern 16 higher, at 57 to 72.
    std::vector<uint32_t> held;
  };
  const Case cases[] = {{kTripleOverdrive, {46}}, {kPowerupNone, {41}}, {kRepair, {}}, {kTripleHomingProjectile, {42, 44}},
                        {kBubbleTrap, {42, 47}},  {kTeleport, {56}},    {99, {}}};
  PerkPropertiesReadableFlags& flags = entrant.perkMachine.flags.readable;
  for (const Case& c : cases) {
    // Nothing is reset between the cases, so each call must also clear the flags of the kind
    // before it; kind 99, which matches no flag, has to leave all of them clear.
    entrant.perkMachine.setHeldPowerup(c.kind);
    entrant.perkMachine.setUsedPowerup(c.kind);
    for (uint32_t n = 41; n <= 56; ++n) {
      const bool expected = std::find(c.held.begin(), c.held.end(), n) != c.held.end();
      EXPECT_EQ(flags.getFlag(n), expected) << "kind " << c.kind << " flag " << n;
      EXPECT_EQ(flags.getFlag(n + 16), expected) << "kind " << c.kind << " used flag " << n + 16;
    }
  }
  // With 100 of 100 flag 74 is set and value 0 reads 0. With 0 of 100 flag 73 is set instead, and
  // 74 has to be cleared by the same call.
  entrant.perkMachine.setDamageState(100.0f, 100.0f);
  EXPECT_TRUE(flags.getFlag(74));
  EXPECT_EQ(entrant.perkMachine.values.readable.getValue(0), 0.0f);
  entrant.perkMachine.setDamageState(0.0f, 100.0f);
  EXPECT_TRUE(flags.getFlag(73));
  EXPECT_FALSE(flags.getFlag(74));
}

TEST_F(PerkBlocksTest, RaceStartFlagsNameTheSessionTheModeAndTheCountry) {
  PerkPropertiesReadableFlags& flags = entrant.perkMachine.flags.readable;
  entrant.perkMachine.setRaceStartFlags(false, RaceModeTable::getCachedIndex(RaceModeTable::kEliminationSlot), "Harbour");
  EXPECT_TRUE(flags.getFlag(1));
  EXPECT_FALSE(flags.getFlag(2));
  // The mode's index comes from a cached table lookup that may have found nothing in this test, so
  // flag 4 is expected only if the index is a real one.
  const bool known = RaceModeTable::getCachedIndex(RaceModeTable::kEliminationSlot) != RaceModeTable::kNone;
  // Flag 21 stands for the country given above. Every other flag from 3 to 24, except the mode's,
  // has to be clear.
  for (uint32_t n = 3; n <= 24; ++n) EXPECT_EQ(flags.getFlag(n), n == 21 || (n == 4 && known)) << n;
  // In a session flag 2 replaces flag 1. Neither the mode -1 nor this country name matches
  // anything, so the flags left by the first call must all be cleared.
  entrant.perkMachine.setRaceStartFlags(true, -1, "Test");
  EXPECT_FALSE(flags.getFlag(1));
  EXPECT_TRUE(flags.getFlag(2));
  for (uint32_t n = 3; n <= 24; ++n) EXPECT_FALSE(flags.getFlag(n)) << n;
  entrant.perkMachine.setDriverLevelFlag(0);
  EXPECT_TRUE(flags.getFlag(25)) << "without a level list every driver is at the last level";
}

TEST_F(PerkBlocksTest, CountedFlagsStaySetWhileARaiseStands) {
  PerkPropertiesWritableFlags& flags = entrant.perkMachine.flags.writable;
  // The count goes 1, 2, 1: one lower does not undo two raises, and the flag stays set until the
  // second.
  flags.raise(4), flags.raise(4), flags.lower(4);
  EXPECT_TRUE(flags.isSet(4));
  flags.lower(4);
  EXPECT_FALSE(flags.isSet(4));
  KtCaptureLog log;
  flags.lower(4);
  EXPECT_FALSE(flags.isSet(4)) << "a lower at 0 stays at 0 instead of wrapping to 255";
  EXPECT_TRUE(log.contains("lowered while not raised"));
  // One raise is enough to set the flag again, so the lower that was refused left no debt in the
  // counter.
  flags.raise(4);
  EXPECT_TRUE(flags.isSet(4));
  flags.raise(40);  // past the 32 flags: nothing
  EXPECT_FALSE(flags.isSet(40));
}

TEST_F(PerkBlocksTest, TheMaskHasABitForEachCounterThatStands) {
  PerkPropertiesWritableFlags& flags = entrant.perkMachine.flags.writable;
  // counts with and without their low or high bits, at both ends of each eight-counter word
  const struct {
    // The counter's place is also its bit in the mask: counter 8 at 0xFF must give 1 << 8 and
    // nothing in the neighbouring bits.
    uint32_t index;
    // How high the count stands must not matter. A value such as 0x80 or 0x40 would be lost by a
    // mask that looked at the lowest bit only, and 1 by one that looked at the highest.
    uint8_t count;
  } kCases[] = {{0, 1}, {7, 0x80}, {8, 0xFF}, {15, 2}, {16, 0x7F}, {24, 0x81}, {31, 0x40}, {31, 1}};
  for (const auto& c : kCases) {
    std::fill(std::begin(flags.counters), std::end(flags.counters), uint8_t{0});
    flags.counters[c.index] = c.count;
    EXPECT_EQ(flags.mask(), 1u << c.index) << c.index << " at " << int(c.count);
    // The reverse case: with all the others at 0xFF, a carry from a neighbour into the single
    // empty counter would set a bit that should be clear.
    std::fill(std::begin(flags.counters), std::end(flags.counters), uint8_t{0xFF});
    flags.counters[c.index] = 0;
    EXPECT_EQ(flags.mask(), ~(1u << c.index)) << "all but " << c.index;
  }
  // The numbers come from a fixed start, so a round that fails does so again on every run.
  uint32_t seed = 12345;
  for (int round = 0; round < 200; ++round) {
    uint32_t expected = 0;
    for (uint32_t i = 0; i < PerkPropertiesWritableFlags::kCount; ++i) {
      seed = seed * 1664525u + 1013904223u;
      // About a third of the counters are set to 0 on purpose. The byte used for the others can be
      // 0 as well, so the expected bit is taken from the stored counter and not from this choice.
      flags.counters[i] = (seed >> 24) % 3 == 0 ? 0 : static_cast<uint8_t>(seed >> 16);
      if (flags.counters[i] != 0) expected |= 1u << i;
    }
    ASSERT_EQ(flags.mask(), expected) << "round " << round;
  }
}

// The readable block belongs to the device its entrant plays on. For a remote player's entrant the
// setters therefore leave the local copy as it is.
TEST_F(PerkBlocksTest, AnotherDevicesEntrantIsNotChangedHere) {
  Player remote;
  remote.remote = 1;
  entrant.player = &remote;
  entrant.perkMachine.flags.readable.setFlag(3, true);
  entrant.perkMachine.values.readable.setValue(2, 5.0f);
  EXPECT_FALSE(entrant.perkMachine.flags.readable.getFlag(3));
  EXPECT_EQ(entrant.perkMachine.values.readable.getValue(2), 0.0f);
  // An entrant without any player counts as this device's own, so the same call now takes effect.
  entrant.player = nullptr;
  entrant.perkMachine.flags.readable.setFlag(3, true);
  EXPECT_TRUE(entrant.perkMachine.flags.readable.getFlag(3));
}

// Effect instances with their children, as the perk runtime will make them.
class PerkInstancesTest : public PerkBlocksTest {
protected:
  PerkEffect::Instance* play(const PerkEffect& node) {
    // The instance links itself into the machine's list when it is constructed; the actions and
    // the teardown find it there.
    auto* effect = ktPoolNew<PerkEffect::Instance>(&pool, &node, &entrant.perkMachine);
    // An action gets no pool passed in, so the effect has to know its own before a cancel can give
    // back its blocks and those of its children.
    effect->pool = &pool;
    return effect;
  }
  // Deleting an effect takes it off the list and destroys its children, so the head moves on until
  // the list is empty. This has to come before the base teardown, which counts the blocks.
  void TearDown() override {
    while (entrant.perkMachine.effects != nullptr) ktPoolDelete(&pool, entrant.perkMachine.effects);
    PerkBlocksTest::TearDown();
  }
};

TEST_F(PerkInstancesTest, EffectsAgeOnlyWhilePlaying) {
  PerkEffect node;
  PerkEffect::Instance* effect = play(node);
  // An effect ends when its age is greater than its lifetime. At age 0 with lifetime 0 it is not,
  // so it lives until the first update in which time passes.
  EXPECT_FALSE(effect->update(0.0f));
  EXPECT_TRUE(effect->update(0.001f)) << "lifetime 0, not persistent: expired on the first update with time";
  node.Persist = true;
  EXPECT_FALSE(effect->update(100.0f));
  // The instance reads persistence and lifetime from its node at every update, so changing the
  // node here changes the running effect. Its age of about 100 is well below the new lifetime.
  node.Persist = false;
  node.Lifetime = 1000.0f;
  PerkActionPause pause;
  pause.apply(effect, entrant.perkMachine);
  const float age = effect->age;
  EXPECT_FALSE(effect->update(5.0f));
  EXPECT_EQ(effect->age, age);
  PerkActionReset reset;
  reset.apply(effect, entrant.perkMachine);
  // A reset works on a paused effect too: the age goes to 0, although updates no longer move it.
  EXPECT_EQ(effect->age, 0.0f);
}

TEST_F(PerkInstancesTest, PauseRemovesPropertiesUntilPlayAndCancelDestroysThem) {
  PerkEffect node;
  PerkEffect::Instance* effect = play(node);
  PerkPropertyFlag flagNode;
  flagNode.flag = 7;
  effect->append(ktPoolNew<PerkPropertyFlag::Instance>(&pool, &flagNode, &entrant.perkMachine.flags.writable));
  // this-> is needed because the variable being declared is also called value and hides the
  // fixture's method in its own initialiser.
  PerkPropertyValue::Instance* value = this->value(PerkPropertyValue::kAdd, 2.0f)->createInstance(&pool, &slot(5));
  // Appending hands the instance to the effect, which destroys it. It is therefore not created
  // through add(), whose list would have it deleted a second time.
  effect->append(value);
  PerkRepeater repeaterNode;
  repeaterNode.Delay = 2.0f;
  auto* repeater = ktPoolNew<PerkRepeater::Instance>(&pool, &repeaterNode);
  effect->append(repeater);
  EXPECT_TRUE(entrant.perkMachine.flags.writable.isSet(7));
  EXPECT_EQ(slot(5).getValue(), 2.0f);

  PerkActionPause().apply(effect, entrant.perkMachine);
  // Pausing takes the properties out of the flag and the slot but keeps their instances, so that
  // play can apply the same ones again.
  EXPECT_FALSE(entrant.perkMachine.flags.writable.isSet(7));
  EXPECT_EQ(slot(5).getValue(), 0.0f);
  // The 10 seconds are far beyond the delay of 2, so only the pause can be holding the repeater
  // back.
  EXPECT_FALSE(repeater->tick(10.0f, false));
  PerkActionPlay().apply(effect, entrant.perkMachine);
  EXPECT_TRUE(entrant.perkMachine.flags.writable.isSet(7));
  EXPECT_EQ(slot(5).getValue(), 2.0f);
  EXPECT_TRUE(repeater->tick(0.0f, false)) << "play re-arms the repeater";

  // Cancelling destroys the effect and everything appended to it, so value and repeater must not
  // be used from here on.
  PerkActionCancel().apply(effect, entrant.perkMachine);
  EXPECT_EQ(entrant.perkMachine.effects, nullptr);
  EXPECT_FALSE(entrant.perkMachine.flags.writable.isSet(7));
  EXPECT_EQ(slot(5).getValue(), 0.0f);
  PerkActionPlay().apply(effect, entrant.perkMachine);  // gone: nothing happens
}

TEST_F(PerkInstancesTest, RepeatersFireAtOnceOrAfterTheirDelay) {
  PerkRepeater node;
  node.Delay = 2.0f;
  PerkRepeater::Instance first(&node);
  EXPECT_TRUE(first.tick(0.0f, false));
  // After the tick at once the delay starts over: 1.9 is not yet past 2, and 1.9 + 0.2 = 2.1 is.
  EXPECT_FALSE(first.tick(1.9f, false));
  EXPECT_TRUE(first.tick(0.2f, false));
  EXPECT_FALSE(first.tick(5.0f, true)) << "an away player's repeater waits";
  // Set before the second repeater is made. It now has to wait out the delay first: 1, then 2,
  // which is not enough, then 2.01.
  node.DisableInitialTick = true;
  PerkRepeater::Instance later(&node);
  EXPECT_FALSE(later.tick(1.0f, false));
  EXPECT_FALSE(later.tick(1.0f, false)) << "exactly 2 s is not more than the delay";
  EXPECT_TRUE(later.tick(0.01f, false));
}

TEST_F(PerkInstancesTest, StackActionsMoveTheCountWithinItsSize) {
  PerkEffect node;
  PerkEffect::Instance* effect = play(node);
  auto stackNode = std::make_unique<PerkPropertyValueStack>();
  stackNode->Op = PerkPropertyValue::kAdd, stackNode->Value = 0.5f, stackNode->StackSize = 3, stackNode->StackValue = 3;
  // The cast is needed to read the count, which only the stack's own kind of instance has.
  auto* stack = static_cast<PerkPropertyValueStack::StackInstance*>(stackNode->createInstance(&pool, &slot(9)));
  effect->append(stack);
  // A stack counts its value once for each step: 3 * 0.5 = 1.5. It begins at 3 because StackValue
  // says so.
  EXPECT_EQ(slot(9).getValue(), 1.5f);
  PerkActionKick().apply(effect, entrant.perkMachine);
  EXPECT_EQ(stack->count, 3) << "a stack at its size is not kicked";
  PerkActionSetStack set;
  // The action's value was left at its default, which empties the stack. From there one kick
  // brings it to 1 and the slot to 0.5.
  set.apply(effect, entrant.perkMachine);
  EXPECT_EQ(stack->count, 0);
  EXPECT_EQ(slot(9).getValue(), 0.0f);
  PerkActionKick().apply(effect, entrant.perkMachine);
  EXPECT_EQ(slot(9).getValue(), 0.5f);
  set.Value = 0xFFFFFFFFu;  // compared unsigned: the size wins
  set.apply(effect, entrant.perkMachine);
  EXPECT_EQ(stack->count, 3);
  // The stack's node is a local that is destroyed when the test returns, before TearDown, so the
  // effect holding its instance has to be deleted here.
  ktPoolDelete(&pool, effect);
}

TEST_F(PerkInstancesTest, FiltersTestTheCandidatesReadableBlocks) {
  PerkFilterFlag flag;
  flag.Flag = 30;
  flag.Test = 0;
  EXPECT_TRUE(flag.test(&entrant)) << "test 0 passes while the flag is clear";
  entrant.perkMachine.flags.readable.setFlag(30, true);
  EXPECT_FALSE(flag.test(&entrant));
  flag.Test = 1;
  EXPECT_TRUE(flag.test(&entrant));
  PerkFilterProperty property;
  property.Property = 3;
  property.Value = 2.0f;
  entrant.perkMachine.values.readable.setValue(3, 2.0f);
  // Both sides are 2.0, so only the tests that accept equality pass: 0, 3 and 5. The strict ones
  // fail, and so does 6, which is no known test.
  const bool expected[] = {true, false, false, true, false, true, false};
  for (int32_t test = 0; test < 7; ++test) {
    property.Test = test;
    EXPECT_EQ(property.test(&entrant), expected[test]) << "test " << test;
  }
}

// Instants on an entrant without a kart: what reaches the entrant, the feedback and the log.
TEST_F(PerkInstancesTest, InstantsPostTheirFeedbackAndReportStarChanges) {
  PerkInstantAwardStars award;
  award.Award = 5;
  PerkInstantDeductStars deduct;
  deduct.Amount = 3;
  PerkInstantDamage damage;
  damage.Amount = 2;
  // Its amount stays at the default. The feedback is still posted, but without damage there is no
  // event.
  PerkInstantDamage noDamage;
  PerkInstantRecover recover;
  recover.Amount = 4;
  PerkInstantClearInventory clear;
  PerkInstant plain;
  struct Case {
    const char* name;
    const PerkInstant* instant;
    // The case is judged by this one field: a code below 0 means that no feedback may be posted at
    // all.
    int32_t code;  // the feedback's code, -1 for none
    int32_t feedback;
    const char* log;  // part of the currency line, null for none
    bool damageEvent;
  };
  const Case cases[] = {
      {"award stars", &award, 1, MessagePerkInstantEffectTriggered::kCoins, "stars +5 reason 8", false},
      {"deduct stars", &deduct, 5, MessagePerkInstantEffectTriggered::kBad, "stars -3 reason 8", false},
      {"damage", &damage, 4, MessagePerkInstantEffectTriggered::kBad, nullptr, true},
      {"no damage raises no event", &noDamage, 4, MessagePerkInstantEffectTriggered::kBad, nullptr, false},
      {"a repair without a kart changes nothing", &recover, -1, 0, nullptr, false},
      {"clear inventory", &clear, 3, MessagePerkInstantEffectTriggered::kBad, nullptr, false},
      {"an unknown type does nothing", &plain, -1, 0, nullptr, false},
  };
  Entrant source;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    KtCaptureLog log;
    // Both counters keep running from one case to the next, so each case compares against where
    // they stood before it.
    const uint32_t feedbacks = PerkInstants::feedbackCount();
    const uint32_t events = entrant.perkMachine.eventCount;
    c.instant->execute(&entrant, &source);
    EXPECT_EQ(PerkInstants::feedbackCount(), feedbacks + (c.code >= 0 ? 1u : 0u));
    // Without a new feedback the last one would still be that of an earlier case, so it is only
    // looked at when one is expected.
    if (c.code >= 0) {
      EXPECT_EQ(PerkInstants::lastFeedback().code, c.code);
      EXPECT_EQ(PerkInstants::lastFeedback().feedback, c.feedback);
    }
    if (c.log != nullptr) {
      EXPECT_TRUE(log.contains(c.log)) << log.text();
    }
    // the wallet posts its own events; the damage's is 132 with the source as its argument
    uint32_t damageEvents = 0;
    // Looks only at the events added by this instant, from the old count up to the new one.
    for (uint32_t i = events; i < entrant.perkMachine.eventCount; ++i)
      if (entrant.perkMachine.getEvent(i)->id == 132 && entrant.perkMachine.getEvent(i)->other == &source) ++damageEvents;
    EXPECT_EQ(damageEvents, c.damageEvent ? 1u : 0u);
  }
}

TEST_F(PerkInstancesTest, StealingFromAKartHoldingNothingOnlyPostsFeedback) {
  const uint32_t before = PerkInstants::feedbackCount();
  Entrant thief;
  PerkInstantStealPowerup().execute(&entrant, &thief);
  EXPECT_EQ(PerkInstants::feedbackCount(), before + 1);
  // The feedback names the entrant that was to be robbed, the first argument, and not the thief.
  EXPECT_EQ(PerkInstants::lastFeedback().target, &entrant);
  EXPECT_EQ(PerkInstants::lastFeedback().code, 8);
  EXPECT_EQ(PerkInstants::lastFeedback().feedback, MessagePerkInstantEffectTriggered::kBad);
}
} // namespace
