// UI fonts: measurement with their glyph and kerning tables, the two blocks they are read from
// (and refused from), and the text-style manager that keeps fonts and styles by name.
#include "ui/kt_ui_font.h"
#include "ui/kt_ui_text_style_manager.h"

#include "base/core/kt_error.h"
#include "base/core/memory/kt_memory_system.h"
#include "kt_ui_font_builder.h"  // from tools/
#include "support/kt_capture_log.h"
#include "support/kt_failing_pool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {
// Widths come out divided by this size, so a glyph of 12 units at scale 1 measures 12 / 32 =
// 0.375.
constexpr float kS = 32.0f;

// 'A' 10+2 units, 'B' 20 units, '?' (the default) 8 units, U+0416 on page 4; A before B kerns -4.
KtUIFontBuilder sampleFont() {
  KtUIFontBuilder b;
  b.size = kS;
  b.extent = 48.0f;
  // A glyph's width is the sum of its last two numbers, so 'A' gives 2 + 10 = 12. There is no
  // entry for 'x' or for U+0516, and the tests below rely on both gaps.
  b.glyphs = {{'A', 2, 10}, {'B', 0, 20}, {'?', 0, 8}, {'a', 0, 5}, {0x416, 0, 30}, {'7', 0, 16}, {'"', 0, 6}};
  b.classCount = 2;
  b.classes = {{'A', 0}, {'B', 1}};
  // The matrix is classCount by classCount, with the row taken from the first character and the
  // column from the second. A then B reads entry 0 * 2 + 1, which is -4, while B then A reads
  // entry 1 * 2 + 0, which is 0.
  b.kerning = {0, -4, 0, 0};
  b.materials = {{"glyphs_a", 11}, {"glyphs_b", 12}};
  return b;
}

// Each test starts with a font that has no tables yet, so what a font answers before any load can
// be checked too.
class UIFont : public ::testing::Test {
protected:
  KtIAllocPool& heap() { return KtMemorySystem::getDefault(); }
  // The block goes into the fixture's member rather than a local, so it is still in memory while
  // the test measures after this returns.
  KtErrorCode load(const KtUIFontBuilder& b) {
    bytes = b.metadata();
    return font.loadGlyphs(bytes.data(), uint32_t(bytes.size()));
  }
  // Returns the four floats measureText fills: width at 0, height at 1, and the line extent
  // divided by the size at 2. No length is passed, so the text must end in a zero unit, which is
  // why c_str() is used.
  std::vector<float> text(const std::u16string& s, float scale = 1.0f, float tracking = 0.0f, uint32_t textCase = 0) {
    std::vector<float> out(4);
    font.measureText(out.data(), reinterpret_cast<const uint16_t*>(s.c_str()), scale, tracking, textCase);
    return out;
  }
  // The counterpart for measureRange, which takes an end pointer instead of relying on a
  // terminator. Tracking and text case stay at zero, so a result can be compared directly with
  // text().
  std::vector<float> range(const std::u16string& s, float scale = 1.0f) {
    std::vector<float> out(4);
    const auto* p = reinterpret_cast<const uint16_t*>(s.data());
    font.measureRange(out.data(), p, p + s.size(), scale, 0.0f, 0);
    return out;
  }
  KtUIFont font{&heap(), nullptr, "test_font"};
  std::vector<uint8_t> bytes;
};

