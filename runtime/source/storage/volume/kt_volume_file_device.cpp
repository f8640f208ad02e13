// The volume device's life: opening the volume, its part records and decode chains, and the
// patch layers added over it. Queries, reads and decoding are in kt_volume_file_device_io.cpp.
#include "storage/volume/kt_volume_file_device.h"

#include "base/core/kt_log.h"
#include "base/core/kt_string.h"
#include "base/core/memory/kt_ialloc_pool.h"
#include "base/core/memory/kt_pool_new.h"
#include "storage/chain/kt_stream_chain.h"
#include "storage/chain/kt_stream_link.h"
#include "storage/content/kt_content_file.h"
#include "storage/volume/kt_multi_part_file.h"
#include "storage/volume/kt_numbered_part_file.h"

#include <cstring>
#include <sched.h>

namespace {
// Added to the mode in the three open calls below. Transfers on these files are kept to whole
// units of kUnitBytes, by readWhole here and by read() in the other half of the device.
constexpr uint32_t kModeBypass = 2;
// No TOC is larger: a header claiming more is not read.
constexpr uint32_t kMaxTocBytes = 256u << 20;

// Everything up to and including the last "/" (after "\" became "/"), or "".
void directoryOf(const char* path, KtFixedString<1024>& out) {
  out.assign(path ? path : "");
  (void)out.replaceAll("\\", "/");  // the result is no longer than the path
  char* slash = strrchr(out.data(), '/');
  // The cut keeps the slash, so "data\vol.bin" ends as "data/" and a part name can be appended
  // directly. "vol.bin" has no slash and is cut at index 0.
  out.data()[slash ? slash - out.c_str() + 1 : 0] = 0;
}
} // namespace

// The key is held by pointer and used again for each encrypted TOC, so it must outlive the device.
// Without a scratch heap, TOC reads take their buffers from the main heap.
KtVolumeFileDevice::KtVolumeFileDevice(const KtPublicKey* key, KtIAllocPool* heap, KtIAllocPool* scratchHeap,
                                       uint32_t handleCount, KtContentManager* contentManager)
    : m_toc(heap, key), m_parts(heap), m_heap(heap), m_scratchHeap(scratchHeap ? scratchHeap : heap),
      m_handleCount(handleCount), m_contentManager(contentManager), m_key(key), m_layers(heap) {
  (void)m_parts.setCapacity(2, KtVector<KtVolumePart>::kUnbounded);  // refused: grows on demand
  (void)m_layers.setCapacity(2, KtVector<KtVolumeToc*>::kUnbounded);  // refused: grows on demand
  // The extra 4 bytes keep the request above zero when handleCount is 0.
  m_freeHandles = static_cast<int32_t*>(heap->allocateAligned(handleCount * sizeof(int32_t) + 4, 4));
  m_handleNodes = static_cast<uint32_t*>(heap->allocateAligned(handleCount * sizeof(uint32_t) + 4, 4));
  if (m_freeHandles == nullptr || m_handleNodes == nullptr) {
    KtLog::outputArgs("ENGINE", "volume: no room for %u handles\n", handleCount);
    // A count of zero marks the device as unusable: openVolume then refuses with kNoMemory, and
    // findHandleNode rejects any handle.
    m_handleCount = 0;
    return;
  }
  // The free list is a stack used from its end: with 4 handles, open() gives out 3 first, then 2,
  // and close() puts a handle back on top.
  for (uint32_t i = 0; i < handleCount; ++i) {
    m_freeHandles[i] = int32_t(i);
    m_handleNodes[i] = KtVolumeToc::kNoNode;
  }
  m_freeCount = handleCount;
}

KtVolumeFileDevice::~KtVolumeFileDevice() {
  // The handle arrays belong to the device and not to an open volume, so releaseAll leaves them
  // and they are freed here.
  releaseAll();
  if (m_freeHandles != nullptr) ktPoolFree(m_heap, m_freeHandles);
  if (m_handleNodes != nullptr) ktPoolFree(m_heap, m_handleNodes);
}

