// The hierarchical model component: levels from assets, mesh groups per node, transform propagation.
#include "world/render/kt_hierarchical_model_component.h"

#include "base/core/kt_log.h"
#include "base/core/kt_string.h"
#include "base/core/memory/kt_ialloc_pool.h"
#include "base/core/memory/kt_pool_new.h"
#include "world/kt_component_init_context.h"
#include "world/kt_property_store.h"
#include "world/render/kt_hierarchical_model_asset.h"
#include "world/render/kt_object_world_matrix.h"
#include "world/render/kt_render_property_reader.h"
#include "world/render/standin/kt_render_proxies.h"
#include "render/skinning/kt_skeleton_instance.h"

#include <cfloat>
#include <cstring>
#include <new>

// Turns up to five hierarchical model assets, one per detail level, into one render model plus
// mesh groups for the node entries that carry a model. Level 0 defines the node table, and every
// level attaches its entries to it by node name. initialise reads the properties, buildNodes lays
// out the arrays, and buildLevel then fills one level after another; that order matters because
// the groups need both the node table and the render model's id. Later transform changes walk the
// node tree through m_current and post a world matrix to each group. release undoes all of it and
// also copes with a half-built component.
KT_DEFINE_TYPE(KtHierarchicalModelComponent, "HierModel", &KtGameComponent::s_typeInfo);

namespace {
constexpr const char* kLevelKeys[KtHierarchicalModelComponent::kLevels] = {"guid", "lod1", "lod2", "lod3", "lod4"};
constexpr const char* kRangeKeys[KtHierarchicalModelComponent::kLevels] = {"range0", "range1", "range2", "range3",
                                                                           "range4"};

template <class T>
T* allocateArray(KtIAllocPool* pool, uint32_t count) {
  // A count of 0 still allocates one element, so a null result means only that the allocation
  // failed, and an asset without nodes is not mistaken for a failure.
  if (count == 0) count = 1;
  void* block = pool->allocateAligned(count * sizeof(T), alignof(T) < 16 ? 16 : alignof(T));
  if (block == nullptr) return nullptr;
  T* array = static_cast<T*>(block);
  // Value-initialisation zeroes pointers and integers; release, buildLevel and onTransformChanged
  // rely on that when they test for null groups, unused ids and unvisited nodes.
  for (uint32_t i = 0; i < count; ++i) new (array + i) T();
  return array;
}

// Element destructors are not run, so the mesh groups behind a pointer array have to be deleted
// before the array is freed.
void freeArray(KtIAllocPool* pool, void* block) {
  if (block != nullptr) (void)pool->deallocate(block);  // tear-down: nothing is left to report to
}
} // namespace

KtHierarchicalModelComponent::~KtHierarchicalModelComponent() { release(); }

// Each pointer is reset once freed, so a second call finds nothing to do: buildNodes calls this on
// failure and the destructor calls it again. m_nodeCount is cleared last because the group loop
// needs it to know how many entries to visit.
void KtHierarchicalModelComponent::release() {
  for (KtStandInMeshGroup**& groups : m_meshGroups) {
    if (groups == nullptr) continue;
    for (uint32_t i = 0; i < m_nodeCount; ++i)
      if (groups[i] != nullptr) ktPoolDelete(m_allocator, groups[i]);
    freeArray(m_allocator, groups);
    groups = nullptr;
  }
  if (m_model != nullptr) ktPoolDelete(m_allocator, m_model);
  m_model = nullptr;
  freeArray(m_allocator, m_nodes);
  freeArray(m_allocator, m_rest);
  freeArray(m_allocator, m_current);
  m_nodes = nullptr;
  m_rest = m_current = nullptr;
  if (m_pose != nullptr) ktPoolDelete(m_allocator, m_pose);
  m_pose = nullptr;
  m_nodeCount = 0;
}

void* KtHierarchicalModelComponent::getInterface(const KtObjectTypeInfo* type) {
  return type == &KtITransformListener::s_typeInfo ? static_cast<KtITransformListener*>(this) : nullptr;
}

