// What counts against the VRAM budgets, and the log lines when a group passes its budget.
#include "world/render/kt_renderer_vram_counter.h"

#include "base/core/kt_log.h"

namespace {
// Packs four letters with the first in the lowest byte: "RNTX" gives 0x58544e52. The array
// reference takes only literals of four letters plus the NUL, and constexpr lets the result serve
// as a case label.
constexpr KtAssetTypeCode vramCounterCode(const char (&text)[5]) {
  return KtAssetTypeCode(uint8_t(text[0])) | KtAssetTypeCode(uint8_t(text[1])) << 8 |
         KtAssetTypeCode(uint8_t(text[2])) << 16 | KtAssetTypeCode(uint8_t(text[3])) << 24;
}
} // namespace

const char* KtRendererVramCounter::groupOf(KtAssetTypeCode type) {
  switch (type) {
  case vramCounterCode("RNTX"):
    return "Textures";
  case vramCounterCode("RNVB"):
  case vramCounterCode("RNIB"):
    return "Buffers";
  default:
    return nullptr;
  }
}

// Records the slot and size under the guid before charging, so that each charge has an item from
// which onAssetDestroyed can take back the same amount.
void KtRendererVramCounter::onAssetCreated(const char* bundle, KtAssetTypeCode type, const KtAssetGuid& guid,
                                           uint32_t bytes) {
  const KtRnVramBudgets::Slot slot = m_budgets.find(groupOf(type), bundle);
  if (slot.group == KtRnVramBudgets::kNoGroup) return;
  if (m_items.insert(guid, Item{slot, bytes}) != 0) {
    // not counted rather than never taken back
    KtLog::outputArgs("ENGINE", "RendererModule: VRAM of %08x%08x not counted\n", guid.high, guid.low);
    return;
  }
  if (m_budgets.charge(slot, bytes)) {
    const KtRnVramBudgetGroup& group = m_budgets.getGroup(slot.group);
    KtLog::outputArgs("ENGINE", "RendererModule: VRAM budget \"%s\" passed: %u of %u bytes\n", group.name,
                      group.words[kRnVramBytes], group.budget);
  }
}

// The type is ignored because the stored item already names the slot charged. A guid with no item,
// such as one whose type has no budget group, was never charged and changes nothing.
void KtRendererVramCounter::onAssetDestroyed(KtAssetTypeCode, const KtAssetGuid& guid) {
  auto* node = m_items.findNode(guid);
  if (node == nullptr) return;
  // Copied out because erase ends the node's life, and the slot and size are still needed for the
  // discharge.
  const Item item = node->element().value;
  m_items.erase(node);
  if (m_budgets.discharge(item.slot, item.bytes)) {
    const KtRnVramBudgetGroup& group = m_budgets.getGroup(item.slot.group);
    KtLog::outputArgs("ENGINE", "RendererModule: VRAM budget \"%s\" kept again: %u of %u bytes\n", group.name,
                      group.words[kRnVramBytes], group.budget);
  }
}
