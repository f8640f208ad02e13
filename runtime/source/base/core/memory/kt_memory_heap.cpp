// The heap pool: free blocks in an address-keyed AVL tree augmented with the largest size and
// best alignment below each node; used blocks on a doubly linked list with 16-byte headers;
// small freed blocks parked per size class in front of the tree.
#include "base/core/memory/kt_memory_heap.h"

#include "kt_memory_align.h"
#include "base/core/kt_log.h"
#include "base/core/kt_string.h"

#include <algorithm>
#include <bit>
#include <cstdarg>
#include <cstring>

KT_DEFINE_TYPE(KtMemoryHeap, "MemoryHeap", &KtIAllocPool::s_typeInfo);

namespace {
constexpr const char* kHeapFile = "runtime/source/base/core/memory/kt_memory_heap";
constexpr uint32_t kSizeMask = 0x0FFFFFFFu;
constexpr uint32_t kMaxExponent = 20;
constexpr int kRecordedPath = 32;
// Asked size of a parked block: larger than any block, so the header check refuses it.
constexpr uint32_t kParkedMark = 0x0FFFFFFFu;

inline uintptr_t addr(const void* p) { return reinterpret_cast<uintptr_t>(p); }
} // namespace

// Free node: word 3 holds size units and the low exponent bits, word 4 the top exponent bit,
// the subtree's largest size and the AVL balance (right height minus left height).
struct KtMemoryHeap::Node {
  uint32_t left;
  uint32_t right;
  uint32_t w2;
  uint32_t w3;

  uint32_t units() const { return w2 & kSizeMask; }
  void setUnits(uint32_t u) { w2 = (w2 & ~kSizeMask) | (u & kSizeMask); }
  uint32_t best() const { return (w2 >> 28) | ((w3 & 1u) << 4); }
  uint32_t largest() const { return (w3 >> 1) & kSizeMask; }
  int balance() const { return static_cast<int32_t>(w3) >> 29; }
  void setBalance(int b) { w3 = (w3 & 0x1FFFFFFFu) | (static_cast<uint32_t>(b) << 29); }
  void setAugment(uint32_t bestExp, uint32_t largestUnits) {
    w2 = (w2 & kSizeMask) | (bestExp << 28);
    w3 = (w3 & 0xE0000000u) | ((largestUnits & kSizeMask) << 1) | ((bestExp >> 4) & 1u);
  }
};

// Used header; a forwarding record has next == prev (the real header) and bits 4-31 of w3 zero.
struct KtMemoryHeap::Header {
  uint32_t next;
  uint32_t prev;
  uint32_t w2;
  uint32_t w3;

  uint32_t size() const { return w2 & kSizeMask; }
  uint32_t asked() const { return w3 >> 4; }
  void setSize(uint32_t s) { w2 = (w2 & ~kSizeMask) | s; }
  void setAsked(uint32_t a) { w3 = (w3 & 0xFu) | (a << 4); }
  void setPadding(uint32_t p) {
    w2 = (w2 & kSizeMask) | ((p & 0xFu) << 28);
    w3 = (w3 & ~0xFu) | ((p >> 4) & 0xFu);
  }
  bool isForward() const { return next == prev && next != 0; }
};

KtMemoryHeap::KtMemoryHeap(void* buffer, uint32_t size, const KtPoolParams& params) : KtIAllocPool(params) {
  construct(buffer, size, params.kindWord);
}

KtMemoryHeap::~KtMemoryHeap() = default;

void KtMemoryHeap::construct(void* buffer, uint32_t size, uint32_t kindWord) {
  m_buffer = static_cast<uint8_t*>(buffer);
  m_rawSize = size;
  m_start = reinterpret_cast<uint8_t*>(KtMemoryAlign::roundUp(addr(buffer), 16));
  uint64_t end = addr(buffer) + size;
  m_usableSize = end > addr(m_start) ? static_cast<uint32_t>((end - addr(m_start)) & ~uint64_t(15)) : 0;
  m_minimumFragment = static_cast<uint32_t>(KtMemoryAlign::roundUp(kindWord, 16));
}

void KtMemoryHeap::ensureInitialised() {
  // reset answers 0
  if (!m_initialised) (void)reset();
}

uint32_t KtMemoryHeap::toLink(const void* p) const {
  return p ? static_cast<uint32_t>((addr(p) - addr(m_start)) >> 4) + 1 : 0;
}

uint8_t* KtMemoryHeap::fromLink(uint32_t link) const {
  return link ? m_start + (static_cast<uint64_t>(link - 1) << 4) : nullptr;
}

KtMemoryHeap::Node* KtMemoryHeap::node(uint32_t link) const { return reinterpret_cast<Node*>(fromLink(link)); }

// ---- free tree ----

uint32_t KtMemoryHeap::ownExponent(const Node* n) const {
  uint32_t e = static_cast<uint32_t>(std::countr_zero(static_cast<uint64_t>(addr(n) + 16)));
  return std::min(e, kMaxExponent);
}

// Answers whether the bounds changed.
bool KtMemoryHeap::updateAugment(Node* n) const {
  uint32_t bestExp = ownExponent(n);
  uint32_t largest = n->units();
  if (n->left) {
    const Node* l = node(n->left);
    bestExp = std::max(bestExp, l->best());
    largest = std::max(largest, l->largest());
  }
  if (n->right) {
    const Node* r = node(n->right);
    bestExp = std::max(bestExp, r->best());
    largest = std::max(largest, r->largest());
  }
  uint32_t w2 = n->w2;
  uint32_t w3 = n->w3;
  n->setAugment(bestExp, largest);
  return n->w2 != w2 || n->w3 != w3;
}

