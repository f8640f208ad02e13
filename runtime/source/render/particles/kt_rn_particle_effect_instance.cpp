// Effect instances: play state, and emitter parameters recorded as overrides and applied to a
// private copy of the shared definition each update.
#include "render/particles/kt_rn_particle_effect_instance.h"

#include "base/core/memory/kt_pool_new.h"
#include "render/particles/kt_rn_particle_effect_template.h"
#include "render/particles/kt_rn_particle_plugin.h"

#include <cstring>
#include <new>

struct KtRnPrivateAdvancedDef {
  KtRnAdvancedEmitterDef def;
  KtRnParticleScalarCurve* curves = nullptr;
  uint32_t count = 0;
};

namespace {

// Mode 0 adds, 1 multiplies, 2 replaces, and an unknown mode leaves the target alone. A target of
// 2 with a value of 3 gives 5, 6 or 3, and stays 2 for mode 7.
float combine(float target, uint32_t mode, float value) {
  switch (mode) {
  case 0: return target + value;
  case 1: return target * value;
  case 2: return value;
  default: return target;
  }
}

int32_t combineInt(int32_t target, uint32_t mode, int32_t value) {
  switch (mode) {
  // The sum is taken unsigned because signed overflow is undefined: 2147483647 plus 1 wraps to
  // -2147483648. The product below does the same.
  case 0: return int32_t(uint32_t(target) + uint32_t(value));
  case 1: return int32_t(uint32_t(target) * uint32_t(value));
  case 2: return value;
  default: return target;
  }
}

// Override values travel as raw 32-bit words; this reads the bits as a float, not the number
// converted: 0x3F800000 gives 1.0.
float asFloat(uint32_t bits) {
  float v;
  std::memcpy(&v, &bits, 4);
  return v;
}

void applyFloat(float& target, const KtRnParticleParameterOverride& o) { target = combine(target, o.mode, asFloat(o.value)); }

// A constant combines with the operand; a curve has every knot value combined and is rebuilt.
void applySlot(KtRnParticleValueSlot& slot, KtRnAdvancedEmitterDef& def, const KtRnParticleParameterOverride& o) {
  // The slot's kind decides what payload means: the bits of a float for a constant, an index into
  // the definition's curves for a curve. Other kinds and an index past curveCount are left
  // unchanged.
  if (slot.kind == KtRnParticleValueSlot::kConstant) {
    const float v = combine(asFloat(slot.payload), o.mode, asFloat(o.value));
    std::memcpy(&slot.payload, &v, 4);
  } else if (slot.kind == KtRnParticleValueSlot::kCurve && slot.payload < def.curveCount) {
    KtRnParticleScalarCurve& curve = def.curvesBegin[slot.payload];
    // The local arrays hold five knots, so a count outside 1 to 5 is taken as 0 and the loop does
    // not run.
    const uint32_t count = curve.knots.count >= 1 && curve.knots.count <= 5 ? curve.knots.count : 0;
    float times[5], values[5];
    for (uint32_t k = 0; k < count; ++k) {
      times[k] = curve.knots.xs[k];
      values[k] = combine(curve.knots.ys[k], o.mode, asFloat(o.value));
    }
    // Knot times and xScale go back in as they were; only the values differ.
    curve.build(times, values, count, curve.knots.xScale);
  }
}

// The id picks the field. The fields here are all floats, so the override's mode and value go
// straight to applyFloat.
void applyToSimple(KtRnSimpleEmitterDesc& r, const KtRnParticleParameterOverride& o) {
  switch (o.id) {
  case 5: applyFloat(r.divergence, o); break;
  case 18: applyFloat(r.initialSpeed, o); break;
  case 19: applyFloat(r.speedVariance, o); break;
  case 22: applyFloat(r.lifetime, o); break;
  case 23: applyFloat(r.lifetimeVariance, o); break;
  case 33: applyFloat(r.particleSize, o); break;
  case 34: applyFloat(r.spawnRate, o); break;
  default: break;  // the simple kind has no such value
  }
}

void applyToAdvanced(KtRnAdvancedEmitterDef& def, const KtRnParticleParameterOverride& o) {
  KtRnAdvancedEmitterDesc& r = def.record;
  switch (o.id) {
  case 0: applySlot(r.slots[KtRnAdvancedEmitterDesc::kOpacity], def, o); break;
  // Id 5 drives both axes, while 6 and 7 drive one each. An emitter that has overrides for 5 and 6
  // gets both on divergenceX, in the order they were first recorded.
  case 5: applyFloat(r.divergenceX, o); applyFloat(r.divergenceY, o); break;
  case 6: applyFloat(r.divergenceX, o); break;
  case 7: applyFloat(r.divergenceY, o); break;
  // Ids 8 and 9 are integers: the word is taken as an int32_t, not as float bits.
  case 8: r.shapeMode = combineInt(r.shapeMode, o.mode, int32_t(o.value)); break;
  case 9: r.shape = combineInt(r.shape, o.mode, int32_t(o.value)); break;
  // Ids 10, 11 and 14 go to components 2, 0 and 1, so the ids do not follow the component order.
  case 10: applyFloat(r.shapeSize[2], o); break;
  case 11: applyFloat(r.shapeSize[0], o); break;
  case 12: applyFloat(r.duration, o); break;
  case 14: applyFloat(r.shapeSize[1], o); break;
  case 18: applyFloat(r.initialSpeed, o); break;
  case 19: applyFloat(r.speedVariance, o); break;
  case 22: applyFloat(r.lifetime, o); break;
  case 23: applyFloat(r.lifetimeVariance, o); break;
  case 27: applySlot(r.slots[KtRnAdvancedEmitterDesc::kWidth], def, o); break;
  case 28: applySlot(r.slots[KtRnAdvancedEmitterDesc::kHeight], def, o); break;
  case 33:
    // Id 33 scales or sets both dimensions with one operand, where 27 and 28 reach one each.
    applySlot(r.slots[KtRnAdvancedEmitterDesc::kWidth], def, o);
    applySlot(r.slots[KtRnAdvancedEmitterDesc::kHeight], def, o);
    break;
  case 34: applyFloat(r.spawnRate, o); break;
  default: break;
  }
}

} // namespace

