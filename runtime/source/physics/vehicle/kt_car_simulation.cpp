// The car record's life, its step and the list that steps every car once a frame.
#include "physics/vehicle/kt_car_simulation.h"

#include "base/core/kt_log.h"
#include "base/jobs/kt_worker_set.h"
#include "physics/collision/kt_physics_math.h"
#include "physics/kt_physics_contact.h"
#include "physics/kt_physics_object.h"
#include "physics/kt_physics_world.h"
#include "physics/collision/kt_collision_geometry.h"
#include "physics/solver/kt_physics_sim_body.h"
#include "physics/vehicle/kt_car_damage_description.h"
#include "physics/vehicle/kt_car_slipstream.h"
#include "physics/vehicle/kt_surface_mechanics.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

using namespace KtPhysicsMath;

namespace {
// The body's box and its mass properties from the handling parameters.
// Without a damage description the chassis is one box; with one, its hull pieces follow.
KtPhysicsRigidBody* createChassisBody(KtPhysicsWorld& world, const KtHandlingParameterSet& p, const KtMatrix4& pose,
                                      bool withBox) {
  KtPhysicsGeometryDesc g;
  g.typeParams.vec[0] = {0.7f, 0.1f, 1.2f, 1.0f};  // above the tyres: the wheels carry the car
  g.rayQueryable = 0;  // the car's own wheel rays must not find it
  KtPhysicsRigidBodyDesc d;
  // With a damage description the body starts without geometry; create attaches the hull pieces
  // afterwards.
  if (withBox) {
    d.geometries[0] = world.createBoxGeometry(g, nullptr);
    if (d.geometries[0] == nullptr) return nullptr;
    d.geometryCount = 1;
  }
  // Mass and inertia are divided by later, so a missing or negative value becomes 1 instead of
  // reaching the solver. bodyState and applyHandlingParameters use the same fallback.
  d.mass = p.mass > 0.0f ? p.mass : 1.0f;
  d.inertia.col[0].x = p.inertia_x > 0.0f ? p.inertia_x : 1.0f;
  d.inertia.col[1].y = p.inertia_y > 0.0f ? p.inertia_y : 1.0f;
  d.inertia.col[2].z = p.inertia_z > 0.0f ? p.inertia_z : 1.0f;
  d.hasMassProperties = 1;
  d.transform = pose;
  d.hasTransform = 1;
  d.startSimulated = 1;
  d.gravityScale = 0.0f;  // the car step applies gravity itself, with its drag and downforce
  KtPhysicsRigidBody* body = world.createRigidBody(d);
  // Without a body nobody owns the box, so it has to be destroyed here.
  if (body == nullptr && d.geometries[0] != nullptr) world.destroyObject(d.geometries[0]);
  return body;
}

// Mixes the float's bit pattern in byte by byte, lowest first. Shifts rather than memory order
// pick the bytes, so byte order does not matter; 0.0 and -0.0 give different hashes although they
// compare equal.
uint64_t mix(uint64_t hash, float value) {
  uint32_t bits;
  memcpy(&bits, &value, 4);
  for (int i = 0; i < 4; ++i) hash = (hash ^ ((bits >> (8 * i)) & 0xffu)) * 1099511628211ull;
  return hash;
}
} // namespace

// Builds the car in the caller's block and lists it as the last act, so the list does not see a
// half-built car. On failure it returns null, and the block remains the caller's.
KtCarSimulation* KtCarSimulation::create(void* memory, size_t size, const KtCarCreateDesc& desc, KtCarList& list) {
  if (memory == nullptr || size < sizeof(KtCarSimulation) || reinterpret_cast<uintptr_t>(memory) % alignof(KtCarSimulation) != 0 ||
      desc.parameters == nullptr || desc.world == nullptr) {
    (void)KT_FAIL(KtErr::kInvalid, "car: a block of %zu bytes at %p cannot hold a car of %zu aligned to %zu", size, memory,
                  sizeof(KtCarSimulation), alignof(KtCarSimulation));
    return nullptr;
  }
  // Tested before anything is constructed, so a full list needs no undoing.
  if (list.count() >= KtCarList::kMaxCars) {
    (void)KT_FAIL(KtErr::kNoMemory, "car: %u cars are listed already, a further one would never be stepped", list.count());
    return nullptr;
  }
  KtCarSimulation* car = new (memory) KtCarSimulation();
  car->m_world = desc.world;
  // The car keeps its own copy; the drivetrain later points at it, so the caller's set may change
  // without affecting this car.
  car->m_parameters = *desc.parameters;
  car->m_damageData = desc.damage;
  // Must precede fillNoise, which draws from this generator; the same seed then gives the same
  // noise tables.
  car->m_random.setSeed(desc.seed);
  car->m_transform = car->m_visibleTransform = desc.transform;
  car->m_body = createChassisBody(*desc.world, car->m_parameters, desc.transform, desc.damage == nullptr);
  if (car->m_body == nullptr) {
    // The object came from placement new, so it is ended by an explicit destructor call and no
    // memory is freed.
    car->~KtCarSimulation();
    (void)KT_FAIL(KtErr::kNoMemory, "car: no chassis body");
    return nullptr;
  }
  // Sets provisional wheel positions, radii and gearing. setupWheelGeometry below replaces them
  // where the description places wheels, so the two calls cannot change places.
  car->applyHandlingParameters();
  car->m_groundContact.init(desc.world);
  car->m_groundContact.setSurfaceOffset(desc.surfaceOffset);
  car->m_groundContact.attach(&car->m_groundCar);
  car->m_damage.attach(&car->m_damageCar);
  car->m_damage.reset();
  if (desc.damage != nullptr) {
    // The order matters here: the lattice must exist before rebuildGeometries passes it on, and
    // setupWheelGeometry must have worked out m_centreOffset before the collision receives it.
    car->setUpBodyDamage(*desc.damage);
    car->setupWheelGeometry(*desc.damage);
    car->m_collision.init(desc.world, desc.damage, desc.groups, car->m_centreOffset);
    car->m_collision.setContactCallback(&KtCarSimulation::onContact, reinterpret_cast<uintptr_t>(car));
    car->rebuildGeometries();
    // The rebuild only queues its geometries; this puts them on the body before the first step.
    car->m_collision.flush(car->m_body);
  }
  car->m_engine.reset();
  // Both speeds start equal, so engineReaction sees no jump in engine speed on the first step.
  car->m_engine.speed = car->m_previousEngineSpeed = car->m_engine.idleRate;
  car->m_transmission.modes.select(4);  // as the car physics component selects
  car->fillNoise();
  car->m_engineDrive.reserve = car->m_parameters.int_setting_b;
  car->m_boost.reset(car->m_parameters.switch_a != 0);
  // These three run in this order: resetTyres clears the burst flags, chooseWheelRadii picks radii
  // by those flags, and the profiles are built from the radii.
  car->resetTyres();
  car->chooseWheelRadii();
  car->rebuildWheelProfiles();
  car->m_ready = 1;
  (void)list.add(car);  // room was checked above
  return car;
}

// Leaves the list first so that a later stepAll cannot reach a dying car. The destructor runs at
// the end, after which the pointer is dead, but the memory block is still the caller's to release.
void KtCarSimulation::destroy(KtCarList& list) {
  list.remove(this);
  m_collision.destroy();
  if (m_body != nullptr && m_world != nullptr) m_world->destroyObject(m_body);
  m_body = nullptr;
  this->~KtCarSimulation();
}

