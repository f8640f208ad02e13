// The attachment hierarchy: level-ordered nodes, insertion, removal, subtree moves, update.
#include "world/attachments/kt_attachment_hierarchy.h"

#include "base/core/kt_log.h"
#include "base/core/kt_string.h"
#include "base/core/memory/kt_pool_new.h"
#include "world/attachments/kt_attachment_component.h"
#include "world/kt_world_object_component.h"
#include "world/kt_world_object_store.h"
#include "world/render/kt_hierarchical_model_component.h"
#include "render/skinning/kt_skeleton_pose.h"

#include <cstdio>
#include <cstring>

namespace {
// Every listening child of the object hears m.
void tell(KtWorldObjectComponent* object, const KtMatrix4& m) {
  for (uint32_t i = 0; i < object->childCount; ++i) {
    KtGameComponent* child = object->children[i];
    // The void pointer is cast straight to KtITransformListener, so getInterface has to convert to
    // that interface before it returns.
    void* listener = child != nullptr ? child->getInterface(&KtITransformListener::s_typeInfo) : nullptr;
    if (listener != nullptr) static_cast<KtITransformListener*>(listener)->onTransformChanged(m);
  }
}

// Null when there is no root or the root is not a world object; the type test is what makes the
// cast valid.
KtWorldObjectComponent* rootOf(KtWorldObjectRecord* record) {
  if (record == nullptr || record->root == nullptr ||
      !KtObjectTypeInfo::isA(record->root->getType(), &KtWorldObjectComponent::s_typeInfo))
    return nullptr;
  return static_cast<KtWorldObjectComponent*>(record->root);
}

// Grows by half from a floor of 8: 8, 12, 18, 27. Callers reserve before they touch a table, so
// lack of room shows while nothing has changed and the append or insert that follows can ignore
// its result.
template <class T>
KtErrorCode reserveOneMore(KtVector<T>& v) {
  if (v.count() < v.capacity()) return 0;
  const uint32_t grown = v.capacity() < 8 ? 8 : v.capacity() + v.capacity() / 2;
  return v.setCapacity(grown, KtVector<T>::kUnbounded);
}
} // namespace

KtAttachmentPoint::KtAttachmentPoint(const char* pointName, uint32_t pointKind) : kind(pointKind) {
  KtString::copyBounded(name, pointName, sizeof(name));
}

void KtAttachmentPoint::setOffset(const KtMatrix4& m) {
  offset = m;
  hasOffset = 1;
}

// Starts from the identity, so without a pose, or with a bone outside it, the result is the offset
// alone. The offset is multiplied on the right, in the bone's own space.
void KtBoneAttachmentPoint::getTransform(KtMatrix4& out) const {
  out = KtMatrix4{};
  if (pose != nullptr && bone >= 0 && static_cast<uint32_t>(bone) < pose->getBoneCount())
    out = KtBoneMath::toMatrix(pose->getModelTransforms()[bone]);
  if (hasOffset != 0) KtMatrix4::multiply(out, out, offset);
}

void KtNodeAttachmentPoint::getTransform(KtMatrix4& out) const {
  out = KtMatrix4{};
  if (model != nullptr && node >= 0) (void)model->getNodeMatrix(node, out);  // an unreachable node is the identity
  if (hasOffset != 0) KtMatrix4::multiply(out, out, offset);
}

// The parent is kept as an index because insertions move nodes in memory; the pointer made here
// holds only until the tables next change.
KtAttachmentNode* KtAttachmentNode::getParentNode() const {
  return hierarchy != nullptr && parent >= 0 ? hierarchy->getNode(static_cast<uint32_t>(parent)) : nullptr;
}

KtAttachmentPointRegistry::~KtAttachmentPointRegistry() {
  for (Set* set : m_sets) {
    if (set == nullptr) continue;
    for (KtAttachmentPoint* p : set->points)
      if (p != nullptr) ktPoolDelete(m_pool, p);
    ktPoolDelete(m_pool, set);
  }
}

// A set in use gains a user and keeps its number. Otherwise the argument is dropped and the first
// set without users, or a new one, is taken, so callers must store the result. With use counts 2,
// 0, 1, acquire(0) returns 0 and acquire(-1) returns 1.
int32_t KtAttachmentPointRegistry::acquire(int32_t set) {
  if (m_pool == nullptr || m_hierarchy == nullptr) return -1;
  if (Set* used = find(set); used != nullptr && used->useCount > 0) {
    ++used->useCount;
    return set;
  }
  for (uint32_t i = 0; i < m_sets.count(); ++i)
    if (m_sets[i]->useCount == 0) {
      m_sets[i]->useCount = 1;
      return static_cast<int32_t>(i);
    }
  if (reserveOneMore(m_sets) != 0) return -1;
  Set* fresh = ktPoolNew<Set>(m_pool, m_pool);
  if (fresh == nullptr) return -1;
  fresh->useCount = 1;
  (void)m_sets.append(fresh);  // room was made above
  return static_cast<int32_t>(m_sets.count() - 1);
}

