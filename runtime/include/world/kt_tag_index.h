// Small dense indices for 16-byte tag keys, handed out in order of first use.
#pragma once

#include "base/containers/kt_hash_map.h"
#include "base/value/kt_value_map.h"

#include <cstdint>

class KtTagIndex {
public:
  explicit KtTagIndex(KtIAllocPool* allocator) : m_map(allocator) { m_map.setMaxCount(65535); }

  // The key's index; a new key gets the next one. 0xFFFFFFFF (recorded) when the map is full.
  uint32_t getIndex(const KtShortName& key);
  uint32_t getCount() const { return m_nextIndex; }

private:
  KtHashMap<KtShortName, uint32_t> m_map;
  uint32_t m_nextIndex = 0;
};