// Places the wheels from the damage description, then shifts them so that the centre of mass lies
// at the car's origin. It returns early and keeps the provisional layout when either radius is not
// positive.
void KtCarSimulation::setupWheelGeometry(const KtCarDamageDescription& d) {
  const KtHandlingParameterSet& p = m_parameters;
  if (!(d.rearRadius > 0.0f) || !(d.frontRadius > 0.0f)) return;  // the description places no wheels
  const float* at[2] = {d.rearPosition, d.frontPosition};
  const float radius[2] = {d.rearRadius, d.frontRadius};
  const float rim[2] = {d.rearAlloyRadius, d.frontAlloyRadius};
  const float lower[2] = {p.ride_height_adjust_rear, p.ride_height_adjust_front};
  for (uint32_t i = 0; i < kWheelCount; ++i) {
    // Wheels 0 and 1 are the rear pair, 2 and 3 the front; odd ones are mirrored in x. Wheel 3
    // gives axle 1 and side -1.
    const uint32_t axle = i / 2;
    const float side = (i & 1) != 0 ? -1.0f : 1.0f;
    m_wheelPositions[i] = {side * at[axle][0], at[axle][1] - lower[axle], at[axle][2], 1.0f};
    m_drivetrain.wheels[i].radius = m_normalRadius[i] = radius[axle];
    // A burst wheel runs on its rim. Without a rim radius, 0.8 of the tyre is used: 0.35 gives
    // 0.28.
    m_burstRadius[i] = rim[axle] > 0.0f ? rim[axle] : 0.8f * radius[axle];
  }
  for (KtWheelDynamics& w : m_drivetrain.wheels) w.relativeRadius = w.radius / m_drivetrain.wheels[0].radius;
  // the centre of mass goes to the car's origin: com_y x track above the wheels' mean bottom,
  // com_z of the wheelbase ahead of the rear axle
  const KtVector4* w = m_wheelPositions;
  const float track = ((w[0].x - w[1].x) + (w[2].x - w[3].x)) / 2.0f;
  const float adjust = (p.ride_height_adjust_rear + p.ride_height_adjust_front) / 2.0f;
  float meanX = 0.0f, meanBottom = 0.0f;
  for (uint32_t i = 0; i < kWheelCount; ++i) {
    meanX += w[i].x / 4.0f;
    meanBottom += (w[i].y - m_drivetrain.wheels[i].radius) / 4.0f;
  }
  const float zr = w[0].z, zf = w[2].z;
  // The wheels were lowered by the ride height adjustment, so subtracting adjust cancels it in y
  // and lowering them does not move the centre of mass with them. With com_y 0.3 and track 1.5 the
  // remaining y part is -0.45. With zr -1.2, zf 1.3 and com_z 0.4, z is 0.2, which leaves the rear
  // axle at -1.0 and the front at 1.5.
  m_centreOffset = {-meanX, -meanBottom - adjust - p.com_y * track, -(zr + p.com_z * (zf - zr)), 0.0f};
  for (KtVector4& position : m_wheelPositions) position = add(position, m_centreOffset);
  findAxleWheels();
  const uint32_t firstDriven = m_drivetrain.frontDriven != 0 ? 2 : 0;
  // Repeated from applyHandlingParameters because the driven wheel's radius may have changed.
  m_transmission.setupGearbox(p, m_engine, m_drivetrain.wheels[firstDriven].radius);
}

// Finds the steering's track and wheelbase from where the wheels stand rather than from their
// numbers.
void KtCarSimulation::findAxleWheels() {
  const KtVector4* w = m_wheelPositions;
  float meanX = 0.0f, meanZ = 0.0f;
  for (uint32_t i = 0; i < kWheelCount; ++i) {
    meanX += w[i].x / 4.0f;
    meanZ += w[i].z / 4.0f;
  }
  uint32_t front[kWheelCount], rear[kWheelCount];
  uint32_t fronts = 0, rears = 0;
  // A wheel exactly at the mean counts as rear. Four wheels at one z therefore give no front
  // wheels and end in the fixed pairs below.
  for (uint32_t i = 0; i < kWheelCount; ++i) (w[i].z > meanZ ? front[fronts++] : rear[rears++]) = i;
  if (fronts != 2) {
    // no axle stands ahead of the other: the listed front pair, as placed
    front[0] = 2, front[1] = 3, rear[0] = 0, rear[1] = 1;
  }
  const bool firstIsRight = w[front[0]].x > meanX;
  const KtVector4& right = w[firstIsRight ? front[0] : front[1]];
  const KtVector4& left = w[firstIsRight ? front[1] : front[0]];
  m_steering.track = std::fabs(right.x - left.x);
  // Half the sum of the differences is the distance between the axles' mean positions: fronts at
  // 1.5 and rears at -1.0 give 2.5.
  m_steering.wheelbase = 0.5f * (w[front[0]].z + w[front[1]].z - w[rear[0]].z - w[rear[1]].z);
}

void KtCarSimulation::fillNoise() {
  // from the car's own generator, so cars in parallel jobs never share one
  for (auto& table : m_noise)
    for (float& v : table) v = (static_cast<float>(m_random.nextRandom() & 0xff) - 127.5f) / 127.5f;
}

// Turns the copied parameters into per-wheel, engine and gearbox values. It works without a damage
// description, so the layout here must be usable by itself.
void KtCarSimulation::applyHandlingParameters() {
  const KtHandlingParameterSet& p = m_parameters;
  m_mass = p.mass > 0.0f ? p.mass : 1.0f;
  const float x = 0.6f, zr = -1.0f, zf = 1.0f;
  m_wheelPositions[0] = {x, 0.0f, zr, 1.0f};
  m_wheelPositions[1] = {-x, 0.0f, zr, 1.0f};
  m_wheelPositions[2] = {x, 0.0f, zf, 1.0f};
  m_wheelPositions[3] = {-x, 0.0f, zf, 1.0f};
  // Ackermann needs the steered axle's track and the wheelbase
  m_steering.track = std::fabs(m_wheelPositions[2].x - m_wheelPositions[3].x);
  m_steering.wheelbase = 0.5f * (m_wheelPositions[2].z + m_wheelPositions[3].z - m_wheelPositions[0].z - m_wheelPositions[1].z);
  float share[4] = {};
  // Types 1 and 3 split the drive between the front and the rear pair. Type 2 with a rear
  // proportion of 0.6 gives each rear wheel 0.3 and each front wheel 0.2. Another value leaves the
  // shares at zero.
  if (p.drive_type == 1) share[2] = share[3] = 0.5f;
  else if (p.drive_type == 3) share[0] = share[1] = 0.5f;
  else if (p.drive_type == 2) {
    share[0] = share[1] = 0.5f * p.rear_drive_proportion;
    share[2] = share[3] = 0.5f * (1.0f - p.rear_drive_proportion);
  }
  // Points into this object, so a car must not be copied or moved to another address.
  m_drivetrain.params = &m_parameters;
  m_drivetrain.drivenCount = p.drive_type == 2 ? 4 : 2;
  m_drivetrain.frontDriven = p.drive_type == 1 ? 1 : 0;
  for (uint32_t i = 0; i < kWheelCount; ++i) {
    KtCarWheel& w = m_wheels[i];
    w.setup(nullptr, p, i < 2 ? 1 : 0, this, static_cast<int32_t>(i));
    KtWheelDynamics& d = m_drivetrain.wheels[i];
    const bool front = i >= 2;
    d.radius = m_normalRadius[i] = w.radius > 0.0f ? w.radius : 0.3f;
    m_burstRadius[i] = 0.8f * d.radius;  // the rim's share of the wheel, as damage data has it by default
    d.inertia = w.inertia > 0.0f ? w.inertia : 1.0f;
    d.brakeTorque = w.brakeTorque;
    d.driveShare = share[i];
    d.rearAxle = w.rearAxle;
    d.maxHeight = w.maxHeightAsRead;
    d.minHeight = w.minHeight;
    d.suspensionStiffness = w.suspensionStrength;
    d.damping = w.damping;
    d.fastBump = w.fastBump;
    d.fastRebound = w.fastRebound;
    d.slowRebound = w.slowRebound;
    d.damperZone = w.damperZoneDivision;
    d.antiRoll = w.antiRoll;
    d.tyreSpring = front ? p.front_tyre_spring_constant : p.rear_tyre_spring_constant;
    d.tyreDamping = front ? p.front_tyre_damping : p.rear_tyre_damping;
    d.peakTyreDepth = front ? p.front_peak_tyre_depth : p.rear_peak_tyre_depth;
    // The limit is stored as a tangent, taken once here instead of in the steps.
    d.peakSlipTangent = std::tan(front ? p.front_peak_slip : p.rear_peak_slip);
  }
  // A second loop, because the radius of wheel 0 has to be final before the others are divided by
  // it.
  for (KtWheelDynamics& d : m_drivetrain.wheels) d.relativeRadius = d.radius / m_drivetrain.wheels[0].radius;
  m_engine.setup(p);
  // The gearbox takes the first driven wheel as its measure: wheel 2 with front drive, else wheel
  // 0. It also needs m_engine, which is set up just before.
  const uint32_t firstDriven = m_drivetrain.frontDriven != 0 ? 2 : 0;
  m_transmission.setupGearbox(p, m_engine, m_drivetrain.wheels[firstDriven].radius);
  m_damageCar.mass = m_mass;
  m_damageCar.turboFitted = p.turbo_fitted;
}

// Stores one input by slot number; an unknown slot is ignored. The values are raw: stagePedals
// turns them into effective pedals on the next step.
void KtCarSimulation::setControl(uint32_t slot, float value) {
  switch (slot) {
    case 0: m_controls.starter = value != 0.0f ? 1 : 0; break;
    case 1: m_controls.throttle = value; break;
    case 2: m_controls.brake = value; break;
    case 3: m_controls.gearUp = value != 0.0f ? 1 : 0; break;
    case 4: m_controls.gearDown = value != 0.0f ? 1 : 0; break;
    // Clamped before the cast, because converting a float outside the integer's range is
    // undefined. The fraction is cut off, so 2.7 asks for gear 2.
    case 5: m_controls.requestedGear = static_cast<int32_t>(std::clamp(value, -100.0f, 100.0f)); break;
    // Stored with the opposite sign; getControl turns it back, so callers read what they wrote.
    case 6: m_controls.steering = -value; break;
    case 7:
      if (m_transmission.modes.automaticClutch == 0) m_controls.clutch = value;  // the automatic clutch owns it
      break;
    case 8: m_controls.handbrake = value != 0.0f ? 1 : 0; break;
    case 9: m_controls.extra = value != 0.0f ? 1 : 0; break;
    case 10: m_controls.boost = value != 0.0f ? 1 : 0; break;
    case 11: m_controls.selectNow = static_cast<int32_t>(std::clamp(value, -100.0f, 100.0f)); break;
    default: break;
  }
}