KtRnParticleEffectInstance::KtRnParticleEffectInstance(KtIAllocPool* allocator, KtRnParticleEffectTemplate* effect)
    : m_allocator(allocator), m_template(effect) {
  m_template->addUser();
  const uint32_t n = m_template->emitterCount();
  if (n == 0) return;
  void* block = allocator->allocateAligned(uint32_t(sizeof(KtRnParticleEmitterInstance)) * n, 16);
  // With no block the instance lives on without emitters; the loops over emitters test m_emitters
  // for null for this reason.
  if (block == nullptr) return;
  m_emitters = static_cast<KtRnParticleEmitterInstance*>(block);
  for (uint32_t i = 0; i < n; ++i) new (m_emitters + i) KtRnParticleEmitterInstance(allocator);
}

KtRnParticleEffectInstance::~KtRnParticleEffectInstance() {
  // The emitters go first because destroyEmitters still asks the template for its counts.
  destroyEmitters();
  m_template->removeUser();  // may free the template
}

void KtRnParticleEffectInstance::destroyEmitters() {
  const uint32_t n = m_emitters != nullptr ? m_template->emitterCount() : 0;
  for (uint32_t i = 0; i < n; ++i) {
    KtRnParticleEmitterInstance& e = m_emitters[i];
    // The particle blocks go back before the emitter that lists them is destroyed.
    releaseBlocks(e);
    // Only slots from simpleCount up hold a KtRnPrivateAdvancedDef, so the cast is valid only
    // there. Its curves are freed first, since the pointer to them lies inside the block freed
    // next.
    if (e.privateDef != nullptr && i >= m_template->simpleCount())
      ktPoolFree(m_allocator, static_cast<KtRnPrivateAdvancedDef*>(e.privateDef)->curves);
    ktPoolFree(m_allocator, e.privateDef);
    e.~KtRnParticleEmitterInstance();
  }
  ktPoolFree(m_allocator, m_emitters);
  m_emitters = nullptr;
}

