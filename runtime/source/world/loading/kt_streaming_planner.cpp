// Bundle bounds documents and the streaming plan.
#include "world/loading/kt_streaming_planner.h"

#include "base/core/kt_log.h"
#include "base/core/kt_string.h"
#include "base/core/memory/kt_pool_new.h"
#include "base/xml/kt_i_xml_reader.h"
#include "base/xml/kt_xml_attribute_binding.h"

#include <cctype>
#include <cstdlib>
#include <cstring>

namespace {
// Compares no more characters than a KtBundleSetName can hold. A table keeps names at full length
// while a set entry is cut to kCapacity - 1 characters, so a plain strcmp would take a long name
// and its own cut copy for two bundles.
bool sameName(const char* a, const char* b) { return std::strncmp(a, b, KtBundleSetName::kCapacity - 1) == 0; }
} // namespace

KtBundleBounds::KtBundleBounds(KtIAllocPool* pool) : m_pool(pool), m_names(pool), m_boxes(pool), m_items(pool) {
  m_boxes.setAlignment(16);
  m_items.setAlignment(16);
  // If the first block is refused, the list is still left without a maximum, so later appends can
  // try to grow it.
  if (m_names.setCapacity(kInitialCapacity, KtVector<char*>::kUnbounded) != 0) m_names.removeMaximum();
  if (m_boxes.setCapacity(kInitialCapacity, KtVector<KtAabbBox>::kUnbounded) != 0) m_boxes.removeMaximum();
  if (m_items.setCapacity(kInitialCapacity, KtVector<KtAabbTreeItem>::kUnbounded) != 0) m_items.removeMaximum();
}

KtBundleBounds::~KtBundleBounds() { clear(); }

// The name texts belong to this table and go back to the pool before the list that points at them
// is emptied. The tree is rebuilt empty as well, so that a query cannot return indices of entries
// that are gone.
void KtBundleBounds::clear() {
  for (char* name : m_names) ktPoolFree(m_pool, name);
  m_names.clear();
  m_boxes.clear();
  m_items.clear();
  (void)m_tree.build(nullptr, 0);  // an empty tree cannot fail
}

// Reads three floats written as the hexadecimal form of their bits, not as decimal values:
// "0x3F800000 0x40000000 0xBF800000" gives 1, 2 and -1. Upper-casing a bounded copy lets one
// search find both "0x" and "0X", and whatever stands between the numbers is skipped. On failure,
// out may already hold the first axes.
bool KtBundleBounds::parseBox(const char* text, float out[3]) {
  char upper[128];
  KtString::copyBounded(upper, text != nullptr ? text : "", sizeof(upper));
  for (char* c = upper; *c != 0; ++c) *c = static_cast<char>(std::toupper(static_cast<unsigned char>(*c)));
  const char* at = upper;
  for (int axis = 0; axis < 3; ++axis) {
    at = std::strstr(at, "0X");
    if (at == nullptr) return false;
    char* end = nullptr;
    const unsigned long bits = std::strtoul(at, &end, 16);
    if (end == at + 2 || bits > 0xFFFFFFFFul) return false;  // "0X" without digits, or too wide
    const uint32_t word = static_cast<uint32_t>(bits);
    // Copies the bit pattern as it is; an assignment would convert the integer's value, turning
    // 0x3F800000 into about 1.07e9 instead of 1.
    std::memcpy(&out[axis], &word, sizeof(word));
    at = end;
  }
  return true;
}

