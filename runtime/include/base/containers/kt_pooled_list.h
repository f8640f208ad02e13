// Doubly linked list whose nodes come from blocks it allocates from a pool; live nodes never
// move when the list grows.
#pragma once

#include "base/containers/kt_vector.h"
#include "base/core/memory/kt_pool_new.h"

#include <cstdint>
#include <new>
#include <utility>

template <class K, class V>
class KtHashMap;

// Ring links shared by the sentinel and every node.
struct KtListLink {
  KtListLink* prev;
  KtListLink* next;
};

template <class T>
class KtPooledList {
public:
  static constexpr uint32_t kUnbounded = 0xFFFFFFFFu;

  struct Node : KtListLink {
    alignas(T) unsigned char storage[sizeof(T)];
    T& element() { return *std::launder(reinterpret_cast<T*>(storage)); }
    const T& element() const { return *std::launder(reinterpret_cast<const T*>(storage)); }
  };

  explicit KtPooledList(KtIAllocPool* allocator) : m_allocator(allocator), m_blockAllocator(allocator) {
    m_sentinel.prev = m_sentinel.next = &m_sentinel;
  }
  ~KtPooledList() {
    clear();
    releaseBlocks(m_blocks);
  }
  KtPooledList(const KtPooledList&) = delete;
  KtPooledList& operator=(const KtPooledList&) = delete;

  // Growing adds one block of the missing nodes; shrinking drops elements from the end, then
  // gives every block back (0) or moves the rest onto one block of exactly newCapacity nodes.
  [[nodiscard]] KtErrorCode setCapacity(uint32_t newCapacity, uint32_t newMaxCapacity) {
    if (newCapacity > m_capacity) {
      Block* block = newBlock(newCapacity - m_capacity);
      if (!block) return KtError::setLast(KtErr::kNoMemory);
      handOutInOrder(block->nodes, newCapacity - m_capacity);
      block->next = m_blocks;
      m_blocks = block;
      m_capacity = newCapacity;
    } else if (newCapacity < m_capacity) {
      while (m_count > newCapacity) remove(static_cast<Node*>(m_sentinel.prev));
      if (newCapacity == 0) {
        releaseBlocks(m_blocks);
        m_blocks = nullptr;
        m_freeList = nullptr;
        m_freshNext = m_freshEnd = nullptr;
      } else if (KtErrorCode code = compact(newCapacity)) {
        return code;
      }
      m_capacity = newCapacity;
    }
    m_maxCapacity = newMaxCapacity;
    return 0;
  }

  // Links a new node holding element before `before` (the sentinel appends).
  [[nodiscard]] KtErrorCode insert(KtListLink* before, const T& element, Node** out = nullptr) {
    if (m_count == m_capacity) {
      uint32_t grown = 0;
      if (KtErrorCode code = KtContainerGrowth::next(m_count, m_maxCapacity, grown)) return code;
      if (KtErrorCode code = setCapacity(grown, m_maxCapacity)) return code;
    }
    Node* node = takeFree();
    new (node->storage) T(element);
    linkBefore(before, node);
    if (out) *out = node;
    return 0;
  }
  [[nodiscard]] KtErrorCode append(const T& element, Node** out = nullptr) { return insert(&m_sentinel, element, out); }

  // Unlinks the node, destroys its element and puts it at the front of the free list.
  void remove(Node* node) {
    unlink(node);
    node->element().~T();
    putFree(node);
  }

  void clear() {
    while (m_count) remove(static_cast<Node*>(m_sentinel.next));
  }

  uint32_t count() const { return m_count; }
  uint32_t capacity() const { return m_capacity; }
  uint32_t maxCapacity() const { return m_maxCapacity; }
  bool isEmpty() const { return m_count == 0; }
  KtListLink* sentinel() { return &m_sentinel; }
  const KtListLink* sentinel() const { return &m_sentinel; }
  Node* first() { return m_count ? static_cast<Node*>(m_sentinel.next) : nullptr; }
  Node* last() { return m_count ? static_cast<Node*>(m_sentinel.prev) : nullptr; }
  // The node after `node`, null at the end.
  Node* nextOf(Node* node) { return node->next == &m_sentinel ? nullptr : static_cast<Node*>(node->next); }
  uint32_t blockCount() const {
    uint32_t n = 0;
    for (Block* b = m_blocks; b; b = b->next) ++n;
    return n;
  }

