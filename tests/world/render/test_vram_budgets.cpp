// "vram_budgets.xml": groups with their categories then "Others", the fault codes, the file
// read through the storage manager, and the device memory counted against the groups.
#include "render/kt_rn_vram_budgets.h"
#include "world/render/kt_renderer_readouts.h"
#include "world/render/kt_renderer_vram_counter.h"

#include "base/core/memory/kt_memory_system.h"
#include "base/io/kt_memory_read_stream.h"
#include "base/xml/kt_xml_document.h"
#include "base/xml/kt_xml_reader.h"
#include "support/kt_capture_log.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

namespace {

// Budget XML is loaded into a table of groups and categories, and the tests then work on that
// table at three levels. First come the parse results and fault codes, next find, charge and
// discharge called directly, and last the counter and the readout page built on top. A lookup
// turns a group name and an owner name into a slot, and charging that slot moves the counts of the
// group and of the category together. The table has to be loaded before any lookup, and the
// counter and the readouts work on the same table object the test holds.
KtErrorCode load(KtRnVramBudgets& budgets, const std::string& text) {
  return budgets.loadText(text.data(), static_cast<uint32_t>(text.size()));
}

// A group holds the index of its first category, so i counts within the group and is added to that
// start. The caller keeps i below categoryCount, or the name of some other group's category comes
// back.
std::string categoryName(const KtRnVramBudgets& b, uint32_t group, uint32_t i) {
  return b.getCategory(b.getGroup(group).firstCategory + i).name;
}

TEST(VramBudgets, GroupsListTheirCategoriesThenOthers) {
  auto budgets = std::make_unique<KtRnVramBudgets>();
  // The root is spelt in mixed case here and in lower case in the other tests, and both load.
  // Budgets may be hexadecimal or decimal: 0x100 is read as 256.
  ASSERT_EQ(load(*budgets, R"(<VRAM_Budgets><g name="Textures" budget="0x100"><c name="Track"/></g>
    <g name="Buffers" budget="1048576"/></VRAM_Budgets>)"),
            0);
  ASSERT_EQ(budgets->getGroupCount(), 2u);
  EXPECT_EQ(budgets->getGroup(0).budget, 256u);
  ASSERT_EQ(budgets->getGroup(0).categoryCount, 2u);
  EXPECT_EQ(categoryName(*budgets, 0, 0), "Track");
  EXPECT_EQ(categoryName(*budgets, 0, 1), "Others");
  EXPECT_EQ(budgets->getGroup(1).budget, 1048576u);
  ASSERT_EQ(budgets->getGroup(1).categoryCount, 1u);  // no category elements: "Others" alone
  EXPECT_EQ(categoryName(*budgets, 1, 0), "Others");
}

TEST(VramBudgets, TableOfFiles) {
  KtCaptureLog log;
  // These two lengths bracket the name limit: 31 characters load, 32 are refused. The group case
  // reaches 32 by adding an x to n31, the category case uses n32 whole.
  const std::string n31(31, 'g'), n32(32, 'c');
  const struct {
    const char* name;
    std::string text;
    KtErrorCode code;
    uint32_t groups;
  } cases[] = {
      {"no groups", "<vram_budgets/>", 0, 0},
      {"31-character group name", "<vram_budgets><g name=\"" + n31 + "\" budget=\"1\"/></vram_budgets>", 0, 1},
      {"32-character group name", "<vram_budgets><g name=\"" + n31 + "x\" budget=\"1\"/></vram_budgets>",
       KtErr::kNotAllowed, 0},
      // the group keeps its categories so far and "Others"; the next group is read
      {"32-character category name",
       "<vram_budgets><g name=\"A\" budget=\"1\"><c name=\"" + n32 + "\"/></g><g name=\"B\" budget=\"2\"/></vram_budgets>",
       KtErr::kNotAllowed, 2},
      {"another root", "<budgets/>", KtErr::kMalformed, 0},
      {"group without budget", R"(<vram_budgets><g name="A"/></vram_budgets>)", KtErr::kMalformed, 0},
      {"group without name", R"(<vram_budgets><g budget="1"/></vram_budgets>)", KtErr::kMalformed, 0},
      {"category without name", R"(<vram_budgets><g name="A" budget="1"><c/></g></vram_budgets>)",
       KtErr::kMalformed, 1},
      {"budget not a number", R"(<vram_budgets><g name="A" budget="lots"/></vram_budgets>)", KtErr::kNotAllowed, 0},
      {"budget past 32 bits", R"(<vram_budgets><g name="A" budget="0x100000000"/></vram_budgets>)",
       KtErr::kNotAllowed, 0},
      {"groups before a bad one stay", R"(<vram_budgets><g name="A" budget="1"/><g name="B"/></vram_budgets>)",
       KtErr::kMalformed, 1},
  };
  for (const auto& c : cases) {
    // A new table per case keeps the groups of one document out of the count expected for the
    // next.
    auto budgets = std::make_unique<KtRnVramBudgets>();
    EXPECT_EQ(load(*budgets, c.text), c.code) << c.name;
    EXPECT_EQ(budgets->getGroupCount(), c.groups) << c.name;
    // Groups kept from a document that failed must still end in "Others", as after the category
    // without a name. The index categoryCount - 1 relies on that entry, since a count of 0 would
    // wrap round.
    for (uint32_t g = 0; g < budgets->getGroupCount(); ++g)
      EXPECT_EQ(categoryName(*budgets, g, budgets->getGroup(g).categoryCount - 1), "Others") << c.name;
  }
}

TEST(VramBudgets, MalformedTextAnswersTheReadersCode) {
  KtCaptureLog log;
  auto budgets = std::make_unique<KtRnVramBudgets>();
  // Neither the group nor the root is closed, so the fault lies in the XML itself and not in the
  // budget rules.
  const std::string text = "<vram_budgets><g name=\"A\" budget=\"1\">";
  KtMemoryReadStream stream(text.data(), static_cast<uint32_t>(text.size()));
  // The expected code is taken from the XML document parsing the same text, not written as a
  // constant, so the test holds if the parser's code for this fault changes.
  KtXmlReader reader(&stream, &KtMemorySystem::getDefault(), 768);
  KtXmlDocument document(&KtMemorySystem::getDefault(), reader, 8192);
  // If the text parsed without a fault, the comparison below would prove nothing about passing an
  // error on.
  ASSERT_NE(document.getLoadResult(), 0);
  EXPECT_EQ(load(*budgets, text), document.getLoadResult());
  EXPECT_EQ(budgets->getGroupCount(), 0u);
}

// The tests below depend on these numbers: budgets of 1000 and 256, four categories in the first
// group and two in the second, "Others" included. "Track" stands in both groups, so a lookup has
// to pick the group before the category.
constexpr const char* kCountedBudgets = R"(<vram_budgets><g name="Textures" budget="1000"><c name="Track"/>
  <c name="Kart"/><c name="UI"/></g><g name="Buffers" budget="0x100"><c name="Track"/></g></vram_budgets>)";

