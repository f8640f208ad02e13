// The wheel stages of the car step around the tyre model, and the visual body motion.
#include "physics/vehicle/kt_car_wheel_stages.h"

#include "base/math/kt_math.h"
#include "physics/collision/kt_physics_math.h"
#include "physics/vehicle/kt_car_body_damage.h"
#include "physics/vehicle/kt_car_ground_contact.h"
#include "physics/vehicle/kt_handling_parameter_set.h"
#include "physics/vehicle/kt_surface_mechanics.h"

#include <algorithm>
#include <cmath>

using namespace KtPhysicsMath;

namespace {
constexpr float kPatchLimit = 0.02f;
constexpr uint32_t kNoiseSize = 60;

// A zero vector has no direction, so up is returned instead of dividing by zero.
KtVector4 normalisedOrUp(const KtVector4& v) {
  const float l = length3(v);
  return l > 0.0f ? scale(v, 1.0f / l) : KtVector4{0.0f, 1.0f, 0.0f, 0.0f};
}

// Interpolates between neighbouring entries, with entry 59 leading back to entry 0 so the noise
// loops. Phase is expected in 0 to 60, which visualBody ensures; a null table gives no noise.
float noiseAt(const float* table, float phase) {
  if (table == nullptr) return 0.0f;
  const float whole = std::trunc(phase);
  const uint32_t i = static_cast<uint32_t>(std::clamp(whole, 0.0f, 59.0f));
  const float a = table[i], b = table[(i + 1) % kNoiseSize];
  return a + (b - a) * (phase - whole);
}

// How far one axle may lift the body before its wheels hang below their drawn height.
float axleExcess(float a, float b) { return std::max(0.0f, std::min(a, b)); }
}  // namespace

void KtCarVisualBody::reset() {
  tilt = KtMatrix4{};
  filtered = KtVector4{};
  phase[0] = phase[1] = 0.0f;
}

// Models the tyre's grip on the ground as a point remembered between steps. The offset from the
// ground point is stored in patchOffset, side first, then forward.
void KtCarWheelStages::stickContactPatch(KtCarTyreState& tyre, const KtVector4& groundPoint, const KtVector4& side,
                                         const KtVector4& forward, float spin, float radius, float dt) {
  // the patch rolls with the tyre, then trails the wheel by at most 0.02 m each way
  const KtVector4 rolled = add(tyre.contactPoint, scale(forward, spin * radius * dt));
  const KtVector4 offset = sub(rolled, groundPoint);
  tyre.patchOffset[0] = std::clamp(dot3(offset, side), -kPatchLimit, kPatchLimit);
  tyre.patchOffset[1] = std::clamp(dot3(offset, forward), -kPatchLimit, kPatchLimit);
  // contactPoint carries over to the next step, so a non-finite offset has to be cleared here or
  // it would persist.
  if (!std::isfinite(tyre.patchOffset[0])) tyre.patchOffset[0] = 0.0f;
  if (!std::isfinite(tyre.patchOffset[1])) tyre.patchOffset[1] = 0.0f;
  // Rebuilt from the clamped offsets, so the point drops whatever part lay outside the side and
  // forward directions.
  tyre.contactPoint = add(groundPoint, add(scale(side, tyre.patchOffset[0]), scale(forward, tyre.patchOffset[1])));
  tyre.contactPoint.w = 1.0f;
}

// Wear 0 leaves full grip and wear 1 leaves 0.75 * 0.5 = 0.375. The burst parameters act as a
// loss: 0.3 leaves 70 percent.
float KtCarWheelStages::gripFactor(const KtCarTyreState& tyre, uint32_t wheel, const KtHandlingParameterSet& p) {
  float g = 1.0f * (1.0f - 0.25f * tyre.wear) * (1.0f - 0.5f * tyre.wear) * 1.0f;
  if (tyre.burst != 0) g *= 1.0f - (wheel >= 2 ? p.front_burst_tyre_grip_multiple : p.rear_burst_tyre_grip_multiple);
  return g;
}