void KtCarSimulation::setControlFlag(uint32_t slot, uint8_t value) { setControl(slot, value != 0 ? 1.0f : 0.0f); }

// Mirrors setControl. Switches come back as 0 or 1 and gears as the clamped whole number, so a
// value read need not equal the value written. An unknown slot reads 0.
float KtCarSimulation::getControl(uint32_t slot) const {
  switch (slot) {
    case 0: return m_controls.starter;
    case 1: return m_controls.throttle;
    case 2: return m_controls.brake;
    case 3: return m_controls.gearUp;
    case 4: return m_controls.gearDown;
    case 5: return static_cast<float>(m_controls.requestedGear);
    case 6: return -m_controls.steering;
    case 7: return m_controls.clutch;
    case 8: return m_controls.handbrake;
    case 9: return m_controls.extra;
    case 10: return m_controls.boost;
    case 11: return static_cast<float>(m_controls.selectNow);
    default: return 0.0f;
  }
}

// There is one owner per car, so a second call replaces the first; a null listener turns the
// notification off.
void KtCarSimulation::setOwner(OwnerListener listener, void* owner) {
  m_ownerListener = listener;
  m_owner = owner;
}

void KtCarSimulation::notifyOwner() {
  if (m_ownerListener != nullptr) m_ownerListener(m_owner, this);
}

// Copies the body's state into the car. The step then works on these copies and postStep writes
// the velocities back. The damage outputs stem from the last damage step, so a new impact affects
// the handling one step later.
void KtCarSimulation::preStep() {
  if (m_body == nullptr) return;
  m_body->getLinearVelocity(m_linearVelocity);
  m_body->getAngularVelocity(m_angularVelocity);
  m_body->getTransform(m_transform);
  const KtHandlingDamageOutputs& out = m_damage.getOutputs();
  m_engineDrive.powerFactor = out.powerFactor;
  m_engineDrive.engineCutoutScale = out.engineCutoutScale;
  m_steering.wobbleScale = out.steeringWobbleScale;
  m_steering.lockFactor[0] = out.lockFactor[0];
  m_steering.lockFactor[1] = out.lockFactor[1];
  for (uint32_t i = 0; i < kWheelCount; ++i) m_tyres[i].damageDrag = out.wheels[i].rotationalResistance;
  // The two factors multiply: 0.8 and 0.5 leave 0.4 of the downforce.
  m_downforceMultiple = out.downforceFactor[0] * out.downforceFactor[1];
}

// Runs the stages in a fixed order: pedals, chassis, ground, wheels, then drag and after-effects.
// Each stage reads what the earlier ones left in the member velocities, so moving one changes the
// result.
void KtCarSimulation::step(float dt) {
  if (m_frozen != 0) return;
  // Kept before a stage changes them; the drawn body later compares old and new velocity.
  m_previousLinear = m_linearVelocity;
  m_previousAngular = m_angularVelocity;
  m_speed = length3(m_linearVelocity);
  m_runningTime += dt;
  m_transmission.addTime(dt);
  stagePedals(dt);
  stageChassis(dt);
  // Taken after stageChassis, so gravity and the other whole-body forces are already in the
  // velocities the wheels see.
  const KtCarBodyState body = bodyState();
  // Taken before stageGround casts its rays, so the ground normals and the wheel travel in these
  // frames are those of the previous update.
  const KtWheelFrames frames = wheelFrames();
  stageGround(dt, body, frames);
  for (uint32_t i = 0; i < kWheelCount; ++i)
    KtCarWheelStages::stickContactPatch(m_tyres[i], frames.point[i], frames.side[i], frames.forward[i],
                                        m_drivetrain.wheels[i].spin, m_drivetrain.wheels[i].radius, dt);
  stepWheels(dt, body, frames);
  stageWheelsAfterTyres(dt, frames);
  stageSurfaceDrag(dt, frames);
  stageAfterForces(dt);
  // Measured again, because the stages have changed the velocity and other code reads m_speed
  // between steps.
  m_speed = length3(m_linearVelocity);
}

// The assists and forces that act on the chassis as a whole, before the wheels.
void KtCarSimulation::stageChassis(float dt) {
  const KtHandlingParameterSet& p = m_parameters;
  // The launch assist acts in gears 1 to 8 only, and it reads the effective brake before
  // standstillBrake can clear it.
  if (p.switch_c != 0 && m_transmission.gear >= 1 && m_transmission.gear <= 8) {
    float spin[kWheelCount], radius[kWheelCount], share[kWheelCount];
    for (uint32_t i = 0; i < kWheelCount; ++i) {
      spin[i] = m_drivetrain.wheels[i].spin;
      radius[i] = m_drivetrain.wheels[i].radius;
      share[i] = m_drivetrain.wheels[i].driveShare;
    }
    m_engineDrive.driveFactor = KtCarChassis::launchFactor(spin, radius, share, kWheelCount, m_transmission.effectiveBrake);
  }
  if (p.switch_b != 0) KtCarChassis::spinDamping(m_angularVelocity, m_speed, dt);
  overSpeedLimiter(dt);
  bool anyOnGround = false, allOnGround = true;
  // Starting from false and true, these become "at least one" and "all four" wheels with contact.
  // The ray results are still those of the last step.
  for (const KtCarWheel& w : m_wheels) {
    anyOnGround = anyOnGround || w.hasContact();
    allOnGround = allOnGround && w.hasContact();
  }
  KtCarChassis::airHandling(m_jumpMultiple, anyOnGround, p, dt);
  if (m_boost.enabled != 0) {
    m_boost.step(m_controls.boost != 0, m_transmission.gear, dt, m_events);
    m_engineDrive.boostRunning = m_boost.state == KtCarBoost::kRunning ? 1 : 0;
  }
  // May set the effective brake to zero, which the wheel stages then see, so it has to run before
  // them.
  standstillBrake(dt);
  KtCarChassisForces in;
  KtVector4 gravity;
  m_world->getGravity(gravity);
  in.gravity = length3(gravity);
  for (uint32_t i = 0; i < kWheelCount; ++i) {
    if (!m_wheels[i].hasContact()) continue;
    // A quarter per wheel: the sum over four grounded wheels is their mean resistance, and a
    // lifted wheel adds nothing. At a throttle of 0.25 a driven wheel in gear keeps 75 percent of
    // its part.
    float r = m_wheels[i].rollingResistance / static_cast<float>(kWheelCount);
    // a driven wheel under throttle rolls freely
    if (m_drivetrain.wheels[i].driveShare > 0.0f && m_transmission.gear != 0 && m_controls.clutch != 1.0f)
      r *= 1.0f - m_transmission.effectiveThrottle;
    in.rollingResistance += r;
  }
  in.allWheelsOnGround = allOnGround;
  in.rearZ = m_wheelPositions[0].z;
  in.frontZ = m_wheelPositions[2].z;
  in.downforceMultiple = m_downforceMultiple;
  // A working copy: applyForces changes its velocities and the two lines after the call take them
  // over.
  KtCarBodyState body = bodyState();
  m_downforce = KtCarChassis::applyForces(body, m_transform, p, in, dt);
  m_linearVelocity = body.linearVelocity;
  m_angularVelocity = body.angularVelocity;
  const float inertia[3] = {p.inertia_x, p.inertia_y, p.inertia_z};
  // The change in engine speed since the last call twists the chassis. The old value is stored
  // only afterwards, or the difference would be zero.
  KtCarChassis::engineReaction(m_angularVelocity, m_transform, m_engine.speed - m_previousEngineSpeed, m_engine.inertia,
                               inertia, m_speed, p);
  m_previousEngineSpeed = m_engine.speed;
  // a soft contact's hold on the suspension wears off
  float& scaleNow = m_drivetrain.groundScale;
  // Moves towards 1 from either side by 0.25 a second without passing it; from 0.125 that takes
  // 3.5 seconds.
  scaleNow = scaleNow < 1.0f ? std::min(1.0f, scaleNow + 0.25f * dt) : std::max(1.0f, scaleNow - 0.25f * dt);
}

