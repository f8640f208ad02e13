// The New body: a particle's birth from its emitter's definition, the five advanced shapes and
// the two generators every job owns.
#include "render/particles/kt_rn_particle_data.h"

#include "render/particles/kt_rn_particle_effect_template.h"

#include <cmath>
#include <cstring>

namespace {

// Gives a new particle its position, velocity and, for advanced emitters, its life, angle and
// spin. Each birth refills a table of random floats and consumes it in a fixed order, so the same
// generator state gives the same particle. Points and directions are built in emitter space, go
// through the emitter's local matrix, and then through the effect's transform unless the emitter
// is local. In the shapes d[1] is the extent along X or the radius, d[2] the extent along Y and
// d[0] the extent along Z, all measured from the centre.
constexpr float kTwoPi = 6.28318530718f;

float sign(float u) { return u < 0.5f ? -1.0f : 1.0f; }

KtVector4 rectangle(int32_t mode, const float d[3], float u0, float u1, float u2) {
  if (mode == 1) {
    const float total = d[0] + d[1];
    // Picks the pair of edges in proportion to length: with d[0] = 1 and d[1] = 3, u0 below 0.75
    // lands on the edges along X. The test on total avoids dividing by zero.
    if (total > 0.0f && u0 < d[1] / total) return {(2 * u2 - 1) * d[1], 0, sign(u1) * d[0], 1};
    return {sign(u1) * d[1], 0, (2 * u2 - 1) * d[0], 1};
  }
  if (mode == 2 || mode == 3) return {(2 * u0 - 1) * d[1], 0, (2 * u1 - 1) * d[0], 1};
  return {sign(u0) * d[1], 0, sign(u1) * d[0], 1};
}

KtVector4 disc(int32_t mode, const float d[3], float u0, float u1) {
  const float theta = kTwoPi * u0;
  if (mode == 1) return {d[1] * std::cos(theta), 0, d[1] * std::sin(theta), 1};
  if (mode == 2 || mode == 3) {
    const float r = d[1] * (1.0f - std::sqrt(u1));
    return {r * std::cos(theta), 0, r * std::sin(theta), 1};
  }
  return {0, 0, 0, 1};
}

KtVector4 boxEdge(const float d[3], float u0, float u1, float u2) {
  // u0 picks one of four parallel edges, its two bits giving the signs: 0.6 gives edge 2, so a =
  // -1 and b = 1. The mask keeps a u0 of exactly 1 in range.
  const int32_t edge = int32_t(4.0f * u0) & 3;
  const float a = (edge & 1) != 0 ? 1.0f : -1.0f, b = (edge & 2) != 0 ? 1.0f : -1.0f, t = 2 * u2 - 1;
  if (u1 <= 0.333f) return {a * d[1], t * d[2], b * d[0], 1};  // along Y
  if (u1 < 0.666f) return {a * d[1], b * d[2], t * d[0], 1};   // along Z
  return {t * d[1], a * d[2], b * d[0], 1};                    // along X
}

// The pair of faces in proportion to their areas, the side from u2.
KtVector4 boxFace(const float d[3], float u0, float u1, float u2) {
  const float side = u2 > 0.5f ? 1.0f : -1.0f;
  // Stretches the half of u2 that chose the side back to 0..1 so it can be used again: 0.8 gives
  // side 1 and w 0.6, 0.3 gives side -1 and w 0.6.
  const float w = u2 > 0.5f ? 2 * (u2 - 0.5f) : 2 * u2;
  // These are quarter areas, which is enough because just their ratios count. With d = {1, 2, 3}
  // they are 2, 3 and 6, so a w of 0.5 picks 5.5 and lands on a Z face.
  const float ay = d[1] * d[0], ax = d[2] * d[0], az = d[1] * d[2];
  const float pick = w * (ay + ax + az);
  if (pick < ay) return {(2 * u0 - 1) * d[1], side * d[2], (2 * u1 - 1) * d[0], 1};
  if (pick < ay + ax) return {side * d[1], (2 * u0 - 1) * d[2], (2 * u1 - 1) * d[0], 1};
  return {(2 * u0 - 1) * d[1], (2 * u1 - 1) * d[2], side * d[0], 1};
}

KtVector4 box(int32_t mode, const float d[3], float u0, float u1, float u2) {
  if (mode == 1) return boxEdge(d, u0, u1, u2);
  if (mode == 2) return boxFace(d, u0, u1, u2);
  if (mode == 3) return {(2 * u0 - 1) * d[1], (2 * u1 - 1) * d[2], (2 * u2 - 1) * d[0], 1};
  return {sign(u0) * d[1], sign(u1) * d[2], sign(u2) * d[0], 1};
}

KtVector4 sphere(int32_t mode, const float d[3], float u0, float u1, float u2) {
  if (mode == 1 || mode == 2) {
    // A uniform z spreads points evenly over a sphere's surface, since bands of equal height have
    // equal area.
    const float z = 2 * u1 - 1, theta = kTwoPi * u0, r = std::sqrt(1.0f - z * z);
    return {d[1] * r * std::cos(theta), d[1] * r * std::sin(theta), d[1] * z, 1};
  }
  if (mode == 3) {
    KtMatrix4 rotation;
    KtMatrix4::makeRotationFromEuler(rotation, KtVector4{kTwoPi * u1, kTwoPi * u2, 0.0f, 0.0f});
    // The cube root makes the distance even by volume: an eighth of the points fall within half
    // the radius.
    const float r = d[1] * std::cbrt(u0);
    const KtVector4& axis = rotation.col[2];
    return {r * axis.x, r * axis.y, r * axis.z, 1};
  }
  return {0, 0, 0, 1};
}

KtVector4 cylinder(int32_t mode, const float d[3], float u0, float u1, float u2) {
  const float height = (2 * u0 - 1) * d[2], theta = kTwoPi * u2;
  if (mode == 1) return {0, height, 0, 1};
  if (mode == 2) return {d[1] * std::cos(theta), height, d[1] * std::sin(theta), 1};
  if (mode == 3) {
    // The square root makes the spread even by area: a u1 of 0.25 gives half the radius.
    const float r = d[1] * std::sqrt(u1);
    return {r * std::cos(theta), height, r * std::sin(theta), 1};
  }
  return {0, sign(u0) * d[2], 0, 1};
}

KtMatrix4 localMatrix(const float rotation[3], const float position[3]) {
  KtMatrix4 m;
  KtMatrix4::makeRotationFromEuler(m, KtVector4{rotation[0], rotation[1], rotation[2], 0.0f});
  // The fourth column carries the translation, so points with w 1 are moved while directions with
  // w 0 are just turned.
  m.col[3] = KtVector4{position[0], position[1], position[2], 1.0f};
  return m;
}

float drawSpeed(float speed, float variance, float u) {
  // fabs keeps the spread positive for negative speeds too. Speed 10 with variance 0.2 ranges from
  // 8 to 12.
  const float spread = std::fabs(speed * variance);
  return speed - spread + 2.0f * spread * u;
}

// Point and direction through the effect's transform unless local; then a fraction of the
// emitter's own motion (world space, so added after the transform).
void place(const KtRnParticleBirthContext& c, float inherit, KtVector4& position, KtVector4& velocity) {
  if (!c.localSpace) {
    KtMatrix4::transformVector4(position, c.effect, position);
    KtMatrix4::transformVector4(velocity, c.effect, velocity);
  }
  velocity.x += c.emitterVelocity.x * inherit;
  velocity.y += c.emitterVelocity.y * inherit;
  velocity.z += c.emitterVelocity.z * inherit;
}

} // namespace

