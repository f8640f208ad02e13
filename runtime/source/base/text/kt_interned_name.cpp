// The interned-name table: an open-addressed hash table of canonical copies in the default
// system pool. Lookups take no lock; adding a name takes the table's mutex.
#include "base/text/kt_interned_name.h"

#include "base/core/memory/kt_memory_system.h"
#include "base/core/memory/kt_pool_new.h"
#include "base/sync/kt_mutex.h"

#include <atomic>
#include <cstring>
#include <new>

namespace {

// 64-bit multiply-and-fold over 8-byte words: the name's length is known (strlen is far faster
// than a byte-at-a-time hash), so whole words are read and nothing past the terminator.
uint64_t hashInternedText(const char* text, size_t length) {
  constexpr uint64_t kMul = 0x9E3779B97F4A7C15ull;
  uint64_t h = length * kMul;
  size_t i = 0;
  for (; i + 8 <= length; i += 8) {
    uint64_t word;
    memcpy(&word, text + i, 8);
    h = (h ^ word) * kMul;
    h ^= h >> 29;
  }
  if (i < length) {
    // The last word ends at the terminator: it overlaps words already taken when the text is
    // longer than 8, and short texts are gathered byte by byte.
    uint64_t word = 0;
    if (length >= 8) {
      memcpy(&word, text + length - 8, 8);
    } else {
      for (size_t k = 0; k < length; ++k) word |= static_cast<uint64_t>(static_cast<uint8_t>(text[k])) << (8 * k);
    }
    h = (h ^ word) * kMul;
  }
  return h ^ (h >> 32);
}

// A slot's text is published last (release) and read first (acquire): a reader that sees it
// also sees its hash. Slots are never emptied, so a lookup ends at the first empty slot.
struct Slot {
  std::atomic<const char*> text{nullptr};
  uint64_t hash = 0;
};

// Tables only grow. A replaced table stays readable until the process ends: a lookup still
// probing it either finds its name there or falls back to the locked path.
struct Table {
  uint32_t mask = 0;
  Table* previous = nullptr;
  Slot* slots() { return reinterpret_cast<Slot*>(this + 1); }
};

class InternTable {
public:
  InternTable() : m_pool(KtMemorySystem::getDefault()) {}
  ~InternTable() {
    Table* current = m_table.load(std::memory_order_acquire);
    if (current) {
      for (uint32_t i = 0; i <= current->mask; ++i)
        if (const char* text = current->slots()[i].text.load(std::memory_order_relaxed))
          (void)m_pool.deallocate(const_cast<char*>(text));  // a block of this pool: only a foreign pointer is refused
    }
    for (Table* t = current; t;) {
      Table* previous = t->previous;
      (void)m_pool.deallocate(t);  // a block of this pool: only a foreign pointer is refused
      t = previous;
    }
  }

  const char* intern(const char* text) {
    const size_t length = strlen(text);
    const uint64_t hash = hashInternedText(text, length);
    if (const char* found = find(m_table.load(std::memory_order_acquire), text, length, hash)) return found;
    // several threads intern (static handles, module names): additions are serialised
    KtMutexLock lock(m_mutex);
    Table* table = m_table.load(std::memory_order_relaxed);
    if (const char* found = find(table, text, length, hash)) return found;
    if (!table || (m_count + 1) * 2 > table->mask + 1) {
      table = grow(table);
      if (!table) return nullptr;
    }
    auto* copy = static_cast<char*>(m_pool.allocateAligned(static_cast<uint32_t>(length + 1), 1));
    if (!copy) return nullptr;
    memcpy(copy, text, length + 1);
    place(table, copy, hash);
    ++m_count;
    return copy;
  }

  unsigned long count() {
    KtMutexLock lock(m_mutex);
    return m_count;
  }

private:
  static const char* find(Table* table, const char* text, size_t length, uint64_t hash) {
    if (!table) return nullptr;
    Slot* slots = table->slots();
    for (uint32_t i = static_cast<uint32_t>(hash) & table->mask;; i = (i + 1) & table->mask) {
      const char* candidate = slots[i].text.load(std::memory_order_acquire);
      if (!candidate) return nullptr;
      if (slots[i].hash == hash && memcmp(candidate, text, length + 1) == 0) return candidate;
    }
  }

  static void place(Table* table, const char* text, uint64_t hash) {
    Slot* slots = table->slots();
    uint32_t i = static_cast<uint32_t>(hash) & table->mask;
    while (slots[i].text.load(std::memory_order_relaxed)) i = (i + 1) & table->mask;
    slots[i].hash = hash;
    slots[i].text.store(text, std::memory_order_release);
  }

  // Twice the slots (1024 at first), every name moved over, then published. Null when the pool
  // is out of memory; the old table stays in use.
  Table* grow(Table* old) {
    const uint32_t slotCount = old ? (old->mask + 1) * 2 : 1024;
    void* memory = m_pool.allocateAligned(static_cast<uint32_t>(sizeof(Table) + slotCount * sizeof(Slot)), alignof(Table));
    if (!memory) return nullptr;
    Table* table = new (memory) Table();
    table->mask = slotCount - 1;
    table->previous = old;
    for (uint32_t i = 0; i < slotCount; ++i) new (table->slots() + i) Slot();
    if (old) {
      for (uint32_t i = 0; i <= old->mask; ++i)
        if (const char* text = old->slots()[i].text.load(std::memory_order_relaxed)) place(table, text, old->slots()[i].hash);
    }
    m_table.store(table, std::memory_order_release);
    return table;
  }

  KtMemorySystem& m_pool;
  KtMutex m_mutex;
  std::atomic<Table*> m_table{nullptr};
  unsigned long m_count = 0;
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