TEST_F(UIFont, MeasuresAdvancesKerningTrackingAndCase) {
  ASSERT_EQ(load(sampleFont()), 0);
  const struct {
    std::u16string text;
    float tracking;
    uint32_t textCase;
    float width;  // in units of S at scale 1
  } cases[] = {
      {u"A", 0, 0, 12},
      {u"AB", 0, 0, 12 - 4 + 20},          // A kerns against B
      {u"BA", 0, 0, 20 + 12},              // no kerning that way round
      {u"AB", 1.0f, 0, 28 + 2 * kS},       // tracking is in whole lines of S per character
      {u"a", 0, 0, 5},
      {u"a", 0, KtUIFont::kUpper, 12},     // case after the lookup: 'a' is drawn as 'A'
      {u"\u0416", 0, 0, 30},               // a present page other than 0
      {u"\u0516", 0, 0, 8},                // absent page: the default character
      {u"x", 0, 0, 8},                     // present page, no glyph
  };
  // Scale 2 is used so that a result that ignored the scale would fail. "AB" gives 2 * 28 / 32 =
  // 1.75, and with tracking 1 it gives 2 * (28 + 64) / 32 = 5.75.
  for (const auto& c : cases) {
    std::vector<float> m = text(c.text, 2.0f, c.tracking, c.textCase);
    EXPECT_FLOAT_EQ(m[0], 2.0f * c.width / kS) << std::string(c.text.begin(), c.text.end());
    // The height is the size times the scale, here 64, and is not divided by the size as the width
    // is.
    EXPECT_FLOAT_EQ(m[1], 2.0f * kS);
    EXPECT_FLOAT_EQ(m[2], 2.0f * 48.0f / kS);
  }
  float glyph[4];
  font.measureGlyph(glyph, 'a', 2.0f, 0.5f, KtUIFont::kUpper);
  // A single glyph adds its tracking as a fraction of a line before scaling: 2 * (0.5 + 12 / 32) =
  // 1.75. The 12 is the width of 'A', because upper case applies here as well.
  EXPECT_FLOAT_EQ(glyph[0], 2.0f * (0.5f + 12 / kS));
  // Unlike measureText's, this height is in lines, so it equals the scale.
  EXPECT_FLOAT_EQ(glyph[1], 2.0f);
  // U+9999 lies on a page the font does not have, so the default '?' is measured: 8 / 32 = 0.25.
  font.measureGlyph(glyph, 0x9999, 1.0f, 0.0f, 0);
  EXPECT_FLOAT_EQ(glyph[0], 8 / kS);
}

// Layout's shortcut for a plain word gives measureRange's width to the bit, and declines every
// word that needs more: a kerning font, a text case, a line feed, a character without a glyph.
TEST_F(UIFont, APlainWordsShortcutWidthIsTheFullMeasurementsOrNothing) {
  KtUIFontBuilder plain = sampleFont();
  // The class count, the class list and the matrix describe one table, so all three are emptied
  // together to get a font without kerning.
  plain.classCount = 0;
  plain.classes.clear();
  plain.kerning.clear();
  const struct {
    bool kerning;
    std::u16string text;
    uint32_t textCase;
    bool taken;
  } cases[] = {
      {false, u"AB7a", 0, true},       {false, u"\u0416A", 0, true}, {true, u"AB", 0, false},
      {false, u"a", KtUIFont::kUpper, false}, {false, u"A\nB", 0, false},   {false, u"Ax", 0, false},
  };
  for (const auto& c : cases) {
    ASSERT_EQ(load(c.kerning ? sampleFont() : plain), 0);
    const auto* p = reinterpret_cast<const uint16_t*>(c.text.data());
    // A width is never negative here, so -1 shows afterwards whether the shortcut wrote to it.
    float full[4], width = -1.0f;
    font.measureRange(full, p, p + c.text.size(), 1.5f, 0.25f, c.textCase);
    const std::string name(c.text.begin(), c.text.end());
    // "Ax" is declined even though the full measurement succeeds by using '?' for 'x'. A caller
    // that gets false must therefore fall back to measureRange and not treat the word as
    // unmeasurable.
    ASSERT_EQ(font.measurePlainWidth(width, p, p + c.text.size(), 1.5f, 0.25f, c.textCase), c.taken) << name;
    // The comparison is exact on purpose. EXPECT_FLOAT_EQ would let the two paths drift apart by a
    // few rounding steps, and a word's width would then depend on which path measured it.
    if (c.taken)
      EXPECT_EQ(width, full[0]) << name;
    else
      EXPECT_EQ(width, -1.0f) << name << ": nothing written";
  }
}

