// The load half of the bundle loader: requests and dependencies, the directory and its
// sections, the table of contents, payload buffers, section reads and asset creation.
#include "storage/bundle/kt_dst_bundle_loader.h"

#include "base/core/kt_log.h"
#include "base/core/memory/kt_pool_new.h"
#include "base/messaging/kt_message_task.h"
#include "storage/bundle/kt_dst_bundle.h"
#include "storage/bundle/kt_dst_bundle_messages.h"
#include "storage/manager/kt_directory_listing.h"
#include "storage/manager/kt_storage_manager.h"

#include <cstring>

namespace {
// A section code is four file name characters kept in memory order, as listSections copies them,
// so "_toc" comes back as "_toc". The fifth byte is for the terminator, and the result points into
// the caller's array.
const char* codeText(KtAssetTypeCode code, char (&out)[5]) {
  std::memcpy(out, &code, 4);
  out[4] = 0;
  return out;
}
} // namespace

// The request is null when destroyBundle restarts a bundle: the load then runs the same way, with
// nobody to answer.
int32_t KtDSTBundleLoader::onLoadBundle(KtMessage* message) {
  auto* m = static_cast<KtDSTLoadBundleMessage*>(message);
  KtAsyncRequest* request = m->request;
  if (m_stopping) {
    if (request != nullptr) request->complete(KtErr::kCancelled, KtAsyncRequest::kLoadCancelled);
    return KtDispatch::kContinue;
  }
  // Room for the request is taken first: a load nobody could be told about is not started.
  if (request != nullptr && m_loadRequests.count() == m_loadRequests.capacity() &&
      m_loadRequests.setCapacity(m_loadRequests.count() + 4, m_loadRequests.maxCapacity()) != 0) {
    request->complete(KT_FAIL(KtErr::kNoMemory, "no room to track a load of %s", m->name.c_str()),
                      KtAsyncRequest::kLoadFailed);
    return KtDispatch::kContinue;
  }
  // A known bundle gains a reference whatever its state. If it is loaded the request completes
  // now; otherwise it waits in m_loadRequests until finishLoad or failLoad answers it.
  if (KtDSTBundle* bundle = findBundle(m->hash)) {
    ++bundle->refs;
    if (bundle->state == KtDSTBundle::kLoaded) {
      if (request != nullptr) request->complete(0, KtAsyncRequest::kLoaded);
    } else if (request != nullptr) {
      if (m_loadRequests.append(request) == 0) request->addRef();
      else request->complete(KtErr::kNoMemory, KtAsyncRequest::kLoadFailed);
    }
    return KtDispatch::kContinue;
  }
  // The request joins m_loadRequests only after this call: requestLoad defers while that list has
  // entries, so a request put there first would defer its own load.
  const KtErrorCode code = requestLoad(m->hash, m->name.c_str());
  if (request == nullptr) return KtDispatch::kContinue;
  // kOsResourcesExhausted means deferred here, which counts as accepted: the request is kept and
  // answered when the load has had its turn.
  if (code != 0 && code != KtErr::kOsResourcesExhausted)
    request->complete(code, KtAsyncRequest::kLoadFailed);
  else if (m_loadRequests.append(request) == 0)
    request->addRef();
  else
    request->complete(KtErr::kNoMemory, KtAsyncRequest::kLoadFailed);
  return KtDispatch::kContinue;
}

// A bundle being withdrawn does not count as a load; one reading, preparing or creating does.
bool KtDSTBundleLoader::loadInFlight() {
  for (auto& pair : m_bundles)
    if (pair.value->state != KtDSTBundle::kLoaded && pair.value->state != KtDSTBundle::kUnplugging) return true;
  return false;
}

// 0 started, 35 deferred, or the error.
KtErrorCode KtDSTBundleLoader::requestLoad(uint32_t hash, const char* name) {
  KtVector<const char*> deps(m_objectPool);
  (void)deps.setCapacity(0, KtVector<const char*>::kUnbounded);  // capacity 0 takes no memory, so it cannot fail
  (void)m_dependencies.getDependencyNames(hash, deps);  // none: no dependencies
  bool deferred = false;
  // If the name already waits, its first entry took the references on the dependencies, so the
  // loop below is skipped. The load is queued once more, and that entry later turns into one more
  // reference on the bundle.
  for (Deferred& entry : m_deferred) deferred = deferred || KtString::compare(entry.name.c_str(), name) == 0;
  KtVector<uint32_t> taken(m_objectPool);
  (void)taken.setCapacity(0, KtVector<uint32_t>::kUnbounded);  // capacity 0 takes no memory, so it cannot fail
  KtErrorCode failure = 0;
  bool allLoaded = true;
  for (uint32_t i = 0; !deferred && failure == 0 && i < deps.count(); ++i) {
    const uint32_t depHash = KtDSTBundleName::hash(deps[i]);
    if (KtDSTBundle* dep = findBundle(depHash)) {
      // Taken even while the dependency is still loading, so that it cannot be unloaded before
      // this bundle needs it.
      ++dep->refs;
      allLoaded = allLoaded && dep->state == KtDSTBundle::kLoaded;
      if (taken.append(depHash) != 0) failure = KtErr::kNoMemory;
      continue;
    }
    allLoaded = false;
    // Without automatic loading a missing dependency takes no reference; it only clears allLoaded,
    // which is tested further down.
    if (!m_autoDependencies) continue;
    KtAsyncRequest* child = newRequest(depHash);
    // The dependency brings in its own dependencies first. If x needs y and y needs z, z starts
    // reading, and y and then x are deferred behind it.
    const KtErrorCode code = child != nullptr ? requestLoad(depHash, deps[i]) : KtErr::kNoMemory;
    if (code == 0 || code == KtErr::kOsResourcesExhausted) {
      if (m_loadRequests.append(child) == 0) child->addRef();
      if (taken.append(depHash) != 0) failure = KtErr::kNoMemory;
    } else {
      failure = code;
      KtLog::outputArgs("ENGINE", "bundle loader: %s cannot load its dependency %s (%s)\n", name, deps[i],
                        KtError::text(code));
    }
    // Drops the reference from newRequest; the one added for m_loadRequests keeps the request
    // alive if it was listed.
    if (child != nullptr) child->release();
  }
  if (failure != 0) {
    // The references just taken go back; the load fails now rather than waiting.
    for (uint32_t depHash : taken) releaseBundle(depHash);
    return failure;
  }
  // Loads run one at a time. This one waits if its name is already queued, if assets are being
  // withdrawn, if another request or load is open, or if a dependency is still on its way.
  if (deferred || m_unplugs.count() != 0 || !m_loadRequests.isEmpty() || loadInFlight() ||
      (!allLoaded && m_autoDependencies)) {
    Deferred* entry = nullptr;
    KtPooledList<Deferred>::Node* node = nullptr;
    if (m_deferred.append(Deferred{}, &node) != 0) {
      for (uint32_t depHash : taken) releaseBundle(depHash);
      return KT_FAIL(KtErr::kNoMemory, "cannot defer %s", name);
    }
    entry = &node->element();
    entry->name.assign(name);
    // The references in taken are kept, because the deferred load needs those bundles to be there
    // when its turn comes.
    return KtErr::kOsResourcesExhausted;
  }
  if (!allLoaded) return KT_FAIL(KtErr::kIoError, "%s needs bundles that are not loaded", name);
  return startBundleLoad(hash, name);
}

