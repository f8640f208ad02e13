// The world-object store: lists of active, pending and archived records and their life.
#include "world/kt_world_object_store.h"

#include "base/core/kt_log.h"
#include "base/core/kt_string.h"
#include "base/core/memory/kt_ialloc_pool.h"
#include "base/core/memory/kt_pool_new.h"
#include "base/io/kt_memory_read_stream.h"
#include "base/io/kt_memory_write_stream.h"
#include "base/value/kt_value.h"
#include "base/value/kt_value_type.h"
#include "storage/archive/kt_archive_reader.h"
#include "storage/archive/kt_archive_writer.h"
#include "world/kt_game_component.h"
#include "world/kt_game_object_definitions.h"

#include <cstring>

namespace {
// Keeps world objects as records that sit in an active, pending or archived list, with the
// record's flags naming which. A new object goes through create to pending or active. Archiving
// packs its components into a blob and destroys the instance; reviving builds a new instance and
// restores the blob into it. The same chunk format serves both blobs and whole-store saves. A load
// runs in order: resetForLoad empties the store and holds new objects back as pending, the world's
// objects are created again, then load matches saved entries to pending records by id and returns
// the store to normal mode.
constexpr uint32_t kWobj = ktArchiveTag("wobj");
// The tags nest in a save: wobs encloses everything, with arch first and woin second, and both
// hold entries made of an id followed by one wobj chunk. A blob in memory is a single wobj chunk
// with nothing around it.
constexpr uint32_t kWobs = ktArchiveTag("wobs");
constexpr uint32_t kArch = ktArchiveTag("arch");
constexpr uint32_t kWoin = ktArchiveTag("woin");
// Archived state past the usual buffer is kept whole in a larger one, up to this bound.
constexpr uint32_t kLargestArchive = 1u << 20;

// The value goes through the archive's typed writer, so readU32 must name the same type to get it
// back. The reference points at the by-value parameter, which lives until the call returns.
KtErrorCode writeU32(KtArchiveWriter& out, uint32_t value) {
  KtValueRef ref(KtValueType::named("uint32"), &value);
  return out.writeValue(ref);
}

KtErrorCode readU32(KtArchiveReader& in, uint32_t& value) {
  KtValueRef ref(KtValueType::named("uint32"), &value);
  return in.readValue(ref);
}

KtErrorCode writeId(KtArchiveWriter& out, KtWorldObjectId id) {
  KtValueRef ref(KtValueType::named("worldobjectid"), id.bytes);
  return out.writeValue(ref);
}

KtErrorCode readId(KtArchiveReader& in, KtWorldObjectId& id) {
  KtValueRef ref(KtValueType::named("worldobjectid"), id.bytes);
  return in.readValue(ref);
}

} // namespace

// The trailing argument is ignored and the root is always asked with 0. Archived records have no
// root, so they answer kNotFound.
KtErrorCode KtWorldObjectRecord::publishProperties(KtPropertyStore& store, KtPropertyPath path, uint32_t) {
  if (root == nullptr || (flags & kArchived) != 0) return KtError::setLast(KtErr::kNotFound);
  return root->publishProperties(store, path, 0);
}

// Never returns null: a record without a definition, which includes archived ones, gives an empty
// string. Registration and unregistration both use this name, so the definition and the archived
// flag must not change between the two.
const char* KtWorldObjectRecord::getName() const {
  return (flags & kArchived) == 0 && definition != nullptr && definition->name != nullptr ? definition->name : "";
}

KtWorldObjectStore::KtWorldObjectStore(KtIAllocPool* allocator, KtGameObjectDefinitions* definitions,
                                       KtPropertyStore* propertyStore)
    : m_allocator(allocator), m_definitions(definitions), m_propertyStore(propertyStore), m_active(allocator),
      m_pending(allocator), m_archived(allocator) {}

// destructor: nobody is left to hear the code
KtWorldObjectStore::~KtWorldObjectStore() { (void)destroyAll(); }