// After the tyres: the grip each wheel had, where its box goes, tyre temperatures, landings.
void KtCarSimulation::stageWheelsAfterTyres(float dt, const KtWheelFrames& frames) {
  const KtHandlingParameterSet& p = m_parameters;
  bool landed = false;
  for (uint32_t i = 0; i < kWheelCount; ++i) {
    KtCarTyreState& t = m_tyres[i];
    const KtWheelDynamics& d = m_drivetrain.wheels[i];
    const KtSurfaceMechanics* surface = m_wheels[i].contact;
    // Without a surface the recorded grip is zero, whatever the drivetrain still holds.
    t.gripValue = surface != nullptr ? d.grip : 0.0f;
    const KtVector4& m = m_wheelPositions[i];
    // The higher of this and the last step's travel, so the wheel's box does not drop at once when
    // the wheel falls back.
    const float travel = std::max(d.travel, t.previousTravel);
    // Moves the box 0.225 towards the car's centre line on either side: x = 0.75 becomes 0.525 and
    // -0.75 becomes -0.525.
    t.collisionPosition = {m.x > 0.0f ? m.x - 0.225f : m.x + 0.225f, m.y + travel, m.z, 1.0f};
    const float lateral = d.lateralForce, longitudinal = d.longitudinalForce;
    // Lateral force as a part of eight times the load, limited to -1 to 1. The test on the load
    // avoids dividing by zero for a wheel in the air.
    const float share = m_tyreLoad[i] > 0.0f ? std::clamp(lateral / (8.0f * m_tyreLoad[i]), -1.0f, 1.0f) : 0.0f;
    KtCarWheelStages::tyreTemperature(t, m_wheels[i].tyreTemperature, surface != nullptr, d.meanSpin, m_tyreLoad[i],
                                      lateral, longitudinal, t.camber, i, m.z > 0.0f, m_transform,
                                      scale(frames.side[i], share), p, dt);
    landed = landed || t.landed != 0;
  }
  // The flags are cleared together and one event is sent, even when several wheels land in the
  // same step.
  if (!landed) return;
  for (KtCarTyreState& t : m_tyres) t.landed = 0;
  (void)m_events.push(kCarEventLanded);
}

// Soft ground and damaged wheels slow the car at each wheel's contact point.
void KtCarSimulation::stageSurfaceDrag(float dt, const KtWheelFrames& frames) {
  const KtSurfaceMechanics* surfaces[kWheelCount];
  float damageDrag[kWheelCount], decel[kWheelCount];
  for (uint32_t i = 0; i < kWheelCount; ++i) {
    surfaces[i] = m_wheels[i].contact;
    // A damaged wheel drags only while it touches ground.
    damageDrag[i] = surfaces[i] != nullptr ? m_tyres[i].damageDrag : 0.0f;
  }
  KtCarWheelStages::surfaceDrag(decel, surfaces, damageDrag, m_speed);
  KtCarBodyState body = bodyState();
  for (uint32_t i = 0; i < kWheelCount; ++i) {
    if (!(decel[i] > 0.0f)) continue;
    // The speed is read from the body as the previous wheels' impulses left it, so the wheels act
    // one after another and not from a common start.
    const KtVector4 v = KtCarGroundContact::pointVelocity(body, m_tyres[i].contactPoint);
    const float speed = length3(v);
    // The impulse runs against the point's motion. With decel 2 and dt 0.02 its size is 0.04 times
    // the mass. A point at rest has no direction, hence the test before dividing by speed.
    if (speed > 0.0f) KtCarGroundContact::applyImpulseAtPoint(body, m_tyres[i].contactPoint, scale(v, -decel[i] * m_mass * dt / speed));
    KtWheelDynamics& d = m_drivetrain.wheels[i];
    // A forward-turning wheel slows along with the ground point and stops at zero, so drag cannot
    // turn it backwards.
    if (d.spin > 0.0f) d.spin = std::max(0.0f, d.spin - decel[i] * dt / d.radius);
  }
  (void)frames;
  m_linearVelocity = body.linearVelocity;
  m_angularVelocity = body.angularVelocity;
}

// Bumps, the spin angles, rigid axles, anti-roll-over, brakes, the drawn body, the extra brake.
void KtCarSimulation::stageAfterForces(float dt) {
  const KtHandlingParameterSet& p = m_parameters;
  // The sum over the wheels is passed with the wheel count; wheels in the air add no roughness.
  float roughness = 0.0f;
  for (const KtCarWheel& w : m_wheels)
    if (w.contact != nullptr) roughness += w.contact->getRoughness();
  KtCarChassis::surfaceBumps(m_angularVelocity, m_speed, roughness, kWheelCount, dt, m_random);
  for (uint32_t i = 0; i < kWheelCount; ++i) {
    // Takes the mean spin over the sub-steps, so the drawn angle follows the whole step rather
    // than its last moment.
    m_wheels[i].spinRate = m_drivetrain.wheels[i].meanSpin;
    m_wheels[i].advanceSpin(dt);
  }
  for (uint32_t axle = 0; axle < 2; ++axle) {
    if ((p.int_setting_d & (1 << axle)) == 0) continue;  // bit 0 the rear axle, bit 1 the front
    const uint32_t left = 2 * axle, right = left + 1;
    const float camber = KtCarWheelStages::rigidAxleCamber(m_drivetrain.wheels[left].travel, m_drivetrain.wheels[right].travel,
                                                           m_wheelPositions[left].x, m_wheelPositions[right].x);
    // A rigid axle tilts as one piece, so its two wheels get the same camber with opposite signs.
    m_tyres[right].camber = camber;
    m_tyres[left].camber = -camber;
  }
  if (p.switch_e != 0) KtCarChassis::antiRollOver(m_angularVelocity, m_transform, dt);
  for (uint32_t i = 0; i < kWheelCount; ++i) {
    // The load's part in the heating is scaled by the car's mass and held between 0 and 1, so a
    // lifted wheel's brake takes up no heat.
    const float load = std::clamp(0.6795786f * m_tyreLoad[i] / m_mass, 0.0f, 1.0f);
    // The speed factor is 0 up to 2, 0.5 at 3 and 1 from 4, so holding the brake at a standstill
    // does not heat it.
    m_wheels[i].updateBrakeTemperature(m_transmission.effectiveBrake * load * std::clamp((m_speed - 2.0f) / 2.0f, 0.0f, 1.0f), dt);
  }
  KtCarVisualInput visual;
  visual.chassis = m_transform;
  visual.linearVelocity = m_linearVelocity;
  visual.previousLinearVelocity = m_previousLinear;
  visual.speed = m_speed;
  for (uint32_t i = 0; i < kWheelCount; ++i) {
    visual.travel[i] = m_drivetrain.wheels[i].travel;
    visual.wheelPosition[i] = m_wheelPositions[i];
  }
  visual.noise[0] = m_noise[0];
  visual.noise[1] = m_noise[1];
  KtCarWheelStages::visualBody(m_visual, visual, p, dt);
  const float speed = length3(m_linearVelocity);
  if (p.magic_brake > 0.0f && speed > 0.0f) {
    // Takes speed off along the direction of travel and stops at zero. Speed 10, magic_brake 5,
    // full brake and dt 0.02 give 9.9. The speed test above keeps the division valid.
    const float slower = std::max(0.0f, speed - p.magic_brake * m_transmission.effectiveBrake * dt);
    m_linearVelocity = scale(m_linearVelocity, slower / speed);
  }
  // Has to come last: stageWheelsAfterTyres compares the new travel with this value in the next
  // step.
  for (uint32_t i = 0; i < kWheelCount; ++i) m_tyres[i].previousTravel = m_drivetrain.wheels[i].travel;
}

// Pedals, steering, clutch and gears; the speed ring.
void KtCarSimulation::stagePedals(float dt) {
  const KtHandlingParameterSet& p = m_parameters;
  KtCarTransmissionInputs in;
  in.speed = m_speed;
  // Signed, unlike m_speed: negative when the car rolls backwards.
  in.forwardSpeed = dot3(m_linearVelocity, m_transform.col[2]);
  in.engineSpeed = m_engine.speed;
  in.idleSpeed = m_engine.idleRate;
  in.revLimit = m_engine.revLimit;
  // These flags are left from the previous step; stageGround clears them later in this one.
  for (const KtWheelDynamics& w : m_drivetrain.wheels) in.allWheelsOnGround &= w.contact;
  in.drivenRadius = m_drivetrain.wheels[m_drivetrain.frontDriven != 0 ? 2 : 0].radius;
  // Must come before the steering and the gears, as both use the effective pedal and steering
  // values it works out from the raw controls.
  m_transmission.applyPedals(m_controls, in);
  m_steering.effectiveSteering = m_transmission.steering;
  m_steering.speed = m_speed;
  m_steering.runningTime = m_runningTime;
  m_steering.maxLock = p.max_steering_lock;
  m_steering.frontAxleCourseAngle = frontAxleSlipAngle();
  KtCarSteering::updateSteering(m_steering, p, m_wheels, dt);
  m_transmission.runClutchAndGears(m_controls, in, dt, m_random);
  // A ring of the last ten speeds; the index always names the oldest entry, which is overwritten
  // next.
  m_speedHistory[m_speedIndex] = m_speed;
  m_speedIndex = (m_speedIndex + 1) % 10;

}