uint32_t ktRnXorshift(uint32_t state) {
  // Without the added 1 a state of 0 would stay 0 for good; with it, 0 becomes 2145.
  uint32_t x = state + 1u;
  x ^= x << 5;
  x ^= x >> 13;
  x ^= x << 6;
  return x;
}

void KtRnParticleBirthContext::refill() {
  for (float& entry : table) {
    state = ktRnXorshift(state);
    // The random bits fill the mantissa under a fixed exponent, so no division is needed:
    // 0x40400000 is 3.0. Callers subtract 3 for -1..1, or subtract 2 and halve for 0..1.
    const uint32_t bits = (state & 0x7FFFFFu) | 0x40000000u;  // [2, 4)
    std::memcpy(&entry, &bits, 4);
  }
  read = 0;
}

KtVector4 KtRnParticleBirthContext::shapePoint(int32_t shape, int32_t mode, const float d[3], float u0, float u1,
                                               float u2) {
  switch (shape) {
  case 1: return rectangle(mode, d, u0, u1, u2);
  case 2: return disc(mode, d, u0, u1);
  case 3: return box(mode, d, u0, u1, u2);
  case 4: return sphere(mode, d, u0, u1, u2);
  case 5: return cylinder(mode, d, u0, u1, u2);
  default: return {0, 0, 0, 1};
  }
}

