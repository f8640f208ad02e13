// "vram_budgets.xml": groups with their categories then "Others", the fault codes, and the file
// read through the storage manager.
#include "render/kt_rn_vram_budgets.h"

#include "base/core/memory/kt_memory_system.h"
#include "base/io/kt_memory_read_stream.h"
#include "base/xml/kt_xml_document.h"
#include "base/xml/kt_xml_reader.h"
#include "support/kt_capture_log.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

KtErrorCode load(KtRnVramBudgets& budgets, const std::string& text) {
  return budgets.loadText(text.data(), static_cast<uint32_t>(text.size()));
}

std::string categoryName(const KtRnVramBudgets& b, uint32_t group, uint32_t i) {
  return b.getCategory(b.getGroup(group).firstCategory + i).name;
}

TEST(VramBudgets, GroupsListTheirCategoriesThenOthers) {
  auto budgets = std::make_unique<KtRnVramBudgets>();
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
    auto budgets = std::make_unique<KtRnVramBudgets>();
    EXPECT_EQ(load(*budgets, c.text), c.code) << c.name;
    EXPECT_EQ(budgets->getGroupCount(), c.groups) << c.name;
    for (uint32_t g = 0; g < budgets->getGroupCount(); ++g)
      EXPECT_EQ(categoryName(*budgets, g, budgets->getGroup(g).categoryCount - 1), "Others") << c.name;
  }
}

TEST(VramBudgets, MalformedTextAnswersTheReadersCode) {
  KtCaptureLog log;
  auto budgets = std::make_unique<KtRnVramBudgets>();
  const std::string text = "<vram_budgets><g name=\"A\" budget=\"1\">";
  KtMemoryReadStream stream(text.data(), static_cast<uint32_t>(text.size()));
  KtXmlReader reader(&stream, &KtMemorySystem::getDefault(), 768);
  KtXmlDocument document(&KtMemorySystem::getDefault(), reader, 8192);
  ASSERT_NE(document.getLoadResult(), 0);
  EXPECT_EQ(load(*budgets, text), document.getLoadResult());
  EXPECT_EQ(budgets->getGroupCount(), 0u);
}
} // namespace