KtErrorCode KtDSTBundleLoader::startBundleLoad(uint32_t hash, const char* name) {
  auto* bundle = ktPoolNew<KtDSTBundle>(m_objectPool, m_objectPool);
  if (bundle == nullptr) return KT_FAIL(KtErr::kNoMemory, "no record for bundle %s", name);
  bundle->hash = hash;
  // Reads and queue answers carry hash and serial, so one that belongs to an earlier load of the
  // same bundle no longer finds a record.
  bundle->serial = m_nextSerial++;
  bundle->name.assign(name);
  if (m_bundles.insert(hash, bundle) != 0) {
    ktPoolDelete(m_objectPool, bundle);
    return KT_FAIL(KtErr::kNoMemory, "bundle table refuses %s", name);
  }
  KtErrorCode code = 0;
  if (std::strlen(name) > kMaxNameLength) {
    // Reported here; the caller is told 'not found' below.
    (void)KT_FAIL(KtErr::kNameTooLong, "bundle name of %zu characters", std::strlen(name));
    code = KtErr::kNotFound;
  }
  // Listing and sizing the files block the loader thread until storage answers. The read of the
  // table of contents does not: pollReads picks up its end.
  if (code == 0) code = listSections(*bundle);
  KtDSTBundleSection* toc = code == 0 ? bundle->findSection(KtDSTBundleToc::kTocCode) : nullptr;
  if (code == 0 && toc == nullptr) code = KT_FAIL(KtErr::kIoError, "bundle %s has no _toc.bundle", name);
  if (code == 0) {
    toc->buffer = m_tempPool->allocateAligned(toc->size, 4096);
    if (toc->buffer == nullptr) code = KT_FAIL(KtErr::kNoMemory, "no room for the %u-byte table of %s", toc->size, name);
  }
  if (code == 0) code = readSection(*bundle, *toc, toc->buffer, toc->size);
  if (code == 0) {
    bundle->state = KtDSTBundle::kReadingToc;
    return 0;
  }
  // The record goes; the references its load took on its dependencies go back with it.
  bundle->refs = 0;
  destroyBundle(bundle);
  // The record is gone by now, so the dependencies are found through the hash given by the caller.
  releaseDependencies(hash);
  // Kept as a failed load's is: those who asked through others (a script) must learn it will not come.
  KtWriteLockScope lock(m_loadedLock);
  // The kept failures form a ring: once kFailuresKept entries are filled, the next failure
  // overwrites the oldest.
  m_failures[m_nextFailure++ % kFailuresKept] = {hash, code};
  return code;
}

// Fills the section list from the directory. With the root "bundles/" and the bundle "ui" it lists
// "bundles/ui/", and each four-character file there that ends in .bundle becomes one section.
KtErrorCode KtDSTBundleLoader::listSections(KtDSTBundle& bundle) {
  KtFixedString<1100> dir;
  (void)dir.format("%s%s/", m_root.c_str(), bundle.name.c_str());
  KtDirectoryListing listing(m_objectPool);
  KtFileRequestRef request;
  m_storage->listDirectory(request, dir.c_str(), listing);
  KT_FAIL_IF(!request, KtErr::kNoMemory, "no request to list %s", dir.c_str());
  KT_FAIL_IF(request->wait(kStorageWaitMs) != 0, KtErr::kPending, "listing %s timed out", dir.c_str());
  if (KtErrorCode code = request->getStatus()) return KT_FAIL(code, "cannot list bundle %s", dir.c_str());
  for (uint32_t i = 0; i < listing.fileCount(); ++i) {
    const char* file = listing.file(i);
    KtFixedString<2200> path;
    (void)path.format("%s%s", dir.c_str(), file);
    uint64_t size = 0, stored = 0, allocation = 0;
    KtFileRequestRef query;
    m_storage->getFileSize(query, path.c_str(), &size, &stored, &allocation);
    KT_FAIL_IF(!query, KtErr::kNoMemory, "no request to size %s", path.c_str());
    KT_FAIL_IF(query->wait(kStorageWaitMs) != 0, KtErr::kPending, "sizing %s timed out", path.c_str());
    if (KtErrorCode code = query->getStatus()) return KT_FAIL(code, "cannot size %s", path.c_str());
    const size_t length = std::strlen(file);
    // Tested before the file name, so an empty file of any name makes the whole load fail.
    KT_FAIL_IF(size == 0, KtErr::kNotAllowed, "bundle file %s is empty", path.c_str());
    // Other files are ignored. The length test comes first because a name of under seven
    // characters would put the comparison before the start of the string.
    if (length < 7 || std::strcmp(file + length - 7, ".bundle") != 0) continue;
    // Four characters and the seven of ".bundle" make 11: "mesh.bundle" is taken,
    // "textures.bundle" with 15 is refused.
    KT_FAIL_IF(length != 11, KtErr::kInvalid, "bundle file name %s is not four characters and .bundle", path.c_str());
    KT_FAIL_IF(size > 0xFFFFFFFFu, KtErr::kOverflow, "bundle file %s is over 4 GB", path.c_str());
    KT_FAIL_IF(bundle.sectionCount == KtDSTBundle::kMaxSections, KtErr::kNoRoom, "bundle %s has over %u sections",
               dir.c_str(), KtDSTBundle::kMaxSections);
    KtDSTBundleSection& section = bundle.sections[bundle.sectionCount++];
    std::memcpy(&section.code, file, 4);
    section.size = static_cast<uint32_t>(size);  // the bytes there are, not the rounded buffer size
  }
  KT_FAIL_IF(bundle.sectionCount == 0, KtErr::kIoError, "bundle %s has no section files", dir.c_str());
  return 0;
}

