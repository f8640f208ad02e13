// The sort keys of the store items, their comparison and the comb sort of the item lists.
#include "ui/common/ui_sortable.h"

#include "base/core/kt_log.h"

#include <unicode/ucol.h>

#include <bit>
#include <cstring>
#include <utility>

// Sorts store items, alone or paired with a payload, by a list of up to kKeys key codes. Both sort
// methods store the codes in a shared list, open a SortScope and run the same comb sort, which
// asks isBefore about two items at a time. isBefore walks the list until a key decides. Texts are
// compared through a collator shared for the length of the sort. Because the list and the collator
// are globals, a sort must not start while another is running.
KT_DEFINE_TYPE(UiSortable, "UiSortable", nullptr);
KT_DEFINE_TYPE(UiSortablePair, "UiSortablePair", nullptr);

// A name's index is its key code, so the order must match the codes compareByKey switches on. The
// empty name at 0 stands for no key.
const char* const UiSortable::kKeyNames[kKeys] = {"",
                                                  "price_asc",
                                                  "price_desc",
                                                  "text_asc",
                                                  "text_desc",
                                                  "on_offer_first",
                                                  "is_purchased_last",
                                                  "rarity_asc",
                                                  "rarity_desc",
                                                  "required_lvl_asc",
                                                  "required_lvl_desc",
                                                  "by_gvdb_index",
                                                  "play_assist_first",
                                                  "group_pack_first",
                                                  "race_mode_first",
                                                  "by_gvdb_index_track_pack",
                                                  "price_tier",
                                                  "currency"};

uint64_t UiSortable::s_comparisons = 0;

