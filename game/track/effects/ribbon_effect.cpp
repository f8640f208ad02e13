// The ribbon render interface and component.
#include "track/effects/ribbon_effect.h"

#include "base/core/kt_string.h"
#include "base/core/memory/kt_pool_new.h"
#include "base/value/kt_short_name.h"
#include "world/kt_component_init_context.h"
#include "world/render/kt_render_property_reader.h"

#include <cstring>

KT_DEFINE_TYPE(RibbonEffect, "RibbonEffect", &KtIRnInterface::s_typeInfo);
KT_DEFINE_TYPE(RibbonComponent, "RibbonComponent", &KtGameComponent::s_typeInfo);

namespace {
// The payload of the create command. The name follows the length directly, so the bytes in use are
// one contiguous run.
struct Create {
  uint32_t length;
  char name[RibbonEffect::kMaxName];
};
// The length is measured after the cut, so it matches the stored text; a null name becomes an
// empty one of length 0.
Create describe(const char* name) {
  Create c{};
  KtString::copyBounded(c.name, name != nullptr ? name : "", sizeof(c.name));
  c.length = static_cast<uint32_t>(std::strlen(c.name));
  return c;
}
} // namespace

// Sends only the used part of Create: "spark" takes 4 + 5 + 1 = 10 bytes. The temporary lives
// until the base constructor returns, so its address is good only during that call.
RibbonEffect::RibbonEffect(KtRnCommandChannel& channel, const char* templateName)
    : KtIRnInterface(&channel, &s_typeInfo, &static_cast<const Create&>(describe(templateName)),
                     static_cast<uint32_t>(sizeof(uint32_t) + describe(templateName).length + 1)) {}

void RibbonEffect::start() { (void)post(kStart, 0); }
void RibbonEffect::stop() { (void)post(kStop, 0); }

void RibbonEffect::setTransform(const KtMatrix4& world) {
  // A null payload means there is nowhere to write, and this update is dropped.
  if (void* payload = post(kTransform, sizeof(world))) std::memcpy(payload, &world, sizeof(world));
}

RibbonComponent::~RibbonComponent() {
  if (m_effect != nullptr) ktPoolDelete(m_allocator, m_effect);  // posts destroy
}

// The listener is a second base at its own offset, so the cast must happen before the pointer
// becomes void*.
void* RibbonComponent::getInterface(const KtObjectTypeInfo* type) {
  return type == &KtITransformListener::s_typeInfo ? static_cast<KtITransformListener*>(this) : nullptr;
}

KtErrorCode RibbonComponent::initialise(KtComponentInitContext& ctx, KtComponentAssetResolver& assets) {
  if (KtErrorCode code = KtGameComponent::initialise(ctx, assets)) return code;
  char effectName[16] = {};
  if (!KtRenderPropertyReader::readText(ctx.sources, "effectName", effectName, sizeof(effectName))) {
    (void)ctx.reportMissingProperty(KtErr::kBadNumber, KtShortName("effectName"), nullptr);
    return 0;  // shows nothing
  }
  // A repeated initialise destroys the earlier ribbon before making the new one.
  if (m_effect != nullptr) ktPoolDelete(m_allocator, m_effect);
  m_effect = ktPoolNew<RibbonEffect>(m_allocator, m_channel, effectName);
  return 0;
}

// Without an effect name there is no effect, so this and the calls below do nothing.
void RibbonComponent::startRibbon() {
  if (m_effect != nullptr) m_effect->start();
}

void RibbonComponent::stopRibbon() {
  if (m_effect != nullptr) m_effect->stop();
}

void RibbonComponent::setTransform(const KtMatrix4& world) {
  if (m_effect != nullptr) m_effect->setTransform(world);
}

// The owner pool is passed twice: once to allocate the component, once for the component to
// allocate its effect from.
KtGameComponent* RibbonComponentFactory::createComponent() {
  return ktPoolNew<RibbonComponent>(owner, owner, m_channel);
}
