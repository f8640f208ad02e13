// A region of the relocatable heap: the address-ordered list of blocks and holes, the AVL
// index of holes, and the free-middle bookkeeping shared with the other region.
#include "base/core/memory/kt_relocatable_region.h"

#include "base/core/kt_log.h"
#include "base/core/memory/kt_ialloc_pool.h"
#include "base/core/memory/kt_pool_new.h"

#include <algorithm>
#include <bit>
#include <new>

namespace {
constexpr uint32_t kAlignmentMask = 0x0FFFFFFFu;
constexpr uint32_t kMaxAlignment = 1u << 27;

KtErrorCode failRegion(KtErrorCode code, const char* what) {
  KtLog::outputArgs("memory", "Relocatable heap: %s\n", what);
  return KtError::setLast(code);
}

bool isPowerOfTwo(uint32_t value) { return value != 0 && (value & (value - 1)) == 0; }

// The alignment an allocation asks for: below 17 means 16; 0 when unusable.
uint32_t normalAlignment(uint32_t alignment) {
  if (alignment < 17) return 16;
  return isPowerOfTwo(alignment) && alignment <= kMaxAlignment ? alignment : 0;
}

// The largest power of two from 16 up dividing the address; 8 off a 16-byte boundary.
uint32_t naturalAlignment(uintptr_t address) {
  if (address & 15) return 8;
  if (address == 0) return kMaxAlignment;
  return 1u << std::min<uint32_t>(static_cast<uint32_t>(std::countr_zero(address)), 27);
}

uintptr_t alignDown(uintptr_t value, uint32_t alignment) { return value & ~static_cast<uintptr_t>(alignment - 1); }

// AVL balance as height(right) - height(left); the node stores the opposite sign.
int tilt(const KtRelocatableHoleNode* n) { return -n->balance(); }
void setTilt(KtRelocatableHoleNode* n, int t) { n->setBalance(-t); }

KtRelocatableHoleNode* rotateHoleLeft(KtRelocatableHoleNode* x) {
  KtRelocatableHoleNode* y = x->right;
  x->right = y->left;
  y->left = x;
  int xt = tilt(x) - 1 - std::max(tilt(y), 0);
  setTilt(x, xt);
  setTilt(y, tilt(y) - 1 + std::min(xt, 0));
  return y;
}

KtRelocatableHoleNode* rotateHoleRight(KtRelocatableHoleNode* x) {
  KtRelocatableHoleNode* y = x->left;
  x->left = y->right;
  y->right = x;
  int xt = tilt(x) + 1 - std::min(tilt(y), 0);
  setTilt(x, xt);
  setTilt(y, tilt(y) + 1 + std::max(xt, 0));
  return y;
}

bool holeFits(const KtRelocatableHoleNode* n, uint32_t size, uint32_t alignment) {
  if (n->size >= size && n->alignment() >= alignment) return true;
  return n->size >= static_cast<uint64_t>(size) + alignment - std::min(alignment, n->alignment());
}
} // namespace

KtErrorCode KtRelocatableBlock::setAlignment(uint32_t newAlignment) {
  uint32_t a = newAlignment < 17 ? 16 : newAlignment;
  if (!isPowerOfTwo(a) || a > alignment) return failRegion(KtErr::kInvalid, "setAlignment: not a power of two at most the current alignment");
  alignment = a;
  return 0;
}

KtRelocatableRegion::KtRelocatableRegion(KtRelocatableRegionDescriptor& descriptor, int direction)
    : m_descriptor(descriptor), m_direction(direction) {}

KtRelocatableRegion::~KtRelocatableRegion() { shutdown(); }

uint32_t KtRelocatableRegion::getUsedRecordCount() const { return m_recordCount - m_freeRecordCount; }
uint32_t KtRelocatableRegion::getFreeRecordCount() const { return m_freeRecordCount; }

