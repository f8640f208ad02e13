// The case-folding table: which lines make records, and mapping one UTF-16 character.
#include "base/core/memory/kt_memory_system.h"
#include "world/locale/kt_case_folding_table.h"

#include <gtest/gtest.h>

#include <string>

namespace {
uint32_t parse(KtCaseFoldingTable& table, const std::string& text) {
  return table.parse(text.data(), static_cast<uint32_t>(text.size()));
}

// toUpper() takes a pointer because a character may span two units, so a 0 follows the single one
// here. The mapped result tells a real mapping from a character that was merely handed back.
uint16_t upper(const KtCaseFoldingTable& table, uint16_t c, int32_t* mapped = nullptr) {
  const uint16_t ch[2] = {c, 0};
  uint16_t out = 0;
  const int32_t result = table.toUpper(ch, &out);
  if (mapped != nullptr) *mapped = result;
  return out;
}
uint16_t lower(const KtCaseFoldingTable& table, uint16_t c) {
  const uint16_t ch[2] = {c, 0};
  uint16_t out = 0;
  (void)table.toLower(ch, &out);
  return out;
}

// Three lines count: 0041, 1E9E and 0045. Status F and T are passed over, and so is "C " with its
// trailing space, which is why 'd' stays as it is.
TEST(CaseFolding, SimpleFoldingLinesMakeRecordsAndOthersAreSkipped) {
  KtCaseFoldingTable table(&KtMemorySystem::getDefault());
  const std::string text = "# CaseFolding\n"
                           "0041; C; 0061; # LATIN CAPITAL LETTER A\n"
                           "0042; F; 0062; # full folding\n"
                           "0043; T; 0063; # Turkic\n"
                           "0044; C ; 0064; # status with a trailing space\n"
                           "1E9E; S; 00DF; # simple folding\n"
                           "x\n"
                           "\n"
                           "0045;C;0065\n";
  EXPECT_EQ(parse(table, text), 3u);
  EXPECT_EQ(upper(table, 'a'), 'A');
  EXPECT_EQ(lower(table, 'A'), 'a');
  EXPECT_EQ(upper(table, 'e'), 'E');
  // Starts at 1 so that the 0 checked below must come from the call.
  int32_t mapped = 1;
  EXPECT_EQ(upper(table, 'b', &mapped), 'b');
  EXPECT_EQ(mapped, 0);
  EXPECT_EQ(upper(table, 'd'), 'd');
  EXPECT_EQ(upper(table, 0x00DF), 0x1E9E);
}

// Both lines fold to 006B, so the way up from 'k' is ambiguous and gives 212A, the earlier one.
// The way down from 'K' looks for 004B as the source, which only the second line has.
TEST(CaseFolding, TheFirstRecordInFileOrderWins) {
  KtCaseFoldingTable table(&KtMemorySystem::getDefault());
  EXPECT_EQ(parse(table, "212A; C; 006B; # KELVIN SIGN\n004B; C; 006B; # K\n"), 2u);
  EXPECT_EQ(upper(table, 'k'), 0x212A);
  EXPECT_EQ(lower(table, 'K'), 'k');
}

TEST(CaseFolding, SurrogatePairsAndInvalidCodePoints) {
  KtCaseFoldingTable table(&KtMemorySystem::getDefault());
  EXPECT_EQ(parse(table, "10400; C; 10428; # DESERET\nFFFF; C; 0078; # invalid source\n"), 2u);
  // 0x10428 less 0x10000 is 0x428: its upper ten bits are 1, giving D801, and its lower ten are
  // 0x28, giving DC28. U+10400 also starts with D801, so the expected unit equals the one passed
  // in, and the result of 1 is what shows the mapping.
  const uint16_t pair[2] = {0xD801, 0xDC28};  // U+10428
  uint16_t out = 0;
  EXPECT_EQ(table.toUpper(pair, &out), 1);
  EXPECT_EQ(out, 0xD801);  // the first unit of U+10400
  EXPECT_EQ(upper(table, 'x'), '_');  // an invalid record converts to "_"
}

TEST(CaseFolding, ATextOverTheLimitLeavesTheTableEmpty) {
  KtCaseFoldingTable table(&KtMemorySystem::getDefault());
  std::string text = "0041; C; 0061;\n";
  // One character over the limit. The first line alone would make a record, so the 0 shows that
  // the size is refused as a whole and the text is not cut to fit.
  text.resize(KtCaseFoldingTable::kMaxFileSize + 1, '#');
  EXPECT_EQ(parse(table, text), 0u);
  EXPECT_EQ(upper(table, 'a'), 'a');
}
} // namespace