// Overrides are addressed by place in the order: each place both templates have, with an emitter
// of the same kind there, keeps its overrides on the new emitter.
void KtRnParticleEffectInstance::carryOverrides(KtRnParticleEmitterInstance* made, KtRnParticleEffectTemplate& effect) {
  const uint32_t oldCount = emitterCount(), newCount = effect.emitterCount();
  // order() maps a place to a slot. With an old order of 1, 0 and a new one of 0, 1, 2, two places
  // are shared, and place 0 carries overrides from old slot 1 to new slot 0. If the new template
  // has no emitters, places is 0 and the null array is never touched.
  const uint32_t places = oldCount < newCount ? oldCount : newCount;
  for (uint32_t k = 0; m_emitters != nullptr && k < places; ++k) {
    const uint32_t from = m_template->order()[k], to = effect.order()[k];
    // Simple emitters fill the slots below simpleCount, so comparing both sides of that limit
    // compares the kinds. Order entries outside their template are skipped too.
    if (from >= oldCount || to >= newCount || (from < simpleCount()) != (to < effect.simpleCount())) continue;
    KtRnParticleEmitterInstance& e = made[to];
    for (const KtRnParticleParameterOverride& o : m_emitters[from].overrides) {
      if (e.overrides.append(o) != 0) {
        (void)KT_FAIL(KtErr::kNoMemory, "particles: an override of emitter %u is lost with its emitter", k);
        // The rest of this emitter's overrides are dropped as well; the other places are still
        // carried.
        break;
      }
    }
  }
}

// Swaps the template while keeping transform, layer mask and matching overrides. The new emitters
// are allocated before anything is torn down, so a failure returns with the old effect intact.
// Playback ends stopped at time 0, and the caller has to start it again.
KtErrorCode KtRnParticleEffectInstance::rebind(KtRnParticleEffectTemplate* effect) {
  const uint32_t n = effect->emitterCount();
  KtRnParticleEmitterInstance* made = nullptr;
  if (n != 0) {
    void* block = m_allocator->allocateAligned(uint32_t(sizeof(KtRnParticleEmitterInstance)) * n, 16);
    if (block == nullptr) return KT_FAIL(KtErr::kNoMemory, "particles: no room to rebind an effect of %u emitters", n);
    made = static_cast<KtRnParticleEmitterInstance*>(block);
    for (uint32_t i = 0; i < n; ++i) new (made + i) KtRnParticleEmitterInstance(m_allocator);
  }
  // This must come before destroyEmitters, as it reads the old emitters' overrides and the old
  // template's order.
  carryOverrides(made, *effect);
  stop();
  destroyEmitters();
  // The new user is added before the old one is removed, so passing the template already held
  // cannot free it in between.
  effect->addUser();
  m_template->removeUser();  // may free the old template
  m_template = effect;
  m_emitters = made;
  m_filled = false;
  m_primed = false;
  m_time = 0.0f;
  // The setters run again with the stored values to write them into the new emitters.
  setTransform(m_transform);
  setLayerMask(m_layerMask);
  // number is the emitter's place in the order, the index setParameter takes, not its slot.
  for (uint32_t k = 0; k < n; ++k)
    if (effect->order()[k] < n) m_emitters[effect->order()[k]].number = int32_t(k);
  // an emitter that kept overrides runs on a private definition again
  for (uint32_t i = 0; i < n; ++i)
    if (m_emitters[i].overrides.count() != 0) (void)makePrivate(m_emitters[i], i);
  // Fills the new private definitions at once, so the carried overrides count before the next
  // update.
  applyOverrides();
  return 0;
}

uint32_t KtRnParticleEffectInstance::emitterCount() const { return m_template->emitterCount(); }

uint32_t KtRnParticleEffectInstance::simpleCount() const { return m_template->simpleCount(); }

bool KtRnParticleEffectInstance::isLooping() const { return m_template->looping != 0; }

