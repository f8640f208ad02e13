// A ragdoll made real in a physics world: read from its XML description, it owns one rigid
// body per part, one constraint per joint, and the records that name them, group them and
// map skeleton bones to them, until it is unloaded.
#pragma once

#include "base/containers/kt_vector.h"
#include "base/core/kt_error.h"
#include "base/math/kt_matrix4.h"
#include "base/math/kt_vector4.h"

#include <cstdint>

class KtIAllocPool;
class KtIXmlReader;
class KtPhysicsConstraint;
class KtPhysicsRigidBody;
class KtPhysicsWorld;
struct KtPhysicsRagDollJoint;

inline constexpr uint32_t kPhysicsRagDollNameSize = 16;  // 15 characters and the terminator

struct alignas(16) KtPhysicsRagDollPart {
  explicit KtPhysicsRagDollPart(KtIAllocPool* pool) : allocator(pool), childJoints(pool) {}
  KtIAllocPool* allocator;
  char name[kPhysicsRagDollNameSize] = {};
  KtPhysicsRigidBody* body = nullptr;
  KtMatrix4 localTransform;
  KtPhysicsRagDollJoint* parentJoint = nullptr;
  KtVector<KtPhysicsRagDollJoint*> childJoints;
};

struct KtPhysicsRagDollJoint {
  char name[kPhysicsRagDollNameSize] = {};
  KtPhysicsConstraint* constraint = nullptr;
  KtPhysicsRagDollPart* parent = nullptr;
  KtPhysicsRagDollPart* child = nullptr;
};

struct KtPhysicsRagDollGroup {
  explicit KtPhysicsRagDollGroup(KtIAllocPool* pool) : allocator(pool), parts(pool) {}
  KtIAllocPool* allocator;
  char name[kPhysicsRagDollNameSize] = {};
  uint32_t collisionGroup = 0;
  KtVector<KtPhysicsRagDollPart*> parts;  // an id beyond the parts leaves a null entry
};

struct KtPhysicsRagDollBoneMap {
  uint32_t boneId = 0;
  uint32_t bodyPartIndex = 0;
};

class KtPhysicsRagDoll {
public:
  // Empty and named "Unknown"; every record comes from allocator.
  KtPhysicsRagDoll(KtIAllocPool* allocator, KtPhysicsWorld* world, uint32_t userValue);
  virtual ~KtPhysicsRagDoll();
  KtPhysicsRagDoll(const KtPhysicsRagDoll&) = delete;
  KtPhysicsRagDoll& operator=(const KtPhysicsRagDoll&) = delete;

  // Reads a description from reader (before its document) and builds it, every world
  // transform moved by rootOffset. The first failure's code is answered; what was built
  // stays until unload.
  [[nodiscard]] virtual KtErrorCode load(KtIXmlReader& reader, const KtVector4& rootOffset);
  // Constraints first, then bodies (their geometries go with them), then the records.
  virtual KtErrorCode unload();

  // 14 when a part has no body; 0 with no parts.
  [[nodiscard]] KtErrorCode setSimulated(int32_t flag);
  [[nodiscard]] KtErrorCode setGeometriesFlag6(uint32_t flag);
  [[nodiscard]] KtErrorCode setRayQueryable(int32_t flag);
  KtPhysicsRagDollPart* getPart(uint32_t index) { return index < parts.count() ? parts[index] : nullptr; }
  KtPhysicsRagDollJoint* getJoint(uint32_t index) { return index < joints.count() ? joints[index] : nullptr; }
  uint32_t getPartCount() const { return parts.count(); }
  uint32_t getJointCount() const { return joints.count(); }
  uint32_t getGroupCount() const { return groups.count(); }
  KtPhysicsRagDollGroup* getGroup(uint32_t index) { return index < groups.count() ? groups[index] : nullptr; }
  uint32_t getBoneMapCount() const { return boneMaps.count(); }
  const KtPhysicsRagDollBoneMap* getBoneMap(uint32_t index) {
    return index < boneMaps.count() ? boneMaps[index] : nullptr;
  }
  const char* getName() const { return name; }

  KtIAllocPool* allocator;
  KtPhysicsWorld* world;
  uint32_t userValue;
  char name[kPhysicsRagDollNameSize] = "Unknown";
  KtPhysicsRagDollPart* rootPart = nullptr;
  KtVector<KtPhysicsRagDollPart*> parts;
  KtVector<KtPhysicsRagDollJoint*> joints;
  KtVector<KtPhysicsRagDollGroup*> groups;
  KtVector<KtPhysicsRagDollBoneMap*> boneMaps;

private:
  friend class KtPhysicsRagDollLoader;
};