void KtAttachmentPointRegistry::release(int32_t set) {
  Set* s = find(set);
  if (s == nullptr || s->useCount == 0) return;
  // The last user frees the points, and pointers to them end here. The emptied set keeps its place
  // in m_sets, as removing it would shift the numbers other users hold.
  if (--s->useCount > 0) return;
  for (KtAttachmentPoint* p : s->points)
    if (p != nullptr) ktPoolDelete(m_pool, p);
  s->points.clear();
}

KtAttachmentPointRegistry::Set* KtAttachmentPointRegistry::find(int32_t set) {
  return set >= 0 && static_cast<uint32_t>(set) < m_sets.count() ? m_sets[set] : nullptr;
}

// m_nodes holds the levels one after another, m_levelEnds the index of the last node of each
// level, and a node's parent is an index into m_nodes, -1 for a root. With root A, its children B
// and C, and D under B, the nodes are A B C D, the parents -1 0 0 1 and the ends 0, 2, 3. Later
// comments use this example.
KtAttachmentHierarchy::KtAttachmentHierarchy(KtIAllocPool* pool)
    : m_pool(pool), m_nodes(pool), m_levelEnds(pool), m_points(pool, this) {
  m_nodes.setAlignment(16);
}

// detachAll reads the attached objects and calls their listeners, so they must still exist at this
// point.
KtAttachmentHierarchy::~KtAttachmentHierarchy() { detachAll(); }

KtAttachmentNode* KtAttachmentHierarchy::getNode(uint32_t index) {
  return index < m_nodes.count() ? &m_nodes[index] : nullptr;
}

int32_t KtAttachmentHierarchy::findIndex(const KtWorldObjectComponent* object) const {
  for (uint32_t i = 0; i < m_nodes.count(); ++i)
    if (m_nodes[i].object == object) return static_cast<int32_t>(i);
  return -1;
}

// Relies on ascending ends: index 2 is on level 1, index 3 on level 2.
uint32_t KtAttachmentHierarchy::levelOf(uint32_t index) const {
  for (uint32_t l = 0; l < m_levelEnds.count(); ++l)
    if (index <= m_levelEnds[l]) return l;
  return m_levelEnds.count();
}

bool KtAttachmentHierarchy::hasChildren(uint32_t index) const {
  for (const KtAttachmentNode& n : m_nodes)
    if (n.parent == static_cast<int32_t>(index)) return true;
  return false;
}

// Places the node behind the last one of its level, or opens a new level at the end. A new root E
// goes to index 1: the nodes become A E B C D, the parents -1 -1 0 0 2 and the ends 1, 3, 4. The
// parent passed in lies on the level before, thus below the insertion point, and stays valid.
KtErrorCode KtAttachmentHierarchy::insertAt(uint32_t level, const KtAttachmentNode& node, int32_t& out) {
  out = -1;
  if (level > m_levelEnds.count()) level = m_levelEnds.count();
  // Both vectors get their room before either changes, so an error leaves the tables as they were.
  if (KtErrorCode code = reserveOneMore(m_nodes)) return code;
  if (level == m_levelEnds.count())
    if (KtErrorCode code = reserveOneMore(m_levelEnds)) return code;
  const uint32_t at = level < m_levelEnds.count() ? m_levelEnds[level] + 1 : m_nodes.count();
  (void)m_nodes.insert(at, node);  // room was made above
  if (level == m_levelEnds.count())
    (void)m_levelEnds.append(at);  // room was made above
  else
    for (uint32_t l = level; l < m_levelEnds.count(); ++l) ++m_levelEnds[l];
  for (uint32_t i = 0; i < m_nodes.count(); ++i) {
    KtAttachmentNode& n = m_nodes[i];
    if (i != at && n.parent >= static_cast<int32_t>(at)) ++n.parent;
    if (n.object != nullptr) n.object->attachmentIndex = static_cast<int32_t>(i);
  }
  m_nodes[at].hierarchy = this;
  out = static_cast<int32_t>(at);
  return 0;
}

