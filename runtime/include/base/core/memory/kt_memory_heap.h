// The general-purpose pool: address-ordered first fit over an AVL tree of free blocks, small
// freed blocks parked by size in front of the tree, optional guard texts, an integrity walk
// and a statistics report.
#pragma once

#include "base/core/memory/kt_ialloc_pool.h"

#include <cstdarg>
#include <cstdint>

class KtMemoryHeap : public KtIAllocPool {
  KT_DECLARE_TYPE()

public:
  static constexpr uint32_t kHeaderSize = 16;
  static constexpr uint32_t kGuardSize = 32;
  static constexpr const char* kStartGuard = "[BLOCKSTART] Bound checked mem.";
  static constexpr const char* kEndGuard = "[BLOCKEND] Bound checked mem.  ";

  // The buffer stays the creator's; params' kind word gives minimumFragment.
  KtMemoryHeap(void* buffer, uint32_t size, const KtPoolParams& params);
  ~KtMemoryHeap() override;

  void* allocateAligned(uint32_t size, uint32_t alignment) override;
  void* allocateAlignedTagged(const char* tag, uint32_t tagValue, uint32_t size, uint32_t alignment) override;
  [[nodiscard]] KtErrorCode reallocDown(void* block, uint32_t newSize) override;
  [[nodiscard]] KtErrorCode deallocate(void* block) override;
  [[nodiscard]] KtErrorCode reset() override;
  void* getBaseAddress() override;
  uint32_t getCapacity() override;
  uint32_t getFreeSize() override;
  uint32_t getUsedSize() override;
  uint32_t getLargestFreeBlock(uint32_t alignment) override;
  uint32_t getAllocationSize(const void* block) override;
  [[nodiscard]] KtErrorCode checkIntegrity() override;
  [[nodiscard]] KtErrorCode getStatistics(KtPoolStatistics* out) override;
  bool isThreadSafe() override;
  bool contains(const void* address) override;
  // Prints the statistics first on 12 with printStatisticsOnFail; a corrupted block (80) also
  // writes a fatal text to the debug output.
  KtErrorCode reportErrorArgs(KtErrorCode code, const char* file, uint32_t line, const char* function,
                              const char* format, va_list args) override;
  virtual const char* getKindName();
  // The statistics report, line by line to the debug output.
  void printStatistics();

  // Views for diagnostics and tests. The free block count first returns parked blocks to the tree.
  uint32_t getMinimumFragment() const { return m_minimumFragment; }
  uint32_t getFreeBlockCount();
  uint32_t getUsedBlockCount() const;
  uint32_t getParkedBlockCount() const;

  // Freed blocks of up to kParkedLimit bytes (header included) wait on a LIFO list per
  // 16-byte size class, at most kParkedPerClass each, and serve the next request of exactly
  // their size without the tree. They count as free everywhere; a failed allocation, reset,
  // the statistics, the integrity walk and the statistics report put them back into the tree.
  // Heaps with guards park nothing.
  static constexpr uint32_t kParkedLimit = 272;
  static constexpr uint32_t kParkedPerClass = 64;

private:
  // Deeper than an AVL tree of the most free blocks a 32-bit heap can hold.
  static constexpr int kPathCapacity = 64;
  struct Node;
  struct Header;

  static constexpr uint32_t kParkedClasses = kParkedLimit / 16;

  void construct(void* buffer, uint32_t size, uint32_t kindWord);
  void ensureInitialised();
  // Parked blocks back into the tree, merged with their neighbours.
  void unparkAll();
  void noteAllocation(void* payload, uint32_t size);

  // Links are 32-bit: (address - start) / 16 + 1, 0 for none, so records stay 16 bytes.
  uint32_t toLink(const void* p) const;
  uint8_t* fromLink(uint32_t link) const;
  Node* node(uint32_t link) const;

  // Free tree.
  bool treeRefresh(uint32_t root, uint8_t* address);
  uint64_t bounds(uint32_t link) const;
  void setChild(uint32_t parent, uint32_t oldChild, uint32_t newChild);
  void refreshAbove(const uint32_t* path, int index, uint64_t before);
  void replaceOnPath(uint32_t* path, int index, uint32_t link);
  void insertOnPath(const uint32_t* path, int depth, uint32_t link);
  void removeOnPath(uint32_t* path, int depth);
  uint32_t rebalance(uint32_t link, bool& heightChanged, bool deleting);
  bool updateAugment(Node* n) const;
  uint32_t ownExponent(const Node* n) const;
  void addFree(uint8_t* address, uint32_t bytes);
  // A search of the free tree: the request in, the block's payload and its path out.
  struct FitRequest {
    uint32_t need;
    uint32_t rounded;
    uint32_t alignment;
    uint8_t* payload = nullptr;
    int depth = 0;
    uint32_t path[kPathCapacity];
  };
  uint8_t* findFit(FitRequest& request) const;

  template <class F>
  void forEachFree(uint32_t link, F&& visit) const;

  // Used blocks.
  bool linkInRange(uint32_t link) const;
  Header* locate(const void* block) const;
  void linkUsed(Header* h);
  void unlinkUsed(Header* h);
  void writeForward(uint8_t* at, const Header* target, uint32_t bytes);

  int checkSubtree(uint32_t link, const uint8_t*& lastEnd, uint64_t& freeBytes, bool& leftFault) const;
  [[nodiscard]] KtErrorCode checkUsedBlock(const Header* h);

  uint8_t* m_buffer = nullptr;
  uint32_t m_rawSize = 0;
  uint8_t* m_start = nullptr;
  uint32_t m_usableSize = 0;
  uint32_t m_freeRoot = 0;
  uint32_t m_usedHead = 0;
  uint32_t m_guardSize = 0;
  uint32_t m_minimumFragment = 0;
  uint32_t m_usedBytes = 0;  // parked blocks included: they are not in the tree
  bool m_initialised = false;
  uint32_t m_parkedBytes = 0;
  uint32_t m_parkedTotal = 0;
  uint32_t m_parkedHead[kParkedClasses] = {};  // per class of block size / 16 - 1; linked through payloads
  uint32_t m_parkedCount[kParkedClasses] = {};
};
