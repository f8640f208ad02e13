// Bundle sets: reference counts per name, the loader's requests followed until they end, and
// the saved form "brmg".
#include "world/loading/kt_bundle_set.h"

#include "base/core/kt_log.h"
#include "base/core/kt_string.h"
#include "base/core/kt_string_ref.h"
#include "base/core/memory/kt_pool_new.h"
#include "base/value/kt_value.h"
#include "base/value/kt_value_type.h"
#include "storage/archive/kt_archive_reader.h"
#include "storage/archive/kt_archive_writer.h"
#include "storage/bundle/kt_async_request.h"
#include "world/loading/kt_async_request_list.h"
#include "world/loading/kt_bundle_loader_port.h"

namespace {
// Counts the references to each bundle name and asks the loader only when a name gains its first
// reference or loses its last. The requests that come back wait in m_loading or m_unloading, one
// reference each, until update() finds them ended, so the loaded count moves only when update()
// runs. Saving writes the names without their counts, and restoring sends the names through the
// same path as a batch load. KtBundleRequestSet sits on top and takes one reference in its target
// for each distinct name it keeps.
constexpr uint32_t kBrmg = ktArchiveTag("brmg");

// The name as the set keys it: cut to 1023 characters.
void cut(KtBundleSetName& out, const char* name) {
  // A null name becomes the empty name. Both sets cut before they look up or insert, so an
  // overlong name finds the entry made from it, and two names that differ only past the cut share
  // one entry.
  KtString::copyBounded(out.text, name != nullptr ? name : "", KtBundleSetName::kCapacity);
}

} // namespace

KtBundleSet::KtBundleSet(KtIAllocPool* pool, KtIBundleLoaderPort* loader)
    : m_pool(pool), m_loader(loader), m_references(pool), m_loading(pool), m_unloading(pool) {
  m_references.setMaxCount(kMaxNames);
}

// Names still held are not unloaded: the entries are freed and the set's references to its
// requests dropped without a call to the loader.
KtBundleSet::~KtBundleSet() {
  for (auto& pair : m_references) ktPoolDelete(m_pool, pair.value);
  m_references.clear();
  for (KtAsyncRequest* request : m_loading) request->release();
  for (KtAsyncRequest* request : m_unloading) request->release();
}

KtBundleSet::Entry* KtBundleSet::find(const char* name) const {
  KtBundleSetName key;
  cut(key, name);
  Entry** found = m_references.find(key.text);
  return found != nullptr ? *found : nullptr;
}

uint32_t KtBundleSet::getReferenceCount(const char* name) const {
  const Entry* entry = find(name);
  return entry != nullptr ? entry->references.load(std::memory_order_relaxed) : 0;
}

// The key is taken from the entry's own cut copy, not from the caller's string. On failure out is
// null and no entry remains.
KtErrorCode KtBundleSet::addEntry(const char* name, Entry*& out) {
  out = ktPoolNew<Entry>(m_pool);
  KT_FAIL_IF(out == nullptr, KtErr::kNoMemory, "bundles: no room to hold %.64s", name);
  cut(out->name, name);
  if (KtErrorCode code = m_references.insert(out->name.text, out)) {
    ktPoolDelete(m_pool, out);
    out = nullptr;
    return KT_FAIL(code, "bundles: no room to hold %.64s", name);
  }
  return 0;
}

// Erasing comes before deleting because the key passed to erase lies inside the entry. Pointers to
// its name end here too.
void KtBundleSet::removeEntry(Entry* entry) {
  (void)m_references.erase(entry->name.text);  // the entry is known to be there
  ktPoolDelete(m_pool, entry);
}

// Makes room for more requests, growing by half when that exceeds the need. With 10 held and a
// capacity of 10, asking for 1 gives 15; with 1 held and a capacity of 1, half adds nothing and
// the need of 2 is used.
KtErrorCode KtBundleSet::reserve(Requests& list, uint32_t more) {
  const uint32_t want = list.count() + more;
  if (want <= list.capacity()) return 0;
  const uint32_t grown = list.count() + list.count() / 2;
  return list.setCapacity(grown > want ? grown : want, Requests::kUnbounded);
}

