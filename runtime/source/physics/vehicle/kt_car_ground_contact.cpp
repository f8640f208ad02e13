// Wheel rays, surface sampling and value noise; the car's small vector operations.
#include "physics/vehicle/kt_car_ground_contact.h"

#include "physics/collision/kt_collision_geometry.h"
#include "physics/collision/kt_physics_material_table.h"
#include "physics/collision/kt_physics_math.h"
#include "physics/kt_physics_object.h"
#include "physics/kt_physics_ray_query.h"
#include "physics/kt_physics_world.h"
#include "physics/vehicle/kt_handling_parameter_set.h"
#include "physics/vehicle/kt_surface_mechanics.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

using namespace KtPhysicsMath;

// Prepares the sampler for a world but leaves the attached car alone, which attach sets
// separately. The world pointer is kept, so the world must outlive its use here.
void KtCarGroundContact::init(KtPhysicsWorld* world) {
  m_scale = 1.0f;
  m_candidates = nullptr;
  m_candidateCount = 0;
  m_world = world;
  for (KtGroundSample& s : m_samples) s = KtGroundSample{};
}

// The car is read again on each update through the kept pointer. Null detaches it and makes update
// do nothing. The wheel count is capped to the size of the wheel array.
void KtCarGroundContact::attach(const KtGroundContactCar* car) {
  m_car = car;
  m_wheelCount = car != nullptr ? std::min(car->wheelCount, KtGroundContactCar::kMaxWheels) : 0;
  for (KtGroundSample& s : m_samples) s.surface = nullptr;
}

// Keeps the caller's list without copying, so it must stay valid while rays are cast.
void KtCarGroundContact::setCandidates(KtPhysicsGeometry* const* list, uint32_t count) {
  m_candidates = list;
  m_candidateCount = list != nullptr ? count : 0;
}

// Forgets the hit but keeps point, normal, ground level and angular profile, all of which reset
// wipes too.
void KtCarGroundContact::clearSamples() {
  for (KtGroundSample& s : m_samples) {
    s.hit = 0;
    s.surface = nullptr;
    s.geometry = nullptr;
    s.distance = 0.0f;
    s.depth = 0.0f;
  }
}

void KtCarGroundContact::reset() {
  for (KtGroundSample& s : m_samples) s = KtGroundSample{};
}

// Finds the nearest hit among the candidates and asks the world only if none was hit. A world
// surface closer than a candidate is therefore not seen. On a miss the normal, material and
// geometry stay as passed in.
bool KtCarGroundContact::castWheel(const KtVector4& from, const KtVector4& to, KtVector4& normal, float& fraction,
                                   const KtPhysicsMaterial*& material, KtPhysicsGeometry*& geometry) const {
  bool hit = false;
  fraction = 1.0f;
  // the car's nearby geometries first, each with its own shape's ray test
  for (uint32_t i = 0; i < m_candidateCount; ++i) {
    const KtCollisionGeometry* g = m_candidates[i] != nullptr ? m_candidates[i]->getRecord() : nullptr;
    // The type indexes the table of ray tests, so values outside it are skipped first.
    if (g == nullptr || g->type < 0 || g->type >= kPhysicsGeometryTableSize) continue;
    KtVector4 n;
    float t = 1.0f, depth = 0.0f;
    const KtPhysicsMaterial* m = nullptr;
    // Only a strictly nearer hit replaces the current one, so the earlier candidate wins a tie and
    // a hit right at the ray's end is ignored.
    if (kPhysicsGeometryRayTests[g->type](g, from, to, n, t, depth, &m) == 0 || t >= fraction) continue;
    fraction = t;
    normal = n;
    material = m != nullptr ? m : g->material;
    geometry = m_candidates[i];
    hit = true;
  }
  if (hit || m_world == nullptr) return hit;
  KtPhysicsRayQuery query;
  query.setWorld(m_world);
  KtPhysicsRayResult result;
  if (query.castRay(from, to, result, m_car->rayGroup) == 0) return false;
  fraction = result.fraction;
  normal = result.hitNormal;
  material = result.hitGeometry->getRecord() != nullptr ? result.hitGeometry->getRecord()->material : nullptr;
  geometry = result.hitGeometry;
  return true;
}

