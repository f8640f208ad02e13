// The volume device's block-device operations: lookups, handles, seek estimates, block reads
// with the read cache, and decoding through the stream chains.
#include "storage/volume/kt_volume_file_device.h"

#include "base/core/kt_log.h"
#include "base/core/kt_string.h"
#include "base/core/memory/kt_ialloc_pool.h"
#include "base/core/memory/kt_pool_new.h"
#include "storage/chain/kt_stream_chain.h"
#include "storage/io/kt_i_async_file.h"
#include "storage/manager/kt_directory_listing.h"
#include "storage/volume/kt_numbered_part_file.h"

#include <cstring>

namespace {
constexpr uint32_t kNoNode = KtVolumeToc::kNoNode;
// Directories at depth 0 to 64 are entered by notifyNode and deeper ones are skipped, which bounds
// the recursion.
constexpr uint32_t kMaxNotifyDepth = 64;

// The larger value comes first, so the unsigned subtraction cannot wrap.
uint64_t distanceBetween(uint64_t a, uint64_t b) { return a > b ? a - b : b - a; }
} // namespace

// Turns a part and a position into a real file and the position in it. If part 3 is inner, at
// offset 1000 of part 1, then position 50 of part 3 becomes position 1050 of part 1. Returns null
// for an unknown part and then leaves the outputs alone. The caller holds m_lock, since m_parts
// changes under it.
KtIAsyncFile* KtVolumeFileDevice::translate(uint32_t part, uint64_t position, uint32_t& outPart,
                                            uint64_t& outPosition) const {
  // Inner parts lead to the part holding them; the records were made in order, so the chain is short.
  for (uint32_t steps = 0; steps <= m_parts.count() && part < m_parts.count(); ++steps) {
    const KtVolumePart& record = m_parts[part];
    if (record.file != nullptr) {
      outPart = part;
      outPosition = position;
      return record.file;
    }
    position += record.offset;
    part = record.partIndex;
  }
  return nullptr;
}

// Picks the copy of a file whose block lies nearest to where the last transfer ended. read() and
// estimateSeek both use it, so an estimate speaks of the copy that would be read while the head
// stays put.
uint32_t KtVolumeFileDevice::chooseCopy(uint32_t node, uint32_t block) const {
  const uint32_t part = m_toc.getPartIndex(node);
  if (part < m_parts.count() && m_parts[part].file != nullptr)
    return m_toc.nearestCopy(node, block, m_headPosition, m_headPart);
  // Copies can exist at two levels: of the file itself, or of the inner part that contains it.
  // Either flag is enough to search.
  const bool copies = (m_toc.getFlags(node) & KtVolumeToc::kCopySelect) != 0 ||
                      (part < m_parts.count() && m_parts[part].node != kNoNode &&
                       (m_toc.getFlags(m_parts[part].node) & KtVolumeToc::kCopySelect) != 0);
  if (!copies) return node;
  // Copies inside inner parts: compare where each copy's block lands after translation.
  uint32_t best = node;
  // Copies on another part than the head's are passed over, and if none is on it the given node is
  // kept. With the head at 5000 and copies at 1000 and 5600, the distances are 4000 and 600 and
  // the second wins. On a tie the earlier copy stays.
  uint64_t bestDistance = UINT64_MAX;
  const uint32_t first = m_toc.firstCopy(node);
  uint32_t copy = first;
  for (uint32_t steps = 0; copy != kNoNode && steps <= m_toc.getNodeCount(); ++steps) {
    uint32_t at = 0;
    uint64_t position = 0;
    if (translate(m_toc.getPartIndex(copy), m_toc.getDataOffset(copy) + m_toc.getBlockOffset(copy, block), at, position) &&
        at == m_headPart && distanceBetween(position, m_headPosition) < bestDistance) {
      bestDistance = distanceBetween(position, m_headPosition);
      best = copy;
    }
    copy = m_toc.nextCopy(copy);
    // The copies may form a ring, so reaching the first one again ends the walk. The step limit
    // covers a list that loops elsewhere.
    if (copy == first) break;
  }
  return best;
}

// Gives a key that no live cache entry has. -1 is skipped because read() and estimateSeek take it
// as no key.
int32_t KtVolumeFileDevice::nextCacheKey() {
  for (;;) {
    ++m_keyCounter;
    if (m_keyCounter == -1 || m_keyCounter == -2 || m_keyCounter == m_cache[0].key || m_keyCounter == m_cache[1].key)
      continue;
    return m_keyCounter;
  }
}

