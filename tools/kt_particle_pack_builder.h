// Writer of particle packs ("PK" renderer resources): materials by GUID, simple and advanced
// emitter records, curve records and effects, laid out as the loader reads them. Shared by the
// pack writer tool, the tests and the fuzz seeds.
#pragma once

#include "render/particles/kt_rn_particle_pack_format.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace kt_particle_pack {

using Bytes = std::vector<uint8_t>;

struct Effect {
  std::string name;
  uint32_t id = 0;  // 0: the djb2 of the lower-cased name
  std::vector<uint32_t> simple;    // simple record indices
  std::vector<uint32_t> advanced;  // advanced record indices
  std::vector<uint32_t> order;     // empty: simple ones first, in list order
  uint32_t curveCount = UINT32_MAX;  // UINT32_MAX: the sum over its advanced emitters
  uint32_t looping = 0;
};

// The id packs give an effect: djb2 over the lower-cased name's signed chars.
inline uint32_t effectId(const std::string& name) {
  uint32_t hash = 5381;
  for (char c : name) {
    const char lower = (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
    hash = hash * 33 + uint32_t(int32_t(static_cast<signed char>(lower)));
  }
  return hash;
}

inline KtRnSimpleEmitterDesc simpleEmitter(uint32_t material = 0) {
  KtRnSimpleEmitterDesc d{};
  d.materialIndex = material;
  d.splitMask = 7;
  d.particleSize = 0.5f;
  d.initialSpeed = 2.0f;
  d.divergence = 0.3f;
  d.duration = 1.0f;
  d.lifetime = 1.0f;
  d.spawnRate = 20.0f;
  d.fadeStart = 50.0f;
  d.fadeEnd = 100.0f;
  return d;
}

inline KtRnParticleValueSlot constant(float value) {
  KtRnParticleValueSlot s{KtRnParticleValueSlot::kConstant, 0};
  std::memcpy(&s.payload, &value, 4);
  return s;
}

inline KtRnAdvancedEmitterDesc advancedEmitter(uint32_t material = 0) {
  KtRnAdvancedEmitterDesc d{};
  d.materialIndex = material;
  d.splitMask = 7;
  d.slots[KtRnAdvancedEmitterDesc::kOpacity] = constant(1.0f);
  d.slots[KtRnAdvancedEmitterDesc::kWidth] = constant(0.5f);
  d.slots[KtRnAdvancedEmitterDesc::kHeight] = constant(0.5f);
  d.initialSpeed = 1.0f;
  d.divergenceX = 0.2f;
  d.divergenceY = 0.2f;
  d.duration = 1.0f;
  d.lifetime = 1.5f;
  d.spawnRate = 10.0f;
  d.fadeStart = 50.0f;
  d.fadeEnd = 100.0f;
  return d;
}

inline KtRnParticleCurveDesc curve(std::vector<float> times, std::vector<float> values, float length = 1.0f) {
  KtRnParticleCurveDesc c{};
  c.knotCount = uint32_t(times.size());
  for (size_t k = 0; k < times.size() && k < 5; ++k) {
    c.knotTimes[k] = times[k];
    c.knotValues[k] = k < values.size() ? values[k] : 0.0f;
  }
  c.length = length;
  return c;
}

struct Pack {
  std::vector<uint64_t> materials;
  std::vector<KtRnSimpleEmitterDesc> simple;
  std::vector<KtRnAdvancedEmitterDesc> advanced;
  std::vector<KtRnParticleCurveDesc> curves;
  std::vector<Effect> effects;
  uint32_t simpleRecordSize = sizeof(KtRnSimpleEmitterDesc);

  // Header, materials, simple, advanced and curve records, effects, then the names.
  Bytes write() const {
    std::string names;
    Bytes effectBytes;
    uint32_t words = 0;
    for (const Effect& e : effects) {
      const uint32_t s = uint32_t(e.simple.size()), a = uint32_t(e.advanced.size());
      uint32_t curveCount = 0;
      for (uint32_t i : e.advanced) curveCount += i < advanced.size() ? advanced[i].curveRecordCount : 0;
      const uint32_t head[6] = {e.id != 0 ? e.id : effectId(e.name), uint32_t(names.size()), s, a,
                                e.curveCount != UINT32_MAX ? e.curveCount : curveCount, e.looping};
      names += e.name;
      names.push_back('\0');
      put(effectBytes, head, sizeof(head));
      put(effectBytes, e.simple.data(), 4 * s);
      put(effectBytes, e.advanced.data(), 4 * a);
      for (uint32_t k = 0; k < s + a; ++k) put32(effectBytes, k < e.order.size() ? e.order[k] : k);
      words += s + a;
    }
    while (names.size() % 4 != 0) names.push_back('\0');
    KtRnParticlePackHeader h{};
    h.materialCount = uint32_t(materials.size());
    h.simpleEmitterCount = uint32_t(simple.size());
    h.advancedEmitterCount = uint32_t(advanced.size());
    h.curveCount = uint32_t(curves.size());
    h.effectCount = uint32_t(effects.size());
    h.simpleRecordSize = simpleRecordSize;
    h.advancedRecordSize = sizeof(KtRnAdvancedEmitterDesc);
    h.dataSize = uint32_t(names.size());
    h.materialTableOffset = sizeof(h);
    h.simpleEmitterOffset = h.materialTableOffset + 8 * h.materialCount;
    h.advancedEmitterOffset = h.simpleEmitterOffset + 144 * h.simpleEmitterCount;
    h.curveOffset = h.advancedEmitterOffset + 392 * h.advancedEmitterCount;
    h.effectOffset = h.curveOffset + 64 * h.curveCount;
    h.dataOffset = h.effectOffset + uint32_t(effectBytes.size());
    h.emitterListWords = words;
    Bytes out;
    put(out, &h, sizeof(h));
    for (uint64_t guid : materials) {
      put32(out, uint32_t(guid));
      put32(out, uint32_t(guid >> 32));
    }
    put(out, simple.data(), simple.size() * sizeof(KtRnSimpleEmitterDesc));
    put(out, advanced.data(), advanced.size() * sizeof(KtRnAdvancedEmitterDesc));
    put(out, curves.data(), curves.size() * sizeof(KtRnParticleCurveDesc));
    put(out, effectBytes.data(), effectBytes.size());
    put(out, names.data(), names.size());
    return out;
  }

  static void put(Bytes& out, const void* data, size_t size) {
    const auto* p = static_cast<const uint8_t*>(data);
    out.insert(out.end(), p, p + size);
  }
  static void put32(Bytes& out, uint32_t v) { put(out, &v, 4); }
};

} // namespace kt_particle_pack

