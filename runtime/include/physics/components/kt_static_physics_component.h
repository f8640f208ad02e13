// "StaticPhysics": one box, sphere or capsule on a fixed object that follows its world object;
// a solid blocker, or with "isTriggerZone" a zone whose overlaps callers read.
#pragma once

#include "base/containers/kt_vector.h"
#include "base/math/kt_matrix4.h"
#include "base/math/kt_vector4.h"
#include "world/kt_component_init_context.h"
#include "world/kt_game_component.h"
#include "world/kt_world_object_component.h"

#include <cstdint>

class KtPhysicsDebugView;
class KtPhysicsFixedObject;
class KtPhysicsGeometry;
class KtPhysicsWorld;
struct KtPhysicsGeometryDesc;

class KtStaticPhysicsComponent : public KtGameComponent, public KtITransformListener {
  KT_DECLARE_TYPE()

public:
  static constexpr uint32_t kSolidGroup = 18;
  static constexpr uint32_t kTriggerGroup = 19;
  // getOverlappingGeometries flags.
  static constexpr uint32_t kExactTest = 1;
  static constexpr uint32_t kNoMeshes = 2;
  static constexpr uint32_t kSimulatedBodies = 4;
  static constexpr uint32_t kFixedObjects = 8;

  // Zones drawn while something overlaps one of their trigger's zones: opaque red.
  static constexpr uint32_t kOccupiedColour = 0xff0000ffu;

  explicit KtStaticPhysicsComponent(KtPhysicsWorld* world, KtPhysicsDebugView* debugView = nullptr)
      : m_world(world), m_debugView(debugView) {}
  ~KtStaticPhysicsComponent() override;

  void* getInterface(const KtObjectTypeInfo* type) override;
  // Reads the eight properties (87 for the last missing one, nothing made), then the shape.
  KtErrorCode initialise(KtComponentInitContext& ctx, KtComponentAssetResolver& assets) override;
  KtErrorCode destroy(KtGameObjectDefinitions& defs) override;
  // The group "config": a change rebuilds the shape in place of the old one.
  KtErrorCode publishProperties(KtPropertyStore& store, KtPropertyPath& path, uint32_t flags) override;
  void onTransformChanged(const KtMatrix4& transform) override { setTransform(transform); }
  virtual void setTransform(const KtMatrix4& transform);
  // Moves the body to transform on its own, its world object staying where it is (a body that
  // follows an animation); nothing without a shape.
  virtual void moveTo(const KtMatrix4& transform);

  // shape (terminated): "box" (half extents size x 0.5), "sphere" (radius) or "capsule" (radius,
  // half length length x 0.5); null with known false for another name, with known true when
  // the world refuses the geometry.
  static KtPhysicsGeometry* createNamedGeometry(KtPhysicsWorld& world, KtPhysicsGeometryDesc& desc, const char* shape,
                                                const KtVector4& size, float radius, float length, bool& known);
  // 22 for a name other than "box", "sphere" or "capsule", 12 when the geometry pool is
  // empty, 14 when the fixed object cannot be made; nothing is left in the world then.
  [[nodiscard]] KtErrorCode createShape();
  // Appends what overlaps the zone as of the last broadphase phase (the vector is not
  // cleared); 22 for a solid shape, the vector's code when it cannot grow.
  [[nodiscard]] KtErrorCode getOverlappingGeometries(KtVector<KtPhysicsGeometry*>& out, uint32_t flags);
  // The shape where it is now, through the physics debug view when it is switched on: in its
  // colour, or kOccupiedColour when overlapping. Nothing without a view or a shape.
  void debugDraw(bool overlapping) const;
  // The config callback: rebuilds the shape and places it where the object is.
  void rebuild();

  KtPhysicsGeometry* getGeometry() const { return m_geometry; }
  KtPhysicsFixedObject* getFixedObject() const { return m_fixedObject; }
  const KtWorldObjectId& getSpawnId() const { return m_spawnId; }

  char shape[16] = {};
  uint32_t colour = 0xffffffffu;
  KtVector4 size;
  float radius = 0.0f;
  float length = 0.0f;
  uint8_t hasLocalTransform = 1;
  KtMatrix4 localTransform;
  uint8_t isTriggerZone = 0;

private:
  void destroyShape();

  KtPhysicsGeometry* m_geometry = nullptr;
  KtPhysicsFixedObject* m_fixedObject = nullptr;
  KtPhysicsWorld* m_world;
  KtPhysicsDebugView* m_debugView;
  KtWorldObjectId m_spawnId;
};

// Makes the components for the physics module's world.
class KtStaticPhysicsComponentFactory : public KtGameComponentFactory {
public:
  explicit KtStaticPhysicsComponentFactory(KtPhysicsWorld* world)
      : KtGameComponentFactory(KtStaticPhysicsComponent::s_typeInfo), m_world(world) {}
  KtGameComponent* createComponent() override;

  KtPhysicsDebugView* debugView = nullptr;  // where zones are drawn; may stay null

private:
  KtPhysicsWorld* m_world;
};