namespace {
// General AVL rotations with balance = h(right) - h(left).
template <class NodeT, class Resolve>
uint32_t rotateLeft(uint32_t xl, Resolve node) {
  NodeT* x = node(xl);
  uint32_t yl = x->right;
  NodeT* y = node(yl);
  x->right = y->left;
  y->left = xl;
  int xb = x->balance() - 1 - std::max(y->balance(), 0);
  x->setBalance(xb);
  y->setBalance(y->balance() - 1 + std::min(xb, 0));
  return yl;
}

template <class NodeT, class Resolve>
uint32_t rotateRight(uint32_t xl, Resolve node) {
  NodeT* x = node(xl);
  uint32_t yl = x->left;
  NodeT* y = node(yl);
  x->left = y->right;
  y->right = xl;
  int xb = x->balance() + 1 - std::min(y->balance(), 0);
  x->setBalance(xb);
  y->setBalance(y->balance() + 1 + std::max(xb, 0));
  return yl;
}
} // namespace

// Node balance is +2 or -2: rotate towards the light side; heightChanged reports whether the
// subtree lost height against before the rotation (deletion) or is back to its old height (insertion).
uint32_t KtMemoryHeap::rebalance(uint32_t link, bool& heightChanged, bool deleting) {
  auto resolve = [this](uint32_t l) { return node(l); };
  Node* n = node(link);
  uint32_t top;
  if (n->balance() > 0) {
    if (node(n->right)->balance() < 0) {
      Node* r = node(n->right);
      n->right = rotateRight<Node>(n->right, resolve);
      updateAugment(r);
      updateAugment(node(n->right));
    }
    top = rotateLeft<Node>(link, resolve);
  } else {
    if (node(n->left)->balance() > 0) {
      Node* l = node(n->left);
      n->left = rotateLeft<Node>(n->left, resolve);
      updateAugment(l);
      updateAugment(node(n->left));
    }
    top = rotateRight<Node>(link, resolve);
  }
  updateAugment(n);
  updateAugment(node(top));
  heightChanged = deleting ? node(top)->balance() == 0 : false;
  return top;
}

// The bounds a subtree offers (best exponent, largest size); 0 for an empty subtree, never 0
// otherwise since a free node holds at least one unit.
uint64_t KtMemoryHeap::bounds(uint32_t link) const {
  if (!link) return 0;
  const Node* n = node(link);
  return (static_cast<uint64_t>(n->best()) << 32) | n->largest();
}

// Recomputes the bounds of the node at `address` and of its ancestors, as far as they change.
bool KtMemoryHeap::treeRefresh(uint32_t root, uint8_t* address) {
  if (!root) return false;
  Node* r = node(root);
  uint8_t* at = fromLink(root);
  if (address < at && !treeRefresh(r->left, address)) return false;
  if (address > at && !treeRefresh(r->right, address)) return false;
  uint64_t before = bounds(root);
  updateAugment(r);
  return bounds(root) != before;
}

void KtMemoryHeap::setChild(uint32_t parent, uint32_t oldChild, uint32_t newChild) {
  if (!parent) {
    m_freeRoot = newChild;
    return;
  }
  Node* p = node(parent);
  if (p->left == oldChild) p->left = newChild;
  else p->right = newChild;
}

// Recomputes the bounds above path[index], whose bounds were `before` and are now fresh,
// up to the first ancestor the change does not reach.
void KtMemoryHeap::refreshAbove(const uint32_t* path, int index, uint64_t before) {
  if (bounds(path[index]) == before) return;
  for (int i = index - 1; i >= 0 && updateAugment(node(path[i])); --i) {
  }
}

// Puts the node at `link` where path[index] is. Only valid when no other free block lies
// between the two addresses, so the in-order position, and thus the shape, is unchanged.
void KtMemoryHeap::replaceOnPath(uint32_t* path, int index, uint32_t link) {
  uint32_t old = path[index];
  const Node* r = node(old);
  uint64_t before = bounds(old);
  Node* n = node(link);
  n->left = r->left;
  n->right = r->right;
  n->w3 = 0;
  n->setBalance(r->balance());
  setChild(index ? path[index - 1] : 0, old, link);
  path[index] = link;
  updateAugment(n);
  refreshAbove(path, index, before);
}

// Takes path[depth] out of the tree; path[0..depth] is the way to it from the root. The
// rebalancing and the bounds run back up the same path, the bounds only as far as they change.
void KtMemoryHeap::removeOnPath(uint32_t* path, int depth) {
  uint32_t target = path[depth];
  Node* t = node(target);
  uint8_t* targetAt = fromLink(target);
  int fix = depth - 1;
  bool twoChildren = t->left && t->right;
  if (!twoChildren) {
    setChild(depth ? path[depth - 1] : 0, target, t->left ? t->left : t->right);
  } else {
    // The successor, lowest of the right subtree, takes the removed node's place.
    int sd = depth + 1;
    path[sd] = t->right;
    while (sd + 1 < kPathCapacity && node(path[sd])->left) {
      path[sd + 1] = node(path[sd])->left;
      ++sd;
    }
    uint32_t succ = path[sd];
    Node* s = node(succ);
    if (path[sd - 1] == target) t->right = s->right;
    else node(path[sd - 1])->left = s->right;
    s->left = t->left;
    s->right = t->right;
    s->setBalance(t->balance());
    setChild(depth ? path[depth - 1] : 0, target, succ);
    path[depth] = succ;
    fix = sd - 1;
  }
  bool shrank = true;
  for (int i = fix; i >= 0; --i) {
    Node* p = node(path[i]);
    if (shrank) {
      // Which side lost the node: below the successor's new place the path went left, at it right.
      bool wentLeft = i > depth ? true : i == depth ? false : targetAt < fromLink(path[i]);
      p->setBalance(p->balance() + (wentLeft ? 1 : -1));
      int b = p->balance();
      if (b == 1 || b == -1) {
        shrank = false;
      } else if (b == 2 || b == -2) {
        uint32_t top = rebalance(path[i], shrank, true);
        setChild(i ? path[i - 1] : 0, path[i], top);
        path[i] = top;
        continue;
      }
    }
    if (!updateAugment(p) && !shrank && i < depth) break;
  }
}

