// The comb sort the game orders its small lists with (karts, entrants, gates, zones, warnings):
// the same items in the same order sort the same way on every peer, ties included.
#pragma once

#include <cstdint>
#include <utility>

// Sorts items[0..n) so that no item comes after one that after(first, second) says it should
// follow; the gap shrinks by the game's factor, then passes at 1 until one makes no swap.
template <class T, class After>
void combSort(T* items, uint32_t n, After after) {
  uint32_t gap = n;
  bool swapped = true;
  while (gap > 1 || swapped) {
    gap = static_cast<uint32_t>(static_cast<float>(gap) * 0.80171186f);
    if (gap < 1) gap = 1;
    swapped = false;
    for (uint32_t i = 0; i + gap < n; ++i)
      if (after(items[i], items[i + gap])) {
        std::swap(items[i], items[i + gap]);
        swapped = true;
      }
  }
}