KtErrorCode KtRelocatableRegion::init(KtIAllocPool* pool, uint32_t recordCount) {
  if (!pool || recordCount == 0) return failRegion(KtErr::kInvalid, "init: no pool or no records");
  shutdown();
  uint64_t records = static_cast<uint64_t>(recordCount) * sizeof(KtRelocatableBlock);
  uint64_t nodes = static_cast<uint64_t>(recordCount) * sizeof(KtRelocatableHoleNode);
  uint64_t stack = static_cast<uint64_t>(recordCount) * sizeof(void*);
  if (records > 0xFFFFFFFFu || nodes > 0xFFFFFFFFu) return failRegion(KtErr::kNoMemory, "init: record tables too large");
  void* tables[4] = {};
  const uint64_t sizes[4] = {records, stack, nodes, stack};
  for (int i = 0; i < 4; ++i) {
    tables[i] = pool->allocateAligned(static_cast<uint32_t>(sizes[i]), 128);
    if (!tables[i]) {
      for (int j = 0; j < i; ++j) ktPoolFree(pool, tables[j]);
      return failRegion(KtErr::kNoMemory, "init: cannot allocate the record tables");
    }
  }
  m_pool = pool;
  m_records = static_cast<KtRelocatableBlock*>(tables[0]);
  m_freeRecords = static_cast<KtRelocatableBlock**>(tables[1]);
  m_nodes = static_cast<KtRelocatableHoleNode*>(tables[2]);
  m_freeNodes = static_cast<KtRelocatableHoleNode**>(tables[3]);
  m_recordCount = m_nodeCount = recordCount;
  // Nothing is stacked yet: the tables are handed out in index order after whatever was given
  // back, and their pages are committed as they are first taken.
  m_freeRecordCount = m_freeNodeCount = recordCount;
  m_untouchedRecords = m_untouchedNodes = recordCount;
  m_head = nullptr;
  m_root = nullptr;
  return 0;
}

void KtRelocatableRegion::shutdown() {
  if (m_pool) {
    for (void* table : {static_cast<void*>(m_records), static_cast<void*>(m_freeRecords), static_cast<void*>(m_nodes),
                        static_cast<void*>(m_freeNodes)})
      ktPoolFree(m_pool, table);
  }
  m_pool = nullptr;
  m_records = nullptr;
  m_freeRecords = nullptr;
  m_nodes = nullptr;
  m_freeNodes = nullptr;
  m_recordCount = m_freeRecordCount = m_nodeCount = m_freeNodeCount = 0;
  m_untouchedRecords = m_untouchedNodes = 0;
  m_head = nullptr;
  m_root = nullptr;
}

// ---- records ----

// The last given back first, then the first never taken.
KtRelocatableBlock* KtRelocatableRegion::takeRecord() {
  const uint32_t stacked = m_freeRecordCount - m_untouchedRecords;
  --m_freeRecordCount;
  if (stacked == 0) return new (m_records + m_recordCount - m_untouchedRecords--) KtRelocatableBlock();
  KtRelocatableBlock* block = m_freeRecords[stacked - 1];
  *block = KtRelocatableBlock();
  return block;
}

KtRelocatableHoleNode* KtRelocatableRegion::takeNode() {
  const uint32_t stacked = m_freeNodeCount - m_untouchedNodes;
  --m_freeNodeCount;
  if (stacked == 0) return new (m_nodes + m_nodeCount - m_untouchedNodes--) KtRelocatableHoleNode();
  KtRelocatableHoleNode* node = m_freeNodes[stacked - 1];
  *node = KtRelocatableHoleNode();
  return node;
}

void KtRelocatableRegion::giveRecord(KtRelocatableBlock* block) {
  block->prev = block->next = nullptr;
  block->freeNode = nullptr;
  block->owner = nullptr;
  m_freeRecords[m_freeRecordCount++ - m_untouchedRecords] = block;
}

void KtRelocatableRegion::giveNode(KtRelocatableHoleNode* node) {
  m_freeNodes[m_freeNodeCount++ - m_untouchedNodes] = node;
}

// ---- block list ----

