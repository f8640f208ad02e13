// A car's mechanical damage: the component boxes that impacts test against and the damage
// model that tunes them.
#pragma once

#include "base/math/kt_matrix4.h"
#include "base/math/kt_vector4.h"
#include "physics/vehicle/kt_car_random.h"
#include "physics/vehicle/kt_handling_damage_model.h"

#include <cstdint>

class KtIAllocPool;
class KtIXmlTreeNode;

// A damageable volume of the car, in the car's frame.
struct KtDamageComponentBox {
  KtVector4 centre = {0.0f, 0.0f, 0.0f, 1.0f};
  KtVector4 size = {0.0f, 0.0f, 0.0f, 0.0f};
  uint8_t placed = 0;
};

// What the damage state reads of its car each step; the car record keeps it current.
struct KtHandlingDamageCar {
  float mass = 0.0f;
  KtMatrix4 bodyTransform;          // car to world
  float angularSpeedSquared = 0.0f;
  uint8_t turboFitted = 0;          // the handling parameters' turbo_fitted
  uint8_t readyFlags[3] = {1, 1, 1};
  int32_t gear = 0;
  float overRev = 0.0f;             // how far the engine runs past its limit
  uint8_t bodySecondState = 0;      // the body damage model's second state byte
  KtVector4 bodySecondStateOffset;  // the wheel offset kept for that state
  float bodySecondStateScale = 1.0f;
  struct Wheel {
    float suspensionForce = 0.0f;
    float brakeForce = 0.0f;
    float deformationAngle = 0.0f;
    KtVector4 displacement;
    uint8_t detached = 0;
  } wheels[4];

  bool isReady() const { return readyFlags[0] != 0 && readyFlags[1] != 0 && readyFlags[2] != 0; }
};

// The handling penalties the damage comes to; the car copies them before each step.
struct KtHandlingDamageOutputs {
  float temperatureFactor = 0.0f;
  float powerFactor = 1.0f;
  float driveShaftFactor = 1.0f;
  float steeringWobbleScale = 0.0f;
  float lockFactor[2] = {1.0f, 1.0f};  // wheels 2 and 3
  float engineCutoutScale = 0.0f;
  float fixedFactor = 1.0f;
  float gearboxEffect = 0.0f;
  uint8_t upsideDownCopy = 0;
  float downforceFactor[2] = {1.0f, 1.0f};  // the car's downforce scales with both; 1 intact
  struct Wheel {
    float springFactor = 1.0f;
    float rotationalResistance = 0.0f;
    float wobbleAngle = 0.0f;
    float misalignAngle = 0.0f;
    float brakeFactor = 1.0f;
    uint8_t fullyDamaged = 0;
  } wheels[4];
};

// Damage levels 0 (intact) to 1 of the six components and, per wheel, of the wheel, its
// suspension and its brake; impacts and running wear raise them and the outputs follow.
class KtHandlingDamageState {
public:
  enum Component : uint32_t { kDriveShaft, kTurbo, kRadiator, kEngine, kExhaust, kGearbox, kComponentCount };
  // Box slots: the four wheels, then the components that "HANDLINGDAMAGE" places.
  enum Box : uint32_t { kGearboxBox = 4, kDriveShaftBox, kTurboBox, kRadiatorBox, kExhaustBox, kBoxCount };
  enum Impact : int32_t { kCollision = 0, kLanding = 1 };
  static constexpr uint32_t kPersistentCount = 24;
  static constexpr int32_t kNoEvent = 7;
  static constexpr uint32_t kModelFileNameSize = 32;
  static constexpr const char* kStandardModel = "cars/standard.hdm";
  using EventCallback = void (*)(void* context, int32_t type, int32_t argument, int32_t count);

  KtHandlingDamageState();

  // Places the components from the damage document's "HANDLINGDAMAGE" element and loads the
  // car's own model "cars/<name>.hdm", or "cars/standard.hdm" when it names none or its own
  // file cannot be read. Without a loader nothing is loaded and the model stays cleared.
  void loadModel(const KtHandlingDamageFileLoader& loader, KtIAllocPool* pool, const KtIXmlTreeNode* damageRoot,
                 const KtVector4& carOffset);

