// The block device over a storage volume and its patch layers: lookups in the merged tree,
// whole-block reads of the copy nearest the last read, a two-entry read cache, and decoding of
// stored, encrypted and deflated blocks as stream-chain jobs. Read-only.
#pragma once

#include "base/containers/kt_vector.h"
#include "base/core/kt_string_ref.h"
#include "base/sync/kt_mutex.h"
#include "base/sync/kt_rw_lock.h"
#include "base/sync/kt_signal.h"
#include "storage/content/kt_content_id.h"
#include "storage/crypto/kt_aes_link_key.h"
#include "storage/device/kt_file_stream_device.h"
#include "storage/volume/kt_volume_toc.h"

#include <cstdint>

class KtContentManager;
class KtIAllocPool;
class KtIAsyncFile;
class KtPublicKey;
class KtStreamChain;
class KtWorkerSet;
namespace KtChain {
class TransformTicket;
}

// One part of the volume or of a layer. A part inside the volume has no file: its bytes are
// those of a plain file of the volume (node, offset), read through the part that holds it.
struct KtVolumePart {
  static constexpr uint32_t kContentFiles = 1, kNumbered = 2, kCached = 4, kInner = 8;

  KtIAsyncFile* file = nullptr;
  uint32_t flags = 0;
  KtVolumeToc* layer = nullptr;
  uint32_t partIndex = 0;
  uint32_t node = KtVolumeToc::kNoNode;
  uint64_t offset = 0;
  KtContentId contentId;
  // Files this record made and destroys: the part file, and for numbered parts the two sources
  // (owned by the first record of the layer, shared by the rest).
  KtIAsyncFile* owned[3] = {nullptr, nullptr, nullptr};
};

class KtVolumeFileDevice : public KtFileStreamDevice {
public:
  static constexpr uint32_t kReadGranule = 0x20000;
  static constexpr uint32_t kLanes = 16;
  static constexpr int32_t kRetryDelayMs = 20;

  KtVolumeFileDevice(const KtPublicKey* key, KtIAllocPool* heap, KtIAllocPool* scratchHeap, uint32_t handleCount,
                     KtContentManager* contentManager);
  ~KtVolumeFileDevice() override;

  // Reads and checks the TOC, builds the decode chains and opens the parts. 5 for a header that
  // is not valid or a block size that is not whole units; on failure nothing stays open.
  [[nodiscard]] KtErrorCode openVolume(const char* path, const KtContentId& id, uint32_t cacheWord, uint32_t mode,
                                       uint32_t defaultPartFileSize);
  void setDecodeWorkers(KtWorkerSet* workers);
  // Layers: a plain patch file, an encrypted one, or one stored inside the volume. On failure
  // nothing changes.
  [[nodiscard]] KtErrorCode addPatch(const char* path, const KtContentId& id, uint32_t mode, KtVolumeToc** outLayer);
  [[nodiscard]] KtErrorCode addEncryptedPatch(const char* path, const KtContentId& id, uint32_t mode,
                                              KtVolumeToc** outLayer);
  [[nodiscard]] KtErrorCode addInnerPatch(const char* path, KtVolumeToc** outLayer);
  // Null removes the top layer; 1 without layers, 22 for a layer that is not the top one.
  [[nodiscard]] KtErrorCode removePatch(KtVolumeToc* layer);

  const KtVolumeToc& getToc() const { return m_toc; }
  uint32_t getLayerCount() const { return m_layers.count(); }
  uint32_t getOpenHandleCount() const { return m_handleCount - m_freeCount; }

