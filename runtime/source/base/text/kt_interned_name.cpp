// The interned-name table: XOR-djb2 hash to canonical copies in the default system pool.
#include "base/text/kt_interned_name.h"

#include "base/core/memory/kt_memory_system.h"
#include "base/core/memory/kt_pool_new.h"
#include "base/sync/kt_mutex.h"
#include "base/text/kt_hash.h"

#include <cstring>
#include <map>

namespace {

class InternTable {
public:
  InternTable() : m_pool(KtMemorySystem::getDefault()) {}
  ~InternTable() {
    for (auto& entry : m_entries) ktPoolFree(&m_pool, const_cast<char*>(entry.second));
  }

  const char* intern(const char* text) {
    const int32_t hash = static_cast<int32_t>(KtHash::djb2Xor(text));
    // several threads intern (static handles, module names); the table is guarded
    KtMutexLock lock(m_mutex);
    auto range = m_entries.equal_range(hash);
    for (auto it = range.first; it != range.second; ++it)
      if (strcmp(it->second, text) == 0) return it->second;
    const size_t length = strlen(text);
    auto* copy = static_cast<char*>(m_pool.allocateAligned(static_cast<uint32_t>(length + 1), 1));
    if (!copy) return nullptr;
    memcpy(copy, text, length + 1);
    m_entries.emplace_hint(range.second, hash, copy);
    return copy;
  }

  unsigned long count() {
    KtMutexLock lock(m_mutex);
    return static_cast<unsigned long>(m_entries.size());
  }

private:
  KtMemorySystem& m_pool;
  KtMutex m_mutex;
  std::multimap<int32_t, const char*> m_entries;
};

InternTable& table() {
  static InternTable s_table;
  return s_table;
}

} // namespace

KtInternedName KtInternedName::intern(const char* text) {
  if (!text || !*text) return KtInternedName();
  return KtInternedName(table().intern(text));
}

unsigned long KtInternedName::internedCount() { return table().count(); }
