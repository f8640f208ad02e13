// One fully simulated car in one caller-supplied block: its chassis body in the physics
// world, controls, pedals and gearbox, engine, wheels and drivetrain, steering, ground
// contact and damage; the list of cars and the per-frame step as one job per car.
#pragma once

#include "base/core/kt_error.h"
#include "base/jobs/kt_worker_job.h"
#include "base/math/kt_matrix4.h"
#include "base/sync/kt_signal.h"
#include "physics/vehicle/kt_car_body_damage.h"
#include "physics/vehicle/kt_car_chassis.h"
#include "physics/vehicle/kt_car_collision.h"
#include "physics/vehicle/kt_car_drivetrain.h"
#include "physics/vehicle/kt_car_engine.h"
#include "physics/vehicle/kt_car_ground_contact.h"
#include "physics/vehicle/kt_car_random.h"
#include "physics/vehicle/kt_car_steering.h"
#include "physics/vehicle/kt_car_transmission.h"
#include "physics/vehicle/kt_car_wheel.h"
#include "physics/vehicle/kt_car_wheel_stages.h"
#include "physics/vehicle/kt_handling_damage_state.h"
#include "physics/vehicle/kt_handling_parameter_set.h"

#include <cstddef>
#include <cstdint>

class KtCarList;
class KtPhysicsGeometry;
struct KtPhysicsContact;
class KtPhysicsRigidBody;
class KtPhysicsWorld;
class KtWorkerSet;
struct KtSlipstreamCar;
struct KtCarDamageDescription;

// The events a step queues for the car's owner (four at most a step).
enum KtCarEvent : int32_t {
  kCarEventGearNoClutch = 0, kCarEventGearLowSpeed = 1, kCarEventRepaired = 2, kCarEventLanded = 3,
  kCarEventBoostStarted = 7, kCarEventBoostRecharged = 10
};

struct KtCarCreateDesc {
  const KtHandlingParameterSet* parameters = nullptr;
  KtPhysicsWorld* world = nullptr;
  KtMatrix4 transform;
  int32_t seed = 1;              // the car's own generator
  uint32_t surfaceOffset = 0;    // of the surface block registered with the material library
  const KtCarDamageDescription* damage = nullptr;  // optional: the body lattice and hull come from it
  const int32_t* groups = nullptr;  // the twelve collision groups (1 to 12 when null)
};

class alignas(128) KtCarSimulation {
public:
  static constexpr uint32_t kWheelCount = 4;
  static constexpr uint32_t kNoiseSize = 60;
  using OwnerListener = void (*)(void* owner, KtCarSimulation* car);

  // Builds the car in memory (its own size, 128-byte aligned) with its chassis body and lists
  // it. Null with 22 for a block that does not fit, 12 when the body cannot be made or the
  // list is full (each logged, nothing left behind).
  static KtCarSimulation* create(void* memory, size_t size, const KtCarCreateDesc& desc, KtCarList& list);
  // Unlists the car and destroys its body; the block stays the caller's.
  void destroy(KtCarList& list);

  // Slot values as Part of the controls: steering is stored negated, the clutch slot is
  // ignored under the automatic clutch.
  void setControl(uint32_t slot, float value);
  void setControlFlag(uint32_t slot, uint8_t value);
  float getControl(uint32_t slot) const;

  // Teleports the chassis; the ground samples are cleared.
  void setTransform(const KtMatrix4& matrix);
  // Controls, engine, wheels, ground contact and drivetrain back to rest; a full reset also
  // refills the noise tables, starts the engine at idle, rebuilds the dented body (event 2 for
  // each of the ten damage parts a reset repaired) and puts back the wheel radii and profiles.
  void reset(bool partial);
  float getOverSpeedRatio() const { return m_overSpeed; }

  void preStep();
  void step(float dt);
  void postStep(float dt);
  // Pre-step, the step when dt > 0, post-step.
  void run(float dt);
  void syncFromBody();

