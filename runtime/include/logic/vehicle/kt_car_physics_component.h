// "CarPhysics": a fully simulated car on a world object. The car is made from a mechanics and
// a damage asset when the object activates; the object follows it after every car step, moving
// the object teleports the car, the object's "reset" event resets it, scripts drive it and its
// state travels as a network record.
#pragma once

#include "base/math/kt_matrix4.h"
#include "world/kt_component_init_context.h"
#include "world/kt_game_component.h"
#include "world/kt_net_synchronisable.h"
#include "world/kt_world_object_component.h"

#include <cstdint>

class KtCarSimulation;
class KtIPoseContainer;
class KtEventComponent;
class KtWorldObjectNode;
class KtPhysicsVehicleDamageAsset;
class KtPhysicsVehicleMechanicsAsset;
class KtPhysicsVehicleModule;
struct KtBitStream;
struct lua_State;

// One car's network record as read from a peer.
struct KtCarNetRecord {
  KtMatrix4 transform;
  KtVector4 angular, linear;
  float throttle = 0.0f, brake = 0.0f, steering = 0.0f;
  uint8_t handbrake = 0;
};

class KtCarPhysicsComponent : public KtGameComponent, public KtINetSynchronisable, public KtITransformListener {
  KT_DECLARE_TYPE()

public:
  static constexpr const char* kClassName = "CarPhysics";
  static constexpr float kRpmPerRadian = 9.549296f;

  explicit KtCarPhysicsComponent(KtPhysicsVehicleModule* module) : m_module(module) {}
  ~KtCarPhysicsComponent() override;

  void* getInterface(const KtObjectTypeInfo* type) override;
  // 2 without an event component on the object or for an asset missing or of another type,
  // 87 when "mechanicsAsset" or "damageAsset" is absent.
  [[nodiscard]] KtErrorCode initialise(KtComponentInitContext& ctx, KtComponentAssetResolver& assets) override;
  [[nodiscard]] KtErrorCode destroy(KtGameObjectDefinitions& defs) override;
  // Makes the car (12 when its block is not allocated) and listens for "reset".
  [[nodiscard]] KtErrorCode activate() override;
  [[nodiscard]] KtErrorCode deactivate() override;

  // The record: chassis position (three floats), orientation (the 32-bit word every network
  // rotation takes), angular and linear velocity, throttle, brake, steering (quantised) and the
  // handbrake bit; 5 when a write does not fit.
  KtErrorCode serialise(KtBitStream& writer) override;
  // 5 for a short record or a value that is not finite; the car is left untouched then.
  KtErrorCode deserialise(KtBitStream& reader) override;
  // The record's reading alone: 5 (logged) for a short one or a value that is not finite.
  [[nodiscard]] static KtErrorCode readRecord(KtBitStream& reader, KtCarNetRecord& out);
  // Teleports the car to the record and takes its velocities and controls.
  static void applyRecord(KtCarSimulation& car, const KtCarNetRecord& record);
  bool hasChanged() override { return m_car != nullptr; }
  void onTransformChanged(const KtMatrix4& transform) override { setTransform(transform); }
  // Keeps the matrix as the teleport transform and teleports the car there.
  virtual void setTransform(const KtMatrix4& transform);
  // After each car step: the object takes the car's drawn transform; its listeners hear it.
  void onCarStepped(KtCarSimulation* car);
  // Also the "reset" event and the script method; a peer without authority does nothing.
  void reset();

  // The script's controls; ignored on a peer without authority.
  void setThrottle(float x);
  void setBrake(float x);
  void setSteering(float x);
  void setHandbrake(float x);
  float getRpm() const;
  float getMinRpm() const;
  float getMaxRpm() const;
  // Speed in metres per second and the gear (0 neutral, 10 reverse), for scripts that report.
  float getSpeed() const;
  float getGear() const;
  // Without a network component the object is its own authority.
  void setAuthoritative(bool authoritative) { m_authoritative = authoritative ? 1 : 0; }
  bool isAuthoritative() const { return m_authoritative != 0; }

  KtCarSimulation* getCar() const { return m_car; }
  // The local matrix of wheel i: steered about up, spun about the axle (not for the caliper,
  // which only steers), at the wheel's place in the car.
  KtMatrix4 getWheelPose(uint32_t wheel, bool spins = true) const;
  // Poses the bones "wheel_", "tyre_", "disc_" and "hub_caliper_" + "bl", "br", "fl", "fr" of
  // the object's pose (a bone that is not there is skipped).
  void poseWheels();

  // Opens "CarPhysics" with its methods (raises on memory errors: run protected).
  static void registerScriptMethods(lua_State* state);

private:
  static void carStepped(void* owner, KtCarSimulation* car);
  KtErrorCode onResetEvent(uint32_t eventId, KtWorldObjectNode* sender);
  void settle();

  KtPhysicsVehicleModule* m_module;
  KtEventComponent* m_events = nullptr;
  KtIPoseContainer* m_pose = nullptr;  // the object's skeleton, optional
  KtCarSimulation* m_car = nullptr;
  void* m_block = nullptr;
  KtPhysicsVehicleMechanicsAsset* m_mechanics = nullptr;
  KtPhysicsVehicleDamageAsset* m_damage = nullptr;
  KtMatrix4 m_lastTransform;
  KtMatrix4 m_teleport;
  uint8_t m_authoritative = 1;
  uint8_t m_listening = 0;
};

class KtCarPhysicsComponentFactory : public KtGameComponentFactory {
public:
  explicit KtCarPhysicsComponentFactory(KtPhysicsVehicleModule* module)
      : KtGameComponentFactory(KtCarPhysicsComponent::s_typeInfo), m_module(module) {}
  KtGameComponent* createComponent() override;

private:
  KtPhysicsVehicleModule* m_module;
};
