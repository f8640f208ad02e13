// The VRAM budget table read from "vram_budgets.xml": named groups with their byte budgets and
// the names of the categories that count against each; every group ends with "Others".
#pragma once

#include "base/core/kt_error.h"

#include <cstdint>

class KtIAllocPool;

// The counting words of groups and categories (0 when loaded).
enum KtRnVramWord : uint32_t { kRnVramBytes = 0, kRnVramPeak = 1, kRnVramItems = 2, kRnVramOver = 3 };

struct KtRnVramBudgetCategory {
  char name[32];
  uint32_t words[4];  // bytes, peak bytes, items; the fourth unused
};

struct KtRnVramBudgetGroup {
  char name[32];
  uint32_t budget;
  uint32_t words[4];  // bytes, peak bytes, items, 1 while past the budget
  uint32_t firstCategory;
  uint32_t categoryCount;  // "Others" included
};

class KtRnVramBudgets {
public:
  static constexpr uint32_t kMaxGroups = 64;
  static constexpr uint32_t kMaxCategories = 256;
  static constexpr uint32_t kNoGroup = 0xFFFFFFFFu;

  // Where an item's bytes count: a group and one of its categories (an index into the table).
  struct Slot {
    uint32_t group = kNoGroup;
    uint32_t category = 0;
  };

  // The XML reader's work memory comes from the allocator (the default pool when none).
  void setAllocator(KtIAllocPool* allocator, uint32_t word) {
    m_allocator = allocator;
    m_word = word;
  }
  // 86 for another root or a missing attribute, 1 for an over-long name or a budget that is
  // not a number, the XML reader's code for a malformed text, 28 past the table sizes. A group
  // error ends the loading (the groups before it stay); a category error ends that group's
  // categories, loading goes on and the code is returned at the end.
  [[nodiscard]] KtErrorCode loadText(const char* text, uint32_t size);

  // The group named so (ignoring case; none when no group is) and in it the first category the
  // owner's name begins with (ignoring case), else the group's "Others".
  Slot find(const char* group, const char* owner) const;
  // Counts bytes against the slot's category and group; true when the group has just gone past
  // its budget. Nothing happens for a slot without group.
  bool charge(Slot slot, uint32_t bytes);
  // Takes back what charge counted (never below 0); true when the group has just come back
  // within its budget.
  bool discharge(Slot slot, uint32_t bytes);

  KtIAllocPool* getAllocator() const { return m_allocator; }
  uint32_t getGroupCount() const { return m_groupCount; }
  const KtRnVramBudgetGroup& getGroup(uint32_t i) const { return m_groups[i]; }
  const KtRnVramBudgetCategory& getCategory(uint32_t i) const { return m_categories[i]; }

private:
  [[nodiscard]] KtErrorCode readGroups(const class KtIXmlTreeNode* root);
  [[nodiscard]] KtErrorCode readCategories(const class KtIXmlTreeNode* group);

  KtIAllocPool* m_allocator = nullptr;
  uint32_t m_word = 0;
  KtRnVramBudgetGroup m_groups[kMaxGroups] = {};
  KtRnVramBudgetCategory m_categories[kMaxCategories] = {};
  uint32_t m_groupCount = 0;
  uint32_t m_categoryCount = 0;
};