// The quick look-up of plain characters follows the glyphs loaded last, and is gone with them.
TEST_F(UIFont, AReloadedFontIsMeasuredByItsNewGlyphsOnly) {
  KtUIFontBuilder first = sampleFont(), second = sampleFont();
  // Kerning is removed from both fonts, since the shortcut declines a kerning font and the look-up
  // would never be reached.
  first.classCount = second.classCount = 0;
  first.classes.clear(), second.classes.clear();
  first.kerning.clear(), second.kerning.clear();
  second.glyphs = {{'A', 0, 40}, {'?', 0, 8}};
  const std::u16string word = u"AA";
  const auto* p = reinterpret_cast<const uint16_t*>(word.data());
  float width = -1.0f;
  ASSERT_EQ(load(first), 0);
  ASSERT_TRUE(font.measurePlainWidth(width, p, p + 2, 1.0f, 0.0f, 0));
  EXPECT_FLOAT_EQ(width, 24 / kS);
  // The same font object is loaded again with nothing cleared in between, so loadGlyphs itself
  // must replace the look-up. "AA" goes from 24 / 32 = 0.75 to 80 / 32 = 2.5.
  ASSERT_EQ(load(second), 0);
  ASSERT_TRUE(font.measurePlainWidth(width, p, p + 2, 1.0f, 0.0f, 0));
  EXPECT_FLOAT_EQ(width, 80 / kS);
  const std::u16string gone = u"a";  // in the first font only
  EXPECT_FALSE(font.measurePlainWidth(width, reinterpret_cast<const uint16_t*>(gone.data()),
                                      reinterpret_cast<const uint16_t*>(gone.data()) + 1, 1.0f, 0.0f, 0));
  KtCaptureLog log;
  // Four bytes are far too short for the header, so the load fails before there is anything new to
  // measure with.
  const uint8_t junk[4] = {};
  EXPECT_NE(font.loadGlyphs(junk, sizeof(junk)), 0);  // refused: the old glyphs are dropped first
  // The width still holds 2.5 from the last success and is reset so that the check below can tell
  // an untouched value from a stale one.
  width = -1.0f;
  EXPECT_FALSE(font.measurePlainWidth(width, p, p + 2, 1.0f, 0.0f, 0));
  EXPECT_EQ(width, -1.0f);
}

TEST_F(UIFont, EmptyTextAndLineFeedsMeasureAsTheTwoOperationsDiffer) {
  ASSERT_EQ(load(sampleFont()), 0);
  EXPECT_EQ(text(u"", 3.0f)[0], 0.0f);
  // Empty text is still one line high: 3 * 32 = 96.
  EXPECT_FLOAT_EQ(text(u"", 3.0f)[1], 3.0f * kS);
  std::vector<float> t = text(u"A\nBB\nA", 3.0f);
  EXPECT_FLOAT_EQ(t[0], 3.0f * 40 / kS);  // the widest line
  // measureText adds one unit per line feed to a single line height, so two feeds give 3 * (32 +
  // 2) = 102.
  EXPECT_FLOAT_EQ(t[1], 3.0f * (kS + 2));
  std::vector<float> r = range(u"A\nBB\nA", 3.0f);
  EXPECT_FLOAT_EQ(r[0], t[0]);
  // measureRange counts whole lines, so the same text is 3 * 3 * 32 = 288 high. The two heights
  // are not interchangeable, although the widths agree.
  EXPECT_FLOAT_EQ(r[1], 3.0f * 3 * kS);
}

TEST_F(UIFont, AscentAndDescentComeFromTheTablesElseTheOldRatios) {
  // Without tables the ratios answer the fixed values 75 and 25, while scaleAscent answers 0. Code
  // that runs before the load gets numbers on another scale than the fractions checked below.
  EXPECT_EQ(font.getAscentRatio(), 75.0f);
  EXPECT_EQ(font.getDescentRatio(), 25.0f);
  EXPECT_EQ(font.scaleAscent(2.0f), 0.0f);
  ASSERT_EQ(load(sampleFont()), 0);
  EXPECT_FLOAT_EQ(font.getAscentRatio(), 24.0f / kS);
  // The descent ratio is negative once it comes from the tables: -8 / 32 = -0.25.
  EXPECT_FLOAT_EQ(font.getDescentRatio(), -8.0f / kS);
  EXPECT_FLOAT_EQ(font.scaleAscent(2.0f), 2.0f * 24.0f / kS);
}

