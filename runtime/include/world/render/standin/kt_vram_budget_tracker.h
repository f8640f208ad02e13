// Stand-in for the renderer pipeline's VRAM budget tracker: the budgets of "vram_budgets.xml"
// and what counts against each. The pipeline's tracker replaces it.
#pragma once

#include "base/core/kt_error.h"

#include <cstdint>

class KtIAllocPool;
class KtStorageManager;

class KtVramBudgetTracker {
public:
  static constexpr uint32_t kMaxBudgets = 64;
  static constexpr uint32_t kMaxMembers = 256;
  struct Budget {
    char name[32];
    uint64_t budget;
    uint32_t firstMember;
    uint32_t memberCount;  // "Others" included
  };

  // Parses a "vram_budgets" document; 86 for another root or a missing attribute, 1 for a name
  // of 32 characters or more or an unreadable budget, 28 past the table sizes. On failure the
  // tracker is left empty.
  [[nodiscard]] KtErrorCode loadText(const char* text, uint32_t size, KtIAllocPool* pool);
  // Reads "vram_budgets.xml" whole through the storage manager, then loadText.
  [[nodiscard]] KtErrorCode load(KtStorageManager& storage, KtIAllocPool* pool);

  uint32_t getBudgetCount() const { return m_budgetCount; }
  const Budget& getBudget(uint32_t i) const { return m_budgets[i]; }
  const char* getMember(uint32_t i) const { return m_members[i]; }

private:
  [[nodiscard]] KtErrorCode readBudgets(const class KtIXmlTreeNode* root);
  Budget m_budgets[kMaxBudgets] = {};
  char m_members[kMaxMembers][32] = {};
  uint32_t m_budgetCount = 0;
  uint32_t m_memberCount = 0;
};

// Reads a whole file through the storage manager into a pool block (NUL added); 12, or the
// request's code. The caller frees out with ktPoolFree.
[[nodiscard]] KtErrorCode ktRenderReadWholeFile(KtStorageManager& storage, const char* path, KtIAllocPool* pool,
                                                char*& out, uint32_t& size);