// Closed handles yield kNoNode as well, because close() resets their entry. Callers hold m_mutex.
uint32_t KtVolumeFileDevice::findHandleNode(int32_t handle) const {
  if (handle < 0 || uint32_t(handle) >= m_handleCount) return kNoNode;
  return m_handleNodes[handle];
}

KtErrorCode KtVolumeFileDevice::exists(const char* path) {
  KtReadLockScope lock(m_lock);
  return m_toc.lookup(path) != kNoNode ? 0 : KtError::setLast(KtErr::kNotFound);
}

KtErrorCode KtVolumeFileDevice::getAttributes(const char* path, uint32_t* outFlags) {
  KtReadLockScope lock(m_lock);
  if (outFlags) *outFlags = 0;
  const uint32_t node = m_toc.lookup(path);
  if (node == kNoNode) return KtError::setLast(KtErr::kNotFound);
  // Bit 0 says that the path exists, and bit 1 that the node is cacheable. Directories are
  // reported too.
  if (outFlags) *outFlags = 1u | (m_toc.isCacheable(node) ? 2u : 0u);
  return 0;
}

KtErrorCode KtVolumeFileDevice::getFileInfo(const char* path, uint64_t* outSize, uint64_t* outStoredSize,
                                            uint32_t* outWord, bool* outFlag) {
  KtReadLockScope lock(m_lock);
  const uint32_t node = m_toc.lookup(path);
  const bool found = node != kNoNode;
  // On a miss the outputs are still written, as zero or false, so the caller does not read stale
  // values.
  if (outSize) *outSize = found ? m_toc.getFileSize(node) : 0;
  if (outStoredSize) *outStoredSize = found ? m_toc.getStoredSize(node) : 0;
  if (outWord) *outWord = found ? m_toc.getBlockCount(node) : 0;
  if (outFlag) *outFlag = found && (m_toc.getFlags(node) & KtVolumeToc::kReported) != 0;
  return found ? 0 : KtError::setLast(KtErr::kNotFound);
}

// kNoNode stands for the top level, whose entries are the root node and its siblings. The pattern
// must be lower case already. added is set on success and not cleared, so the caller sets it to
// false first.
void KtVolumeFileDevice::listInto(uint32_t directory, KtDirectoryListing& listing, const char* pattern, bool& added) {
  uint32_t child = directory == kNoNode ? m_toc.getRoot() : m_toc.firstChild(directory);
  for (uint32_t steps = 0; child != kNoNode && steps <= m_toc.getNodeCount(); ++steps, child = m_toc.nextSibling(child)) {
    // The match uses a lower-case copy, while the listing gets the name as the TOC spells it.
    KtFixedString<1024> lower(m_toc.getName(child));
    KtString::toLower(lower.data());
    if (!KtString::matchWildcard(pattern, lower.c_str())) continue;
    const KtErrorCode code = m_toc.isDirectory(child) ? listing.addDirectory(m_toc.getName(child))
                                                       : listing.addFile(m_toc.getName(child));
    if (code == 0) added = true;
  }
}

KtErrorCode KtVolumeFileDevice::listDirectory(const char* pathOrPattern, KtDirectoryListing& listing) {
  KtReadLockScope lock(m_lock);
  listing.clear();
  const char* text = pathOrPattern ? pathOrPattern : "";
  const char* slash = strrchr(text, '/');
  KtFixedString<1024> pattern(slash ? slash + 1 : text);
  if (pattern.isEmpty()) pattern.assign("*");
  KtString::toLower(pattern.data());
  uint32_t directory = kNoNode;
  if (slash != nullptr) {
    KtFixedString<1024> folder(text);
    folder.data()[slash - text] = 0;
    if (!folder.isEmpty() && !(folder.c_str()[0] == '/' && folder.c_str()[1] == 0)) {
      directory = m_toc.lookup(folder.c_str());
      if (directory == kNoNode || !m_toc.isDirectory(directory)) return KtError::setLast(KtErr::kNotFound);
    }
  }
  bool added = false;
  listInto(directory, listing, pattern.c_str(), added);
  // An existing directory without a match also reports kNotFound.
  return added ? 0 : KtError::setLast(KtErr::kNotFound);
}

