// "VehicleModule": connects the car simulation to the engine. It sets the world's collision
// filter for cars, registers the car physics component and the two vehicle asset types
// ("CTF~" handling, "ND2~" damage), and steps every car from the physics module's callbacks.
#pragma once

#include "base/containers/kt_delegate.h"
#include "base/module/kt_module.h"
#include "physics/vehicle/kt_car_damage_description.h"
#include "physics/vehicle/kt_car_simulation.h"
#include "physics/vehicle/kt_handling_parameter_set.h"
#include "storage/asset/kt_dst_asset.h"
#include "storage/asset/kt_dst_asset_factory.h"

#include <cstdint>

class KtApplicationModule;
class KtCarPhysicsComponent;
class KtDSTAssetTypeRegistry;
class KtGameComponentFactory;
class KtGameObjectBuilderModule;
class KtGameObjectDefinitions;
class KtPhysicsSystemModule;
class KtPhysicsWorld;
class KtScriptContext;
class KtWorkerSet;
class KtWorldObjectControlModule;
struct lua_State;

// "CTF~": handling parameters read from the asset's block.
class KtPhysicsVehicleMechanicsAsset : public KtDSTAsset {
  KT_DECLARE_TYPE()

public:
  const KtHandlingParameterSet& getParameters() const { return m_parameters; }
  KtHandlingParameterSet& parameters() { return m_parameters; }

private:
  KtHandlingParameterSet m_parameters{};
};

// "ND2~": the damage description read from the asset's XML block.
class KtPhysicsVehicleDamageAsset : public KtDSTAsset {
  KT_DECLARE_TYPE()

public:
  const KtCarDamageDescription& getDescription() const { return m_description; }
  KtCarDamageDescription& description() { return m_description; }

private:
  KtCarDamageDescription m_description;
};

class KtPhysicsVehicleAssetFactory : public KtDSTAssetFactory {
public:
  enum Kind { kMechanics, kDamage };
  KtPhysicsVehicleAssetFactory(KtIAllocPool* allocator, Kind kind) : KtDSTAssetFactory(allocator, allocator), m_kind(kind) {}
  // Null (logged) for a block that does not read.
  KtDSTAsset* createAsset(const KtDSTDataBuffer* data, const KtDSTDataBuffer* info, const KtAssetGuid* guid,
                          uint32_t* sectionSlot) override;
  void unplugAsset(KtDSTAsset*, const KtAssetGuid*) override {}
  void destroyAsset(KtDSTAsset* asset, const KtAssetGuid* guid) override;

private:
  Kind m_kind;
};

// What initialise takes from the engine; tests fill it themselves.
struct KtPhysicsVehicleSetup {
  KtIAllocPool* pool = nullptr;                  // "VYR_PHYSICS" of "UPDATE"
  KtPhysicsSystemModule* physics = nullptr;
  KtGameObjectDefinitions* definitions = nullptr;
  KtWorkerSet* workers = nullptr;                // "handling"; null steps the cars inline
  KtDSTAssetTypeRegistry* registry = nullptr;    // null: no asset types
  KtScriptContext* script = nullptr;             // null: no "CarPhysics" for scripts
};

class KtPhysicsVehicleModule : public KtModule {
  KT_DECLARE_TYPE()

public:
  static constexpr uint32_t kGroupCount = 12;

  KtPhysicsVehicleModule() = default;
  ~KtPhysicsVehicleModule() override;

  // "Application", "GameObjectBuilder", "WorldObjectControl", "ScriptSystem", "PhysicsSystem":
  // 22 (logged) at the first one missing or of another class.
  [[nodiscard]] KtErrorCode resolveModules(KtModuleSystem* system) override;
  // 14 without the pool or the component definitions.
  [[nodiscard]] KtErrorCode initialise() override;
  [[nodiscard]] KtErrorCode initialiseWith(const KtPhysicsVehicleSetup& setup);
  [[nodiscard]] KtErrorCode updateStep(const KtFrameTime&) override { return 0; }
  [[nodiscard]] KtErrorCode update(const KtFrameTime& time) override { return updateStep(time); }
  [[nodiscard]] KtErrorCode synchronise() override { return 0; }
  // Removes the three step callbacks (the first failure is returned), then the asset types.
  [[nodiscard]] KtErrorCode shutdown() override;

  // The filter of cars, karts, static shapes and zones, applied in a fixed order.
  static void setCollisionFilter(KtPhysicsWorld& world);
  // 1, 2, ..., 12: the groups car creation takes.
  static void getCollisionGroupTable(int32_t* out);

  KtCarList& getCars() { return m_cars; }
  KtPhysicsWorld* getWorld() const { return m_world; }
  KtIAllocPool* getAllocator() const { return m_pool; }
  uint32_t getSurfaceOffset() const { return m_surfaceOffset; }
  KtScriptContext* getScriptContext() const { return m_script; }
  KtCarPhysicsComponent* getEditorCar() const { return m_editorCar; }
  void setEditorCar(KtCarPhysicsComponent* car) { m_editorCar = car; }

  // The step callbacks: every car before the world step, their chassis state after its first
  // phase, their owners after it.
  void preStep(float dt);
  void midStep(float dt);
  void postStep(float dt);

  // "VehicleModule" with setMechEditorCar, and "CarPhysics" with its methods.
  static void registerScriptClasses(lua_State* state);

private:
  void release();

  KtPhysicsWorld* m_world = nullptr;
  KtIAllocPool* m_pool = nullptr;
  KtApplicationModule* m_application = nullptr;
  KtGameObjectBuilderModule* m_builder = nullptr;
  KtWorldObjectControlModule* m_worldObjectControl = nullptr;
  KtModule* m_scriptSystem = nullptr;
  KtPhysicsSystemModule* m_physics = nullptr;
  KtWorkerSet* m_workers = nullptr;
  KtCarPhysicsComponent* m_editorCar = nullptr;
  KtGameObjectDefinitions* m_definitions = nullptr;
  KtGameComponentFactory* m_componentFactory = nullptr;
  KtGameComponentFactory* m_eventFactory = nullptr;
  KtDSTAssetTypeRegistry* m_registry = nullptr;
  KtPhysicsVehicleAssetFactory* m_assetFactories[2] = {};
  KtScriptContext* m_script = nullptr;
  uint32_t m_surfaceOffset = 0;
  uint8_t m_callbacks = 0;
  KtCarList m_cars;
};