KtErrorCode KtHierarchicalModelComponent::initialise(KtComponentInitContext& ctx, KtComponentAssetResolver& assets) {
  if (KtErrorCode code = KtGameComponent::initialise(ctx, assets)) return code;
  KtRenderPropertyReader::readInt(ctx.sources, "maxModelsInHierarchy", m_maxModels);
  for (uint32_t k = 0; k < kLevels; ++k) {
    m_ranges[k] = 0.0f;
    KtRenderPropertyReader::readFloat(ctx.sources, kRangeKeys[k], m_ranges[k]);
    if (m_ranges[k] == 0.0f) m_ranges[k] = FLT_MAX;  // 0 or absent: unlimited
  }
  const KtHierarchicalModelAsset* levels[kLevels] = {};
  uint32_t levelCount = 0;
  for (uint32_t k = 0; k < kLevels; ++k) {
    uint64_t guid = 0;
    // A level whose key is absent or 0 is skipped quietly, while a guid that leads to no asset or
    // to the wrong kind is logged and skipped. Initialisation fails over this only when no level
    // at all remains.
    if (!KtRenderPropertyReader::readU64(ctx.sources, kLevelKeys[k], guid) || guid == 0) continue;
    KtDSTAsset* asset = assets.findAsset(KtAssetGuid::fromU64(guid));
    if (asset == nullptr || !KtObjectTypeInfo::isA(asset->getType(), &KtHierarchicalModelAsset::s_typeInfo)) {
      KtError::setLast(KtErr::kMissingObject);
      KtLog::outputArgs("ENGINE", "HierModel %s: level %u names no hierarchical model\n", name.text, k);
      continue;
    }
    levels[k] = static_cast<KtHierarchicalModelAsset*>(asset);
    ++levelCount;
  }
  // Only level 0 supplies nodes. Without it the other levels still count towards the render model,
  // but they have no nodes to attach mesh groups to.
  if (levels[0] != nullptr)
    if (KtErrorCode code = buildNodes(*levels[0])) return code;
  KT_FAIL_IF(levelCount == 0, KtErr::kInvalid, "HierModel %s: no level asset", name.text);
  KtStandInModel::Description d;
  d.levelCount = levelCount;
  d.maxModelsInHierarchy = m_maxModels;
  for (uint32_t k = 0, n = 0; k < kLevels; ++k)
    if (levels[k] != nullptr) d.levels[n++] = KtStandInModel::Level{levels[k]->getTableCount(0), m_ranges[k]};
  m_model = ktPoolNew<KtStandInModel>(m_allocator, m_channel, d);
  KT_FAIL_IF(m_model == nullptr, KtErr::kNoMemory, "HierModel %s: no room for the render model", name.text);
  for (uint32_t k = 0; k < kLevels; ++k)
    if (levels[k] != nullptr && m_nodeCount > 0) buildLevel(k, *levels[k], ctx.name != nullptr ? ctx.name : "");
  return 0;
}

KtErrorCode KtHierarchicalModelComponent::buildNodes(const KtHierarchicalModelAsset& asset) {
  m_nodeCount = asset.getTableCount(0);
  m_nodes = allocateArray<Node>(m_allocator, m_nodeCount);
  m_rest = allocateArray<KtMatrix4>(m_allocator, m_nodeCount);
  m_current = allocateArray<KtMatrix4>(m_allocator, m_nodeCount);
  bool ok = m_nodes != nullptr && m_rest != nullptr && m_current != nullptr;
  for (uint32_t k = 0; ok && k < kLevels; ++k) {
    m_meshGroups[k] = allocateArray<KtStandInMeshGroup*>(m_allocator, m_nodeCount);
    ok = m_meshGroups[k] != nullptr;
  }
  if (!ok) {
    release();
    // release has already set m_nodeCount to 0, so the message takes the count from the asset
    // again.
    return KT_FAIL(KtErr::kNoMemory, "HierModel %s: no room for %u nodes", name.text, asset.getTableCount(0));
  }
  for (uint32_t i = 0; i < m_nodeCount; ++i) {
    const KtHierarchicalModelAsset::NodeEntry& e = asset.getNode(i);
    // Names are stored in the form matchName gives, cut to the size of the field. findNode
    // compares against this stored form, which is why buildLevel passes its names through
    // matchName as well.
    KtString::copyBounded(m_nodes[i].name, KtHierarchicalModelAsset::matchName(e.name), sizeof(m_nodes[i].name));
    m_nodes[i].firstChild = e.firstChild;
    m_nodes[i].childCount = e.childCount;
    std::memcpy(static_cast<void*>(&m_rest[i]), e.local, 64);
    m_current[i] = m_rest[i];
  }
  m_pose = ktPoolNew<KtSkeletonInstance>(m_allocator, m_allocator);
  if (m_pose != nullptr && m_pose->copyFrom(asset.getSkeleton()) == 0) m_boneCount = m_pose->getBoneCount();
  return 0;
}