// Tells how far a read of these blocks would be from the last transfer's end, without starting it.
// In outKind, 1 means that the run starts inside the cached range, 2 that it ends there, and 3
// both.
KtErrorCode KtVolumeFileDevice::estimateSeek(const char* path, uint32_t firstBlock, uint32_t blockCount, int32_t cacheKey,
                                             int32_t* outKind, uint64_t* outDistance, bool* outForward, bool* outAligned) {
  KtReadLockScope lock(m_lock);
  KtMutexLock hold(m_mutex);
  *outKind = 0;
  *outDistance = UINT64_MAX;
  *outForward = true;
  *outAligned = false;
  const uint32_t node = m_toc.lookup(path);
  if (node == kNoNode || m_toc.isDirectory(node)) return KtError::setLast(KtErr::kNotFound);
  const uint32_t copy = chooseCopy(node, firstBlock);
  uint32_t part = 0;
  uint64_t position = 0;
  if (translate(m_toc.getPartIndex(copy), m_toc.getDataOffset(copy) + m_toc.getBlockOffset(copy, firstBlock), part,
                position) == nullptr)
    return KtError::setLast(KtErr::kNotFound);
  const uint64_t unitStart = position / kUnitBytes * kUnitBytes;
  *outAligned = position == unitStart;
  // read() starts its transfers on a unit boundary, so distance is measured from there and not
  // from the block itself.
  uint64_t reference = unitStart;
  if (cacheKey != -1) {
    const CacheEntry* entry = m_cache[0].key == cacheKey ? &m_cache[0] : m_cache[1].key == cacheKey ? &m_cache[1] : nullptr;
    if (entry == nullptr) {
      // No entry holds this key any more, so nothing is cached for it, and the distance is taken
      // from the unrounded position.
      reference = position;
    } else if (entry->part == part) {
      const uint64_t end = position + m_toc.getRunStoredSize(copy, firstBlock, blockCount);
      const uint64_t cachedEnd = entry->position + entry->length;
      const bool startsInside = position >= entry->position && position < cachedEnd;
      const bool endsInside = end > entry->position && end <= cachedEnd;
      *outKind = (startsInside ? 1 : 0) | (endsInside ? 2 : 0);
      // The run is held in full and no seek is needed. The distance is then the run's offset
      // inside the cached range.
      if (*outKind == 3) {
        *outDistance = position - entry->position;
        *outForward = true;
        return 0;
      }
      // The front is in memory, so reading would go on at the end of the cached range. With 4096
      // to 8192 cached and a run from 6000 to 9000, the reference becomes 8192.
      if (*outKind == 1) reference = cachedEnd;
    }
  }
  // A distance between two parts has no meaning, so another part keeps the UINT64_MAX set at the
  // start. A reference equal to the head gives distance 0 and outForward false.
  if (part == m_headPart) {
    *outForward = reference > m_headPosition;
    *outDistance = distanceBetween(reference, m_headPosition);
  }
  return 0;
}

// Opening touches no file: the handle just remembers the TOC node, and later calls use the node
// without looking up the path again.
KtErrorCode KtVolumeFileDevice::open(const char* path, int32_t mode, int32_t* outHandle) {
  KtReadLockScope lock(m_lock);
  KtMutexLock hold(m_mutex);
  if (outHandle) *outHandle = -1;
  if (mode != 0) return KtError::setLast(KtErr::kReadOnly);
  const uint32_t node = m_toc.lookup(path);
  if (node == kNoNode) return KtError::setLast(KtErr::kNotFound);
  if (m_toc.isDirectory(node)) return KtError::setLast(KtErr::kIsFolder);
  if (m_freeCount == 0) return KT_FAIL(KtErr::kTooManyFiles, "volume: all %u handles are open", m_handleCount);
  const int32_t handle = m_freeHandles[--m_freeCount];
  m_handleNodes[handle] = node;
  if (outHandle) *outHandle = handle;
  return 0;
}

KtErrorCode KtVolumeFileDevice::close(int32_t handle) {
  KtMutexLock hold(m_mutex);
  // A second close of the same handle stops here. Without the test the handle would enter the free
  // list twice, and two later opens would share it.
  if (findHandleNode(handle) == kNoNode) return KtError::setLast(KtErr::kInvalid);
  m_handleNodes[handle] = kNoNode;
  m_freeHandles[m_freeCount++] = handle;
  return 0;
}