// Hangs the node at `link` (bounds computed) below path[depth - 1], the end of the search
// path that found its place, and rebalances upwards along that path.
void KtMemoryHeap::insertOnPath(const uint32_t* path, int depth, uint32_t link) {
  if (depth + 1 > kRecordedPath)
    KtLog::output("###\n### FATAL ERROR: createFreeBlock: failed. Balance Stack corruption ahead! ###\n###\n");
  const Node* added = node(link);
  // The new node joins every subtree on the path, so their bounds only grow: raising them
  // here leaves the way back up to the nodes that rotate. An ancestor's bounds are never
  // below its descendant's, so the first node that already covers the new one ends the raise.
  for (int i = depth - 1; i >= 0; --i) {
    Node* p = node(path[i]);
    if (p->best() >= added->best() && p->largest() >= added->largest()) break;
    p->setAugment(std::max(p->best(), added->best()), std::max(p->largest(), added->largest()));
  }
  if (depth == 0) {
    m_freeRoot = link;
    return;
  }
  Node* parent = node(path[depth - 1]);
  if (fromLink(link) < fromLink(path[depth - 1])) parent->left = link;
  else parent->right = link;
  uint32_t child = link;
  for (int i = depth - 1; i >= 0; --i) {
    Node* p = node(path[i]);
    p->setBalance(p->balance() + (p->left == child ? -1 : 1));
    int b = p->balance();
    if (b == 0) return;
    if (b == 2 || b == -2) {
      bool unused = false;
      uint32_t top = rebalance(path[i], unused, false);
      setChild(i ? path[i - 1] : 0, path[i], top);
      return;
    }
    child = path[i];
  }
}

// Adds [address, address + bytes) to the tree, merged with free neighbours on both sides.
void KtMemoryHeap::addFree(uint8_t* address, uint32_t bytes) {
  m_usedBytes -= bytes;
  // One search finds both neighbours and the path every case below works along.
  uint32_t path[kPathCapacity];
  int depth = 0;
  int predAt = -1;
  int succAt = -1;
  // Written as selects: the direction taken at each node is as good as random.
  for (uint32_t l = m_freeRoot; l && depth < kPathCapacity; ++depth) {
    path[depth] = l;
    const Node* n = node(l);
    bool lower = reinterpret_cast<const uint8_t*>(n) < address;
    predAt = lower ? depth : predAt;
    succAt = lower ? succAt : depth;
    l = lower ? n->right : n->left;
  }
  Node* pred = predAt >= 0 ? node(path[predAt]) : nullptr;
  Node* succ = succAt >= 0 ? node(path[succAt]) : nullptr;
  bool predAdjacent =
      pred && reinterpret_cast<uint8_t*>(pred) + (static_cast<uint64_t>(pred->units()) << 4) == address;
  Node* n = reinterpret_cast<Node*>(address);
  if (succ && reinterpret_cast<uint8_t*>(succ) == address + bytes) {
    bytes += succ->units() << 4;
    if (!predAdjacent) {
      // The merged block takes the successor's place: no rebalancing.
      n->w2 = bytes >> 4;
      replaceOnPath(path, succAt, toLink(n));
      return;
    }
    removeOnPath(path, succAt);
    pred->setUnits(pred->units() + (bytes >> 4));
    (void)treeRefresh(m_freeRoot, reinterpret_cast<uint8_t*>(pred));
    return;
  }
  if (predAdjacent) {
    uint64_t before = bounds(path[predAt]);
    pred->setUnits(pred->units() + (bytes >> 4));
    updateAugment(pred);
    refreshAbove(path, predAt, before);
    return;
  }
  n->left = 0;
  n->right = 0;
  n->w2 = bytes >> 4;
  n->w3 = 0;
  updateAugment(n);
  insertOnPath(path, depth, toLink(n));
}