// Links block after `at` in the circular list; null `at` starts the list with it.
KtErrorCode KtRelocatableRegion::linkAfter(KtRelocatableBlock* at, KtRelocatableBlock* block) {
  if (block->prev || block->next) return failRegion(KtErr::kNotSetUp, "block record already linked");
  if (!at) {
    m_head = block;
    block->prev = block->next = block;
    return 0;
  }
  block->prev = at;
  block->next = at->next;
  at->next->prev = block;
  at->next = block;
  return 0;
}

void KtRelocatableRegion::unlink(KtRelocatableBlock* block) {
  if (block->next == block) {
    m_head = nullptr;
  } else {
    block->prev->next = block->next;
    block->next->prev = block->prev;
    // The head is the highest block; the next highest is the one before it.
    if (m_head == block) m_head = block->prev;
  }
  block->prev = block->next = nullptr;
}

KtRelocatableBlock* KtRelocatableRegion::getEdgeBlock() const {
  if (!m_head) return nullptr;
  return m_direction < 0 ? m_head->next : m_head;
}

uintptr_t KtRelocatableRegion::getUsedLimit() const {
  return m_direction < 0 ? m_descriptor.edge - m_descriptor.used : m_descriptor.edge + m_descriptor.used;
}

// ---- holes ----

KtErrorCode KtRelocatableRegion::makeHole(KtRelocatableBlock* block, uint32_t alignment) {
  if (m_freeNodeCount == 0) return failRegion(KtErr::kNoMemory, "hole index full");
  KtRelocatableHoleNode* node = takeNode();
  node->block = block;
  node->address = block->address;
  node->size = block->size;
  node->alignmentWord = alignment & kAlignmentMask;
  refresh(node);
  bool grew = false;
  if (KtErrorCode code = indexInsert(m_root, node, grew)) {
    giveNode(node);
    return code;
  }
  block->alignment = alignment;
  block->owner = nullptr;
  block->freeNode = node;
  return 0;
}

void KtRelocatableRegion::dropHole(KtRelocatableBlock* hole) {
  bool shrank = false;
  (void)indexRemove(m_root, hole->address, shrank);
  giveNode(hole->freeNode);
  hole->freeNode = nullptr;
}

// Turns a linked block into a hole: merged with the hole above, then with the hole below, and
// given back to the free middle when it borders it. Needs one free node record.
void KtRelocatableRegion::settleHole(KtRelocatableBlock* hole) {
  KtRelocatableBlock* next = hole->next;
  // The head's next is the lowest block: the list wraps there.
  if (hole != m_head && next->isHole()) {
    dropHole(next);
    hole->size += next->size;
    unlink(next);
    giveRecord(next);
  }
  KtRelocatableBlock* prev = hole->prev;
  if (prev != m_head && prev != hole && prev->isHole()) {
    dropHole(prev);
    prev->size += hole->size;
    unlink(hole);
    giveRecord(hole);
    hole = prev;
  }
  if (hole == getEdgeBlock()) {
    *m_descriptor.freeCount += hole->size;
    m_descriptor.used -= hole->size;
    unlink(hole);
    giveRecord(hole);
    return;
  }
  // makeHole reports a full hole index through fail()
  (void)makeHole(hole, hole->alignment);
}

KtErrorCode KtRelocatableRegion::free(KtRelocatableBlock* block) {
  if (!block || block->isHole() || !block->next) return failRegion(KtErr::kInvalid, "free: not an allocated block");
  if (m_freeNodeCount == 0) return failRegion(KtErr::kNoMemory, "free: hole index full");
  block->owner = nullptr;
  settleHole(block);
  return 0;
}

// The hole whose range holds the address, or null.
KtRelocatableBlock* KtRelocatableRegion::findHoleAt(uintptr_t address) const {
  const KtRelocatableHoleNode* floor = nullptr;
  for (const KtRelocatableHoleNode* n = m_root; n;) {
    if (n->address <= address) {
      floor = n;
      n = n->right;
    } else {
      n = n->left;
    }
  }
  return floor && address < floor->address + floor->size ? floor->block : nullptr;
}