// Takes the device back to its unopened state. Layers go first because their part records lie
// above the volume's own in m_parts; the TOC goes last because part files may hold a pointer to
// it. openVolume calls this with the write lock held, but no layer can exist at that point, so
// removePatch is not entered and does not take the lock a second time.
void KtVolumeFileDevice::releaseAll() {
  while (!m_layers.isEmpty()) (void)removePatch(nullptr);  // the top layer always goes
  releaseParts(0);
  for (KtStreamChain*& chain : m_chains) {
    ktPoolDelete(m_heap, chain);
    chain = nullptr;
  }
  if (m_tickets != nullptr) ktPoolFree(m_heap, m_tickets);
  if (m_produced != nullptr) ktPoolFree(m_heap, m_produced);
  m_tickets = nullptr;
  m_produced = nullptr;
  m_ticketCapacity = m_ticketCount = 0;
  // Rebuilding the TOC in place gives an unloaded one on the same heap and key, so openVolume can
  // be tried again after a failure.
  m_toc.~KtVolumeToc();
  new (&m_toc) KtVolumeToc(m_heap, m_key);
  m_blockSize = 0;
}

// Returns null when the heap is full. The link to m_wake is made before the file is opened or
// read.
KtIAsyncFile* KtVolumeFileDevice::makeContentFile(const KtContentId& id) {
  KtIAsyncFile* file = ktPoolNew<KtContentFile>(m_heap, m_contentManager, id, kRetryDelayMs);
  if (file != nullptr) file->setLinkedWaitable(&m_wake);
  return file;
}

// Accepts null, so callers can pass slots that were not filled. Clearing m_current first keeps
// wait() and read() from using a deleted file.
void KtVolumeFileDevice::destroyFile(KtIAsyncFile* file) {
  if (file == nullptr) return;
  if (m_current == file) m_current = nullptr;
  ktPoolDelete(m_heap, file);
}

// Blocking read of a byte range that need not be aligned. The range is widened to whole units, and
// skip tells where the wanted bytes begin in out. If a unit were 2048 bytes, offset 5000 and
// length 100 would read 2048 bytes from 4096, with skip 904. On success the caller frees out to
// m_scratchHeap; on failure out is null.
KtErrorCode KtVolumeFileDevice::readWhole(KtIAsyncFile& file, uint64_t offset, uint32_t length, uint8_t*& out,
                                          uint32_t& skip) {
  const uint64_t start = offset / kUnitBytes * kUnitBytes;
  skip = uint32_t(offset - start);
  const uint64_t total = (uint64_t(skip) + length + kUnitBytes - 1) / kUnitBytes * kUnitBytes;
  // The sum is made in 64 bits and bounded here, so the casts to uint32_t below lose nothing.
  KT_FAIL_IF(total > 0xFFFFFFF0ull, KtErr::kIoError, "volume: a TOC of %u bytes cannot be read", length);
  out = static_cast<uint8_t*>(m_scratchHeap->allocateAligned(uint32_t(total), 16));
  KT_FAIL_IF(out == nullptr, KtErr::kNoMemory, "volume: no room to read %u TOC bytes", length);
  uint32_t got = 0;
  KtErrorCode code = file.readAsync(out, start, uint32_t(total), &got, nullptr);
  if (code == 0) code = file.wait(KtWaitable::kForever);
  if (code == 0) code = file.getStatus();
  // Rounding up can ask for bytes past the end of the file, so a short read is accepted as long as
  // it covers skip plus length.
  if (code == 0 && got < uint64_t(skip) + length) code = KT_FAIL(KtErr::kIoError, "volume: TOC cut short (%u bytes)", got);
  if (code != 0) {
    ktPoolFree(m_scratchHeap, out);
    out = nullptr;
  }
  return code;
}

// Header first, then the whole TOC it announces.
KtErrorCode KtVolumeFileDevice::readToc(KtIAsyncFile& file, uint64_t offset, bool encrypted, KtVolumeToc& toc) {
  uint8_t* data = nullptr;
  uint32_t skip = 0;
  if (KtErrorCode code = readWhole(file, offset, KtVolumeToc::kHeaderBytes, data, skip)) return code;
  uint8_t header[KtVolumeToc::kHeaderBytes];
  KtErrorCode code = 0;
  if (encrypted) {
    // This key serves the header check alone. The TOC is read again below and handed to loadBase
    // still encrypted.
    KtAesKey key;
    code = KtVolumeToc::decryptHeader(*m_key, key, data + skip, header);
  } else {
    memcpy(header, data + skip, sizeof(header));
  }
  // The first buffer goes before the second read; the header copy on the stack is what the checks
  // use.
  ktPoolFree(m_scratchHeap, data);
  if (code != 0) return code;
  const uint32_t size = KtVolumeToc::getTocSize(header);
  // The announced size is checked before it decides an allocation. A size below the header's own
  // would leave less than was already read.
  KT_FAIL_IF(!KtVolumeToc::isHeaderValid(header) || size < KtVolumeToc::kHeaderBytes || size > kMaxTocBytes, KtErr::kIoError,
             "volume: the TOC header is not valid");
  if ((code = readWhole(file, offset, size, data, skip)) != 0) return code;
  // The choice follows encryption and not the role of the TOC: an encrypted patch also goes
  // through loadBase.
  code = encrypted ? toc.loadBase(data + skip, size) : toc.loadPatch(data + skip, size);
  ktPoolFree(m_scratchHeap, data);
  // Lack of memory is passed on as it is, so a caller can tell it from a damaged TOC. Other load
  // errors become kIoError.
  if (code == 0 || code == KtErr::kNoMemory) return code;
  return KT_FAIL(KtErr::kIoError, "volume: the TOC did not load (%s)", KtError::text(code));
}