TEST_F(UIFont, AVersion1BlockIsWidenedOnACopyAndTheBlockStaysAsItWas) {
  KtUIFontBuilder b = sampleFont();
  b.version = 1;
  bytes = b.metadata();
  // A copy taken before the load is what exposes any write into the caller's block.
  const std::vector<uint8_t> before = bytes;
  ASSERT_EQ(font.loadGlyphs(bytes.data(), uint32_t(bytes.size())), 0);
  EXPECT_EQ(bytes, before);  // the asset's block is never written
  // The tables report version 2 after the load, so later code deals with one record layout
  // whichever version the block had.
  EXPECT_EQ(font.getTables().version, 2u);
  const KtUIGlyphRecord* a = font.getTables().lookup('A');
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->metrics[2], 2);
  EXPECT_EQ(a->metrics[3], 10);
  // The first 8 bytes hold the four metrics carried over from the old record. The 40 bytes after
  // them do not come from the block and must be zero, or readers of the wider record would see
  // leftover memory.
  const uint8_t* tail = reinterpret_cast<const uint8_t*>(a) + 8;
  EXPECT_EQ(std::vector<uint8_t>(tail, tail + 40), std::vector<uint8_t>(40, 0));
  EXPECT_FLOAT_EQ(text(u"AB")[0], 28 / kS);
}

TEST_F(UIFont, TheIconFontWidensTwoSymbols) {
  KtUIFontBuilder b = sampleFont();
  // The second name begins with the first, so a match on the prefix alone would widen the wrong
  // font.
  for (const char* name : {"icons", "icons2"}) {
    b.name = name;
    bytes = b.metadata();
    KtUIFont icons(&heap(), nullptr, name);
    ASSERT_EQ(icons.loadGlyphs(bytes.data(), uint32_t(bytes.size())), 0);
    const bool tweaked = std::strcmp(name, "icons") == 0;
    // The addition goes to the fourth metric: '7' becomes 16 + 32 = 48 and '"' becomes 6 + 16 =
    // 22.
    EXPECT_EQ(icons.getTables().lookup('7')->metrics[3], tweaked ? 16 + 32 : 16) << name;
    EXPECT_EQ(icons.getTables().lookup('"')->metrics[3], tweaked ? 6 + 16 : 6) << name;
  }
}

TEST_F(UIFont, ARepeatedMaterialNameKeepsTheFirstBatchAndAliasesStandIn) {
  KtUIFontBuilder b = sampleFont();
  // The third value of "glyphs_c" makes it an alias of record 0 in this list. The last name is
  // exactly 16 characters long and must still be found whole.
  b.materials = {{"glyphs_a", 11}, {"glyphs_a", 99}, {"glyphs_c", 77, 0}, {"sixteen_bytes_xx", 5}};
  bytes = b.database();
  ASSERT_EQ(font.loadMaterials(bytes.data(), uint32_t(bytes.size())), 0);
  EXPECT_EQ(font.getBatchCount(), 2u);  // the alias stands for glyphs_a, already present
  // The first record wins, so the id is 11 and the later 99 is dropped.
  EXPECT_EQ(font.findBatch("glyphs_a")->resourceId, 11u);
  ASSERT_NE(font.findBatch("sixteen_bytes_xx"), nullptr);
  // An alias cannot be looked up by its own name; it resolves to the record it points at.
  EXPECT_EQ(font.findBatch("glyphs_c"), nullptr);
}