// Gives the set its own reference to each request from index start on. Requests before start were
// in the list before this call, and following them again would poll and count them twice.
void KtBundleSet::follow(Requests& into, Requests& from, uint32_t start) {
  for (uint32_t i = start; i < from.count(); ++i) {
    from[i]->addRef();
    // the room was reserved before the loader was asked; a refusal only loses the count
    if (into.append(from[i]) != 0) from[i]->release();
  }
}

KtErrorCode KtBundleSet::load(const char* name) {
  if (Entry* entry = find(name)) {
    entry->references.fetch_add(1, std::memory_order_relaxed);
    return 0;
  }
  // Room first, so that a refusal leaves the set as it was.
  if (KtErrorCode code = reserve(m_loading, 1)) return KT_FAIL(code, "bundles: no room to follow %.64s", name);
  Entry* entry = nullptr;
  if (KtErrorCode code = addEntry(name, entry)) return code;
  // The entry exists before the loader is asked, so the loader gets the cut name that a later
  // unload will also use.
  KtAsyncRequest* request = nullptr;
  const KtErrorCode code = m_loader != nullptr ? m_loader->loadBundle(request, entry->name.text) : KtErr::kMissingObject;
  // The request decides whether the load started, not the code. A null request with code 0 is
  // still reported, as kFailed, and the new entry is taken back.
  if (request == nullptr) {
    removeEntry(entry);
    return KT_FAIL(code != 0 ? code : KtErr::kFailed, "bundles: load of %.64s not started", name);
  }
  (void)m_loading.append(request);  // reserved above: takes over the loader's reference
  return 0;
}

KtErrorCode KtBundleSet::unload(const char* name) {
  Entry* entry = find(name);
  KT_FAIL_IF(entry == nullptr, KtErr::kNotFound, "bundles: %.64s is not held", name);
  // Above one reference only the count changes and the loader hears nothing.
  if (entry->references.load(std::memory_order_relaxed) > 1) {
    entry->references.fetch_sub(1, std::memory_order_relaxed);
    return 0;
  }
  if (KtErrorCode code = reserve(m_unloading, 1)) return KT_FAIL(code, "bundles: no room to follow %.64s", name);
  // Removing the entry frees its name, so the loader is given this copy. The name is no longer
  // held from here on, whether or not a request comes back.
  KtBundleSetName kept = entry->name;
  removeEntry(entry);
  KtAsyncRequest* request = nullptr;
  const KtErrorCode code = m_loader != nullptr ? m_loader->unloadBundle(request, kept.text) : KtErr::kMissingObject;
  if (request == nullptr) return KT_FAIL(code != 0 ? code : KtErr::kFailed, "bundles: unload of %.64s not started", name);
  (void)m_unloading.append(request);  // reserved above
  return 0;
}