// Casts one ray per wheel along the chassis up axis and fills its sample. Defaults are written for
// the wheels first, so one that is switched off, misses or meets a steep face reads as having no
// ground.
void KtCarGroundContact::update(float) {
  if (m_car == nullptr) return;
  const KtGroundContactCar& car = *m_car;
  const KtVector4 right = car.chassis.col[0];
  const KtVector4 up = car.chassis.col[1];
  for (uint32_t w = 0; w < m_wheelCount; ++w) {
    KtGroundSample& s = m_samples[w];
    s.groundLevel = -1000.0f;
    s.surface = nullptr;
    s.geometry = nullptr;
    s.hit = 0;
    s.normal = up;
  }
  for (uint32_t w = 0; w < m_wheelCount; ++w) {
    const KtGroundContactWheel& wheel = car.wheels[w];
    KtGroundSample& s = m_samples[w];
    if (wheel.switchedOff != 0) continue;
    const KtVector4 mount = transform(car.chassis, {wheel.mount.x, wheel.mount.y, wheel.mount.z, 1.0f});
    // The tyre's lowest point at zero travel. Heights along the ray are measured from here.
    const KtVector4 c = sub(mount, scale(up, wheel.radius));
    const float top = wheel.maxHeight + 0.25f;
    const float bottom = wheel.minHeight - 0.25f;
    // in the air the ray's end leans out towards the wheel's side
    const float side = wheel.mount.x < 0.0f ? -1.0f : 1.0f;
    // With airBlend 0.5 the factor is 0.5 and the ray's end moves 0.025 outwards. Up to one
    // seventh there is no lean.
    const float lean = 0.05f * std::clamp(1.4f * car.airBlend - 0.2f, 0.0f, 1.0f) * side;
    KtVector4 from = add(c, scale(up, top));
    KtVector4 to = add(add(c, scale(up, bottom)), scale(right, lean));
    from.w = to.w = 1.0f;
    KtVector4 normal;
    float fraction = 1.0f;
    const KtPhysicsMaterial* material = nullptr;
    KtPhysicsGeometry* geometry = nullptr;
    if (!castWheel(from, to, normal, fraction, material, geometry)) continue;
    if (dot3(normal, wheel.suspensionAxis) <= kMaxHitCosine) continue;  // 75 degrees or steeper
    // Turns the fraction back into a height on the scale of wheel travel. With limits of 0.1 and
    // -0.1 the ray runs from 0.35 to -0.35, so fraction 0.5 is level 0.
    s.groundLevel = top + (bottom - top) * fraction;
    s.point = add(from, scale(sub(to, from), fraction));
    s.point.w = 1.0f;
    s.normal = normal;
    s.distance = length3(sub(to, from)) * fraction;
    s.hit = 1;
    s.geometry = geometry;
    // A hit without a material still carries the wheel, but has no surface record and no bumps.
    if (material == nullptr) continue;
    s.materialTag = material->name;
    // The surface record sits inside the material at a byte offset, so the offset must match the
    // material's layout and the pointer is valid no longer than the material.
    s.surface = reinterpret_cast<const KtSurfaceMechanics*>(reinterpret_cast<const uint8_t*>(material) + m_surfaceOffset);
    s.reciprocalHardness = 1.0f / s.surface->hardness;
    s.depth = s.surface->depth;
    // Comes last because it reads the hit point and adds to the ground level just stored.
    surfaceOffset(w, *s.surface, s);
  }
}

namespace {
// 0 at no, 1 at full, along the way between.
float rampBetween(float x, float no, float full) {
  // Equal limits would divide by zero, so they act as a switch.
  if (full == no) return x >= full ? 1.0f : 0.0f;
  return std::clamp((x - no) / (full - no), 0.0f, 1.0f);
}
} // namespace

