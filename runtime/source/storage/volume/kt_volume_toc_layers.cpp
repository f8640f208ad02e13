// Patch layers of a volume's table of contents: attaching merges the patch's tree over the chain
// through override links, detaching undoes exactly that.
#include "storage/volume/kt_volume_toc.h"

#include "base/core/kt_log.h"
#include "base/core/kt_string.h"

namespace {
constexpr uint32_t kMaxMergeDepth = 512;
} // namespace

KtErrorCode KtVolumeToc::checkLayerCompatible(const KtVolumeToc& patch) const {
  KT_FAIL_IF(patch.m_table == nullptr || patch.m_next != nullptr || patch.m_firstNode != 0, KtErr::kInvalid,
             "volume: the patch is not a loose loaded layer");
  KT_FAIL_IF(patch.headerWord(kVersionAt) != headerWord(kVersionAt) ||
                 patch.headerHalf(kBlockUnitsAt) != headerHalf(kBlockUnitsAt),
             KtErr::kInvalid, "volume: patch version or block size differs from the volume's");
  if (KtString::compare(patch.m_keyText, m_keyText) == 0) return 0;
  // A patch with a key of its own cannot have its encrypted blocks read with the volume's key.
  for (uint32_t n = 0; n < patch.m_ownNodes; ++n) {
    const uint32_t blocks = patch.getBlockCount(n);
    for (uint32_t b = 0; b < blocks; ++b)
      KT_FAIL_IF(patch.getBlockKind(n, b) == kAesEncrypted, KtErr::kInvalid,
                 "volume: patch with its own key holds an encrypted block");
  }
  return 0;
}

KtErrorCode KtVolumeToc::attachLayer(KtVolumeToc* patch) {
  KT_FAIL_IF(m_table == nullptr || m_firstPart != 0 || m_firstNode != 0 || patch == this, KtErr::kNotAllowed,
             "volume: layers go on a loaded base only");
  KT_FAIL_IF(patch == nullptr, KtErr::kInvalid, "volume: no patch to attach");
  if (KtErrorCode code = checkLayerCompatible(*patch)) return code;
  KT_FAIL_IF(m_totalNodes > UINT32_MAX - 1 - patch->m_ownNodes || m_totalParts + patch->m_ownParts > 0xFFFF, KtErr::kInvalid,
             "volume: too many nodes or parts in the layers");
  KtVolumeToc* tail = this;
  while (tail->m_next != nullptr) tail = tail->m_next;
  const uint32_t firstNode = m_totalNodes;
  // The patch's links and part indices become global; a failed attach leaves it for discarding.
  patch->m_firstNode = firstNode;
  patch->m_firstPart = m_totalParts;
  for (uint32_t n = 0; n < patch->m_ownNodes; ++n) {
    uint8_t* info = patch->record(kInfos, n, kInfoBytes);
    const uint16_t part = uint16_t(info[0] | info[1] << 8) + uint16_t(m_totalParts);
    info[0] = uint8_t(part);
    info[1] = uint8_t(part >> 8);
    const uint32_t entry = patch->nodeEntry(n);
    if (patch->entryWord(entry, KtVolumeToc::kEntryOwn) == n) patch->setLinkWord(entry, KtVolumeToc::kLinkNext, patch->linkWord(entry, KtVolumeToc::kLinkNext) + firstNode);
  }
  tail->m_next = patch;
  for (KtVolumeToc* layer = this; layer != nullptr; layer = layer->m_next) layer->m_busy = true;
  const KtErrorCode code = mergeTree(*patch, firstNode, resolve(m_root), 0);
  for (KtVolumeToc* layer = this; layer != nullptr; layer = layer->m_next) layer->m_busy = false;
  if (code != 0) {
    tail->m_next = nullptr;
    resetOverridesFrom(firstNode);
    return code;
  }
  patch->m_rootBelow = m_root;
  m_root = firstNode;
  m_totalNodes += patch->m_ownNodes;
  m_totalParts += patch->m_ownParts;
  for (KtVolumeToc* layer = m_next; layer != nullptr; layer = layer->m_next) {
    layer->m_root = m_root;
    layer->m_totalNodes = m_totalNodes;
    layer->m_totalParts = m_totalParts;
  }
  return 0;
}

