// The channel-name table: entries {text, count} under the name lock, with a hash index beside
// them so interning does not walk every entry.
#include "logic/animation/kt_anim_name.h"

#include "base/containers/kt_vector.h"
#include "base/core/memory/kt_ialloc_pool.h"
#include "base/core/memory/kt_memory_system.h"
#include "base/core/memory/kt_pool_new.h"
#include "base/sync/kt_mutex.h"
#include "base/text/kt_hash.h"

#include <atomic>
#include <cstring>

namespace {
// Null stands for the default pool. The release store in set pairs with the acquire load in get,
// so a thread that sees the pool also sees what was written to it before set.
std::atomic<KtIAllocPool*> g_allocator{nullptr};

// An entry's position is the index that names hold, so entries never change position while in use.
// A free entry has count 0 and null text and waits for intern to fill it again.
struct Entry {
  char* text;
  uint32_t count;
  uint32_t hash;
  int32_t next;  // next entry of the same bucket, -1 at the end
};

// The index: power-of-two buckets of entry chains; only entries with a count are linked.
struct Table {
  // The table keeps the pool it was made with, so its memory goes back there even if
  // KtAnimAllocator::set installs another pool later.
  explicit Table(KtIAllocPool* pool) : allocator(pool), entries(pool) {}
  KtIAllocPool* allocator;
  KtVector<Entry> entries;
  int32_t* buckets = nullptr;
  uint32_t bucketCount = 0;
  uint32_t live = 0;
  int32_t firstFree = -1;  // lowest index that may be free; a hint
};

// Guards g_table and all that it points to. The functions ending in Locked expect the caller to
// hold it already.
KtMutex g_nameLock;
Table* g_table = nullptr;

// The bucket count must be a power of two, because hash & (count - 1) picks the bucket. The new
// array is allocated before anything changes, so a failure leaves the old index usable.
KtErrorCode rehash(Table& t, uint32_t bucketCount) {
  auto* buckets = static_cast<int32_t*>(t.allocator->allocateAligned(bucketCount * sizeof(int32_t), 16));
  if (buckets == nullptr) return KtError::setLast(KtErr::kNoMemory);
  for (uint32_t i = 0; i < bucketCount; ++i) buckets[i] = -1;
  for (uint32_t i = 0; i < t.entries.count(); ++i) {
    Entry& e = t.entries[i];
    if (e.count == 0) continue;
    const uint32_t b = e.hash & (bucketCount - 1);
    e.next = buckets[b];
    buckets[b] = static_cast<int32_t>(i);
  }
  if (t.buckets != nullptr) ktPoolFree(t.allocator, t.buckets);
  t.buckets = buckets;
  t.bucketCount = bucketCount;
  return 0;
}

// An existing table counts as success and its capacity stays as it is, which lets intern call this
// every time.
KtErrorCode createLocked(uint32_t capacity) {
  if (g_table != nullptr) return 0;
  KtIAllocPool* pool = KtAnimAllocator::get();
  auto* table = ktPoolNew<Table>(pool, pool);
  if (table == nullptr) return KtError::setLast(KtErr::kNoMemory);
  // Doubles up to the capacity: 100 gives 128 buckets and 512 gives 512, with a ceiling of 1 <<
  // 20.
  uint32_t buckets = 16;
  while (buckets < capacity && buckets < (1u << 20)) buckets <<= 1;
  if (table->entries.setCapacity(capacity, KtVector<Entry>::kUnbounded) != 0 || rehash(*table, buckets) != 0) {
    ktPoolDelete(pool, table);
    return KtError::setLast(KtErr::kNoMemory);
  }
  g_table = table;
  return 0;
}

void destroyLocked() {
  Table* t = g_table;
  g_table = nullptr;
  for (Entry& e : t->entries)
    if (e.text != nullptr) ktPoolFree(t->allocator, e.text);
  if (t->buckets != nullptr) ktPoolFree(t->allocator, t->buckets);
  ktPoolDelete(t->allocator, t);
}
} // namespace

KtIAllocPool* KtAnimAllocator::get() {
  KtIAllocPool* pool = g_allocator.load(std::memory_order_acquire);
  return pool != nullptr ? pool : &KtMemorySystem::getDefault();
}

void KtAnimAllocator::set(KtIAllocPool* pool) { g_allocator.store(pool, std::memory_order_release); }

KtErrorCode KtAnimName::createTable(uint32_t capacity) {
  KtMutexLock lock(g_nameLock);
  return createLocked(capacity != 0 ? capacity : 1);
}

bool KtAnimName::hasTable() {
  KtMutexLock lock(g_nameLock);
  return g_table != nullptr;
}

uint32_t KtAnimName::getRefCount(int32_t index) {
  KtMutexLock lock(g_nameLock);
  if (g_table == nullptr || index < 0 || static_cast<uint32_t>(index) >= g_table->entries.count()) return 0;
  return g_table->entries[index].count;
}