// Takes [address, address + size) out of a hole; the parts below and above stay holes.
KtRelocatableBlock* KtRelocatableRegion::carve(KtRelocatableBlock* hole, uintptr_t address, uint32_t size,
                                               uint32_t alignment) {
  uintptr_t start = hole->address;
  uintptr_t end = start + hole->size;
  // The hole's node returns first, so the two remainders always find one each.
  dropHole(hole);
  KtRelocatableBlock* block = hole;
  block->address = address;
  block->size = size;
  block->alignment = alignment;
  block->owner = nullptr;
  if (address > start) {
    KtRelocatableBlock* below = takeRecord();
    below->address = start;
    below->size = static_cast<uint32_t>(address - start);
    // a fresh record from takeRecord is never linked, the only refusal
    (void)linkAfter(block->prev, below);
    // makeHole reports a full hole index through fail()
    (void)makeHole(below, naturalAlignment(start));
  }
  if (address + size < end) {
    KtRelocatableBlock* above = takeRecord();
    above->address = address + size;
    above->size = static_cast<uint32_t>(end - above->address);
    bool wasHead = m_head == block;
    // a fresh record from takeRecord is never linked, the only refusal
    (void)linkAfter(block, above);
    if (wasHead) m_head = above;
    // makeHole reports a full hole index through fail()
    (void)makeHole(above, naturalAlignment(above->address));
  }
  return block;
}

// Takes [address, address + size) from the free middle; what lies between the block and the
// used area becomes a hole. Null, without a code, when the free middle is too small.
KtRelocatableBlock* KtRelocatableRegion::takeFromMiddle(uintptr_t address, uint32_t size, uint32_t alignment) {
  uintptr_t bottom = getUsedLimit();
  uint64_t span = bottom - address;  // block plus gap
  if (address > bottom || span < size || span > *m_descriptor.freeCount) return nullptr;
  uint32_t gap = static_cast<uint32_t>(span - size);
  if (gap) {
    KtRelocatableBlock* hole = takeRecord();
    hole->address = address + size;
    hole->size = gap;
    // a fresh record from takeRecord is never linked, the only refusal
    (void)linkAfter(m_head, hole);
    *m_descriptor.freeCount -= gap;
    m_descriptor.used += gap;
    // makeHole reports a full hole index through fail()
    (void)makeHole(hole, naturalAlignment(hole->address));
  }
  KtRelocatableBlock* block = takeRecord();
  block->address = address;
  block->size = size;
  block->alignment = alignment;
  // a fresh record from takeRecord is never linked, the only refusal
  (void)linkAfter(m_head, block);
  *m_descriptor.freeCount -= size;
  m_descriptor.used += size;
  return block;
}

KtRelocatableBlock* KtRelocatableRegion::allocate(uint32_t size, uint32_t alignment, uintptr_t address) {
  uint32_t a = normalAlignment(alignment);
  if (!a) return failRegion(KtErr::kInvalid, "allocate: alignment not a power of two"), nullptr;
  if (m_freeRecordCount < 2 || m_freeNodeCount < 2) return failRegion(KtErr::kNoMemory, "allocate: record tables exhausted"), nullptr;
  if (size == 0 || size > 0xFFFFFFF0u) return failRegion(KtErr::kInvalid, "allocate: size 0 or too large"), nullptr;
  uint32_t rounded = (size + 15) & ~15u;
  uintptr_t bottom = getUsedLimit();
  if (!address) {
    if (KtRelocatableBlock* hole = findFreeFit(rounded, a))
      return carve(hole, alignDown(hole->address + hole->size - rounded, a), rounded, a);
    return bottom >= rounded ? takeFromMiddle(alignDown(bottom - rounded, a), rounded, a) : nullptr;
  }
  uintptr_t middle = bottom - *m_descriptor.freeCount;
  if (address >= m_descriptor.edge || address < middle || (address & (a - 1)) != 0)
    return failRegion(KtErr::kInvalid, "allocate: address outside the region or unaligned"), nullptr;
  if (address >= bottom) {
    KtRelocatableBlock* hole = findHoleAt(address);
    if (!hole || address + rounded > hole->address + hole->size)
      return failRegion(KtErr::kInvalid, "allocate: address not inside a hole"), nullptr;
    return carve(hole, address, rounded, a);
  }
  if (address + rounded > bottom) return failRegion(KtErr::kInvalid, "allocate: block crosses into the used area"), nullptr;
  if (bottom - address > *m_descriptor.freeCount) return failRegion(KtErr::kNoMemory, "allocate: free middle too small"), nullptr;
  return takeFromMiddle(address, rounded, a);
}