// The old contents are dropped once the reader has begun, so a document refused at that point
// leaves the table as it was. After that, the tree stays empty until the last line builds it, and
// a read that fails midway leaves a table whose queries find nothing.
KtErrorCode KtBundleBounds::readXml(KtIXmlReader& reader) {
  KT_FAIL_IF(reader.begin() != 0, KtErr::kInvalid, "bundle bounds: the document cannot be read");
  clear();
  KtXmlReaderNode node;
  KT_FAIL_IF(reader.findNode(node, KtXmlReaderNode::kElement, "bundlebounds") != 0, KtErr::kInvalid,
             "bundle bounds: no <bundlebounds>");
  KtErrorCode code = 0;
  while ((code = reader.findNode(node, KtXmlReaderNode::kElement, "bundle")) == 0) {
    const char* name = nullptr;
    char minText[128] = {}, maxText[128] = {};
    KtXmlAttributeBinding<3> binding;
    binding.entries[0] = {KtXmlAttributeBindingEntry::kTextPointer, "name", &name, 0, 0};
    binding.entries[1] = {KtXmlAttributeBindingEntry::kTextBuffer, "min", minText, 0, sizeof(minText)};
    binding.entries[2] = {KtXmlAttributeBindingEntry::kTextBuffer, "max", maxText, 0, sizeof(maxText)};
    binding.count = 3;
    // Bits 0, 1 and 2 stand for the three entries above, so a bundle lacking its name, min or max
    // ends the read with an error.
    binding.requiredMask = 7;
    if ((code = binding.read(reader, nullptr)) != 0) break;
    // parseBox writes three components, so the fourth keeps the 1 given here.
    KtAabbBox box{{0, 0, 0, 1.0f}, {0, 0, 0, 1.0f}};
    KT_FAIL_IF(!parseBox(minText, box.min) || !parseBox(maxText, box.max), KtErr::kMalformed,
               "bundle bounds: %.64s: a box is not three \"0x\" numbers", name);
    const uint32_t length = static_cast<uint32_t>(KtString::length(name));
    auto* copy = static_cast<char*>(m_pool->allocateAligned(length + 1, 1));
    // The appends run in this order and stop at the first refusal, so the item list never needs
    // undoing. With 4 bundles stored and the item refused, names and boxes both hold 5: the name
    // is removed, then the box because 5 > 4. With the box refused, only the name goes. A refused
    // bundle is reported and the read goes on with the next one.
    if (copy == nullptr || m_names.append(copy) != 0 || m_boxes.append(box) != 0 ||
        m_items.append(KtAabbTreeItem{m_names.count() - 1, 0, 2, nullptr}) != 0) {
      // the entry is dropped whole, so that index i stays one bundle in every list
      if (copy != nullptr && !m_names.isEmpty() && m_names[m_names.count() - 1] == copy) m_names.remove(m_names.count() - 1);
      if (m_boxes.count() > m_names.count()) m_boxes.remove(m_boxes.count() - 1);
      if (copy != nullptr) ktPoolFree(m_pool, copy);
      (void)KT_FAIL(KtErr::kNoMemory, "bundle bounds: no room for %.64s", name);
    } else {
      std::memcpy(copy, name, length + 1);
    }
    if ((code = reader.leaveNode()) != 0) break;
  }
  if (code != KtErr::kNoItemLeft) return KT_FAIL(code, "bundle bounds: a broken <bundle>");
  // The box pointers are set only now because m_boxes may move its storage while it grows; a
  // pointer taken inside the loop could be left pointing at the old block.
  for (uint32_t i = 0; i < m_items.count(); ++i) m_items[i].box = &m_boxes[i];
  if ((code = reader.end()) != 0) return KT_FAIL(code, "bundle bounds: the document does not end cleanly");
  return m_tree.build(m_items.begin(), m_items.count());
}

// Hands out pointers to the table's own texts, not copies, so the results hold only until the
// table is cleared or deleted.
KtErrorCode KtBundleBounds::collect(const uint32_t* found, uint32_t count, KtVector<const char*>& out) const {
  for (uint32_t i = 0; i < count; ++i)
    if (found[i] < m_names.count()) (void)out.append(m_names[found[i]]);  // a name without room is skipped
  return 0;
}

KtErrorCode KtBundleBounds::findInSphere(const KtAabbSphere& sphere, KtVector<const char*>& out) const {
  out.clear();
  uint32_t found[kQueryLimit];
  return collect(found, m_tree.querySphere(sphere, found, kQueryLimit), out);
}

KtErrorCode KtBundleBounds::findInVolume(const KtAabbBox& volume, KtVector<const char*>& out) const {
  out.clear();
  uint32_t found[kQueryLimit];
  return collect(found, m_tree.queryVolume(volume, found, kQueryLimit), out);
}

KtStreamingPlanner::KtStreamingPlanner(KtIAllocPool* pool, KtIBundleLoaderPort* loader)
    : m_pool(pool), m_streamingBundles(pool, loader), m_requests(pool) {
  m_requests.setAlignment(16);
  m_requests.removeMaximum();
}

KtStreamingPlanner::~KtStreamingPlanner() {
  // unloads nothing: the set's destructor only forgets
  (void)removeAllBounds();
}

// On success the planner owns the table, and the pointer handed out serves to name it in
// removeBounds. On failure that pointer is null and the result is kFailed whatever went wrong; the
// reader's own code appears just in the message.
KtErrorCode KtStreamingPlanner::addBounds(KtIXmlReader& reader, KtBundleBounds** table) {
  if (table != nullptr) *table = nullptr;
  KT_FAIL_IF(m_boundsCount >= kMaxBounds, KtErr::kFailed, "streaming: more than %u bounds tables", kMaxBounds);
  auto* bounds = ktPoolNew<KtBundleBounds>(m_pool, m_pool);
  KT_FAIL_IF(bounds == nullptr, KtErr::kFailed, "streaming: no room for a bounds table");
  if (KtErrorCode code = bounds->readXml(reader)) {
    // A table that was not read takes no slot.
    ktPoolDelete(m_pool, bounds);
    return KT_FAIL(KtErr::kFailed, "streaming: bounds table refused (code %d)", code);
  }
  m_bounds[m_boundsCount++] = bounds;
  if (table != nullptr) *table = bounds;
  return 0;
}

