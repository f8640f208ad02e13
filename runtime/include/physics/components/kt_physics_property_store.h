// Physics tuning shared by many assets: named shape, rigid-body and constraint templates read
// from property XML ("PPRP"), looked up by name by rigid-body models and applied to the
// world's creation descriptions.
#pragma once

#include "base/containers/kt_vector.h"
#include "base/core/kt_error.h"
#include "base/core/kt_object_type_info.h"
#include "base/math/kt_vector4.h"

#include <cstdint>

class KtIAllocPool;
class KtIXmlTreeNode;
class KtPhysicsPropertyStore;
struct KtPhysicsGeometryDesc;
struct KtPhysicsConstraintDesc;
struct KtPhysicsRigidBodyDesc;

class KtPhysicsProperty {
  KT_DECLARE_ROOT_TYPE()

public:
  KtPhysicsProperty() = default;
  virtual ~KtPhysicsProperty() = default;
  KtPhysicsProperty(const KtPhysicsProperty&) = delete;
  KtPhysicsProperty& operator=(const KtPhysicsProperty&) = delete;

  // Takes each attribute present; absent ones keep their defaults.
  virtual void read(const KtIXmlTreeNode& element, KtPhysicsPropertyStore& store) = 0;

  char name[32] = {};  // the "id" attribute, cut to 31 characters
};

class KtRigidBodyPropTemplate : public KtPhysicsProperty {
  KT_DECLARE_TYPE()

public:
  void read(const KtIXmlTreeNode& element, KtPhysicsPropertyStore& store) override;
  // The body description's tuning; its transform flag becomes 1 and its geometry count 0 (the
  // caller fills both).
  void apply(KtPhysicsRigidBodyDesc& desc, float scale) const;

  float sphericalise = 0.0f;
  float sphericalRadius = 1.0f;
  float sphericalMass = 1.0f;
  float maxAngVel[3] = {3.4028235e38f, 3.4028235e38f, 3.4028235e38f};
  float angDamping[3] = {};
  float forwardAirRes[3] = {};
  float backwardAirRes[3] = {};
  float linearStationary = 0.3f;
  float angularStationary = 0.3f;
  float wakeUpForce = 0.0f;
  float wakeUpTorque = 0.0f;
  float turnOffTime = 0.3f;
  float maxLinSpeed = 3.4028235e38f;
  float linDamping = 0.0f;
  float gravityScale = 1.0f;
  float ropeFriction = 0.0001f;
  float ropeTwistFriction = 0.0001f;
  uint8_t uprootOnlyIfNoGravity = 0;
  uint8_t defaultAlwaysAllowed = 0;
  float windResistance = 0.0f;
  float vehicleLinearScale = 1.0f;
  float vehicleAngularScale = 1.0f;
  float vehicleLinearMax = 3.4028235e38f;
  float vehicleAngularMax = 3.4028235e38f;
  float linAirRes = 0.0f;
  float angAirRes = 0.0f;
};

class KtShapePropTemplate : public KtPhysicsProperty {
  KT_DECLARE_TYPE()

public:
  void read(const KtIXmlTreeNode& element, KtPhysicsPropertyStore& store) override;
  // Mass or density with its flag, the material tag and, unless negative, the group.
  void apply(KtPhysicsGeometryDesc& desc) const;

  float massOrDensity = 3.4028235e38f;
  uint8_t isDensity = 0;
  int32_t collisionDetection = 1;
  int32_t collisionGroup = -1;
  float softMaxImpulse = 3.4028235e38f;
  uint32_t materialTag = 0;
  uint32_t coreMaterialTag = 0;
  uint8_t audioTransparent = 0;
  char material[10] = "NONE";
  char coreMaterial[10] = "NONE";
  KtRigidBodyPropTemplate* bodyOverride = nullptr;
};

class KtConstraintPropTemplate : public KtPhysicsProperty {
  KT_DECLARE_TYPE()

public:
  // Scales a limit unless it is infinite.
  static float scaled(float value, float scale);

  void read(const KtIXmlTreeNode& element, KtPhysicsPropertyStore& store) override;
  // Limits, springs and break impulses scaled (infinite stays infinite); the rotation and twist
  // settings and the hard rotational friction copied.
  void apply(KtPhysicsConstraintDesc& desc, float scale) const;

  KtVector4 linearLimitMin{0, 0, 0, 1};
  KtVector4 linearLimitMax{0, 0, 0, 1};
  KtVector4 linearSpringMin{0, 0, 0, 1};
  KtVector4 linearSpringMax{0, 0, 0, 1};
  float linearSpringK[3] = {};
  float linearSpringS[3] = {};
  uint8_t rotationType = 2;
  float rotationLimitAngle = 0.5236f;
  float rotationSpringAngle = 0.0f;
  float rotationSpringK = 0.0f;
  float rotationSpringS = 0.0f;
  float rotationTanSpringS = 0.0f;
  uint8_t twistType = 1;
  float twistLimitAngle = 0.0f;
  float twistSpringAngle = 0.0f;
  float twistSpringK = 0.0f;
  float twistSpringS = 0.0f;
  float breakLinearImpulse = 3.4028235e38f;
  float breakAngularImpulse = 3.4028235e38f;
  float softRotationalFriction = 0.0f;
  float hardRotationalFriction = 0.0f;
  float softImpulseFactor = 0.0f;
  int32_t breakIfAngExtentHit = 0;
  KtVector4 linearRotation;
  KtVector4 angularRotation0;
  KtVector4 angularRotation1;
  KtConstraintPropTemplate* uprootProps = nullptr;
  uint8_t dontCollideWithAny = 0;
  uint8_t dontCollideWithFixedObjects = 0;
  uint8_t specificPostCollision = 0;
  KtRigidBodyPropTemplate* bodyOverride = nullptr;
  int32_t bodyOverridePriority = -1;
};

class KtPhysicsPropertyStore {
public:
  explicit KtPhysicsPropertyStore(KtIAllocPool* allocator);
  virtual ~KtPhysicsPropertyStore();
  KtPhysicsPropertyStore(const KtPhysicsPropertyStore&) = delete;
  KtPhysicsPropertyStore& operator=(const KtPhysicsPropertyStore&) = delete;

  // Adds the templates of the root's children ("TEMPLATESHAPEPROPS", "TEMPLATECONSTRAINTPROPS",
  // "TEMPLATERIGIDBODYPROPS"; others skipped), then resolves their references. A template that
  // cannot be kept is dropped, a reference that cannot be recorded stays empty; either answers
  // 12 after the pass.
  [[nodiscard]] KtErrorCode load(const KtIXmlTreeNode& root);
  // The first template of that name in load order; null when none.
  KtPhysicsProperty* find(const char* name) const;
  // destination gets the template named name without its first character, when that template
  // is exactly of type, once the load resolves; empty names are ignored. 12 when full.
  [[nodiscard]] virtual KtErrorCode registerReference(const char* name, const KtObjectTypeInfo* type,
                                                      KtPhysicsProperty** destination);
  uint32_t getCount() const { return m_templates.count(); }
  KtPhysicsProperty* getTemplate(uint32_t index) const { return m_templates[index]; }

  // "+inf" and "-inf" the largest and smallest float, else atof.
  static float parseNumber(const char* text);

private:
  struct Pending {
    char name[32];
    const KtObjectTypeInfo* type;
    KtPhysicsProperty** destination;
  };

  KtIAllocPool* m_allocator;
  KtVector<KtPhysicsProperty*> m_templates;
  KtVector<Pending> m_pending;
  bool m_referenceLost = false;  // a reference could not be recorded during this load
};
