// "vram_budgets.xml": root "vram_budgets", group elements with "name" and "budget", category
// elements inside them with "name". Element names below the root are not checked.
#include "render/kt_rn_vram_budgets.h"

#include "base/core/kt_log.h"
#include "base/core/kt_string.h"
#include "base/core/memory/kt_memory_system.h"
#include "base/io/kt_memory_read_stream.h"
#include "base/xml/kt_i_xml_tree_node.h"
#include "base/xml/kt_xml_document.h"
#include "base/xml/kt_xml_reader.h"

#include <cstdlib>
#include <cstring>
#include <initializer_list>

namespace {
// A name may have up to 31 characters plus its terminator. A longer one is an error and is not
// cut, since two cut names could become equal. The null test has to stay ahead of strlen.
KtErrorCode copyName(char (&out)[32], const char* name, const char* what) {
  KT_FAIL_IF(name == nullptr, KtErr::kMalformed, "vram budgets: a %s has no \"name\"", what);
  KT_FAIL_IF(std::strlen(name) >= sizeof(out), KtErr::kNotAllowed, "vram budgets: %s name \"%.40s...\" too long", what,
             name);
  KtString::copyBounded(out, name, sizeof(out));
  return 0;
}

// Decimal, or hexadecimal after "0x"; 32 bits.
bool readBudget(const char* text, uint32_t& out) {
  // The text must not be null; readGroups checks that first. "0x1000" gives 4096.
  const bool hex = text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
  const char* digits = hex ? text + 2 : text;
  // strtoull would accept a leading space or a sign, and would turn "-1" into a huge value, so
  // these are refused up front. The empty text and a bare "0x" fail here too.
  if (*digits == '\0' || *digits == '-' || *digits == '+' || *digits == ' ') return false;
  char* end = nullptr;
  const unsigned long long value = std::strtoull(digits, &end, hex ? 16 : 10);
  // The whole text has to be used up, so "64M" is refused. A number too large for strtoull comes
  // back as its maximum and fails the 32-bit limit. out is set only on success.
  if (*end != '\0' || value > 0xFFFFFFFFull) return false;
  out = static_cast<uint32_t>(value);
  return true;
}

// Returns the node itself if it is an element, so a caller has to step to the next sibling first
// to move on. Text and other node kinds are skipped; null marks the end.
const KtIXmlTreeNode* nextElement(const KtIXmlTreeNode* node) {
  while (node != nullptr && node->getNodeType() != KtIXmlTreeNode::kElement) node = node->getNextSibling();
  return node;
}
} // namespace

KtErrorCode KtRnVramBudgets::loadText(const char* text, uint32_t size) {
  // Cleared before anything can fail, so a failed load does not leave the old groups in use.
  // Groups read before an error do remain.
  m_groupCount = m_categoryCount = 0;
  KtIAllocPool* pool = m_allocator != nullptr ? m_allocator : &KtMemorySystem::getDefault();
  KtMemoryReadStream stream(text, size);
  KtXmlReader reader(&stream, pool, 768);
  KtXmlDocument document(pool, reader, 8192);
  if (KtErrorCode code = document.getLoadResult()) return code;
  const KtIXmlTreeNode* root = document.getRootElement();
  KT_FAIL_IF(root == nullptr || KtString::compareNoCase(root->getName(), "vram_budgets") != 0, KtErr::kMalformed,
             "vram budgets: the root is not \"vram_budgets\"");
  return readGroups(root);
}

// Categories of all groups share one array, each group owning a run that ends with "Others". A
// group with two categories starting at 5 owns places 5 to 7 and has a count of 3.
KtErrorCode KtRnVramBudgets::readGroups(const KtIXmlTreeNode* root) {
  KtErrorCode late = 0;  // a category error, returned once the groups are read
  for (const KtIXmlTreeNode* e = nextElement(root->getFirstChild()); e != nullptr;
       e = nextElement(e->getNextSibling())) {
    KT_FAIL_IF(m_groupCount == kMaxGroups, KtErr::kNoRoom, "vram budgets: more than %u groups", kMaxGroups);
    KtRnVramBudgetGroup group{};
    if (KtErrorCode code = copyName(group.name, e->getAttributeValue("name"), "group")) return code;
    const char* budget = e->getAttributeValue("budget");
    KT_FAIL_IF(budget == nullptr, KtErr::kMalformed, "vram budgets: group %s has no \"budget\"", group.name);
    KT_FAIL_IF(!readBudget(budget, group.budget), KtErr::kNotAllowed, "vram budgets: group %s: budget \"%.40s\" is not a number",
               group.name, budget);
    group.firstCategory = m_categoryCount;
    const KtErrorCode code = readCategories(e);
    // A full table ends the load at once. Other category errors are kept in late, where a later
    // one replaces an earlier one, and the remaining groups are still read.
    if (code == KtErr::kNoRoom) return code;
    if (code != 0) late = code;
    KT_FAIL_IF(m_categoryCount == kMaxCategories, KtErr::kNoRoom, "vram budgets: more than %u categories",
               kMaxCategories);
    KtString::copyBounded(m_categories[m_categoryCount++].name, "Others", 32);
    group.categoryCount = m_categoryCount - group.firstCategory;
    // Stored only when complete, so a group that fails halfway is never counted.
    m_groups[m_groupCount++] = group;
  }
  return late;
}