KtErrorCode KtVolumeFileDevice::openVolume(const char* path, const KtContentId& id, uint32_t cacheWord, uint32_t mode,
                                           uint32_t defaultPartFileSize) {
  (void)cacheWord;  // the file cache keeps no copies on this platform: parts are never wrapped
  // The write lock is held for the whole opening, so no lookup sees a TOC whose chains or parts
  // are not there yet.
  KtWriteLockScope lock(m_lock);
  KT_FAIL_IF(m_toc.isLoaded(), KtErr::kAlreadyStarted, "volume: %s is open already", m_volumePath.c_str());
  KT_FAIL_IF(m_handleCount == 0, KtErr::kNoMemory, "volume: the device has no handles");
  KtIAsyncFile* file = makeContentFile(id);
  KT_FAIL_IF(file == nullptr, KtErr::kNoMemory, "volume: no room for a file");
  KtErrorCode code = file->open(path, mode | kModeBypass);
  if (code == 0) code = readToc(*file, 0, true, m_toc);
  // This file served the TOC alone. Each part gets its own file in addParts, even one with the
  // same path.
  destroyFile(file);
  if (code == 0) code = buildDecodeChains();
  if (code == 0) {
    // A part size in the TOC wins over the caller's default and means numbered content files. With
    // none in the TOC but a default given, parts are numbered and read through KtMultiPartFile.
    // With both zero, each part is one whole file.
    const uint32_t own = m_toc.getPartBlockSize();
    uint32_t flags = own != 0 ? KtVolumePart::kContentFiles : 0;
    const uint32_t partFileSize = own != 0 ? own : defaultPartFileSize;
    if (partFileSize != 0) flags |= KtVolumePart::kNumbered;
    code = addParts(m_toc, path, flags, id, mode, partFileSize);
  }
  // A failure at any step above undoes the lot, including a TOC that did load; otherwise the next
  // call would report the volume as open already.
  if (code != 0) {
    releaseAll();
    return code;
  }
  m_volumePath.assign(path);
  return 0;
}

// Needs a loaded TOC, since the block size and the key text come from it. On failure the chains
// built so far stay in m_chains for releaseAll to delete.
KtErrorCode KtVolumeFileDevice::buildDecodeChains() {
  m_blockSize = m_toc.getBlockSize();
  KT_FAIL_IF(m_blockSize == 0 || m_blockSize % kUnitBytes != 0, KtErr::kIoError, "volume: block size %u", m_blockSize);
  KT_FAIL_IF(m_chainKey.setKey(256, m_toc.getKeyText()) != 0, KtErr::kIoError, "volume: the volume's key text is bad");
  struct Kind {
    uint32_t block;
    uint8_t link;
  };
  const uint32_t sizes[KtStreamChain::kKindCount] = {};
  KtStreamChainParams params;
  params.codecAllocator = m_heap;
  params.aesKey = &m_chainKey;
  // One single-link chain per block kind, stored at the kind's own number so that startDecode can
  // index by it. Kinds without an entry here stay null and are refused there.
  for (const Kind& kind : {Kind{KtVolumeToc::kStored, KtLinkKind::kCopy}, Kind{KtVolumeToc::kAesEncrypted, KtLinkKind::kAesDecrypt},
                           Kind{KtVolumeToc::kDeflated, KtLinkKind::kInflate}}) {
    KtStreamChain* chain = ktPoolNew<KtStreamChain>(m_heap, &kind.link, 1u, sizes, kLanes, m_heap, m_heap, params);
    KT_FAIL_IF(chain == nullptr, KtErr::kNoMemory, "volume: no room for a decode chain");
    // The chain is stored before its build error is looked at, so that a chain that failed to
    // build is still deleted by releaseAll.
    m_chains[kind.block] = chain;
    KT_FAIL_IF(chain->buildError != 0, chain->buildError, "volume: decode chain of kind %u not built", kind.block);
  }
  return 0;
}

