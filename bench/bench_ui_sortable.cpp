// The shop's sort of 200 store items by name ("text_asc": a comb sort comparing through one
// collator per sort) beside std::sort over ICU sort keys of the same texts, collator included.
#include "ui/common/ui_sortable.h"

#include <benchmark/benchmark.h>
#include <unicode/ucol.h>
#include <unicode/ustring.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int kItems = 200;

// Built once, on the first call, from a fixed seed, so both benchmarks sort identical names in the
// same starting order. The vector is never changed afterwards, which keeps the c_str() pointers
// taken from it valid.
const std::vector<std::string>& itemNames() {
  static const std::vector<std::string> names = [] {
    static const char* const kWords[] = {"Turbo", "Éclair", "neon", "Storm", "Rally", "Ölwerk", "apex", "Drift",
                                         "côte", "Comet", "ember", "Glacier", "Blitz", "zenith", "Harbour", "Nova"};
    std::vector<std::string> out;
    std::mt19937 random(7);
    for (int i = 0; i < kItems; ++i) {
      char text[64];
      // The longest result is two words of 7 UTF-8 bytes, two spaces and two digits, 18 bytes,
      // well inside the buffer.
      std::snprintf(text, sizeof(text), "%s %s %d", kWords[random() % 16], kWords[random() % 16], static_cast<int>(random() % 100));
      out.emplace_back(text);
    }
    return out;
  }();
  return names;
}

void Kova_SortStoreItemsByText(benchmark::State& state) {
  std::vector<UiSortable> unsorted(kItems);
  for (int i = 0; i < kItems; ++i) unsorted[i].text = itemNames()[i].c_str();
  const int32_t keys[] = {UiSortable::kTextAsc};
  UiSortable::setLanguageIndex(0);
  std::vector<UiSortable> items;
  for (auto _ : state) {
    // Restores the unsorted order; without it every iteration after the first would sort a sorted
    // array. The copy is part of the measured time, as refilling the items is on the ICU side.
    items = unsorted;
    UiSortable::sort(items.data(), kItems, keys, 1);
    benchmark::DoNotOptimize(items.data());
  }
}

void Ref_SortStoreItemsByText(benchmark::State& state) {
  std::vector<const char*> unsorted(kItems);
  for (int i = 0; i < kItems; ++i) unsorted[i] = itemNames()[i].c_str();
  struct Keyed {
    const char* text;
    uint8_t key[256];
  };
  std::vector<Keyed> items(kItems);
  for (auto _ : state) {
    UErrorCode status = U_ZERO_ERROR;
    UCollator* collator = ucol_open("en_GB", &status);
    for (int i = 0; i < kItems; ++i) {
      items[i].text = unsorted[i];
      UChar wide[128];
      int32_t length = 0;
      // A source length of -1 means the text ends at its zero byte.
      u_strFromUTF8(wide, 128, &length, unsorted[i], -1, &status);
      ucol_getSortKey(collator, wide, length, items[i].key, sizeof(items[i].key));
    }
    // ICU sort keys end in a zero byte and hold none before it, so a plain strcmp of two keys
    // gives the collator's order. Each swap moves the whole record, key included.
    std::sort(items.begin(), items.end(), [](const Keyed& a, const Keyed& b) {
      return std::strcmp(reinterpret_cast<const char*>(a.key), reinterpret_cast<const char*>(b.key)) < 0;
    });
    ucol_close(collator);
    benchmark::DoNotOptimize(items.data());
  }
}

BENCHMARK(Kova_SortStoreItemsByText)->Name("Kova/sort_store_items_text_200");
BENCHMARK(Ref_SortStoreItemsByText)->Name("Ref/sort_store_items_text_200");

} // namespace
