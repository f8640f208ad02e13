// The hierarchical model manager: LOD tables, hierarchies and their nodes, attach and detach
// with the pending list, and the commands of one model.
#include "render/kt_rn_model_manager.h"

#include "base/core/kt_log.h"
#include "base/core/memory/kt_pool_new.h"
#include "base/math/kt_bounding_box.h"
#include "render/kt_render_mesh_group.h"
#include "render/kt_render_model.h"
#include "render/kt_render_name_tables.h"
#include "render/kt_render_pipeline.h"
#include "render/kt_rn_command_queue.h"
#include "render/kt_rn_mesh_group_manager.h"

#include <cstring>

namespace {

// The distance up to which the coarsest LOD reaches; 0 for a missing or empty table.
float lastRange(const KtRnModelLodTable* t) { return t != nullptr && t->lodCount != 0 ? t->lods[t->lodCount - 1].range : 0.0f; }

// Copies the pointer out bytewise because the payload address need not be aligned for a pointer.
const KtRnProxyObject* proxyAt(const uint8_t* at) {
  const KtRnProxyObject* proxy = nullptr;
  std::memcpy(&proxy, at, sizeof(proxy));
  return proxy;
}

// The render object of a model proxy; null for another type or a proxy without object.
KtRnModel* modelOf(const KtRnProxyObject* proxy) {
  // The type is compared by the address of its type info, and this match is what makes the
  // static_cast below valid.
  if (proxy == nullptr || proxy->type != &KtRenderModel::s_typeInfo) return nullptr;
  return static_cast<KtRnModel*>(proxy->renderObject);
}

// Removes node from the chain that starts at head; false when it is not there.
bool unlink(KtRnModelNode** head, const KtRnModelNode* node) {
  // Walks the links rather than the nodes, so removing the head and removing a later node are the
  // same assignment and no previous node has to be tracked.
  for (KtRnModelNode** at = head; *at != nullptr; at = &(*at)->nextSibling)
    if (*at == node) {
      *at = node->nextSibling;
      return true;
    }
  return false;
}

} // namespace

void KtRnModel::execute(const KtRnCommandHeader* header, const void* payload) {
  // An entry no larger than its header counts as an empty payload, which the size checks of the
  // handlers then refuse.
  const uint32_t size = header->entrySize > sizeof(KtRnCommandHeader) ? header->entrySize - 16u : 0u;
  const auto* p = static_cast<const uint8_t*>(payload);
  switch (header->kind) {
  case KtRnModelCommand::kSetMeshGroups:
    setMeshGroups(p, size);
    return;
  case KtRnModelCommand::kUpdateBounds:
    KtRnModelManager::updateBounds(*this);
    return;
  case KtRnModelCommand::kAttachChild:
  case KtRnModelCommand::kDetachChild: {
    // A payload too short for a pointer, a proxy of another type and a proxy without a render
    // object all end as null. The model itself is refused too, since it would become its own
    // child.
    KtRnModel* child = size >= sizeof(void*) ? modelOf(proxyAt(p)) : nullptr;
    if (child == nullptr || child == this) {
      (void)KT_FAIL(KtErr::kInvalid, "model: attach or detach names no other model");
      return;
    }
    if (header->kind == KtRnModelCommand::kAttachChild) (void)m_manager->attach(*this, *child);  // reported there
    else m_manager->detach(*this, *child);
    return;
  }
  default:
    return;
  }
}

// Fills the slots of one LOD from a payload of the LOD index, the count, a pointer-sized field
// that is not read here, and then the proxies. The bounding sphere is left as it was;
// kUpdateBounds recomputes it.
void KtRnModel::setMeshGroups(const uint8_t* p, uint32_t size) {
  const uint32_t header = 8 + sizeof(void*);
  uint32_t words[2] = {0, 0};
  if (size >= header) std::memcpy(words, p, 8);
  const uint32_t lod = words[0], count = words[1];
  // The size test comes first, so the subtraction cannot wrap, and the product is taken in 64
  // bits, so a huge count cannot slip past. With 8-byte pointers the fixed part is 16 bytes, and a
  // payload of 40 holds at most (40 - 16) / 8 = 3 proxies.
  if (size < header || lod >= m_table->lodCount || uint64_t(count) * sizeof(void*) > size - header) {
    (void)KT_FAIL(KtErr::kInvalid, "model: mesh groups for LOD %u refused", lod);
    return;
  }
  const KtRnModelLodEntry& e = m_table->lods[lod];
  m_table->flags &= uint16_t(~KtRnModelLodTable::kBlendCapable);
  bool blend = false;
  for (uint32_t i = 0; i < e.slotCount(); ++i) {
    // Slots past the count are set to null, so a shorter list clears what an earlier command left
    // there. Proxies past the LOD's slots are ignored.
    const KtRnProxyObject* proxy = i < count ? proxyAt(p + header + i * sizeof(void*)) : nullptr;
    const KtRnMeshGroup* group = proxy != nullptr && proxy->type == &KtRenderMeshGroup::s_typeInfo
                                     ? static_cast<const KtRnMeshGroup*>(proxy->renderObject)
                                     : nullptr;
    const KtRnMeshGroupItem* item = group != nullptr ? group->item() : nullptr;
    m_table->slots[e.firstSlot + i] = item;
    for (uint32_t k = 0; item != nullptr && k < item->meshCount; ++k)
      blend |= (item->records[k].materialWord & KtRnMeshGroupDrawRecord::kBlendLod) != 0;
  }
  if (blend) m_table->flags |= KtRnModelLodTable::kBlendCapable;
}