// Reaches just the chains that exist now. Before openVolume there are none, and the workers are
// not remembered for later, so call this after the volume is open.
void KtVolumeFileDevice::setDecodeWorkers(KtWorkerSet* workers) {
  KtWriteLockScope lock(m_lock);
  for (KtStreamChain* chain : m_chains)
    if (chain != nullptr) chain->workerSet = workers;
}

// One record per part of the layer, appended in order: a record's place is its global part index.
KtErrorCode KtVolumeFileDevice::addParts(KtVolumeToc& layer, const char* volumePath, uint32_t flags,
                                         const KtContentId& id, uint32_t mode, uint32_t partFileSize) {
  KtFixedString<1024> folder;
  directoryOf(volumePath, folder);
  // Numbered parts of one layer share these two sources; each KtNumberedPartFile is given both.
  KtIAsyncFile* sources[2] = {nullptr, nullptr};
  if (flags & KtVolumePart::kNumbered) {
    for (KtIAsyncFile*& source : sources) {
      if (flags & KtVolumePart::kContentFiles) {
        source = makeContentFile(id);
      } else {
        source = ktPoolNew<KtMultiPartFile>(m_heap, m_heap, &layer, folder.c_str(), m_contentManager, id, mode,
                                            partFileSize, 0u, layer.getPartCount(), kRetryDelayMs);
        if (source != nullptr) source->setLinkedWaitable(&m_wake);
      }
      if (source == nullptr) {
        // If the first source failed, this entry is null and nothing is destroyed. If the second
        // failed, the first is released here.
        destroyFile(sources[0]);
        return KT_FAIL(KtErr::kNoMemory, "volume: no room for the part-file sources");
      }
    }
  }
  for (uint32_t p = 0; p < layer.getPartCount(); ++p) {
    KtErrorCode code = addPart(layer, p, folder, flags, id, mode, sources);
    if (code != 0) {
      // Once part 0 has a record, that record owns the sources, and the caller's releaseParts
      // frees them. Releasing them here for a later part would free them twice.
      if (p == 0) {
        destroyFile(sources[0]);
        destroyFile(sources[1]);
      }
      return code;
    }
  }
  return 0;
}

KtErrorCode KtVolumeFileDevice::addPart(KtVolumeToc& layer, uint32_t part, const KtFixedString<1024>& folder,
                                        uint32_t flags, const KtContentId& id, uint32_t mode, KtIAsyncFile* sources[2]) {
  KtVolumePart record;
  record.flags = flags;
  record.layer = &layer;
  // For a part with its own file this is its own place in m_parts. An inner part replaces it below
  // with the part that holds it.
  record.partIndex = m_parts.count();
  record.contentId = id;
  KtFixedString<1024> path(folder.c_str());
  KT_FAIL_IF(!path.append(layer.getPartName(part)), KtErr::kNameTooLong, "volume: part path too long");
  KtErrorCode code = 0;
  // An inner part is a file of the volume itself. It gets no file object, just the holding part
  // and an offset, which translate() follows when reading.
  if (flags & KtVolumePart::kInner) {
    const uint32_t node = m_toc.lookup(path.c_str());
    KT_FAIL_IF(node == KtVolumeToc::kNoNode || m_toc.isDirectory(node), KtErr::kNotFound, "volume: no inner part %s",
               path.c_str());
    // Reads of an inner part go straight to the holder's bytes, so its blocks must be stored
    // plainly. One encoded block would make the offsets meaningless.
    for (uint32_t b = 0; b < m_toc.getBlockCount(node); ++b)
      KT_FAIL_IF(m_toc.getBlockKind(node, b) != KtVolumeToc::kStored, KtErr::kInvalid, "volume: inner part %s is encoded",
                 path.c_str());
    record.node = node;
    record.partIndex = m_toc.getPartIndex(node);
    record.offset = m_toc.getDataOffset(node);
  } else {
    if (flags & KtVolumePart::kNumbered)
      record.file = ktPoolNew<KtNumberedPartFile>(m_heap, &layer, sources[0], sources[1], 0u);
    else
      record.file = makeContentFile(id);
    KT_FAIL_IF(record.file == nullptr, KtErr::kNoMemory, "volume: no room for part %s", path.c_str());
    record.owned[0] = record.file;
    if ((flags & KtVolumePart::kNumbered) && part == 0) {
      // Part 0 takes the shared sources. releaseParts works from the end, so part 0 of a layer
      // goes last, and its owned list puts the numbered file ahead of the sources it reads from.
      record.owned[1] = sources[0];
      record.owned[2] = sources[1];
    }
    record.file->setLinkedWaitable(&m_wake);
    code = record.file->open(path.c_str(), mode | kModeBypass);
  }
  if (code == 0) code = m_parts.append(record);
  // For an inner part owned[0] is null and there is nothing to destroy.
  if (code != 0) {
    destroyFile(record.owned[0]);
    // Sources of part 0 are the caller's to release when the record never existed.
    return code;
  }
  return 0;
}