// The node must have no children: a parent equal to index is not adjusted and would name whichever
// node slid into the gap. Resetting the removed object's attachmentIndex is left to the caller.
void KtAttachmentHierarchy::removeAt(uint32_t index) {
  // Read before the removal, while the ends still match the nodes.
  const uint32_t level = levelOf(index);
  m_nodes.remove(index);
  for (uint32_t i = 0; i < m_nodes.count(); ++i) {
    KtAttachmentNode& n = m_nodes[i];
    if (n.parent > static_cast<int32_t>(index)) --n.parent;
    if (n.object != nullptr) n.object->attachmentIndex = static_cast<int32_t>(i);
  }
  for (uint32_t l = level; l < m_levelEnds.count(); ++l) --m_levelEnds[l];
  // an emptied level (only ever the last ones: a level's nodes have parents on the one before)
  while (!m_levelEnds.isEmpty()) {
    const uint32_t last = m_levelEnds.count() - 1;
    const int64_t before = last == 0 ? -1 : static_cast<int64_t>(m_levelEnds[last - 1]);
    // Removing D turns the ends 0, 2, 3 into 0, 2, 2, so the last level is empty and goes.
    // Removing the only node wraps its end from 0 to 0xFFFFFFFF, which the cast reads as -1, and
    // the table ends up empty.
    if (static_cast<int64_t>(static_cast<int32_t>(m_levelEnds[last])) > before) break;
    m_levelEnds.remove(last);
  }
}

void KtAttachmentHierarchy::release(KtWorldObjectComponent* object) {
  const int32_t index = findIndex(object);
  if (index < 0) return;
  removeAt(static_cast<uint32_t>(index));
  object->attachmentIndex = -1;
  // Without a parent the object's own transform is its world transform, so that is what the
  // listeners get.
  tell(object, object->transform);
}

// Children go first because removeAt needs a childless node. Each pass searches again, as the
// recursive call shifts indices.
void KtAttachmentHierarchy::releaseSubtree(KtWorldObjectComponent* object) {
  for (;;) {
    const int32_t at = findIndex(object);
    if (at < 0) return;
    int32_t child = -1;
    for (uint32_t i = 0; i < m_nodes.count() && child < 0; ++i)
      if (m_nodes[i].parent == at) child = static_cast<int32_t>(i);
    if (child < 0) break;
    releaseSubtree(m_nodes[child].object);
  }
  release(object);
}

// Takes the subtree out and puts it back under newParent, or as a root when that is null;
// newParent must not lie inside the subtree. A failure while collecting leaves the tables
// untouched, later ones drop single objects and the last code is returned.
KtErrorCode KtAttachmentHierarchy::moveSubtree(uint32_t root, KtWorldObjectComponent* newParent,
                                               const KtAttachmentPoint* point) {
  struct Staged {
    KtWorldObjectComponent* object;
    KtWorldObjectComponent* parent;
    const KtAttachmentPoint* point;
  };
  KtVector<Staged> staged(m_pool);
  // the subtree in level order: each node's parent comes before it
  if (KtErrorCode code = reserveOneMore(staged)) return code;
  (void)staged.append(Staged{m_nodes[root].object, newParent, point});
  // staged is queue and result in one: the count is read again each round, so children appended
  // here get their turn. Moving B under C stages B with parent C, then D with parent B. Objects
  // are stored because indices do not survive the removals.
  for (uint32_t s = 0; s < staged.count(); ++s) {
    const int32_t at = findIndex(staged[s].object);
    for (uint32_t i = 0; i < m_nodes.count(); ++i)
      if (m_nodes[i].parent == at) {
        if (KtErrorCode code = reserveOneMore(staged)) return code;
        (void)staged.append(Staged{m_nodes[i].object, staged[s].object, m_nodes[i].point});
      }
  }
  // Backwards, so a node goes only after those below it.
  for (uint32_t s = staged.count(); s > 0; --s) removeAt(static_cast<uint32_t>(findIndex(staged[s - 1].object)));
  KtErrorCode result = 0;
  for (const Staged& s : staged) {
    // Searched for each entry, as earlier insertions may have shifted it. A parent that is gone
    // was dropped by this loop, and its children are dropped with it.
    const int32_t parentIndex = s.parent != nullptr ? findIndex(s.parent) : -1;
    int32_t at = -1;
    KtErrorCode code = s.parent != nullptr && parentIndex < 0 ? KtErr::kNoMemory : 0;
    if (code == 0) {
      const uint32_t level = parentIndex < 0 ? 0 : levelOf(static_cast<uint32_t>(parentIndex)) + 1;
      code = insertAt(level, KtAttachmentNode{s.object, s.point, parentIndex, KtMatrix4{}, this}, at);
    }
    if (code != 0) {
      // dropped from the move: the tables stay whole for the nodes placed
      s.object->attachmentIndex = -1;
      tell(s.object, s.object->transform);
      result = code;
    }
  }
  return result;
}