// Grows a full list by half, but by at least one so that an empty or tiny list still grows:
// capacities run 0, 1, 2, 3, 4, 6, 9, 13. On failure the record is not in the list and the caller
// decides where it goes.
KtErrorCode KtWorldObjectStore::append(List& list, KtWorldObjectRecord* record) {
  if (list.count() == list.capacity()) {
    const uint32_t grown = list.count() + (list.count() / 2 > 0 ? list.count() / 2 : 1);
    if (KtErrorCode code = list.setCapacity(grown, List::kUnbounded)) return code;
  }
  return list.append(record);
}

// Takes out the first match only and leaves the record itself alone. A record that is not in the
// list gives kNotFound, which callers use to notice flags and list disagreeing.
KtErrorCode KtWorldObjectStore::removeFrom(List& list, KtWorldObjectRecord* record) {
  for (uint32_t i = 0; i < list.count(); ++i) {
    if (list[i] != record) continue;
    list.remove(i);
    return 0;
  }
  return KtError::setLast(KtErr::kNotFound);
}

// Final step for a record. It frees the blob but does not touch the component instance, so the
// root must be destroyed before this call. The lists are walked from the back so that a removal
// does not shift an entry that is still to be checked.
void KtWorldObjectStore::freeRecord(KtWorldObjectRecord* record) {
  // A record found outside the list its flags name must still leave no list pointing at it.
  for (List* list : {&m_active, &m_pending, &m_archived})
    for (uint32_t i = list->count(); i > 0; --i)
      if ((*list)[i - 1] == record) list->remove(i - 1);
  if ((record->flags & KtWorldObjectRecord::kArchived) != 0 && record->blob != nullptr)
    (void)m_allocator->deallocate(record->blob);  // tear-down: nothing is left to report to
  ktPoolDelete(m_allocator, record);
}

// Registers the name, activates the root and moves nothing: the caller appends to the list.
KtErrorCode KtWorldObjectStore::activateRecord(KtWorldObjectRecord* record) {
  // The property store is optional. Registration comes first, so a refused name returns before
  // anything else has changed.
  if (m_propertyStore != nullptr)
    if (KtErrorCode code = m_propertyStore->registerObject(record, record->getName())) return code;
  if (KtErrorCode code = record->root->activate()) {
    (void)record->root->deactivate();  // undo what the children managed; the activation's code stands
    if (m_propertyStore != nullptr) (void)m_propertyStore->unregisterObject(record->getName());
    return code;
  }
  // The flag is set before the append because the undo below goes through deactivateRecord, which
  // clears it again. The append happens here, so a caller must already have taken the record out
  // of any other list and must not add it to the active one itself.
  record->flags |= KtWorldObjectRecord::kActive;
  if (KtErrorCode code = append(m_active, record)) {
    // the append failure is what the caller gets; undoing it is best-effort
    (void)deactivateRecord(record);
    return code;
  }
  return 0;
}

// Every step runs even if an earlier one failed, so the record always ends up without kActive. The
// lists are not touched: the caller moves the record, and until it does the flags and the list
// disagree.
KtErrorCode KtWorldObjectStore::deactivateRecord(KtWorldObjectRecord* record) {
  KtErrorCode result = record->root->deactivate();
  if (m_propertyStore != nullptr) KtError::keepFailure(result, m_propertyStore->unregisterObject(record->getName()));
  record->flags &= ~KtWorldObjectRecord::kActive;
  return result;
}

