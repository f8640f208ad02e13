// UiSortable: the store item record that the shop and the driver pages order by the named sort
// keys of their data, with the comb sort over a vector of items or of items with a payload.
#pragma once

#include "base/containers/kt_vector.h"
#include "base/core/kt_object_type_info.h"

#include <cstdint>

class UiSortable {
public:
  static KtObjectTypeInfo s_typeInfo;
  virtual const KtObjectTypeInfo* getType() const { return &s_typeInfo; }
  virtual ~UiSortable() = default;
  UiSortable() = default;
  UiSortable(const UiSortable&) = default;
  UiSortable& operator=(const UiSortable&) = default;

  // Codes of the keys, in the order of their names (kKeyNames).
  enum Key : int32_t {
    kEnd = 0, kPriceAsc, kPriceDesc, kTextAsc, kTextDesc, kOnOfferFirst, kPurchasedLast, kRarityAsc, kRarityDesc,
    kRequiredLevelAsc, kRequiredLevelDesc, kByGvdbIndex, kPlayAssistFirst, kGroupPackFirst, kRaceModeFirst,
    kByGvdbIndexTrackPack, kPriceTier, kCurrency
  };
  static constexpr uint32_t kKeys = 18;
  static const char* const kKeyNames[kKeys];

  // The code of the key named exactly name; 0 for null, "" and names that are no key.
  static int32_t keyCodeForName(const char* name);
  // 1 when a sorts before b under the key list of the current sort, else 0. The first key on
  // which the two differ decides; code 0 (or one above 17) ends the list.
  static int32_t isBefore(const UiSortable& a, const UiSortable& b);
  // Comb sort in place by the first min(count, 18) codes; 0. Items equal under every key are
  // never swapped with each other.
  static int32_t sort(UiSortable* items, uint32_t itemCount, const int32_t* codes, uint32_t count);
  static int32_t sort(KtVector<UiSortable>& items, const int32_t* codes, uint32_t count) {
    return sort(items.begin(), items.count(), codes, count);
  }

  // The game's language index that picks the collation of the text keys ("en_GB" for any index
  // without a locale of its own).
  static void setLanguageIndex(int32_t index) { s_languageIndex = index; }
  static const char* localeForLanguage(int32_t index);
  // Comparisons made by the sorts so far (tests and the benchmark read it).
  static uint64_t s_comparisons;

  const char* text = nullptr;
  uint32_t priceTier = 0;
  float price = 0.0f;
  int32_t currency = 3;  // 0 Stars, 1 gems, 2 real money, 3 none
  uint32_t gvdbIndex = 0;
  uint32_t rarity = 0;
  uint32_t requiredLevel = 0;
  uint32_t reserved0 = 0;
  uint8_t onOffer = 0;
  uint8_t purchased = 0;
  int32_t kind = 0;  // 5 play assist, 3 and 7 group packs (7 also track packs), 9 race mode
  uint32_t reserved1 = 0;

private:
  static inline int32_t s_languageIndex = 0;
};

// An item with a payload; the sort orders by the key and moves the payload with it.
class UiSortablePair {
public:
  static KtObjectTypeInfo s_typeInfo;
  uint32_t header = 0;  // stays with its slot when the sort swaps contents
  UiSortable key;
  uint64_t payload = 0;

  static int32_t sort(UiSortablePair* items, uint32_t itemCount, const int32_t* codes, uint32_t count);
  static int32_t sort(KtVector<UiSortablePair>& items, const int32_t* codes, uint32_t count) {
    return sort(items.begin(), items.count(), codes, count);
  }
};
