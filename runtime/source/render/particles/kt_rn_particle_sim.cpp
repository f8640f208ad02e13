// The Kill and Sim bodies: compaction of dead particles and the simple and advanced steps.
#include "render/particles/kt_rn_particle_data.h"

#include "render/particles/kt_rn_particle_effect_instance.h"
#include "render/particles/kt_rn_particle_effect_template.h"

#include <cmath>
#include <cstring>

namespace {

// The low 16 bits of the word at byte 12 are the age; bits 16 to 23 carry the random byte
// stepSimpleParticles reads, so the word is masked before the compare.
bool simpleDead(const uint8_t* p) {
  uint32_t word;
  std::memcpy(&word, p + 12, 4);
  return (word & 0xFFFFu) == kRnSimpleDead;
}

bool advancedDead(const uint8_t* p) {
  float age;
  std::memcpy(&age, p + 12, 4);
  return age >= 1.0f;
}

// Tail particles fill the dead places front to back; the copies are not examined again in the
// pass over the full blocks.
template <uint32_t kStride, bool (*kDead)(const uint8_t*)>
uint32_t compact(KtRnParticleBlockTable& table) {
  const int32_t n = int32_t(table.blockCount), m = int32_t(table.lastCount);
  if (n == 0 || m == 0) return 0;
  // Block t, slot j is the last particle still held. Each fill moves it back one place, from slot
  // 0 of a block to slot 15 of the block before.
  int32_t t = n - 1, j = m - 1;
  for (int32_t b = 0; b < t; ++b) {
    // b < t is tested again for each slot: once the tail has moved back into block b, the loop
    // below takes that block over from slot 0.
    for (int32_t s = 0; s < 16 && b < t; ++s) {
      uint8_t* p = table.blocks[b] + s * kStride;
      if (!kDead(p)) continue;
      std::memcpy(p, table.blocks[t] + j * kStride, kStride);
      if (j == 0) {
        --t;
        j = 15;
      } else {
        --j;
      }
    }
  }
  uint8_t* tail = table.blocks[t];
  for (int32_t k = 0; k < j; ++k) {
    if (!kDead(tail + k * kStride)) continue;
    std::memcpy(tail + k * kStride, tail + j * kStride, kStride);
    --j;
  }
  // The places the tail moved back, plus one if the last particle, which the loop above does not
  // test, is dead. With n = 3, m = 1 and one dead particle in block 0, t ends at 1 and j at 15: 16
  // * 1 + 0 - 15 = 1. The table's own counts stay as they were; the caller lowers them.
  return uint32_t(16 * (n - 1 - t) + (m - 1) - j) + (kDead(tail + j * kStride) ? 1u : 0u);
}

KtMatrix4 emitterMatrix(const float rotation[3], const float position[3]) {
  KtMatrix4 m;
  KtMatrix4::makeRotationFromEuler(m, KtVector4{rotation[0], rotation[1], rotation[2], 0.0f});
  m.col[3] = KtVector4{position[0], position[1], position[2], 1.0f};
  return m;
}

// The attractor is given relative to the emitter's own rotation and position. Local-space
// particles stay in the space of the effect, so the effect matrix is applied only for the others;
// both ends of the pull must be in one space.
KtVector4 attractorPoint(const KtRnParticleEmitterInstance& e, const float rotation[3], const float position[3],
                         const float attractor[3], bool localSpace) {
  const KtMatrix4 m = emitterMatrix(rotation, position);
  KtVector4 p;
  KtMatrix4::transformVector4(p, m, KtVector4{attractor[0], attractor[1], attractor[2], 1.0f});
  if (!localSpace) KtMatrix4::transformVector4(p, e.matrix, p);
  return p;
}

// strength times the unit vector from the particle to the attractor; 0 on the attractor.
void attraction(const KtRnParticleSimContext& c, const float position[3], float out[3]) {
  const float dx = c.attractor.x - position[0], dy = c.attractor.y - position[1], dz = c.attractor.z - position[2];
  const float lengthSquared = dx * dx + dy * dy + dz * dz;
  if (lengthSquared <= 0.0f) {
    out[0] = out[1] = out[2] = 0.0f;
    return;
  }
  // The pull has the same size at any distance. With strength 10 and an offset of (3, 4, 0) the
  // length is 5, the scale 2 and the result (6, 8, 0).
  const float scale = c.strength / std::sqrt(lengthSquared);
  out[0] = dx * scale;
  out[1] = dy * scale;
  out[2] = dz * scale;
}

float clamp01(float v) { return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v); }

} // namespace

// The strides must match the particle structs the step and birth code lay over the same blocks.
uint32_t ktRnCompactSimple(KtRnParticleBlockTable& table) { return compact<32, simpleDead>(table); }
uint32_t ktRnCompactAdvanced(KtRnParticleBlockTable& table) { return compact<48, advancedDead>(table); }