// Builds the instance, wraps it in a record and puts it in one list. The out pointer is null on
// every failure. The record keeps the address of def rather than a copy, so def has to stay alive
// for as long as the record refers to it.
KtErrorCode KtWorldObjectStore::create(const KtWorldObjectId& id, KtComponentInitContext& def,
                                       KtWorldObjectRecord*& out, uint32_t deferred) {
  out = nullptr;
  KT_FAIL_IF(deferred > 1, KtErr::kMissingObject, "world objects: deferral %u", deferred);
  KtGameComponentHierarchy* root = nullptr;
  if (KtErrorCode code = m_definitions->createInstance(def, root)) return code;
  auto* record = ktPoolNew<KtWorldObjectRecord>(m_allocator);
  if (record == nullptr) {
    // the no-memory failure is what the caller gets; the instance just goes
    (void)m_definitions->destroyInstance(root);
    return KT_FAIL(KtErr::kNoMemory, "world objects: no room for %s", def.name != nullptr ? def.name : "?");
  }
  record->id = id;
  // The two low bits carry over unchanged and bit 4 is translated to kNetwork. Definition flags of
  // 5 give 1 from the low bits plus kNetwork. Neither kActive nor kArchived is set on purpose
  // here; activation sets kActive later.
  record->flags = (def.flags & 3u) | ((def.flags & 4u) != 0 ? KtWorldObjectRecord::kNetwork : 0u);
  record->definition = &def;
  record->root = root;
  // The hierarchy points at the id inside the record, so the record must stay at its address while
  // the root exists.
  root->ownerId = &record->id;
  KtErrorCode code = 0;
  // While a load is being prepared each object waits as pending, whatever the caller asked for,
  // because loadArchived and loadLive look for their targets only in the pending list.
  if (m_mode == kModeLoading || deferred == 1) code = append(m_pending, record);
  else code = activateRecord(record);
  if (code != 0) {
    // the failure above is what the caller gets; the instance just goes
    (void)m_definitions->destroyInstance(root);
    freeRecord(record);
    // The code is set as the last error again because the clean-up calls in between may have
    // recorded their own.
    return KtError::setLast(code);
  }
  out = record;
  return 0;
}

// The record is freed whatever the result, so the caller's pointer is dead afterwards even when a
// failure code comes back. The flags choose the list to leave; an archived record has no instance,
// so only its list entry and blob go.
KtErrorCode KtWorldObjectStore::destroy(KtWorldObjectRecord* record) {
  KtErrorCode result = 0;
  if ((record->flags & KtWorldObjectRecord::kArchived) != 0) {
    KtError::keepFailure(result, removeFrom(m_archived, record));
  } else {
    // Deactivation comes before the instance is destroyed, since it needs both the root and the
    // name held by the definition.
    if ((record->flags & KtWorldObjectRecord::kActive) != 0) {
      KtError::keepFailure(result, deactivateRecord(record));
      KtError::keepFailure(result, removeFrom(m_active, record));
    } else {
      KtError::keepFailure(result, removeFrom(m_pending, record));
    }
    if (m_definitions->destroyInstance(record->root) != 0) result = KtError::setLast(KtErr::kMissingObject);
  }
  freeRecord(record);
  return result;
}

// Writes one wobj chunk: the flags, then either the blob or the components' own data. The flags
// come first because readState and skipState use kArchived to tell which of the two follows. The
// closing tag is attempted even after a failure.
KtErrorCode KtWorldObjectStore::writeState(KtWorldObjectRecord* record, KtArchiveWriter& out) {
  KtErrorCode result = out.beginChunk(kWobj);
  KtError::keepFailure(result, writeU32(out, record->flags));
  if ((record->flags & KtWorldObjectRecord::kArchived) != 0)
    KtError::keepFailure(result, out.writeBlob(KtMemoryBlock{record->blob, record->blobSize}));
  else
    KtError::keepFailure(result, record->root->store(out));
  KtError::keepFailure(result, out.endChunk(kWobj));
  return result;
}

