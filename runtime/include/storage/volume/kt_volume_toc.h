// The table of contents of a storage volume or of one patch layer over it: the directory tree,
// the block map of every file copy, the part files, and the merging of patch layers.
#pragma once

#include "base/core/kt_error.h"
#include "storage/crypto/kt_aes_key.h"

#include <cstdint>

class KtIAllocPool;
class KtPublicKey;

class KtVolumeToc {
public:
  static constexpr uint32_t kHeaderBytes = 256;
  static constexpr uint32_t kVersion = 0x10600;
  static constexpr uint32_t kUnitBytes = 32768;
  static constexpr uint32_t kNoNode = 0xFFFFFFFFu;

  // Fields of the entry and link records that the layers merge through.
  static constexpr uint32_t kEntryOwn = 16, kLinkNext = 0, kLinkOverride = 4;
  // Record sizes and header fields of the stored format (little-endian).
  static constexpr uint32_t kNodeBytes = 20, kInfoBytes = 4, kEntryBytes = 20, kLinkBytes = 8, kBlockBytes = 8,
                            kPartBytes = 16;
  static constexpr uint32_t kDigestAt = 4, kKeyAt = 36, kKeyChars = 64, kSizeAt = 100, kVersionAt = 104,
                            kNodeCountAt = 108, kPartCountAt = 128, kBlockUnitsAt = 132, kPartUnitsAt = 134,
                            kTablesAt = 136, kTableCount = 8;
  enum Table : uint32_t { kNodes, kInfos, kEntries, kLinks, kNames, kBlocks, kParts, kEighth };

  enum NodeFlag : uint16_t {
    kReported = 1,
    kDirectory = 2,
    kCopySelect = 4,
    kCacheable = 8,
    kLastInDirectory = 16,
    kOverridden = 32,  // in memory only: the entry's override link names the replacement
  };
  enum BlockKind : uint32_t { kStored = 0, kAesEncrypted = 4, kDeflated = 7 };

  KtVolumeToc(KtIAllocPool* heap, const KtPublicKey* key);
  // Frees this layer's table; layers above are owned by whoever attached them.
  ~KtVolumeToc();
  KtVolumeToc(const KtVolumeToc&) = delete;
  KtVolumeToc& operator=(const KtVolumeToc&) = delete;

  // Recovers the 256-byte header of a base volume: the public key opens the first bytes, the AES
  // key found there the rest. aesKey receives that key.
  [[nodiscard]] static KtErrorCode decryptHeader(const KtPublicKey& key, KtAesKey& aesKey, const uint8_t* block,
                                                 uint8_t* outHeader);
  // Magic "KtFS" and the one known version.
  static bool isHeaderValid(const uint8_t* header);
  static uint32_t getTocSize(const uint8_t* header);
  static uint32_t getHeaderPartBlockSize(const uint8_t* header);

  // The whole encrypted TOC of a base volume as read from its start. 22 bad header or layout,
  // 75 digest mismatch, 12 no memory. A table that fails any check is never kept.
  [[nodiscard]] KtErrorCode loadBase(const uint8_t* toc, uint32_t size);
  // A base TOC whose header and body were decrypted already: the same checks as loadBase.
  [[nodiscard]] KtErrorCode loadDecryptedBase(const uint8_t* toc, uint32_t size);
  // A patch layer's plain TOC: the same checks, with the patch digest.
  [[nodiscard]] KtErrorCode loadPatch(const uint8_t* toc, uint32_t size);
  bool isLoaded() const { return m_table != nullptr; }

  // Tree queries take global node indices and answer kNoNode when there is nothing.
  uint32_t getRoot() const { return m_table ? m_root : kNoNode; }
  uint32_t lookup(const char* path) const;
  uint32_t firstChild(uint32_t node) const;
  uint32_t nextSibling(uint32_t node) const;
  const char* getName(uint32_t node) const;
  uint16_t getFlags(uint32_t node) const;
  bool isDirectory(uint32_t node) const { return (getFlags(node) & kDirectory) != 0; }
  bool isCacheable(uint32_t node) const { return (getFlags(node) & kCacheable) != 0; }

