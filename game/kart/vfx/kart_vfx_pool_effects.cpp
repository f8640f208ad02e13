// The controller's particle handles, ribbons and kick-up wheels on the pooled effects.
#include "kart/vfx/kart_vfx_pool_effects.h"

#include "kart/vfx/kart_vfx.h"
#include "track/effects/ribbon_effect.h"
#include "world/render/standin/kt_render_proxies.h"

namespace {
// Carries out the controller's numbered effect calls on pooled particle handles, spawned ribbons
// and kick-up wheels. Particle calls go through handle(), which gives null out of range, so a bad
// number is ignored. Ribbons are made and destroyed by the KartVFX, with their records kept here
// by index. The wheels are set up at the first setWheelEffect and torn down by destroyWheels,
// after which they can be set up again.
const char* const kWheelPoints[4] = {"front_wheel_left", "front_wheel_right", "rear_wheel_right", "rear_wheel_left"};
} // namespace

KartVFXPoolEffects::KartVFXPoolEffects(KtIAllocPool* allocator, ParticleEffectPool* pool, KartVFX* vfx,
                                       KickUpSubSystem* kickUp, KtWorldObjectControlModule* control)
    : m_pool(pool), m_vfx(vfx), m_kickUp(kickUp), m_kickUpList(allocator) {
  // The list gets the address of the attachments inside vfx, so vfx has to outlive this object.
  m_kickUpList.setContext(vfx != nullptr ? &vfx->attachments() : nullptr, control);
}

KartVFXPoolEffects::~KartVFXPoolEffects() {
  // The wheels were given the address of m_kickUpList, so they go while that member still exists.
  // The ribbons are handed back through m_vfx, which must still be alive here.
  destroyWheels();
  for (uint32_t i = 0; i < 7; ++i) destroyRibbon(i);
  for (ParticleEffectHandle& h : m_handles) h.release();
}

void KartVFXPoolEffects::setPack(uint32_t slot, uint64_t packId) {
  if (m_pool != nullptr) m_pool->setPack(slot, packId);
}

void KartVFXPoolEffects::create(uint32_t number, const char* name, const char* attachment, uint32_t pack) {
  ParticleEffectHandle* h = handle(number);
  if (h == nullptr) return;
  // An empty name shows nothing: the handle keeps no pool.
  h->pool = name != nullptr && name[0] != 0 ? m_pool : nullptr;
  // An empty attachment name, such as text() gives for a missing key, is passed as null. The
  // handle is initialised even when it has no pool.
  h->initAttached(name, attachment != nullptr && attachment[0] != 0 ? attachment : nullptr,
                  m_vfx != nullptr ? &m_vfx->attachments() : nullptr, pack);
}

bool KartVFXPoolEffects::hasPool(uint32_t number) const {
  return number < KartVFXHandle::kCount && m_handles[number].pool != nullptr;
}

void KartVFXPoolEffects::play(uint32_t number, bool persistent) {
  if (ParticleEffectHandle* h = handle(number)) h->play(persistent);
}

void KartVFXPoolEffects::stop(uint32_t number) {
  if (ParticleEffectHandle* h = handle(number)) h->stop(false);
}

void KartVFXPoolEffects::kill(uint32_t number) {
  if (ParticleEffectHandle* h = handle(number)) h->kill();
}

void KartVFXPoolEffects::setTransform(uint32_t number, const KtMatrix4& transform) {
  if (ParticleEffectHandle* h = handle(number)) h->setTransform(transform);
}

void KartVFXPoolEffects::setViewportMask(uint32_t number, uint32_t mask) {
  if (ParticleEffectHandle* h = handle(number)) h->setViewportMask(mask);
}

