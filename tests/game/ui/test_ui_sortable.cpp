// The store items' sort keys, their comparison and the comb sort, with text keys in the
// collation of the game's language.
#include "ui/common/ui_sortable.h"

#include <gtest/gtest.h>
#include <unicode/ucol.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// Only the fields a test passes are set here; the rest keep the defaults of UiSortable, so two
// items built this way tie under keys that read any other field.
UiSortable item(int32_t currency, float price, const char* text = "", int32_t kind = 0) {
  UiSortable s;
  s.currency = currency, s.price = price, s.text = text, s.kind = kind;
  return s;
}

// A name that is not known is not dropped: it goes into the list as code 0, and the tests below
// use that to place a stop at a chosen position.
std::vector<int32_t> codesOf(std::initializer_list<const char*> names) {
  std::vector<int32_t> codes;
  for (const char* name : names) codes.push_back(UiSortable::keyCodeForName(name));
  return codes;
}

std::vector<std::string> textsOf(const std::vector<UiSortable>& items) {
  std::vector<std::string> texts;
  for (const UiSortable& s : items) texts.emplace_back(s.text);
  return texts;
}

// The comparison counter is shared by all sorts and never reset here, so the count for one sort is
// the difference between the readings around it. The items are sorted in place, and a return other
// than 0 fails the calling test.
uint64_t sortCounting(std::vector<UiSortable>& items, const std::vector<int32_t>& codes) {
  const uint64_t before = UiSortable::s_comparisons;
  EXPECT_EQ(UiSortable::sort(items.data(), static_cast<uint32_t>(items.size()), codes.data(), static_cast<uint32_t>(codes.size())), 0);
  return UiSortable::s_comparisons - before;
}

// Names match exactly: a capital letter or a trailing space already gives 0. A null name is a
// valid argument and gives 0 as well.
TEST(UiSortableKeys, NamesGiveTheirCodesAndAnythingElseGivesZero) {
  struct Case {
    const char* name;
    int32_t code;
  } cases[] = {{"price_asc", 1}, {"price_desc", 2}, {"text_asc", 3}, {"text_desc", 4}, {"on_offer_first", 5},
               {"is_purchased_last", 6}, {"rarity_asc", 7}, {"rarity_desc", 8}, {"required_lvl_asc", 9},
               {"required_lvl_desc", 10}, {"by_gvdb_index", 11}, {"play_assist_first", 12}, {"group_pack_first", 13},
               {"race_mode_first", 14}, {"by_gvdb_index_track_pack", 15}, {"price_tier", 16}, {"currency", 17},
               {"", 0}, {"Price_Asc", 0}, {"price_asc ", 0}, {"cheapest", 0}, {nullptr, 0}};
  for (const Case& c : cases) EXPECT_EQ(UiSortable::keyCodeForName(c.name), c.code) << (c.name ? c.name : "null");
}

TEST(UiSortableSort, EmptyAndSingleVectorsAreLeftWithoutAComparison) {
  std::vector<UiSortable> none;
  EXPECT_EQ(sortCounting(none, codesOf({"price_asc"})), 0u);
  std::vector<UiSortable> one{item(0, 5.0f, "a")};
  EXPECT_EQ(sortCounting(one, codesOf({"price_asc"})), 0u);
  EXPECT_EQ(one[0].price, 5.0f);
}

TEST(UiSortableSort, TwoItemsOutOfOrderTakeOneSwapThenACleanPass) {
  // Gap 2 shrinks to 1 (1.6 truncated): a pass that swaps, then a pass that does not.
  std::vector<UiSortable> items{item(0, 9.0f, "dear"), item(0, 2.0f, "cheap")};
  // At gap 1 two items form one pair, so each pass costs one comparison: the first swaps, the
  // second confirms the order, 1 + 1 = 2.
  EXPECT_EQ(sortCounting(items, codesOf({"price_asc"})), 2u);
  EXPECT_EQ(textsOf(items), (std::vector<std::string>{"cheap", "dear"}));
}

TEST(UiSortableSort, AnEmptyKeyEndsTheListBeforeTheTextKey) {
  // Equal prices make the price key tie, and zebra before apple is the wrong order for text. If
  // the items stay put, the text key was not reached; if they swap, it was.
  std::vector<UiSortable> items{item(0, 1.0f, "zebra"), item(0, 1.0f, "apple")};
  // The codes are 1, 0, 3. The comparison stops at the 0, so the 3 behind it has no effect.
  sortCounting(items, codesOf({"price_asc", "", "text_asc"}));
  EXPECT_EQ(textsOf(items), (std::vector<std::string>{"zebra", "apple"}));
  // An unknown name is code 0 too.
  sortCounting(items, codesOf({"cheapest", "text_asc"}));
  EXPECT_EQ(textsOf(items), (std::vector<std::string>{"zebra", "apple"}));
  // Without the stop the text key decides.
  sortCounting(items, codesOf({"price_asc", "text_asc"}));
  EXPECT_EQ(textsOf(items), (std::vector<std::string>{"apple", "zebra"}));
}