  uint32_t getBlockSize() override { return m_blockSize; }
  [[nodiscard]] KtErrorCode exists(const char* path) override;
  [[nodiscard]] KtErrorCode getAttributes(const char* path, uint32_t* outFlags) override;
  [[nodiscard]] KtErrorCode getFileInfo(const char* path, uint64_t* outSize, uint64_t* outStoredSize, uint32_t* outWord,
                                        bool* outFlag) override;
  [[nodiscard]] KtErrorCode listDirectory(const char* pathOrPattern, KtDirectoryListing& listing) override;
  uint32_t getAlignment() override { return 4; }
  uint32_t getTransferUnit() override { return kUnitBytes; }
  uint32_t getUnitsPerBlock() override { return m_blockSize / kUnitBytes; }
  [[nodiscard]] KtErrorCode estimateSeek(const char* path, uint32_t firstBlock, uint32_t blockCount, int32_t cacheKey,
                                         int32_t* outKind, uint64_t* outDistance, bool* outForward,
                                         bool* outAligned) override;
  // Mode 0 only (30 otherwise); 21 for a directory, 24 with every handle taken.
  [[nodiscard]] KtErrorCode open(const char* path, int32_t mode, int32_t* outHandle) override;
  [[nodiscard]] KtErrorCode read(int32_t handle, void* buffer, uint32_t capacity, int32_t cacheSlot, uint32_t firstBlock,
                                 uint32_t blockCount, int32_t* cacheKey, uint32_t* outDataOffset, uint32_t* outDataBytes,
                                 KtWaitable* waitable) override;
  [[nodiscard]] KtErrorCode write(int32_t, const void*, uint32_t) override { return KtError::setLast(KtErr::kReadOnly); }
  [[nodiscard]] KtErrorCode close(int32_t handle) override;
  [[nodiscard]] KtErrorCode pathCommand(const char*, uint32_t) override { return KtError::setLast(KtErr::kReadOnly); }
  [[nodiscard]] KtErrorCode getBlockInfo(int32_t handle, uint32_t block, uint32_t* outStoredSize,
                                         int32_t* outDecodeKind) override;
  [[nodiscard]] KtErrorCode wait(uint32_t timeoutMs) override;
  [[nodiscard]] KtErrorCode startDecode(int32_t handle, void* destination, uint32_t room, const void* source,
                                        uint32_t firstBlock, uint32_t count) override;
  [[nodiscard]] KtErrorCode finishDecode(int32_t handle, uint32_t* outBytes) override;
  void notifyChange(int32_t kind, const char* path, uint32_t word) override;
  void wake() override { (void)m_wake.set(); }  // a live signal takes a set without fail

private:
  struct CacheEntry {
    int32_t key = -1;
    uint32_t part = 0;
    uint64_t position = 0;
    uint32_t length = 0;
    uint8_t* buffer = nullptr;
  };

  [[nodiscard]] KtErrorCode readToc(KtIAsyncFile& file, uint64_t offset, bool encrypted, KtVolumeToc& toc);
  [[nodiscard]] KtErrorCode readWhole(KtIAsyncFile& file, uint64_t offset, uint32_t length, uint8_t*& out,
                                      uint32_t& skip);
  [[nodiscard]] KtErrorCode buildDecodeChains();
  [[nodiscard]] KtErrorCode addParts(KtVolumeToc& layer, const char* volumePath, uint32_t flags,
                                     const KtContentId& id, uint32_t mode, uint32_t partFileSize);
  [[nodiscard]] KtErrorCode addPart(KtVolumeToc& layer, uint32_t part, const KtFixedString<1024>& folder,
                                    uint32_t flags, const KtContentId& id, uint32_t mode, KtIAsyncFile* sources[2]);
  [[nodiscard]] KtErrorCode addLayer(const char* path, const KtContentId& id, uint32_t mode, bool encrypted,
                                     KtVolumeToc** outLayer);
  void releaseParts(uint32_t from);
  void releaseAll();
  KtIAsyncFile* makeContentFile(const KtContentId& id);
  void destroyFile(KtIAsyncFile* file);
  // A part's file and the position of a part-relative offset in it, through inner parts.
  KtIAsyncFile* translate(uint32_t part, uint64_t position, uint32_t& outPart, uint64_t& outPosition) const;
  uint32_t chooseCopy(uint32_t node, uint32_t block) const;
  int32_t nextCacheKey();
  uint32_t findHandleNode(int32_t handle) const;
  void listInto(uint32_t directory, KtDirectoryListing& listing, const char* pattern, bool& added);
  void notifyNode(int32_t kind, uint32_t node, bool recurse, uint32_t depth);

  KtVolumeToc m_toc;
  KtVector<KtVolumePart> m_parts;
  KtIAllocPool* m_heap;
  KtIAllocPool* m_scratchHeap;
  uint32_t m_handleCount;
  KtContentManager* m_contentManager;
  uint64_t m_headPosition = 0;
  uint32_t m_headPart = 0;
  uint32_t m_blockSize = 0;
  int32_t* m_freeHandles = nullptr;
  uint32_t m_freeCount = 0;
  uint32_t* m_handleNodes = nullptr;  // kNoNode for a free handle
  int32_t m_keyCounter = -1;
  CacheEntry m_cache[2];
  KtIAsyncFile* m_current = nullptr;
  const KtPublicKey* m_key;
  KtStreamChain* m_chains[8] = {};
  KtAesLinkKey m_chainKey;
  KtChain::TransformTicket** m_tickets = nullptr;
  uint32_t* m_produced = nullptr;
  uint32_t m_ticketCapacity = 0;
  uint32_t m_ticketCount = 0;
  KtSignal m_wake{true, false};
  KtVector<KtVolumeToc*> m_layers;
  KtFixedString<1024> m_volumePath;
  mutable KtMutex m_mutex;
  mutable KtRWLock m_lock;
};