KtErrorCode KtAttachmentHierarchy::attach(KtWorldObjectComponent* parent, KtWorldObjectComponent* child,
                                          const KtAttachmentPoint* point) {
  if (parent == nullptr || child == nullptr || parent == child) return KtError::setLast(KtErr::kNotAllowed);
  int32_t pi = findIndex(parent);
  if (pi < 0)
    if (KtErrorCode code = insertAt(0, KtAttachmentNode{parent, nullptr, -1, KtMatrix4{}, this}, pi)) return code;
  // Searched after the parent went in, since that insertion may have shifted the child.
  const int32_t ci = findIndex(child);
  if (ci < 0) {
    int32_t at = -1;
    const uint32_t level = levelOf(static_cast<uint32_t>(pi)) + 1;
    return insertAt(level, KtAttachmentNode{child, point, pi, KtMatrix4{}, this}, at);
  }
  // Climbs from the new parent to its root; meeting the child means the move would close a loop.
  // Hanging A below D climbs 3, 1, 0 and is refused at A.
  for (int32_t up = pi; up >= 0; up = m_nodes[up].parent)
    if (up == ci) return KT_FAIL(KtErr::kNotAllowed, "attachments: the parent hangs below the child");
  const int32_t formerParent = m_nodes[ci].parent;
  KtWorldObjectComponent* former = formerParent >= 0 ? m_nodes[formerParent].object : nullptr;
  if (KtErrorCode code = moveSubtree(static_cast<uint32_t>(ci), parent, point)) return code;
  // A former parent left as a childless root leaves the tables. When the child was attached again
  // to the same parent, that parent still has a child and stays.
  if (former != nullptr) {
    const int32_t fi = findIndex(former);
    if (fi >= 0 && m_nodes[fi].parent == -1 && !hasChildren(static_cast<uint32_t>(fi))) release(former);
  }
  return 0;
}

KtErrorCode KtAttachmentHierarchy::attachAtPoint(KtWorldObjectRecord* parentRecord, KtWorldObjectRecord* childRecord,
                                                 const char* pointName) {
  KtWorldObjectComponent* parent = rootOf(parentRecord);
  KtWorldObjectComponent* child = rootOf(childRecord);
  KT_FAIL_IF(parent == nullptr || child == nullptr, KtErr::kNotAllowed, "attachments: a record without a root");
  const KtAttachmentPoint* point = nullptr;
  if (pointName != nullptr && pointName[0] != '\0') {
    // a parent without the component, or without that point, holds the child at its origin
    KtAttachmentComponent* component = findAttachmentComponent(parentRecord);
    if (component != nullptr) point = component->findPoint(pointName);
  }
  return attach(parent, child, point);
}

KtAttachmentComponent* KtAttachmentHierarchy::findAttachmentComponent(KtWorldObjectRecord* record) {
  KtGameComponentHierarchy* root = record != nullptr ? record->root : nullptr;
  auto* component =
      static_cast<KtAttachmentComponent*>(KtGameObjectInstance::findComponent(root, &KtAttachmentComponent::s_typeInfo));
  if (component == nullptr) (void)KtError::setLast(KtErr::kNotAllowed);
  return component;
}

// A root gives kNotAllowed here; remove is the call that also takes out roots. The children let go
// first because release needs a childless node.
KtErrorCode KtAttachmentHierarchy::detachObject(KtWorldObjectComponent* object) {
  if (object == nullptr) return KtError::setLast(KtErr::kMissingObject);
  const int32_t ci = findIndex(object);
  if (ci < 0 || m_nodes[ci].parent == -1) return KtErr::kNotAllowed;
  KtWorldObjectComponent* former = m_nodes[m_nodes[ci].parent].object;
  letChildrenGo(object);
  release(object);
  const int32_t fi = findIndex(former);
  if (fi >= 0 && m_nodes[fi].parent == -1 && !hasChildren(static_cast<uint32_t>(fi))) release(former);
  return 0;
}

