// Reference-counted bundle names in front of a bundle loader: a bundle loads when its name
// enters the set and unloads when its last reference leaves; the set follows the loader's
// requests so that its owner knows whether anything is still moving. Saved as chunk "brmg".
#pragma once

#include "base/containers/kt_hash_map.h"
#include "base/containers/kt_vector.h"
#include "base/core/kt_error.h"

#include <atomic>
#include <cstdint>

class KtArchiveReader;
class KtArchiveWriter;
class KtAsyncRequest;
class KtAsyncRequestList;
class KtIAllocPool;
class KtIBundleLoaderPort;

// A bundle name as the sets keep it: at most 1023 characters, longer names are cut.
struct KtBundleSetName {
  static constexpr uint32_t kCapacity = 1024;
  char text[kCapacity] = {};
};

class KtBundleSet {
public:
  static constexpr uint32_t kMaxNames = 65535;

  KtBundleSet(KtIAllocPool* pool, KtIBundleLoaderPort* loader);
  // Frees the maps and the requests it follows; unloads nothing.
  ~KtBundleSet();
  KtBundleSet(const KtBundleSet&) = delete;
  KtBundleSet& operator=(const KtBundleSet&) = delete;

  // A held name gains a reference; a new one is loaded. 12 (nothing changed) when out of room.
  [[nodiscard]] KtErrorCode load(const char* name);
  // 2 for a name not held; the last reference starts the unload.
  [[nodiscard]] KtErrorCode unload(const char* name);
  // As load for each name; the new ones start in one loader call whose requests go to requests
  // (may be null). The loader's failure, else 12 when a name found no room, else 0.
  [[nodiscard]] KtErrorCode loadBatch(const char* const* names, uint32_t count, KtAsyncRequestList* requests);
  // As unload for each name; the loader's failure, else 2 when a name was not held, else 0.
  [[nodiscard]] KtErrorCode unloadBatch(const char* const* names, uint32_t count, KtAsyncRequestList* requests);
  // Appends every held name; 12 when out cannot grow (what was appended stays).
  [[nodiscard]] KtErrorCode listNames(KtVector<KtBundleSetName>& out) const;
  // True when nothing is loaded by the set and no request is followed (a load started since
  // the last update counts as pending at once).
  bool isEmpty() const { return m_loadedCount == 0 && m_loading.isEmpty() && m_unloading.isEmpty(); }
  // Once per frame: counts the requests that ended and reports failed ones.
  void update();

  // Chunk "brmg": the count, then every held name.
  [[nodiscard]] KtErrorCode save(KtArchiveWriter& out) const;
  // Reads "brmg" and references its names as loadBatch does; each name read is appended to
  // names when given (the caller drops those references again later).
  [[nodiscard]] KtErrorCode restore(KtArchiveReader& in, KtVector<KtBundleSetName>* names,
                                    KtAsyncRequestList* requests);

  // Reads a saved "brmg" chunk without touching any set: its names go to out (may be null).
  [[nodiscard]] static KtErrorCode readSaved(KtArchiveReader& in, KtVector<KtBundleSetName>* out);
  // One saved name ("sstring"); 86 for a stored name of 1024 characters or more.
  [[nodiscard]] static KtErrorCode readSavedName(KtArchiveReader& in, KtBundleSetName& out);

  // References held on name (0 when not held); the cut name is looked up.
  uint32_t getReferenceCount(const char* name) const;
  uint32_t getNameCount() const { return m_references.count(); }
  KtIAllocPool* getPool() const { return m_pool; }
  uint32_t getLoadedCount() const { return m_loadedCount; }
  uint32_t getPendingLoads() const { return m_loading.count(); }
  uint32_t getPendingUnloads() const { return m_unloading.count(); }

private:
  struct Entry {
    KtBundleSetName name;
    std::atomic<uint32_t> references{1};
  };
  using Requests = KtVector<KtAsyncRequest*>;

  Entry* find(const char* name) const;
  [[nodiscard]] KtErrorCode addEntry(const char* name, Entry*& out);
  void removeEntry(Entry* entry);
  [[nodiscard]] KtErrorCode reserve(Requests& list, uint32_t more);
  [[nodiscard]] KtErrorCode referenceAll(const char* const* names, uint32_t count, KtAsyncRequestList* requests);
  // Records the requests appended to from at index start (one reference of its own each).
  void follow(Requests& into, Requests& from, uint32_t start);
  static bool pollList(Requests& list, const char* what, int32_t& succeeded);

  KtIAllocPool* m_pool;
  KtIBundleLoaderPort* m_loader;
  mutable KtHashMap<const char*, Entry*> m_references;
  uint32_t m_loadedCount = 0;
  Requests m_loading;
  Requests m_unloading;
};

// The names one owner asked a bundle set for, given back when it is cleared or destroyed.
class KtBundleRequestSet {
public:
  KtBundleRequestSet(KtIAllocPool* pool, KtBundleSet* target);
  ~KtBundleRequestSet();
  KtBundleRequestSet(const KtBundleRequestSet&) = delete;
  KtBundleRequestSet& operator=(const KtBundleRequestSet&) = delete;

  // 37 for a name already held; the target's failure is returned and nothing remembered.
  [[nodiscard]] KtErrorCode add(const char* name);
  // 2 for a name not held; the target's failure keeps the name.
  [[nodiscard]] KtErrorCode remove(const char* name);
  // Unloads every held name (results ignored) and forgets them.
  void clear();
  bool holds(const char* name) const;
  uint32_t count() const { return m_names.count(); }

private:
  KtIAllocPool* m_pool;
  KtBundleSet* m_target;
  mutable KtHashMap<const char*, KtBundleSetName*> m_names;
};