// First fit in address order; subtrees whose largest size and best alignment cannot meet
// the request are skipped whole. Walks down and back up along the recorded path, so the
// block taken is found with the path to it.
uint8_t* KtMemoryHeap::findFit(FitRequest& request) const {
  auto worth = [&](uint32_t link) {
    if (!link) return false;
    const Node* n = node(link);
    uint32_t bestAlign = 1u << n->best();
    uint32_t extra = request.alignment > bestAlign ? (request.alignment - bestAlign) >> 4 : 0;
    return static_cast<uint64_t>(request.need) + extra <= n->largest();
  };
  uint32_t* path = request.path;
  if (!worth(m_freeRoot)) return nullptr;
  int depth = 0;
  path[0] = m_freeRoot;
  if (request.alignment == 16 && m_guardSize == 0) {
    // Every payload is aligned here, so a subtree is worth entering exactly when it holds a
    // block that fits: the descent never backs up, and its direction needs no branch.
    static const Node kNone{};
    for (;;) {
      const Node* n = node(path[depth]);
      const Node* left = n->left ? node(n->left) : &kNone;
      bool goLeft = left->largest() >= request.need;
      bool here = n->units() >= request.need;
      if (static_cast<unsigned>(!goLeft) & static_cast<unsigned>(here)) break;
      uint32_t next = goLeft ? n->left : n->right;
      if (depth + 1 >= kPathCapacity || !next) return nullptr;
      path[++depth] = next;
    }
    request.payload = fromLink(path[depth]) + 16;
    request.depth = depth;
    return fromLink(path[depth]);
  }
  for (;;) {
    // Lowest addresses first: down the left side while it can hold the request.
    for (uint32_t left; depth + 1 < kPathCapacity && worth(left = node(path[depth])->left);) path[++depth] = left;
    for (;;) {
      uint8_t* at = fromLink(path[depth]);
      const Node* n = reinterpret_cast<const Node*>(at);
      uint64_t p = KtMemoryAlign::roundUp(addr(at) + 16 + m_guardSize, request.alignment);
      if (p + request.rounded + m_guardSize <= addr(at) + (static_cast<uint64_t>(n->units()) << 4)) {
        request.payload = reinterpret_cast<uint8_t*>(p);
        request.depth = depth;
        return at;
      }
      if (depth + 1 < kPathCapacity && worth(n->right)) {
        path[++depth] = n->right;
        break;
      }
      // Back up to the nearest ancestor reached through its left side: it comes next.
      for (;;) {
        if (depth == 0) return nullptr;
        uint32_t child = path[depth--];
        if (node(path[depth])->left == child) break;
      }
    }
  }
}

// ---- used list ----

void KtMemoryHeap::linkUsed(Header* h) {
  uint32_t self = toLink(h);
  h->next = m_usedHead;
  h->prev = 0;
  if (m_usedHead) reinterpret_cast<Header*>(fromLink(m_usedHead))->prev = self;
  m_usedHead = self;
}

void KtMemoryHeap::unlinkUsed(Header* h) {
  if (h->prev) reinterpret_cast<Header*>(fromLink(h->prev))->next = h->next;
  else m_usedHead = h->next;
  if (h->next) reinterpret_cast<Header*>(fromLink(h->next))->prev = h->prev;
}

void KtMemoryHeap::writeForward(uint8_t* at, const Header* target, uint32_t bytes) {
  Header* f = reinterpret_cast<Header*>(at);
  f->next = f->prev = toLink(target);
  f->w2 = bytes & kSizeMask;
  f->w3 = 0;
}

// ---- operations ----

KtErrorCode KtMemoryHeap::reset() {
  // The usable range was fixed by the constructor: the buffer never changes.
  m_freeRoot = 0;
  m_usedHead = 0;
  m_guardSize = (m_flags & KtPoolFlags::boundsChecking) ? kGuardSize : 0;
  m_statistics = KtPoolStatistics{};
  m_usedBytes = m_usableSize;
  m_parkedBytes = 0;
  m_parkedTotal = 0;
  for (uint32_t c = 0; c < kParkedClasses; ++c) m_parkedHead[c] = m_parkedCount[c] = 0;
  if (m_usableSize >= 16) addFree(m_start, m_usableSize);
  m_initialised = true;
  return 0;
}

// The common statistics step and fill flags, written out: no virtual call on the hot path.
inline void KtMemoryHeap::noteAllocation(void* payload, uint32_t size) {
  m_statistics.allocationCount += 1;
  m_statistics.liveCount += 1;
  const uint32_t used = m_usedBytes - m_parkedBytes;
  if (used > m_statistics.peakUsed) m_statistics.peakUsed = used;
  if (m_flags & (KtPoolFlags::zeroOnAlloc | KtPoolFlags::trashOnAlloc)) fillNewBlock(payload, size);
}

void* KtMemoryHeap::allocateAlignedTagged(const char*, uint32_t, uint32_t size, uint32_t alignment) {
  return allocateAligned(size, alignment);
}