// The object must have a node, which both callers check: with at equal to -1 the scan would match
// the roots. Letting go of A's children makes B a root with D still below it and releases C.
void KtAttachmentHierarchy::letChildrenGo(KtWorldObjectComponent* object) {
  // children with children become roots; leaf children leave with the object
  for (;;) {
    const int32_t at = findIndex(object);
    int32_t next = -1;
    for (uint32_t i = 0; i < m_nodes.count() && next < 0; ++i)
      if (m_nodes[i].parent == at) next = static_cast<int32_t>(i);
    if (next < 0) break;
    if (hasChildren(static_cast<uint32_t>(next))) {
      // a move that could not even start takes the subtree out leaf by leaf instead
      if (moveSubtree(static_cast<uint32_t>(next), nullptr, nullptr) != 0) releaseSubtree(m_nodes[next].object);
    } else {
      release(m_nodes[next].object);
    }
  }
}

KtErrorCode KtAttachmentHierarchy::remove(KtWorldObjectRecord* record) {
  KtWorldObjectComponent* object = rootOf(record);
  const int32_t at = object != nullptr ? findIndex(object) : -1;
  if (at < 0) return KtErr::kNotAllowed;
  if (m_nodes[at].parent != -1) return detachObject(object);
  // a root that goes: what hangs on it lets go, and no node is left naming it
  letChildrenGo(object);
  release(object);
  return 0;
}

KtErrorCode KtAttachmentHierarchy::detach(KtWorldObjectRecord* record) {
  KtWorldObjectComponent* object = rootOf(record);
  if (object == nullptr) {
    KtError::setLast(KtErr::kNotAllowed);
    return KtError::setLast(KtErr::kMissingObject);
  }
  return detachObject(object);
}

void KtAttachmentHierarchy::detachAll() {
  // The loop walks m_nodes while listeners run, so a listener must not attach or detach from
  // inside the call; the same holds for updateAll.
  for (KtAttachmentNode& n : m_nodes) {
    if (n.object == nullptr) continue;
    n.object->attachmentIndex = -1;
    tell(n.object, n.object->transform);
  }
  m_nodes.clear();
  m_levelEnds.clear();
}

// One pass is enough because level order puts a parent before its children, so its worldTransform
// is already current. The product is parent, point, own transform: shifts along x of 10, 2 and 1
// put the child at 13. Listeners of roots are not called here.
KtErrorCode KtAttachmentHierarchy::updateAll() {
  for (KtAttachmentNode& n : m_nodes) {
    if (n.object == nullptr) continue;
    if (n.parent < 0) {
      n.worldTransform = n.object->transform;
      continue;
    }
    const KtMatrix4& p = m_nodes[n.parent].worldTransform;
    if (n.point != nullptr) {
      KtMatrix4 at;
      n.point->getTransform(at);
      KtMatrix4::multiply(at, p, at);
      KtMatrix4::multiply(n.worldTransform, at, n.object->transform);
    } else {
      KtMatrix4::multiply(n.worldTransform, p, n.object->transform);
    }
    tell(n.object, n.worldTransform);
  }
  return 0;
}

// For the example the lines list node and parent as 0:-1, 1:0, 2:0, 3:1, then level and end as
// 0:0, 1:2, 2:3, then 0:0; 1:1, 2; 2:3, where a semicolon opens a level with its number and first
// node.
void KtAttachmentHierarchy::dump(char lines[3][129]) const {
  auto add = [](char* line, const char* text) { KtString::appendBounded(line, text, 129); };
  KtString::copyBounded(lines[0], "Nodes     :", 129);
  KtString::copyBounded(lines[1], "Indexer   :", 129);
  KtString::copyBounded(lines[2], "Node/Level:", 129);
  char item[32];
  for (uint32_t i = 0; i < m_nodes.count(); ++i) {
    std::snprintf(item, sizeof(item), "%2d:%2d|", static_cast<int>(i), m_nodes[i].parent);
    add(lines[0], item);
  }
  for (uint32_t l = 0; l < m_levelEnds.count(); ++l) {
    std::snprintf(item, sizeof(item), "%2d:%2d,", static_cast<int>(l), static_cast<int>(m_levelEnds[l]));
    add(lines[1], item);
  }
  uint32_t level = 0;
  for (uint32_t i = 0; i < m_nodes.count(); ++i) {
    if (i == 0)
      std::snprintf(item, sizeof(item), "%2d:%2d", 0, 0);
    else if (level + 1 < m_levelEnds.count() && i == m_levelEnds[level] + 1)
      std::snprintf(item, sizeof(item), ";%2d:%2d", static_cast<int>(++level), static_cast<int>(i));
    else
      std::snprintf(item, sizeof(item), ",%2d", static_cast<int>(i));
    add(lines[2], item);
  }
}