// Adds up to three height variations: short bumps, a long wave and the tyre's own profile. A zero
// magnitude or wavelength turns a noise part off, which also avoids dividing by zero.
void KtCarGroundContact::surfaceOffset(uint32_t wheel, const KtSurfaceMechanics& s, KtGroundSample& sample) const {
  const KtGroundContactCar& car = *m_car;
  float bump = 0.0f;
  if (s.bumpsMagnitude != 0.0f && s.bumpsWavelength != 0.0f) {
    // Fixed bumps use the hit position, so a place keeps its shape. Time-based ones use the
    // running value, with the wheel number as second coordinate to keep the wheels apart.
    const float a = s.bumpsTimeBased != 0 ? car.runningValue / s.bumpsWavelength : sample.point.x / s.bumpsWavelength;
    const float b = s.bumpsTimeBased != 0 ? static_cast<float>(wheel) : sample.point.z / s.bumpsWavelength;
    // Bumps fade in up to speed 10, so at speed 4 they have 40 percent of their height.
    bump = valueNoise(a, b) * s.bumpsMagnitude * std::min(1.0f, car.speed / 10.0f);
  }
  float wave = 0.0f;
  if (s.lsAmp != 0.0f && s.lsWavelen != 0.0f) {
    const float weight = rampBetween(car.speed, s.lsSsNo, s.lsSsFull) * rampBetween(car.speed, s.lsCsNo, s.lsCsFull);
    // Integer division gives wheels 0 and 1 one row and 2 and 3 the next, so each pair moves
    // together.
    wave = valueNoise(car.runningValue / s.lsWavelen, static_cast<float>(wheel / 2)) * s.lsAmp * weight;
  }
  // the real share of the bumps lifts the ground; the profile sample rides on top
  sample.bumpOffset = bump + wave + nearestAngularSample(wheel);
  // With bump 0.02, wave 0.01 and proportion 0.5 the ground rises by 0.015.
  sample.groundLevel += s.bumpsRealProportion * (bump + wave);
}

// Returns the profile value stored nearest to the wheel's present angle, less the base. No
// interpolation takes place, so the result changes in steps.
float KtCarGroundContact::nearestAngularSample(uint32_t wheel) const {
  const KtGroundSample& s = m_samples[wheel % KtGroundContactCar::kMaxWheels];
  const float angle = m_car != nullptr && wheel < m_wheelCount ? m_car->wheels[wheel].angle : 0.0f;
  const float c = 3.14159265f - angle;
  const float twoPi = 6.2831853f;
  float best = FLT_MAX;
  float value = s.angular[0].value;
  for (const KtGroundSample::Angular& a : s.angular) {
    float d = std::fmod(std::fabs(a.angle - c), twoPi);
    // Takes the short way round: angles 6.0 and 0.2 differ by 5.8, which becomes about 0.48.
    if (d > 3.14159265f) d = twoPi - d;
    if (d < best) {  // the first sample wins a tie
      best = d;
      value = a.value;
    }
  }
  return value - s.angularBase;
}

// Linear velocity plus the part from rotation about the centre. The point must be in the same
// space as the centre.
KtVector4 KtCarGroundContact::pointVelocity(const KtCarBodyState& body, const KtVector4& point) {
  const KtVector4 v = add(body.linearVelocity, cross(body.angularVelocity, sub(point, body.centre)));
  return {v.x, v.y, v.z, 0.0f};
}

// Changes velocities at once and leaves the position alone. The inverse inertia must be given in
// the same axes as the impulse, and the mass must not be zero.
void KtCarGroundContact::applyImpulseAtPoint(KtCarBodyState& body, const KtVector4& point, const KtVector4& impulse) {
  const KtVector4 j = {impulse.x, impulse.y, impulse.z, 0.0f};
  body.linearVelocity = add(body.linearVelocity, scale(j, 1.0f / body.mass));
  const KtVector4 torque = cross(sub(point, body.centre), j);
  body.angularVelocity = add(body.angularVelocity, transform(body.inverseInertia, torque));
  body.angularVelocity.w = 0.0f;
}