KtRelocatableBlock* KtRelocatableRegion::reallocate(KtRelocatableBlock* block, uint32_t offset, uint32_t size,
                                                    uint32_t alignment) {
  uint32_t a = normalAlignment(alignment);
  if (!a || !block || block->isHole() || !block->next)
    return failRegion(KtErr::kInvalid, "reallocate: bad alignment or not an allocated block"), nullptr;
  uint64_t rounded = (static_cast<uint64_t>(size) + 15) & ~uint64_t(15);
  uint64_t start = static_cast<uint64_t>(block->address) + offset;
  uint64_t end = start + rounded;
  uint64_t blockEnd = static_cast<uint64_t>(block->address) + block->size;
  uint64_t tail = end <= blockEnd ? blockEnd - end : 0;
  if (rounded == 0 || (start & (a - 1)) != 0 || end > blockEnd || (tail != 0 && (tail < 16 || (end & (block->alignment - 1)) != 0)))
    return failRegion(KtErr::kInvalid, "reallocate: range does not fit the block"), nullptr;
  if (m_freeRecordCount < 2 || m_freeNodeCount < 1) return failRegion(KtErr::kNoMemory, "reallocate: record tables exhausted"), nullptr;
  if (offset) {
    KtRelocatableBlock* front = takeRecord();
    front->address = block->address;
    front->size = offset;
    front->alignment = naturalAlignment(front->address);
    // a fresh record from takeRecord is never linked, the only refusal
    (void)linkAfter(block->prev, front);
    block->address += offset;
    block->size -= offset;
    settleHole(front);
  }
  if (!tail) {
    block->alignment = a;
    return block;
  }
  KtRelocatableBlock* range = takeRecord();
  range->address = block->address;
  range->size = static_cast<uint32_t>(rounded);
  range->alignment = a;
  // a fresh record from takeRecord is never linked, the only refusal
  (void)linkAfter(block->prev, range);
  block->address += rounded;
  block->size = static_cast<uint32_t>(tail);
  return range;
}

// ---- hole index ----

void KtRelocatableRegion::refresh(KtRelocatableHoleNode* node) {
  uint32_t maxSize = node->size;
  uint32_t maxAlignment = node->alignment();
  for (const KtRelocatableHoleNode* child : {node->left, node->right}) {
    if (!child) continue;
    maxSize = std::max(maxSize, child->maxSize);
    maxAlignment = std::max(maxAlignment, child->maxAlignment);
  }
  node->maxSize = maxSize;
  node->maxAlignment = maxAlignment;
}

// Rotates a node whose tilt reached 2 or -2; heightChanged says whether the subtree lost
// height (deletion) or is back to its old height (insertion).
void KtRelocatableRegion::rebalance(KtRelocatableHoleNode*& root, bool& heightChanged, bool deleting) {
  KtRelocatableHoleNode* n = root;
  KtRelocatableHoleNode* top;
  if (tilt(n) > 0) {
    if (tilt(n->right) < 0) {
      KtRelocatableHoleNode* r = n->right;
      n->right = rotateHoleRight(r);
      refresh(r);
      refresh(n->right);
    }
    top = rotateHoleLeft(n);
  } else {
    if (tilt(n->left) > 0) {
      KtRelocatableHoleNode* l = n->left;
      n->left = rotateHoleLeft(l);
      refresh(l);
      refresh(n->left);
    }
    top = rotateHoleRight(n);
  }
  refresh(n);
  refresh(top);
  heightChanged = deleting ? tilt(top) == 0 : false;
  root = top;
}