// Takes one reference per listed name and loads just the names that were not held. A name listed
// twice is added the first time and only counted the second, so the loader sees it once.
KtErrorCode KtBundleSet::referenceAll(const char* const* names, uint32_t count, KtAsyncRequestList* requests) {
  KtVector<const char*> fresh(m_pool);
  KtVector<Entry*> added(m_pool);
  // Room for every request and name first: a refusal changes nothing.
  if (KtErrorCode code = reserve(m_loading, count)) return KT_FAIL(code, "bundles: no room for %u loads", count);
  if (count > 0 && (fresh.setCapacity(count, count) != 0 || added.setCapacity(count, count) != 0))
    return KT_FAIL(KtErr::kNoMemory, "bundles: no room for %u loads", count);
  KtErrorCode result = 0;
  for (uint32_t i = 0; i < count; ++i) {
    if (Entry* entry = find(names[i])) {
      entry->references.fetch_add(1, std::memory_order_relaxed);
      continue;
    }
    Entry* entry = nullptr;
    if (KtErrorCode code = addEntry(names[i], entry)) {
      // A name that gets no entry is skipped and its code kept, while the other names still go to
      // the loader.
      result = code;
      continue;
    }
    (void)fresh.append(entry->name.text);  // reserved to count
    (void)added.append(entry);
  }
  if (fresh.isEmpty()) return result;
  KtVector<KtAsyncRequest*> local(m_pool);
  local.removeMaximum();
  // The loader appends to the caller's list if there is one, else to a local list that lives only
  // for this call.
  Requests& out = requests != nullptr ? requests->requests() : local;
  // Marks where this call's requests begin, for following them and for telling whether anything
  // started.
  const uint32_t start = out.count();
  const KtErrorCode code = m_loader != nullptr ? m_loader->loadBundles(fresh.begin(), fresh.count(), out) : KtErr::kMissingObject;
  follow(m_loading, out, start);
  // follow() took a reference of its own, so the one received from the loader is given back here.
  // With a caller's list, local is empty and the caller keeps those references.
  for (KtAsyncRequest* request : local) request->release();
  if (out.count() == start) {
    // Nothing started: the new names were never loading, so they are not held either.
    for (Entry* entry : added) removeEntry(entry);
  }
  // A loader failure takes precedence over a code kept from the loop above. Names stay held if at
  // least one request was added, even when this returns an error.
  if (code != 0) return KT_FAIL(code, "bundles: loads of %u bundles failed to start", fresh.count());
  return result;
}

KtErrorCode KtBundleSet::loadBatch(const char* const* names, uint32_t count, KtAsyncRequestList* requests) {
  return referenceAll(names, count, requests);
}

// Drops one reference per listed name and unloads those that reach zero. Names that are not held
// set the result to kNotFound but do not stop the rest.
KtErrorCode KtBundleSet::unloadBatch(const char* const* names, uint32_t count, KtAsyncRequestList* requests) {
  KtVector<KtBundleSetName> gone(m_pool);
  KtVector<const char*> pointers(m_pool);
  if (KtErrorCode code = reserve(m_unloading, count)) return KT_FAIL(code, "bundles: no room for %u unloads", count);
  if (count > 0 && (gone.setCapacity(count, count) != 0 || pointers.setCapacity(count, count) != 0))
    return KT_FAIL(KtErr::kNoMemory, "bundles: no room for %u unloads", count);
  KtErrorCode result = 0;
  for (uint32_t i = 0; i < count; ++i) {
    Entry* entry = find(names[i]);
    if (entry == nullptr) {
      result = KT_FAIL(KtErr::kNotFound, "bundles: %.64s is not held", names[i]);
      continue;
    }
    // fetch_sub returns the count before the subtraction: from 3 it leaves 2 and the name stays,
    // from 1 it leaves 0 and the name goes to the unload list.
    if (entry->references.fetch_sub(1, std::memory_order_relaxed) > 1) continue;
    (void)gone.append(entry->name);  // reserved to count
    removeEntry(entry);
  }
  // The pointers refer to the copies in gone, since the entries are deleted by now. That list must
  // not change until the loader call returns.
  for (const KtBundleSetName& name : gone) (void)pointers.append(name.text);
  if (pointers.isEmpty()) return result;
  KtVector<KtAsyncRequest*> local(m_pool);
  local.removeMaximum();
  Requests& out = requests != nullptr ? requests->requests() : local;
  const uint32_t start = out.count();
  const KtErrorCode code =
      m_loader != nullptr ? m_loader->unloadBundles(pointers.begin(), pointers.count(), out) : KtErr::kMissingObject;
  follow(m_unloading, out, start);
  for (KtAsyncRequest* request : local) request->release();
  if (code != 0) return KT_FAIL(code, "bundles: unloads of %u bundles failed to start", pointers.count());
  return result;
}

// Appends to what out already holds. On failure the names added so far stay in it.
KtErrorCode KtBundleSet::listNames(KtVector<KtBundleSetName>& out) const {
  for (auto& pair : m_references)
    if (KtErrorCode code = out.append(pair.value->name)) return KT_FAIL(code, "bundles: no room to list the names");
  return 0;
}