// Slots run through the simple emitters first, then the advanced ones: with 3 simple emitters,
// slot 4 is advanced emitter 1. Going through simpleDef and advancedDef means an overridden
// duration is the one seen here.
void KtRnParticleEffectInstance::emitterWindow(uint32_t slot, float* start, float* duration) const {
  const uint32_t simple = m_template->simpleCount();
  if (slot < simple) {
    const KtRnSimpleEmitterDesc& r = simpleDef(slot).record;
    *start = r.startTime;
    *duration = r.duration;
  } else {
    const KtRnAdvancedEmitterDesc& r = advancedDef(slot - simple).record;
    *start = r.startTime;
    *duration = r.duration;
  }
}

// advance calls this with prime false when a looping effect wraps, and each emitter's spawn then
// keeps its value across the restart.
void KtRnParticleEffectInstance::start(bool prime) {
  m_playing = true;
  m_paused = false;
  m_primed = prime;
  m_time = 0.0f;
  for (uint32_t i = 0; m_emitters != nullptr && i < emitterCount(); ++i) {
    KtRnParticleEmitterInstance& e = m_emitters[i];
    float start = 0.0f, duration = 0.0f;
    emitterWindow(i, &start, &duration);
    e.time = 0.0f;
    if (prime) e.spawn = 0.9999f;
    // Emitters with a later start time stay off until advance reaches their window.
    e.emitting = start <= 0.0f;
    e.paused = false;
    // Makes the next advance report no velocity, since lastTranslation may be from an earlier run.
    e.moved = false;
  }
}

// Ends emission only: live particles, their blocks and the emitter times stay, unlike kill.
void KtRnParticleEffectInstance::stop() {
  m_playing = false;
  m_paused = false;
  for (uint32_t i = 0; m_emitters != nullptr && i < emitterCount(); ++i) {
    m_emitters[i].emitting = false;
    m_emitters[i].paused = false;
  }
}

// An emitter's time runs only while it emits, so one still waiting for its start has time 0 and
// keeps the effect unfinished. An instance without emitters counts as finished.
bool KtRnParticleEffectInstance::isFinished() const {
  for (uint32_t i = 0; m_emitters != nullptr && i < emitterCount(); ++i) {
    float start = 0.0f, duration = 0.0f;
    emitterWindow(i, &start, &duration);
    if (m_emitters[i].time < duration) return false;
  }
  return true;
}

void KtRnParticleEffectInstance::advance(float dt) {
  m_time += dt;
  // Tested before the emitters step, so the effect ends or wraps on the call after its last
  // emitter ran out. On a wrap, start sets m_time back to 0 and the loop below still runs with
  // this dt.
  if (isFinished()) {
    if (isLooping()) start(false);
    else return stop();
  }
  for (uint32_t i = 0; m_emitters != nullptr && i < emitterCount(); ++i) {
    KtRnParticleEmitterInstance& e = m_emitters[i];
    float start = 0.0f, duration = 0.0f;
    emitterWindow(i, &start, &duration);
    // Column 3 is the translation. Its change since the previous call, divided by dt, is the
    // velocity: 2 units along x with a dt of 0.5 gives 4. The first step after a start and a dt of
    // 0 give zero.
    const KtVector4 at = e.matrix.col[3];
    if (!e.emitting) {
      // With start 2 and duration 3 the window is open from 2 up to, but not including, 5. The
      // test on e.time keeps an emitter that has run out from opening again in the same pass.
      if (start <= m_time && m_time < start + duration && e.time < duration) {
        e.emitting = true;
        e.time = 0.0f;
        if (!isLooping()) e.spawn = 0.9999f;
      }
    } else if (e.time < duration) {
      e.time += dt;
      // the inherited velocity of the new particles
      e.velocity = e.moved && dt > 0.0f ? KtVector4{(at.x - e.lastTranslation.x) / dt, (at.y - e.lastTranslation.y) / dt,
                                                    (at.z - e.lastTranslation.z) / dt, 0.0f}
                                        : KtVector4{};
      if (e.time >= duration) e.emitting = false;
    }
    // Recorded for idle emitters too, so one that opens later measures a single step and not the
    // whole way since the start.
    e.lastTranslation = at;
    e.moved = true;
  }
}