TEST(VramBudgets, SlotsFindTheGroupAndTheCategoryTheOwnerBeginsWith) {
  auto budgets = std::make_unique<KtRnVramBudgets>();
  ASSERT_EQ(load(*budgets, kCountedBudgets), 0);
  // The category name must be a beginning of the owner name, ignoring case. "tra" is shorter than
  // "Track" and falls to "Others", while "track_kart_test" is "Track" although it also contains
  // "kart".
  const struct {
    const char* group;
    const char* owner;
    uint32_t wantGroup;
    const char* wantCategory;
  } cases[] = {
      {"Textures", "track_desert", 0, "Track"},   {"textures", "KART_default", 0, "Kart"},
      {"Textures", "ui_frontend", 0, "UI"},       {"Textures", "common", 0, "Others"},
      {"Textures", "tra", 0, "Others"},           {"Textures", nullptr, 0, "Others"},
      {"Buffers", "track_kart_test", 1, "Track"}, {"Buffers", "kart_default", 1, "Others"},
      {"Shaders", "track_desert", KtRnVramBudgets::kNoGroup, nullptr},
      {nullptr, "track_desert", KtRnVramBudgets::kNoGroup, nullptr},
  };
  for (const auto& c : cases) {
    const KtRnVramBudgets::Slot slot = budgets->find(c.group, c.owner);
    EXPECT_EQ(slot.group, c.wantGroup) << (c.group ? c.group : "null") << " " << (c.owner ? c.owner : "null");
    // Rows without a group have no category to compare, and their slot's category must not be used
    // as an index.
    if (c.wantCategory != nullptr) {
      EXPECT_STREQ(budgets->getCategory(slot.category).name, c.wantCategory);
    }
  }
}