// The wheel rays, the response of the chassis and each wheel's start-of-step speeds.
void KtCarSimulation::stageGround(float dt, const KtCarBodyState& body, const KtWheelFrames& frames) {
  const KtHandlingParameterSet& p = m_parameters;
  // m_groundContact was attached to m_groundCar in create and reads it during update, so the
  // fields have to be filled before that call.
  m_groundCar.chassis = m_transform;
  m_groundCar.speed = m_speed;
  // Adds up the distance travelled, since speed times dt is a length.
  m_groundCar.runningValue += m_speed * dt;
  m_groundCar.airBlend = m_drivetrain.wheels[0].airBlend;
  for (uint32_t i = 0; i < kWheelCount; ++i) {
    KtGroundContactWheel& g = m_groundCar.wheels[i];
    g.mount = m_wheelPositions[i];
    g.suspensionAxis = m_transform.col[1];
    g.radius = m_drivetrain.wheels[i].radius;
    g.maxHeight = m_wheels[i].maxHeight;
    g.minHeight = m_wheels[i].minHeight;
    g.angle = m_wheels[i].spinAngle;
  }
  m_groundContact.update(dt);
  m_drivetrain.computeResponse(body, frames);
  KtVector4 gravity;
  m_world->getGravity(gravity);
  KtCarLaunchState launch;
  launch.gear = m_transmission.gear;
  launch.throttle = m_transmission.effectiveThrottle;
  launch.speed = m_speed;
  launch.forwardSpeed = dot3(m_linearVelocity, m_transform.col[2]);
  for (uint32_t i = 0; i < kWheelCount; ++i) {
    const KtGroundSample& s = m_groundContact.getSample(i);
    KtWheelDynamics& d = m_drivetrain.wheels[i];
    d.groundLevel = s.groundLevel;
    // In the air a neutral value of 1 stands in for the missing surface.
    d.reciprocalHardness = s.surface != nullptr ? s.reciprocalHardness : 1.0f;
    // Grip is a product: surface times wheel, then the handbrake's loss on the rear axle, then the
    // tyre's own factor. A wheel in the air starts at zero, so the later factors change nothing.
    d.grip = s.surface != nullptr ? s.surface->getGrip() * m_wheels[i].grip : 0.0f;
    if (m_transmission.effectiveHandbrake != 0 && d.rearAxle != 0) d.grip *= 1.0f - p.handbrake_grip_loss;
    KtCarTyreState& tyre = m_tyres[i];
    tyre.gripFactor = KtCarWheelStages::gripFactor(tyre, i, p);
    // Only a driven wheel can spin up at the start; the flag is cleared for the others so that no
    // old value remains.
    if (d.driveShare > 0.0f) tyre.gripFactor *= KtCarWheelStages::startingWheelspin(tyre, launch, p);
    else tyre.wheelspin = 0;
    d.grip *= tyre.gripFactor;
    // in the air the ray leans out; on the ground it comes back
    d.airBlend = std::clamp(d.airBlend + (s.surface == nullptr ? 2.0f * dt : -dt), 0.0f, 1.0f);
    d.atcReported = d.atcActive;
    d.absReported = d.brakeStep != 0.0f ? d.absActive : 0;
    d.worldAxis = frames.axis[i];
    // the step gave the chassis its gravity already: the unsprung wheel falls with it
    d.chassisAcceleration = dot3(gravity, frames.axis[i]);
    // Cleared before the sub-steps, so a contact from the last step does not carry over.
    d.contact = 0;
    m_wheels[i].contact = s.surface;
    // the contact patch's speeds over the ground at the start of the step
    const KtVector4 v = KtCarGroundContact::pointVelocity(body, frames.point[i]);
    d.mountSpeed = dot3(v, frames.axis[i]);
    d.lateralSlipSpeed = dot3(v, frames.side[i]);
    // Ground speed minus tyre speed. At 20 forward, a spin of 60 on a radius of 0.35 gives 20 - 21
    // = -1, so a negative value means the wheel turns too fast.
    d.longitudinalSlipSpeed = dot3(v, frames.forward[i]) - d.spin * d.radius;
  }
}

// The engine, the sub-steps and the impulses they hand the chassis.
void KtCarSimulation::stepWheels(float dt, const KtCarBodyState& body, const KtWheelFrames& frames) {
  const KtHandlingParameterSet& p = m_parameters;
  m_engineDrive.throttle = m_transmission.effectiveThrottle;
  m_engineDrive.starter = m_transmission.starter;
  // The engine steps once per frame. Its speed goes to the drivetrain just below, which changes it
  // in the sub-steps, and it returns to the engine at the end.
  const float torque = m_engine.step(dt, m_engineDrive, m_random);
  m_drivetrain.engineSpeed = m_engine.speed;
  m_drivetrain.engineInertia = m_engine.inertia > 0.0f ? m_engine.inertia : 1.0f;
  m_drivetrain.handbrake = m_transmission.effectiveHandbrake;
  // The clamp keeps the index within entries 0 to 10 whatever the gear holds.
  const float gearRatio = m_transmission.ratios[std::clamp(m_transmission.gear, 0, 10)];
  m_drivetrain.updateRatio(gearRatio, dt, m_transmission.modes.automaticClutch != 0, p.auto_clutch_gear_delay);
  m_drivetrain.updateClutchCapacity(gearRatio, p.curve_table_peak_ratio, p.clutch_max_torque, m_controls.clutch);
  // Blends from the off-throttle multiplier to 1. Throttle 0.25 with a multiplier of 0.4 gives
  // 0.25 + 0.3 = 0.55.
  m_drivetrain.differentialFactor =
      m_transmission.effectiveThrottle + p.diff_off_throttle_multiplier * (1.0f - m_transmission.effectiveThrottle);
  float handbrakeTorque = 0.0f;
  // The sum is the divisor, so it is tested first. With multiple 2, front 600 and rear 400, the
  // rear part is 0.4; wheel torques of 300 and 200 then give 2 x 0.4 x 500 = 400.
  if (m_transmission.effectiveHandbrake != 0 && p.brake_torque_front + p.brake_torque_rear != 0.0f)
    handbrakeTorque = p.handbrake_strength_multiple * p.brake_torque_rear / (p.brake_torque_front + p.brake_torque_rear) *
                      (m_drivetrain.wheels[0].brakeTorque + m_drivetrain.wheels[2].brakeTorque);
  // Brakes are prepared for one sub-step, so the count must come from the same dt that runSubSteps
  // receives.
  m_drivetrain.prepareBrakes(dt / static_cast<float>(KtCarDrivetrain::subStepCount(dt)), m_transmission.effectiveBrake,
                             handbrakeTorque);
  m_drivetrain.runSubSteps(dt, torque);
  // Divides what the sub-steps added up by the whole step, giving the mean load the temperature
  // and brake code works with.
  for (uint32_t i = 0; i < kWheelCount; ++i) m_tyreLoad[i] = m_drivetrain.wheels[i].loadSum / dt;
  KtCarBodyState moved = body;
  // A second inertia, scaled by speed for the tyre forces; the body state passed in keeps the
  // plain one.
  const KtMatrix4 tyreInertia = bodyState(m_speed).inverseInertia;
  m_drivetrain.applyContactImpulses(moved, m_transform, frames, &tyreInertia);
  m_linearVelocity = moved.linearVelocity;
  m_angularVelocity = moved.angularVelocity;
  m_engine.speed = m_drivetrain.engineSpeed;
}

// Builds a snapshot from the member velocities and pose. A negative speedForTyres leaves the
// inertia unscaled; zero or more applies the speed-dependent multiples. Changes to the result do
// not reach the car until a caller copies them back.
KtCarBodyState KtCarSimulation::bodyState(float speedForTyres) const {
  KtCarBodyState body;
  body.linearVelocity = m_linearVelocity;
  body.angularVelocity = m_angularVelocity;
  body.centre = m_transform.col[3];
  body.mass = m_mass;
  const KtHandlingParameterSet& p = m_parameters;
  float inertia[3] = {p.inertia_x > 0.0f ? p.inertia_x : 1.0f, p.inertia_y > 0.0f ? p.inertia_y : 1.0f,
                      p.inertia_z > 0.0f ? p.inertia_z : 1.0f};
  if (speedForTyres >= 0.0f) {
    float scaled[3] = {inertia[0], inertia[1], inertia[2]};
    KtCarGroundContact::scaleInertiaBySpeed(p, speedForTyres, scaled);
    // a handling file without tyre inertia multiples would leave no inertia at all
    for (int k = 0; k < 3; ++k) inertia[k] = scaled[k] > 0.0f ? scaled[k] : inertia[k];
  }
  const float inverse[3] = {1.0f / inertia[0], 1.0f / inertia[1], 1.0f / inertia[2]};
  // R diag(1 / I) R^T in world axes
  for (int c = 0; c < 3; ++c) {
    KtVector4 column{};
    // Column c adds each body axis times its inverse inertia times that axis's own component c.
    // For an unturned car this leaves the three inverses on the diagonal. The index after &x reads
    // x, y and z as an array.
    for (int k = 0; k < 3; ++k) column = add(column, scale(m_transform.col[k], inverse[k] * (&m_transform.col[k].x)[c]));
    column.w = 0.0f;
    body.inverseInertia.col[c] = column;
  }
  body.inverseInertia.col[3] = {0.0f, 0.0f, 0.0f, 1.0f};
  return body;
}

