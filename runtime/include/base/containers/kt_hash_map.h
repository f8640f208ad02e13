// Hash map whose pairs live in one pooled list, bucket after bucket, each bucket sorted by
// key; a table of B + 1 list positions marks where each of the B buckets begins.
#pragma once

#include "base/containers/kt_hashed_name.h"
#include "base/containers/kt_pooled_list.h"
#include "base/containers/kt_vector.h"
#include "base/core/kt_string.h"

#include <cstdint>
#include <type_traits>

// Key order and hash: text keys by KtString::compare and djb2, integer keys unsigned and lookup3.
template <class K>
struct KtHashKey {
  static_assert(std::is_integral_v<K> || std::is_pointer_v<K>, "integer, pointer or text keys");
  static uint64_t bits(K k) {
    if constexpr (std::is_pointer_v<K>) return reinterpret_cast<uintptr_t>(k);
    else return static_cast<uint64_t>(static_cast<std::make_unsigned_t<K>>(k));
  }
  static uint32_t hash(K k) {
    uint64_t v = bits(k);
    uint32_t h = KtKeyHash::word(static_cast<uint32_t>(v));
    return (v >> 32) ? h ^ KtKeyHash::word(static_cast<uint32_t>(v >> 32)) : h;
  }
  static int compare(K a, K b) { return bits(a) < bits(b) ? -1 : (bits(a) > bits(b) ? 1 : 0); }
};

template <>
struct KtHashKey<const char*> {
  static uint32_t hash(const char* k) { return KtKeyHash::text(k); }
  static int compare(const char* a, const char* b) { return KtString::compare(a, b); }
};

template <class K, class V>
class KtHashMap {
public:
  struct Pair {
    K key;
    V value;
  };
  using List = KtPooledList<Pair>;
  using Node = typename List::Node;

  explicit KtHashMap(KtIAllocPool* allocator) : m_nodes(allocator), m_table(allocator) {
    if (m_table.setCapacity(m_initialEntries, KtVector<KtListLink*>::kUnbounded) != 0) return;
    for (uint32_t i = 0; i < m_initialEntries; ++i) (void)m_table.append(m_nodes.sentinel());
  }
  KtHashMap(const KtHashMap&) = delete;
  KtHashMap& operator=(const KtHashMap&) = delete;

  // 0; 28 when full and 17 for a present key without duplicates (neither recorded); 12 recorded.
  [[nodiscard]] KtErrorCode insert(const K& key, const V& value, Node** out = nullptr) {
    if (m_nodes.count() >= m_maxCount) return KtErr::kNoRoom;
    uint32_t entries = m_table.count();
    if (entries < 2 || m_maxLoad < static_cast<float>(m_nodes.count()) / static_cast<float>(entries))
      (void)rehash(entries < 2 ? 2 : entries * 2);
    if (m_table.count() < 2) return KtError::setLast(KtErr::kNoMemory);
    return place(key, value, out);
  }

  // The first pair with an equal key, or null.
  Node* findNode(const K& key) {
    if (m_table.count() < 2) return nullptr;
    uint32_t b = bucketOf(key);
    for (KtListLink* at = m_table[b]; at != m_table[b + 1]; at = at->next) {
      int order = KtHashKey<K>::compare(static_cast<Node*>(at)->element().key, key);
      if (order == 0) return static_cast<Node*>(at);
      if (order > 0) return nullptr;
    }
    return nullptr;
  }
  V* find(const K& key) {
    Node* node = findNode(key);
    return node ? &node->element().value : nullptr;
  }

  // Removes one pair; bucket entries that began at it move on to the following node.
  void erase(Node* node) {
    uint32_t b = bucketOf(node->element().key);
    moveEntries(b, node, node->next);
    m_nodes.remove(node);
  }
  bool erase(const K& key) {
    Node* node = findNode(key);
    if (node) erase(node);
    return node != nullptr;
  }

  void clear() {
    m_nodes.clear();
    for (KtListLink*& entry : m_table) entry = m_nodes.sentinel();
  }

  // Exact structural copy: settings, pairs in list order, and a table of as many entries.
  [[nodiscard]] KtErrorCode copy(const KtHashMap& other) {
    uint32_t n = other.m_nodes.count();
    uint32_t entries = other.m_table.count();
    if (m_nodes.capacity() < n && m_nodes.setCapacity(n, m_nodes.maxCapacity()) != 0) return KtErr::kNoMemory;
    if (m_table.capacity() < entries && m_table.setCapacity(entries, m_table.maxCapacity()) != 0) return KtErr::kNoMemory;
    m_allowDuplicates = other.m_allowDuplicates;
    m_initialEntries = other.m_initialEntries;
    m_maxCount = other.m_maxCount;
    m_maxLoad = other.m_maxLoad;
    m_nodes.clear();
    m_table.clear();
    const KtListLink* theirs = other.m_nodes.sentinel()->next;
    for (; theirs != other.m_nodes.sentinel(); theirs = theirs->next)
      (void)m_nodes.append(static_cast<const Node*>(theirs)->element());
    // Entries are ordered along the list, so one walk of both lists maps them all.
    theirs = other.m_nodes.sentinel()->next;
    KtListLink* mine = m_nodes.sentinel()->next;
    for (uint32_t i = 0; i < entries; ++i) {
      while (theirs != other.m_table[i]) {
        theirs = theirs->next;
        mine = mine->next;
      }
      (void)m_table.append(mine);
    }
    return 0;
  }

