// The budgets file: root "vram_budgets", one element per budget with its member elements.
#include "world/render/standin/kt_vram_budget_tracker.h"

#include "base/core/kt_log.h"
#include "base/core/kt_string.h"
#include "base/core/memory/kt_pool_new.h"
#include "base/io/kt_memory_read_stream.h"
#include "base/xml/kt_i_xml_tree_node.h"
#include "base/xml/kt_xml_document.h"
#include "base/xml/kt_xml_reader.h"
#include "storage/manager/kt_file_request.h"
#include "storage/manager/kt_storage_manager.h"

#include <cstdlib>
#include <cstring>

namespace {
constexpr uint32_t kReadWaitMs = 10000;

KtErrorCode copyName(char (&out)[32], const char* name) {
  KT_FAIL_IF(name == nullptr, KtErr::kMalformed, "vram budgets: an element has no \"name\"");
  // The terminator needs a byte, so 31 characters is the longest name. Longer ones are refused,
  // because a cut name could match the wrong entry.
  KT_FAIL_IF(std::strlen(name) >= sizeof(out), KtErr::kNotAllowed, "vram budgets: name \"%.40s...\" too long", name);
  KtString::copyBounded(out, name, sizeof(out));
  return 0;
}
} // namespace

KtErrorCode KtVramBudgetTracker::loadText(const char* text, uint32_t size, KtIAllocPool* pool) {
  // Cleared before parsing, so a load that fails also discards the budgets of an earlier one.
  m_budgetCount = m_memberCount = 0;
  KtMemoryReadStream stream(text, size);
  KtXmlReader reader(&stream, pool, 768);
  KtXmlDocument document(pool, reader, 8192);
  if (KtErrorCode code = document.getLoadResult()) return code;
  const KtIXmlTreeNode* root = document.getRootElement();
  KT_FAIL_IF(root == nullptr || std::strcmp(root->getName(), "vram_budgets") != 0, KtErr::kMalformed,
             "vram budgets: the root is not \"vram_budgets\"");
  const KtErrorCode code = readBudgets(root);
  if (code != 0) m_budgetCount = m_memberCount = 0;  // all or nothing
  return code;
}

// Fills the budget and member arrays in document order. An error may return halfway with some
// budgets already counted; loadText then resets both counts.
KtErrorCode KtVramBudgetTracker::readBudgets(const KtIXmlTreeNode* root) {
  KtErrorCode code = 0;
  for (const KtIXmlTreeNode* e = root->getFirstChild(); e != nullptr && code == 0; e = e->getNextSibling()) {
    if (e->getNodeType() != KtIXmlTreeNode::kElement) continue;
    KT_FAIL_IF(m_budgetCount == kMaxBudgets, KtErr::kNoRoom, "vram budgets: more than %u budgets", kMaxBudgets);
    // Filled in place but counted only at the end of the loop body, once all its members are in.
    Budget& b = m_budgets[m_budgetCount];
    b = Budget{};
    if ((code = copyName(b.name, e->getAttributeValue("name"))) != 0) break;
    const char* budget = e->getAttributeValue("budget");
    KT_FAIL_IF(budget == nullptr, KtErr::kMalformed, "vram budgets: %s has no \"budget\"", b.name);
    char* end = nullptr;
    // Base 0 lets the prefix choose the radix: "256" and "0x100" are both 256, while "010" is 8.
    b.budget = std::strtoull(budget, &end, 0);
    // The first test catches text with no number, the second anything left after it, so "64MB" is
    // refused.
    KT_FAIL_IF(end == budget || *end != '\0', KtErr::kNotAllowed, "vram budgets: %s: bad budget \"%s\"", b.name, budget);
    b.firstMember = m_memberCount;
    for (const KtIXmlTreeNode* m = e->getFirstChild(); m != nullptr && code == 0; m = m->getNextSibling()) {
      if (m->getNodeType() != KtIXmlTreeNode::kElement) continue;
      // The extra one keeps a slot free for the "Others" entry added after the loop. Were the
      // limit 8, a named member would be refused once 7 slots were used.
      KT_FAIL_IF(m_memberCount + 1 >= kMaxMembers, KtErr::kNoRoom, "vram budgets: more than %u members", kMaxMembers);
      code = copyName(m_members[m_memberCount], m->getAttributeValue("name"));
      if (code == 0) ++m_memberCount;
    }
    if (code != 0) break;
    // Only a budget without named members can fail here, when earlier budgets have filled the
    // array.
    KT_FAIL_IF(m_memberCount >= kMaxMembers, KtErr::kNoRoom, "vram budgets: more than %u members", kMaxMembers);
    // Every budget ends with this entry, so one with two named members has a memberCount of 3. Its
    // members lie side by side from firstMember on.
    KtString::copyBounded(m_members[m_memberCount++], "Others", 32);
    b.memberCount = m_memberCount - b.firstMember;
    ++m_budgetCount;
  }
  return code;
}

KtErrorCode KtVramBudgetTracker::load(KtStorageManager& storage, KtIAllocPool* pool) {
  char* text = nullptr;
  uint32_t size = 0;
  if (KtErrorCode code = ktRenderReadWholeFile(storage, "vram_budgets.xml", pool, text, size)) return code;
  const KtErrorCode code = loadText(text, size, pool);
  // Can go once loadText returns, since names are copied into the tracker's own arrays.
  ktPoolFree(pool, text);
  return code;
}

// Reads a file into a block from pool and waits for it to finish. On success the caller owns out
// and frees it with ktPoolFree on the same pool; on failure out stays null and size 0.
KtErrorCode ktRenderReadWholeFile(KtStorageManager& storage, const char* path, KtIAllocPool* pool, char*& out,
                                  uint32_t& size) {
  out = nullptr;
  size = 0;
  KtFileRequestRef request;
  KtStorageBuffer buffer;
  storage.readFile(request, path, pool, &buffer, 0, 0, 2, 1, 16);
  KT_FAIL_IF(!request, KtErr::kNoMemory, "no request to read %s", path);
  if (request->wait(kReadWaitMs) != 0) {
    if (buffer.data != nullptr) ktPoolFree(pool, buffer.data);
    return KT_FAIL(KtErr::kTimedOut, "reading %s timed out", path);
  }
  const KtErrorCode code = request->getStatus();
  if (code != 0) {
    // A failed read may still have left a buffer, and the caller never sees it, so it is freed
    // here.
    if (buffer.data != nullptr) ktPoolFree(pool, buffer.data);
    return code;
  }
  out = static_cast<char*>(buffer.data);
  size = static_cast<uint32_t>(request->getBytes());
  // size does not count this terminator.
  if (out != nullptr) out[size] = '\0';  // the one extra byte asked for above
  return 0;
}