// Each row starts in an order other than the expected one, so a key that did nothing would fail
// its row.
TEST(UiSortableSort, KeysOrderAsTheirRulesSay) {
  struct Case {
    const char* key;
    std::vector<UiSortable> items;
    std::vector<std::string> expected;
  };
  auto kinded = [](int32_t kind, const char* text) { return item(0, 0.0f, text, kind); };
  // Changes one field of an otherwise default item, so that the key under test finds a difference
  // there and nowhere else.
  auto with = [](const char* text, auto set) {
    UiSortable s = item(0, 0.0f, text);
    set(s);
    return s;
  };
  // The price keys group by currency before they look at the price. Ascending puts currency 3
  // first, then 1, then 0, so g9 comes before s5 although 9 is more than 5; descending reverses
  // the groups, so s5 comes before g9. In the group pack row kind 3 goes before kind 7, and both
  // before kind 1. The rarity 0x80000000 must rank above 1, which holds only if rarities are
  // compared as unsigned: as a signed number it would be negative.
  const Case cases[] = {
      {"price_asc",
       {item(0, 50.0f, "s50"), item(1, 9.0f, "g9"), item(0, 5.0f, "s5"), item(1, 3.0f, "g3"), item(3, 0.0f, "free")},
       {"free", "g3", "g9", "s5", "s50"}},
      {"price_desc", {item(0, 5.0f, "s5"), item(1, 3.0f, "g3"), item(0, 50.0f, "s50"), item(1, 9.0f, "g9")},
       {"s50", "s5", "g9", "g3"}},
      {"group_pack_first", {kinded(1, "other"), kinded(7, "seven"), kinded(3, "three")}, {"three", "seven", "other"}},
      {"play_assist_first", {kinded(1, "other"), kinded(5, "assist")}, {"assist", "other"}},
      {"race_mode_first", {kinded(1, "other"), kinded(9, "mode")}, {"mode", "other"}},
      {"on_offer_first", {item(0, 0, "full"), with("deal", [](UiSortable& s) { s.onOffer = 1; })}, {"deal", "full"}},
      {"is_purchased_last", {with("owned", [](UiSortable& s) { s.purchased = 1; }), item(0, 0, "new")}, {"new", "owned"}},
      {"rarity_desc", {with("common", [](UiSortable& s) { s.rarity = 1; }), with("rare", [](UiSortable& s) { s.rarity = 0x80000000u; })},
       {"rare", "common"}},
      {"required_lvl_asc", {with("high", [](UiSortable& s) { s.requiredLevel = 9; }), with("low", [](UiSortable& s) { s.requiredLevel = 2; })},
       {"low", "high"}},
      {"currency", {item(1, 0, "gems"), item(0, 0, "stars")}, {"stars", "gems"}},
      {"price_tier", {with("b", [](UiSortable& s) { s.priceTier = 2; }), with("a", [](UiSortable& s) { s.priceTier = 1; })}, {"a", "b"}},
  };
  for (const Case& c : cases) {
    std::vector<UiSortable> items = c.items;
    sortCounting(items, codesOf({c.key}));
    EXPECT_EQ(textsOf(items), c.expected) << c.key;
  }
}

TEST(UiSortableSort, TrackPackIndicesOrderOnlyTrackPacks) {
  // Two items of kind 7 and one of kind 1. The last gets the lowest index, 0, so it would come
  // first if its index counted.
  UiSortable a = item(0, 0, "a", 7), b = item(0, 0, "b", 7), c = item(0, 0, "c", 1);
  a.gvdbIndex = 4, b.gvdbIndex = 2, c.gvdbIndex = 0;
  const std::vector<int32_t> keys = codesOf({"by_gvdb_index_track_pack"});
  // A sort of nothing leaves its key list for the comparisons that follow.
  UiSortable::sort(nullptr, 0, keys.data(), 1);
  // Index 2 goes before index 4 among kind 7. Against the item of kind 1 neither direction answers
  // 1, which makes the pair a tie instead of an order by index.
  EXPECT_EQ(UiSortable::isBefore(b, a), 1);
  EXPECT_EQ(UiSortable::isBefore(c, a), 0);
  EXPECT_EQ(UiSortable::isBefore(a, c), 0);
}

