// Draw-item sorting: radix passes over 11-bit key digits, runs merged in place when short of room.
#include "render/kt_rn_draw_item_sort.h"

#include "render/kt_rn_visibility.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {

constexpr uint32_t kDigitBits = 8;
constexpr uint32_t kDigits = 8;  // 8 x 8 bits cover the 64-bit key
constexpr uint32_t kBuckets = 1u << kDigitBits;
constexpr uint32_t kInsertionRun = 16;

uint32_t digitOf(uint64_t key, uint32_t digit) { return uint32_t(key >> (digit * kDigitBits)) & (kBuckets - 1); }

// Stable LSD radix sort of count items through scratch (room for count); digits every item
// shares are skipped, so keys that differ only in a few bits cost a few passes. The 8 KiB of
// counts live on the stack: job threads have small stacks and no room for thread-local blocks.
void radixSort(KtRnDrawItem* items, uint32_t count, KtRnDrawItem* scratch) {
  uint32_t histogram[kDigits][kBuckets] = {};
  for (uint32_t i = 0; i < count; ++i) {
    const uint64_t key = items[i].key();
    for (uint32_t d = 0; d < kDigits; ++d) ++histogram[d][digitOf(key, d)];
  }
  KtRnDrawItem* from = items;
  KtRnDrawItem* to = scratch;
  for (uint32_t d = 0; d < kDigits; ++d) {
    uint32_t* counts = histogram[d];
    if (counts[digitOf(from[0].key(), d)] == count) continue;  // every item has this digit
    uint32_t sum = 0;
    for (uint32_t b = 0; b < kBuckets; ++b) {
      const uint32_t n = counts[b];
      counts[b] = sum;
      sum += n;
    }
    for (uint32_t i = 0; i < count; ++i) to[counts[digitOf(from[i].key(), d)]++] = from[i];
    std::swap(from, to);
  }
  if (from != items) std::memcpy(static_cast<void*>(items), from, size_t(count) * sizeof(KtRnDrawItem));
}

void insertionSort(KtRnDrawItem* items, uint32_t count) {
  for (uint32_t i = 1; i < count; ++i) {
    const KtRnDrawItem item = items[i];
    const uint64_t key = item.key();
    uint32_t j = i;
    for (; j > 0 && items[j - 1].key() > key; --j) items[j] = items[j - 1];
    items[j] = item;
  }
}

// Stable merge of [first, middle) and [middle, last) by rotations; no memory.
void mergeInPlace(KtRnDrawItem* first, KtRnDrawItem* middle, KtRnDrawItem* last) {
  const auto n1 = middle - first;
  const auto n2 = last - middle;
  if (n1 == 0 || n2 == 0) return;
  if (n1 + n2 == 2) {
    if (middle->key() < first->key()) std::swap(*first, *middle);
    return;
  }
  KtRnDrawItem* cut1;
  KtRnDrawItem* cut2;
  if (n1 >= n2) {
    cut1 = first + n1 / 2;
    const uint64_t key = cut1->key();
    cut2 = std::lower_bound(middle, last, key, [](const KtRnDrawItem& a, uint64_t k) { return a.key() < k; });
  } else {
    cut2 = middle + n2 / 2;
    const uint64_t key = cut2->key();
    cut1 = std::upper_bound(first, middle, key, [](uint64_t k, const KtRnDrawItem& a) { return k < a.key(); });
  }
  KtRnDrawItem* newMiddle = std::rotate(cut1, middle, cut2);
  mergeInPlace(first, cut1, newMiddle);
  mergeInPlace(newMiddle, cut2, last);
}

} // namespace

void KtRnDrawItemSort::sort(KtRnDrawItem* items, uint32_t count, KtRnDrawItem* scratch, uint32_t scratchCount) {
  if (count < 2) return;
  if (scratch != nullptr && scratchCount >= count) {
    if (count <= kInsertionRun) insertionSort(items, count);
    else radixSort(items, count, scratch);
    return;
  }
  const uint32_t run = scratch != nullptr && scratchCount > kInsertionRun ? scratchCount : kInsertionRun;
  for (uint32_t at = 0; at < count; at += run) {
    const uint32_t n = std::min(run, count - at);
    if (n <= kInsertionRun) insertionSort(items + at, n);
    else radixSort(items + at, n, scratch);
  }
  for (uint64_t width = run; width < count; width *= 2) {
    for (uint64_t at = 0; at + width < count; at += 2 * width) {
      mergeInPlace(items + at, items + at + width, items + std::min<uint64_t>(at + 2 * width, count));
    }
  }
}

void KtRnDrawItemSort::sortWithHeap(KtRnDrawItem* items, uint32_t count) {
  uint32_t room = count;
  KtRnDrawItem* scratch = nullptr;
  while (room > 0 && scratch == nullptr) {
    scratch = static_cast<KtRnDrawItem*>(std::malloc(size_t(room) * sizeof(KtRnDrawItem)));
    if (scratch == nullptr) room /= 2;
  }
  sort(items, count, scratch, scratch != nullptr ? room : 0);
  std::free(scratch);
}