// The archived state in a blob of exactly its size. State past the usual buffer is written
// again into larger ones rather than cut: a cut blob could never be restored.
KtErrorCode KtWorldObjectStore::archiveState(KtWorldObjectRecord* record, uint8_t*& blob, uint32_t& size) {
  uint8_t local[kArchiveBuffer];
  uint8_t* buffer = local;
  uint32_t capacity = kArchiveBuffer;
  KtErrorCode code = 0;
  // Each failed attempt is repeated from the start in a buffer twice as large, whatever the
  // failure was, so storing the components must be repeatable. The loop ends on success or once
  // the capacity has reached the bound; the last code then stands.
  for (;;) {
    KtMemoryWriteStream stream(buffer, capacity);
    KtArchiveWriter writer(&stream);
    code = writeState(record, writer);
    // Taken after every attempt, so after a successful one it is the exact length of the chunk and
    // becomes the blob's size.
    size = static_cast<uint32_t>(stream.tell());
    if (code == 0 || capacity >= kLargestArchive) break;
    // scratch buffer: a failed free leaves nothing to undo
    if (buffer != local) (void)m_allocator->deallocate(buffer);
    capacity *= 2;
    buffer = static_cast<uint8_t*>(m_allocator->allocateAligned(capacity, 16));
    // Returning directly leaks nothing: the previous scratch buffer was released just before this
    // allocation.
    if (buffer == nullptr) return KT_FAIL(KtErr::kNoMemory, "world objects: no room to archive %s", record->getName());
  }
  if (code == 0) {
    blob = static_cast<uint8_t*>(m_allocator->allocateAligned(size, 1));
    if (blob == nullptr) code = KT_FAIL(KtErr::kNoMemory, "world objects: no room for the blob of %s", record->getName());
    else std::memcpy(blob, buffer, size);
  }
  // scratch buffer: a failed free leaves nothing to undo
  if (buffer != local) (void)m_allocator->deallocate(buffer);
  return code;
}

// Turns a live object into a blob. The record keeps its address and id throughout, so pointers to
// it stay good, but its root and definition are gone afterwards.
KtErrorCode KtWorldObjectStore::archive(KtWorldObjectRecord* record) {
  KT_FAIL_IF((record->flags & KtWorldObjectRecord::kArchived) != 0, KtErr::kNotAllowed,
             "world objects: %s is archived already", record->getName());
  // Collects failures of the deactivation and list removal. They do not stop the archiving, so a
  // non-zero result can come back although the object was archived.
  KtErrorCode early = 0;
  const bool wasActive = (record->flags & KtWorldObjectRecord::kActive) != 0;
  if (wasActive) {
    // Runs before the state is written, so the flags inside the blob do not contain kActive.
    KtError::keepFailure(early, deactivateRecord(record));
    KtError::keepFailure(early, removeFrom(m_active, record));
  } else {
    KtError::keepFailure(early, removeFrom(m_pending, record));
  }
  uint8_t* blob = nullptr;
  uint32_t size = 0;
  // The state is written while kArchived is still clear; with the flag set, writeState would write
  // the blob field instead of the components. It must also precede destroyInstance, which takes
  // the components away.
  if (KtErrorCode code = archiveState(record, blob, size)) {
    // The object stays alive (pending) rather than lose its state.
    if (append(m_pending, record) != 0) KtLog::outputArgs("ENGINE", "world objects: %s lost\n", record->getName());
    return code;
  }
  if (KtErrorCode code = m_definitions->destroyInstance(record->root)) {
    // the state saved for the archive is dropped; the destroy failure is what the caller gets
    (void)m_allocator->deallocate(blob);
    if (append(m_pending, record) != 0) KtLog::outputArgs("ENGINE", "world objects: %s lost\n", record->getName());
    return code;
  }
  record->flags |= KtWorldObjectRecord::kArchived;
  // Archived records hold no definition, which is why revive has to be given one.
  record->definition = nullptr;
  record->root = nullptr;
  record->blob = blob;
  record->blobSize = size;
  KtError::keepFailure(early, append(m_archived, record));
  return early;
}