// Starts a read and returns; pollReads reports its end. length is the payload size for a read
// straight into a payload buffer, otherwise the size of the whole file, and the number of bytes
// read is later held against it.
KtErrorCode KtDSTBundleLoader::readSection(KtDSTBundle& bundle, KtDSTBundleSection& section, void* buffer,
                                           uint32_t length) {
  section.state = KtDSTBundleSection::kReading;
  char code[5];
  KtFixedString<1100> path;
  (void)path.format("%s%s/%s.bundle", m_root.c_str(), bundle.name.c_str(), codeText(section.code, code));
  KtFileRequestRef request;
  m_storage->readRange(request, path.c_str(), KtStorageBuffer{buffer, length}, 0, length, 2, true);
  KT_FAIL_IF(!request, KtErr::kNoMemory, "no request to read %s", path.c_str());
  // The entry names the bundle by hash and serial instead of pointing at the record, because the
  // record may be destroyed while the read runs.
  if (m_reads.append(PendingRead{bundle.hash, bundle.serial, section.code, request.get(), buffer, length, nullptr}) != 0) {
    (void)m_storage->cancel(request.get(), 0);  // refused only once the read has ended; the wait covers both
    (void)request->wait(KtWaitable::kForever);  // it writes into the buffer until it ends
    return KT_FAIL(KtErr::kNoMemory, "cannot track the read of %s", path.c_str());
  }
  // The local reference ends with this function, so the list needs one of its own.
  request->addRef();  // the pending read's reference
  ++bundle.readsInFlight;
  // Claims the temporary buffer; continueReading starts no other read through it until pollReads
  // clears the flag.
  if (buffer == bundle.tempBuffer) bundle.tempBufferBusy = true;
  return 0;
}

void KtDSTBundleLoader::onTocRead(KtDSTBundle& bundle, KtErrorCode status, uint64_t bytes) {
  KtDSTBundleSection* toc = bundle.findSection(KtDSTBundleToc::kTocCode);
  if (status == KtErr::kCancelled) {
    toc->state = KtDSTBundleSection::kCancelled;
    return failLoad(bundle, KtErr::kCancelled, KtAsyncRequest::kLoadCancelled);
  }
  // The buffer was sized from the listing, so a table with any other number of bytes is not
  // parsed.
  if (status == 0 && bytes != toc->size) status = KtErr::kIoError;
  if (status != 0) {
    toc->state = KtDSTBundleSection::kFailed;
    return failLoad(bundle, KT_FAIL(KtErr::kIoError, "cannot read the table of %s", bundle.name.c_str()),
                    KtAsyncRequest::kLoadFailed);
  }
  toc->state = KtDSTBundleSection::kDone;
  // The section sizes go to the parser so that payload ranges can be held against the real files.
  KtDSTBundleFile files[KtDSTBundle::kMaxSections];
  for (uint32_t i = 0; i < bundle.sectionCount; ++i) files[i] = {bundle.sections[i].code, bundle.sections[i].size};
  const KtErrorCode code = bundle.toc.parse(toc->buffer, toc->size, files, bundle.sectionCount);
  ktPoolFree(m_tempPool, toc->buffer);
  // Set to null because destroyBundle frees whatever buffer is still noted here.
  toc->buffer = nullptr;
  if (code != 0) {
    KtLog::outputArgs("ENGINE", "bundle loader: table of contents of %s refused\n", bundle.name.c_str());
    return failLoad(bundle, code, KtAsyncRequest::kLoadFailed);
  }
  // An unload that came in while the table was being read takes effect here, before any state or
  // buffer has been asked for.
  if (bundle.unloadRequested) return failLoad(bundle, KtErr::kCancelled, KtAsyncRequest::kLoadCancelled);
  if (bundle.toc.count() == 0) return finishLoad(bundle);
  if (KtErrorCode failure = requestBuffers(bundle)) return failLoad(bundle, failure, KtAsyncRequest::kLoadFailed);
  if (bundle.waiting == 0) return finishLoad(bundle);  // every asset was adopted
  // Reading normally starts when the last payload buffer arrives. With no buffer to ask for no
  // such answer will come, so it starts here.
  if (bundle.buffersNeeded == 0) continueReading(bundle);
}

