// "vram_budgets.xml": whatever the text, the table holds groups whose category ranges lie inside
// its category table, each ending in "Others".
#include "render/kt_rn_vram_budgets.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto budgets = std::make_unique<KtRnVramBudgets>();
  (void)budgets->loadText(reinterpret_cast<const char*>(data), static_cast<uint32_t>(size));
  if (budgets->getGroupCount() > KtRnVramBudgets::kMaxGroups) std::abort();
  for (uint32_t i = 0; i < budgets->getGroupCount(); ++i) {
    const KtRnVramBudgetGroup& g = budgets->getGroup(i);
    if (g.categoryCount == 0 || g.firstCategory + g.categoryCount > KtRnVramBudgets::kMaxCategories) std::abort();
    if (std::strcmp(budgets->getCategory(g.firstCategory + g.categoryCount - 1).name, "Others") != 0) std::abort();
  }
  return 0;
}