void* KtMemoryHeap::allocateAligned(uint32_t size, uint32_t alignment) {
  ensureInitialised();
  uint64_t rounded = KtMemoryAlign::roundUp(size, 16);
  if (alignment <= 16 && rounded + 16 <= kParkedLimit && m_parkedHead[rounded >> 4]) {
    // A parked block of exactly this size: every payload is 16-aligned and no guard is kept.
    const uint32_t cls = static_cast<uint32_t>(rounded >> 4);
    Header* h = reinterpret_cast<Header*>(fromLink(m_parkedHead[cls]));
    const uint32_t blockBytes = static_cast<uint32_t>(rounded) + 16;
    m_parkedHead[cls] = *reinterpret_cast<uint32_t*>(h + 1);
    m_parkedCount[cls] -= 1;
    m_parkedTotal -= 1;
    m_parkedBytes -= blockBytes;
    h->w2 = blockBytes;  // still on the used list, where it stayed while parked
    h->w3 = size << 4;
    m_statistics.wastedBytes += blockBytes - size;
    noteAllocation(h + 1, size);
    return h + 1;
  }
  uint32_t a = std::max<uint32_t>(std::bit_ceil(std::max<uint32_t>(alignment, 1)), 16);
  uint64_t worst = rounded + 2ull * m_guardSize + 16 + 2ull * m_minimumFragment;
  FitRequest fit;
  fit.need = static_cast<uint32_t>((rounded + 16) >> 4);
  fit.rounded = static_cast<uint32_t>(rounded);
  fit.alignment = a;
  uint8_t* at = nullptr;
  if (worst <= kSizeMask && a <= (1u << 27)) {
    at = findFit(fit);
    if (!at && m_parkedBytes) {
      unparkAll();
      at = findFit(fit);
    }
  }
  if (!at) {
    reportError(KtErr::kNoMemory, kHeapFile, __LINE__, "allocateAligned",
                "Allocation error. Requested size:%d, Free Memory:%d  Largest Free Block:%d, HeapSize:%d, Alignment: %d",
                static_cast<int>(size), static_cast<int>(getFreeSize()), static_cast<int>(getLargestFreeBlock(1)),
                static_cast<int>(getCapacity()), static_cast<int>(alignment));
    return nullptr;
  }
  uint8_t* payload = fit.payload;
  uint32_t freeBytes = reinterpret_cast<Node*>(at)->units() << 4;
  uint8_t* nominal = payload - m_guardSize - 16;
  uint32_t gap = static_cast<uint32_t>(nominal - at);
  uint32_t blockBytes = static_cast<uint32_t>(rounded) + 2 * m_guardSize + 16;
  uint32_t tail = freeBytes > gap + blockBytes ? freeBytes - gap - blockBytes : 0;
  Header* h = reinterpret_cast<Header*>(nominal);
  uint32_t padding = 0;
  bool splitGap = false;
  bool splitTail = false;
  if (gap != 0 && gap < m_minimumFragment) {
    h = reinterpret_cast<Header*>(at);
    blockBytes += gap;
    padding = gap;
  } else if (gap != 0) {
    splitGap = true;
  }
  uint8_t* nominalEnd = payload + rounded + m_guardSize;
  if (tail != 0 && tail < m_minimumFragment) blockBytes += tail;
  else if (tail != 0) splitTail = true;
  if (splitTail && !splitGap) {
    // The tail keeps the taken block's place in the tree: one pass instead of remove and insert.
    reinterpret_cast<Node*>(nominalEnd)->w2 = tail >> 4;
    replaceOnPath(fit.path, fit.depth, toLink(nominalEnd));
    m_usedBytes += freeBytes - tail;
    splitTail = false;
  } else {
    m_usedBytes += freeBytes;
    removeOnPath(fit.path, fit.depth);
  }
  linkUsed(h);
  h->w2 = 0;
  h->w3 = 0;
  h->setSize(blockBytes);
  h->setAsked(size);
  h->setPadding(padding);
  if (padding) writeForward(nominal, h, padding);
  if (tail != 0 && tail < m_minimumFragment) writeForward(nominalEnd, h, tail);
  if (splitGap) addFree(at, gap);
  if (splitTail) addFree(nominalEnd, tail);
  if (m_guardSize) {
    KtString::copyBounded(reinterpret_cast<char*>(payload - m_guardSize), kStartGuard, m_guardSize);
    KtString::copyBounded(reinterpret_cast<char*>(payload + size), kEndGuard, m_guardSize);
  }
  m_statistics.wastedBytes += blockBytes - size;
  noteAllocation(payload, size);
  return payload;
}

bool KtMemoryHeap::linkInRange(uint32_t link) const {
  return link != 0 && (link - 1) < (m_usableSize >> 4);
}

// Resolves a payload to its real header and checks that the header describes a live block:
// sizes consistent with the asked size, and both list neighbours pointing back at it.
KtMemoryHeap::Header* KtMemoryHeap::locate(const void* block) const {
  uint64_t p = addr(block);
  uint64_t end = addr(m_start) + m_usableSize;
  if ((p & 15) != 0 || p < addr(m_start) + 16 + m_guardSize || p + m_guardSize > end) return nullptr;
  uint8_t* nominal = reinterpret_cast<uint8_t*>(p - m_guardSize - 16);
  Header* h = reinterpret_cast<Header*>(nominal);
  uint32_t padding = 0;
  if (h->isForward()) {
    if (!linkInRange(h->next)) return nullptr;
    padding = h->w2 & kSizeMask;
    uint8_t* target = fromLink(h->next);
    if (padding == 0 || target + padding != nominal) return nullptr;
    h = reinterpret_cast<Header*>(target);
  }
  uint64_t expected = KtMemoryAlign::roundUp(h->asked(), 16) + 2ull * m_guardSize + 16 + padding;
  uint64_t size = h->size();
  if (addr(h) + size > end) return nullptr;
  if (size != expected) {
    if (size < expected + 16) return nullptr;
    const Header* t = reinterpret_cast<const Header*>(addr(h) + expected);
    if (!t->isForward() || t->next != toLink(h) || (t->w2 & kSizeMask) != size - expected) return nullptr;
  }
  // The newer neighbour pointing back proves the header is linked: a stale header (freed,
  // merged away) is never pointed at again until its address is a live header once more.
  uint32_t self = toLink(h);
  if (h->prev) {
    if (!linkInRange(h->prev) || reinterpret_cast<Header*>(fromLink(h->prev))->next != self) return nullptr;
  } else if (m_usedHead != self) {
    return nullptr;
  }
  if (h->next && !linkInRange(h->next)) return nullptr;
  if (m_flags & KtPoolFlags::verifyUsedList) {
    uint32_t steps = 0;
    uint32_t l = m_usedHead;
    const uint32_t listed = m_statistics.liveCount + m_parkedTotal;
    for (; l && l != self && steps <= listed; ++steps) l = reinterpret_cast<Header*>(fromLink(l))->next;
    if (l != self) return nullptr;
  }
  return h;
}

