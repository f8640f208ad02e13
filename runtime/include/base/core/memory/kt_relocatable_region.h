// One region of a relocatable heap: its blocks and holes in address order, the index of its
// holes, and the fixed record tables they all come from.
#pragma once

#include "base/core/kt_error.h"

#include <cstdint>

class KtIAllocPool;
class KtRelocatableBlock;
struct KtRelocatableHoleNode;

// Implemented by whoever lets its block be moved; the block is read through its record only.
class KtRelocatableBlockOwner {
public:
  virtual ~KtRelocatableBlockOwner() = default;
  // 1 when the block may be moved now.
  virtual int prepareMove() = 0;
  // Non-zero takes the new block (the owner then uses its address); 0 keeps the old one.
  virtual int blockMoved(KtRelocatableBlock* block) = 0;
};

// A block or a hole. Records come from a table fixed at init, so a record is reused once its
// block is freed: owners keep the record they were last given.
class KtRelocatableBlock {
public:
  KtRelocatableBlock* prev = nullptr;
  KtRelocatableBlock* next = nullptr;
  uintptr_t address = 0;
  uint32_t size = 0;       // a multiple of 16
  uint32_t alignment = 0;  // a power of two
  KtRelocatableHoleNode* freeNode = nullptr;  // set while the record is a hole
  KtRelocatableBlockOwner* owner = nullptr;   // null: never moved

  uint8_t* getAddress() const { return reinterpret_cast<uint8_t*>(address); }
  bool isHole() const { return freeNode != nullptr; }
  // Lowers the alignment later moves keep; 22 unless a power of two not above the current one.
  [[nodiscard]] KtErrorCode setAlignment(uint32_t newAlignment);
};

// Node of the hole index: an AVL tree by address with the largest size and alignment below.
struct KtRelocatableHoleNode {
  KtRelocatableHoleNode* left = nullptr;   // lower addresses
  KtRelocatableHoleNode* right = nullptr;  // higher addresses
  KtRelocatableBlock* block = nullptr;
  uintptr_t address = 0;
  uint32_t size = 0;
  uint32_t alignmentWord = 0;  // alignment in bits 0-27, balance (h(left) - h(right)) in 28-31
  uint32_t maxSize = 0;
  uint32_t maxAlignment = 0;

  uint32_t alignment() const { return alignmentWord & 0x0FFFFFFFu; }
  int balance() const { return static_cast<int32_t>(alignmentWord) >> 28; }
  void setBalance(int b) { alignmentWord = (alignmentWord & 0x0FFFFFFFu) | (static_cast<uint32_t>(b) << 28); }
};

// Where a region's used area ends and how much lies free between the two regions.
struct KtRelocatableRegionDescriptor {
  uintptr_t edge = 0;           // range start (fixed) or range end (movable)
  uint32_t used = 0;            // bytes used from the edge
  uint32_t* freeCount = nullptr;  // bytes of the free middle, shared by both regions
};

class KtRelocatableRegion {
public:
  // direction -1 grows down from the range end (movable), 1 up from the range start (fixed).
  KtRelocatableRegion(KtRelocatableRegionDescriptor& descriptor, int direction);
  virtual ~KtRelocatableRegion();
  KtRelocatableRegion(const KtRelocatableRegion&) = delete;
  KtRelocatableRegion& operator=(const KtRelocatableRegion&) = delete;

  virtual uint32_t getUsedRecordCount() const;
  virtual uint32_t getFreeRecordCount() const;
  virtual int getDirection() const { return m_direction; }
  // The highest block; the one after it is the lowest.
  virtual KtRelocatableBlock* getFirstBlock() const { return m_head; }
  // The highest hole that takes size bytes at the alignment, or null.
  virtual KtRelocatableBlock* findFreeFit(uint32_t size, uint32_t alignment) const;
  virtual KtRelocatableBlock* findLargestFree() const;

  // Takes the four tables from the pool; 12 (nothing kept) when one cannot be had.
  [[nodiscard]] KtErrorCode init(KtIAllocPool* pool, uint32_t recordCount);
  void shutdown();

  // Allocation from the movable side (see KtRelocatableHeap::allocateMovable).
  KtRelocatableBlock* allocate(uint32_t size, uint32_t alignment, uintptr_t address);
  [[nodiscard]] KtErrorCode free(KtRelocatableBlock* block);
  KtRelocatableBlock* reallocate(KtRelocatableBlock* block, uint32_t offset, uint32_t size, uint32_t alignment);

  // The block of the used area next to the free middle (null when empty).
  KtRelocatableBlock* getEdgeBlock() const;
  // The bottom (movable) or top (fixed) of the used area.
  uintptr_t getUsedLimit() const;
  uint32_t getHoleCount() const { return m_nodeCount - m_freeNodeCount; }

private:
  KtRelocatableBlock* takeRecord();
  KtRelocatableHoleNode* takeNode();
  void giveRecord(KtRelocatableBlock* block);
  void giveNode(KtRelocatableHoleNode* node);

  [[nodiscard]] KtErrorCode linkAfter(KtRelocatableBlock* at, KtRelocatableBlock* block);
  void unlink(KtRelocatableBlock* block);
  [[nodiscard]] KtErrorCode makeHole(KtRelocatableBlock* block, uint32_t alignment);
  void dropHole(KtRelocatableBlock* hole);
  void settleHole(KtRelocatableBlock* hole);
  KtRelocatableBlock* carve(KtRelocatableBlock* hole, uintptr_t address, uint32_t size, uint32_t alignment);
  KtRelocatableBlock* takeFromMiddle(uintptr_t address, uint32_t size, uint32_t alignment);
  KtRelocatableBlock* findHoleAt(uintptr_t address) const;

  // Hole index.
  [[nodiscard]] KtErrorCode indexInsert(KtRelocatableHoleNode*& root, KtRelocatableHoleNode* node, bool& grew);
  bool indexRemove(KtRelocatableHoleNode*& root, uintptr_t address, bool& shrank);
  bool indexRemoveMin(KtRelocatableHoleNode*& root, KtRelocatableHoleNode*& min, bool& shrank);
  void rebalance(KtRelocatableHoleNode*& root, bool& heightChanged, bool deleting);
  static void refresh(KtRelocatableHoleNode* node);
  KtRelocatableHoleNode* findFitBelow(KtRelocatableHoleNode* node, uint32_t size, uint32_t alignment) const;

  KtRelocatableRegionDescriptor& m_descriptor;
  KtRelocatableBlock* m_head = nullptr;
  KtIAllocPool* m_pool = nullptr;
  KtRelocatableBlock* m_records = nullptr;
  uint32_t m_recordCount = 0;
  KtRelocatableBlock** m_freeRecords = nullptr;
  uint32_t m_freeRecordCount = 0;
  KtRelocatableHoleNode* m_nodes = nullptr;
  uint32_t m_nodeCount = 0;
  KtRelocatableHoleNode** m_freeNodes = nullptr;
  uint32_t m_freeNodeCount = 0;
  // The last m_untouched* entries of each table were never taken; they count as free but are
  // not on the free stacks.
  uint32_t m_untouchedRecords = 0;
  uint32_t m_untouchedNodes = 0;
  KtRelocatableHoleNode* m_root = nullptr;
  int m_direction;
};
