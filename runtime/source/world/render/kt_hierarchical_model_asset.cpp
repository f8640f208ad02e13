// The "GMDH" asset: node table, skeleton table and the checks that make them safe to walk.
#include "world/render/kt_hierarchical_model_asset.h"

#include "base/core/kt_log.h"
#include "base/containers/kt_vector.h"
#include "base/core/memory/kt_pool_new.h"
#include "base/io/kt_unaligned.h"
#include "render/kt_renderer.h"
#include "render/skinning/kt_render_skeleton.h"

#include <cctype>
#include <cstring>

// Reads a model's node and bone tables from loaded bytes, refusing data whose offsets, names or
// child ranges do not hold. build checks the nodes in place, copies the bones into m_skeleton,
// derives parents from child ranges and rules out loops before it computes world matrices.
// postPalette then hands the skinning matrices to the renderer if there is one. The factory
// returns an asset only when build succeeds.
KT_DEFINE_TYPE(KtHierarchicalModelAsset, "HierModelAsset", &KtDSTAsset::s_typeInfo);

namespace {

// A table at offset: its count, and whether count entries of entrySize fit after it.
bool tableFits(uint32_t offset, uint32_t size, uint32_t entrySize, uint32_t& count, const uint8_t* data) {
  // The first test guards the subtraction, which would wrap if offset were past size. Below,
  // dividing instead of multiplying keeps a huge count from overflowing: size 100, offset 12 and
  // entries of 40 leave 84 bytes, so at most 2 fit.
  if (offset > size || size - offset < 4) return false;
  count = KtUnaligned::readU32(data + offset);
  return count <= (size - offset - 4) / entrySize;
}

// Names are 32 characters that need not end in a zero.
bool terminated(const char* name) { return strnlen(name, 32) < 32; }
} // namespace

// Drops a prefix of x, optional digits and an underscore: "x12_arm" gives "arm", while "x12arm"
// comes back whole. The result points into the given name, so it lives no longer than that.
const char* KtHierarchicalModelAsset::matchName(const char* name) {
  if (name == nullptr || name[0] != 'x') return name;
  const char* p = name + 1;
  while (std::isdigit(static_cast<unsigned char>(*p))) ++p;
  return *p == '_' ? p + 1 : name;
}