KtErrorCode KtMemoryHeap::deallocate(void* block) {
  ensureInitialised();
  if (!block) return 0;
  uint8_t* payload = static_cast<uint8_t*>(block);
  if (payload < m_buffer || payload >= m_buffer + m_rawSize)
    return reportError(KtErr::kMissingObject, kHeapFile, __LINE__, "deallocate", "Invalid address %p for this heap", block);
  Header* h = locate(payload);
  if (!h)
    return reportError(KtErr::kInvalid, kHeapFile, __LINE__, "deallocate", "Failed to find the address in the allocated list");
  uint32_t asked = h->asked();
  if (m_guardSize) {
    if (KtString::compareN(reinterpret_cast<char*>(payload - m_guardSize), kStartGuard, m_guardSize) != 0)
      return reportError(KtErr::kGuardCorrupt, kHeapFile, __LINE__, "deallocate", "Start bounding check buffer corrupt");
    if (KtString::compareN(reinterpret_cast<char*>(payload + asked), kEndGuard, m_guardSize) != 0)
      return reportError(KtErr::kGuardCorrupt, kHeapFile, __LINE__, "deallocate", "End bounding check buffer corrupt");
  }
  uint32_t size = h->size();
  m_statistics.wastedBytes -= size - asked;
  if (m_flags & KtPoolFlags::trashOnFree) ktFillPattern(payload - m_guardSize, asked + 2 * m_guardSize, kKtPoolFreePattern);
  const uint32_t cls = size / 16 - 1;
  // A 16-byte block (asked size 0) has no payload word to hold the link: it is never parked.
  if (m_guardSize == 0 && size - 32 <= kParkedLimit - 32 && m_parkedCount[cls] < kParkedPerClass) {
    // Parked: it keeps its place on the used list (no neighbour is touched) and its asked
    // size becomes the mark, so a second free of it fails the header check. The class list
    // runs through the first payload word.
    h->w3 = kParkedMark << 4;
    *reinterpret_cast<uint32_t*>(h + 1) = m_parkedHead[cls];
    m_parkedHead[cls] = toLink(h);
    m_parkedCount[cls] += 1;
    m_parkedTotal += 1;
    m_parkedBytes += size;
  } else {
    unlinkUsed(h);
    addFree(reinterpret_cast<uint8_t*>(h), size);
  }
  // The common step, written out: the used size only falls, so the peak stays.
  m_statistics.freeCount += 1;
  m_statistics.liveCount -= 1;
  return 0;
}

KtErrorCode KtMemoryHeap::reallocDown(void* block, uint32_t newSize) {
  ensureInitialised();
  if (!block) return 0;
  uint8_t* payload = static_cast<uint8_t*>(block);
  if (payload < m_buffer || payload >= m_buffer + m_rawSize)
    return reportError(KtErr::kMissingObject, kHeapFile, __LINE__, "reallocDown", "Invalid address for this heap");
  Header* h = locate(payload);
  if (!h)
    return reportError(KtErr::kInvalid, kHeapFile, __LINE__, "reallocDown", "Failed to find the address in the allocated list");
  uint32_t oldAsked = h->asked();
  uint64_t oldRounded = KtMemoryAlign::roundUp(oldAsked, 16);
  uint64_t newRounded = KtMemoryAlign::roundUp(newSize, 16);
  if (newRounded > oldRounded)
    return reportError(KtErr::kWouldGrow, kHeapFile, __LINE__, "reallocDown", "ReallocDown size too large");
  uint8_t* newEnd = payload + newRounded + m_guardSize;
  uint32_t freed = static_cast<uint32_t>(reinterpret_cast<uint8_t*>(h) + h->size() - newEnd);
  bool split = freed != 0 && freed >= m_minimumFragment;
  if (m_guardSize) {
    if (KtString::compareN(reinterpret_cast<char*>(payload + oldAsked), kEndGuard, m_guardSize) != 0)
      return reportError(KtErr::kGuardCorrupt, kHeapFile, __LINE__, "reallocDown", "End bounding check buffer corrupt");
    KtString::copyBounded(reinterpret_cast<char*>(payload + newSize), kEndGuard, m_guardSize);
  } else if (!split) {
    return 0;
  }
  // Waste follows the asked size so that deallocate takes back exactly what was counted.
  m_statistics.wastedBytes += oldAsked - newSize;
  h->setAsked(newSize);
  if (!split) {
    if (freed != 0 && newRounded != oldRounded) writeForward(newEnd, h, freed);
    return 0;
  }
  h->setSize(h->size() - freed);
  m_statistics.wastedBytes -= freed;
  addFree(newEnd, freed);
  refreshUsage();
  return 0;
}

void* KtMemoryHeap::getBaseAddress() { return m_buffer; }
uint32_t KtMemoryHeap::getCapacity() { return m_rawSize; }
uint32_t KtMemoryHeap::getFreeSize() { return m_usableSize - m_usedBytes + m_parkedBytes; }
uint32_t KtMemoryHeap::getUsedSize() { return m_usedBytes - m_parkedBytes; }
bool KtMemoryHeap::isThreadSafe() { return false; }
const char* KtMemoryHeap::getKindName() { return "heap"; }

bool KtMemoryHeap::contains(const void* address) {
  return static_cast<const uint8_t*>(address) >= m_buffer && static_cast<const uint8_t*>(address) < m_buffer + m_rawSize;
}

uint32_t KtMemoryHeap::getAllocationSize(const void* block) {
  const Header* h = m_initialised ? locate(block) : nullptr;
  return h ? h->asked() : 0;
}

template <class F>
void KtMemoryHeap::forEachFree(uint32_t link, F&& visit) const {
  while (link) {
    const Node* n = node(link);
    forEachFree(n->left, visit);
    visit(n);
    link = n->right;
  }
}