TEST(VramBudgets, ChargesCountBytesPeaksAndItemsAndTellWhenTheBudgetIsPassed) {
  auto budgets = std::make_unique<KtRnVramBudgets>();
  ASSERT_EQ(load(*budgets, kCountedBudgets), 0);
  const KtRnVramBudgets::Slot track = budgets->find("Textures", "track_desert");
  const KtRnVramBudgets::Slot other = budgets->find("Textures", "common");
  // This is a reference into the table, so the checks below see the counts change with every call.
  const KtRnVramBudgetGroup& group = budgets->getGroup(0);
  EXPECT_FALSE(budgets->charge(track, 600));
  EXPECT_FALSE(budgets->charge(other, 400));  // exactly the budget is within it
  EXPECT_EQ(group.words[kRnVramOver], 0u);
  // 600 + 400 + 1 = 1001 is the first sum above 1000. The result reports the crossing, not the
  // state, which is why the next charge answers false although the group is still over.
  EXPECT_TRUE(budgets->charge(other, 1));     // just past: told once
  EXPECT_FALSE(budgets->charge(track, 50));   // still past: not told again
  EXPECT_EQ(group.words[kRnVramBytes], 1051u);
  EXPECT_EQ(group.words[kRnVramItems], 4u);
  EXPECT_EQ(group.words[kRnVramOver], 1u);
  // 600 + 50 for this category. The 401 bytes charged to "Others" appear in the group's sum but
  // not here.
  EXPECT_EQ(budgets->getCategory(track.category).words[kRnVramBytes], 650u);
  EXPECT_EQ(budgets->getCategory(other.category).words[kRnVramItems], 2u);
  EXPECT_FALSE(budgets->discharge(track, 50));  // 1001: still past
  // 1001 - 1 = 1000 equals the budget and so counts as within it, the same limit that charge uses.
  EXPECT_TRUE(budgets->discharge(other, 1));    // back within
  EXPECT_EQ(group.words[kRnVramOver], 0u);
  EXPECT_FALSE(budgets->discharge(track, 600));
  EXPECT_EQ(group.words[kRnVramBytes], 400u);
  // The group holds 400 and the category 0 at this point. Taking 600 from either would wrap an
  // unsigned count to a huge value, so both are held at 0.
  EXPECT_FALSE(budgets->discharge(track, 600));  // more than was counted stops at 0
  EXPECT_EQ(group.words[kRnVramBytes], 0u);
  EXPECT_EQ(budgets->getCategory(track.category).words[kRnVramBytes], 0u);
  // Two charges were followed by three discharges, so the item count is held at 0 as well.
  EXPECT_EQ(budgets->getCategory(track.category).words[kRnVramItems], 0u);
  EXPECT_EQ(budgets->getCategory(track.category).words[kRnVramPeak], 650u);
  EXPECT_EQ(group.words[kRnVramPeak], 1051u);
  EXPECT_EQ(budgets->getGroup(1).words[kRnVramBytes], 0u);  // the other group untouched
  EXPECT_FALSE(budgets->charge(KtRnVramBudgets::Slot{}, 5));  // no group: nothing counted
  EXPECT_TRUE(budgets->charge(track, 0xFFFFFFFFu));           // sums stop at the top
  EXPECT_EQ(group.words[kRnVramBytes], 0xFFFFFFFFu);
}

// Packs four characters with the first in the lowest byte, so "RNVB" gives 0x42564E52. The array
// length of 5 includes the terminator and makes a text of another length fail to compile. Casting
// to uint8_t first keeps a negative char from spreading its sign into the higher bytes.
constexpr KtAssetTypeCode vramTestType(const char (&t)[5]) {
  return KtAssetTypeCode(uint8_t(t[0])) | KtAssetTypeCode(uint8_t(t[1])) << 8 | KtAssetTypeCode(uint8_t(t[2])) << 16 |
         KtAssetTypeCode(uint8_t(t[3])) << 24;
}