KtWheelFrames KtCarSimulation::wheelFrames() const {
  KtWheelFrames f;
  const KtVector4& right = m_transform.col[0];
  const KtVector4& up = m_transform.col[1];
  const KtVector4& forward = m_transform.col[2];
  for (uint32_t i = 0; i < kWheelCount; ++i) {
    const KtVector4& m = m_wheelPositions[i];
    const KtWheelDynamics& d = m_drivetrain.wheels[i];
    // The lowest point of the wheel in world space: a mount at y 0.3, travel 0.05 and radius 0.35
    // give a local y of 0.
    f.point[i] = transform(m_transform, {m.x, m.y + d.travel - d.radius, m.z, 1.0f});
    // On the ground the spring pushes along the ground's normal: along the chassis axis, a body
    // leaning on its springs would push itself over level ground with its own weight.
    const KtGroundSample& ground = m_groundContact.getSample(i);
    f.axis[i] = ground.hit != 0 ? ground.normal : up;
    const float c = m_wheels[i].steerCos, s = m_wheels[i].steerSin;
    // Turns both axes by the steering angle about the chassis's up axis. A positive sine swings
    // forward towards right, and side stays perpendicular to it.
    f.forward[i] = add(scale(forward, c), scale(right, s));
    f.side[i] = sub(scale(right, c), scale(forward, s));
  }
  return f;
}

// Estimates the direction in which the front axle moves. Course is unreliable near standstill, so
// up to speed 2 the steering angle is used, from 4 the measured course, and at 3 half of each.
float KtCarSimulation::frontAxleSlipAngle() const {
  const float k = std::clamp((m_speed - 2.0f) / 2.0f, 0.0f, 1.0f);
  const KtVector4 mid = scale(add(m_wheelPositions[2], m_wheelPositions[3]), 0.5f);
  const KtVector4 v = KtCarGroundContact::pointVelocity(bodyState(), transform(m_transform, {mid.x, mid.y, mid.z, 1.0f}));
  const float lateral = dot3(v, m_transform.col[0]);
  const float forwardSpeed = dot3(v, m_transform.col[2]);
  // A pure sideways slide has no forward speed to divide by and counts as angle 0.
  const float course = forwardSpeed != 0.0f ? std::atan(lateral / forwardSpeed) : 0.0f;
  return (1.0f - k) * (m_transmission.steering * m_parameters.max_steering_lock) + k * course;
}

// Slows a car that outruns its gear with a manual gearbox. m_overSpeed is cleared first, so it is
// nonzero only while the limiter acts.
void KtCarSimulation::overSpeedLimiter(float dt) {
  m_overSpeed = 0.0f;
  if (m_transmission.modes.automaticGearbox != 0) return;
  const float ratio = m_transmission.ratios[std::clamp(m_transmission.gear, 0, 10)];
  const float radius = m_drivetrain.wheels[m_drivetrain.frontDriven != 0 ? 2 : 0].radius;
  // Twenty percent above the speed at the rev limit: 700 x 0.1 x 0.3 = 21 gives 25.2. The absolute
  // value keeps the limit positive for a negative ratio.
  const float limit = 1.2f * std::fabs(m_engine.revLimit * ratio * radius);
  const float f = dot3(m_linearVelocity, m_transform.col[2]);
  bool grounded = true;
  for (const KtCarWheel& w : m_wheels) grounded = grounded && w.hasContact();
  // Neutral has to be excluded by name, because its limit of 0 would catch any forward motion.
  if (ratio == 0.0f || !(f > limit) || !grounded) return;
  m_overSpeed = f / limit;
  // Loses a quarter of the speed per second: dt 0.02 keeps 0.995. The wheels' spin is scaled
  // alike, so the limiter adds no slip of its own.
  const float keep = 1.0f - dt / 4.0f;
  m_linearVelocity = scale(m_linearVelocity, keep);
  for (KtWheelDynamics& w : m_drivetrain.wheels) w.spin *= keep;
}

void KtCarSimulation::standstillBrake(float dt) {
  if (m_parameters.switch_g == 0) return;
  // the brake pedal pushes a nearly standing car backwards
  if (m_speed < 1.5f && m_engine.speed > 0.0f)
    m_linearVelocity = sub(m_linearVelocity, scale(m_transform.col[2], dt * m_transmission.effectiveBrake));
  // Once the car no longer moves forward the brake is let go, or it would hold the wheels against
  // the push backwards.
  if (m_speed < 1.6f && dot3(m_linearVelocity, m_transform.col[2]) <= 0.1f) m_transmission.effectiveBrake = 0.0f;
}

// Lays the damage lattice over the body. It leaves the lattice unset when there are no usable
// bounds; later code asks isPresent before using it.
void KtCarSimulation::setUpBodyDamage(const KtCarDamageDescription& d) {
  KtVector4 lo = {d.vertsMin[0], d.vertsMin[1], d.vertsMin[2], 1.0f};
  KtVector4 hi = {d.vertsMax[0], d.vertsMax[1], d.vertsMax[2], 1.0f};
  // The stored box counts only if it has size on all three axes; otherwise the collision mesh has
  // to supply the bounds.
  if (!(hi.x > lo.x && hi.y > lo.y && hi.z > lo.z) && !d.collisionMesh.getBounds(lo, hi)) return;  // nothing to dent
  const float extent = std::max({hi.x - lo.x, hi.y - lo.y, hi.z - lo.z});
  // at most seven nodes along the longest side: 343 of the 400 the lattice holds
  const float spacing = extent / 6.0f;
  // With an extent of 4.2 the spacing is 0.7: a side of 1.8 gives 1.8 / 0.7 = 2.57, so 2 + 1 = 3
  // nodes. At least two are kept so that a flat side still has thickness.
  auto nodes = [spacing](float length) { return std::clamp(static_cast<uint32_t>(length / spacing) + 1, 2u, 7u); };
  // The order of the tests counts: spacing is checked before nodes divides by it, and neighbours
  // are linked only after a successful configure.
  if (!(spacing > 0.0f) || m_bodyDamage.configure(&d, lo, spacing, nodes(hi.x - lo.x), nodes(hi.y - lo.y), nodes(hi.z - lo.z)) != 0 ||
      m_bodyDamage.linkNeighbours() != 0)
    return;  // reported by the lattice; the car runs without one
  m_bodyDamage.setState(1);  // built and settled by the reset
  m_bodyDamage.reset();
}

// Runs from postStep before m_damage.step, so the component damage set here is already there when
// the handling damage steps.
void KtCarSimulation::stepBodyDamage(float dt) {
  if (!m_bodyDamage.isPresent()) return;
  m_bodyDamage.coolDown(dt);
  m_bodyDamage.updateImpactState();
  m_bodyDamage.advanceImpactHistory();
  // a wrecked body stops the engine and the turbo and frees the gearbox
  if (m_bodyDamage.getState() == 1) {
    m_damage.setComponentDamage(KtHandlingDamageState::kEngine, 1.0f);
    m_damage.setComponentDamage(KtHandlingDamageState::kTurbo, 1.0f);
    m_damage.setComponentDamage(KtHandlingDamageState::kGearbox, 0.0f);
  }
}

void KtCarSimulation::setTransform(const KtMatrix4& matrix) {
  m_transform = matrix;
  if (m_body != nullptr) m_body->setTransform(matrix, 1);
  // The samples describe the ground at the old place and must not carry the car at the new one.
  m_groundContact.clearSamples();
}

// Puts the car back in working order where it stands; the pose is not changed. A partial reset
// ends after the controls, wheels, drivetrain and handling damage; a full one also renews tyres,
// boost, noise and the body.
void KtCarSimulation::reset(bool partial) {
  // Must be read before m_damage.reset, or there would be nothing to compare with afterwards.
  const uint32_t brokenBefore = brokenParts();
  m_controls = KtCarControl{};
  m_transmission.modes.select(4);
  m_engine.reset();
  for (KtCarWheel& w : m_wheels) w.reset();
  m_groundContact.reset();
  m_drivetrain.reset();
  m_damage.reset();
  for (uint32_t i = 0; i < kWheelCount; ++i) {
    const KtVector4& m = m_wheelPositions[i];
    // Moves the contact patches under the wheels, so the next step does not measure a stretch from
    // an old point.
    m_tyres[i].contactPoint = transform(m_transform, {m.x, m.y - m_drivetrain.wheels[i].radius, m.z, 1.0f});
  }
  if (partial) return;
  resetTyres();
  m_boost.reset(m_parameters.switch_a != 0);
  fillNoise();
  m_engine.speed = m_engine.idleRate;
  m_previousEngineSpeed = m_engine.speed;
  if (m_bodyDamage.isPresent()) {
    // the body as it was built; the hull follows it with the next update
    m_bodyDamage.setState(1);
    m_bodyDamage.reset();
    // the hull follows with the next update, where geometries change hands
    m_hullAfterReset = 1;
    m_dirty = 1;
  }
  // Keeps the parts that were broken and no longer are: 0110 before and 0100 after leave 0010.
  const uint32_t repaired = brokenBefore & ~brokenParts();
  for (uint32_t part = 0; part < 10; ++part)
    if ((repaired & (1u << part)) != 0) (void)m_events.push(kCarEventRepaired);  // the queue keeps four
  // resetTyres has cleared the burst flags by now, so this returns the wheels to their normal
  // radii before the profiles are built.
  chooseWheelRadii();
  rebuildWheelProfiles();
}