// Every block cut or bent so its tables do not fit: a code, a log line, no tables, no crash.
TEST_F(UIFont, BlocksWhoseTablesDoNotFitAreRefused) {
  // Every case starts from one valid block and changes a single thing, so the expected code can be
  // put down to that change.
  const std::vector<uint8_t> good = sampleFont().metadata();
  const uint32_t full = uint32_t(good.size());
  const struct {
    const char* what;
    uint32_t cut;  // bytes kept
    uint32_t at;   // where a u16/u32 is bent (0: none)
    uint32_t value;
    uint32_t width;
    KtErrorCode code;
  } cases[] = {
      {"empty", 0, 0, 0, 0, KtErr::kMalformed},
      {"header only", 93, 0, 0, 0, KtErr::kMalformed},
      {"in the page table", 200, 0, 0, 0, KtErr::kMalformed},
      {"in the kerning table", full - 1, 0, 0, 0, KtErr::kMalformed},
      {"version 3", full, 76, 3, 4, KtErr::kUnsupportedVersion},
      {"size 0", full, 0, 0, 4, KtErr::kMalformed},
      {"size NaN", full, 0, 0x7FC00000u, 4, KtErr::kMalformed},
      {"glyph count 65535", full, 92, 65535, 2, KtErr::kMalformed},
  };
  for (const auto& c : cases) {
    std::vector<uint8_t> block(good.begin(), good.begin() + c.cut);
    // The width decides whether a value is written, not the offset, because the size field itself
    // sits at offset 0. The 93-byte case ends inside the two-byte glyph count at 92.
    if (c.width != 0) std::memcpy(block.data() + c.at, &c.value, c.width);
    KtCaptureLog log;
    KtUIFont bad(&heap(), nullptr, "bad");
    // The empty case passes a null pointer with length 0, so the length has to be checked before
    // anything is read.
    EXPECT_EQ(bad.loadGlyphs(block.empty() ? nullptr : block.data(), uint32_t(block.size())), c.code) << c.what;
    EXPECT_FALSE(bad.hasGlyphs()) << c.what;
    EXPECT_FALSE(log.lines().empty()) << c.what;
    // The array starts at 1 so that the zero width below proves measureText wrote a result for a
    // font without tables.
    float m[4] = {1, 1, 1, 1};
    bad.measureText(m, reinterpret_cast<const uint16_t*>(u"AB"), 1.0f, 0.0f, 0);
    EXPECT_EQ(m[0], 0.0f) << c.what;
  }
}

TEST_F(UIFont, GlyphIndicesAndKerningClassesPastTheirTablesAreNone) {
  KtUIFontBuilder b = sampleFont();
  b.glyphs = {{'A', 0, 10}};  // '?' has no glyph: a missing character measures nothing
  // Class 7 of 2 would read entry 7 * 2 + 0 = 14 of a four-entry matrix. It has to count as no
  // kerning instead.
  b.classes = {{'A', 7}, {'B', 0}};  // class 7 of 2
  bytes = b.metadata();
  // The glyph index table starts at byte 96 with two bytes per character, low byte first. Index
  // 200 is written over the entry for 'B' after the block was built, as the builder would not
  // produce it.
  bytes[96 + 2 * 'B'] = 200;  // 'B' points at glyph 200 of 1
  bytes[96 + 2 * 'B' + 1] = 0;
  ASSERT_EQ(font.loadGlyphs(bytes.data(), uint32_t(bytes.size())), 0);
  // Just the 10 units of 'A' remain: 'B' has no usable glyph, the default has none either, and no
  // kerning applies.
  EXPECT_FLOAT_EQ(text(u"AB")[0], 10 / kS);
}

