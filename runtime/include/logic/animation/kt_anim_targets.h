// Target adapters: turn a row's output slots into changes of a skeleton pose, of
// hierarchical-model node matrices or of the animated-camera properties.
#pragma once

#include "base/containers/kt_vector.h"
#include "base/core/kt_error.h"
#include "world/kt_property_store.h"
#include "render/skinning/kt_skeleton_pose.h"

#include <cstdint>

class KtAnimBinding;
class KtAnimTargetSet;
class KtIAllocPool;
class KtIPoseContainer;
struct KtAnimCurveOutput;

class KtAnimTarget {
public:
  virtual ~KtAnimTarget() = default;
  // Applies the row's slots that carry a weight.
  virtual void apply(const KtAnimCurveOutput& output, uint32_t row) = 0;
};

namespace KtAnimTargetMath {
// The rotation of three angles (radians), y first, then x, then z.
KtQuaternion fromAngles(float x, float y, float z);
} // namespace KtAnimTargetMath

// Bones of the object's model: slots write local transforms of a pose over the model's skeleton,
// which is then composed and handed to the model.
class KtAnimPoseTarget final : public KtAnimTarget {
public:
  explicit KtAnimPoseTarget(KtIAllocPool* allocator);
  ~KtAnimPoseTarget() override { release(); }

  // The bone of every slot (by name, ignoring case; -1 when the skeleton lacks it). 1 without a
  // target set or container, 12 when the tables cannot be had.
  [[nodiscard]] KtErrorCode rebuild(const KtAnimTargetSet* set, KtIPoseContainer* container);
  void apply(const KtAnimCurveOutput& output, uint32_t row) override;
  void release();

  // The bone a slot drives, -1 when none.
  int32_t getBone(uint32_t row, uint32_t slot) const;
  const KtSkeletonPose& getPose() const { return m_pose; }

private:
  struct Row {
    KtAnimBinding* names = nullptr;  // slot to the index of its name's first slot
    uint32_t nameCount = 0;
    int32_t* bones = nullptr;       // per name index
    uint32_t* semantics = nullptr;  // per slot
    uint32_t slotCount = 0;
  };

  KtIAllocPool* m_allocator;
  KtVector<Row> m_rows;
  const KtAnimTargetSet* m_set = nullptr;
  KtIPoseContainer* m_container = nullptr;
  KtSkeletonPose m_pose;
};

// Nodes of the object's hierarchical model, through their "HierModel.<node>" matrix properties.
class KtAnimHierModelTarget final : public KtAnimTarget {
public:
  explicit KtAnimHierModelTarget(KtIAllocPool* allocator) : m_allocator(allocator), m_nodes(allocator), m_rows(allocator) {}
  ~KtAnimHierModelTarget() override { release(); }

  // A node per distinct slot name, its handle taken on the object (absent: the node is left out).
  [[nodiscard]] KtErrorCode rebuild(const KtAnimTargetSet* set, KtPropertyStore* store, const char* objectName);
  void apply(const KtAnimCurveOutput& output, uint32_t row) override;
  void release();
  uint32_t getNodeCount() const { return m_nodes.count(); }

private:
  struct Node {
    KtPropertyHandle handle;
    KtMatrix4 matrix;
    bool rotated = false;
  };
  struct Slot {
    int32_t node;
    uint32_t semantic;
  };

  KtIAllocPool* m_allocator;
  KtVector<Node> m_nodes;
  KtVector<KtVector<Slot>*> m_rows;
  KtPropertyStore* m_store = nullptr;
};

// The animated camera: "AnimCamera.position", "rotation", "fov", "near_clip", "far_clip".
class KtAnimCameraTarget final : public KtAnimTarget {
public:
  explicit KtAnimCameraTarget(const KtAnimTargetSet* set = nullptr) : m_set(set) {}
  ~KtAnimCameraTarget() override { release(); }

  // Takes the five handles on the object (a missing one stays absent).
  [[nodiscard]] KtErrorCode rebuild(const KtAnimTargetSet* set, KtPropertyStore* store, const char* objectName);
  void apply(const KtAnimCurveOutput& output, uint32_t row) override;
  void release();
  bool hasHandles() const;

private:
  const KtAnimTargetSet* m_set;
  KtPropertyStore* m_store = nullptr;
  KtPropertyHandle m_handles[5];
};