// Drops records from the end down to index from; 0 drops them all. Working backwards keeps the
// indices of the remaining records unchanged.
void KtVolumeFileDevice::releaseParts(uint32_t from) {
  while (m_parts.count() > from) {
    KtVolumePart& record = m_parts[m_parts.count() - 1];
    for (KtIAsyncFile* file : record.owned) destroyFile(file);
    // A later layer can reuse this part index. A cache entry left behind would then answer reads
    // of the new part with the old part's bytes.
    if (m_cache[0].part == m_parts.count() - 1) m_cache[0].key = -1;
    if (m_cache[1].part == m_parts.count() - 1) m_cache[1].key = -1;
    m_parts.remove(m_parts.count() - 1);
  }
}

// Common path of addPatch and addEncryptedPatch. The patch TOC is read before the write lock is
// taken, so lookups on the volume are not held up by that transfer.
KtErrorCode KtVolumeFileDevice::addLayer(const char* path, const KtContentId& id, uint32_t mode, bool encrypted,
                                         KtVolumeToc** outLayer) {
  if (outLayer) *outLayer = nullptr;
  KT_FAIL_IF(!m_toc.isLoaded(), KtErr::kNotAllowed, "volume: no volume under the patch %s", path ? path : "");
  KtIAsyncFile* file = makeContentFile(id);
  KtVolumeToc* layer = ktPoolNew<KtVolumeToc>(m_heap, m_heap, m_key);
  KtErrorCode code = file == nullptr || layer == nullptr ? KT_FAIL(KtErr::kNoMemory, "volume: no room for a patch") : 0;
  if (code == 0) code = file->open(path, mode | kModeBypass);
  if (code == 0) code = readToc(*file, 0, encrypted, *layer);
  destroyFile(file);
  KtWriteLockScope lock(m_lock);
  // Marks where the layer's records begin, so that a failure removes these and leaves earlier
  // layers alone.
  const uint32_t firstRecord = m_parts.count();
  if (code == 0) {
    const uint32_t own = layer->getPartBlockSize();
    code = addParts(*layer, path, own != 0 ? KtVolumePart::kContentFiles | KtVolumePart::kNumbered : 0, id, mode, own);
  }
  if (code == 0) code = m_toc.attachLayer(layer);
  if (code == 0 && (code = m_layers.append(layer)) != 0) (void)m_toc.detachTopLayer();  // the layer just attached is on top
  if (code != 0) {
    // Parts go before the layer, because their records and numbered files point to it.
    releaseParts(firstRecord);
    ktPoolDelete(m_heap, layer);
    return code;
  }
  if (outLayer) *outLayer = layer;
  return 0;
}

KtErrorCode KtVolumeFileDevice::addPatch(const char* path, const KtContentId& id, uint32_t mode, KtVolumeToc** outLayer) {
  return addLayer(path, id, mode, false, outLayer);
}

KtErrorCode KtVolumeFileDevice::addEncryptedPatch(const char* path, const KtContentId& id, uint32_t mode,
                                                  KtVolumeToc** outLayer) {
  return addLayer(path, id, mode, true, outLayer);
}

