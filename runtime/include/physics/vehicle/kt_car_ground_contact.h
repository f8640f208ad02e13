// Where the ground is under each wheel of a simulated car and what it is made of: wheel rays
// cast against the car's candidate geometries and then the physics world, the surface block
// of the hit material and the surface's bumps and slow waves; with the car simulation's small
// vector operations and its speed-dependent tyre inertia.
#pragma once

#include "base/math/kt_matrix4.h"
#include "base/math/kt_vector4.h"

#include <cstdint>

class KtPhysicsGeometry;
class KtPhysicsWorld;
struct KtHandlingParameterSet;
struct KtPhysicsMaterial;
struct KtSurfaceMechanics;

// What the update reads of one wheel.
struct KtGroundContactWheel {
  KtVector4 mount;           // car space
  KtVector4 suspensionAxis;  // world; the hit normal is measured against it
  float radius = 0.0f;
  float maxHeight = 0.0f;    // working
  float minHeight = 0.0f;
  float angle = 0.0f;        // the wheel's present spin angle
  uint8_t switchedOff = 0;
};

// What the update reads of its car.
struct KtGroundContactCar {
  static constexpr uint32_t kMaxWheels = 4;
  KtMatrix4 chassis;  // columns: right, up, forward, position
  KtGroundContactWheel wheels[kMaxWheels];
  uint32_t wheelCount = 4;
  float airBlend = 0.0f;
  float runningValue = 0.0f;  // advances with the distance driven
  float speed = 0.0f;
  uint32_t rayGroup = 0;      // the car's collision group for world casts
};

// The rigid-body state the impulse helpers work on.
struct KtCarBodyState {
  KtVector4 linearVelocity;
  KtVector4 angularVelocity;
  KtVector4 centre;
  float mass = 1.0f;
  KtMatrix4 inverseInertia;  // world
};

struct KtGroundSample {
  struct Angular {
    float angle = 0.0f;
    float value = 0.0f;
  };
  KtVector4 point;
  KtVector4 normal;
  float distance = 0.0f;
  const KtSurfaceMechanics* surface = nullptr;  // null in the air
  KtPhysicsGeometry* geometry = nullptr;        // what the ray hit
  uint32_t materialTag = 0;
  uint8_t hit = 0;
  float reciprocalHardness = 0.0f;
  float depth = 0.0f;
  float bumpOffset = 0.0f;
  float groundLevel = -1000.0f;
  Angular angular[5];
  float angularBase = 0.0f;
};

class KtCarGroundContact {
public:
  static constexpr float kGravity = 9.81f;
  static constexpr float kMaxHitCosine = 0.25881904f;  // cos 75 degrees

  void init(KtPhysicsWorld* world);
  void attach(const KtGroundContactCar* car);
  // The byte offset of the surface block in every material entry (the material library's
  // extension slot the car simulation registered).
  void setSurfaceOffset(uint32_t offset) { m_surfaceOffset = offset; }
  void setCandidates(KtPhysicsGeometry* const* list, uint32_t count);
  void clearSamples();
  void reset();
  void update(float dt);

  float nearestAngularSample(uint32_t wheel) const;
  const KtGroundSample& getSample(uint32_t wheel) const { return m_samples[wheel % KtGroundContactCar::kMaxWheels]; }
  KtGroundSample& sample(uint32_t wheel) { return m_samples[wheel % KtGroundContactCar::kMaxWheels]; }

  static float gravityMagnitude() { return kGravity; }
  static KtVector4 pointVelocity(const KtCarBodyState& body, const KtVector4& point);
  static void applyImpulseAtPoint(KtCarBodyState& body, const KtVector4& point, const KtVector4& impulse);
  // The factor of one inertia axis at speed: 1 up to the lowest speed, then along t squared
  // to the mid multiple and on to the high one.
  static float tyreInertiaFactor(float speed, float lowest, float mid, float high, float midMultiple, float highMultiple);
  // inertia (x, y, z) scaled by the three axes' factors at speed.
  static void scaleInertiaBySpeed(const KtHandlingParameterSet& p, float speed, float* inertia);
  // The 8-bit hash of a noise grid corner.
  static uint32_t cornerHash(uint32_t n);
  // Value noise over a grid repeating every 256 units: -1 .. 127/128.
  static float valueNoise(float a, float b);

private:
  bool castWheel(const KtVector4& from, const KtVector4& to, KtVector4& normal, float& fraction,
                 const KtPhysicsMaterial*& material, KtPhysicsGeometry*& geometry) const;
  void surfaceOffset(uint32_t wheel, const KtSurfaceMechanics& s, KtGroundSample& sample) const;

  float m_scale = 1.0f;
  KtPhysicsGeometry* const* m_candidates = nullptr;
  uint32_t m_candidateCount = 0;
  uint32_t m_surfaceOffset = 0;
  KtPhysicsWorld* m_world = nullptr;
  const KtGroundContactCar* m_car = nullptr;
  uint32_t m_wheelCount = 0;
  KtGroundSample m_samples[KtGroundContactCar::kMaxWheels];
};
