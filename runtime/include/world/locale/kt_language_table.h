// Translated texts: one ".lng" string table (a hash table of keys and texts stored in the file)
// and the set of loaded tables that lookups go through in order.
#pragma once

#include "base/containers/kt_vector.h"
#include "base/core/kt_error.h"

#include <cstdint>

class KtIAllocPool;

class KtLanguageTable {
public:
  explicit KtLanguageTable(KtIAllocPool* allocator);
  virtual ~KtLanguageTable();
  KtLanguageTable(const KtLanguageTable&) = delete;
  KtLanguageTable& operator=(const KtLanguageTable&) = delete;

  // Reads a whole ".lng" file: 79 for a chunk tag out of place or a bucket count of 0, 84 when
  // the data ends early, 86 when a bucket, key or text lies outside the file, 12 without memory.
  // A failed load leaves the table empty.
  [[nodiscard]] KtErrorCode load(const void* data, uint32_t size);
  // The text of the key, or null.
  virtual const char* lookup(const char* key) const;
  void clear();
  uint32_t getEntryCount() const { return m_entries.count(); }
  uint32_t getBucketCount() const { return m_buckets.count(); }

  // seed, then h = h x multiplier + c over the key's bytes taken as signed.
  static uint32_t hashKey(const char* key, uint32_t seed, uint32_t multiplier);

private:
  struct Range {
    uint32_t first;
    uint32_t count;
  };
  struct Entry {
    uint32_t keyOffset;
    uint32_t textOffset;
  };
  [[nodiscard]] KtErrorCode parse(const uint8_t* data, uint32_t size);
  [[nodiscard]] KtErrorCode check() const;

  KtIAllocPool* m_allocator;
  uint32_t m_seed = 0;
  uint32_t m_multiplier = 0;
  KtVector<Range> m_buckets;
  KtVector<Entry> m_entries;
  char* m_keys = nullptr;
  uint32_t m_keyBlobSize = 0;
  char* m_texts = nullptr;
  uint32_t m_textBlobSize = 0;
};

// The loaded tables in ascending priority (stable); a lookup answers from the first that has the key.
class KtLanguageTableSet {
public:
  explicit KtLanguageTableSet(KtIAllocPool* allocator);
  virtual ~KtLanguageTableSet();
  KtLanguageTableSet(const KtLanguageTableSet&) = delete;
  KtLanguageTableSet& operator=(const KtLanguageTableSet&) = delete;

  virtual const char* lookup(const char* key) const;
  // The lookup of a text that is about to be shown: a key no table has is a fault of the data,
  // logged as a warning the first time it is asked for (the program counts its warnings).
  const char* lookupShown(const char* key) const;
  // Takes the table (made from this set's allocator); 12 when the list cannot grow (the table is then destroyed).
  [[nodiscard]] KtErrorCode add(KtLanguageTable* table, uint32_t priority);
  // Destroys every table.
  void clear();
  uint32_t getCount() const { return m_tables.count(); }
  KtIAllocPool* allocator() const { return m_allocator; }

private:
  struct Node {
    KtLanguageTable* table;
    uint32_t priority;
  };
  // A fixed record of the missing keys already logged (by hash), so a text drawn every frame
  // logs once; past its size the rest are summed up in one line.
  static constexpr uint32_t kMaxReported = 256;
  KtIAllocPool* m_allocator;
  KtVector<Node> m_tables;
  mutable uint32_t m_reported[kMaxReported] = {};
  mutable uint32_t m_reportedCount = 0;
};
