// The object directory proper: interned name copies and the ordered map from id to object.
#pragma once

#include "base/core/memory/kt_pool_node_allocator.h"
#include "base/messaging/kt_directory_id.h"
#include "base/sync/kt_mutex.h"

#include <map>

class KtDirectoryObject;

// Name copies from the name pool, one per distinct text. Each copy counts the ids handed
// out for it, so an object that registered under a name in use keeps a live id.
class KtDirectoryNameTable {
public:
  KtDirectoryNameTable(KtIAllocPool* namePool, KtIAllocPool* nodePool);
  ~KtDirectoryNameTable();
  KtDirectoryNameTable(const KtDirectoryNameTable&) = delete;
  KtDirectoryNameTable& operator=(const KtDirectoryNameTable&) = delete;

  // The stored copy with one more use; null for a null name or (12 reported) no memory.
  const char* intern(const char* name);
  // The stored copy with the same text, or null.
  const char* lookup(const char* name) const;
  // One use less; the copy goes back to the name pool with its last use.
  void remove(const char* id);
  uint32_t count() const { return static_cast<uint32_t>(m_names.size()); }

private:
  struct TextLess {
    bool operator()(const char* a, const char* b) const { return KtDirectoryId::less(a, b); }
  };
  using Names = std::map<const char*, uint32_t, TextLess, KtPoolNodeAllocator<std::pair<const char* const, uint32_t>>>;

  KtIAllocPool* m_namePool;
  KtPoolNodeReserve m_reserve;
  Names m_names;
};

class KtObjectDirectoryStore {
public:
  KtObjectDirectoryStore(KtIAllocPool* nodePool, KtIAllocPool* namePool);
  virtual ~KtObjectDirectoryStore();
  KtObjectDirectoryStore(const KtObjectDirectoryStore&) = delete;
  KtObjectDirectoryStore& operator=(const KtObjectDirectoryStore&) = delete;

  // The object registered under the id's text, or null.
  virtual KtDirectoryObject* find(const KtDirectoryId* id);
  virtual KtDirectoryObject* findByName(const char* name);
  // Writes the id, then maps it to the object: 1 when inserted, 0 when the name already has an
  // object (kept) or (12 reported) memory ran out.
  virtual int registerObject(KtDirectoryId* outId, KtDirectoryObject* object, const char* name);
  // Erases the object's entry (when it holds one) and gives its id back.
  virtual void unregisterObject(KtDirectoryObject* object);

  uint32_t objectCount();
  uint32_t nameCount();

private:
  using Objects = std::map<KtDirectoryId, KtDirectoryObject*, std::less<KtDirectoryId>,
                           KtPoolNodeAllocator<std::pair<const KtDirectoryId, KtDirectoryObject*>>>;

  // Registration happens on several threads (queues made by modules and bundle loaders);
  // every operation takes this lock.
  KtMutex m_mutex;
  KtDirectoryNameTable m_names;
  KtIAllocPool* m_nodePool;
  KtPoolNodeReserve m_reserve;
  Objects m_objects;
};