// Adds a patch whose TOC and parts are files inside the open volume. The TOC is read through the
// holding part's own file, so the write lock is needed from the start, unlike in addLayer.
KtErrorCode KtVolumeFileDevice::addInnerPatch(const char* path, KtVolumeToc** outLayer) {
  if (outLayer) *outLayer = nullptr;
  KtWriteLockScope lock(m_lock);
  KT_FAIL_IF(!m_toc.isLoaded(), KtErr::kNotAllowed, "volume: no volume under the patch %s", path ? path : "");
  const uint32_t found = m_toc.lookup(path);
  KT_FAIL_IF(found == KtVolumeToc::kNoNode || m_toc.isDirectory(found), KtErr::kNotFound, "volume: no patch %s inside",
             path ? path : "");
  // Where the patch file has several copies, this picks the one nearest to the last transfer's
  // end.
  const uint32_t node = m_toc.nearestCopy(found, 0, m_headPosition, m_headPart);
  for (uint32_t b = 0; b < m_toc.getBlockCount(node); ++b)
    KT_FAIL_IF(m_toc.getBlockKind(node, b) != KtVolumeToc::kStored, KtErr::kInvalid, "volume: inner patch %s is encoded", path);
  uint32_t part = 0;
  uint64_t position = 0;
  // The holding part may itself be inner, so translate() yields both the real file and the TOC's
  // position in it, which need not lie on a unit boundary; readWhole allows for that.
  KtIAsyncFile* file = translate(m_toc.getPartIndex(node), m_toc.getDataOffset(node), part, position);
  KT_FAIL_IF(file == nullptr, KtErr::kNotFound, "volume: the part of %s is not there", path);
  // The file stream may be reading that part: its transfer ends before this read starts.
  m_mutex.lock();
  // wait() takes m_mutex but not m_lock, so the reading thread can still collect its transfer and
  // clear m_current while this thread holds the write lock. The mutex must be let go in each round
  // for that to happen.
  while (m_current == file) {
    m_mutex.unlock();
    sched_yield();
    m_mutex.lock();
  }
  KtVolumeToc* layer = ktPoolNew<KtVolumeToc>(m_heap, m_heap, m_key);
  KtErrorCode code = layer == nullptr ? KT_FAIL(KtErr::kNoMemory, "volume: no room for a patch") : readToc(*file, position, false, *layer);
  m_mutex.unlock();
  // Numbered part files would need files outside the volume, which inner records cannot describe.
  if (code == 0 && layer->getPartBlockSize() != 0) code = KT_FAIL(KtErr::kInvalid, "volume: inner patch %s has part files", path);
  const uint32_t firstRecord = m_parts.count();
  if (code == 0) code = addParts(*layer, path, KtVolumePart::kInner, KtContentId(), 0, 0);
  if (code == 0) code = m_toc.attachLayer(layer);
  if (code == 0 && (code = m_layers.append(layer)) != 0) (void)m_toc.detachTopLayer();  // the layer just attached is on top
  if (code != 0) {
    releaseParts(firstRecord);
    ktPoolDelete(m_heap, layer);
    return code;
  }
  if (outLayer) *outLayer = layer;
  return 0;
}

// Layers come off in the reverse order of adding. Null means the top one; any other layer is
// refused, because part records are cut off from the end of m_parts.
KtErrorCode KtVolumeFileDevice::removePatch(KtVolumeToc* layer) {
  KtWriteLockScope lock(m_lock);
  KtMutexLock hold(m_mutex);
  if (m_layers.isEmpty()) return KT_FAIL(KtErr::kNotAllowed, "volume: no patch layer to remove");
  KtVolumeToc* top = m_layers[m_layers.count() - 1];
  KT_FAIL_IF(layer != nullptr && layer != top, KtErr::kInvalid, "volume: only the last patch added can be removed");
  // A transfer from one of the layer's parts ends before its files go.
  for (uint32_t p = top->getFirstPart(); p < m_parts.count(); ++p)
    if (m_current != nullptr && m_parts[p].file == m_current) {
      (void)m_current->wait(KtWaitable::kForever);  // collected only so that the file can go
      // Inner records have a null file, so the null test on m_current keeps them from matching
      // when no transfer runs. A read of an inner part uses the holder's file, which stays.
      m_current = nullptr;
    }
  // The layer is detached before its parts go, and it is deleted last because getFirstPart is
  // still asked of it.
  if (KtErrorCode code = m_toc.detachTopLayer()) return code;
  releaseParts(top->getFirstPart());
  m_layers.remove(m_layers.count() - 1);
  ktPoolDelete(m_heap, top);
  return 0;
}