  // What the car does with a contact of one of its geometries (side 0 or 1 of the report).
  void handleContact(const KtPhysicsContact& contact, uint32_t side);
  using ContactListener = void (*)(KtCarSimulation* car, uintptr_t user, KtPhysicsGeometry* other,
                                   const KtVector4& point, const KtVector4& normal, float depth);
  static constexpr uint32_t kContactListeners = 11;
  // 12 (logged) when the 11 slots are taken.
  [[nodiscard]] KtErrorCode addContactListener(ContactListener listener, uintptr_t user);
  // The squared distance to the nearest other listed car, as the list saw it before the jobs.
  void setNearestCarSquared(float d) { m_nearestSquared = d; }
  void flushGeometryQueues() { m_collision.flush(m_body); }
  // Every geometry of the car, and those later rebuilds make, carries word as its user data:
  // what another car's contact handler learns of its owner.
  void setChassisUserData(uintptr_t word) { m_collision.setUserData(word); }
  // After the jobs: a wheel pressed past its working height by what it stands on adds a hard
  // contact between the chassis and that object, so the body takes the blow.
  void addBumpStops();
  // The contact the next bump stop would add for wheel i; false when the wheel adds none.
  bool bumpStop(uint32_t wheel, KtVector4& point, float& depth) const;
  const KtCarCollision& getCollision() const { return m_collision; }
  float getTimeSinceContact() const { return m_sinceContact; }
  // The handling-damage model's answer to the last contact (1: large enough to count).
  int32_t getLastImpact() const { return m_lastImpact; }
  float getGroundScale() const { return m_drivetrain.groundScale; }
  // Both mark the car: the next update adds or removes its collision geometries.
  void setFrozen(bool frozen) {
    m_frozen = frozen ? 1 : 0;
    m_dirty = 1;
  }
  void setEnabled(bool enabled) {
    m_requestedEnabled = enabled ? 1 : 0;
    m_dirty = 1;
  }
  // Before the jobs: a marked car whose activity changed gets or loses its geometries, and
  // one a reset made whole gets its whole hull.
  void applyActivity();
  bool isFrozen() const { return m_frozen != 0; }
  void setOwner(OwnerListener listener, void* owner);
  void notifyOwner();
  void selectAssistMode(int32_t mode) { m_transmission.modes.select(mode); }
  bool pushEvent(int32_t event) { return m_events.push(event); }