// Reads what writeState wrote. The record decides which form is acceptable: with a root it takes
// component data, without one it takes a blob. A mismatch is refused before the record is changed.
KtErrorCode KtWorldObjectStore::readState(KtWorldObjectRecord* record, KtArchiveReader& in) {
  if (KtErrorCode code = in.beginChunk(kWobj)) return code;
  uint32_t flags = 0;
  if (KtErrorCode code = readU32(in, flags)) return code;
  // Checked before the flags change: a record's flags must keep naming the list it is in.
  KT_FAIL_IF((flags & KtWorldObjectRecord::kArchived) != 0 && record->root != nullptr, KtErr::kIoError,
             "world objects: archived state for a live object");
  KT_FAIL_IF((flags & KtWorldObjectRecord::kArchived) == 0 && record->root == nullptr, KtErr::kIoError,
             "world objects: an archived entry without its blob");
  // The saved flags replace the record's, except that kArchived keeps the record's own value.
  // kActive is held back until the whole chunk has been read, so a failed read does not leave the
  // record marked active.
  record->flags = (flags & ~(KtWorldObjectRecord::kActive | KtWorldObjectRecord::kArchived)) |
                  (record->flags & KtWorldObjectRecord::kArchived);
  if ((flags & KtWorldObjectRecord::kArchived) != 0) {
    KtMemoryBlock block{};
    if (KtErrorCode code = in.readBlob(block, *m_allocator)) return code;
    // tear-down: the memory goes back and nothing is left to report to
    if (record->blob != nullptr) (void)m_allocator->deallocate(record->blob);
    // The new blob was allocated from the store's pool by the reader, so the record owns it and
    // freeRecord can release it.
    record->blob = static_cast<uint8_t*>(block.data);
    record->blobSize = block.size;
  } else {
    if (KtErrorCode code = record->root->restore(in)) return code;
  }
  if (KtErrorCode code = in.endChunk(kWobj)) return code;
  // For the caller this means the object was active when saved, not that it is active now;
  // restoreObject clears it again and then does the real activation.
  record->flags |= flags & KtWorldObjectRecord::kActive;
  return 0;
}

// Rebuilds an archived object from its blob with the given definition. If the instance cannot be
// created the record stays archived and unchanged. After that point there is no way back: the blob
// is consumed even if restoring it fails, and that failure is returned.
KtErrorCode KtWorldObjectStore::revive(KtWorldObjectRecord* record, KtComponentInitContext& def, uint32_t deferred) {
  KT_FAIL_IF((record->flags & KtWorldObjectRecord::kArchived) == 0, KtErr::kNotAllowed,
             "world objects: revive of an object that is not archived");
  KT_FAIL_IF(deferred > 1, KtErr::kMissingObject, "world objects: deferral %u", deferred);
  KtGameComponentHierarchy* root = nullptr;
  if (KtErrorCode code = m_definitions->createInstance(def, root)) return code;
  root->ownerId = &record->id;
  uint8_t* blob = record->blob;
  const uint32_t blobSize = record->blobSize;
  // The blob is detached from the record while the stream reads from it, so readState cannot
  // release the memory under the reader.
  record->blob = nullptr;
  record->root = root;  // readState restores into it
  KtErrorCode result = 0;
  {
    KtMemoryReadStream stream(blob, blobSize);
    KtArchiveReader reader(&stream);
    KtError::keepFailure(result, readState(record, reader));
  }
  if (record->blob != nullptr) (void)m_allocator->deallocate(record->blob);  // a blob inside the blob
  record->blob = nullptr;
  record->blobSize = 0;
  // tear-down: the memory goes back and nothing is left to report to
  if (blob != nullptr) (void)m_allocator->deallocate(blob);
  KtError::keepFailure(result, removeFrom(m_archived, record));
  // Both flags and the definition are put right before activation, because getName gives an empty
  // string while kArchived is set or the definition is null, and the object would be registered
  // under that.
  record->flags &= ~(KtWorldObjectRecord::kArchived | KtWorldObjectRecord::kActive);
  record->definition = &def;
  if (deferred == 1) KtError::keepFailure(result, append(m_pending, record));
  else KtError::keepFailure(result, activateRecord(record));
  return result;
}