KtErrorCode KtDSTBundleLoader::requestBuffers(KtDSTBundle& bundle) {
  bundle.state = KtDSTBundle::kPreparing;
  // The temporary buffer holds the largest file read whole: temp.bundle and every section with
  // more than one payload or one not at offset 0 (a lone payload is read into its own buffer).
  uint32_t largest = 0;
  for (uint32_t i = 0; i < bundle.sectionCount; ++i) {
    KtDSTBundleSection& section = bundle.sections[i];
    if (section.code == KtDSTBundleToc::kTocCode) continue;
    section.state = KtDSTBundleSection::kNotRead;
    uint32_t payloads = 0;
    bool atZero = false;
    for (uint32_t j = 0; j < bundle.toc.count(); ++j) {
      const KtDSTAssetRecord& r = bundle.toc.record(j);
      if (r.section != section.code || r.dataSize == 0) continue;
      ++payloads;
      // Holds the answer for the last payload seen, which is enough: it is used only when the
      // section has exactly one.
      atZero = r.dataOffset == 0;
    }
    const bool whole = section.code == KtDSTBundleToc::kTempCode || payloads > 1 || (payloads == 1 && !atZero);
    // If sections of 300 and 500 bytes hold two payloads each and temp.bundle has 200 bytes,
    // largest ends at 500 and one buffer serves all three in turn.
    if (whole && section.size > largest) largest = section.size;
  }
  // Counts the records that still have to be adopted or sent for creation; each lowers it once.
  bundle.waiting = bundle.toc.count();
  // Every record can enter the created list without asking for memory later.
  KT_FAIL_IF(bundle.created.setCapacity(bundle.toc.count(), bundle.toc.count()) != 0, KtErr::kNoMemory,
             "no room for the created list of %s", bundle.name.c_str());
  char code[5];
  for (uint32_t i = 0; i < bundle.toc.count(); ++i) {
    KtDSTAssetRecord& r = bundle.toc.record(i);
    KT_FAIL_IF(findQueue(r.section) == nullptr, KtErr::kNotAllowed, "bundle %s: no section queue for \"%s\"",
               bundle.name.c_str(), codeText(r.section, code));
    // Loads run one after another, so a state found here that is not yet created can only come
    // from an earlier record of this same bundle. A created one is shared and gains a reference.
    if (KtDSTAssetState** found = m_states.find(r.guid)) {
      KT_FAIL_IF((*found)->state != KtDSTAssetState::kCreated, KtErr::kMalformed,
                 "bundle %s lists asset %08x%08x twice", bundle.name.c_str(), r.guid.high, r.guid.low);
      ++(*found)->refs;
      // Tells failLoad which records took a reference on a state, so that a load that stops
      // halfway gives back just those.
      r.hasState = 1;
      continue;
    }
    KtDSTAssetState* state = newState(bundle, r);
    if (state == nullptr || m_states.insert(r.guid, state) != 0) {
      // The table refused the state and did not take it, so it is freed here.
      if (state != nullptr) freeState(state);
      return KT_FAIL(KtErr::kNoMemory, "no asset state for %08x%08x", r.guid.high, r.guid.low);
    }
    r.hasState = 1;
    state->state = KtDSTAssetState::kBufferRequested;
    // Room to withdraw every known asset is taken now, so an unload never needs memory.
    const uint32_t needed = m_states.count() + m_unplugs.count();
    auto& room = m_unplugs.nodes();
    // With 40 states and 10 withdrawals, 50 places are needed. 75 are asked for first so that the
    // next records need no growth, then the bare 50 if that is refused.
    if (room.capacity() < needed && room.setCapacity(needed + needed / 2, room.maxCapacity()) != 0 &&
        room.setCapacity(needed, room.maxCapacity()) != 0)
      return KT_FAIL(KtErr::kNoMemory, "no room to withdraw the assets of %s", bundle.name.c_str());
    // A record without a payload needs no buffer; it waits only for the assets it depends on.
    if (r.dataSize == 0) continue;
    r.needsBuffer = 1;
    ++bundle.buffersNeeded;
  }
  adoptShared(bundle);
  // Runs after the loop has entered a state for each record, so a dependency listed later in the
  // same table is found as well.
  if (KtErrorCode code2 = resolveDependencies(bundle)) return code2;
  if (bundle.waiting == 0) return 0;
  // The buffer is capped at kTempLimit. A section larger than that is refused in continueReading.
  bundle.tempSize = largest < kTempLimit ? largest : kTempLimit;
  if (bundle.tempSize != 0) {
    bundle.tempBuffer = m_tempPool->allocateAligned(bundle.tempSize, 4096);
    KT_FAIL_IF(bundle.tempBuffer == nullptr, KtErr::kNoMemory, "no room for the %u-byte buffer of %s", bundle.tempSize,
               bundle.name.c_str());
  }
  if (KtDSTBundleSection* temp = bundle.findSection(KtDSTBundleToc::kTempCode))
    temp->state = KtDSTBundleSection::kBufferReady;
  return postBufferRequests(bundle);
}

// Asks for payload buffers as far as the queues' message areas take them; a full area is
// waited out (its answers free room and ask for the rest), never a failure while answers are due.
KtErrorCode KtDSTBundleLoader::postBufferRequests(KtDSTBundle& bundle) {
  for (uint32_t i = 0; i < bundle.toc.count() && bundle.buffersRequested < bundle.buffersNeeded; ++i) {
    KtDSTAssetRecord& r = bundle.toc.record(i);
    // bufferAsked lets a later call start from the top again and pass by the records already asked
    // for.
    if (!r.needsBuffer || r.bufferAsked || !r.waiting) continue;
    KtDSTAllocateBundleMessage ask;
    ask.hash = bundle.hash;
    ask.serial = bundle.serial;
    ask.index = i;
    ask.section = r.section;
    ask.guid = r.guid;
    ask.size = r.dataSize;
    ask.alignment = r.alignment;
    const KtErrorCode posted = postToQueue(r.section, ask);
    // With 10 buffers needed, 6 requested and 2 received, a full area is no failure: the next
    // answer calls this again. With 6 requested and 6 received no answer is due, so waiting would
    // never end and the load fails.
    if (posted == KtErr::kNoMemory && bundle.buffersRequested > bundle.buffersReceived) return 0;
    if (posted != 0) return KT_FAIL(posted, "bundle %s: cannot ask for a payload buffer", bundle.name.c_str());
    r.bufferAsked = 1;
    ++bundle.buffersRequested;
  }
  return 0;
}

// Assets another loaded bundle already made count as made by this one too.
void KtDSTBundleLoader::adoptShared(KtDSTBundle& bundle) {
  for (uint32_t i = 0; i < bundle.toc.count(); ++i) {
    KtDSTAssetRecord& r = bundle.toc.record(i);
    KtDSTAssetState** found = m_states.find(r.guid);
    // Only records whose state was already created are adopted; states entered for this load are
    // still at kBufferRequested.
    if (found == nullptr || (*found)->state != KtDSTAssetState::kCreated || !r.waiting) continue;
    // An adopted asset takes references on its dependencies just as a newly made one does in
    // onAssetCreated, so the counts come out the same for both bundles.
    for (uint32_t d = 0; d < (*found)->depCount; ++d)
      if (KtDSTAssetState** dep = m_states.find((*found)->deps[d])) ++(*dep)->refs;
    r.waiting = 0;
    --bundle.waiting;
    // Also strikes the asset off the unmet dependencies of this bundle's other records.
    markCreated(bundle, r);
  }
}