TEST_F(UIFont, DatabasesWhoseRecordsDoNotFitAreRefused) {
  KtUIFontBuilder b = sampleFont();
  b.materials = {{"one", 1}, {"two", 2, 0}};
  const std::vector<uint8_t> good = b.database();
  // The offsets follow the layout: a 16-byte header, then records of 112 bytes. A record's field
  // at 104 holds a first index or, for a material, its alias, and the first record's field at 108
  // holds the count.
  const struct {
    const char* what;
    uint32_t cut;
    uint32_t at;
    uint32_t value;
    KtErrorCode code;
  } cases[] = {
      {"short", 6, 0, 0, KtErr::kMalformed},
      {"table past the end", uint32_t(good.size()), 4, 0x7FFFFFF0u, KtErr::kMalformed},
      {"count past the records", uint32_t(good.size()), 16 + 108, 1000000, KtErr::kMalformed},
      {"first past the records", uint32_t(good.size()), 16 + 104, 0xFFFFFFFFu, KtErr::kMalformed},
      {"alias past the records", uint32_t(good.size()), 16 + 2 * 112 + 104, 9, KtErr::kMalformed},
  };
  for (const auto& c : cases) {
    std::vector<uint8_t> block(good.begin(), good.begin() + c.cut);
    // Offset 0 can stand for "nothing bent" here, since no case changes the first field.
    if (c.at != 0) std::memcpy(block.data() + c.at, &c.value, 4);
    KtCaptureLog log;
    KtUIFont bad(&heap(), nullptr, "bad");
    EXPECT_EQ(bad.loadMaterials(block.data(), uint32_t(block.size())), c.code) << c.what;
    EXPECT_FALSE(log.lines().empty()) << c.what;
  }
  std::vector<uint8_t> longName = good;
  // Forty letters overwrite the start of the first record, name terminator included. The rest
  // stays valid, so the refusal can come from the name alone.
  std::memset(longName.data() + 16, 'n', 40);
  KtUIFont bad(&heap(), nullptr, "bad");
  EXPECT_EQ(bad.loadMaterials(longName.data(), uint32_t(longName.size())), KtErr::kNameTooLong);
  EXPECT_FALSE(bad.hasBatches());
}

// ---- the manager ----

struct RecordingStore final : KtIUIPropertyStore {
  // The name is copied and the object pointer is kept without ownership. Both are appended
  // together, so names[i] and objects[i] belong to the same registration.
  KtErrorCode registerObject(KtIUIPropertyOwner* object, const char* name) override {
    names.emplace_back(name);
    objects.push_back(object);
    return 0;
  }
  KtErrorCode unregisterObject(const char*) override { return 0; }
  void withdrawProperty(const char*, const char*) override {}
  KtErrorCode getHandle(KtUIPropertyHandle&, const char*, uint32_t) override { return KtErr::kNotFound; }
  KtErrorCode releaseHandle(KtUIPropertyHandle&) override { return 0; }
  KtErrorCode getProperty(const KtUIPropertyHandle&, void*, uint32_t) override { return KtErr::kNotFound; }
  KtErrorCode getPropertyPointer(const KtUIPropertyHandle&, void*&) override { return KtErr::kNotFound; }
  std::vector<std::string> names;
  std::vector<KtIUIPropertyOwner*> objects;
};

class TextStyleManager : public ::testing::Test {
protected:
  // The manager is deleted by hand so that the pool can be checked after it has given everything
  // back. As a plain member it would still be alive at that point.
  void TearDown() override {
    delete manager;
    EXPECT_TRUE(ktPoolIsEmpty(pool));
  }
  // The pool is declared before the manager because the manager's initializer takes its address.
  KtFailingPool pool{KtMemorySystem::getDefault()};
  KtUITextStyleManager* manager = new KtUITextStyleManager(nullptr, &pool, nullptr);
};