// The record must be in the pending list. An object saved as active is activated only after its
// components are restored; one saved as pending stays pending.
KtErrorCode KtWorldObjectStore::restoreObject(KtWorldObjectRecord* record, KtArchiveReader& in) {
  if (KtErrorCode code = readState(record, in)) return code;
  if ((record->flags & KtWorldObjectRecord::kActive) == 0) return 0;
  // Cleared so that the flags agree with the pending list while activation is still to come.
  record->flags &= ~KtWorldObjectRecord::kActive;
  return activatePending(record);
}

// The record leaves pending first because activateRecord adds it to the active list. A record that
// is not pending gives kNotFound and is left as it was.
KtErrorCode KtWorldObjectStore::activatePending(KtWorldObjectRecord* record) {
  if (KtErrorCode code = removeFrom(m_pending, record)) return code;
  if (KtErrorCode code = activateRecord(record)) {
    (void)append(m_pending, record);  // still alive, still pending
    return code;
  }
  return 0;
}

KtWorldObjectRecord* KtWorldObjectStore::findActiveById(const KtWorldObjectId& id) const {
  for (KtWorldObjectRecord* record : m_active)
    if (record->id == id) return record;
  return nullptr;
}

// The slot is the caller's remembered index, tried first and then verified by id, so a stale one
// costs only a scan. With three active records and slot 5, the scan may find the id at 1; slot
// becomes 1 and the next lookup hits at once. When nothing matches, slot is unchanged.
KtWorldObjectRecord* KtWorldObjectStore::findActiveById(const KtWorldObjectId& id, uint32_t& slot) const {
  if (slot < m_active.count() && m_active[slot]->id == id) return m_active[slot];
  for (uint32_t i = 0; i < m_active.count(); ++i) {
    if (!(m_active[i]->id == id)) continue;
    slot = i;
    return m_active[i];
  }
  return nullptr;
}

KtWorldObjectRecord* KtWorldObjectStore::findArchivedById(const KtWorldObjectId& id) const {
  for (KtWorldObjectRecord* record : m_archived)
    if (record->id == id) return record;
  return nullptr;
}

KtWorldObjectRecord* KtWorldObjectStore::findPendingById(const KtWorldObjectId& id) const {
  for (KtWorldObjectRecord* record : m_pending)
    if (record->id == id) return record;
  return nullptr;
}

// Compares addresses only and never reads through the argument. Archived records count as not
// held.
bool KtWorldObjectStore::holds(const KtWorldObjectRecord* record) const {
  for (const List* list : {&m_active, &m_pending})
    for (const KtWorldObjectRecord* held : *list)
      if (held == record) return true;
  return false;
}

// Matches the definition by address, not by content. Active records are searched before pending
// ones, and the first match wins when several share a definition.
KtWorldObjectRecord* KtWorldObjectStore::findByDefinition(const KtComponentInitContext* def) const {
  for (const List* list : {&m_active, &m_pending})
    for (KtWorldObjectRecord* record : *list)
      if (record->definition == def) return record;
  return nullptr;
}

KtWorldObjectRecord* KtWorldObjectStore::findActiveByName(const char* name) const {
  for (KtWorldObjectRecord* record : m_active)
    if (KtString::compareNoCase(record->getName(), name) == 0) return record;
  return nullptr;
}

// Adds to whatever out already contains. If an append fails, the records added before it remain
// there.
KtErrorCode KtWorldObjectStore::listActive(KtVector<KtWorldObjectRecord*>& out) const {
  for (KtWorldObjectRecord* record : m_active)
    if (KtErrorCode code = out.append(record)) return code;
  return 0;
}