void KtRnParticleBirthContext::bornSimple(const KtRnSimpleEmitterDef& d, KtRnSimpleParticle& p) {
  const KtRnSimpleEmitterDesc& r = d.record;
  refill();
  const float r0 = next(), r1 = next(), r2 = next();
  KtMatrix4 rotation;
  // Tilts the emitter's Y axis around X and Z by up to the divergence either way.
  KtMatrix4::makeRotationFromEuler(rotation, KtVector4{r.divergence * (r1 - 3.0f), 0.0f, r.divergence * (r2 - 3.0f), 0.0f});
  const float speed = drawSpeed(r.initialSpeed, r.speedVariance, (r0 - 2.0f) * 0.5f);
  const KtMatrix4 emitter = localMatrix(r.rotation, r.position);
  KtVector4 position = emitter.col[3], direction;
  KtMatrix4::transformVector4(direction, emitter, rotation.col[1]);
  KtVector4 velocity{direction.x * speed, direction.y * speed, direction.z * speed, 0.0f};
  place(*this, r.inheritVelocity, position, velocity);
  // This value comes from the second generator, not the table. It keeps bits 16 to 23 in place:
  // 0x12345678 gives 0x340000.
  lcg = ktRnLcg(lcg);
  p = KtRnSimpleParticle{{position.x, position.y, position.z}, ((lcg >> 16) & 0xFFu) << 16,
                         {velocity.x, velocity.y, velocity.z}, 0};
}

void KtRnParticleBirthContext::bornAdvanced(const KtRnAdvancedEmitterDef& d, KtRnAdvancedParticle& p) {
  const KtRnAdvancedEmitterDesc& r = d.record;
  refill();
  float u[10];
  // All ten numbers are drawn up front whatever the shape uses, so each later property keeps its
  // own index.
  for (float& v : u) v = (next() - 2.0f) * 0.5f;
  const KtMatrix4 emitter = localMatrix(r.rotation, r.position);
  KtVector4 position;
  KtMatrix4::transformVector4(position, emitter, shapePoint(r.shape, r.shapeMode, r.shapeSize, u[0], u[1], u[2]));
  const float ax = r.divergenceXMin + (r.divergenceX - r.divergenceXMin) * u[3];
  const float az = r.divergenceYMin + (r.divergenceY - r.divergenceYMin) * u[4];
  KtMatrix4 rotation;
  KtMatrix4::makeRotationFromEuler(rotation, KtVector4{ax, 0.0f, az, 0.0f});
  KtVector4 direction;
  KtMatrix4::transformVector4(direction, emitter, rotation.col[1]);
  const float speed = drawSpeed(r.initialSpeed, r.speedVariance, u[5]);
  KtVector4 velocity{direction.x * speed, direction.y * speed, direction.z * speed, 0.0f};
  place(*this, r.inheritVelocity, position, velocity);
  const float life = r.lifetime * (1.0f + (2.0f * u[6] - 1.0f) * r.lifetimeVariance);
  p = KtRnAdvancedParticle{};
  std::memcpy(p.position, &position, 12);
  std::memcpy(p.velocity, &velocity, 12);
  p.age = 0.0f;
  // Age runs from 0 to 1 over the life: a dt of 0.1 and a life of 2 give 0.05 a step, or 20 steps.
  p.ageRate = life > 0.0f ? dt / life : 1.0f;  // no life: gone at the first step
  p.angle = r.angle + r.angleVariance * (2.0f * u[7] - 1.0f);
  p.spin = r.angularSpeed * (1.0f + (2.0f * u[8] - 1.0f) * r.angularSpeedVariance);
  // Stays with the particle, so the draw code evaluates its value slots with the same random
  // number each time.
  p.u = u[9];
}