void KtMemoryHeap::unparkAll() {
  for (uint32_t c = 0; c < kParkedClasses; ++c) {
    for (uint32_t link = m_parkedHead[c]; link;) {
      Header* h = reinterpret_cast<Header*>(fromLink(link));
      link = *reinterpret_cast<uint32_t*>(h + 1);
      unlinkUsed(h);
      addFree(reinterpret_cast<uint8_t*>(h), (c + 1) * 16);
    }
    m_parkedHead[c] = 0;
    m_parkedCount[c] = 0;
  }
  m_parkedBytes = 0;
  m_parkedTotal = 0;
}

uint32_t KtMemoryHeap::getParkedBlockCount() const { return m_parkedTotal; }

KtErrorCode KtMemoryHeap::getStatistics(KtPoolStatistics* out) {
  unparkAll();
  return KtIAllocPool::getStatistics(out);
}

uint32_t KtMemoryHeap::getLargestFreeBlock(uint32_t alignment) {
  ensureInitialised();
  unparkAll();
  uint64_t a = std::bit_ceil(std::max<uint32_t>(alignment, 1));
  uint64_t best = 0;
  forEachFree(m_freeRoot, [&](const Node* n) {
    uint64_t p = KtMemoryAlign::roundUp(addr(n) + 16 + m_guardSize, a);
    uint64_t end = addr(n) + (static_cast<uint64_t>(n->units()) << 4);
    if (end > p + m_guardSize) best = std::max(best, end - p - m_guardSize);
  });
  return best >= 16 ? static_cast<uint32_t>(best - 16) : 0;
}

uint32_t KtMemoryHeap::getFreeBlockCount() {
  unparkAll();
  uint32_t count = 0;
  forEachFree(m_freeRoot, [&](const Node*) { ++count; });
  return count;
}

uint32_t KtMemoryHeap::getUsedBlockCount() const {
  uint32_t count = 0;
  for (uint32_t l = m_usedHead; l; l = reinterpret_cast<Header*>(fromLink(l))->next) ++count;
  return count - m_parkedTotal;  // parked blocks keep their place on the list
}

// Checks one subtree: links in range, address order, no free neighbours left unmerged,
// AVL balance and the augmented fields. Answers the subtree height, or -1 on a fault.
int KtMemoryHeap::checkSubtree(uint32_t link, const uint8_t*& lastEnd, uint64_t& freeBytes, bool& leftFault) const {
  if (!link) return 0;
  const Node* n = node(link);
  if (n->left && !linkInRange(n->left)) return leftFault = true, -1;
  if (n->right && !linkInRange(n->right)) return leftFault = false, -1;
  int lh = checkSubtree(n->left, lastEnd, freeBytes, leftFault);
  if (lh < 0) return -1;
  const uint8_t* at = reinterpret_cast<const uint8_t*>(n);
  uint64_t bytes = static_cast<uint64_t>(n->units()) << 4;
  if (bytes == 0 || (lastEnd && at <= lastEnd) || addr(at) + bytes > addr(m_start) + m_usableSize)
    return leftFault = true, -1;
  lastEnd = at + bytes;
  freeBytes += bytes;
  int rh = checkSubtree(n->right, lastEnd, freeBytes, leftFault);
  if (rh < 0) return -1;
  uint32_t bestExp = ownExponent(n);
  uint32_t largest = n->units();
  for (uint32_t child : {n->left, n->right}) {
    if (!child) continue;
    bestExp = std::max(bestExp, node(child)->best());
    largest = std::max(largest, node(child)->largest());
  }
  if (rh - lh != n->balance() || bestExp != n->best() || largest != n->largest()) return leftFault = rh < lh, -1;
  return std::max(lh, rh) + 1;
}

KtErrorCode KtMemoryHeap::checkUsedBlock(const Header* h) {
  uint64_t g = m_guardSize;
  uint64_t base = addr(h);
  uint64_t size = h->size();
  uint64_t rounded = KtMemoryAlign::roundUp(h->asked(), 16);
  auto sound = [&](uint64_t padding) {
    uint64_t expected = rounded + 2 * g + 16 + padding;
    if (expected > size) return false;
    const char* payload = reinterpret_cast<const char*>(base + padding + 16 + g);
    if (KtString::compareN(payload - g, kStartGuard, g) != 0) return false;
    if (KtString::compareN(payload + h->asked(), kEndGuard, g) != 0) return false;
    if (size == expected) return true;
    if (size < expected + 16) return false;
    const Header* t = reinterpret_cast<const Header*>(base + expected);
    return t->isForward() && t->next == toLink(h) && (t->w3 >> 4) == 0 && (t->w2 & kSizeMask) == size - expected;
  };
  if (base + size <= addr(m_start) + m_usableSize) {
    if (sound(0)) return 0;
    for (uint64_t off = 16; size >= 2 * g + rounded + 16 && off <= size - 2 * g - rounded - 16; off += 16) {
      const Header* f = reinterpret_cast<const Header*>(base + off);
      if (f->isForward() && f->next == toLink(h) && (f->w3 >> 4) == 0 && (f->w2 & kSizeMask) == off && sound(off))
        return 0;
    }
  }
  return reportError(KtErr::kGuardCorrupt, kHeapFile, __LINE__, "checkIntegrity",
                     "Bounding check buffer and/or allocation tags appear to be corrupt");
}