void KtRnParticleEffectInstance::setTransform(const KtMatrix4& world) {
  m_transform = world;
  for (uint32_t i = 0; m_emitters != nullptr && i < emitterCount(); ++i) m_emitters[i].matrix = world;
}

void KtRnParticleEffectInstance::releaseBlocks(KtRnParticleEmitterInstance& e) {
  for (uint32_t b = 0; b < e.blocks.blockCount; ++b)
    if (m_blocks != nullptr) m_blocks->give(e.blocks.blocks[b]);
  // Clearing the counts makes a second call harmless; kill and then destroyEmitters both come
  // through here.
  e.blocks.blockCount = 0;
  e.blocks.lastCount = 0;
  e.liveParticles = 0;
}

// Stops emission and drops the particles at once, returning how many were live for each kind. The
// counts must be read before releaseBlocks sets liveParticles to 0.
KtRnParticleKillCounts KtRnParticleEffectInstance::kill() {
  KtRnParticleKillCounts counts;
  stop();
  if (m_emitters == nullptr) return counts;
  for (uint32_t i = 0; i < emitterCount(); ++i) {
    KtRnParticleEmitterInstance& e = m_emitters[i];
    (i < m_template->simpleCount() ? counts.simple : counts.advanced) += e.liveParticles;
    float start = 0.0f, duration = 0.0f;
    emitterWindow(i, &start, &duration);
    // Without this, advance could open the emitter's window again.
    e.time = duration;  // counts as finished
    releaseBlocks(e);
  }
  return counts;
}

void KtRnParticleEffectInstance::pause() {
  m_paused = true;
  for (uint32_t i = 0; m_emitters != nullptr && i < emitterCount(); ++i) m_emitters[i].paused = true;
}

void KtRnParticleEffectInstance::resume() {
  m_paused = false;
  for (uint32_t i = 0; m_emitters != nullptr && i < emitterCount(); ++i) m_emitters[i].paused = false;
}

// The mask is also kept on the instance, so rebind can give it to new emitters.
void KtRnParticleEffectInstance::setLayerMask(uint32_t mask) {
  m_layerMask = mask;
  for (uint32_t i = 0; m_emitters != nullptr && i < emitterCount(); ++i) m_emitters[i].layerMask = mask;
}

uint32_t KtRnParticleEffectInstance::liveParticles() const {
  uint32_t live = 0;
  for (uint32_t i = 0; m_emitters != nullptr && i < emitterCount(); ++i) live += m_emitters[i].liveParticles;
  return live;
}

// The private copy is used only once applyOverrides has filled it. m_filled covers the whole
// instance, so a new private definition for one emitter sends all of them back to the shared
// values until the next applyOverrides.
const KtRnSimpleEmitterDef& KtRnParticleEffectInstance::simpleDef(uint32_t k) const {
  const void* own = m_emitters != nullptr ? m_emitters[k].privateDef : nullptr;
  return own != nullptr && m_filled ? *static_cast<const KtRnSimpleEmitterDef*>(own) : m_template->simple()[k];
}

const KtRnAdvancedEmitterDef& KtRnParticleEffectInstance::advancedDef(uint32_t k) const {
  // k counts advanced emitters only, so the slot is k past the simple ones.
  const void* own = m_emitters != nullptr ? m_emitters[m_template->simpleCount() + k].privateDef : nullptr;
  return own != nullptr && m_filled ? static_cast<const KtRnPrivateAdvancedDef*>(own)->def : m_template->advanced()[k];
}

KtErrorCode KtRnParticleEffectInstance::makePrivate(KtRnParticleEmitterInstance& e, uint32_t slot) {
  if (e.privateDef != nullptr) return 0;
  const bool simple = slot < m_template->simpleCount();
  // The kind of the slot picks the type behind the untyped pointer; code casting privateDef back
  // must make the same test against simpleCount.
  void* block = simple ? static_cast<void*>(ktPoolNew<KtRnSimpleEmitterDef>(m_allocator))
                       : static_cast<void*>(ktPoolNew<KtRnPrivateAdvancedDef>(m_allocator));
  if (block == nullptr) return KtError::setLast(KtErr::kNoMemory);
  e.privateDef = block;
  // The new block holds no template values yet, so it must not be read before applyOverrides.
  m_filled = false;
  return 0;
}