KtRnModelManager::KtRnModelManager(const KtRnModelManagerParams& params)
    : m_services(params.services),
      m_allocator(params.allocator != nullptr ? params.allocator : params.services->getAllocator()),
      m_names(params.names), m_pipeline(params.pipeline), m_jobSource(params.jobSource),
      m_lightSlots(params.lightSlots), m_hierarchies(m_allocator), m_pending(m_allocator),
      m_previousCameras(m_allocator), m_cameras(m_allocator) {
  // no buffers yet: these cannot fail
  (void)m_hierarchies.setCapacity(0, KtVector<KtRnModelHierarchy*>::kUnbounded);
  (void)m_pending.setCapacity(0, KtVector<Pending>::kUnbounded);
  (void)m_previousCameras.setCapacity(0, KtVector<KtVector4>::kUnbounded);
  (void)m_cameras.setCapacity(0, KtVector<KtVector4>::kUnbounded);
  m_mainScene = m_pipeline != nullptr ? m_pipeline->sceneMask("MAIN_SCENE") : 0u;
  // The three registrations are independent: a failure does not stop the next one, and
  // m_registered ends up with the code of the last one that failed.
  if (KtErrorCode code = m_services->addPlugin(this)) m_registered = code;
  if (KtErrorCode code = m_services->registerFactory(&KtRenderModel::s_typeInfo, this)) m_registered = code;
  if (KtErrorCode code = m_services->addFrameParticipant(this)) m_registered = code;
}

KtRnModelManager::~KtRnModelManager() {
  (void)m_services->removeFrameParticipant(this);
  // The registrations are taken back in the reverse order of the constructor, before the
  // hierarchies they could lead to are freed.
  m_services->unregisterFactory(this);
  (void)m_services->removePlugin(this);
  for (KtRnModelHierarchy* h : m_hierarchies) {  // models outliving the manager keep dangling nodes
    ktPoolFree(m_allocator, h->nodes);
    ktPoolFree(m_allocator, h);
  }
}

void KtRnModelManager::registerNames(KtRenderNameTables& names) {
  (void)names.registerTechnique("blendLOD");  // a full table is reported there
}

// Fetches the technique masks that buildBlock compares with. They are looked up by name, so
// registerNames must have run first for "blendLOD" to be known.
KtErrorCode KtRnModelManager::start() {
  if (m_names != nullptr) {
    m_blendLod = m_names->getTechniqueMask("blendLOD");
    m_defaultTechnique = m_names->getTechniqueMask("default");
  }
  return 0;
}

// Puts the table, its LOD entries and its mesh group slots into one allocation, so a single free
// of m_table in destroy releases them together.
bool KtRnModelManager::buildTable(KtRnModel& m, const KtRnModelCreate& c) {
  const uint32_t lodCount = c.description.lodCount;
  uint32_t slots = 0;
  for (uint32_t i = 0; i < lodCount; ++i) slots += c.lods[i].meshGroupCount;
  // The entries start at byte 32 and the slots at the next multiple of 16. With 8-byte entries and
  // 3 LODs that is 32 + 24 = 56, rounded up to 64.
  const uint32_t slotStart = (32 + lodCount * uint32_t(sizeof(KtRnModelLodEntry)) + 15) & ~15u;
  const uint32_t size = (slotStart + slots * uint32_t(sizeof(void*)) + 15) & ~15u;
  auto* block = static_cast<uint8_t*>(m_allocator->allocateAligned(size, 16));
  if (block == nullptr) return false;
  // Clears the slots as well: a model has null mesh groups, which drawing skips, until
  // setMeshGroups fills them.
  std::memset(block, 0, size);
  auto* t = reinterpret_cast<KtRnModelLodTable*>(block);
  t->lodCount = uint16_t(lodCount);
  t->flags = 0x7fff;
  t->lods = reinterpret_cast<KtRnModelLodEntry*>(block + 32);
  t->slots = reinterpret_cast<const KtRnMeshGroupItem**>(block + slotStart);
  uint32_t first = 0;
  for (uint32_t i = 0; i < lodCount; ++i) {
    // First and last slot are both inclusive: LODs with 3 and 2 mesh groups get the slots 0 to 2
    // and 3 to 4.
    t->lods[i] = {c.lods[i].range, uint16_t(first), uint16_t(first + c.lods[i].meshGroupCount - 1)};
    first += c.lods[i].meshGroupCount;
  }
  m.m_table = t;
  m.m_tableSize = size;
  return true;
}