// One bit per part, the components first and the four wheels after them; a damage of 1 or more
// counts as broken.
uint32_t KtCarSimulation::brokenParts() const {
  uint32_t broken = 0;
  for (uint32_t c = 0; c < KtHandlingDamageState::kComponentCount; ++c)
    if (m_damage.getComponentDamage(c) >= 1.0f) broken |= 1u << c;
  for (uint32_t i = 0; i < kWheelCount; ++i)
    if (m_damage.getWheelDamage(i) >= 1.0f) broken |= 1u << (KtHandlingDamageState::kComponentCount + i);
  return broken;
}

void KtCarSimulation::chooseWheelRadii() {
  for (uint32_t i = 0; i < kWheelCount; ++i)
    m_drivetrain.wheels[i].radius = m_tyres[i].burst != 0 ? m_burstRadius[i] : m_normalRadius[i];
  // All radii must be chosen first, as wheel 0 is the divisor and may itself have burst.
  for (KtWheelDynamics& w : m_drivetrain.wheels) w.relativeRadius = w.radius / m_drivetrain.wheels[0].radius;
}

void KtCarSimulation::rebuildWheelProfiles() {
  const KtCarBodyDamage* lattice = m_bodyDamage.isPresent() ? &m_bodyDamage : nullptr;
  for (uint32_t i = 0; i < kWheelCount; ++i) {
    // the lattice lies in the damage data's frame, before the centre-of-mass offset
    const KtVector4 hub = sub(m_wheelPositions[i], m_centreOffset);
    const float width = i < 2 ? m_parameters.rear_width : m_parameters.front_width;
    const KtCarWheelStages::KtWheelDeformation d =
        KtCarWheelStages::wheelProfile(lattice, hub, m_drivetrain.wheels[i].radius, width, m_groundContact.sample(i));
    m_damageCar.wheels[i].displacement = d.displacement;
    m_damageCar.wheels[i].deformationAngle = d.angle;
  }
}

void KtCarSimulation::resetTyres() {
  for (uint32_t i = 0; i < kWheelCount; ++i) {
    KtCarTyreState& t = m_tyres[i];
    const KtVector4& m = m_wheelPositions[i];
    // Clears the whole state, burst flag included; the contact and box positions are then filled
    // in again, since zero would put them at an origin.
    t = KtCarTyreState{};
    t.contactPoint = transform(m_transform, {m.x, m.y - m_drivetrain.wheels[i].radius, m.z, 1.0f});
    t.collisionPosition = m;
    for (float& z : m_wheels[i].tyreTemperature) z = m_parameters.ambient_temperature;
  }
  m_visual.reset();
}

// Reports a wheel pushed past its highest position. With a top of 0.1 and travel of 0.13 the point
// lies at the top height and depth is 0.03. When it returns false the two outputs are left as they
// were.
bool KtCarSimulation::bumpStop(uint32_t i, KtVector4& point, float& depth) const {
  if (i >= kWheelCount || m_groundContact.getSample(i).geometry == nullptr) return false;
  const float top = m_wheels[i].maxHeight;
  const float travel = m_drivetrain.wheels[i].travel;
  if (!(travel > top)) return false;
  const KtVector4& m = m_wheelPositions[i];
  point = transform(m_transform, {m.x, top, m.z, 1.0f});
  depth = travel - top;
  return true;
}

// Adds contacts to the shared world, so stepAll calls it after the jobs have finished, on its own
// thread.
void KtCarSimulation::addBumpStops() {
  if (m_world == nullptr || m_body == nullptr || m_frozen != 0) return;
  // The chassis box is preferred; without one the body's first geometry stands for the chassis,
  // and a body with no geometry gets no bump stops.
  KtPhysicsGeometry* chassis = m_collision.getSlot(KtCarCollision::kBox);
  if (chassis == nullptr && m_body->getRecord()->firstGeometry != nullptr) chassis = m_body->getRecord()->firstGeometry->handle;
  if (chassis == nullptr) return;
  for (uint32_t i = 0; i < kWheelCount; ++i) {
    KtVector4 point;
    float depth = 0.0f;
    if (!bumpStop(i, point, depth)) continue;
    // Separation is negative for an overlap, the same sign handleContact expects.
    m_world->addContact(chassis, m_groundContact.getSample(i).geometry, point, m_transform.col[1], -depth, 1, 1);
  }
}

// Brings the geometries in line with the enabled and frozen flags, once per change marked by
// m_dirty. It runs before the jobs, while no step is using them.
void KtCarSimulation::applyActivity() {
  if (m_dirty == 0) return;
  m_dirty = 0;
  // Empties the queue before anything new is added, so old and new changes do not mix.
  m_collision.flush(m_body);
  const uint8_t active = m_requestedEnabled != 0 && m_frozen == 0 ? 1 : 0;
  const bool hull = m_hullAfterReset != 0;
  m_hullAfterReset = 0;
  // A pending hull from a reset passes even without a change in activity; an inactive car with
  // such a hull then does nothing more, as rebuildGeometries would have no effect.
  if (active == m_active && !hull) return;
  const bool activated = active != m_active;
  m_active = active;
  if (active != 0) rebuildGeometries();
  else if (activated) m_collision.queueGeometryRemoval();
  m_collision.flush(m_body);
}

// Queues a new set from the current radii, positions and lattice. The caller, or stepAll after the
// jobs, flushes it.
void KtCarSimulation::rebuildGeometries() {
  if (m_active == 0) return;  // an inactive car has no geometries
  float radii[kWheelCount], widths[kWheelCount];
  const KtHandlingParameterSet& p = m_parameters;
  for (uint32_t i = 0; i < kWheelCount; ++i) {
    radii[i] = m_drivetrain.wheels[i].radius;
    widths[i] = i < 2 ? p.rear_width : p.front_width;
  }
  m_collision.rebuild(m_bodyDamage.isPresent() ? &m_bodyDamage : nullptr, m_wheelPositions, radii, widths);
}

// The user value is the car pointer given in create. The loop finds the side the car's body is on
// and handles the contact once, even if both sides were its own.
void KtCarSimulation::onContact(const KtPhysicsContact& contact, float, int32_t, uintptr_t user) {
  KtCarSimulation* car = reinterpret_cast<KtCarSimulation*>(user);
  const KtPhysicsGeometry* sides[2] = {contact.geometryA, contact.geometryB};
  for (uint32_t side = 0; side < 2; ++side) {
    if (sides[side] == nullptr || sides[side]->getBody() != car->m_body) continue;
    car->handleContact(contact, side);
    return;
  }
}

void KtCarSimulation::handleContact(const KtPhysicsContact& contact, uint32_t side) {
  constexpr float kNoContact = 3.4028235e38f;
  // The largest float marks an entry without a real contact, so it must not count as an impact or
  // reset the time since the last one.
  if (contact.separation == kNoContact) return;
  const float depth = std::max(0.0f, -contact.separation);
  m_sinceContact = 0.0f;
  // Turned round when the car is side 1, so damage and listeners see the normal from the same
  // point of view in both cases.
  const KtVector4 normal = side == 1 ? scale(contact.normal, -1.0f) : contact.normal;
  m_lastImpact = m_damage.applyImpact(contact.position, normal, depth, KtHandlingDamageState::kCollision);
  // Compares squares, so the limit is a speed of about 3.16.
  if (m_speed * m_speed < 10.0f) {
    // a slow car pressed into something leans less on its springs
    const float t = std::clamp(1.0f - 0.2f * depth / m_mass, 0.0f, 1.0f);
    // t = 1 allows the full scale of 1 and t = 0 only 0.125. The clamp can lower the present value
    // but not raise it; stageChassis brings it back over time.
    m_drivetrain.groundScale = std::clamp(m_drivetrain.groundScale, 0.0f, 0.125f + 0.875f * t);
  }
  KtPhysicsGeometry* other = side == 0 ? contact.geometryB : contact.geometryA;
  // Listeners are called after the damage is applied, in slot order, and empty slots are passed
  // over.
  for (const Listener& l : m_listeners)
    if (l.function != nullptr) l.function(this, l.user, other, contact.position, normal, depth);
}

// Takes the first free slot. Entries are not compared, so adding the same listener twice gets it
// called twice.
KtErrorCode KtCarSimulation::addContactListener(ContactListener listener, uintptr_t user) {
  for (Listener& l : m_listeners) {
    if (l.function != nullptr) continue;
    l = {listener, user};
    return KtErr::kOk;
  }
  return KT_FAIL(KtErr::kNoMemory, "car: the %u contact listener slots are taken", kContactListeners);
}

void KtCarSimulation::getVisualTransform(KtMatrix4& out) const {
  // Starts from the pose syncFromBody stored, not from m_transform, which a running step works
  // with.
  KtMatrix4::multiply(out, m_visibleTransform, m_visual.tilt);
  // the model's origin lies the centre-of-mass offset from the body's
  const KtVector4 o = m_centreOffset;
  // The offset is turned into the tilted body's axes before it is added, so the model's origin
  // swings with the body.
  out.col[3] = add(out.col[3], add(add(scale(out.col[0], o.x), scale(out.col[1], o.y)), scale(out.col[2], o.z)));
  out.col[3].w = 1.0f;
}