// The returned index carries one reference that the caller must give back through release. Null
// text and every failure give -1, which addRef and release ignore.
int32_t KtAnimName::intern(const char* text) {
  if (text == nullptr) return -1;
  const uint32_t hash = KtHash::djb2(text);
  KtMutexLock lock(g_nameLock);
  if (createLocked(512) != 0) return -1;
  Table& t = *g_table;
  for (int32_t i = t.buckets[hash & (t.bucketCount - 1)]; i >= 0; i = t.entries[i].next) {
    Entry& e = t.entries[i];
    // Comparing hashes first keeps strcmp for entries that very likely match.
    if (e.hash == hash && std::strcmp(e.text, text) == 0) {
      ++e.count;
      return i;
    }
  }
  const size_t length = std::strlen(text);
  if (length >= 0xFFFF) return KtError::setLast(KtErr::kNoMemory), -1;
  auto* copy = static_cast<char*>(t.allocator->allocateAligned(static_cast<uint32_t>(length + 1), 4));
  if (copy == nullptr) return KtError::setLast(KtErr::kNoMemory), -1;
  std::memcpy(copy, text, length + 1);
  int32_t index = -1;
  // Every index below firstFree is in use, so the scan can start there. A hint of -1 starts at the
  // count, the loop does not run and an entry is appended. After 1 of entries 0 to 2 is released,
  // the next new name takes 1 and the hint moves to 2.
  for (uint32_t i = t.firstFree < 0 ? t.entries.count() : static_cast<uint32_t>(t.firstFree); i < t.entries.count(); ++i)
    if (t.entries[i].count == 0) {
      index = static_cast<int32_t>(i);
      break;
    }
  if (index < 0) {
    if (t.entries.append(Entry{nullptr, 0, 0, -1}) != 0) {
      ktPoolFree(t.allocator, copy);
      return -1;  // the vector reported 12
    }
    index = static_cast<int32_t>(t.entries.count() - 1);
  }
  t.firstFree = index + 1 < static_cast<int32_t>(t.entries.count()) ? index + 1 : -1;
  // keep chains short: at most one live entry per bucket on average
  if (t.live + 1 > t.bucketCount) (void)rehash(t, t.bucketCount * 2);  // a refused growth keeps the old index
  Entry& e = t.entries[index];
  // The bucket is worked out after any growth because the mask may have changed: hash 0x15 belongs
  // to bucket 5 of 16 but 21 of 32. The entry still had count 0 during rehash, so it was not
  // linked there and is linked just once here.
  e = Entry{copy, 1, hash, t.buckets[hash & (t.bucketCount - 1)]};
  t.buckets[hash & (t.bucketCount - 1)] = index;
  ++t.live;
  return index;
}

// The caller must already hold a reference to the index; this does not link a free entry back into
// the index.
void KtAnimName::addRef(int32_t index) {
  if (index < 0) return;
  KtMutexLock lock(g_nameLock);
  if (g_table != nullptr && static_cast<uint32_t>(index) < g_table->entries.count()) ++g_table->entries[index].count;
}

void KtAnimName::release(int32_t index) {
  if (index < 0) return;
  KtMutexLock lock(g_nameLock);
  if (g_table == nullptr || static_cast<uint32_t>(index) >= g_table->entries.count()) return;
  Table& t = *g_table;
  Entry& e = t.entries[index];
  if (e.count == 0 || --e.count != 0) return;
  // link points at the field that leads to the entry, either the bucket head or a neighbour's
  // next, so both cases unlink the same way. This must precede the reset of e, which clears its
  // hash and next.
  int32_t* link = &t.buckets[e.hash & (t.bucketCount - 1)];
  while (*link >= 0 && *link != index) link = &t.entries[*link].next;
  if (*link == index) *link = e.next;
  ktPoolFree(t.allocator, e.text);
  e = Entry{nullptr, 0, 0, -1};
  if (t.firstFree < 0 || index < t.firstFree) t.firstFree = index;
  // Must stay the last step, since t and e refer to freed memory once the table is destroyed.
  if (--t.live == 0) destroyLocked();  // the next intern makes it again
}

KtAnimName::KtAnimName(const char* text) : m_index(intern(text)) {}

KtAnimName::KtAnimName(const KtAnimName& other) : m_index(other.m_index) { addRef(m_index); }

KtAnimName& KtAnimName::operator=(const KtAnimName& other) {
  if (this == &other) return *this;
  // Adding before releasing keeps the count above zero when both names hold the same index.
  addRef(other.m_index);
  release(m_index);
  m_index = other.m_index;
  return *this;
}

KtAnimName& KtAnimName::operator=(KtAnimName&& other) noexcept {
  if (this == &other) return *this;
  release(m_index);
  m_index = other.m_index;
  // The reference moves over without a change of count; -1 keeps other from releasing it a second
  // time.
  other.m_index = -1;
  return *this;
}

// The lock is gone when the caller uses the pointer, so the text stays valid only while a
// reference is held. Growth of the entry vector does not move it, because each text has its own
// allocation.
const char* KtAnimName::text() const {
  if (m_index < 0) return nullptr;
  KtMutexLock lock(g_nameLock);
  if (g_table == nullptr || static_cast<uint32_t>(m_index) >= g_table->entries.count()) return nullptr;
  return g_table->entries[m_index].text;
}