// Allocates a hierarchy with its fixed node array. The array does not grow, because nodes point at
// each other and models keep pointers into it.
KtRnModelHierarchy* KtRnModelManager::newHierarchy(uint32_t nodeCount) {
  auto* h = ktPoolNew<KtRnModelHierarchy>(m_allocator);
  auto* nodes = static_cast<KtRnModelNode*>(m_allocator->allocateAligned(nodeCount * uint32_t(sizeof(KtRnModelNode)), 16));
  // Either allocation may have failed alone, so both are given back.
  if (h == nullptr || nodes == nullptr) {
    ktPoolFree(m_allocator, nodes);
    ktPoolFree(m_allocator, h);
    return nullptr;
  }
  std::memset(static_cast<void*>(nodes), 0, nodeCount * sizeof(KtRnModelNode));
  // Free nodes are chained through firstChild. Node 0 is left out because placeRoot takes it for
  // the model that caused the hierarchy; with 4 nodes the chain is 1, 2, 3, end.
  for (uint32_t i = 1; i + 1 < nodeCount; ++i) nodes[i].firstChild = &nodes[i + 1];
  *h = {nodes, nodeCount > 1 ? &nodes[1] : nullptr, nullptr, nodeCount, 0, false};
  if (m_hierarchies.append(h) != 0) (void)KtError::setLast(KtErr::kNoMemory);  // kept, but no job visits it
  else h->listed = true;
  return h;
}

// Gives a model a root node. If no hierarchy can be had, the model stays without a node: it exists
// and takes commands, but no walk reaches it.
void KtRnModelManager::placeRoot(KtRnModel& m, const KtRnModelCreate& c) {
  KtRnModelHierarchy* h = nullptr;
  KtRnModelNode* node = nullptr;
  // A model that expects no children takes a free node of the first listed hierarchy that has one.
  // Others get an array of their own, so that the number of nodes they asked for is there for
  // attach.
  if (c.description.maxModelsInHierarchy < 2)
    for (KtRnModelHierarchy* candidate : m_hierarchies)
      if (candidate->freeNodes != nullptr) {
        h = candidate;
        node = h->freeNodes;
        h->freeNodes = node->firstChild;
        break;
      }
  if (h == nullptr) {
    const uint32_t count = c.description.maxModelsInHierarchy < 2 ? kSharedNodes : c.description.maxModelsInHierarchy;
    h = newHierarchy(count);
    if (h == nullptr) {
      (void)KT_FAIL(KtErr::kNoMemory, "models: no memory for a hierarchy of %u nodes; the model is not drawn", count);
      return;
    }
    node = &h->nodes[0];
    m.m_ownsHierarchy = 1;
  }
  // One user per node in use; giveBackNode frees the hierarchy when the count returns to 0.
  ++h->users;
  *node = {};
  // The node was cleared just before, which also drops its old free-chain link; that link had to
  // be read earlier.
  node->nextSibling = h->roots;
  h->roots = node;
  node->farRange = lastRange(m.m_table);
  node->lods = m.m_table;
  node->model = &m;
  m.m_hierarchy = h;
  m.m_node = node;
  // Needs m_node and m_table, so it comes after both are set.
  updateBounds(m);
}

// Returns null for a refused LOD count or a failed allocation. A hierarchy that cannot be
// allocated does not fail the creation.
KtRnRenderObject* KtRnModelManager::create(const void* description) {
  const auto& c = *static_cast<const KtRnModelCreate*>(description);
  if (c.description.lodCount == 0 || c.description.lodCount > KtRenderModelDescription::kMaxLods) {
    (void)KT_FAIL(KtErr::kInvalid, "models: %u LODs refused", c.description.lodCount);
    return nullptr;
  }
  auto* m = ktPoolNew<KtRnModel>(m_allocator);
  if (m == nullptr || !buildTable(*m, c)) {
    (void)KT_FAIL(KtErr::kNoMemory, "models: no memory for a model");
    if (m != nullptr) ktPoolDelete(m_allocator, m);
    return nullptr;
  }
  m->m_manager = this;
  // A model described as attached gets no node here; it stays undrawn until attach gives it one in
  // its parent's hierarchy.
  if (c.description.attached == 0) placeRoot(*m, c);
  return m;
}