// Dependencies already made elsewhere are met; one that is neither made nor in this bundle
// would never be, so the load fails rather than waiting for it.
KtErrorCode KtDSTBundleLoader::resolveDependencies(KtDSTBundle& bundle) {
  for (uint32_t i = 0; i < bundle.toc.count(); ++i) {
    KtDSTAssetRecord& r = bundle.toc.record(i);
    KtAssetGuid* deps = bundle.toc.dependencies(r);
    // The first r.missing entries of the list are the unmet ones. d moves on only past an entry
    // that stays unmet.
    for (uint32_t d = 0; d < r.missing;) {
      KtDSTAssetState** state = m_states.find(deps[d]);
      if (state != nullptr && (*state)->state == KtDSTAssetState::kCreated) {
        const KtAssetGuid met = deps[d];
        // Met entries are swapped behind the unmet ones. From x, y, z with x made, the list
        // becomes z, y, x and missing drops from 3 to 2; index 0 is then looked at again, as z has
        // not been checked.
        deps[d] = deps[--r.missing];
        deps[r.missing] = met;
        continue;
      }
      // A state that exists but is not created belongs to this bundle; it stays counted as missing
      // until markCreated strikes it off.
      KT_FAIL_IF(state == nullptr, KtErr::kNotFound, "bundle %s: asset %08x%08x needs %08x%08x, found nowhere",
                 bundle.name.c_str(), r.guid.high, r.guid.low, deps[d].high, deps[d].low);
      ++d;
    }
  }
  return 0;
}

int32_t KtDSTBundleLoader::onBundleAllocated(KtMessage* message) {
  auto* m = static_cast<KtDSTBundleAllocatedMessage*>(message);
  KtDSTBundle* bundle = m_stopping ? nullptr : findBundle(m->hash, m->serial);
  KtDSTAssetRecord* record = nullptr;
  if (bundle != nullptr && m->index < bundle->toc.count()) {
    KtDSTAssetRecord& r = bundle->toc.record(m->index);
    // The index alone is not trusted: the answer must fit the record's asset and section, and the
    // record must still lack a buffer. Anything else is treated as an answer for a load that has
    // ended.
    if (r.guid == m->guid && r.section == m->section && r.buffer == nullptr && r.waiting) record = &r;
  }
  if (record == nullptr) {
    // An answer for a load that ended: its buffer goes straight back.
    if (m->buffer != nullptr) freeBuffer(m->section, m->buffer);
    return KtDispatch::kContinue;
  }
  if (m->error != 0) {
    if (KtDSTBundleSection* section = bundle->findSection(m->section)) section->state = KtDSTBundleSection::kBufferFailed;
    failLoad(*bundle, KT_FAIL(KtErr::kNoMemory, "bundle %s: no payload buffer", bundle->name.c_str()),
             KtAsyncRequest::kLoadFailed);
    return KtDispatch::kContinue;
  }
  if (KtDSTAssetState** state = m_states.find(m->guid)) (*state)->state = KtDSTAssetState::kBufferReceived;
  record->buffer = m->buffer;
  ++bundle->buffersReceived;
  // The last buffer starts the reading. Any earlier one shows that the queue has taken a message
  // off its area, so more requests may fit.
  if (bundle->buffersReceived == bundle->buffersNeeded) {
    continueReading(*bundle);
  } else if (KtErrorCode code = postBufferRequests(*bundle)) {
    failLoad(*bundle, code, KtAsyncRequest::kLoadFailed);
  }
  return KtDispatch::kContinue;
}

// The section's queue handed the buffer out, so it goes back there by message and is not freed
// from one of the loader's pools.
void KtDSTBundleLoader::freeBuffer(KtAssetTypeCode section, void* buffer) {
  KtDSTFreeBundleMessage back;
  back.buffer = buffer;
  if (postToQueue(section, back) != 0) KtLog::outputArgs("ENGINE", "bundle loader: a payload buffer cannot go back\n");
}

// Destination sections first, then temp, then creation, each read started in that order. A
// read straight into its payload's buffer may start while the one before it runs, so that the
// storage thread goes from one file to the next without waiting for this thread; a read through
// the temporary buffer waits until the one using it has ended.
void KtDSTBundleLoader::continueReading(KtDSTBundle& bundle) {
  char code[5];
  // Called again after each read; the section states show what is left, as only those at kNotRead
  // are looked at.
  for (uint32_t i = 0; i < bundle.sectionCount; ++i) {
    KtDSTBundleSection& s = bundle.sections[i];
    if (s.code == KtDSTBundleToc::kTocCode || s.code == KtDSTBundleToc::kTempCode || s.state != KtDSTBundleSection::kNotRead)
      continue;
    uint32_t count = 0;
    KtDSTAssetRecord* only = nullptr;
    for (uint32_t j = 0; j < bundle.toc.count(); ++j) {
      KtDSTAssetRecord& r = bundle.toc.record(j);
      if (r.section != s.code || !r.waiting || r.dataSize == 0 || r.buffer == nullptr) continue;
      ++count;
      only = &r;
    }
    // The section holds no payload this load needs, for example because all its assets were
    // adopted, so its file is not read.
    if (count == 0) {
      s.state = KtDSTBundleSection::kDone;
      continue;
    }
    // A lone payload at offset 0 can be read straight into its own buffer: a section of 500 bytes
    // with one 400-byte payload at 0 reads 400 bytes and copies nothing.
    const bool direct = count == 1 && only->dataOffset == 0;
    // Returns instead of trying the next section, which keeps the order; the end of a running read
    // leads back here.
    if (bundle.readsInFlight >= kReadsAhead || (!direct && bundle.tempBufferBusy)) return;
    KtErrorCode failure = 0;
    if (direct) {
      failure = readSection(bundle, s, only->buffer, only->dataSize);
    } else if (s.size > bundle.tempSize) {
      failure = KT_FAIL(KtErr::kOverflow, "bundle %s: section %s of %u bytes exceeds the %u-byte buffer",
                        bundle.name.c_str(), codeText(s.code, code), s.size, bundle.tempSize);
    } else {
      // Noted so that onSectionRead knows the payloads still have to be copied out. For a direct
      // read it stays null.
      s.buffer = bundle.tempBuffer;
      failure = readSection(bundle, s, bundle.tempBuffer, s.size);
    }
    if (failure != 0) return failReads(bundle, failure, KtAsyncRequest::kLoadFailed);
  }
  KtDSTBundleSection* temp = bundle.findSection(KtDSTBundleToc::kTempCode);
  // temp.bundle must be the last thing read into the temporary buffer: createNextBatch hands out
  // info pointers into it, and a later section would overwrite them.
  if (temp != nullptr && temp->state != KtDSTBundleSection::kDone) {
    if (temp->state == KtDSTBundleSection::kReading || bundle.readsInFlight >= kReadsAhead || bundle.tempBufferBusy)
      return;
    KtErrorCode failure = 0;
    if (temp->size > bundle.tempSize)
      failure = KT_FAIL(KtErr::kOverflow, "bundle %s: temp.bundle of %u bytes exceeds the %u-byte buffer",
                        bundle.name.c_str(), temp->size, bundle.tempSize);
    else
      failure = readSection(bundle, *temp, bundle.tempBuffer, temp->size);
    if (failure != 0) failReads(bundle, failure, KtAsyncRequest::kLoadFailed);
    return;
  }
  if (bundle.readsInFlight != 0) return;  // creation waits for every read
  if (bundle.unloadRequested) return failLoad(bundle, KtErr::kCancelled, KtAsyncRequest::kLoadCancelled);
  createNextBatch(bundle);
}