KtErrorCode KtVolumeFileDevice::getBlockInfo(int32_t handle, uint32_t block, uint32_t* outStoredSize,
                                             int32_t* outDecodeKind) {
  KtReadLockScope lock(m_lock);
  KtMutexLock hold(m_mutex);
  const uint32_t node = findHandleNode(handle);
  if (node == kNoNode) return KtError::setLast(KtErr::kInvalid);
  if (outStoredSize) *outStoredSize = m_toc.getBlockStoredSize(node, block);
  // This is the number by which startDecode picks the chain.
  if (outDecodeKind) *outDecodeKind = int32_t(m_toc.getBlockKind(node, block));
  return 0;
}

// Starts one transfer for a run of blocks. kPending means that wait() must collect it; 0 means
// that the data was copied from a cached buffer and no transfer runs. The device keeps pointers to
// the caller's buffers, so a buffer tied to a cache slot must keep its bytes until the slot is
// replaced.
KtErrorCode KtVolumeFileDevice::read(int32_t handle, void* buffer, uint32_t capacity, int32_t cacheSlot,
                                     uint32_t firstBlock, uint32_t blockCount, int32_t* cacheKey,
                                     uint32_t* outDataOffset, uint32_t* outDataBytes, KtWaitable* waitable) {
  KtReadLockScope lock(m_lock);
  KtMutexLock hold(m_mutex);
  // m_current, the head position and the cache entries describe a single transfer, so a second one
  // is refused until wait() has collected the first.
  if (m_current != nullptr) return KtError::setLast(KtErr::kBusy);
  const uint32_t node = findHandleNode(handle);
  if ((reinterpret_cast<uintptr_t>(buffer) & 3) != 0 || node == kNoNode) return KtError::setLast(KtErr::kInvalid);
  const uint32_t copy = chooseCopy(node, firstBlock);
  uint32_t part = 0;
  uint64_t position = 0;
  KtIAsyncFile* file = translate(m_toc.getPartIndex(copy), m_toc.getDataOffset(copy) + m_toc.getBlockOffset(copy, firstBlock),
                                 part, position);
  if (file == nullptr) return KtError::setLast(KtErr::kNotFound);
  const uint64_t bytes = m_toc.getRunStoredSize(copy, firstBlock, blockCount);
  const uint32_t lead = uint32_t(position % kUnitBytes);
  // Data that starts inside a unit comes with extra bytes in front, and this is accepted only from
  // a caller that names a cache slot.
  if (lead != 0 && cacheSlot == -1) return KtError::setLast(KtErr::kInvalid);
  const uint64_t start = position - lead;
  // The transfer covers whole units around the data. If a unit were 2048 bytes, position 5000 with
  // 3000 bytes would give lead 904, start 4096 and length 4096, which reaches past the data's end
  // at 8000.
  uint64_t length = (lead + bytes + kUnitBytes - 1) / kUnitBytes * kUnitBytes;
  if (length > capacity) return KtError::setLast(KtErr::kInvalid);
  if (outDataOffset) *outDataOffset = lead;
  if (outDataBytes) *outDataBytes = uint32_t(bytes);
  // Slot values other than 0 and 1 read without leaving an entry.
  CacheEntry* slot = cacheSlot == 0 || cacheSlot == 1 ? &m_cache[cacheSlot] : nullptr;
  const int32_t key = cacheKey ? *cacheKey : -1;
  const CacheEntry* held = key == -1 ? nullptr : m_cache[0].key == key ? &m_cache[0] : m_cache[1].key == key ? &m_cache[1] : nullptr;
  // A hit needs the same part and the full rounded range, not just the data bytes. The two buffers
  // may overlap, which is why memmove does the copying.
  if (held != nullptr && held->part == part && start >= held->position && start + length <= held->position + held->length) {
    // Everything is in a buffer already: no transfer.
    memmove(buffer, held->buffer + (start - held->position), size_t(length));
    // A new key is made even on a hit, because the slot now describes a different buffer and
    // range.
    const int32_t renewed = nextCacheKey();
    if (cacheKey) *cacheKey = renewed;
    if (slot) *slot = CacheEntry{renewed, part, start, uint32_t(length), static_cast<uint8_t*>(buffer)};
    return 0;
  }
  const uint64_t partEnd = m_toc.getPartEnd(part);
  // Rounding adds at most kReadGranule - 1 bytes, so this test ensures that the longer read still
  // ends before the part does.
  if (start + length + kReadGranule - 1 < partEnd) {
    const uint64_t granular = (length + kReadGranule - 1) / kReadGranule * kReadGranule;
    // The longer read is optional: if the buffer cannot take it, the length in units stands.
    if (granular <= capacity) length = granular;
  }
  const int32_t renewed = nextCacheKey();
  if (cacheKey) *cacheKey = renewed;
  // The transfer is about to overwrite the buffer, so the slot's old entry must not be found any
  // more. If the start fails, the slot stays empty.
  if (slot) slot->key = -1;
  if (KtErrorCode code = file->readAsync(buffer, start, uint32_t(length), nullptr, waitable)) return code;
  m_current = file;
  m_headPart = part;
  // The head is set to the transfer's end at once; chooseCopy and estimateSeek measure from here.
  m_headPosition = start + length;
  // The entry is made before the data has arrived. read() cannot copy from it early, because it
  // answers kBusy until wait() is done, and wait() drops the entry if the transfer fails.
  if (slot) *slot = CacheEntry{renewed, part, start, uint32_t(length), static_cast<uint8_t*>(buffer)};
  return KtErr::kPending;
}