// The id stands outside the wobj chunk so that a loader can find the target record before it has
// to interpret the state.
KtErrorCode KtWorldObjectStore::writeList(KtArchiveWriter& out, const List& list) {
  for (KtWorldObjectRecord* record : list) {
    KtErrorCode code = writeId(out, record->id);
    if (code == 0) code = writeState(record, out);
    if (code != 0) return code;
  }
  return 0;
}

KtErrorCode KtWorldObjectStore::save(KtArchiveWriter& out) {
  KtErrorCode result = out.beginChunk(kWobs);
  KtError::keepFailure(result, out.beginChunk(kArch));
  KtError::keepFailure(result, writeU32(out, m_archived.count()));
  KtError::keepFailure(result, writeList(out, m_archived));
  KtError::keepFailure(result, out.endChunk(kArch));
  KtError::keepFailure(result, out.beginChunk(kWoin));
  // The count must equal the entries written by the two lists together: three active and one
  // pending object give 4. Which of the two an entry was is told by kActive in its saved flags.
  KtError::keepFailure(result, writeU32(out, m_active.count() + m_pending.count()));
  KtErrorCode live = writeList(out, m_active);
  if (live == 0) live = writeList(out, m_pending);
  KtError::keepFailure(result, live);
  KtError::keepFailure(result, out.endChunk(kWoin));
  KtError::keepFailure(result, out.endChunk(kWobs));
  return result;
}

// Handles the entries that were archived at save time. The objects are expected to have been
// created again and to be waiting as pending.
KtErrorCode KtWorldObjectStore::loadArchived(KtArchiveReader& in) {
  uint32_t count = 0;
  if (KtErrorCode code = in.beginChunk(kArch)) return code;
  if (KtErrorCode code = readU32(in, count)) return code;
  for (uint32_t i = 0; i < count; ++i) {
    KtWorldObjectId id;
    if (KtErrorCode code = readId(in, id)) return code;
    KtWorldObjectRecord* record = findPendingById(id);
    if (record != nullptr) {
      // The freshly created object is archived only to get rid of its instance and move the record
      // to the archived list; the blob this produces is thrown away.
      if (KtErrorCode code = archive(record)) return code;
      (void)m_allocator->deallocate(record->blob);  // the saved blob replaces it
      record->blob = nullptr;
      record->blobSize = 0;
    } else {
      // Nothing in the world matches this id, so a bare record is made that has just an id and,
      // once read, a blob.
      record = ktPoolNew<KtWorldObjectRecord>(m_allocator);
      KT_FAIL_IF(record == nullptr, KtErr::kNoMemory, "world objects: no room for an archived object");
      record->id = id;
      record->flags = KtWorldObjectRecord::kArchived;
      if (KtErrorCode code = append(m_archived, record)) {
        freeRecord(record);
        return code;
      }
    }
    // An archived entry must carry its blob: the record has no components to restore into.
    const KtErrorCode code = readState(record, in);
    // Done before the code is checked so that the record's flags match the archived list even when
    // the read failed.
    record->flags |= KtWorldObjectRecord::kArchived;
    record->flags &= ~KtWorldObjectRecord::kActive;
    if (code != 0) return code;
  }
  return in.endChunk(kArch);
}

namespace {
// Reads past one "wobj" chunk whose layout is unknown (its object is gone): a blob when the
// flags say so, else up to the closing tag.
KtErrorCode skipState(KtArchiveReader& in, KtIAllocPool& pool) {
  if (KtErrorCode code = in.beginChunk(kWobj)) return code;
  uint32_t flags = 0;
  if (KtErrorCode code = readU32(in, flags)) return code;
  if ((flags & KtWorldObjectRecord::kArchived) != 0) {
    KtMemoryBlock block{};
    if (KtErrorCode code = in.readBlob(block, pool)) return code;
    // tear-down: the memory goes back and nothing is left to report to
    if (block.data != nullptr) (void)pool.deallocate(block.data);
    return in.endChunk(kWobj);
  }
  // With no components to parse the data, the bytes are searched for the tag that closes the
  // chunk. The scan consumes that tag itself, so endChunk is not called on this path and the
  // stream is left at the next entry.
  KtStream* stream = in.getStream();
  uint32_t window = 0;
  for (uint32_t seen = 0;; ++seen) {
    uint8_t byte = 0;
    uint32_t count = 0;
    if (stream == nullptr || stream->read(&byte, 1, count) != 0 || count != 1) return KtError::setLast(KtErr::kIoError);
    // Assembles the last four bytes as a little-endian number: 01 02 03 04 gives 0x04030201. The
    // test on seen keeps a partly filled window from being compared; seen is 3 when the fourth
    // byte has arrived.
    window = (window >> 8) | (static_cast<uint32_t>(byte) << 24);
    if (seen >= 3 && window == kWobj) return 0;
  }
}
} // namespace

