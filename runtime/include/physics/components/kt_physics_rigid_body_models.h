// Rigid-body models read from "PYRB" data: bodies with their geometries and the constraints
// between them, strings and blobs pointing into the data block, which must outlive them.
#pragma once

#include "base/containers/kt_vector.h"
#include "base/core/kt_error.h"
#include "base/math/kt_matrix4.h"
#include "base/math/kt_vector4.h"

#include <cstdint>

class KtIAllocPool;
class KtConstraintPropTemplate;
class KtPhysicsPropertyStore;
class KtRigidBodyPropTemplate;
class KtShapePropTemplate;

// Text inside the data block, not terminated; length 0 is none.
struct KtPhysicsText {
  const char* text = nullptr;
  uint32_t length = 0;
  bool equals(const char* other) const;
};

struct KtPhysicsShapeDesc {
  int32_t type = 0;
  uint32_t hasLocalTransform = 0;
  KtMatrix4 localTransform;
  uint32_t trigger = 0;
  float values[2] = {};  // kept, not used when the geometry is made
  uint32_t tag = 0;
  uint32_t group = 0;
  KtShapePropTemplate* shapeTemplate = nullptr;
  KtPhysicsText name;
  KtVector4 halfExtents;                 // box
  float params[2] = {};                  // sphere radius; capsule, cylinder, type 6: two floats
  const uint8_t* blob = nullptr;          // types 7 and 12, used in place
  uint32_t blobSize = 0;
  const KtVector4* vertices = nullptr;  // type 9
  const uint32_t* indices = nullptr;
  uint32_t vertexCount = 0;
  uint32_t indexCount = 0;
};

struct KtPhysicsBodyDesc {
  uint32_t hasTransform = 0;
  KtMatrix4 transform;
  KtPhysicsText name;
  KtPhysicsText attachment;
  KtRigidBodyPropTemplate* bodyTemplate = nullptr;
  uint32_t isFixed = 1;
  float value = 0.0f;
  uint32_t geometryCount = 0;
  KtPhysicsShapeDesc** geometries = nullptr;
};

struct KtPhysicsModelConstraintDesc {
  KtMatrix4 frame;
  KtPhysicsText name;
  KtPhysicsText secondName;
  KtConstraintPropTemplate* constraintTemplate = nullptr;
  int32_t bodyA = -1;
  int32_t bodyB = -1;  // -1: the world's static anchor
};

struct KtPhysicsModelDesc {
  KtPhysicsText name;
  uint32_t bodyCount = 0;
  KtPhysicsBodyDesc* bodies = nullptr;
  uint32_t constraintCount = 0;
  KtPhysicsModelConstraintDesc* constraints = nullptr;
};

class KtPhysicsRigidBodyModels {
public:
  static constexpr uint32_t kVersion = 0x00020000;

  explicit KtPhysicsRigidBodyModels(KtIAllocPool* allocator);
  ~KtPhysicsRigidBodyModels() { release(); }
  KtPhysicsRigidBodyModels(const KtPhysicsRigidBodyModels&) = delete;
  KtPhysicsRigidBodyModels& operator=(const KtPhysicsRigidBodyModels&) = delete;

  // Reads the models of a "PYRB" block; templates are looked up in store (may be null). 5
  // (logged) for another version, a count, length or padding past the block, a type-7 blob
  // whose size disagrees or a constraint body index outside the model; 2 for an unknown
  // geometry type; 12 when an allocation fails. Nothing is kept on failure.
  [[nodiscard]] KtErrorCode parse(const uint8_t* data, uint32_t size, const KtPhysicsPropertyStore* store);
  // Frees every model.
  void release();

  uint32_t getModelCount() const { return m_models.count(); }
  const KtPhysicsModelDesc& getModel(uint32_t index) const { return m_models[index]; }

private:
  KtIAllocPool* m_allocator;
  KtVector<KtPhysicsModelDesc> m_models;
};