// On success the asset keeps pointing into bytes for its nodes, so the caller must keep that
// memory alive; the bones are read into the skeleton. The node members are set only after the
// checks have passed.
KtErrorCode KtHierarchicalModelAsset::build(const void* bytes, uint32_t size) {
  const auto* data = static_cast<const uint8_t*>(bytes);
  KT_FAIL_IF(data == nullptr || size < 12, KtErr::kMalformed, "GMDH: %u bytes hold no header", size);
  const uint32_t t0 = KtUnaligned::readU32(data + 4);
  const uint32_t t1 = KtUnaligned::readU32(data + 8);
  uint32_t nodes = 0;
  uint32_t bones = 0;
  KT_FAIL_IF(!tableFits(t0, size, kNodeEntrySize, nodes, data), KtErr::kMalformed, "GMDH: node table outside the data");
  KT_FAIL_IF(!tableFits(t1, size, kBoneEntrySize, bones, data), KtErr::kMalformed, "GMDH: bone table outside the data");
  // The entries are used in place, so they must be aligned. This tests the offset only and relies
  // on the data itself starting at a suitably aligned address.
  KT_FAIL_IF((t0 + 4) % alignof(NodeEntry) != 0, KtErr::kMalformed, "GMDH: node table misaligned");
  const auto* entries = reinterpret_cast<const NodeEntry*>(data + t0 + 4);
  for (uint32_t i = 0; i < nodes; ++i) {
    KT_FAIL_IF(!terminated(entries[i].name), KtErr::kMalformed, "GMDH: node %u has no name end", i);
    // Comparing the start first keeps the subtraction from wrapping. Of 5 nodes, a range starting
    // at 3 may hold 2 children but not 3.
    KT_FAIL_IF(entries[i].firstChild > nodes || entries[i].childCount > nodes - entries[i].firstChild,
               KtErr::kMalformed, "GMDH: node %u: children %u+%u outside %u nodes", i, entries[i].firstChild,
               entries[i].childCount, nodes);
  }
  if (KtErrorCode code = m_skeleton.resize(bones)) return code;
  const uint8_t* bone = data + t1 + 4;
  for (uint32_t i = 0; i < bones; ++i, bone += kBoneEntrySize) {
    const char* name = reinterpret_cast<const char*>(bone);
    if (!terminated(name)) {
      (void)m_skeleton.resize(0);  // shrinking cannot fail
      return KT_FAIL(KtErr::kMalformed, "GMDH: bone %u has no name end", i);
    }
    KtMatrix4 local;
    // Bone entries need not be aligned, hence the copy. An entry holds the name at 0, the local
    // matrix at 32, the child range at 96 and 100, and a second matrix at 104.
    std::memcpy(static_cast<void*>(&local), bone + 32, 64);
    KtMatrix4 second;
    std::memcpy(static_cast<void*>(&second), bone + 104, 64);
    m_skeleton.setLocalMatrix(i, local);
    m_skeleton.setBoneMatrix(i, second);
    // Each bone starts as a root. Parents need a second pass, since this line would reset the
    // parent of a child that comes later in the table.
    m_skeleton.setBone(i, matchName(name), -1);
  }
  // parents from the children ranges; a range outside the table is refused
  bone = data + t1 + 4;
  for (uint32_t i = 0; i < bones; ++i, bone += kBoneEntrySize) {
    const uint32_t first = KtUnaligned::readU32(bone + 96);
    const uint32_t count = KtUnaligned::readU32(bone + 100);
    if (first > bones || count > bones - first) {
      (void)m_skeleton.resize(0);  // shrinking cannot fail
      return KT_FAIL(KtErr::kMalformed, "GMDH: bone %u: children outside %u bones", i, bones);
    }
    // setBone takes name and parent together, so the stored name is passed back in. If two ranges
    // claim one bone, the later parent wins.
    for (uint32_t c = first; c < first + count; ++c)
      m_skeleton.setBone(c, m_skeleton.getBoneName(c), static_cast<int16_t>(i));
  }
  // A later parent is allowed, a loop is not: walks up the hierarchy would never end. Each bone
  // is walked once (0 unseen, 1 on the current walk, 2 known to reach a root).
  KtVector<uint8_t> marks(m_allocator);
  if (marks.setCapacity(bones, bones) != 0) {
    (void)m_skeleton.resize(0);  // shrinking cannot fail
    return KtError::setLast(KtErr::kNoMemory);
  }
  for (uint32_t i = 0; i < bones; ++i) (void)marks.append(0);  // within the capacity taken
  for (uint32_t i = 0; i < bones; ++i) {
    int32_t at = static_cast<int32_t>(i);
    // Climbs from bone i, marking the way, until it passes a root or meets a bone already marked.
    while (at >= 0 && marks[static_cast<uint32_t>(at)] == 0) {
      marks[static_cast<uint32_t>(at)] = 1;
      at = m_skeleton.getParent(static_cast<uint32_t>(at));
    }
    // Earlier walks have turned their marks to 2, so a 1 here belongs to this walk: with 0 under 1
    // and 1 under 0, the walk from 0 comes back to 0.
    if (at >= 0 && marks[static_cast<uint32_t>(at)] == 1) {
      (void)m_skeleton.resize(0);  // shrinking cannot fail
      return KT_FAIL(KtErr::kMalformed, "GMDH: bone %d is its own ancestor", at);
    }
    // Climbs the same path again to mark it 2, so later walks stop there and the total work stays
    // in step with the number of bones.
    for (at = static_cast<int32_t>(i); at >= 0 && marks[static_cast<uint32_t>(at)] == 1; at = m_skeleton.getParent(static_cast<uint32_t>(at)))
      marks[static_cast<uint32_t>(at)] = 2;
  }
  // Needs the final parents and a hierarchy without loops, so it comes after both passes and the
  // walk.
  m_skeleton.updateWorldMatrices();
  m_nodes = entries;
  m_nodeCount = nodes;
  m_boneCount = bones;
  postPalette();
  return 0;
}

KtHierarchicalModelAsset::~KtHierarchicalModelAsset() {
  if (m_renderSkeleton != nullptr) ktPoolDelete(m_allocator, m_renderSkeleton);
}

// Does nothing without bones or a command channel, or when a render skeleton already exists, so it
// makes at most one.
void KtHierarchicalModelAsset::postPalette() {
  KtRnCommandChannel* channel = KtRenderer::commandChannel();
  if (m_boneCount == 0 || channel == nullptr || m_renderSkeleton != nullptr) return;
  // without a palette or a render skeleton the model still draws, unskinned
  if (m_palette.bind(&m_skeleton) != 0) return;
  m_renderSkeleton = ktPoolNew<KtRenderSkeleton>(m_allocator, channel, m_boneCount);
  if (m_renderSkeleton == nullptr) return (void)KtError::setLast(KtErr::kNoMemory);
  // Counts in matrix rows, three to a palette entry: 20 entries pass 60 rows.
  m_renderSkeleton->setMatrices(m_palette.getEntries()[0].rows, 3 * m_palette.getCount());
}

KtDSTAsset* KtHierarchicalModelAssetFactory::createAsset(const KtDSTDataBuffer* data, const KtDSTDataBuffer*,
                                                         const KtAssetGuid*, uint32_t*) {
  auto* asset = ktPoolNew<KtHierarchicalModelAsset>(getObjectAllocator(), getObjectAllocator());
  if (asset == nullptr) {
    KtError::setLast(KtErr::kNoMemory);
    return nullptr;
  }
  // A failed build deletes the asset again, so callers get a complete model or null.
  if (data == nullptr || asset->build(data->data, data->size) != 0) {
    ktPoolDelete(getObjectAllocator(), asset);
    return nullptr;
  }
  return asset;
}

// The cast is unchecked, so the asset must be a KtHierarchicalModelAsset from this factory's
// allocator.
void KtHierarchicalModelAssetFactory::destroyAsset(KtDSTAsset* asset, const KtAssetGuid*) {
  if (asset != nullptr) ktPoolDelete(getObjectAllocator(), static_cast<KtHierarchicalModelAsset*>(asset));
}