void KartVFXPoolEffects::setParameter(uint32_t number, const KartVFXParticleParameter& p) {
  ParticleEffectHandle* h = handle(number);
  KtRenderParticleEffect* effect = h != nullptr ? h->lockInstance() : nullptr;
  // With no instance the parameter is dropped, not kept for a later play. unlockInstance is
  // reached only after a lock that returned an instance.
  if (effect == nullptr) return;
  KtParticleParameter parameter;
  parameter.setValue(p.value);
  parameter.emitter = p.emitter;
  parameter.parameterId = p.id;
  parameter.mode = p.mode;
  effect->setParameter(parameter);
  h->unlockInstance();
}

void KartVFXPoolEffects::release(uint32_t number) {
  if (ParticleEffectHandle* h = handle(number)) h->release();
}

void KartVFXPoolEffects::spawnRibbon(uint32_t ribbon, const char* name, const char* attachment) {
  // An unnamed ribbon is one the definitions leave out, as an unnamed particle effect is.
  if (name == nullptr || name[0] == 0) return;
  // A filled slot keeps its ribbon, so a second spawn does nothing until destroyRibbon empties the
  // slot. Overwriting it would lose the record needed to destroy the first one.
  if (ribbon < 7 && m_vfx != nullptr && m_ribbons[ribbon] == nullptr) m_ribbons[ribbon] = m_vfx->spawnRibbon(name, attachment);
}

void KartVFXPoolEffects::startRibbon(uint32_t ribbon) {
  if (ribbon < 7 && m_ribbons[ribbon] != nullptr && m_ribbons[ribbon]->ribbon != nullptr) m_ribbons[ribbon]->ribbon->startRibbon();
}

void KartVFXPoolEffects::stopRibbon(uint32_t ribbon) {
  if (ribbon < 7 && m_ribbons[ribbon] != nullptr && m_ribbons[ribbon]->ribbon != nullptr) m_ribbons[ribbon]->ribbon->stopRibbon();
}

void KartVFXPoolEffects::destroyRibbon(uint32_t ribbon) {
  if (ribbon >= 7 || m_ribbons[ribbon] == nullptr || m_vfx == nullptr) return;
  (void)m_vfx->destroyRibbon(m_ribbons[ribbon]);
  // Clearing the slot keeps the destructor from destroying the same record twice and lets the
  // index be spawned again.
  m_ribbons[ribbon] = nullptr;
}

void KartVFXPoolEffects::setWheelEffect(uint32_t wheel, uint32_t tag, bool bigRain) {
  if (wheel >= 4) return;
  if (!m_wheelsReady) {
    // All four wheels are set up together, whichever one was asked for. The index picks the point:
    // 2 is the rear right and 3 the rear left, while the front pair starts with the left.
    for (uint32_t i = 0; i < 4; ++i) m_wheels[i].init(kWheelPoints[i], &m_kickUpList);
    m_wheelsReady = true;
  }
  m_wheels[wheel].clear();
  KickUpFX* definition = nullptr;
  // kickUpEnabled() is false for a null m_kickUp, so it also guards the calls below. bigRain
  // matters only for the rain tag; tag 0 or disabled kick-up leaves the definition null.
  if (tag != 0 && kickUpEnabled())
    definition = tag == KartVFX::kRainTag ? (bigRain ? m_kickUp->getBigRainEffect() : m_kickUp->getRainEffect())
                                          : m_kickUp->findEffect(tag);
  m_wheels[wheel].setEffect(definition);
}

void KartVFXPoolEffects::updateWheel(uint32_t wheel, float speed, float skid) {
  // Until the first setWheelEffect the wheels are not initialised, so updates are dropped.
  if (wheel < 4 && m_wheelsReady) m_wheels[wheel].updateParameters(speed, skid);
}

void KartVFXPoolEffects::destroyWheels() {
  if (!m_wheelsReady) return;
  for (KickUpWheel& w : m_wheels) w.destroy();
  m_wheelsReady = false;
}

KtVector4 KartVFXPoolEffects::attachmentOffset(const char*) const {
  // The points' offsets are not exposed yet: effects follow the kart's own origin.
  return {};
}