// Returns a model's node to the free chain and frees the hierarchy with its last user. The caller
// must already have unlinked the node from the roots or the child list, because firstChild is
// reused for the free chain here.
void KtRnModelManager::giveBackNode(KtRnModel& m) {
  KtRnModelHierarchy* h = m.m_hierarchy;
  KtRnModelNode* node = m.m_node;
  // Cleared before the early return, so the model holds no stale pointers whichever way the method
  // ends.
  m.m_hierarchy = nullptr;
  m.m_node = nullptr;
  m.m_ownsHierarchy = 0;
  if (h == nullptr || node == nullptr) return;
  *node = {};
  node->firstChild = h->freeNodes;
  h->freeNodes = node;
  if (--h->users != 0) return;
  // the last model using it is gone: no job may reach it again
  bool found = !h->listed;  // one whose listing failed was never visited
  for (uint32_t i = 0; !found && i < m_hierarchies.count(); ++i)
    if (m_hierarchies[i] == h) {
      m_hierarchies.remove(i);
      found = true;
    }
  if (!found) (void)KtError::setLast(KtErr::kNotFound);
  ktPoolFree(m_allocator, h->nodes);
  ktPoolFree(m_allocator, h);
}

void KtRnModelManager::dropPending(const KtRnModel& m) {
  // Runs from the end, so a removal does not make the loop skip an entry it has not looked at.
  for (uint32_t i = m_pending.count(); i-- > 0;)
    if (m_pending[i].child == &m || m_pending[i].parent == &m) m_pending.remove(i);
}

// Takes the model out of the tree before its memory goes: children are detached first, then the
// node is unlinked, then returned. The detached children live on without nodes.
void KtRnModelManager::destroy(KtRnRenderObject* object) {
  auto* m = static_cast<KtRnModel*>(object);
  if (KtRnModelNode* node = m->m_node) {
    KtRnModelHierarchy* h = m->m_hierarchy;
    while (node->firstChild != nullptr) detach(*m, *node->firstChild->model);
    // A root is found in the root chain. Otherwise the child lists are searched, and only nodes
    // with a model count there, since a free node's firstChild belongs to the free chain.
    bool unlinked = unlink(&h->roots, node);
    // an attached model leaves its parent's child list so no job reaches its node
    for (uint32_t i = 0; i < h->nodeCount && !unlinked; ++i)
      if (h->nodes[i].model != nullptr) unlinked = unlink(&h->nodes[i].firstChild, node);
    giveBackNode(*m);
  }
  // Pending pairs hold plain pointers to models, so those naming this one must go before it is
  // freed.
  dropPending(*m);
  ktPoolFree(m_allocator, m->m_table);
  ktPoolDelete(m_allocator, m);
}

// Hangs the child under the parent, using a node of the parent's hierarchy. A parent without a
// node is no error: the pair waits in m_pending and 0 is returned, so success does not mean that
// the child is drawn yet.
KtErrorCode KtRnModelManager::attach(KtRnModel& parent, KtRnModel& child) {
  if (child.m_node != nullptr) return KT_FAIL(KtErr::kInUse, "models: the child already has a node");
  if (parent.m_hierarchy == nullptr || parent.m_node == nullptr) {
    if (m_pending.append({&parent, &child}) != 0)
      return KT_FAIL(KtErr::kNoMemory, "models: no room for a pending attachment; it is dropped");
    return 0;
  }
  KtRnModelHierarchy* h = parent.m_hierarchy;
  KtRnModelNode* node = h->freeNodes;
  if (node == nullptr) return KT_FAIL(KtErr::kNoMemory, "models: the hierarchy has no free node for a child");
  // The next free node is read from firstChild before the node is cleared below.
  h->freeNodes = node->firstChild;
  ++h->users;
  KtRnModelNode* p = parent.m_node;
  const float childRange = lastRange(child.m_table);
  // Keeps the smallest last range among the children, with 0 standing for none yet. Children
  // reaching 40, 25 and 60 leave nearRange at 40, then 25, then still 25, so the parent gives way
  // only where that child's LODs still reach.
  if (!(p->nearRange != 0.0f && p->nearRange < childRange)) p->nearRange = childRange;
  *node = {};
  // The child inherits the parent's far limit, so both disappear at the same distance from their
  // own spheres.
  node->farRange = p->farRange;
  node->lods = child.m_table;
  node->model = &child;
  node->nextSibling = p->firstChild;
  p->firstChild = node;
  child.m_hierarchy = h;
  child.m_node = node;
  updateBounds(child);
  // The child has a node now, so attachments that waited for it can be made.
  for (uint32_t i = 0; i < m_pending.count();) {
    // A copy, because the entry is removed before the pair is used.
    const Pending pair = m_pending[i];
    if (pair.parent != &child) {
      ++i;
      continue;
    }
    // Removed before the recursive call, so that call cannot meet the same pair again. Its own
    // loop may remove further entries, which is why the search then restarts at 0.
    m_pending.remove(i);
    (void)attach(child, *pair.child);  // reported there
    i = 0;  // the list may have changed below
  }
  return 0;
}