KtErrorCode KtRnVramBudgets::readCategories(const KtIXmlTreeNode* group) {
  for (const KtIXmlTreeNode* c = nextElement(group->getFirstChild()); c != nullptr;
       c = nextElement(c->getNextSibling())) {
    // one place stays for "Others"
    KT_FAIL_IF(m_categoryCount + 1 >= kMaxCategories, KtErr::kNoRoom, "vram budgets: more than %u categories",
               kMaxCategories);
    KtRnVramBudgetCategory& category = m_categories[m_categoryCount];
    category = KtRnVramBudgetCategory{};
    if (KtErrorCode code = copyName(category.name, c->getAttributeValue("name"), "category")) return code;
    // Counted only after the name was accepted; the place of a bad category is used again by
    // whatever comes next. The categories after it in this group are not read.
    ++m_categoryCount;
  }
  return 0;
}

KtRnVramBudgets::Slot KtRnVramBudgets::find(const char* group, const char* owner) const {
  Slot slot;
  if (group == nullptr) return slot;
  for (uint32_t g = 0; g < m_groupCount; ++g) {
    const KtRnVramBudgetGroup& entry = m_groups[g];
    if (KtString::compareNoCase(entry.name, group) != 0) continue;
    slot.group = g;
    // The fallback when no name matches or owner is null. Each stored group has at least "Others",
    // so the subtraction cannot go below the first category.
    slot.category = entry.firstCategory + entry.categoryCount - 1;  // "Others"
    for (uint32_t c = entry.firstCategory; owner != nullptr && c + 1 < entry.firstCategory + entry.categoryCount; ++c) {
      const char* name = m_categories[c].name;
      // A category matches when its name begins the owner's, ignoring case, and the first in file
      // order wins. If "Tex" stands before "Texture", it takes "TextureAtlas".
      if (KtString::compareNoCaseN(owner, name, std::strlen(name)) == 0) {
        slot.category = c;
        break;
      }
    }
    break;
  }
  return slot;
}

// Returns true only on the call that takes the group over its budget, so a caller can report it
// once. With a budget of 100 and 90 in use, charging 20 returns true and a further charge false.
// Reaching exactly 100 is not over.
bool KtRnVramBudgets::charge(Slot slot, uint32_t bytes) {
  if (slot.group >= m_groupCount) return false;
  KtRnVramBudgetGroup& group = m_groups[slot.group];
  KtRnVramBudgetCategory& category = m_categories[slot.category];
  // sums saturate rather than wrap
  for (uint32_t* words : {group.words, category.words}) {
    // The limit is compared by subtraction because the sum itself could wrap before it was tested.
    words[kRnVramBytes] = words[kRnVramBytes] > 0xFFFFFFFFu - bytes ? 0xFFFFFFFFu : words[kRnVramBytes] + bytes;
    if (words[kRnVramBytes] > words[kRnVramPeak]) words[kRnVramPeak] = words[kRnVramBytes];
    ++words[kRnVramItems];
  }
  if (group.words[kRnVramOver] != 0 || group.words[kRnVramBytes] <= group.budget) return false;
  group.words[kRnVramOver] = 1;
  return true;
}

// The counterpart of charge: returns true only on the call that brings an over-budget group back
// to its budget or below, which also allows charge to report again. It needs the same slot and
// byte count as the charge it undoes.
bool KtRnVramBudgets::discharge(Slot slot, uint32_t bytes) {
  if (slot.group >= m_groupCount) return false;
  KtRnVramBudgetGroup& group = m_groups[slot.group];
  KtRnVramBudgetCategory& category = m_categories[slot.category];
  for (uint32_t* words : {group.words, category.words}) {
    // Stops at 0, since an unsigned difference would otherwise wrap to a huge use.
    words[kRnVramBytes] = words[kRnVramBytes] > bytes ? words[kRnVramBytes] - bytes : 0;
    if (words[kRnVramItems] != 0) --words[kRnVramItems];
  }
  if (group.words[kRnVramOver] == 0 || group.words[kRnVramBytes] > group.budget) return false;
  group.words[kRnVramOver] = 0;
  return true;
}