// Rises in two quadratic pieces that meet at midMultiple. With lowest 10, mid 30 and midMultiple
// 3, a speed of 20 gives 1.5. Equal neighbouring limits skip their piece, so nothing divides by
// zero.
float KtCarGroundContact::tyreInertiaFactor(float v, float lowest, float mid, float high, float midMultiple,
                                            float highMultiple) {
  if (v < lowest) return 1.0f;
  if (v < mid) {
    const float t = (v - lowest) / (mid - lowest);
    return 1.0f + (midMultiple - 1.0f) * t * t;
  }
  if (v < high) {
    const float t = (v - mid) / (high - mid);
    return midMultiple + (highMultiple - midMultiple) * t * t;
  }
  return highMultiple;
}

// Multiplies in place, so it needs the unscaled inertia each time or the factors pile up.
void KtCarGroundContact::scaleInertiaBySpeed(const KtHandlingParameterSet& p, float speed, float* inertia) {
  const float mids[3] = {p.tyre_x_inertia_multiple_mid, p.tyre_y_inertia_multiple_mid, p.tyre_z_inertia_multiple_mid};
  const float highs[3] = {p.tyre_x_inertia_multiple_high, p.tyre_y_inertia_multiple_high, p.tyre_z_inertia_multiple_high};
  for (uint32_t a = 0; a < 3; ++a)
    inertia[a] *= tyreInertiaFactor(speed, p.tyre_inertias_lowest_speed, p.tyre_inertias_mid_speed,
                                    p.tyre_inertias_high_speed, mids[a], highs[a]);
}

uint32_t KtCarGroundContact::cornerHash(uint32_t n) {
  // single precision, as the rest of the car's maths
  const float h = std::sqrt(static_cast<float>(n) + 2.158833f) * 987345.625f;
  return static_cast<uint32_t>(h) & 255u;
}

namespace {
// trunc(x x 256) as its low 16 bits, the way a 32-bit integer would hold it.
uint32_t gridCoordinate(float x) {
  const double scaled = static_cast<double>(x) * 256.0;
  if (!std::isfinite(scaled)) return 0;
  // The remainder keeps its sign, and the mask turns it into a wrapped value: -0.5 gives -128,
  // then 65408, which is cell 255 with fraction 128.
  const int64_t wrapped = static_cast<int64_t>(std::trunc(std::fmod(scaled, 65536.0)));
  return static_cast<uint32_t>(wrapped) & 0xffffu;
}
} // namespace

// Blends pseudo-random values at the four corners of a grid cell, giving smooth noise from -1 to
// just under 1. The high byte of a coordinate picks the cell and the low byte the place within it,
// so the pattern repeats after 256 cells.
float KtCarGroundContact::valueNoise(float a, float b) {
  const uint32_t ga = gridCoordinate(a);
  const uint32_t gb = gridCoordinate(b);
  const uint32_t rowA = ga & 0xff00u;
  // Wraps the last row to the first, which keeps the pattern seamless where it repeats.
  const uint32_t rowA1 = (rowA + 0x100u) & 0xffffu;
  const uint32_t colB = (gb >> 8) & 0xffu;
  const uint32_t colB1 = (colB + 1u) & 0xffu;
  const uint32_t fa = ga & 0xffu;
  const uint32_t fb = gb & 0xffu;
  // Integer weights that add to 256. Corners 100 and 200 with fa = 64 give 32000 >> 8 = 125.
  const uint32_t low = (cornerHash(rowA | colB) * (256 - fa) + cornerHash(rowA1 | colB) * fa) >> 8;
  const uint32_t high = (cornerHash(rowA | colB1) * (256 - fa) + cornerHash(rowA1 | colB1) * fa) >> 8;
  const uint32_t blend = (low * (256 - fb) + high * fb) >> 8;
  // Centres the byte on zero, so 192 becomes 0.5.
  return (static_cast<float>(blend) - 128.0f) / 128.0f;
}