  uint32_t count() const { return m_nodes.count(); }
  uint32_t tableEntries() const { return m_table.count(); }
  uint32_t bucketCount() const { return m_table.count() ? m_table.count() - 1 : 0; }
  void setAllowDuplicates(bool allow) { m_allowDuplicates = allow; }
  void setMaxCount(uint32_t maxCount) { m_maxCount = maxCount; }
  bool allowDuplicates() const { return m_allowDuplicates; }
  uint32_t maxCount() const { return m_maxCount; }
  float maxLoad() const { return m_maxLoad; }
  // Bucket b's first list position (the next bucket's entry ends it).
  KtListLink* tableEntry(uint32_t index) { return m_table[index]; }
  uint32_t bucketOf(const K& key) const { return KtHashKey<K>::hash(key) % (m_table.count() - 1); }
  List& nodes() { return m_nodes; }

  typename List::Iterator begin() { return m_nodes.begin(); }
  typename List::Iterator end() { return m_nodes.end(); }

private:
  [[nodiscard]] KtErrorCode place(const K& key, const V& value, Node** out) {
    uint32_t b = bucketOf(key);
    KtListLink* first = m_table[b];
    KtListLink* point = first;
    for (KtListLink* at = m_table[b + 1]; at != first;) {
      at = at->prev;
      int order = KtHashKey<K>::compare(static_cast<Node*>(at)->element().key, key);
      if (order < 0) {
        point = at->next;
        break;
      }
      if (order == 0) {
        if (!m_allowDuplicates) return KtErr::kAlreadyExists;
        point = at;
        break;
      }
    }
    Node* node = nullptr;
    if (KtErrorCode code = m_nodes.insert(point, Pair{key, value}, &node)) return code;
    if (point == first) moveEntries(b, first, node);
    if (out) *out = node;
    return 0;
  }

  // Re-sorts the existing nodes into a table of `entries`; nodes are relinked, never copied,
  // so only a larger table can fail (12, the map unchanged).
  [[nodiscard]] KtErrorCode rehash(uint32_t entries) {
    if (m_table.capacity() < entries) {
      uint32_t cap = m_table.capacity();
      uint64_t grown = static_cast<uint64_t>(cap) + cap / 2;
      if (grown < entries) grown = entries;
      if (m_table.maxCapacity() < entries) return KtError::setLast(KtErr::kNoMemory);
      if (grown > m_table.maxCapacity()) grown = m_table.maxCapacity();
      if (KtErrorCode code = m_table.setCapacity(static_cast<uint32_t>(grown), m_table.maxCapacity())) return code;
    }
    KtListLink* sentinel = m_nodes.sentinel();
    KtListLink* chain = sentinel->next;
    sentinel->prev->next = nullptr;  // the detached chain ends at null
    sentinel->next = sentinel->prev = sentinel;
    m_nodes.m_count = 0;
    m_table.clear();
    for (uint32_t i = 0; i < entries; ++i) (void)m_table.append(sentinel);
    for (KtListLink* next = nullptr; chain && chain != sentinel; chain = next) {
      next = chain->next;
      relink(static_cast<Node*>(chain));
    }
    return 0;
  }

  // place() for a node that already exists: same position rule, duplicates kept in order.
  void relink(Node* node) {
    const K& key = node->element().key;
    uint32_t b = bucketOf(key);
    KtListLink* first = m_table[b];
    KtListLink* point = first;
    for (KtListLink* at = m_table[b + 1]; at != first;) {
      at = at->prev;
      if (KtHashKey<K>::compare(static_cast<Node*>(at)->element().key, key) <= 0) {
        point = at->next;
        break;
      }
    }
    m_nodes.linkBefore(point, node);
    if (point == first) moveEntries(b, first, node);
  }

  // Bucket b's entry, and those of the empty buckets before it that share it, move from
  // `was` to `now`.
  void moveEntries(uint32_t b, KtListLink* was, KtListLink* now) {
    for (uint32_t i = b + 1; i-- > 0 && m_table[i] == was;) m_table[i] = now;
  }

  bool m_allowDuplicates = false;
  uint32_t m_initialEntries = 8;
  uint32_t m_maxCount = 0xFFFF;
  float m_maxLoad = 4.0f;
  List m_nodes;
  KtVector<KtListLink*> m_table;
};