KtErrorCode KtRelocatableRegion::indexInsert(KtRelocatableHoleNode*& root, KtRelocatableHoleNode* node, bool& grew) {
  if (!root) {
    root = node;
    grew = true;
    return 0;
  }
  if (node->address == root->address) return failRegion(KtErr::kInvalid, "hole index: address already present");
  bool lower = node->address < root->address;
  if (KtErrorCode code = indexInsert(lower ? root->left : root->right, node, grew)) return code;
  if (grew) {
    setTilt(root, tilt(root) + (lower ? -1 : 1));
    if (tilt(root) == 0) grew = false;
    else if (tilt(root) == 2 || tilt(root) == -2) return rebalance(root, grew, false), 0;
  }
  refresh(root);
  return 0;
}

bool KtRelocatableRegion::indexRemoveMin(KtRelocatableHoleNode*& root, KtRelocatableHoleNode*& min, bool& shrank) {
  if (!root->left) {
    min = root;
    root = root->right;
    shrank = true;
    return true;
  }
  (void)indexRemoveMin(root->left, min, shrank);
  if (shrank) {
    setTilt(root, tilt(root) + 1);
    if (tilt(root) == 1) shrank = false;
    else if (tilt(root) == 2) return rebalance(root, shrank, true), true;
  }
  refresh(root);
  return true;
}

bool KtRelocatableRegion::indexRemove(KtRelocatableHoleNode*& root, uintptr_t address, bool& shrank) {
  if (!root) {
    shrank = false;
    return false;
  }
  if (address != root->address) {
    bool lower = address < root->address;
    if (!indexRemove(lower ? root->left : root->right, address, shrank)) return false;
    if (shrank) {
      setTilt(root, tilt(root) + (lower ? 1 : -1));
      if (tilt(root) == (lower ? 1 : -1)) shrank = false;
      else if (tilt(root) == 2 || tilt(root) == -2) return rebalance(root, shrank, true), true;
    }
    refresh(root);
    return true;
  }
  KtRelocatableHoleNode* r = root;
  if (!r->left || !r->right) {
    root = r->left ? r->left : r->right;
    shrank = true;
    return true;
  }
  // The successor takes the removed node's place.
  KtRelocatableHoleNode* succ = nullptr;
  (void)indexRemoveMin(r->right, succ, shrank);
  succ->left = r->left;
  succ->right = r->right;
  setTilt(succ, tilt(r));
  root = succ;
  if (shrank) {
    setTilt(root, tilt(root) - 1);
    if (tilt(root) == -1) shrank = false;
    else if (tilt(root) == -2) return rebalance(root, shrank, true), true;
  }
  refresh(root);
  return true;
}

// Highest address first. No hole of a subtree fits when even its largest size, taken at its
// best alignment, cannot hold the block.
KtRelocatableHoleNode* KtRelocatableRegion::findFitBelow(KtRelocatableHoleNode* node, uint32_t size,
                                                         uint32_t alignment) const {
  if (!node || node->maxSize < static_cast<uint64_t>(size) + alignment - std::min(alignment, node->maxAlignment))
    return nullptr;
  if (KtRelocatableHoleNode* found = findFitBelow(node->right, size, alignment)) return found;
  if (holeFits(node, size, alignment)) return node;
  return findFitBelow(node->left, size, alignment);
}

KtRelocatableBlock* KtRelocatableRegion::findFreeFit(uint32_t size, uint32_t alignment) const {
  uint32_t a = normalAlignment(alignment);
  if (!a) return nullptr;
  KtRelocatableHoleNode* node = findFitBelow(m_root, size, a);
  return node ? node->block : nullptr;
}

KtRelocatableBlock* KtRelocatableRegion::findLargestFree() const {
  const KtRelocatableHoleNode* n = m_root;
  while (n && n->size != n->maxSize) n = n->left && n->left->maxSize == n->maxSize ? n->left : n->right;
  return n ? n->block : nullptr;
}