// A failure while other reads of the load run into its buffers: the load fails once they end.
void KtDSTBundleLoader::failReads(KtDSTBundle& bundle, KtErrorCode error, uint32_t kind) {
  // The first failure is the one reported. If two reads run and one fails, the error is kept here,
  // and the end of the other read calls this again and ends the load.
  if (bundle.readFailure == 0) {
    bundle.readFailure = error;
    bundle.readFailureKind = kind;
  }
  if (bundle.readsInFlight == 0) failLoad(bundle, bundle.readFailure, bundle.readFailureKind);
}

void KtDSTBundleLoader::onSectionRead(KtDSTBundle& bundle, KtAssetTypeCode code, KtErrorCode status, uint64_t bytes,
                                      uint32_t length) {
  KtDSTBundleSection* s = bundle.findSection(code);
  char text[5];
  if (status == KtErr::kCancelled) {
    s->state = KtDSTBundleSection::kCancelled;
    return failReads(bundle, KtErr::kCancelled, KtAsyncRequest::kLoadCancelled);
  }
  if (status == 0 && bytes < length) status = KtErr::kIoError;  // the file shrank since it was listed
  if (status != 0) {
    s->state = KtDSTBundleSection::kFailed;
    return failReads(bundle, KT_FAIL(KtErr::kIoError, "bundle %s: cannot read section %s", bundle.name.c_str(),
                                     codeText(code, text)),
                     KtAsyncRequest::kLoadFailed);
  }
  s->state = KtDSTBundleSection::kDone;
  // The payloads are copied out before continueReading runs, since that may start the next read
  // into the same temporary buffer.
  if (code != KtDSTBundleToc::kTempCode && s->buffer != nullptr) {
    const auto* from = static_cast<const uint8_t*>(s->buffer);
    for (uint32_t j = 0; j < bundle.toc.count(); ++j) {
      KtDSTAssetRecord& r = bundle.toc.record(j);
      if (r.section == code && r.waiting && r.dataSize != 0 && r.buffer != nullptr)
        std::memcpy(r.buffer, from + r.dataOffset, r.dataSize);  // ranges checked against the file size
    }
    s->buffer = nullptr;
  }
  // This read went well, but an earlier one failed: no new read is started, and the kept failure
  // is passed on.
  if (bundle.readFailure != 0) return failReads(bundle, bundle.readFailure, bundle.readFailureKind);
  continueReading(bundle);
}

// Sends out each record whose dependencies are made. If y needs x, the first batch holds x; its
// answer brings y's missing count to 0, and the next batch holds y.
void KtDSTBundleLoader::createNextBatch(KtDSTBundle& bundle) {
  bundle.state = KtDSTBundle::kCreating;
  // Without dependencies records go in file order, so a walk resumes where the last one stopped.
  const bool inOrder = bundle.toc.dependencyTotal() == 0;
  for (uint32_t i = inOrder ? bundle.batchCursor : 0; i < bundle.toc.count() && bundle.failure == 0; ++i) {
    KtDSTAssetRecord& r = bundle.toc.record(i);
    // Set before the message is posted, so after a full message area the next walk begins at the
    // record that did not fit.
    if (inOrder) bundle.batchCursor = i;
    if (!r.waiting || r.missing != 0) continue;
    KtDSTCreateAssetMessage create;
    create.hash = bundle.hash;
    create.serial = bundle.serial;
    create.index = i;
    create.section = r.section;
    create.type = r.type;
    create.guid = r.guid;
    if (r.dataSize != 0) create.payload = KtDSTDataBuffer{r.buffer, r.dataSize};
    // Points into the temporary buffer, which therefore stays until the creations have been
    // answered and finishLoad or failLoad frees it.
    if (r.infoSize != 0) create.info = KtDSTDataBuffer{static_cast<uint8_t*>(bundle.tempBuffer) + r.infoOffset, r.infoSize};
    create.sectionSlot = r.sectionSlot;
    std::strncpy(create.bundle, bundle.name.c_str(), sizeof(create.bundle) - 1);
    if (KtErrorCode code = postToQueue(r.section, create)) {
      if (code == KtErr::kNoMemory && bundle.creationsInFlight != 0) break;  // the answers make room
      bundle.failure = KT_FAIL(code, "bundle %s: cannot ask for asset %08x%08x", bundle.name.c_str(), r.guid.high,
                               r.guid.low);
      break;
    }
    r.waiting = 0;
    --bundle.waiting;
    ++bundle.creationsInFlight;
  }
  if (bundle.creationsInFlight != 0) return;
  // Nothing is on its way and no message was refused, yet records are left: each of them misses an
  // asset that is itself waiting, so no answer could ever free them.
  if (bundle.failure == 0 && bundle.waiting != 0)
    bundle.failure = KT_FAIL(KtErr::kInvalid, "bundle %s: %u assets depend on each other in a cycle",
                             bundle.name.c_str(), bundle.waiting);
  if (bundle.failure != 0) return failLoad(bundle, bundle.failure, KtAsyncRequest::kLoadFailed);
  finishLoad(bundle);
}