// Collects the transfer that read() started. The mutex is held just to fetch and to clear
// m_current, not during the wait, so other calls and addInnerPatch can go on. With no transfer
// running the result is 0.
KtErrorCode KtVolumeFileDevice::wait(uint32_t timeoutMs) {
  KtIAsyncFile* file = nullptr;
  {
    KtMutexLock hold(m_mutex);
    file = m_current;
  }
  if (file == nullptr) return 0;
  // Only the reading thread starts and collects transfers: the file stays current meanwhile.
  KtErrorCode code = file->wait(timeoutMs);
  // The transfer goes on after a timeout and m_current stays set, so the caller must call again.
  if (code == KtErr::kTimedOut) return KtErr::kPending;
  if (code == 0) code = file->getStatus();
  KtMutexLock hold(m_mutex);
  m_current = nullptr;
  // Both entries are dropped, because the failed transfer may have left a buffer partly filled.
  if (code != 0) m_cache[0].key = m_cache[1].key = -1;
  return code;
}

// Submits one ticket per block. source must point at the first block's stored bytes, which is
// read()'s buffer plus outDataOffset. finishDecode must have collected the previous run, since its
// tickets are forgotten here.
KtErrorCode KtVolumeFileDevice::startDecode(int32_t handle, void* destination, uint32_t room, const void* source,
                                            uint32_t firstBlock, uint32_t count) {
  KtReadLockScope lock(m_lock);
  KtMutexLock hold(m_mutex);
  m_ticketCount = 0;
  const uint32_t node = findHandleNode(handle);
  if (node == kNoNode) return KtError::setLast(KtErr::kInvalid);
  // Both arrays grow together, and the old ones are freed only after both requests succeed, so a
  // refusal leaves the device usable with its former capacity.
  if (count > m_ticketCapacity) {
    auto* tickets = static_cast<KtChain::TransformTicket**>(m_heap->allocateAligned(count * sizeof(void*), alignof(void*)));
    auto* produced = static_cast<uint32_t*>(m_heap->allocateAligned(count * sizeof(uint32_t), 4));
    if (tickets == nullptr || produced == nullptr) {
      if (tickets) ktPoolFree(m_heap, tickets);
      if (produced) ktPoolFree(m_heap, produced);
      return KT_FAIL(KtErr::kNoMemory, "volume: no room to decode %u blocks", count);
    }
    if (m_tickets) ktPoolFree(m_heap, m_tickets);
    if (m_produced) ktPoolFree(m_heap, m_produced);
    m_tickets = tickets;
    m_produced = produced;
    m_ticketCapacity = count;
  }
  const uint8_t* from = static_cast<const uint8_t*>(source);
  uint8_t* to = static_cast<uint8_t*>(destination);
  const uint32_t blocks = m_toc.getBlockCount(node);
  // Stops at the end of the file or of the destination. With a block size of 65536 and room for
  // 100000 bytes, the windows are 65536 and 34464, and a third block is not submitted.
  for (uint32_t i = 0; i < count && firstBlock + i < blocks && room > 0; ++i) {
    const uint32_t block = firstBlock + i;
    const uint32_t kind = m_toc.getBlockKind(node, block);
    // The range test keeps an unexpected kind from indexing past m_chains.
    KtStreamChain* chain = kind < 8 ? m_chains[kind] : nullptr;
    // Blocks submitted before this one are still running and counted, so the caller must call
    // finishDecode after an error too.
    if (chain == nullptr) return KT_FAIL(KtErr::kInvalid, "volume: no decoder for block kind %u", kind);
    const uint32_t stored = m_toc.getBlockStoredSize(node, block);
    const uint32_t window = room < m_blockSize ? room : m_blockSize;
    m_produced[i] = 0;
    // The ticket writes its byte count through this pointer, so m_produced may not be reallocated
    // before finishDecode has waited.
    KtChain::TransformTicket* ticket = chain->submit(from, stored, to, window, &m_produced[i]);
    if (ticket == nullptr) return KT_FAIL(KtErr::kNoMemory, "volume: no decode lane for block %u", block);
    m_tickets[m_ticketCount++] = ticket;
    // Stored blocks lie back to back in the source, while outputs are spaced by full windows.
    from += stored;
    to += window;
    room -= window;
  }
  return 0;
}