// Takes a direct child out of its parent together with everything below it. The whole subtree
// loses its nodes, since they belong to this hierarchy and the child may be attached elsewhere
// next.
void KtRnModelManager::detach(KtRnModel& parent, KtRnModel& child) {
  KtRnModelNode* p = parent.m_node;
  KtRnModelNode* node = child.m_node;
  KtRnModelNode** at = p != nullptr && node != nullptr ? &p->firstChild : nullptr;
  while (at != nullptr && *at != nullptr && *at != node) at = &(*at)->nextSibling;
  if (at == nullptr || *at == nullptr) {
    (void)KT_FAIL(KtErr::kNotFound, "models: detach of a model that is not this model's child");
    return;
  }
  // The recursion empties the subtree from the bottom up, and the pairs saved in m_pending let
  // attach rebuild it level by level. The loop ends because detach removes the first child in each
  // round.
  while (node->firstChild != nullptr) {
    KtRnModel& grandchild = *node->firstChild->model;
    detach(child, grandchild);
    // it returns when the child is attached again
    if (m_pending.append({&child, &grandchild}) != 0)
      (void)KT_FAIL(KtErr::kNoMemory, "models: no room for a pending attachment; it is dropped");
  }
  (void)unlink(&p->firstChild, node);  // found above
  giveBackNode(child);
}

// Builds the node's sphere from the mesh groups of the last LOD alone, by boxing their spheres and
// enclosing the box. A model without a node is left alone; attach and placeRoot call this again
// once there is one.
void KtRnModelManager::updateBounds(KtRnModel& m) {
  KtRnModelNode* node = m.m_node;
  const KtRnModelLodTable* t = m.m_table;
  if (node == nullptr || t->lodCount == 0) return;
  KtBoundingBox box;
  // Inverted limits, so the first sphere replaces them in both directions.
  box.min = {1e38f, 1e38f, 1e38f, 0.0f};
  box.max = {-1e38f, -1e38f, -1e38f, 0.0f};
  const KtRnModelLodEntry& last = t->lods[t->lodCount - 1];
  for (uint32_t i = 0; i < last.slotCount(); ++i) {
    const KtRnMeshGroupItem* item = t->slots[last.firstSlot + i];
    if (item == nullptr) continue;
    const KtVector4& s = item->sphere.sphere;
    // A sphere at x = 5 with radius 2 widens the box to cover 3 to 7 on that axis.
    box.min = {std::min(box.min.x, s.x - s.w), std::min(box.min.y, s.y - s.w), std::min(box.min.z, s.z - s.w), 0.0f};
    box.max = {std::max(box.max.x, s.x + s.w), std::max(box.max.y, s.y + s.w), std::max(box.max.z, s.z + s.w), 0.0f};
  }
  node->sphere.setFromBox(box);
}

// Moves the recorded camera positions into the previous ones and makes fresh rows for the coming
// views. The copy must precede the clear, or submitVisibility would have nothing to compare with.
void KtRnModelManager::setViewCount(uint32_t, uint32_t viewpointCount) {
  m_previousCameras.clear();
  for (const KtVector4& c : m_cameras)
    if (m_previousCameras.append(c) != 0) {
      // shorter: those views take the current position as the previous one
      (void)KT_FAIL(KtErr::kNoMemory, "models: no room for the previous camera positions");
      break;
    }
  m_cameras.clear();
  // The rows are placeholders at the origin until submitVisibility stores the real viewpoint of
  // its row.
  for (uint32_t i = 0; i < viewpointCount; ++i)
    if (m_cameras.append({0, 0, 0, 1}) != 0) {
      (void)KT_FAIL(KtErr::kNoMemory, "models: no room for %u camera positions", viewpointCount);
      break;
    }
}