namespace {
// The key list of the sort in progress: sorts run one at a time on the game thread.
int32_t g_sortKeys[UiSortable::kKeys] = {};

// The collator of the sort in progress, made when a text key is first reached and closed when
// the sort ends: making one is far dearer than a comparison.
UCollator* g_sortCollator = nullptr;
// Remembers a failed attempt too, so a missing collator is looked for and logged once per sort and
// not at each comparison.
bool g_sortCollatorTried = false;
bool g_inSort = false;

// Null tells compareTexts to fall back to comparing bytes. A collator that is returned must be
// closed by the caller or by SortScope.
UCollator* openCollator(int32_t languageIndex) {
  UErrorCode status = U_ZERO_ERROR;
  UCollator* collator = ucol_open(UiSortable::localeForLanguage(languageIndex), &status);
  if (U_FAILURE(status)) {
    KtLog::outputArgs("GAME", "UiSortable: no collator for %s (%s), texts compare by bytes\n",
                      UiSortable::localeForLanguage(languageIndex), u_errorName(status));
    if (collator != nullptr) ucol_close(collator);
    return nullptr;
  }
  return collator;
}

// Less, equal or greater (-1, 0, 1) in the collation of the game's language.
int32_t compareTexts(const char* a, const char* b, int32_t languageIndex) {
  if (a == nullptr) a = "";
  if (b == nullptr) b = "";
  UCollator* collator = g_sortCollator;
  bool own = false;
  // Outside a sort there is no SortScope to close a shared collator, so this call opens its own
  // and closes it before returning.
  if (!g_inSort) {
    collator = openCollator(languageIndex), own = true;
  } else if (!g_sortCollatorTried) {
    g_sortCollatorTried = true;
    collator = g_sortCollator = openCollator(languageIndex);
  }
  int32_t answer = 0;
  if (collator != nullptr) {
    UErrorCode status = U_ZERO_ERROR;
    // A length of -1 marks the texts as null-terminated.
    const UCollationResult result = ucol_strcollUTF8(collator, a, -1, b, -1, &status);
    answer = U_FAILURE(status) ? std::strcmp(a, b) : (result == UCOL_LESS ? -1 : result == UCOL_GREATER ? 1 : 0);
  } else {
    answer = std::strcmp(a, b);
  }
  if (own && collator != nullptr) ucol_close(collator);
  // strcmp may return any negative or positive number, so the answer is brought down to its sign.
  return answer < 0 ? -1 : answer > 0 ? 1 : 0;
}

// 1 a first, -1 b first, 0 equal under the key: the next key decides.
int32_t order(bool aFirst, bool bFirst) {
  return aFirst ? 1 : bFirst ? -1 : 0;
}

int32_t compareByKey(int32_t code, const UiSortable& a, const UiSortable& b, int32_t languageIndex) {
  switch (code) {
  case UiSortable::kPriceAsc:
    // Prices in different currencies are never compared. Ascending order puts the higher currency
    // number first and descending order the lower one, so in ascending order an item of currency 1
    // at 50 stands before one of currency 0 at 10.
    if (a.currency != b.currency) return a.currency > b.currency ? 1 : -1;
    return order(a.price < b.price, b.price < a.price);
  case UiSortable::kPriceDesc:
    if (a.currency != b.currency) return a.currency < b.currency ? 1 : -1;
    return order(a.price > b.price, b.price > a.price);
  // The sign is turned because compareTexts gives -1 when a comes first, while 1 means that here.
  // With "apple" and "pear" it gives -1, so ascending order returns 1 and puts "apple" first.
  case UiSortable::kTextAsc: return -compareTexts(a.text, b.text, languageIndex);
  case UiSortable::kTextDesc: return compareTexts(a.text, b.text, languageIndex);
  case UiSortable::kOnOfferFirst: return order(a.onOffer && !b.onOffer, b.onOffer && !a.onOffer);
  case UiSortable::kPurchasedLast: return order(!a.purchased && b.purchased, !b.purchased && a.purchased);
  case UiSortable::kRarityAsc: return order(a.rarity < b.rarity, b.rarity < a.rarity);
  case UiSortable::kRarityDesc: return order(a.rarity > b.rarity, b.rarity > a.rarity);
  case UiSortable::kRequiredLevelAsc: return order(a.requiredLevel < b.requiredLevel, b.requiredLevel < a.requiredLevel);
  case UiSortable::kRequiredLevelDesc: return order(a.requiredLevel > b.requiredLevel, b.requiredLevel > a.requiredLevel);
  case UiSortable::kByGvdbIndex: return order(a.gvdbIndex < b.gvdbIndex, b.gvdbIndex < a.gvdbIndex);
  case UiSortable::kPlayAssistFirst: return order(a.kind == 5 && b.kind != 5, b.kind == 5 && a.kind != 5);
  case UiSortable::kGroupPackFirst:
    // Kind 3 leads, then kind 7, then the rest. Two items of kind 3 tie and are left to the next
    // key.
    if (a.kind == 3 || b.kind == 3) return order(a.kind == 3 && b.kind != 3, b.kind == 3 && a.kind != 3);
    return order(a.kind == 7 && b.kind != 7, b.kind == 7 && a.kind != 7);
  case UiSortable::kRaceModeFirst: return order(a.kind == 9 && b.kind != 9, b.kind == 9 && a.kind != 9);
  case UiSortable::kByGvdbIndexTrackPack:
    // The index counts only between two items of kind 7; any other pair is left to the next key.
    if (a.kind != 7 || b.kind != 7) return 0;
    return order(a.gvdbIndex < b.gvdbIndex, b.gvdbIndex < a.gvdbIndex);
  case UiSortable::kPriceTier: return order(a.priceTier < b.priceTier, b.priceTier < a.priceTier);
  case UiSortable::kCurrency: return order(a.currency < b.currency, b.currency < a.currency);
  // An unknown code decides nothing.
  default: return 0;
  }
}

void setKeys(const int32_t* codes, uint32_t count) {
  const uint32_t used = count < UiSortable::kKeys ? count : UiSortable::kKeys;
  // Places not used are set to 0, which ends the list in isBefore and clears the keys of the
  // previous sort. Null codes leave no key at all, so the items keep their order.
  for (uint32_t i = 0; i < UiSortable::kKeys; ++i) g_sortKeys[i] = i < used && codes != nullptr ? codes[i] : 0;
}

// The sort's collator lives from the first text comparison to the end of the sort.
struct SortScope {
  SortScope() { g_inSort = true, g_sortCollatorTried = false; }
  // Runs however the sort is left, so no later sort meets a closed collator or one for an earlier
  // language.
  ~SortScope() {
    if (g_sortCollator != nullptr) ucol_close(g_sortCollator);
    g_sortCollator = nullptr, g_inSort = false, g_sortCollatorTried = false;
  }
};

// The comb sort both item kinds share: key(i) reads an element's key, swap exchanges contents.
template <class T, class KeyOf, class Swap>
void sortByCombing(T* items, uint32_t itemCount, KeyOf keyOf, Swap swapItems) {
  // 0.80171186 as the single-precision factor the gaps have always shrunk by.
  constexpr float kShrink = std::bit_cast<float>(0x3F4D3CFDu);
  uint32_t gap = itemCount;
  // With 0 or 1 items the gap must not shrink: the first pass then finds nothing to compare and
  // the sort returns.
  bool shrinking = itemCount > 1;
  for (;;) {
    // Ten items give gaps of 8, 6, 4, 3, 2 and 1. Shrinking stops at 1, because a gap of 0 would
    // compare each item with itself.
    if (shrinking) gap = static_cast<uint32_t>(static_cast<float>(gap) * kShrink);
    bool swapped = false;
    for (uint32_t i = 0; i + gap < itemCount; ++i) {
      // Swaps only when the later item is strictly before the earlier one. If ties were swapped as
      // well, each pass would report a swap and the loop would never end. Equal items may still
      // change places during the wide gaps, so their order is not kept.
      if (UiSortable::isBefore(keyOf(items[i + gap]), keyOf(items[i])) == 1) {
        swapItems(items[i], items[i + gap]);
        swapped = true;
      }
    }
    // One pass at gap 1 may not be enough; passes go on at that gap until one makes no swap.
    if (gap <= 1 && !swapped) return;
    shrinking = gap > 1;
  }
}
} // namespace

