// The directory store and its name table.
#include "base/messaging/kt_object_directory_store.h"

#include "base/core/memory/kt_pool_new.h"
#include "base/messaging/kt_directory_object.h"

// The map's allocator is given the address of m_reserve, so the reserve has to stay in place as
// long as the map.
KtDirectoryNameTable::KtDirectoryNameTable(KtIAllocPool* namePool, KtIAllocPool* nodePool)
    : m_namePool(namePool), m_reserve{nodePool, nullptr}, m_names(TextLess(), Names::allocator_type(&m_reserve)) {}

KtDirectoryNameTable::~KtDirectoryNameTable() {
  // copy by copy: the name pool may be shared, so it is not reset wholesale
  for (auto& entry : m_names) ktPoolFree(m_namePool, const_cast<char*>(entry.first));
  // The keys now point at freed text; clear() drops the nodes without comparing keys.
  m_names.clear();
  m_reserve.drop();
}

// Gives one shared copy per text and counts its uses: interning "door" twice returns the same
// pointer with a count of 2. Each use needs its own remove().
const char* KtDirectoryNameTable::intern(const char* name) {
  if (!name) return nullptr;
  auto found = m_names.find(name);
  if (found != m_names.end()) {
    ++found->second;
    return found->first;
  }
  const uint32_t size = static_cast<uint32_t>(KtString::length(name) + 1);
  char* copy = static_cast<char*>(m_namePool->allocateAligned(size, 1));
  if (!copy) return KtError::setLast(KtErr::kNoMemory), nullptr;
  // The reserve is filled before emplace() needs a node, so a refusal is met while the copy can
  // still be given back.
  if (m_reserve.fill() != 0) {
    ktPoolFree(m_namePool, copy);
    return nullptr;
  }
  KtString::copyBounded(copy, name, size);
  m_names.emplace(copy, 1u);
  return copy;
}

const char* KtDirectoryNameTable::lookup(const char* name) const {
  if (!name) return nullptr;
  auto found = m_names.find(name);
  return found == m_names.end() ? nullptr : found->first;
}

// Gives back one use; the copy is freed when the count falls from 1 to 0. The id may be that very
// copy, so it must not be read afterwards.
void KtDirectoryNameTable::remove(const char* id) {
  if (!id) return;
  auto found = m_names.find(id);
  if (found == m_names.end() || --found->second > 0) return;
  char* copy = const_cast<char*>(found->first);
  m_names.erase(found);
  ktPoolFree(m_namePool, copy);
}

// The table takes its pools in the opposite order to the store: names first, then nodes.
KtObjectDirectoryStore::KtObjectDirectoryStore(KtIAllocPool* nodePool, KtIAllocPool* namePool)
    : m_names(namePool, nodePool), m_nodePool(nodePool), m_reserve{nodePool, nullptr},
      m_objects(std::less<KtDirectoryId>(), Objects::allocator_type(&m_reserve)) {}

KtObjectDirectoryStore::~KtObjectDirectoryStore() {
  m_objects.clear();
  m_reserve.drop();
}

KtDirectoryObject* KtObjectDirectoryStore::find(const KtDirectoryId* id) {
  if (!id) return nullptr;
  KtMutexLock lock(m_mutex);
  auto found = m_objects.find(*id);
  return found == m_objects.end() ? nullptr : found->second;
}

KtDirectoryObject* KtObjectDirectoryStore::findByName(const char* name) {
  KtMutexLock lock(m_mutex);
  // A lookup adds no use, so searching for a name never has to be undone. The find() call below
  // locks m_mutex again, which relies on KtMutex being re-entrant.
  const KtDirectoryId id{m_names.lookup(name)};
  if (!id.name) return nullptr;
  return find(&id);
}

// Answers 1 when the object is listed and 0 when it is not.
int KtObjectDirectoryStore::registerObject(KtDirectoryId* outId, KtDirectoryObject* object, const char* name) {
  KtMutexLock lock(m_mutex);
  outId->name = m_names.intern(name);
  if (name && !outId->name) return 0;  // no memory for the name (reported)
  // A second object named "door" is refused here with the name count at 2. Its unregistration then
  // leaves the first object's entry alone and brings the count back to 1.
  if (m_objects.count(*outId) != 0) return 0;
  // the id keeps its name use either way; unregistration gives it back
  if (m_reserve.fill() != 0) return 0;
  m_objects.emplace(*outId, object);
  return 1;
}

void KtObjectDirectoryStore::unregisterObject(KtDirectoryObject* object) {
  KtMutexLock lock(m_mutex);
  const KtDirectoryId id = object->getId();
  auto found = m_objects.find(id);
  // The entry is erased only if it belongs to this object, and before the name use goes back,
  // because its key points at the interned text.
  if (found != m_objects.end() && found->second == object) m_objects.erase(found);
  m_names.remove(id.name);
}

uint32_t KtObjectDirectoryStore::objectCount() {
  KtMutexLock lock(m_mutex);
  return static_cast<uint32_t>(m_objects.size());
}

uint32_t KtObjectDirectoryStore::nameCount() {
  KtMutexLock lock(m_mutex);
  return m_names.count();
}