  uint64_t getFileSize(uint32_t node) const;
  uint64_t getStoredSize(uint32_t node) const;
  uint32_t getBlockCount(uint32_t node) const;
  uint64_t getDataOffset(uint32_t node) const;
  uint32_t getPartIndex(uint32_t node) const;
  // Offset of block n from the copy's data offset.
  uint32_t getBlockOffset(uint32_t node, uint32_t n) const;
  uint32_t getBlockStoredSize(uint32_t node, uint32_t n) const;
  uint64_t getRunStoredSize(uint32_t node, uint32_t first, uint32_t count) const;
  uint32_t getBlockKind(uint32_t node, uint32_t n) const;
  uint32_t firstCopy(uint32_t node) const;
  uint32_t nextCopy(uint32_t node) const;
  // The copy whose block n lies nearest the head in the head's part; the first copy when none is there.
  uint32_t nearestCopy(uint32_t node, uint32_t block, uint64_t headPosition, uint32_t headPart) const;

  // Parts by global index; 0 or null without a table.
  uint32_t getPartCount() const { return m_table ? m_totalParts : 0; }
  const char* getPartName(uint32_t part) const;
  uint64_t getPartBase(uint32_t part) const;
  uint64_t getPartEnd(uint32_t part) const;
  uint32_t getBlockSize() const;
  uint32_t getPartBlockSize() const;
  uint32_t getNodeCount() const { return m_table ? m_totalNodes : 0; }

  // Lays a loaded patch over this base: 1 when this is not a loaded base, 22 for an incompatible
  // patch or a clash of a file with a directory. On failure the chain is as before and the patch
  // must be discarded.
  [[nodiscard]] KtErrorCode attachLayer(KtVolumeToc* patch);
  // 1 without a layer above the base. The detached layer is not freed.
  [[nodiscard]] KtErrorCode detachTopLayer();
  KtVolumeToc* getNextLayer() const { return m_next; }
  uint32_t getFirstNode() const { return m_firstNode; }
  uint32_t getFirstPart() const { return m_firstPart; }
  const char* getKeyText() const { return m_keyText; }

private:
  [[nodiscard]] KtErrorCode finishBase(uint8_t* table, uint32_t size);
  [[nodiscard]] KtErrorCode adopt(uint8_t* table, uint32_t size);
  [[nodiscard]] KtErrorCode checkLayout();
  [[nodiscard]] KtErrorCode checkRecords();
  [[nodiscard]] KtErrorCode checkTree();
  [[nodiscard]] KtErrorCode checkLayerCompatible(const KtVolumeToc& patch) const;
  [[nodiscard]] KtErrorCode mergeTree(KtVolumeToc& patch, uint32_t patchFirst, uint32_t lowerFirst, uint32_t depth);
  void shiftParts(KtVolumeToc& patch, uint32_t node) const;
  void resetOverridesFrom(uint32_t firstRemoved);
  bool nameMatches(uint32_t node, const char* name, uint32_t length) const;

  // Raw record access inside one layer, by local index; every index was checked when loaded.
  const KtVolumeToc* layerOf(uint32_t global, uint32_t& local) const;
  KtVolumeToc* layerOf(uint32_t global, uint32_t& local);
  uint32_t resolve(uint32_t global) const;
  uint8_t* record(Table table, uint32_t index, uint32_t size) const { return m_tables[table] + size_t(index) * size; }
  uint32_t nodeEntry(uint32_t local) const;
  uint16_t nodeFlags(uint32_t local) const;
  uint32_t entryWord(uint32_t entry, uint32_t field) const;
  uint32_t linkWord(uint32_t entry, uint32_t field) const;
  void setLinkWord(uint32_t entry, uint32_t field, uint32_t value);
  void setNodeFlags(uint32_t local, uint16_t flags);
  uint32_t headerWord(uint32_t at) const;
  uint16_t headerHalf(uint32_t at) const;
  // Global own node of the entry of a global node.
  uint32_t ownNodeOf(uint32_t global) const;

  KtIAllocPool* m_heap;
  const KtPublicKey* m_key;
  uint8_t* m_table = nullptr;
  uint32_t m_size = 0;
  uint8_t* m_tables[kTableCount] = {};
  uint32_t m_capacity[kTableCount] = {};  // records (bytes for the name pool) each table can hold
  char m_keyText[kKeyChars + 1] = {};
  bool m_busy = false;
  KtVolumeToc* m_next = nullptr;
  uint32_t m_firstPart = 0;
  uint32_t m_firstNode = 0;
  uint32_t m_ownParts = 0;
  uint32_t m_ownNodes = 0;
  uint32_t m_totalParts = 0;
  uint32_t m_totalNodes = 0;
  uint32_t m_root = 0;
  uint32_t m_rootBelow = 0;  // the chain's root before this layer was attached
};