  const KtCarQueue4& getEvents() const { return m_events; }
  void clearEvents() { m_events.clear(); }
  const KtCarTransmission& getTransmission() const { return m_transmission; }
  const KtCarEngine& getEngine() const { return m_engine; }
  const KtCarWheel& getWheel(uint32_t i) const { return m_wheels[i % kWheelCount]; }
  const KtCarDrivetrain& getDrivetrain() const { return m_drivetrain; }
  const KtCarGroundContact& getGroundContact() const { return m_groundContact; }
  // What the handling damage reads of the wheel's place in the dented body.
  const KtHandlingDamageCar::Wheel& getWheelDamageView(uint32_t i) const { return m_damageCar.wheels[i % kWheelCount]; }
  KtCarBodyDamage& bodyDamage() { return m_bodyDamage; }
  const KtHandlingDamageState& getHandlingDamage() const { return m_damage; }
  KtHandlingDamageState& handlingDamage() { return m_damage; }
  const KtVector4& getLinearVelocity() const { return m_linearVelocity; }
  const KtMatrix4& getVisibleTransform() const { return m_visibleTransform; }
  float getNoise(uint32_t table, uint32_t i) const { return m_noise[table & 1][i % kNoiseSize]; }
  KtPhysicsRigidBody* getBody() const { return m_body; }
  // The drag factor the slipstream left for this step (1 no shelter).
  float getSlipstreamFactor() const { return m_slipstream; }
  void fillSlipstream(KtSlipstreamCar& out) const;
  void setSlipstreamFactor(float factor) { m_slipstream = factor; }
  uint32_t getStepCount() const { return m_steps; }
  const KtCarTyreState& getWheelVisual(uint32_t i) const { return m_tyres[i % kWheelCount]; }
  KtCarTyreState& tyre(uint32_t i) { return m_tyres[i % kWheelCount]; }
  const KtCarBoost& getBoost() const { return m_boost; }
  float getJumpMultiple() const { return m_jumpMultiple; }
  float getDownforce() const { return m_downforce; }
  float getSpeed() const { return m_speed; }
  const KtVector4& getAngularVelocity() const { return m_angularVelocity; }
  const KtMatrix4& getTransform() const { return m_transform; }
  const KtMatrix4& getVisualTilt() const { return m_visual.tilt; }
  // The chassis drawn with its tilt and offset.
  void getVisualTransform(KtMatrix4& out) const;
  const KtHandlingParameterSet& getHandlingParameters() const { return m_parameters; }
  // The damage description the car was made from, null when none.
  const KtCarDamageDescription* getDamageData() const { return m_damageData; }
  // The steering model's full lock, radians.
  float getMaxSteeringLock() const { return m_parameters.max_steering_lock; }
  const KtVector4& getWheelPosition(uint32_t i) const { return m_wheelPositions[i % kWheelCount]; }
  const KtVector4& getCentreOffset() const { return m_centreOffset; }
  // What the steering reads of the car's geometry and state.
  const KtCarSteeringInput& getSteeringInput() const { return m_steering; }
  // A hash of the state a step leaves, for determinism checks.
  uint64_t hashState(uint64_t hash) const;

private:
  KtCarSimulation() = default;
  void applyHandlingParameters();
  void fillNoise();
  // The wheels where the damage description puts them, moved so that the centre of mass sits
  // at the car's origin; the offset is kept for the hull and for drawing.
  void setupWheelGeometry(const KtCarDamageDescription& description);
  // The steering's track and wheelbase from the front pair: the wheels ahead of the wheels' mean z,
  // the right one right of their mean x, whichever way round the description lists the axles.
  void findAxleWheels();
  void resetTyres();
  // Each wheel's radius: its rim's when the tyre is burst, else its own.
  void chooseWheelRadii();
  // Each wheel's five profile samples from the body lattice (its radius without one), and the
  // hub's displacement and axle angle the handling damage reads.
  void rebuildWheelProfiles();
  // One bit for each of the ten damage parts (six components, four wheels) that is broken.
  uint32_t brokenParts() const;
  // With speedForTyres >= 0 the inertia is the tyres' speed-scaled one.
  KtCarBodyState bodyState(float speedForTyres = -1.0f) const;
  KtWheelFrames wheelFrames() const;
  float frontAxleSlipAngle() const;
  void overSpeedLimiter(float dt);
  void standstillBrake(float dt);
  void stagePedals(float dt);
  void stageGround(float dt, const KtCarBodyState& body, const KtWheelFrames& frames);
  void stepWheels(float dt, const KtCarBodyState& body, const KtWheelFrames& frames);
  void setUpBodyDamage(const KtCarDamageDescription& description);
  void stepBodyDamage(float dt);
  void stageChassis(float dt);
  void stageWheelsAfterTyres(float dt, const KtWheelFrames& frames);
  void stageSurfaceDrag(float dt, const KtWheelFrames& frames);
  void stageAfterForces(float dt);
  void rebuildGeometries();
  static void onContact(const KtPhysicsContact& contact, float stepLength, int32_t isNew, uintptr_t user);