// A tie must not count as out of order: a swap on equal keys would leave no pass without a swap to
// end the sort. The promise covers the two equal items alone; a comb sort compares across gaps, so
// with other items between them equal ones may still change places.
TEST(UiSortableSort, ItemsEqualUnderEveryKeyAreNeverSwappedWithEachOther) {
  UiSortablePair pairs[2];
  pairs[0].header = 10, pairs[0].key = item(1, 4.0f, "same"), pairs[0].payload = 1;
  pairs[1].header = 20, pairs[1].key = item(1, 4.0f, "same"), pairs[1].payload = 2;
  const std::vector<int32_t> keys = codesOf({"price_asc", "text_asc", "rarity_asc"});
  EXPECT_EQ(UiSortablePair::sort(pairs, 2, keys.data(), static_cast<uint32_t>(keys.size())), 0);
  EXPECT_EQ(pairs[0].payload, 1u);
  EXPECT_EQ(pairs[1].payload, 2u);
}

// A swap exchanges key and payload but leaves the header at its position. Prices 30, 10, 20 carry
// payloads 0, 1, 2, so ascending order gives payloads 1, 2, 0 while the headers still read 100,
// 101, 102.
TEST(UiSortableSort, PairsMoveTheirPayloadAndKeepTheirHeaders) {
  UiSortablePair pairs[3];
  const float prices[] = {30.0f, 10.0f, 20.0f};
  for (uint32_t i = 0; i < 3; ++i) pairs[i].header = 100 + i, pairs[i].key = item(0, prices[i]), pairs[i].payload = i;
  const int32_t keys[] = {UiSortable::kPriceAsc};
  UiSortablePair::sort(pairs, 3, keys, 1);
  for (uint32_t i = 0; i < 3; ++i) EXPECT_EQ(pairs[i].header, 100 + i);
  EXPECT_EQ(pairs[0].payload, 1u);
  EXPECT_EQ(pairs[1].payload, 2u);
  EXPECT_EQ(pairs[2].payload, 0u);
}

// The texts in the order ICU's collator of locale gives, as the oracle.
std::vector<std::string> collated(std::vector<std::string> texts, const char* locale) {
  UErrorCode status = U_ZERO_ERROR;
  UCollator* collator = ucol_open(locale, &status);
  EXPECT_FALSE(U_FAILURE(status));
  // Each comparison gets a fresh status, because ICU calls do nothing when handed a status that
  // already holds a failure. The length -1 means the text ends at its null character, and
  // answering true for UCOL_LESS alone gives the strict order std::sort requires.
  std::sort(texts.begin(), texts.end(), [&](const std::string& a, const std::string& b) {
    UErrorCode s = U_ZERO_ERROR;
    return ucol_strcollUTF8(collator, a.c_str(), -1, b.c_str(), -1, &s) == UCOL_LESS;
  });
  ucol_close(collator);
  return texts;
}

TEST(UiSortableText, TextKeysFollowTheCollationOfTheGameLanguage) {
  const std::vector<std::string> texts{"zebra", "Éclair", "apple", "Banana", "côte", "coté", "cote", "カート", "かーと", "車", "Ölkanne", "ödland"};
  struct Case {
    int32_t language;
    const char* locale;
  } cases[] = {{2, "fr_FR"}, {6, "ja_JP"}, {0, "en_GB"}, {1, "en_GB"}, {13, "en_GB"}};
  // Languages 1 and 13 get the same locale as 0, so the English order is checked through three
  // indices.
  for (const Case& c : cases) {
    EXPECT_STREQ(UiSortable::localeForLanguage(c.language), c.locale);
    // The language is shared state read by the text keys, so it has to be set before the sort.
    UiSortable::setLanguageIndex(c.language);
    std::vector<UiSortable> items;
    // The items are filled from strings in texts, which outlives them.
    for (const std::string& t : texts) items.push_back(item(0, 0, t.c_str()));
    sortCounting(items, codesOf({"text_asc"}));
    const std::vector<std::string> ascending = collated(texts, c.locale);
    EXPECT_EQ(textsOf(items), ascending) << c.locale;
    sortCounting(items, codesOf({"text_desc"}));
    // Descending can be checked as the mirror of ascending only while no two texts collate as
    // equal; a tie would leave their order open in both directions.
    EXPECT_EQ(textsOf(items), std::vector<std::string>(ascending.rbegin(), ascending.rend())) << c.locale;
  }
  // Back to language 0, so that the sort below and later tests do not inherit the last language of
  // the loop.
  UiSortable::setLanguageIndex(0);
  // Not byte order: case and accents fold in.
  std::vector<UiSortable> latin{item(0, 0, "zebra"), item(0, 0, "Éclair"), item(0, 0, "apple"), item(0, 0, "Banana")};
  sortCounting(latin, codesOf({"text_asc"}));
  EXPECT_EQ(textsOf(latin), (std::vector<std::string>{"apple", "Banana", "Éclair", "zebra"}));
}

} // namespace