  // Restores the persistent levels (or zero), draws the per-car misalignments and lock
  // scales, and recomputes the outputs.
  void reset();
  void setPersistentDamage(float* levels) { m_persistent = levels; }
  void setWheelBox(uint32_t wheel, const KtVector4& centre, const KtVector4& size);
  void attach(const KtHandlingDamageCar* car) { m_car = car; }
  void setEventCallback(EventCallback callback, void* context);
  void setDisabled(bool disabled) { m_disabled = disabled ? 1 : 0; }
  void setDamageMultiplier(uint32_t which, float value);
  // One of the two downforce multipliers (1 undamaged, back to 1 on a reset).
  void setDownforceFactor(uint32_t which, float value);

  // 1 when the impulse was large enough to be considered.
  int32_t applyImpact(const KtVector4& worldPoint, const KtVector4& direction, float impulse, int32_t kind);
  void step(float dt);
  void setComponentDamage(uint32_t index, float value);
  void raiseEvent(int32_t type, int32_t argument);

  float getComponentDamage(uint32_t index) const { return index < kComponentCount ? m_component[index] : 0.0f; }
  float getWheelDamage(uint32_t wheel) const { return m_wheel[wheel & 3]; }
  float getSuspensionDamage(uint32_t wheel) const { return m_suspension[wheel & 3]; }
  float getBrakeDamage(uint32_t wheel) const { return m_brake[wheel & 3]; }
  float getMisalignAngle(uint32_t wheel) const { return m_misalign[wheel & 3]; }
  float getLockScale(uint32_t i) const { return m_lockScale[i & 1]; }
  float getGearChangeWindow() const { return m_gearChangeWindow; }
  float getWheelEffect(uint32_t wheel) const;
  const KtHandlingDamageOutputs& getOutputs() const { return m_outputs; }
  bool hasPendingEvent() const { return m_pendingEvent != kNoEvent; }
  int32_t getPendingEvent() const { return m_pendingEvent; }
  void clearPendingEvent() { m_pendingEvent = kNoEvent; }
  bool isUpsideDown() const { return m_upsideDown != 0; }
  KtCarRandom& random() { return m_random; }

  KtHandlingDamageModel& model() { return m_model; }
  const KtHandlingDamageModel& getModel() const { return m_model; }
  const KtDamageComponentBox& getBox(uint32_t index) const { return m_boxes[index < kBoxCount ? index : 0]; }
  const char* getModelFileName() const { return m_modelFileName; }

private:
  void recomputeOutputs();
  float wheelRamp(float x) const;
  float impactCloseness(const KtDamageComponentBox& box, const KtVector4& p) const;
  void damageBox(uint32_t box, float& target, KtDamageStrength& strength, float severity, const KtVector4& p);

  // The first 24 floats are the levels a reset restores.
  float m_component[kComponentCount] = {};
  float m_wheel[4] = {};
  float m_suspension[4] = {};
  float m_brake[4] = {};
  float m_lockScale[2] = {1.0f, 1.0f};
  float m_misalign[4] = {};
  KtDamageComponentBox m_boxes[kBoxCount];
  float* m_persistent = nullptr;
  const KtHandlingDamageCar* m_car = nullptr;
  void* m_eventContext = nullptr;
  EventCallback m_eventCallback = nullptr;
  KtHandlingDamageModel m_model{};
  char m_modelFileName[kModelFileNameSize] = {};
  KtHandlingDamageOutputs m_outputs;
  int32_t m_lastGear = -1;
  float m_gearChangeWindow = 0.0f;
  float m_multiplier[3] = {1.0f, 1.0f, 1.0f};
  float m_downforce[2] = {1.0f, 1.0f};
  uint8_t m_upsideDown = 0;
  uint8_t m_eventsEnabled = 1;
  int32_t m_pendingEvent = kNoEvent;
  uint8_t m_eventArgument = 0;
  uint8_t m_wheelEventsAllowed = 1;
  uint8_t m_disabled = 0;
  // its own generator, so parallel car jobs do not share one
  KtCarRandom m_random;
};