// Waits for each ticket even after a failure, since the workers may still be writing to the
// destination. The handle is not used; the tickets belong to the latest startDecode.
KtErrorCode KtVolumeFileDevice::finishDecode(int32_t, uint32_t* outBytes) {
  KtMutexLock hold(m_mutex);
  uint32_t bytes = 0;
  KtErrorCode status = 0, waited = 0;
  for (uint32_t i = 0; i < m_ticketCount; ++i) {
    KtChain::TransformTicket* ticket = m_tickets[i];
    const KtErrorCode code = ticket->wait();
    if (code != 0 && waited == 0) waited = code;
    // The first failure of each sort is kept, and a decoding result outranks an error from the
    // wait.
    if (ticket->getResult() != 0 && status == 0) status = ticket->getResult();
    bytes += m_produced[i];
    // Released last, because the result is read from the ticket.
    ticket->release();
  }
  m_ticketCount = 0;
  if (outBytes) *outBytes = bytes;
  return status != 0 ? status : waited;
}

// Passes a notice to the file behind a node. A directory passes it to its children if recurse is
// set, and is otherwise skipped.
void KtVolumeFileDevice::notifyNode(int32_t kind, uint32_t node, bool recurse, uint32_t depth) {
  if (m_toc.isDirectory(node)) {
    if (!recurse || depth > kMaxNotifyDepth) return;
    for (uint32_t child = m_toc.firstChild(node), steps = 0; child != kNoNode && steps <= m_toc.getNodeCount();
         child = m_toc.nextSibling(child), ++steps)
      notifyNode(kind, child, recurse, depth + 1);
    return;
  }
  // An empty file has no bytes in any part, so there is no range to report.
  if (m_toc.getFileSize(node) == 0) return;
  uint32_t part = 0;
  uint64_t position = 0;
  KtIAsyncFile* file = translate(m_toc.getPartIndex(node), m_toc.getDataOffset(node), part, position);
  if (file == nullptr) return;
  // addPart creates a KtNumberedPartFile for parts with this flag, so the cast holds. That type
  // takes the byte range of the file; for other parts the notice goes to the whole part.
  if (m_parts[part].flags & KtVolumePart::kNumbered)
    (void)static_cast<KtNumberedPartFile*>(file)->notifyFileCache(kind, position, m_toc.getStoredSize(node));  // advisory
  else
    (void)file->notifyFileCache(kind);  // advisory: the cache may keep no notices
}

// The last path component is a wildcard pattern, and word 1 asks for the contents of matching
// directories as well. A path without a slash does nothing, and "/x" addresses the top level.
void KtVolumeFileDevice::notifyChange(int32_t kind, const char* path, uint32_t word) {
  KtReadLockScope lock(m_lock);
  KtMutexLock hold(m_mutex);
  const char* slash = path ? strrchr(path, '/') : nullptr;
  if (slash == nullptr) return;
  KtFixedString<1024> folder(path);
  folder.data()[slash - path] = 0;
  KtFixedString<1024> pattern(slash + 1);
  KtString::toLower(pattern.data());
  const uint32_t directory = folder.isEmpty() ? kNoNode : m_toc.lookup(folder.c_str());
  if (!folder.isEmpty() && (directory == kNoNode || !m_toc.isDirectory(directory))) return;
  uint32_t child = directory == kNoNode ? m_toc.getRoot() : m_toc.firstChild(directory);
  for (uint32_t steps = 0; child != kNoNode && steps <= m_toc.getNodeCount(); ++steps, child = m_toc.nextSibling(child)) {
    KtFixedString<1024> lower(m_toc.getName(child));
    KtString::toLower(lower.data());
    if (KtString::matchWildcard(pattern.c_str(), lower.c_str())) notifyNode(kind, child, word == 1, 0);
  }
}
