// A skinning palette: one 3x4 matrix (three rows of four floats) per bone of a skeleton,
// identity until written, as the render skeleton's palette command carries them.
#pragma once

#include "base/core/kt_error.h"

#include <cstdint>

class KtIAllocPool;
class KtSkeletonInstance;

class KtSkinningPalette {
public:
  struct Entry {
    float rows[3][4];
  };

  explicit KtSkinningPalette(KtIAllocPool* allocator) : m_allocator(allocator) {}
  ~KtSkinningPalette() { release(); }
  KtSkinningPalette(const KtSkinningPalette&) = delete;
  KtSkinningPalette& operator=(const KtSkinningPalette&) = delete;

  // Nothing for a null or boneless skeleton; otherwise one identity entry per bone (the
  // entries are made anew when the count changes). 12 (left unbound) when they cannot be had.
  [[nodiscard]] KtErrorCode bind(const KtSkeletonInstance* skeleton);
  // Frees the entries and unbinds.
  void release();

  uint32_t getCount() const { return m_count; }
  const Entry* getEntries() const { return m_entries; }
  Entry* getEntries() { return m_entries; }
  const KtSkeletonInstance* getSkeleton() const { return m_skeleton; }

private:
  uint32_t m_count = 0;
  Entry* m_entries = nullptr;
  KtIAllocPool* m_allocator;
  const KtSkeletonInstance* m_skeleton = nullptr;
};