int32_t KtDSTBundleLoader::onAssetCreated(KtMessage* message) {
  auto* m = static_cast<KtDSTAssetCreatedMessage*>(message);
  KtDSTBundle* bundle = m_stopping ? nullptr : findBundle(m->hash, m->serial);
  KtDSTAssetRecord* record = nullptr;
  if (bundle != nullptr && m->index < bundle->toc.count()) {
    KtDSTAssetRecord& r = bundle->toc.record(m->index);
    // Not waiting and not created means asked for and still unanswered, so a second answer for the
    // same asset does not match.
    if (r.guid == m->guid && !r.waiting && !r.created) record = &r;
  }
  if (record == nullptr) {
    // No load waits for it: a published asset is withdrawn again.
    if (m->asset != nullptr && !m_stopping) {
      KtDSTUnplugAssetMessage unplug;
      unplug.hash = m->hash;
      unplug.guid = m->guid;
      if (KtErrorCode code = postToQueue(m->section, unplug))
        KtLog::outputArgs("STORAGE", "asset %08x%08x stays published: unplug not posted (%d)\n", m->guid.high,
                          m->guid.low, int(code));
    }
    return KtDispatch::kContinue;
  }
  --bundle->creationsInFlight;
  if (m->error != 0) {
    // After an error the payload buffer is still the load's to give back; after success it belongs
    // to the asset and is only forgotten.
    if (record->buffer != nullptr) freeBuffer(record->section, record->buffer);
    record->buffer = nullptr;
    if (bundle->failure == 0) bundle->failure = m->error;
  } else {
    KtDSTAssetState** state = m_states.find(m->guid);
    if (state != nullptr) {
      (*state)->state = KtDSTAssetState::kCreated;
      // Each made asset holds a reference on the states of its dependencies from here on.
      for (uint32_t d = 0; d < (*state)->depCount; ++d)
        if (KtDSTAssetState** dep = m_states.find((*state)->deps[d])) ++(*dep)->refs;
    }
    record->buffer = nullptr;  // the asset's now
    markCreated(*bundle, *record);
  }
  // A failing or cancelled load first waits for the creations still out: failLoad gives payload
  // buffers back, and those of assets being made may be in use.
  if (bundle->creationsInFlight != 0 && (bundle->failure != 0 || bundle->unloadRequested)) return KtDispatch::kContinue;
  if (bundle->failure != 0) failLoad(*bundle, bundle->failure, KtAsyncRequest::kLoadFailed);
  else if (bundle->unloadRequested) failLoad(*bundle, KtErr::kCancelled, KtAsyncRequest::kLoadCancelled);
  else createNextBatch(*bundle);
  return KtDispatch::kContinue;
}

// Runs for made and adopted assets alike. The guid goes into the created list, which remains when
// the table of contents is cleared.
void KtDSTBundleLoader::markCreated(KtDSTBundle& bundle, KtDSTAssetRecord& record) {
  record.created = 1;
  if (bundle.created.append(record.guid) != 0)
    KtLog::outputArgs("ENGINE", "bundle loader: created list of %s full\n", bundle.name.c_str());
  if (bundle.toc.dependencyTotal() == 0) return;
  for (uint32_t i = 0; i < bundle.toc.count(); ++i) {
    KtDSTAssetRecord& r = bundle.toc.record(i);
    KtAssetGuid* deps = bundle.toc.dependencies(r);
    for (uint32_t d = 0; d < r.missing; ++d) {
      if (deps[d] != record.guid) continue;
      // Moves the entry behind the unmet ones, as resolveDependencies does; a record whose count
      // reaches 0 goes out with the next batch.
      deps[d] = deps[--r.missing];
      deps[r.missing] = record.guid;
      break;
    }
  }
}

void KtDSTBundleLoader::finishLoad(KtDSTBundle& bundle) {
  if (bundle.unloadRequested) return failLoad(bundle, KtErr::kCancelled, KtAsyncRequest::kLoadCancelled);
  // The records are no longer needed: the created list has the guids, and each asset state has its
  // own copy of the dependencies.
  bundle.toc.clear();
  if (bundle.tempBuffer != nullptr) ktPoolFree(m_tempPool, bundle.tempBuffer);
  bundle.tempBuffer = nullptr;
  // Listed before the requests complete, so that a caller woken by its request already finds the
  // bundle loaded.
  if (setLoaded(bundle.hash, true) != 0)
    return failLoad(bundle, KT_FAIL(KtErr::kNoMemory, "no room to list %s as loaded", bundle.name.c_str()),
                    KtAsyncRequest::kLoadFailed);
  bundle.state = KtDSTBundle::kLoaded;
  completeLoadRequests(bundle.hash, 0, KtAsyncRequest::kLoaded);
  // Comes last because the deferred loads test for the kLoaded state set above; earlier, this
  // bundle would still count as a load in flight.
  processDeferredLoads();
}

