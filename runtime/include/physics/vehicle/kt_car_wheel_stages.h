// The wheel stages around a simulated car's tyres: the contact patch that sticks to the road,
// the per-wheel grip factors with starting wheelspin, tyre temperatures and landings, the drag
// of soft surfaces, and the tilt and offset the body is drawn with (which never act on physics).
#pragma once

#include "base/math/kt_matrix4.h"
#include "base/math/kt_vector4.h"

#include <cstdint>

class KtCarBodyDamage;
struct KtGroundSample;
struct KtHandlingParameterSet;
struct KtSurfaceMechanics;

// What a wheel keeps of its tyre between steps besides its `KtCarWheel`.
struct KtCarTyreState {
  KtVector4 contactPoint;        // world, where the tyre touches the road
  float patchOffset[2] = {};     // side, forward: within +-0.02 m of the ground point
  float timeInAir = 0.0f;
  uint8_t landed = 0;            // touched down after more than 0.5 s in the air
  uint8_t burst = 0;
  uint8_t wheelspin = 0;
  float wear = 0.0f;
  float gripFactor = 1.0f;       // handed to the tyre model
  float gripValue = 0.0f;        // what the tyre had this step (0 in the air)
  float previousTravel = 0.0f;
  KtVector4 collisionPosition;   // car space, where the wheel's box goes
  float damageDrag = 0.0f;       // the handling-damage state's
  float camber = 0.0f;           // set by a rigid axle
};

// What the starting wheelspin reads of the car.
struct KtCarLaunchState {
  int32_t gear = 0;              // 10 reverse
  float throttle = 0.0f;         // effective
  float speed = 0.0f;
  float forwardSpeed = 0.0f;
};

// The body's drawn tilt: rows right, up, forward, the offset in the translation row.
struct KtCarVisualBody {
  KtMatrix4 tilt;
  KtVector4 filtered;            // the filtered acceleration (no vertical part)
  float phase[2] = {};           // 0..60 over the noise tables

  void reset();
};

// What the visual step reads of the car.
struct KtCarVisualInput {
  KtMatrix4 chassis;             // rows right, up, forward
  KtVector4 linearVelocity, previousLinearVelocity;
  float speed = 0.0f;
  float travel[4] = {};
  KtVector4 wheelPosition[4];    // car space
  KtVector4 centreOffset;        // the centre-of-mass offset of the wheel layout
  const float* noise[2] = {};    // the car's two 60-entry tables
};

namespace KtCarWheelStages {
// Rolls the contact point with the tyre, then keeps it within 0.02 m of the ground point
// along the wheel's side and forward axes.
void stickContactPatch(KtCarTyreState& tyre, const KtVector4& groundPoint, const KtVector4& side,
                       const KtVector4& forward, float spin, float radius, float dt);
// Wear and a burst tyre lower the grip (wheel index 0, 1 rear; 2, 3 front).
float gripFactor(const KtCarTyreState& tyre, uint32_t wheel, const KtHandlingParameterSet& p);
// A driven wheel at full throttle in first (or reverse) spins up below the no-wheelspin speed:
// returns the grip factor's multiplier and sets the wheelspin byte.
float startingWheelspin(KtCarTyreState& tyre, const KtCarLaunchState& car, const KtHandlingParameterSet& p);
// The tyre's three zone temperatures; in the air only its time there grows. The heat input
// comes from rolling under load and from the contact forces, spread by the patch shape and
// the camber.
void tyreTemperature(KtCarTyreState& tyre, float* temperature, bool onGround, float spin, float load,
                     float lateralForce, float longitudinalForce, float camber, uint32_t wheel, bool front,
                     const KtMatrix4& chassis, const KtVector4& sideForce, const KtHandlingParameterSet& p,
                     float dt);
// The decelerations of soft surfaces and damaged wheels, 95 % shared over the four wheels;
// a wheel in the air (null surface) gives 0 of its own.
void surfaceDrag(float* decel, const KtSurfaceMechanics* const* surfaces, const float* damageDrag, float speed);
// A rigid axle leans both wheels by the angle of the line between them: the right wheel gets
// it, the left its negative.
float rigidAxleCamber(float leftTravel, float rightTravel, float leftX, float rightX);
// One step of the visual tilt and offset.
void visualBody(KtCarVisualBody& body, const KtCarVisualInput& in, const KtHandlingParameterSet& p, float dt);

// How a wheel sits in the dented body.
struct KtWheelDeformation {
  KtVector4 displacement;       // of the hub
  float angle = 0.0f;           // of the axle against the car's x axis, radians
};
// The wheel's five profile samples around its rim (angle pi is the lowest point at spin angle
// 0), each the rim's distance from the hub along that direction, with the radius as the base:
// an undented wheel reads its radius everywhere. hub is in the body lattice's frame; without a
// lattice (damage null or absent) the wheel is whole.
KtWheelDeformation wheelProfile(const KtCarBodyDamage* damage, const KtVector4& hub, float radius, float width,
                                KtGroundSample& sample);
}  // namespace KtCarWheelStages
