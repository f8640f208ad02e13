// Builders of memory-map pools, one per pool kind, chosen by the element tag.
#pragma once

#include "base/core/kt_error.h"
#include "base/core/memory/kt_pool_settings.h"

#include <cstdint>

class KtIAllocPool;
class KtMemoryMap;

// One pool element's attributes, parsed as the element is entered (the first of a repeated
// attribute counts; a value that does not parse leaves the setting as it was).
struct KtPoolElement {
  enum Field : uint32_t { kName = 1, kSize = 2, kSlotSize = 4, kDefault = 8, kBinCount = 16 };
  uint32_t present = 0;  // Field bits
  char name[32] = {};
  char defaultPool[32] = {};
  uint32_t size = 0;
  uint32_t slotSize = 0;
  uint32_t binCount = 0;
};

class KtPoolFactory {
public:
  virtual ~KtPoolFactory() = default;

  // The pool for one element, or null with the reason in failure (87 a required attribute is
  // missing, 88 no memory or a bad value). memory/memorySource: the block the pool manages.
  virtual KtIAllocPool* create(KtMemoryMap& map, const KtPoolElement& element, const KtPoolSettings& settings,
                               KtIAllocPool* parent, void*& memory, KtIAllocPool*& memorySource,
                               KtErrorCode& failure) = 0;
  virtual const char* getTag() const = 0;
  // Fields the element must give (87 when one is missing).
  virtual uint32_t ownFields() const = 0;
  // Fields an override element may replace besides the settings; 0: overrides are not read.
  virtual uint32_t overridable() const = 0;

  // The process-wide factories in registration order: SYSTEM, HEAP, ALLOC_ONLY, CYCLIC,
  // PHYSICAL, SLOT, BUCKET, REDIRECT.
  static KtPoolFactory* const* standardFactories(uint32_t& count);
};

// Fills bin index of a pool built by the BUCKET factory; 88 for an index past binCount or an
// unknown pool name.
[[nodiscard]] KtErrorCode ktFillBucketBin(KtMemoryMap& map, KtIAllocPool* bucket, uint32_t index, const char* poolName,
                                          uint32_t min, uint32_t max);
bool ktIsBucketFactory(const KtPoolFactory* factory);