void KtHierarchicalModelComponent::buildLevel(uint32_t level, const KtHierarchicalModelAsset& asset,
                                              const char* objectName) {
  const uint32_t entries = asset.getTableCount(0);
  // slot i holds node i's group: the list is as long as the largest node index used needs
  const uint32_t slots = entries > m_nodeCount ? entries : m_nodeCount;
  // Zero-filled, so a node without a group in this level keeps id 0 in the list.
  uint32_t* ids = allocateArray<uint32_t>(m_allocator, slots);
  if (ids == nullptr) {
    KtError::setLast(KtErr::kIoError);
    return;
  }
  // The list sent is at least as long as the entry table and grows to reach the highest node used.
  // With 3 entries, 10 nodes and a match at node 7, ten ids are allocated and eight are sent,
  // since 7 + 1 exceeds 3.
  uint32_t used = entries;
  for (uint32_t j = 0; j < entries; ++j) {
    const KtHierarchicalModelAsset::NodeEntry& e = asset.getNode(j);
    const int32_t i = findNode(KtHierarchicalModelAsset::matchName(e.name));
    // An entry fails when level 0 has no node of its name or the node already holds a group in
    // this level. The break gives up the rest of the level, but the groups made so far are still
    // sent by setLevel.
    if (i < 0 || m_meshGroups[level][i] != nullptr) {
      KtError::setLast(KtErr::kMissingObject);
      KtLog::outputArgs("ENGINE", "HierModel %s: level %u entry %u (%s) has no free node\n", name.text, level, j,
                        e.name);
      break;
    }
    if (e.modelGuid == 0) continue;
    KtStandInMeshGroup::Description d;
    d.model = m_model->id();
    d.modelGuid = e.modelGuid;
    d.skeleton = m_boneCount;
    KtString::copyBounded(d.objectName, objectName, sizeof(d.objectName));
    KtStandInMeshGroup* group = ktPoolNew<KtStandInMeshGroup>(m_allocator, m_channel, d);
    if (group == nullptr) {
      KtError::setLast(KtErr::kIoError);
      break;
    }
    m_meshGroups[level][i] = group;
    group->setTransform(m_rest[i]);
    ids[i] = group->id();
    if (static_cast<uint32_t>(i) + 1 > used) used = static_cast<uint32_t>(i) + 1;
  }
  m_model->setLevel(level, ids, used);
  freeArray(m_allocator, ids);
}

KtErrorCode KtHierarchicalModelComponent::activate() {
  for (KtStandInMeshGroup** groups : m_meshGroups)
    for (uint32_t i = 0; groups != nullptr && i < m_nodeCount; ++i)
      if (groups[i] != nullptr) groups[i]->setEnabled(true);
  return 0;
}

KtErrorCode KtHierarchicalModelComponent::deactivate() {
  for (KtStandInMeshGroup** groups : m_meshGroups)
    for (uint32_t i = 0; groups != nullptr && i < m_nodeCount; ++i)
      if (groups[i] != nullptr) groups[i]->setEnabled(false);
  return 0;
}

int32_t KtHierarchicalModelComponent::findNode(const char* text) const {
  if (text == nullptr) return -1;
  for (uint32_t i = 0; i < m_nodeCount; ++i)
    if (std::strcmp(m_nodes[i].name, text) == 0) return static_cast<int32_t>(i);
  return -1;
}