// Releases and removes each request that has ended, whether it succeeded or failed. Failures are
// logged and only successes are counted.
bool KtBundleSet::pollList(Requests& list, const char* what, int32_t& succeeded) {
  bool changed = false;
  for (uint32_t i = 0; i < list.count();) {
    KtAsyncRequest* request = list[i];
    const KtErrorCode code = request->getStatus();
    if (code == KtErr::kPending) {
      ++i;
      continue;
    }
    if (code != 0)
      KtLog::warning("ENGINE", "bundles: a bundle %s failed (code %d: %s)\n", what, code, KtError::text(code));
    else
      ++succeeded;
    request->release();
    // The index stays put, because removal brings a request not yet looked at into this place.
    list.remove(i);
    changed = true;
  }
  return changed;
}

void KtBundleSet::update() {
  int32_t loaded = 0, unloaded = 0;
  (void)pollList(m_loading, "load", loaded);
  (void)pollList(m_unloading, "unload", unloaded);
  // Loads are added before unloads are taken off, so a bundle whose two requests end in one update
  // cancels out. With 2 loaded, 1 new load and 4 unloads the count goes to 3 and then stops at 0
  // instead of wrapping.
  m_loadedCount += static_cast<uint32_t>(loaded);
  // An unload of a bundle whose load failed was never counted in.
  m_loadedCount = m_loadedCount > static_cast<uint32_t>(unloaded) ? m_loadedCount - static_cast<uint32_t>(unloaded) : 0;
}

// Writes the number of names and then each name. Reference counts are left out, so a name held
// five times is saved once.
KtErrorCode KtBundleSet::save(KtArchiveWriter& out) const {
  KtErrorCode begun = out.beginChunk(kBrmg);
  uint32_t count = m_references.count();
  KtValueRef countValue(KtValueType::named("uint32"), &count);
  KtErrorCode counted = begun == 0 ? out.writeValue(countValue) : begun;
  KtErrorCode named = 0;
  if (begun == 0 && counted == 0) {
    for (auto& pair : m_references) {
      KtStringRef text(pair.value->name.text, KtBundleSetName::kCapacity);
      KtValueRef value(KtValueType::named("sstring"), &text);
      if ((named = out.writeValue(value)) != 0) break;
    }
  }
  // The chunk is ended even after a failed write. Its code is reported first, then that of the
  // names, the count and the beginning.
  KtErrorCode result = out.endChunk(kBrmg);
  if (result == 0) result = named;
  if (result == 0) result = counted;
  if (result == 0) result = begun;
  if (result != 0) return KT_FAIL(result, "bundles: the set was not saved");
  return 0;
}

KtErrorCode KtBundleSet::readSavedName(KtArchiveReader& in, KtBundleSetName& out) {
  // One character more than a name may take, so that a name of exactly kCapacity characters shows
  // up as too long and is refused rather than cut silently.
  char buffer[KtBundleSetName::kCapacity + 1] = {};
  KtStringRef text(buffer, sizeof(buffer));
  KtValueRef value(KtValueType::named("sstring"), &text);
  if (KtErrorCode code = in.readValue(value)) return code;
  KT_FAIL_IF(KtString::length(buffer) >= KtBundleSetName::kCapacity, KtErr::kMalformed,
             "bundles: a saved name longer than %u characters", KtBundleSetName::kCapacity - 1);
  KtString::copyBounded(out.text, buffer, KtBundleSetName::kCapacity);
  return 0;
}

// With a null out the names are still read and checked, then dropped. On failure, names read
// before the bad one remain in out.
KtErrorCode KtBundleSet::readSaved(KtArchiveReader& in, KtVector<KtBundleSetName>* out) {
  if (KtErrorCode code = in.beginChunk(kBrmg)) return KT_FAIL(code, "bundles: no \"brmg\" chunk");
  uint32_t count = 0;
  KtValueRef countValue(KtValueType::named("uint32"), &count);
  KtErrorCode result = in.readValue(countValue);
  // The count comes from outside: names are read one by one, never sized from it.
  for (uint32_t i = 0; result == 0 && i < count; ++i) {
    KtBundleSetName name;
    result = readSavedName(in, name);
    if (result == 0 && out != nullptr) result = out->append(name);
  }
  if (result == 0) result = in.endChunk(kBrmg);
  if (result != 0) return KT_FAIL(result, "bundles: the saved set is unreadable");
  return 0;
}

