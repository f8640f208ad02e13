// The element-override table: records are never removed one by one, a later package naming the
// same element replaces its values.
#include "ui/kt_ui_element_override.h"

#include "base/core/kt_error.h"
#include "base/text/kt_hash.h"

#include <new>

// Keeps one pooled record per name hash, with the map holding only pointers to the records.
// Replacing an override writes into the existing record, so a pointer from findOverride stays good
// and shows the new values.
KtUIElementOverrideTable::KtUIElementOverrideTable(KtIAllocPool* pool)
    : m_pool(pool, uint32_t(sizeof(KtUIElementOverride) + 15) & ~15u, kPooledRecords, "UI overrides"),
      m_records(pool) {}

KtUIElementOverrideTable::~KtUIElementOverrideTable() {
  // The map does not own its records, so each is destroyed and returned to the pool before the
  // pointers are dropped.
  for (auto& pair : m_records) {
    pair.value->~KtUIElementOverride();
    (void)m_pool.deallocate(pair.value);
  }
  m_records.clear();
}

uint32_t KtUIElementOverrideTable::hashName(const char* name) { return KtHash::djb2(name); }

uint32_t KtUIElementOverrideTable::setOverride(const char* name, const KtUIElementOverride& description) {
  const uint32_t hash = hashName(name);
  if (KtUIElementOverride** found = m_records.find(hash)) {
    **found = description;
    (*found)->nameHash = hash;
    // The hash is returned on every path, even when memory ran out; only findOverride tells
    // whether a record exists.
    return hash;
  }
  void* block = m_pool.allocateAligned(uint32_t(sizeof(KtUIElementOverride) + 15) & ~15u, 16);
  if (block == nullptr) {
    (void)KT_FAIL(KtErr::kNoMemory, "UI: no room for the override of %.64s", name);
    return hash;
  }
  auto* record = new (block) KtUIElementOverride(description);
  record->nameHash = hash;
  if (m_records.insert(hash, record) != 0) {
    // An unlisted record could never be found again, so it is given back at once.
    record->~KtUIElementOverride();
    (void)m_pool.deallocate(record);
    (void)KT_FAIL(KtErr::kNoMemory, "UI: no room to list the override of %.64s", name);
  }
  return hash;
}

KtUIElementOverride* KtUIElementOverrideTable::findOverride(uint32_t nameHash) {
  KtUIElementOverride** found = m_records.find(nameHash);
  return found != nullptr ? *found : nullptr;
}
