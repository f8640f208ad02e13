// Builds the tree of a save text in fixed tables: 4096 entries, 2048 blocks (block 0 the root)
// and 32 string slots of 64 bytes. The tables come from a pool on first need and stay for the
// next parse; a text that breaks the grammar or a limit gives no tree at all.
#pragma once

#include "base/core/kt_error.h"

#include <cstdint>

class KtIAllocPool;

struct SaveTreeEntry {
  char name[64];
  uint8_t kind;      // SaveValueKind
  int32_t next;      // the entry before it in its block's text, -1 at the end
  uint64_t bits;     // bool, int (sign-extended), uint, uint64, time (low 32 bits, sign-extended)
  float real;        // float
  int32_t reference; // a string's slot or a block's head
};

class SaveTreeParser {
public:
  static constexpr uint32_t kMaxEntries = 4096;
  static constexpr uint32_t kMaxBlocks = 2048;
  static constexpr uint32_t kStringSlots = 32;
  static constexpr uint32_t kStringSlotSize = 64;
  static constexpr uint32_t kMaxDepth = 32;

  explicit SaveTreeParser(KtIAllocPool* pool) : m_pool(pool) {}
  ~SaveTreeParser() { releaseStorage(); }
  SaveTreeParser(const SaveTreeParser&) = delete;
  SaveTreeParser& operator=(const SaveTreeParser&) = delete;

  // 0 and a tree the reader can walk; 86 (logged) for a text that breaks the grammar or a limit,
  // 12 when the tables cannot be had. Either failure leaves no tree.
  [[nodiscard]] KtErrorCode parse(const char* text, uint32_t length);
  bool hasTree() const { return m_hasTree; }
  // Takes the tables now (a load does, so a memory warning meanwhile finds them in use); 12 without room.
  [[nodiscard]] KtErrorCode reserveStorage() { return allocate(); }
  // Frees the tables (and the tree); the next parse takes them again.
  void releaseStorage();
  bool hasStorage() const { return m_entries != nullptr; }

  // The first entry of a block (the one read last), -1 when empty.
  int32_t firstOf(int32_t block) const { return m_hasTree && block >= 0 ? m_blocks[block] : -1; }
  const SaveTreeEntry& entry(int32_t index) const { return m_entries[index]; }
  const char* string(int32_t slot) const { return m_strings + slot * kStringSlotSize; }

private:
  [[nodiscard]] KtErrorCode allocate();
  [[nodiscard]] KtErrorCode parseValue(SaveTreeEntry& entry, const char*& at, const char* end);

  KtIAllocPool* m_pool;
  SaveTreeEntry* m_entries = nullptr;
  int32_t* m_blocks = nullptr;
  char* m_strings = nullptr;
  uint32_t m_entryCount = 0;
  uint32_t m_blockCount = 0;
  uint32_t m_stringCount = 0;
  bool m_hasTree = false;
};