  uint8_t m_ready = 0;
  OwnerListener m_ownerListener = nullptr;
  void* m_owner = nullptr;
  KtCarQueue4 m_events;
  float m_noise[2][kNoiseSize] = {};
  float m_speedHistory[10] = {};
  uint32_t m_speedIndex = 0;
  float m_runningTime = 0.0f;
  KtCarGroundContact m_groundContact;
  KtGroundContactCar m_groundCar;
  KtVector4 m_previousLinear, m_previousAngular;
  KtPhysicsWorld* m_world = nullptr;
  KtPhysicsRigidBody* m_body = nullptr;
  KtCarControl m_controls;
  KtHandlingParameterSet m_parameters{};
  KtVector4 m_wheelPositions[kWheelCount];
  float m_normalRadius[kWheelCount] = {};
  float m_burstRadius[kWheelCount] = {};  // the rim's
  float m_mass = 0.0f;
  KtVector4 m_linearVelocity, m_angularVelocity;
  KtMatrix4 m_transform;
  KtMatrix4 m_visibleTransform;
  KtVector4 m_visibleLinear, m_visibleAngular;
  float m_speed = 0.0f;
  KtCarEngine m_engine;
  KtCarEngineDrive m_engineDrive;
  KtCarTransmission m_transmission;
  KtCarWheel m_wheels[kWheelCount];
  KtCarDrivetrain m_drivetrain;
  KtCarSteeringInput m_steering;
  KtCarBodyDamage m_bodyDamage;
  KtHandlingDamageState m_damage;
  KtHandlingDamageCar m_damageCar;
  KtCarRandom m_random;
  uint8_t m_frozen = 0;
  uint32_t m_steps = 0;
  float m_slipstream = 1.0f;
  float m_overSpeed = 0.0f;
  KtCarBoost m_boost;
  float m_jumpMultiple = 1.0f;
  float m_downforce = 0.0f;
  float m_downforceMultiple = 1.0f;  // the damage state's two multipliers, taken before each step
  float m_previousEngineSpeed = 0.0f;
  float m_tyreLoad[kWheelCount] = {};
  KtCarTyreState m_tyres[kWheelCount];
  KtCarVisualBody m_visual;
  KtVector4 m_centreOffset;
  float m_nearestSquared = 200.0f;
  uint8_t m_requestedEnabled = 1, m_active = 1, m_dirty = 0;
  uint8_t m_hullAfterReset = 0;  // the body was rebuilt: the next update rebuilds the hull
  float m_sinceContact = 0.0f;
  int32_t m_lastImpact = 0;  // the handling-damage model's answer to the last contact
  struct Listener {
    ContactListener function;
    uintptr_t user;
  } m_listeners[kContactListeners] = {};
  KtCarCollision m_collision;
  const KtCarDamageDescription* m_damageData = nullptr;
};

// "CarJob": one car's step on a worker of the "handling" set, or inline without workers.
class KtCarJob final : public KtWorkerJob {
public:
  KtCarJob() : done(false, true) {}
  void execute(KtWorkerThreadTask* worker) override;
  static const char* name() { return "CarJob"; }

  KtCarSimulation* car = nullptr;
  float dt = 0.0f;
  KtSignal done;
};

// The listed cars: a new car goes to the front, a destroyed one's place takes the last.
class KtCarList {
public:
  static constexpr uint32_t kMaxCars = 32;
  static constexpr uint32_t kMaxJobs = 24;
  // Up to this many cars step on the calling thread: their jobs are smaller than a hand-off.
  static constexpr uint32_t kInlineCars = 4;
  KtCarList() = default;
  KtCarList(const KtCarList&) = delete;
  KtCarList& operator=(const KtCarList&) = delete;
  // Waits until no worker still touches a job.
  ~KtCarList();

  // 12 (logged) when the list is full.
  [[nodiscard]] KtErrorCode add(KtCarSimulation* car);
  void remove(KtCarSimulation* car);
  // The frame's update: the slipstream factors, then one job per car on the set (inline
  // without workers) for the first 24, the rest stepped on the calling thread after the jobs
  // were handed out; all done on return.
  void stepAll(float dt, KtWorkerSet* set);
  void syncFromBodies();
  void notifyOwners();

  uint32_t count() const { return m_count; }
  KtCarSimulation* get(uint32_t i) const { return i < m_count ? m_cars[i] : nullptr; }

private:
  KtCarSimulation* m_cars[kMaxCars] = {};
  uint32_t m_count = 0;
  KtCarJob m_jobs[kMaxJobs];
};