// Lays the patch directory whose first node is patchFirst over the chain's directory whose first
// visible node is lowerFirst; both global. The patch's last name then leads on to the lower names
// it did not replace.
KtErrorCode KtVolumeToc::mergeTree(KtVolumeToc& patch, uint32_t patchFirst, uint32_t lowerFirst, uint32_t depth) {
  KT_FAIL_IF(depth > kMaxMergeDepth, KtErr::kInvalid, "volume: patch directories nested too deep");
  uint32_t node = patchFirst;
  uint32_t last = patchFirst;
  // The patch's own tree was checked acyclic; the count bounds the walk all the same.
  for (uint32_t steps = 0; steps <= patch.m_ownNodes; ++steps) {
    // The walk stays in the patch's own lists; one that leads elsewhere was laid already (its
    // last name now leads on to lower ones) and must not be laid again.
    KT_FAIL_IF(node < patch.m_firstNode || node - patch.m_firstNode >= patch.m_ownNodes, KtErr::kInvalid,
               "volume: a patch list leads out of the patch after %s", node == last ? "its start" : getName(last));
    last = node;
    const char* name = getName(node);
    uint32_t below = lowerFirst;
    while (below != kNoNode && KtString::compareNoCase(getName(below), name) != 0) below = nextSibling(below);
    // Only this merge overrides a name of the list it walks: one met again is a name the patch
    // gives twice, and merging it twice would lay the patch's own nodes over each other.
    KT_FAIL_IF(below != kNoNode && (getFlags(below) & kOverridden), KtErr::kInvalid,
               "volume: patch names %s twice in one directory", name);
    if (below != kNoNode) {
      const bool directory = isDirectory(node);
      KT_FAIL_IF(directory != isDirectory(below), KtErr::kInvalid, "volume: patch puts a file over a directory at %s", name);
      if (directory) {
        const uint32_t patchChild = firstChild(node), lowerChild = firstChild(below);
        KT_FAIL_IF(patchChild == kNoNode || lowerChild == kNoNode, KtErr::kInvalid, "volume: empty directory %s in a merge",
                   name);
        if (KtErrorCode code = mergeTree(patch, patchChild, lowerChild, depth + 1)) return code;
      }
      uint32_t local = 0;
      KtVolumeToc* layer = layerOf(below, local);
      layer->setLinkWord(layer->nodeEntry(local), KtVolumeToc::kLinkOverride, node);
      layer->setNodeFlags(local, uint16_t(layer->nodeFlags(local) | kOverridden));
    }
    uint32_t local = node - patch.m_firstNode;
    const uint32_t entry = patch.nodeEntry(local);
    const uint32_t next = patch.linkWord(entry, KtVolumeToc::kLinkNext);
    if (next == node) break;
    node = next;
  }
  // The first lower name not replaced follows the patch's last; with none the directory ends there.
  uint32_t follow = lowerFirst;
  while (follow != kNoNode && (getFlags(follow) & kOverridden)) follow = nextSibling(follow);
  patch.setLinkWord(patch.nodeEntry(last - patch.m_firstNode), KtVolumeToc::kLinkNext, follow == kNoNode ? last : follow);
  return 0;
}

void KtVolumeToc::resetOverridesFrom(uint32_t firstRemoved) {
  for (KtVolumeToc* layer = this; layer != nullptr && layer->m_table != nullptr; layer = layer->m_next) {
    if (layer->m_firstNode >= firstRemoved) break;
    for (uint32_t n = 0; n < layer->m_ownNodes; ++n) {
      const uint32_t entry = layer->nodeEntry(n);
      if (layer->entryWord(entry, KtVolumeToc::kEntryOwn) != n || layer->linkWord(entry, KtVolumeToc::kLinkOverride) < firstRemoved) continue;
      layer->setLinkWord(entry, KtVolumeToc::kLinkOverride, layer->m_firstNode + n);
      layer->setNodeFlags(n, uint16_t(layer->nodeFlags(n) & ~kOverridden));
    }
  }
}

KtErrorCode KtVolumeToc::detachTopLayer() {
  KT_FAIL_IF(m_table == nullptr || m_next == nullptr, KtErr::kNotAllowed, "volume: no layer above the base");
  KtVolumeToc* below = this;
  while (below->m_next->m_next != nullptr) below = below->m_next;
  KtVolumeToc* top = below->m_next;
  below->m_next = nullptr;
  resetOverridesFrom(top->m_firstNode);
  m_root = top->m_rootBelow;
  m_totalNodes -= top->m_ownNodes;
  m_totalParts -= top->m_ownParts;
  for (KtVolumeToc* layer = m_next; layer != nullptr; layer = layer->m_next) {
    layer->m_root = m_root;
    layer->m_totalNodes = m_totalNodes;
    layer->m_totalParts = m_totalParts;
  }
  return 0;
}