const char* UiSortable::localeForLanguage(int32_t index) {
  static const char* const kLocales[] = {"fr_FR", "it_IT", "de_DE", "es_ES", "ja_JP", "ru_RU",
                                         "pl_PL", "pt_BR", "zh_HANS", "zh_HANT", "ko_KR"};
  // Index 2 is the first table entry and 12 the last, hence the offset; any other index sorts as
  // British English.
  return index >= 2 && index <= 12 ? kLocales[index - 2] : "en_GB";
}

// Null, empty and unknown names give 0, and a 0 in a key list cuts off the keys after it.
int32_t UiSortable::keyCodeForName(const char* name) {
  if (name == nullptr) return 0;
  for (uint32_t code = 1; code < kKeys; ++code)
    if (std::strcmp(name, kKeyNames[code]) == 0) return static_cast<int32_t>(code);
  return 0;
}

// Gives 1 only when a is strictly before b; a tie and the opposite order both give 0.
int32_t UiSortable::isBefore(const UiSortable& a, const UiSortable& b) {
  ++s_comparisons;
  for (int32_t code : g_sortKeys) {
    // The first code out of range ends the list, so keys standing after a 0 are never reached.
    if (code <= 0 || code >= static_cast<int32_t>(kKeys)) return 0;
    const int32_t decided = compareByKey(code, a, b, s_languageIndex);
    if (decided != 0) return decided > 0 ? 1 : 0;
  }
  return 0;
}

int32_t UiSortable::sort(UiSortable* items, uint32_t itemCount, const int32_t* codes, uint32_t count) {
  // The keys must be in place before the first comparison, since isBefore reads them from the
  // shared list.
  setKeys(codes, count);
  SortScope scope;
  sortByCombing(items, itemCount, [](const UiSortable& item) -> const UiSortable& { return item; },
           [](UiSortable& a, UiSortable& b) { std::swap(a, b); });
  return 0;
}

int32_t UiSortablePair::sort(UiSortablePair* items, uint32_t itemCount, const int32_t* codes, uint32_t count) {
  setKeys(codes, count);
  SortScope scope;
  sortByCombing(items, itemCount, [](const UiSortablePair& item) -> const UiSortable& { return item.key; },
           [](UiSortablePair& a, UiSortablePair& b) {
             // Key and payload move together, so each payload stays with the item it belongs to.
             std::swap(a.key, b.key);
             std::swap(a.payload, b.payload);
           });
  return 0;
}
