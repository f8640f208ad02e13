// The stable sort of a scene's draw items by their 64-bit key.
#pragma once

#include <cstdint>

struct KtRnDrawItem;

namespace KtRnDrawItemSort {
// Ascending by key; equal keys keep their order. With scratch room for every item it is a radix
// sort over the key bytes that differ; with less it sorts runs that fit and merges them in
// place; with none it merges runs of insertion-sorted items in place.
void sort(KtRnDrawItem* items, uint32_t count, KtRnDrawItem* scratch, uint32_t scratchCount);
// Takes a scratch buffer from the ordinary heap, halving the request while it is refused.
void sortWithHeap(KtRnDrawItem* items, uint32_t count);
} // namespace KtRnDrawItemSort