TEST(VramBudgets, TheQueuesTexturesAndBuffersCountUntilTheyAreDestroyed) {
  auto budgets = std::make_unique<KtRnVramBudgets>();
  ASSERT_EQ(load(*budgets, kCountedBudgets), 0);
  // The counter is given the table by reference, so the table is declared first and outlives it.
  KtRendererVramCounter counter(&KtMemorySystem::getDefault(), *budgets);
  KtCaptureLog log;
  counter.onAssetCreated("track_desert", vramTestType("RNVB"), KtAssetGuid{1, 0}, 200);
  // The vertex and index types both land in "Buffers": 200 + 100 = 300 passes 256, and this call
  // causes the message checked below.
  counter.onAssetCreated("track_desert", vramTestType("RNIB"), KtAssetGuid{2, 0}, 100);  // 300 of 256
  counter.onAssetCreated("kart_default", vramTestType("RNTX"), KtAssetGuid{3, 0}, 500);
  counter.onAssetCreated("track_desert", vramTestType("RNMT"), KtAssetGuid{4, 0}, 900);  // no device memory
  EXPECT_EQ(counter.getItemCount(), 3u);
  EXPECT_EQ(budgets->getGroup(1).words[kRnVramBytes], 300u);
  EXPECT_EQ(budgets->getGroup(0).words[kRnVramBytes], 500u);
  EXPECT_STREQ(budgets->getCategory(budgets->find("Textures", "kart_default").category).name, "Kart");
  EXPECT_EQ(budgets->getCategory(budgets->find("Textures", "kart_default").category).words[kRnVramBytes], 500u);
  EXPECT_TRUE(log.contains("VRAM budget \"Buffers\" passed: 300 of 256 bytes")) << log.text();
  // No size is passed on destruction. The counter finds the 200 bytes again by type and
  // identifier, which leaves 300 - 200 = 100.
  counter.onAssetDestroyed(vramTestType("RNVB"), KtAssetGuid{1, 0});
  counter.onAssetDestroyed(vramTestType("RNMT"), KtAssetGuid{4, 0});  // never counted: nothing
  counter.onAssetDestroyed(vramTestType("RNVB"), KtAssetGuid{1, 0});  // twice: taken back once
  EXPECT_EQ(budgets->getGroup(1).words[kRnVramBytes], 100u);
  EXPECT_TRUE(log.contains("VRAM budget \"Buffers\" kept again: 100 of 256 bytes")) << log.text();
  counter.onAssetDestroyed(vramTestType("RNIB"), KtAssetGuid{2, 0});
  counter.onAssetDestroyed(vramTestType("RNTX"), KtAssetGuid{3, 0});
  EXPECT_EQ(counter.getItemCount(), 0u);
  EXPECT_EQ(budgets->getGroup(0).words[kRnVramBytes], 0u);
  EXPECT_EQ(budgets->getGroup(1).words[kRnVramBytes], 0u);
  EXPECT_EQ(budgets->getGroup(1).words[kRnVramPeak], 300u);
}
// The VRAM page draws each group and then its categories as named bars against the group's
// budget: 2 + 6 entries for the table above, two bars each, the in-use bar as wide as the share.
TEST(VramBudgets, TheVramPageBarsEachGroupAndItsCategories) {
  auto budgets = std::make_unique<KtRnVramBudgets>();
  ASSERT_EQ(load(*budgets, kCountedBudgets), 0);
  KtRendererVramCounter counter(&KtMemorySystem::getDefault(), *budgets);
  counter.onAssetCreated("track_kart_test", vramTestType("RNVB"), KtAssetGuid{1, 0}, 64);  // a quarter of 256
  auto readouts = std::make_unique<KtRendererReadouts>();
  readouts->initialise(&KtMemorySystem::getDefault(), nullptr, 1280, 720);
  readouts->update(true, false, false, nullptr);
  // The count is copied because the next update changes the list. It is the baseline of vertices
  // drawn when no budgets are set.
  const uint32_t without = readouts->memoryBars().quads().count;
  readouts->setBudgets(budgets.get());
  readouts->update(true, false, false, nullptr);
  const KtRnQuadList& bars = readouts->memoryBars().quads();
  // Eight entries with two bars of six vertices each add 96 vertices to the baseline.
  ASSERT_EQ(bars.count, without + 8 * 2 * 6);
  // "Buffers" is the fifth entry after the group "Textures" and its four categories
  const uint32_t inUse = without + (5 * 2 + 1) * 6;
  // The in-use bar follows the other bar of its entry, so it starts (5 * 2 + 1) * 6 = 66 vertices
  // after the baseline. Its first and last vertices lie on opposite sides, and their distance in x
  // is the width.
  const float width = bars.positions[inUse + 5][0] - bars.positions[inUse][0];
  // A full budget is 0.3 wide, so 64 of 256 bytes give 0.075. The absolute value makes the check
  // independent of the direction in which the corners are listed.
  EXPECT_NEAR(std::fabs(width), 0.3f * 64.0f / 256.0f, 1e-5f);
  EXPECT_EQ(bars.colours[inUse], KtRnMemoryBars::kInUseColour);
  readouts->release();
}
} // namespace