// Searches depth-first for target and builds the product on the way back: for the path 0, 2, 5 it
// is current[0] times (current[2] times current[5]). m is written only when target is found.
bool KtHierarchicalModelComponent::pathTo(uint32_t from, uint32_t target, KtMatrix4& m, uint32_t depth) const {
  if (depth > m_nodeCount) return false;  // children ranges that loop
  if (from == target) {
    m = m_current[from];
    return true;
  }
  const Node& n = m_nodes[from];
  for (uint32_t c = n.firstChild; c < n.firstChild + n.childCount && c < m_nodeCount; ++c) {
    KtMatrix4 below;
    if (c != from && pathTo(c, target, below, depth + 1)) {
      KtMatrix4::multiply(m, m_current[from], below);
      return true;
    }
  }
  return false;
}

// The matrix is relative to the model, since no world matrix enters it. The search starts at node
// 0, so a node that cannot be reached from there counts as not found. Returns 1 on success,
// otherwise 0 with out default-constructed.
int32_t KtHierarchicalModelComponent::getNodeMatrix(int32_t node, KtMatrix4& out) const {
  out = KtMatrix4{};
  if (node < 0 || static_cast<uint32_t>(node) >= m_nodeCount) return 0;
  if (!pathTo(0, static_cast<uint32_t>(node), out, 0)) {
    out = KtMatrix4{};
    return 0;
  }
  return 1;
}

// Posts the node's world matrix to its group in every level, which keeps the levels aligned, then
// passes it to the children as their parent matrix. Marking the node before descending ends the
// recursion when child ranges loop.
void KtHierarchicalModelComponent::propagate(uint32_t node, const KtMatrix4& parentWorld, uint8_t* visited) {
  visited[node] = 1;
  KtMatrix4 world;
  KtMatrix4::multiply(world, parentWorld, m_current[node]);
  for (KtStandInMeshGroup** groups : m_meshGroups)
    if (groups != nullptr && groups[node] != nullptr) groups[node]->setTransform(world);
  const Node& n = m_nodes[node];
  for (uint32_t c = n.firstChild; c < n.firstChild + n.childCount && c < m_nodeCount; ++c)
    if (visited[c] == 0) propagate(c, world, visited);
}

void KtHierarchicalModelComponent::onTransformChanged(const KtMatrix4& world) {
  if (m_model == nullptr || m_nodeCount == 0) return;
  uint8_t* visited = allocateArray<uint8_t>(m_allocator, m_nodeCount);
  if (visited == nullptr) return;
  // Starting from each unvisited node allows several roots. It relies on a parent having a lower
  // index than its children: a child met first would be taken for a root and placed directly under
  // the world matrix.
  for (uint32_t i = 0; i < m_nodeCount; ++i)
    if (visited[i] == 0) propagate(i, world, visited);
  freeArray(m_allocator, visited);
  m_model->commitTransforms();
}

void KtHierarchicalModelComponent::propagateFromOwner() {
  // The property callback brings no matrix, so the world matrix is fetched through the owning
  // object; a parent of another type counts as no owner.
  const KtWorldObjectComponent* owner =
      parent != nullptr && KtObjectTypeInfo::isA(parent->getType(), &KtWorldObjectComponent::s_typeInfo)
          ? static_cast<const KtWorldObjectComponent*>(parent)
          : nullptr;
  onTransformChanged(KtObjectWorldMatrix::of(owner));
}

KtErrorCode KtHierarchicalModelComponent::publishProperties(KtPropertyStore& store, KtPropertyPath& path, uint32_t) {
  const uint32_t callback = store.registerCallback(
      path, "transforms", KtDelegate<void()>::fromMember(this, &KtHierarchicalModelComponent::propagateFromOwner),
      "update-thread");
  KtErrorCode last = 0;
  for (uint32_t i = 0; i < m_nodeCount; ++i) {
    // All nodes share one callback, because propagateFromOwner recomputes the whole tree whichever
    // matrix was written. A failed publication does not stop the loop, and the last error code is
    // returned.
    if (KtErrorCode code = store.publishValueWithCallback(path, m_nodes[i].name, &m_current[i], 64, callback, nullptr))
      last = code;
    KtPropertyPath nodePath;
    store.makePath(nodePath, path, m_nodes[i].name);
    if (KtErrorCode code = store.publishValue(nodePath, "position", &m_current[i].col[3], 16, nullptr)) last = code;
  }
  return last;
}

KtGameComponent* KtHierarchicalModelComponentFactory::createComponent() {
  return ktPoolNew<KtHierarchicalModelComponent>(owner, owner, m_channel);
}
