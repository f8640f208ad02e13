// The particle-effect component.
#include "world/render/kt_particle_effect_component.h"

#include "base/core/kt_log.h"
#include "base/core/kt_string.h"
#include "base/core/memory/kt_pool_new.h"
#include "base/text/kt_hash.h"
#include "base/value/kt_short_name.h"
#include "base/value/kt_value_type.h"
#include "world/kt_component_init_context.h"
#include "world/render/kt_render_property_reader.h"
#include "world/render/standin/kt_render_proxies.h"
#include "world/events/kt_event_component.h"

#include <cstring>

// Ties one render effect to an object: properties read at initialise build it, the "start" and
// "stop" events or the autoStart flag run it, and transform changes are passed on to it.
// initialise has to come before activate, since it looks up the event component and makes the
// effect. The effect belongs to the component and is freed with it. Until it exists, start, stop,
// kill and transform calls do nothing.
KT_DEFINE_TYPE(KtParticleEffectComponent, "ParticleEffect", &KtGameComponent::s_typeInfo);

KtParticleEffectComponent::~KtParticleEffectComponent() {
  if (m_effect != nullptr) ktPoolDelete(m_allocator, m_effect);
}

// The cast to the listener base comes before the conversion to void*, because that base may sit at
// another address than the component itself.
void* KtParticleEffectComponent::getInterface(const KtObjectTypeInfo* type) {
  return type == &KtITransformListener::s_typeInfo ? static_cast<KtITransformListener*>(this) : nullptr;
}

KtErrorCode KtParticleEffectComponent::initialise(KtComponentInitContext& ctx, KtComponentAssetResolver& assets) {
  if (KtErrorCode code = KtGameComponent::initialise(ctx, assets)) return code;
  // Kept instead of returned at once, so one run reports both properties when both are absent; the
  // later report's code is the one returned.
  KtErrorCode missing = 0;
  uint64_t pack = 0;
  if (!KtRenderPropertyReader::readU64(ctx.sources, "particlePackGuid", pack))
    missing = ctx.reportMissingProperty(KtErr::kBadNumber, KtShortName("particlePackGuid"), nullptr);
  char effectName[32] = {};
  const char* type = KtRenderPropertyReader::typeName(ctx.sources, "effectName");
  if (type[0] == '\0') {
    // absent: reported as every other missing property rather than read through an unknown type
    missing = ctx.reportMissingProperty(KtErr::kBadNumber, KtShortName("effectName"), nullptr);
  } else if (std::strcmp(type, "dstring") != 0 && std::strcmp(type, "shortname") != 0 &&
             std::strcmp(type, "sstring") != 0) {
    // A value of another type ends initialise here, ahead of the return for missing properties.
    return KT_FAIL(KtErr::kIoError, "ParticleEffect %s: \"effectName\" is a %s", name.text, type);
  } else if (!KtRenderPropertyReader::readText(ctx.sources, "effectName", effectName, sizeof(effectName))) {
    missing = ctx.reportMissingProperty(KtErr::kBadNumber, KtShortName("effectName"), nullptr);
  }
  if (missing != 0) return missing;
  uint8_t autoStart = 0;
  // autoStart is optional: the result is ignored and the preset 0 means off.
  KtRenderPropertyReader::readByte(ctx.sources, "autoStart", autoStart);
  // Masking first keeps the other bits, such as kAltTransform; a byte of 2 sets the same bit as 1.
  m_flags = static_cast<uint8_t>((m_flags & ~kAutoStart) | (autoStart != 0 ? kAutoStart : 0));
  m_events = static_cast<KtEventComponent*>(KtGameObjectInstance::findComponent(parent, &KtEventComponent::s_typeInfo));
  m_effect = ktPoolNew<KtRenderParticleEffect>(m_allocator, m_channel, pack, effectName);
  KT_FAIL_IF(m_effect == nullptr, KtErr::kIoError, "ParticleEffect %s: no room for the render effect", name.text);
  return 0;
}

KtErrorCode KtParticleEffectComponent::activate() {
  if (m_events != nullptr) {
    const auto listener = KtEventComponent::Listener::fromMember(this, &KtParticleEffectComponent::onEvent);
    // without room for a listener the effect only misses that event
    (void)m_events->addListener(KtHash::djb2("start"), listener);
    (void)m_events->addListener(KtHash::djb2("stop"), listener);
  }
  // Needs no event component, so an object without one can still run its effect.
  if ((m_flags & kAutoStart) != 0) start();
  return 0;
}

// Stops the effect but keeps it allocated, so a later activate can start it again through renew.
KtErrorCode KtParticleEffectComponent::deactivate() {
  stop();
  return 0;
}

// Other event ids are ignored and still return 0.
KtErrorCode KtParticleEffectComponent::onEvent(uint32_t eventId, KtWorldObjectNode*) {
  if (eventId == KtHash::djb2("start"))
    start();
  else if (eventId == KtHash::djb2("stop"))
    stop();
  return 0;
}

void KtParticleEffectComponent::start() {
  if (m_effect == nullptr) return;
  // every start after the first runs a new instance while the old one's particles finish
  if (!m_effect->isFresh()) m_effect->renew();
  m_effect->start();
}

void KtParticleEffectComponent::stop() {
  if (m_effect != nullptr) m_effect->stop();
}

void KtParticleEffectComponent::kill() {
  if (m_effect != nullptr) m_effect->kill();
}

// Changes the flag alone: the choice between setTransformAll and setTransform is made at the next
// onTransformChanged.
void KtParticleEffectComponent::setAltTransform(int32_t flag) {
  m_flags = static_cast<uint8_t>((m_flags & ~kAltTransform) | (flag != 0 ? kAltTransform : 0));
}

void KtParticleEffectComponent::onTransformChanged(const KtMatrix4& world) {
  if (m_effect == nullptr) return;
  if ((m_flags & kAltTransform) != 0)
    m_effect->setTransformAll(world);
  else
    m_effect->setTransform(world);
}

KtGameComponent* KtParticleEffectComponentFactory::createComponent() {
  return ktPoolNew<KtParticleEffectComponent>(owner, owner, m_channel);
}
