// "SimplePhysObj": a loose prop whose one box, sphere or capsule is described by properties
// instead of an asset; a simulated body its world object follows, scale included.
#pragma once

#include "base/math/kt_matrix4.h"
#include "base/math/kt_vector4.h"
#include "physics/components/kt_physics_body_record.h"
#include "physics/kt_physics_object.h"
#include "world/kt_component_init_context.h"
#include "world/kt_game_component.h"
#include "world/kt_net_synchronisable.h"
#include "world/kt_world_object_component.h"

#include <cstdint>

class KtPhysicsWorld;

class KtSimplePhysicsComponent : public KtGameComponent,
                                 public KtINetSynchronisable,
                                 public KtIPhysicsBodyStepListener,
                                 public KtITransformListener {
  KT_DECLARE_TYPE()

public:
  static constexpr uint32_t kCollisionGroup = 18;

  explicit KtSimplePhysicsComponent(KtPhysicsWorld* world) : m_world(world) {}
  ~KtSimplePhysicsComponent() override;

  void* getInterface(const KtObjectTypeInfo* type) override;
  // Reads "shape", "colour", "has_local_xform", "local_xform", "mass", "size", "radius" and
  // "length" (14 at the first one missing), then makes the body: 14 for another shape name or
  // a body the world refuses, 12 for a geometry it refuses.
  KtErrorCode initialise(KtComponentInitContext& ctx, KtComponentAssetResolver& assets) override;
  KtErrorCode destroy(KtGameObjectDefinitions& defs) override;
  // Hooks the body: from then on the world object follows it.
  KtErrorCode activate() override;
  // Takes the body out of the simulation.
  KtErrorCode deactivate() override;
  // The group "config": a change makes the body again where the object is.
  KtErrorCode publishProperties(KtPropertyStore& store, KtPropertyPath& path, uint32_t flags) override;

  // The rigid body's record, on this component's body.
  KtErrorCode serialise(KtBitStream& writer) override { return m_record.serialise(m_body, writer, name.text); }
  KtErrorCode deserialise(KtBitStream& reader) override { return m_record.deserialise(m_body, reader, name.text); }
  bool hasChanged() override { return m_record.hasChanged(m_body); }
  // After each step: the world object takes the body's transform with its scale put back.
  void onBodyStepped(KtPhysicsRigidBody* body) override;
  // The body takes the world matrix without its scale; a matrix with an axis of length 0 has
  // no such placement and is refused with 22 (logged), the body staying where it is.
  virtual KtErrorCode setTransform(const KtMatrix4& world);
  void onTransformChanged(const KtMatrix4& transform) override { (void)setTransform(transform); }
  // The config callback.
  void rebuild();

  KtPhysicsRigidBody* getBody() const { return m_body; }
  KtPhysicsGeometry* getGeometry() const { return m_geometry; }

  char shape[16] = {};
  uint32_t colour = 0xffffffffu;
  float mass = 0.0f;
  KtVector4 size;
  float radius = 0.0f;
  float length = 0.0f;
  uint8_t hasLocalTransform = 0;
  KtMatrix4 localTransform;

private:
  [[nodiscard]] KtErrorCode createBody();
  void destroyBody();

  KtPhysicsWorld* m_world;
  KtPhysicsGeometry* m_geometry = nullptr;
  KtPhysicsRigidBody* m_body = nullptr;
  KtPhysicsBodyRecord m_record;
  KtWorldObjectId m_spawnId;
  KtMatrix4 m_scale;  // the object's axis lengths on the diagonal
};

class KtSimplePhysicsComponentFactory : public KtGameComponentFactory {
public:
  explicit KtSimplePhysicsComponentFactory(KtPhysicsWorld* world)
      : KtGameComponentFactory(KtSimplePhysicsComponent::s_typeInfo), m_world(world) {}
  KtGameComponent* createComponent() override;

private:
  KtPhysicsWorld* m_world;
};
