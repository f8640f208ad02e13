// Attachments: world objects hanging from other objects, optionally through named points (an
// offset, a bone of the parent's skeleton, a node of its hierarchical model). The hierarchy
// keeps one node per attached object in level order, so one front-to-back pass computes every
// world transform parents first.
#pragma once

#include "base/containers/kt_vector.h"
#include "base/core/kt_error.h"
#include "base/math/kt_matrix4.h"

#include <cstdint>

class KtAttachmentComponent;
class KtAttachmentHierarchy;
class KtGameComponentHierarchy;
class KtHierarchicalModelComponent;
class KtIAllocPool;
class KtWorldObjectComponent;
class KtWorldObjectRecord;
class KtSkeletonPose;

class KtAttachmentPoint {
public:
  enum Kind : uint32_t { kOffset = 0, kBone = 1, kNode = 2 };
  KtAttachmentPoint(const char* pointName, uint32_t pointKind);
  virtual ~KtAttachmentPoint() = default;
  virtual void getTransform(KtMatrix4& out) const = 0;
  // Bone and node points: an offset after the bone or node matrix.
  void setOffset(const KtMatrix4& m);
  // Offset points: the offset itself.
  void setOffsetMatrix(const KtMatrix4& m) { offset = m; }

  char name[16] = {};
  uint32_t kind;
  KtMatrix4 offset;
  uint8_t hasOffset = 0;
};

class KtOffsetAttachmentPoint : public KtAttachmentPoint {
public:
  KtOffsetAttachmentPoint(const char* name, const KtMatrix4& m) : KtAttachmentPoint(name, kOffset) { offset = m; }
  void getTransform(KtMatrix4& out) const override { out = offset; }
};

class KtBoneAttachmentPoint : public KtAttachmentPoint {
public:
  KtBoneAttachmentPoint(const char* name, const KtSkeletonPose* pose, int32_t bone)
      : KtAttachmentPoint(name, kBone), pose(pose), bone(bone) {}
  // The bone's model-space transform in the pose as a matrix (identity without a pose or bone),
  // times the offset.
  void getTransform(KtMatrix4& out) const override;
  const KtSkeletonPose* pose;
  int32_t bone;
};

class KtNodeAttachmentPoint : public KtAttachmentPoint {
public:
  KtNodeAttachmentPoint(const char* name, KtHierarchicalModelComponent* model, int32_t node)
      : KtAttachmentPoint(name, kNode), model(model), node(node) {}
  void getTransform(KtMatrix4& out) const override;
  KtHierarchicalModelComponent* model;
  int32_t node;
};

struct KtAttachmentNode {
  KtWorldObjectComponent* object = nullptr;
  const KtAttachmentPoint* point = nullptr;
  int32_t parent = -1;
  KtMatrix4 worldTransform;
  KtAttachmentHierarchy* hierarchy = nullptr;

  bool isAttached() const { return hierarchy != nullptr && parent != -1; }
  const KtMatrix4* getWorldTransform() const { return &worldTransform; }
  KtAttachmentNode* getParentNode() const;
};

// Point sets by position; a set lives while components use it.
class KtAttachmentPointRegistry {
public:
  struct Set {
    KtVector<KtAttachmentPoint*> points;
    uint32_t useCount = 0;
    explicit Set(KtIAllocPool* pool) : points(pool) {}
  };
  KtAttachmentPointRegistry(KtIAllocPool* pool, KtAttachmentHierarchy* hierarchy) : m_pool(pool), m_hierarchy(hierarchy), m_sets(pool) {}
  ~KtAttachmentPointRegistry();
  KtAttachmentPointRegistry(const KtAttachmentPointRegistry&) = delete;
  KtAttachmentPointRegistry& operator=(const KtAttachmentPointRegistry&) = delete;

  // set when it is in use (its count goes up), else a new set; -1 when none can be had.
  int32_t acquire(int32_t set);
  // At use count 0 the set's points are freed.
  void release(int32_t set);
  Set* find(int32_t set);
  KtIAllocPool* pool() const { return m_pool; }

private:
  KtIAllocPool* m_pool;
  KtAttachmentHierarchy* m_hierarchy;
  KtVector<Set*> m_sets;
};

class KtAttachmentHierarchy {
public:
  explicit KtAttachmentHierarchy(KtIAllocPool* pool);
  ~KtAttachmentHierarchy();
  KtAttachmentHierarchy(const KtAttachmentHierarchy&) = delete;
  KtAttachmentHierarchy& operator=(const KtAttachmentHierarchy&) = delete;

  KtAttachmentNode* getNode(uint32_t index);
  uint32_t getNodeCount() const { return m_nodes.count(); }
  uint32_t getLevelCount() const { return m_levelEnds.count(); }
  uint32_t getLevelEnd(uint32_t level) const { return m_levelEnds[level]; }
  // World transforms parents first; attached objects' listeners hear their new matrix.
  KtErrorCode updateAll();
  // 1 for the same object or a cycle; 12 when a table cannot grow.
  [[nodiscard]] KtErrorCode attach(KtWorldObjectComponent* parent, KtWorldObjectComponent* child,
                                   const KtAttachmentPoint* point);
  // The parent's point of that name (its origin when none); 1 for a record without a root.
  [[nodiscard]] KtErrorCode attachAtPoint(KtWorldObjectRecord* parent, KtWorldObjectRecord* child, const char* pointName);
  // 14 for null; 1 when the object has no node or is a root.
  [[nodiscard]] KtErrorCode detachObject(KtWorldObjectComponent* object);
  [[nodiscard]] KtErrorCode detach(KtWorldObjectRecord* record);
  // The object leaves the world: detached as detach does, and a root's own node goes too, its
  // children let go. 1 when it was not in the hierarchy.
  [[nodiscard]] KtErrorCode remove(KtWorldObjectRecord* record);
  void detachAll();
  // The attachment component of the record's root; null (1 recorded) when it has none.
  static KtAttachmentComponent* findAttachmentComponent(KtWorldObjectRecord* record);
  KtAttachmentPointRegistry& points() { return m_points; }
  // The three debug lines ("Nodes     :", "Indexer   :", "Node/Level:"), each at most 128 characters.
  void dump(char lines[3][129]) const;

private:
  int32_t findIndex(const KtWorldObjectComponent* object) const;
  uint32_t levelOf(uint32_t index) const;
  bool hasChildren(uint32_t index) const;
  [[nodiscard]] KtErrorCode insertAt(uint32_t level, const KtAttachmentNode& node, int32_t& out);
  void removeAt(uint32_t index);
  [[nodiscard]] KtErrorCode moveSubtree(uint32_t root, KtWorldObjectComponent* newParent, const KtAttachmentPoint* point);
  void release(KtWorldObjectComponent* object);
  // Children first, so no node is left below a released one.
  void releaseSubtree(KtWorldObjectComponent* object);
  // Subtrees below the object become roots, leaf children leave the hierarchy.
  void letChildrenGo(KtWorldObjectComponent* object);

  KtIAllocPool* m_pool;
  KtVector<KtAttachmentNode> m_nodes;
  KtVector<uint32_t> m_levelEnds;
  KtAttachmentPointRegistry m_points;
};