// Hands the results of the step to the body, the damage and the collision. A frozen car keeps its
// body's velocities, but its damage and collision are still served.
void KtCarSimulation::postStep(float dt) {
  if (m_body != nullptr && m_frozen == 0) {
    m_linearVelocity.w = m_angularVelocity.w = 0.0f;
    m_body->setLinearVelocity(m_linearVelocity);
    m_body->setAngularVelocity(m_angularVelocity);
  }
  stepBodyDamage(dt);
  // The damage step reads m_damageCar, which was attached in create, so these fields must be
  // current before the call.
  m_damageCar.bodyTransform = m_transform;
  m_damageCar.gear = m_transmission.gear;
  m_damageCar.bodySecondState = m_bodyDamage.getSecondState();
  m_damage.step(dt);
  // both queued, swapped after the jobs
  const bool modeChanged = m_collision.updateContactMode(m_nearestSquared);
  if (m_bodyDamage.takeRebuildRequest()) {
    rebuildGeometries();
    rebuildWheelProfiles();
  } else if (modeChanged) {
    rebuildGeometries();
  }
  for (uint32_t i = 0; i < kWheelCount; ++i) m_collision.placeWheel(i, m_tyres[i].collisionPosition);
  // The trigger runs 1.1 steps ahead in the car's own axes: at 40 forward and dt 0.02 it lies 0.88
  // in front.
  const float lead = 1.1f * dt;
  m_collision.placeLeadingTrigger({lead * dot3(m_linearVelocity, m_transform.col[0]), lead * dot3(m_linearVelocity, m_transform.col[1]),
                                   lead * dot3(m_linearVelocity, m_transform.col[2]), 0.0f});
  m_sinceContact += dt;
  // Gear events join the car's queue and the source is cleared, or they would be sent again next
  // step.
  for (uint32_t i = 0; i < m_transmission.events.count; ++i) (void)m_events.push(m_transmission.events.values[i]);
  m_transmission.events.clear();
  ++m_steps;
}

// One full frame for one car. With dt 0 the step is skipped, which also avoids its division by dt,
// while state is still read and written.
void KtCarSimulation::run(float dt) {
  preStep();
  if (dt > 0.0f) step(dt);
  postStep(dt);
}

// Takes the pose for drawing from the body. A frozen car keeps its last one.
void KtCarSimulation::syncFromBody() {
  if (m_frozen != 0 || m_body == nullptr) return;
  m_body->getTransform(m_visibleTransform);
  m_body->getLinearVelocity(m_visibleLinear);
  m_body->getAngularVelocity(m_visibleAngular);
}

// Folds selected engine, control and wheel values into a running hash. The order is part of the
// result, so two runs compare only if both use this sequence.
uint64_t KtCarSimulation::hashState(uint64_t hash) const {
  hash = mix(hash, m_engine.speed);
  hash = mix(hash, static_cast<float>(m_transmission.gear));
  hash = mix(hash, m_controls.clutch);
  for (const KtCarWheel& w : m_wheels) {
    hash = mix(hash, w.spinRate);
    hash = mix(hash, w.steerSin);
    hash = mix(hash, w.brakeTemperature);
  }
  return hash;
}

void KtCarJob::execute(KtWorkerThreadTask*) {
  // Even an empty job goes on to signal, because stepAll waits for that without a time limit. The
  // signal is last: after it the car may be used by another thread.
  if (car != nullptr) car->run(dt);
  (void)done.set();
}

KtCarList::~KtCarList() {
  // A worker may still touch its job just after signalling, so the jobs must be idle before their
  // storage goes.
  for (const KtCarJob& job : m_jobs) job.awaitIdle();
}

// Adding A, B and C gives A, then B A, then C A B. With an empty list the move is harmless, since
// slot 0 is written next.
KtErrorCode KtCarList::add(KtCarSimulation* car) {
  KT_FAIL_IF(m_count >= kMaxCars, KtErr::kNoMemory, "car list: %u cars listed, no room for another", m_count);
  // the new car goes to the front; the one there moves to the end
  m_cars[m_count] = m_cars[0];
  m_cars[0] = car;
  ++m_count;
  return KtErr::kOk;
}

void KtCarList::remove(KtCarSimulation* car) {
  for (uint32_t i = 0; i < m_count; ++i) {
    if (m_cars[i] != car) continue;
    // The last car fills the gap, so removal is quick but changes the order. A car that is not
    // listed changes nothing.
    m_cars[i] = m_cars[--m_count];
    m_cars[m_count] = nullptr;
    return;
  }
}

// Copies what the slipstream needs into a plain record, so the calculation does not touch the
// cars.
void KtCarSimulation::fillSlipstream(KtSlipstreamCar& out) const {
  out.active = m_frozen == 0 ? 1 : 0;
  out.position = m_transform.col[3];
  out.forward = m_transform.col[2];
  out.side = m_transform.col[0];
  out.speed = m_speed;
  out.gear = m_transmission.gear;
  out.upShiftSpeed = m_transmission.upShiftSpeeds[std::clamp(m_transmission.gear, 0, 10)];
  // the top gear's up-shift speed reads 10000 here: no higher gear
  if (out.upShiftSpeed >= 10000.0f) out.upShiftSpeed = 0.0f;
  out.engineSpeed = m_engine.speed;
  out.maxEngineSpeed = m_engine.revLimit;
}

// Prepares the cars one by one, steps them in jobs or on this thread, waits for all, and then does
// the work on the shared world alone again.
void KtCarList::stepAll(float dt, KtWorkerSet* set) {
  KtSlipstreamCar shelter[kMaxCars];
  // Records are gathered for all cars first, as each car's factor depends on the others.
  for (uint32_t i = 0; i < m_count; ++i) m_cars[i]->fillSlipstream(shelter[i]);
  KtCarSlipstream::updateSlipstream(shelter, m_count);
  for (uint32_t i = 0; i < m_count; ++i) {
    m_cars[i]->setSlipstreamFactor(shelter[i].factor);
    m_cars[i]->applyActivity();
    m_cars[i]->flushGeometryQueues();
    // taken before the jobs: a job reads no other car
    float nearest = 200.0f;
    // Squared distances, starting at 200: a car with no other within about 14.1 reports 200.
    for (uint32_t j = 0; j < m_count; ++j) {
      if (j == i) continue;
      const KtVector4 d = KtPhysicsMath::sub(shelter[j].position, shelter[i].position);
      nearest = std::min(nearest, KtPhysicsMath::dot3(d, d));
    }
    m_cars[i]->setNearestCarSquared(nearest);
  }
  // Cars up to this count get a job slot; with 30 cars and 24 slots the last six are stepped
  // directly.
  const uint32_t jobs = std::min(m_count, kMaxJobs);
  // A car's step takes a few microseconds, about what handing it to a worker and back costs:
  // a few cars step here (a job reads no other car, so the order changes nothing).
  const bool here = m_count <= kInlineCars || set == nullptr;
  KtWorkerJob* queue[kMaxJobs];
  for (uint32_t i = 0; i < jobs; ++i) {
    KtCarJob& job = m_jobs[i];
    job.awaitIdle();  // the worker's last store to the job may still follow last frame's signal
    job.car = m_cars[i];
    job.dt = dt;
    (void)job.done.reset();
    queue[i] = &job;
  }
  // One wake-up for the lot; when the queue is full the rest runs here.
  const uint32_t queued = here ? 0 : set->submitJobs(queue, jobs);
  // Inline stepping uses the same path: queued is then 0, so this loop runs each job here, and its
  // signal satisfies the wait below.
  for (uint32_t i = queued; i < jobs; ++i) m_jobs[i].execute(nullptr);
  // the job pool holds 24: the cars beyond step here while the jobs run
  for (uint32_t i = jobs; i < m_count; ++i) m_cars[i]->run(dt);
  // The workers take cars from the front; this thread takes them from the back instead of
  // waiting idle, until it meets one a worker has.
  for (uint32_t i = queued; i-- > 0;)
    if (!set->runIfQueued(&m_jobs[i])) break;
  // Nothing below may start while a worker still steps a car, so this is the point where the frame
  // comes together.
  for (uint32_t i = 0; i < jobs; ++i) (void)m_jobs[i].done.wait(KtWaitable::kForever);
  for (uint32_t i = 0; i < m_count; ++i) {
    // Flushed before the bump stops, which look up the chassis geometry and must find the new one.
    m_cars[i]->flushGeometryQueues();
    m_cars[i]->addBumpStops();
  }
}

// Meant for a moment when the bodies hold their new poses; called earlier, the cars would be drawn
// where they were before.
void KtCarList::syncFromBodies() {
  for (uint32_t i = 0; i < m_count; ++i) m_cars[i]->syncFromBody();
}

// The listeners run on the calling thread in list order, which shifts as cars come and go.
void KtCarList::notifyOwners() {
  for (uint32_t i = 0; i < m_count; ++i) m_cars[i]->notifyOwner();
}