// Returns a grip multiplier for a hard start, 1 meaning no loss, and flags the wheelspin in tyre.
// It needs a launch gear, more than 0.9 throttle and a low speed; rolling backwards in first
// counts as low.
float KtCarWheelStages::startingWheelspin(KtCarTyreState& tyre, const KtCarLaunchState& car,
                                          const KtHandlingParameterSet& p) {
  const bool launchGear = car.gear == 1 || (p.wheelspin_grip_loss_was_negative != 0 && car.gear == 10);
  const float none = p.speed_for_no_starting_wheelspin;
  const bool slow = car.speed < none || (car.gear == 1 && car.forwardSpeed < 0.0f);
  if (!launchGear || !(car.throttle > 0.9f) || !slow) {
    tyre.wheelspin = 0;
    return 1.0f;
  }
  tyre.wheelspin = 1;
  const float span = none - p.speed_for_full_starting_wheelspin;
  // With no loss from speed 10, full loss at 2 and a grip loss of 0.4, speed 6 gives k = 0.5 and a
  // multiplier of 0.8.
  const float k = span != 0.0f ? KtMath::clamp01((none - car.speed) / span) : 1.0f;
  return 1.0f - k * std::fabs(p.stating_wheelspin_grip_loss);
}

// Heats the three strips of the tyre from rolling and sliding, then cools them towards ambient and
// evens them out. In the air the temperatures stand still and only the flight time grows.
void KtCarWheelStages::tyreTemperature(KtCarTyreState& tyre, float* t, bool onGround, float spin, float load,
                                       float lateralForce, float longitudinalForce, float camber, uint32_t wheel,
                                       bool front, const KtMatrix4& chassis, const KtVector4& sideForce,
                                       const KtHandlingParameterSet& p, float dt) {
  if (!onGround) {
    tyre.timeInAir += dt;
    return;
  }
  // Tested before the timer is cleared, so the first grounded step after a flight longer than 0.5
  // sets the flag.
  if (tyre.timeInAir > 0.5f) tyre.landed = 1;
  tyre.timeInAir = 0.0f;
  const float work = std::min(std::sqrt(lateralForce * lateralForce + longitudinalForce * longitudinalForce), 8.0f * load);
  const float input = std::fabs(spin) * load * p.tyre_patch_temp_roll_rate + work * p.tyre_patch_temp_work_rate;
  const float s = front ? p.tyre_patch_shape_front : p.tyre_patch_shape_rear;
  const float side = wheel == 0 || wheel == 2 ? -1.0f : 1.0f;
  // the axle tilted by the camber decides which edge works harder
  const KtVector4 axle = add(scale(chassis.col[0], std::cos(camber)), scale(chassis.col[1], side * std::sin(camber)));
  const float k = side * dot3(axle, sideForce);
  // The three weights add up to 3 whatever s and k are, so they move heat across the tread without
  // adding any. With s = 0.2 and k = 0 they are 1.1, 0.8 and 1.1.
  t[0] += input * (1.0f + s / 2.0f - k) * dt;
  t[1] += input * (1.0f - s) * dt;
  t[2] += input * (1.0f + s / 2.0f + k) * dt;
  const float ambient = p.ambient_temperature;
  for (int i = 0; i < 3; ++i) t[i] += (ambient - t[i]) * p.tyre_patch_temp_road_rate * dt;
  for (int i = 0; i < 2; ++i) {
    // What one strip gains its neighbour loses, so spreading keeps the total. The second pass
    // already sees the changed middle strip.
    const float flow = (t[i + 1] - t[i]) * p.tyre_patch_temp_spread_rate * dt;
    t[i] += flow;
    t[i + 1] -= flow;
  }
}

// Gives each wheel a deceleration that ramps up between the surface's two speeds, plus its damage
// drag. A wheel without a surface adds nothing, damage drag included, but still counts in the
// mean.
void KtCarWheelStages::surfaceDrag(float* decel, const KtSurfaceMechanics* const* surfaces, const float* damageDrag,
                                   float speed) {
  float sum = 0.0f;
  for (int i = 0; i < 4; ++i) {
    decel[i] = 0.0f;
    const KtSurfaceMechanics* s = surfaces[i];
    if (s == nullptr) continue;
    const float span = s->speedForMaximumSlowdown - s->minimumSpeedForSlowdown;
    const float k = span > 0.0f ? KtMath::clamp01((speed - s->minimumSpeedForSlowdown) / span)
                                : (speed >= s->minimumSpeedForSlowdown ? 1.0f : 0.0f);
    decel[i] = k * s->getSlowdown() + damageDrag[i];
    sum += decel[i];
  }
  // the wheels share their drag, so one soft wheel does not spin the car round
  const float mean = sum / 4.0f;
  // The total stays the same. A drag of 4 on one wheel alone has mean 1, so that wheel gets 1.15
  // and the others 0.95 each.
  for (int i = 0; i < 4; ++i) decel[i] = 0.95f * mean + 0.05f * decel[i];
}