// Failure or cancellation: buffers and unmade states go back, the load requests complete, and
// the bundle unloads what it made and the dependencies it held, completing an unload request.
void KtDSTBundleLoader::failLoad(KtDSTBundle& bundle, KtErrorCode error, uint32_t kind) {
  // Copied because startUnplugging may destroy the record; for the same reason the bundle is
  // looked up again at the end.
  const uint32_t hash = bundle.hash;
  for (uint32_t i = 0; i < bundle.toc.count(); ++i) {
    KtDSTAssetRecord& r = bundle.toc.record(i);
    if (r.buffer != nullptr) freeBuffer(r.section, r.buffer);
    r.buffer = nullptr;
    // Only assets that were not made lose their reference here. The made ones keep theirs until
    // they are withdrawn.
    if (r.hasState && !r.created) dropStateRef(r.guid);
    r.hasState = 0;
  }
  bundle.toc.clear();
  // If a read still writes into the buffer it stays with the record, and destroyBundle leaves it
  // to that read.
  if (bundle.tempBuffer != nullptr && !readRunningInto(bundle.tempBuffer)) {
    ktPoolFree(m_tempPool, bundle.tempBuffer);
    bundle.tempBuffer = nullptr;
  }
  bundle.refs = 0;
  if (kind == KtAsyncRequest::kLoadFailed) {
    // Kept for those who asked for the bundle through others (a script) and must say why it is missing.
    KtWriteLockScope lock(m_loadedLock);
    // An error of 0 is stored as kFailed, because 0 marks an empty entry that loadFailure would
    // pass over.
    m_failures[m_nextFailure++ % kFailuresKept] = {hash, error != 0 ? error : KtErr::kFailed};
  }
  completeLoadRequests(hash, error, kind);
  // A cancelled load does not fail its dependents; only a real failure does.
  if (kind == KtAsyncRequest::kLoadFailed) failDependents(hash, error);
  bool unloadWaiting = false;
  for (KtAsyncRequest* request : m_unloadRequests) unloadWaiting = unloadWaiting || request->getKey() == hash;
  if (!unloadWaiting) {
    // Nobody has asked for the unload, so the loader lists a request of its own to have the
    // bundle's references given back. The reference from newRequest becomes the list's.
    KtAsyncRequest* own = newRequest(hash);
    if (own != nullptr && m_unloadRequests.append(own) != 0) {
      own->release();
      own = nullptr;
    }
    if (own == nullptr) KtLog::outputArgs("ENGINE", "bundle loader: %s cannot give back its references\n", bundle.name.c_str());
  }
  startUnplugging(bundle);
  if (KtDSTBundle* still = findBundle(hash)) destroyIfIdle(*still);
}

bool KtDSTBundleLoader::readRunningInto(const void* buffer) {
  for (const PendingRead& read : m_reads)
    if (read.target == buffer) return true;
  return false;
}

void KtDSTBundleLoader::completeLoadRequests(uint32_t hash, KtErrorCode code, uint32_t kind) {
  for (auto* node = m_loadRequests.first(); node != nullptr;) {
    // Fetched before the node may be removed. Several requests for one bundle can wait, so the
    // walk does not stop at the first match.
    auto* next = m_loadRequests.nextOf(node);
    KtAsyncRequest* request = node->element();
    if (request->getKey() == hash) {
      m_loadRequests.remove(node);
      request->complete(code, kind);
      request->release();
    }
    node = next;
  }
}

// The bundles that wait for a failed one fail with it and leave the deferred list.
void KtDSTBundleLoader::failDependents(uint32_t hash, KtErrorCode code) {
  KtVector<uint32_t> dependents(m_objectPool);
  (void)dependents.setCapacity(0, KtVector<uint32_t>::kUnbounded);  // capacity 0 takes no memory, so it cannot fail
  // Not found means that no bundle depends on this one, so nothing is left to do.
  if (m_dependencies.getDependents(hash, dependents) != 0) return;
  for (uint32_t dependent : dependents) {
    completeLoadRequests(dependent, code, KtAsyncRequest::kLoadFailed);
    for (auto* node = m_deferred.first(); node != nullptr;) {
      auto* next = m_deferred.nextOf(node);
      // A name can be queued more than once, one entry for each load that was asked for, so the
      // whole list is walked.
      if (KtDSTBundleName::hash(node->element().name.c_str()) == dependent) m_deferred.remove(node);
      node = next;
    }
  }
}

// True when nothing stands in the way, also for a bundle without dependencies. missing tells the
// caller why it is false: a dependency with a record may still finish loading, one without a
// record will not.
bool KtDSTBundleLoader::dependenciesLoaded(uint32_t hash, bool& missing) {
  KtVector<uint32_t> deps(m_objectPool);
  (void)deps.setCapacity(0, KtVector<uint32_t>::kUnbounded);  // capacity 0 takes no memory, so it cannot fail
  // Not found means no dependencies; a short list would start the load before them.
  if (m_dependencies.getDependencyHashes(hash, deps) == KtErr::kNoMemory) {
    KtLog::outputArgs("STORAGE", "bundle %08x: no room to list its dependencies, load stays deferred\n", hash);
    return false;
  }
  bool all = true;
  missing = false;
  for (uint32_t dep : deps) {
    KtDSTBundle* bundle = findBundle(dep);
    all = all && bundle != nullptr && bundle->state == KtDSTBundle::kLoaded;
    missing = missing || bundle == nullptr;
  }
  return all;
}

void KtDSTBundleLoader::processDeferredLoads() {
  if (loadInFlight()) return;  // loads run one after another
  for (auto* node = m_deferred.first(); node != nullptr;) {
    auto* next = m_deferred.nextOf(node);
    // Copied because the node is removed before the name is last used.
    const KtBundleName name = node->element().name;
    const uint32_t hash = KtDSTBundleName::hash(name.c_str());
    bool missing = false;
    // A bundle whose dependencies are still on their way keeps its place, and the entries behind
    // it get their chance.
    if (!dependenciesLoaded(hash, missing)) {
      if (missing) {
        // A dependency went away meanwhile; waiting would never end.
        m_deferred.remove(node);
        completeLoadRequests(hash, KT_FAIL(KtErr::kNotFound, "%s: a dependency is no longer loaded", name.c_str()),
                             KtAsyncRequest::kLoadFailed);
      }
      node = next;
      continue;
    }
    m_deferred.remove(node);
    // An earlier entry for the same name has already made the record, so this one just counts as a
    // further reference.
    if (KtDSTBundle* bundle = findBundle(hash)) {
      ++bundle->refs;
      node = next;
      continue;
    }
    const KtErrorCode code = startBundleLoad(hash, name.c_str());
    if (code == 0) return;  // one new load per call
    completeLoadRequests(hash, code, KtAsyncRequest::kLoadFailed);
    failDependents(hash, code);
    // Each pass that gets here has removed its own entry, so starting again from the front comes
    // to an end.
    next = m_deferred.first();  // the list may have changed under the walk
    node = next;
  }
}