// The whole saved set is read before any name is referenced, so an unreadable archive leaves this
// set unchanged. Names already held gain one more reference.
KtErrorCode KtBundleSet::restore(KtArchiveReader& in, KtVector<KtBundleSetName>* names, KtAsyncRequestList* requests) {
  KtVector<KtBundleSetName> read(m_pool);
  read.removeMaximum();
  if (KtErrorCode code = readSaved(in, &read)) return code;
  if (names != nullptr) {
    // Remembers the caller's own names, so that a failed append takes back only what was added
    // here.
    const uint32_t before = names->count();
    for (const KtBundleSetName& name : read) {
      if (KtErrorCode code = names->append(name)) {
        while (names->count() > before) names->remove(names->count() - 1);
        return KT_FAIL(code, "bundles: no room for the restored names");
      }
    }
  }
  // These point into read, which must neither grow nor go away before referenceAll() returns.
  KtVector<const char*> pointers(m_pool);
  if (!read.isEmpty() && pointers.setCapacity(read.count(), read.count()) != 0)
    return KT_FAIL(KtErr::kNoMemory, "bundles: no room for the restored names");
  for (const KtBundleSetName& name : read) (void)pointers.append(name.text);  // reserved
  return referenceAll(pointers.begin(), pointers.count(), requests);
}

KtBundleRequestSet::KtBundleRequestSet(KtIAllocPool* pool, KtBundleSet* target)
    : m_pool(pool), m_target(target), m_names(pool) {
  m_names.setMaxCount(KtBundleSet::kMaxNames);
}

// Clearing calls the target, so a target that is set has to outlive this object.
KtBundleRequestSet::~KtBundleRequestSet() { clear(); }

bool KtBundleRequestSet::holds(const char* name) const {
  KtBundleSetName key;
  cut(key, name);
  return m_names.find(key.text) != nullptr;
}

// A second add of the same name is refused with kAlreadyStarted, which keeps this set to one
// reference per name. If the target refuses the load, the name is forgotten again.
KtErrorCode KtBundleRequestSet::add(const char* name) {
  KT_FAIL_IF(holds(name), KtErr::kAlreadyStarted, "bundles: %.64s is already requested", name);
  auto* kept = ktPoolNew<KtBundleSetName>(m_pool);
  KT_FAIL_IF(kept == nullptr, KtErr::kNoMemory, "bundles: no room to request %.64s", name);
  cut(*kept, name);
  KtErrorCode code = m_names.insert(kept->text, kept);
  if (code == 0) code = m_target->load(name);
  if (code != 0) {
    (void)m_names.erase(kept->text);
    ktPoolDelete(m_pool, kept);
    return KtError::setLast(code);
  }
  return 0;
}

// The target is asked first, and the name is dropped here only once it has answered 0.
KtErrorCode KtBundleRequestSet::remove(const char* name) {
  KtBundleSetName key;
  cut(key, name);
  KtBundleSetName** found = m_names.find(key.text);
  KT_FAIL_IF(found == nullptr, KtErr::kNotFound, "bundles: %.64s is not requested", name);
  if (KtErrorCode code = m_target->unload(key.text)) return code;
  KtBundleSetName* kept = *found;
  (void)m_names.erase(kept->text);
  ktPoolDelete(m_pool, kept);
  return 0;
}

void KtBundleRequestSet::clear() {
  for (auto& pair : m_names) {
    // clearing gives every reference back whatever the target answers
    if (m_target != nullptr) (void)m_target->unload(pair.value->text);
    // The map holds plain pointers, so each name is deleted by hand before the map is emptied.
    ktPoolDelete(m_pool, pair.value);
  }
  m_names.clear();
}
