// The VRAM budget table read from "vram_budgets.xml": named groups with their byte budgets and
// the names of the categories that count against each; every group ends with "Others".
#pragma once

#include "base/core/kt_error.h"

#include <cstdint>

class KtIAllocPool;

struct KtRnVramBudgetCategory {
  char name[32];
  uint32_t words[4];  // what the module counts against the category (0 when loaded)
};

struct KtRnVramBudgetGroup {
  char name[32];
  uint32_t budget;
  uint32_t words[4];  // 0 when loaded
  uint32_t firstCategory;
  uint32_t categoryCount;  // "Others" included
};

class KtRnVramBudgets {
public:
  static constexpr uint32_t kMaxGroups = 64;
  static constexpr uint32_t kMaxCategories = 256;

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