KtErrorCode KtWorldObjectStore::loadLive(KtArchiveReader& in) {
  uint32_t count = 0;
  if (KtErrorCode code = in.beginChunk(kWoin)) return code;
  if (KtErrorCode code = readU32(in, count)) return code;
  // Remembered rather than returned, so it surfaces only after all entries and the closing tag
  // have been read. Other failures stop at once, because the position in the stream is then
  // unknown.
  KtErrorCode missing = 0;
  for (uint32_t i = 0; i < count; ++i) {
    KtWorldObjectId id;
    if (KtErrorCode code = readId(in, id)) return code;
    KtWorldObjectRecord* record = findPendingById(id);
    if (record == nullptr) {
      // One object the world no longer has costs only that object: the others are restored.
      missing = KT_FAIL(KtErr::kIoError, "world objects: a saved object has no pending object");
      if (KtErrorCode code = skipState(in, *m_allocator)) return code;
      continue;
    }
    if (KtErrorCode code = restoreObject(record, in)) return code;
  }
  if (KtErrorCode code = in.endChunk(kWoin)) return code;
  return missing;
}

KtErrorCode KtWorldObjectStore::load(KtArchiveReader& in) {
  KtErrorCode result = in.beginChunk(kWobs);
  if (result == 0) result = loadArchived(in);
  if (result == 0) result = loadLive(in);
  // kIoError is let through because loadLive also returns it after reading everything when a saved
  // object had no counterpart; the enclosing chunk is then still to be closed. The closing code
  // counts only if nothing failed before.
  if (result == 0 || result == KtErr::kIoError) {
    const KtErrorCode end = in.endChunk(kWobs);
    if (result == 0) result = end;
  }
  // Reached on success and failure alike, so later create calls activate objects again.
  m_mode = kModeNormal;
  return result;
}

KtErrorCode KtWorldObjectStore::destroyAll() {
  KtErrorCode result = 0;
  // All active objects are deactivated before the pending list is emptied, so normally none is
  // destroyed while another is still active. With P pending and A, B, C active, deactivation runs
  // C, B, A and leaves P, C, B, A; destruction from the back then runs A, B, C, P. The later loops
  // end even on failures, since destroy drops the record from its list regardless.
  while (!m_active.isEmpty()) {
    KtWorldObjectRecord* record = m_active[m_active.count() - 1];
    m_active.remove(m_active.count() - 1);
    KtError::keepFailure(result, deactivateRecord(record));
    if (append(m_pending, record) != 0) {
      // no room to move it: destroy it here
      if (m_definitions->destroyInstance(record->root) != 0) result = KtErr::kMissingObject;
      freeRecord(record);
    }
  }
  while (!m_pending.isEmpty()) KtError::keepFailure(result, destroy(m_pending[m_pending.count() - 1]));
  while (!m_archived.isEmpty()) KtError::keepFailure(result, destroy(m_archived[m_archived.count() - 1]));
  return result;
}

// The mode is set first and outlasts this call; only load sets it back.
KtErrorCode KtWorldObjectStore::resetForLoad() {
  m_mode = kModeLoading;
  return destroyAll();
}