float KtCarWheelStages::rigidAxleCamber(float leftTravel, float rightTravel, float leftX, float rightX) {
  const float span = std::fabs(rightX - leftX);
  return span > 0.0f ? std::atan((rightTravel - leftTravel) / span) : 0.0f;
}

// Builds the drawn body's tilt from four sources: filtered acceleration, noise, suspension travel,
// and the lift needed to clear the wheels. They are summed into an up vector, from which the
// matrix is made. The filter and noise phases live in body, so it must be kept between steps.
void KtCarWheelStages::visualBody(KtCarVisualBody& body, const KtCarVisualInput& in, const KtHandlingParameterSet& p,
                                  float dt) {
  const KtVector4& right = in.chassis.col[0];
  const KtVector4& forward = in.chassis.col[2];
  // the filtered acceleration, its vertical part dropped
  if (dt > 0.0f) {
    const KtVector4 a = scale(sub(in.linearVelocity, in.previousLinearVelocity), 1.0f / dt);
    const float b = KtMath::clamp01(p.visual_acc_new_rate * dt);
    body.filtered = add(scale(a, b), scale(body.filtered, 1.0f - b));
  }
  const float capRoll = std::fabs(p.visual_acc_cap_roll), capPitch = std::fabs(p.visual_acc_cap_pitch);
  float lat = std::clamp(dot3(body.filtered, right), -capRoll, capRoll);
  float lon = std::clamp(dot3(body.filtered, forward), -capPitch, capPitch);
  if (!std::isfinite(lat) || !std::isfinite(lon)) lat = lon = 0.0f;
  // The capped parts are written back, so the filter cannot build up beyond the caps and recovers
  // at once when the force reverses.
  body.filtered = add(scale(right, lat), scale(forward, lon));
  body.filtered.w = 0.0f;
  // the tilt is worked out in car space: right (1, 0, 0), up (0, 1, 0), forward (0, 0, 1)
  KtVector4 u = {p.visual_acc_scale_roll * lat, 0.0f, p.visual_acc_scale_pitch * lon, 0.0f};

  const float vibSpan = p.visual_vib_top_speed - p.visual_vib_bottom_speed;
  const float vibK = vibSpan != 0.0f ? KtMath::clamp01((in.speed - p.visual_vib_bottom_speed) / vibSpan) : 0.0f;
  const float amount = p.visual_vib_bottom_amount + (p.visual_vib_top_amount - p.visual_vib_bottom_amount) * vibK;
  const float advance[2] = {20.0f * std::fabs(dt) * p.visual_vib_frequency, 20.0f * std::fabs(dt) * p.visual_vib_interval};
  for (int i = 0; i < 2; ++i) {
    body.phase[i] += std::isfinite(advance[i]) ? advance[i] : 0.0f;
    // Keeps the phase inside the 60-entry noise loop, as noiseAt needs.
    body.phase[i] = std::fmod(std::max(body.phase[i], 0.0f), 60.0f);
  }
  const float gateSpan = p.visual_vib_max_threshold - p.visual_vib_min_threshold;
  // A second reading of the first table at its own pace opens and closes the vibration, so it
  // comes in bursts.
  const float gate = gateSpan != 0.0f ? KtMath::clamp01((noiseAt(in.noise[0], body.phase[1]) - p.visual_vib_min_threshold) / gateSpan) : 0.0f;
  const float vib[2] = {amount * gate * noiseAt(in.noise[0], body.phase[0]), amount * gate * noiseAt(in.noise[1], body.phase[0])};

  const KtVector4* w = in.wheelPosition;
  const float* t = in.travel;
  const float track = std::fabs(w[1].x - w[0].x), base = std::fabs(w[2].z - w[0].z);
  // the file's amplifications are kept plus 1
  const float roll = track > 0.0f ? ((t[0] + t[2]) / 2.0f - (t[1] + t[3]) / 2.0f) / track * (p.visual_amplification_roll - 1.0f) : 0.0f;
  const float pitch = base > 0.0f ? ((t[2] + t[3]) / 2.0f - (t[0] + t[1]) / 2.0f) / base * (p.visual_amplification_pitch - 1.0f) : 0.0f;
  u = normalisedOrUp({u.x + vib[0] + roll, u.y + 1.0f, u.z + vib[1] + pitch, 0.0f});

  // a wheel pushed up past its drawn height lifts the body
  const float excess[4] = {t[0] - p.visual_rear_max_height, t[1] - p.visual_rear_max_height,
                           t[2] - p.visual_front_max_height, t[3] - p.visual_front_max_height};
  const float rear = axleExcess(excess[0], excess[1]), front = axleExcess(excess[2], excess[3]);
  // The lift both axles need; the rest, needed at one axle alone, is met below by tilting about
  // the other.
  float c = std::min(front, rear);
  const KtVector4 h = {0.0f, 0.0f, 1.0f, 0.0f};
  const KtVector4 s = {-1.0f, 0.0f, 0.0f, 0.0f};
  const float zR = w[0].z - in.centreOffset.z, zF = w[2].z - in.centreOffset.z;
  // The hinge formulas divide by the axle distance and by each axle's own offset.
  if (zF != zR && zF != 0.0f && zR != 0.0f) {
    float m = 0.0f, k = 0.0f;
    bool applies = false;
    if (front > c) {  // hinged at the rear axle
      const float d = front - c;
      // m is the lift at the centre and k the forward lean of the up vector. With d = 0.04 and
      // axles at -1.5 and 1.5, m is 0.02 and k about -0.013.
      m = -d * zR / (zF - zR);
      k = -(d - m) / zF;
      // The lean is replaced when the body is not already tilted far enough to clear the axle; the
      // lift m is added either way.
      applies = dot3(u, h) > k * u.y;
    } else if (rear > c) {  // hinged at the front axle
      const float d = rear - c;
      m = d * zF / (zF - zR);
      k = -(d - m) / zR;
      applies = dot3(u, h) < k * u.y;
    }
    c += m;
    if (applies) u = normalisedOrUp(add(add(KtVector4{0.0f, u.y, 0.0f, 0.0f}, scale(s, dot3(u, s))), scale(h, k * u.y)));
  }

  // Swapping x and y with one sign changed gives a vector square to u, and the cross product
  // completes the frame, so the matrix has no shear.
  KtVector4 r = normalisedOrUp({u.y, -u.x, 0.0f, 0.0f});
  KtVector4 f = cross(r, u);
  if (r.x < 0.0f) r = scale(r, -1.0f);
  r.w = f.w = u.w = 0.0f;
  body.tilt.col[0] = r;
  body.tilt.col[1] = u;
  body.tilt.col[2] = f;
  // The lift runs along the tilted up direction, not the car's own.
  body.tilt.col[3] = {c * u.x, c * u.y, c * u.z, 1.0f};
}