KtErrorCode KtStreamingPlanner::removeBounds(KtBundleBounds* table) {
  for (uint32_t i = 0; i < m_boundsCount; ++i) {
    if (m_bounds[i] != table) continue;
    ktPoolDelete(m_pool, table);
    // Closes the gap so that the used slots stay contiguous: removing slot 1 of 3 moves slot 2
    // down to 1 and nulls slot 2.
    for (uint32_t j = i + 1; j < m_boundsCount; ++j) m_bounds[j - 1] = m_bounds[j];
    m_bounds[--m_boundsCount] = nullptr;
    return 0;
  }
  return KT_FAIL(KtErr::kNotFound, "streaming: no such bounds table");
}

KtErrorCode KtStreamingPlanner::removeAllBounds() {
  if (m_boundsCount == 0) return KtError::setLast(KtErr::kFailed);
  for (uint32_t i = 0; i < m_boundsCount; ++i) {
    ktPoolDelete(m_pool, m_bounds[i]);
    m_bounds[i] = nullptr;
  }
  m_boundsCount = 0;
  return 0;
}

// Walks the tiers from 0 to 2, so wanted ends up in tier order and plan() asks for the bundles of
// lower tiers first.
KtErrorCode KtStreamingPlanner::collectWanted(KtVector<KtBundleSetName>& wanted) {
  KtVector<const char*> found(m_pool);
  found.removeMaximum();
  for (uint32_t tier = 0; tier < 3; ++tier) {
    // Fixed before the tier adds its own names, so a name is skipped just when an earlier tier has
    // it. Two requests of one tier that find the same bundle add it twice, and plan() passes over
    // the repeat.
    const uint32_t seenBefore = wanted.count();  // names of earlier tiers
    for (uint32_t b = 0; b < m_boundsCount; ++b) {
      uint32_t served = 0;
      for (const KtStreamingRequest& request : m_requests) {
        // The limit counts per tier and starts again for each table, so every table is asked with
        // the same first kMaxPerTier requests of the tier.
        if (request.tier != tier || served == kMaxPerTier) continue;
        ++served;
        if (request.kind == KtStreamingRequest::kSphere) (void)m_bounds[b]->findInSphere(request.sphere, found);
        else if (request.kind == KtStreamingRequest::kVolume) (void)m_bounds[b]->findInVolume(request.volume, found);
        else continue;
        for (const char* name : found) {
          bool earlier = false;
          for (uint32_t i = 0; i < seenBefore && !earlier; ++i) earlier = sameName(wanted[i].text, name);
          if (earlier) continue;
          KtBundleSetName entry;
          KtString::copyBounded(entry.text, name, KtBundleSetName::kCapacity);
          if (KtErrorCode code = wanted.append(entry)) return code;
        }
      }
    }
  }
  return 0;
}

// Makes the streaming set match what the current requests find. With A and B in the set and B, C,
// C wanted, it unloads A, leaves B alone and loads C once.
KtErrorCode KtStreamingPlanner::plan() {
  if (m_requestSources == 0) {
    // Nothing asks for bundles: the set stays as it is rather than be emptied.
    discardRequests();
    return 0;
  }
  KtVector<KtBundleSetName> current(m_pool), wanted(m_pool);
  current.removeMaximum();
  wanted.removeMaximum();
  KtErrorCode code = m_streamingBundles.listNames(current);
  if (code == 0) code = collectWanted(wanted);
  // Requests are used up by one plan, even a failed one, so whoever wants bundles kept must ask
  // again before the next plan.
  discardRequests();
  if (code != 0) return KT_FAIL(KtErr::kNoMemory, "streaming: no room to plan; the set stays as it was");
  auto contains = [](const KtVector<KtBundleSetName>& list, const char* name) {
    for (const KtBundleSetName& entry : list)
      if (sameName(entry.text, name)) return true;
    return false;
  };
  // outcomes of single bundles are followed by the set's requests
  for (const KtBundleSetName& name : current)
    if (!contains(wanted, name.text)) (void)m_streamingBundles.unload(name.text);
  // Runs after the unloads and in list order, which keeps the tier order of collectWanted.
  for (uint32_t i = 0; i < wanted.count(); ++i) {
    bool repeated = false;
    for (uint32_t j = 0; j < i && !repeated; ++j) repeated = sameName(wanted[j].text, wanted[i].text);
    if (!repeated && !contains(current, wanted[i].text)) (void)m_streamingBundles.load(wanted[i].text);
  }
  return 0;
}
