// A set of module contexts: empty (matches nothing), "ALWAYS" (matches everything) or a sorted
// list of context ids held in a pool.
#pragma once

#include "base/core/kt_error.h"

#include <cstdint>

class KtIAllocPool;

class KtModuleContextSet {
public:
  enum Kind : int32_t { kEmpty = 0, kAlways = 1, kList = 2 };

  KtModuleContextSet() = default;
  explicit KtModuleContextSet(Kind kind) : m_kind(kind == kList ? kEmpty : kind) {}
  // The set of one id; empty (12 reported) when the pool cannot hold it.
  KtModuleContextSet(KtIAllocPool* pool, int32_t id);
  KtModuleContextSet(const KtModuleContextSet& other);
  KtModuleContextSet& operator=(const KtModuleContextSet& other);
  virtual ~KtModuleContextSet();

  bool isEmpty() const { return m_kind == kEmpty; }
  Kind getKind() const { return m_kind; }
  uint32_t getCount() const { return m_count; }
  int32_t getId(uint32_t index) const { return m_ids[index]; }

  static bool intersects(const KtModuleContextSet& a, const KtModuleContextSet& b);
  // The common part of a and b; 12 (reported) leaves out empty.
  [[nodiscard]] static KtErrorCode intersection(const KtModuleContextSet& a, const KtModuleContextSet& b, KtModuleContextSet& out);
  // This set becomes its union with other; 12 (reported) leaves it unchanged.
  [[nodiscard]] KtErrorCode unite(const KtModuleContextSet& other);
  bool operator==(const KtModuleContextSet& other) const;

private:
  [[nodiscard]] KtErrorCode assignIds(KtIAllocPool* pool, const int32_t* ids, uint32_t count);
  void release();

  KtIAllocPool* m_pool = nullptr;
  int32_t* m_ids = nullptr;
  uint32_t m_count = 0;
  Kind m_kind = kEmpty;
};