// Samples the wheel's rim at even angles and stores its distance from the hub, then returns how
// the hub moved and how far the axle tilted. Without damage the profile is a plain circle and the
// default deformation is returned.
KtCarWheelStages::KtWheelDeformation KtCarWheelStages::wheelProfile(const KtCarBodyDamage* damage, const KtVector4& hub, float radius,
                                                  float width, KtGroundSample& sample) {
  constexpr uint32_t kSamples = sizeof(sample.angular) / sizeof(sample.angular[0]);
  const bool dented = damage != nullptr && damage->isPresent();
  const KtVector4 at = {hub.x, hub.y, hub.z, 1.0f};
  const KtVector4 centre = dented ? damage->displacePoint(at) : at;
  sample.angularBase = radius;
  for (uint32_t k = 0; k < kSamples; ++k) {
    const float a = 6.2831853f * static_cast<float>(k) / static_cast<float>(kSamples);
    const KtVector4 out = {0.0f, std::cos(a), std::sin(a), 0.0f};
    sample.angular[k].angle = a;
    sample.angular[k].value = radius;
    if (!dented) continue;
    const KtVector4 rim = damage->displacePoint(add(at, scale(out, radius)));
    // Measured from the displaced hub along the undamaged direction, so a shift of the whole wheel
    // does not count as a dent.
    sample.angular[k].value = dot3(sub(rim, centre), out);
  }
  KtCarWheelStages::KtWheelDeformation d;
  if (!dented) return d;
  d.displacement = sub(centre, at);
  d.displacement.w = 0.0f;
  const KtVector4 half = {0.5f * width, 0.0f, 0.0f, 0.0f};
  const KtVector4 axle = sub(damage->displacePoint(add(at, half)), damage->displacePoint(sub(at, half)));
  const float length = length3(axle);
  // The angle between the bent axle and the car's x axis, without a sign. The clamp keeps rounding
  // from pushing acos out of its range, and an axle of no length gives 0.
  d.angle = length > 0.0f ? std::acos(std::clamp(std::fabs(axle.x) / length, 0.0f, 1.0f)) : 0.0f;
  return d;
}