TEST_F(TextStyleManager, AFontLivesWhileEitherOfItsAssetsIsPresent) {
  const std::vector<uint8_t> meta = sampleFont().metadata();
  const std::vector<uint8_t> db = sampleFont().database();
  char name[32] = {};
  // Adding answers 0 when the asset was taken and 1 when the font already had that half. Either
  // half may come first, and it creates the font.
  EXPECT_EQ(manager->addFontDatabase(db.data(), uint32_t(db.size()), name), 0);
  EXPECT_STREQ(name, "test_font");
  KtUIFont* font = manager->findFont("test_font");
  ASSERT_NE(font, nullptr);
  EXPECT_TRUE(font->hasBatches());
  EXPECT_FALSE(font->hasGlyphs());
  EXPECT_EQ(manager->addFontDatabase(db.data(), uint32_t(db.size()), name), 1);  // that half is there
  EXPECT_EQ(manager->addFontMetadata(meta.data(), uint32_t(meta.size()), name), 0);
  // The second half joins the existing object, so a pointer obtained after the first half stays
  // good.
  EXPECT_EQ(manager->findFont("test_font"), font);
  EXPECT_TRUE(font->hasGlyphs());
  EXPECT_EQ(manager->addFontMetadata(meta.data(), uint32_t(meta.size()), name), 1);

  EXPECT_EQ(manager->removeFontDatabase("test_font"), 0);
  ASSERT_EQ(manager->findFont("test_font"), font);
  EXPECT_FALSE(font->hasBatches());
  // Removing the last half destroys the font, so the pointer is dead from here on and the checks
  // go by name.
  EXPECT_EQ(manager->removeFontMetadata("test_font"), 0);
  EXPECT_EQ(manager->findFont("test_font"), nullptr);
  EXPECT_EQ(manager->removeFontMetadata("test_font"), KtErr::kNotFound);
  EXPECT_EQ(manager->getFontCount(), 0u);
  EXPECT_EQ(manager->findFont("never_loaded"), nullptr);
}

TEST_F(UIFont, EachAllocationFailingAnswers12AndKeepsNothing) {
  const std::vector<uint8_t> meta = sampleFont().metadata();
  const std::vector<uint8_t> db = sampleFont().database();
  KtFailingPool pool(heap());
  const int64_t runs = ktRunWithEachAllocationFailing(
      pool,
      [&](KtIAllocPool& p) -> KtErrorCode {
        // A new font is built on each run, so nothing from a failed attempt carries over. Both
        // pool arguments are the failing pool, which brings the allocations of both under the
        // test.
        KtUIFont f(&p, &p, "test_font");
        if (KtErrorCode code = f.loadGlyphs(meta.data(), uint32_t(meta.size()))) return code;
        return f.loadMaterials(db.data(), uint32_t(db.size()));
      },
      [] { return ::testing::AssertionSuccess(); });
  // This guards against loads that never reach the pool, which would pass without a single failure
  // being tried.
  EXPECT_GT(runs, 1);
}

TEST_F(TextStyleManager, TheFirstStyleOfANameStaysAndTheRepeatIsNotLeaked) {
  KtUITextStyle* first = manager->createStyle("title");
  ASSERT_NE(first, nullptr);
  first->height = 1.0f;
  // A repeated name still returns a usable style, so a loader can fill it without a special case.
  // What it writes there never reaches the style found by name.
  KtUITextStyle* repeat = manager->createStyle("title");
  ASSERT_NE(repeat, nullptr);
  EXPECT_NE(repeat, first);
  EXPECT_EQ(repeat->height, 0.3f);  // a fresh style to fill
  repeat->height = 2.0f;
  // The 2.0 written to the earlier repeat must not show up in the next one.
  EXPECT_EQ(manager->createStyle("title")->height, 0.3f);
  EXPECT_EQ(manager->findStyle("title"), first);
  EXPECT_EQ(manager->findStyle("title")->height, 1.0f);
  EXPECT_EQ(manager->getStyleCount(), 1u);
  // TearDown checks every block, the repeats' included, came back.
}

TEST_F(TextStyleManager, RegisteringStylesMakesOneStoreObjectEach) {
  const std::string longName(31, 'x');
  for (const char* name : {"title", "body", longName.c_str()}) ASSERT_NE(manager->createStyle(name), nullptr);
  ASSERT_NE(manager->createStyle("body"), nullptr);  // a repeat is no object of its own
  RecordingStore store;
  EXPECT_EQ(manager->registerStyles(&store), 0);
  // The order of registration is not promised, so a copy is sorted. Sorting store.names itself
  // would break its pairing with store.objects.
  std::vector<std::string> names = store.names;
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"textstylebody", "textstyletitle", "textstyle" + longName}));
  // The 9 skips the prefix "textstyle", leaving the style's own name for the look-up.
  for (size_t i = 0; i < store.names.size(); ++i)
    EXPECT_EQ(store.objects[i], manager->findStyle(store.names[i].c_str() + 9));
}
} // namespace
