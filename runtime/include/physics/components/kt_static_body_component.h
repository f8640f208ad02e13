// "StaticBody": the collision of a rigid-body asset as one fixed object that follows its
// world object, placed at the object's transform times the model body's own.
#pragma once

#include "base/math/kt_matrix4.h"
#include "world/kt_component_init_context.h"
#include "world/kt_game_component.h"
#include "world/kt_world_object_component.h"

#include <cstdint>

class KtPhysicsFixedObject;
class KtPhysicsWorld;

class KtStaticBodyComponent : public KtGameComponent, public KtITransformListener {
  KT_DECLARE_TYPE()

public:
  explicit KtStaticBodyComponent(KtPhysicsWorld* world) : m_world(world) {}
  ~KtStaticBodyComponent() override;

  void* getInterface(const KtObjectTypeInfo* type) override;
  // 87 without "guid", 2 when it names no rigid-body asset, 12 for an asset without models,
  // 22 for a model of other than one body; 87 without "colGroup" (groups 0, body kept).
  KtErrorCode initialise(KtComponentInitContext& ctx, KtComponentAssetResolver& assets) override;
  KtErrorCode destroy(KtGameObjectDefinitions& defs) override;
  void onTransformChanged(const KtMatrix4& transform) override { setTransform(transform); }
  // The fixed object goes to transform x rest transform.
  virtual void setTransform(const KtMatrix4& transform);
  // Every geometry's tag; nothing before initialise.
  void setGeometryTags(uint32_t value);

  KtPhysicsFixedObject* getFixedObject() const { return m_fixedObject; }
  const KtMatrix4& getRestTransform() const { return m_rest; }

private:
  KtPhysicsWorld* m_world;
  KtMatrix4 m_rest;
  KtPhysicsFixedObject* m_fixedObject = nullptr;
  KtWorldObjectId m_spawnId;
};

class KtStaticBodyComponentFactory : public KtGameComponentFactory {
public:
  explicit KtStaticBodyComponentFactory(KtPhysicsWorld* world)
      : KtGameComponentFactory(KtStaticBodyComponent::s_typeInfo), m_world(world) {}
  KtGameComponent* createComponent() override;

private:
  KtPhysicsWorld* m_world;
};