void KtRnParticleSimContext::initSimple(KtRnParticleSimContext& c, const KtRnParticleEmitterInstance& e,
                                        const KtRnSimpleEmitterDef& d, float dt) {
  const KtRnSimpleEmitterDesc& r = d.record;
  c.accelerationBase = KtVector4{0.0f, r.gravity, 0.0f, 0.0f};
  c.attractor = attractorPoint(e, r.rotation, r.position, r.attractor, (r.flags & kRnEmitterLocalSpace) != 0);
  c.strength = r.attractorStrength;
  c.dt = dt;
  c.lifetime = r.lifetime;
  // Stored so that the step gets a lifetime as base plus spread times random: lifetime 2 with
  // variance 0.5 gives 1.5 + 1.0 * u, from 1.5 to about 2.5.
  c.minusVariance = -r.lifetimeVariance;
  c.twoVariance = 2.0f * r.lifetimeVariance;
  c.advanced = nullptr;
}

void KtRnParticleSimContext::initAdvanced(KtRnParticleSimContext& c, const KtRnParticleEmitterInstance& e,
                                          const KtRnAdvancedEmitterDef& d, float dt) {
  const KtRnAdvancedEmitterDesc& r = d.record;
  c.accelerationBase = KtVector4{1.0f, 0.0f, 0.0f, 0.0f};
  c.attractor = attractorPoint(e, r.rotation, r.position, r.attractor, (r.flags & kRnEmitterLocalSpace) != 0);
  c.strength = r.attractorStrength;
  c.dt = dt;
  // Only the address is kept, so the definition must outlive the context. The lifetime fields are
  // not set here, since advanced particles age by their own ageRate.
  c.advanced = &d;
}

void KtRnParticleSimContext::stepSimpleParticles(const KtRnParticleBlockTable& table, const KtRnParticleSimContext& c) {
  const float dt = c.dt, gx = c.accelerationBase.x, gy = c.accelerationBase.y, gz = c.accelerationBase.z;
  const float px = c.attractor.x, py = c.attractor.y, pz = c.attractor.z, strength = c.strength;
  const float life = c.lifetime + c.minusVariance, spread = c.twoVariance;
  for (uint32_t b = 0; b < table.blockCount; ++b) {
    auto* p = reinterpret_cast<KtRnSimpleParticle*>(table.blocks[b]);
    const uint32_t n = b + 1 < table.blockCount ? kRnParticlesPerBlock : table.lastCount;
    for (uint32_t i = 0; i < n; ++i, ++p) {
      const float u = float((p->ageWord >> 16) & 0xFFu) * 0.003922f;
      const float f = dt / (life + spread * u);
      // The age is a fraction of the lifetime in 65535 steps: dt 0.1 over a lifetime of 2 adds
      // 3276. A zero or negative lifetime fails the range test, and the particle reaches full age
      // in this step; the test also keeps the float within what uint32_t can hold.
      const uint32_t increment = f < 1.0f && f >= 0.0f ? uint32_t(f * 65535.0f) : 65535u;
      // Summed in 32 bits and then capped, so a full age cannot wrap to a young one or spill into
      // the random byte.
      uint32_t age = (p->ageWord & 0xFFFFu) + increment;
      age = age > 65535u ? 65535u : age;
      // strength times the unit vector towards the attractor; none on it
      const float dx = px - p->position[0], dy = py - p->position[1], dz = pz - p->position[2];
      const float lengthSquared = dx * dx + dy * dy + dz * dz;
      const float scale = lengthSquared > 0.0f ? strength / std::sqrt(lengthSquared) : 0.0f;
      const float vx = p->velocity[0] + (gx + dx * scale) * dt;
      const float vy = p->velocity[1] + (gy + dy * scale) * dt;
      const float vz = p->velocity[2] + (gz + dz * scale) * dt;
      p->velocity[0] = vx;
      p->velocity[1] = vy;
      p->velocity[2] = vz;
      // The position moves with the velocity just updated, not with the old one.
      p->position[0] += vx * dt;
      p->position[1] += vy * dt;
      p->position[2] += vz * dt;
      p->ageWord = (p->ageWord & 0xFFFF0000u) | age;
    }
  }
}

void KtRnParticleSimContext::stepAdvancedParticle(const KtRnParticleSimContext& c, KtRnAdvancedParticle& p) {
  const KtRnAdvancedEmitterDef& d = *c.advanced;
  const float dt = c.dt;
  // Both accelerations are read at the age before the step, so they must come before p.age is
  // overwritten; the two dampings below use the new age.
  const float along = d.evaluateSlot(KtRnAdvancedEmitterDesc::kGravity, p.age, p.u);
  const float across = d.evaluateSlot(KtRnAdvancedEmitterDesc::kAccelerationX, p.age, p.u);
  const float age = p.age + p.ageRate;
  p.age = age;
  float a[3];
  attraction(c, p.position, a);
  a[0] += across;
  a[1] += along;
  // Clamped so that strong damping or a long frame stops the particle instead of reversing it.
  // Damping 4 at dt 0.1 takes 0.4 and leaves 60 percent of the velocity.
  const float drag = clamp01(d.evaluateSlot(KtRnAdvancedEmitterDesc::kVelocityDamping, age, p.u) * dt);
  for (int k = 0; k < 3; ++k) {
    p.velocity[k] = (p.velocity[k] + a[k] * dt) * (1.0f - drag);
    p.position[k] += p.velocity[k] * dt;
  }
  const float spinDrag = clamp01(d.evaluateSlot(KtRnAdvancedEmitterDesc::kSpinDamping, age, p.u) * dt);
  p.spin *= 1.0f - spinDrag;
  p.angle += p.spin * dt;
}