KtErrorCode KtMemoryHeap::checkIntegrity() {
  if (!m_initialised) return 0;
  unparkAll();
  if (m_freeRoot && !linkInRange(m_freeRoot))
    return reportError(KtErr::kMissingObject, kHeapFile, __LINE__, "checkIntegrity", "Invalid left point in a free memory node");
  const uint8_t* lastEnd = nullptr;
  uint64_t freeBytes = 0;
  bool leftFault = true;
  if (checkSubtree(m_freeRoot, lastEnd, freeBytes, leftFault) < 0 || freeBytes != m_usableSize - m_usedBytes)
    return reportError(KtErr::kMissingObject, kHeapFile, __LINE__, "checkIntegrity",
                       leftFault ? "Invalid left point in a free memory node" : "Invalid right point in a free memory node");
  uint32_t previous = 0;
  uint32_t steps = 0;
  for (uint32_t l = m_usedHead; l; l = reinterpret_cast<const Header*>(fromLink(l))->next, ++steps) {
    if (!linkInRange(l) || steps > m_statistics.liveCount)
      return reportError(KtErr::kMissingObject, kHeapFile, __LINE__, "checkIntegrity", "Invalid next point in a used memory tag");
    const Header* h = reinterpret_cast<const Header*>(fromLink(l));
    if (h->prev != previous)
      return reportError(KtErr::kMissingObject, kHeapFile, __LINE__, "checkIntegrity", "Invalid prev point in a used memory tag");
    previous = l;
  }
  if (!m_guardSize) return 0;
  for (uint32_t l = m_usedHead; l; l = reinterpret_cast<const Header*>(fromLink(l))->next)
    if (KtErrorCode code = checkUsedBlock(reinterpret_cast<const Header*>(fromLink(l)))) return code;
  return 0;
}

void KtMemoryHeap::printStatistics() {
  unparkAll();
  uint32_t freeCount = 0;
  uint32_t largestFree = 0;
  uint32_t smallestFree = 0xFFFFFFFFu;
  uint32_t overhead = 2 * m_guardSize + 16;
  forEachFree(m_freeRoot, [&](const Node* n) {
    uint32_t bytes = n->units() << 4;
    uint32_t room = bytes > overhead ? bytes - overhead : 0;
    ++freeCount;
    largestFree = std::max(largestFree, room);
    smallestFree = std::min(smallestFree, room);
  });
  uint32_t usedCount = 0;
  uint32_t wasted = 0;
  uint32_t largestUsed = 0;
  uint32_t smallestUsed = 0xFFFFFFFFu;
  for (uint32_t l = m_usedHead; l; l = reinterpret_cast<const Header*>(fromLink(l))->next) {
    const Header* h = reinterpret_cast<const Header*>(fromLink(l));
    ++usedCount;
    wasted += h->size() - h->asked();
    largestUsed = std::max(largestUsed, h->size());
    smallestUsed = std::min(smallestUsed, h->size());
  }
  uint32_t used = getUsedSize();
  uint32_t capacity = getCapacity();
  float usage = capacity ? static_cast<float>(used) * 100.0f / static_cast<float>(capacity) : 0.0f;
  float waste = used ? static_cast<float>(wasted) * 100.0f / static_cast<float>(used) : 0.0f;
  char a[32];
  char b[32];
  KtLog::output("\n\n--- Vosk KtMemoryHeap Statistics ----------------------------------\n");
  KtLog::output("Heap Name:\t\t\t\t\"%s\"\n", getName());
  KtString::formatSize(a, sizeof a, capacity);
  KtLog::output("Capacity:\t\t\t\t%s\n", a);
  KtString::formatSize(a, sizeof a, used);
  KtLog::output("Usage:\t\t\t\t\t%.2f%% (%s allocated)\n", static_cast<double>(usage), a);
  KtString::formatSize(a, sizeof a, wasted);
  KtLog::output("Wasted:\t\t\t\t\t%s (%.2f%% of usage)\n", a, static_cast<double>(waste));
  KtLog::output("Block Count:\t\t\t%u used blocks, %u free blocks\n", usedCount, freeCount);
  KtString::formatSize(a, sizeof a, largestFree);
  KtString::formatSize(b, sizeof b, smallestFree);
  KtLog::output("Largest free block:\t\t%s\n", a);
  KtLog::output("Smallest free block:\t%s\n", b);
  KtString::formatSize(a, sizeof a, freeCount ? getFreeSize() / freeCount : 0);
  KtLog::output("Average free size:\t\t%s\n", a);
  KtString::formatSize(a, sizeof a, largestUsed);
  KtString::formatSize(b, sizeof b, smallestUsed);
  KtLog::output("Largest used block:\t\t%s\n", a);
  KtLog::output("Smallest used block:\t%s\n", b);
  KtString::formatSize(a, sizeof a, usedCount ? used / usedCount : 0);
  KtLog::output("Average used size:\t\t%s\n", a);
  KtLog::output("-------------------------------------------------------------------\n\n");
}

KtErrorCode KtMemoryHeap::reportErrorArgs(KtErrorCode code, const char* file, uint32_t line, const char* function,
                                          const char* format, va_list args) {
  if (code == KtErr::kNoMemory && (m_flags & KtPoolFlags::printStatisticsOnFail)) printStatistics();
  if (code == KtErr::kGuardCorrupt) {
    char message[256];
    va_list copy;
    va_copy(copy, args);
    KtString::formatArgs(message, sizeof message, format, copy);
    va_end(copy);
    KtLog::output("###\n### FATAL ERROR: %s: %s (heap \"%s\") ###\n###\n", function, message, getName());
  }
  return KtIAllocPool::reportErrorArgs(code, file, line, function, format, args);
}