// emitter is a place in the order, not a slot, and an unknown one is ignored with a return of 0.
// The call only records; definitions change at the next applyOverrides.
KtErrorCode KtRnParticleEffectInstance::setParameter(uint32_t emitter, uint32_t id, uint32_t mode, uint32_t value) {
  if (m_emitters == nullptr || emitter >= emitterCount()) return 0;
  const uint32_t slot = m_template->order()[emitter];
  if (slot >= emitterCount()) return 0;
  KtRnParticleEmitterInstance& e = m_emitters[slot];
  // without a private definition the override is still recorded; the shared one stays in force
  (void)makePrivate(e, slot);
  // One override is kept per id, and a later one replaces value and mode. Adding 1 and then 2 to a
  // speed of 10 gives 12, not 13.
  for (KtRnParticleParameterOverride& o : e.overrides) {
    if (o.id == id) {
      o = {value, id, mode};
      return 0;
    }
  }
  if (KtErrorCode code = e.overrides.append({value, id, mode})) return KtError::setLast(code);
  return 0;
}

// Starts from the shared definition each time, so results do not pile up: doubling a lifetime of
// 10 gives 20 on every update, never 40.
void KtRnParticleEffectInstance::applySimple(KtRnParticleEmitterInstance& e, uint32_t k) {
  auto* own = static_cast<KtRnSimpleEmitterDef*>(e.privateDef);
  *own = m_template->simple()[k];
  for (const KtRnParticleParameterOverride& o : e.overrides) applyToSimple(own->record, o);
}

void KtRnParticleEffectInstance::applyAdvanced(KtRnParticleEmitterInstance& e, uint32_t k) {
  auto* own = static_cast<KtRnPrivateAdvancedDef*>(e.privateDef);
  const KtRnAdvancedEmitterDef& shared = m_template->advanced()[k];
  // The curve array is allocated when the counts differ, normally on the first fill, and reused
  // afterwards.
  if (own->count != shared.curveCount) {
    ktPoolFree(m_allocator, own->curves);
    own->curves = nullptr;
    own->count = 0;
    if (shared.curveCount != 0) {
      void* block = m_allocator->allocateAligned(uint32_t(sizeof(KtRnParticleScalarCurve)) * shared.curveCount, 16);
      if (block == nullptr) {
        (void)KtError::setLast(KtErr::kNoMemory);
        own->def = shared;  // the shared values, unchanged, until memory comes
        // Leaving before the overrides matters: def still points at the template's curves, and
        // applySlot would write into them. count stays 0, so the next call tries the allocation
        // again.
        return;
      }
      own->curves = static_cast<KtRnParticleScalarCurve*>(block);
      own->count = shared.curveCount;
    }
  }
  // This copy also brings the template's curve pointers, so they are redirected to the private
  // array below before an override can change a knot.
  own->def = shared;
  for (uint32_t c = 0; c < own->count; ++c) own->curves[c] = shared.curvesBegin[c];
  own->def.curvesBegin = own->curves;
  own->def.curvesEnd = own->curves + own->count;
  own->def.curveCount = own->count;
  for (const KtRnParticleParameterOverride& o : e.overrides) applyToAdvanced(own->def, o);
}

void KtRnParticleEffectInstance::applyOverrides() {
  if (m_emitters == nullptr) return;
  const uint32_t simple = m_template->simpleCount();
  for (uint32_t i = 0; i < emitterCount(); ++i) {
    KtRnParticleEmitterInstance& e = m_emitters[i];
    if (e.privateDef == nullptr) continue;
    if (i < simple) applySimple(e, i);
    else applyAdvanced(e, i - simple);
  }
  // Set last, once each private definition has been written; from here the getters return the
  // private copies.
  m_filled = true;
}