  class Iterator {
  public:
    explicit Iterator(KtListLink* at) : m_at(at) {}
    T& operator*() const { return static_cast<Node*>(m_at)->element(); }
    T* operator->() const { return &static_cast<Node*>(m_at)->element(); }
    Iterator& operator++() {
      m_at = m_at->next;
      return *this;
    }
    bool operator!=(const Iterator& other) const { return m_at != other.m_at; }
    bool operator==(const Iterator& other) const { return m_at == other.m_at; }
    Node* node() const { return static_cast<Node*>(m_at); }

  private:
    KtListLink* m_at;
  };
  Iterator begin() { return Iterator(m_sentinel.next); }
  Iterator end() { return Iterator(&m_sentinel); }

private:
  template <class K, class V>
  friend class KtHashMap;

  struct Block {
    KtIAllocPool* recordPool;  // takes back the next block record
    Block* next;
    Node* nodes;
    uint32_t nodeCount;
    KtIAllocPool* nodePool;    // takes back the node array
  };

  // A block record and its node array; the caller hands the nodes out.
  Block* newBlock(uint32_t nodeCount) {
    if (static_cast<uint64_t>(nodeCount) * sizeof(Node) > 0xFFFFFFFFull) return nullptr;
    Block* block = static_cast<Block*>(m_allocator->allocateAligned(sizeof(Block), alignof(Block)));
    if (!block) return nullptr;
    Node* nodes = static_cast<Node*>(
        m_allocator->allocateAligned(static_cast<uint32_t>(nodeCount * sizeof(Node)), alignof(Node)));
    if (!nodes) {
      ktPoolFree(m_allocator, block);
      return nullptr;
    }
    *block = Block{m_allocator, nullptr, nodes, nodeCount, m_allocator};
    return block;
  }

  // Nodes [0, count) go out in index order before whatever is free now. While nothing is free
  // they stay untouched until first handed out (large lists are sized at start-up and mostly
  // never filled); otherwise they are chained in front of the free list now.
  void handOutInOrder(Node* nodes, uint32_t count) {
    if (!m_freeList && m_freshNext == m_freshEnd) {
      m_freshNext = nodes;
      m_freshEnd = nodes + count;
      return;
    }
    for (uint32_t i = count; i-- > 0;) putFree(nodes + i);
  }

  void releaseBlocks(Block* block) {
    KtIAllocPool* recordPool = m_blockAllocator;
    while (block) {
      Block* next = block->next;
      KtIAllocPool* nextPool = block->recordPool;
      ktPoolFree(block->nodePool, block->nodes);
      ktPoolFree(recordPool, block);
      recordPool = nextPool;
      block = next;
    }
  }

  // Moves the live elements, in order, onto one new block of exactly `nodeCount` nodes.
  [[nodiscard]] KtErrorCode compact(uint32_t nodeCount) {
    Block* block = newBlock(nodeCount);
    if (!block) return KtError::setLast(KtErr::kNoMemory);
    Node* fresh = block->nodes;
    uint32_t i = 0;
    for (KtListLink* at = m_sentinel.next; at != &m_sentinel; at = at->next, ++i) {
      Node* old = static_cast<Node*>(at);
      new ((new (fresh + i) Node)->storage) T(std::move(old->element()));
      old->element().~T();
    }
    releaseBlocks(m_blocks);
    m_blocks = block;
    m_freeList = nullptr;
    m_freshNext = m_freshEnd = nullptr;
    m_sentinel.prev = m_sentinel.next = &m_sentinel;
    m_count = 0;
    for (uint32_t k = 0; k < i; ++k) linkBefore(&m_sentinel, fresh + k);
    handOutInOrder(fresh + i, nodeCount - i);
    return 0;
  }

  // Released nodes first, last released first; then the untouched rest of the newest block.
  Node* takeFree() {
    if (Node* node = m_freeList) {
      m_freeList = static_cast<Node*>(node->next);
      return node;
    }
    return new (m_freshNext++) Node;
  }
  void putFree(Node* node) {
    node->next = m_freeList;
    node->prev = nullptr;
    m_freeList = node;
  }
  void linkBefore(KtListLink* before, Node* node) {
    node->prev = before->prev;
    node->next = before;
    before->prev->next = node;
    before->prev = node;
    ++m_count;
  }
  void unlink(Node* node) {
    node->prev->next = node->next;
    node->next->prev = node->prev;
    --m_count;
  }

  KtIAllocPool* m_allocator;
  KtIAllocPool* m_blockAllocator;
  Block* m_blocks = nullptr;
  Node* m_freeList = nullptr;
  Node* m_freshNext = nullptr;  // [m_freshNext, m_freshEnd) never handed out, after the free list
  Node* m_freshEnd = nullptr;
  KtListLink m_sentinel;
  uint32_t m_count = 0;
  uint32_t m_capacity = 0;
  uint32_t m_maxCapacity = kUnbounded;
};