namespace kt_particle_pack {

// The sample game's effects, each a simple emitter of the simple material and an advanced one of
// the advanced material: the kart controller's boosts, sparks, powerslides and start-line
// burnout, and the track's dust.
inline Pack samplePack() {
  Pack p;
  p.materials = {kRnParticleMaterialFirstId + 1, kRnParticleMaterialFirstId + 3};
  const char* const names[] = {"boost_short", "boost_medium", "boost_long", "sparks_light", "track_dust",
                               "slide_charging", "slide_low", "burnout"};
  const float lifetimes[] = {0.4f, 0.7f, 1.0f, 0.3f, 1.5f, 0.3f, 0.4f, 1.2f};
  for (uint32_t i = 0; i < 8; ++i) {
    KtRnSimpleEmitterDesc s = simpleEmitter(0);
    s.lifetime = lifetimes[i];
    KtRnAdvancedEmitterDesc a = advancedEmitter(1);
    a.lifetime = lifetimes[i];
    a.curveRecordCount = 1;
    a.firstCurveRecord = i;
    a.slots[KtRnAdvancedEmitterDesc::kOpacity] = {KtRnParticleValueSlot::kCurve, 0};
    p.simple.push_back(s);
    p.advanced.push_back(a);
    p.curves.push_back(curve({0.0f, 0.2f, 1.0f}, {0.0f, 1.0f, 0.0f}));  // fades in and out
    p.effects.push_back({names[i], 0, {i}, {i}, {}});
  }
  p.effects[4].looping = 1;
  return p;
}

} // namespace kt_particle_pack
