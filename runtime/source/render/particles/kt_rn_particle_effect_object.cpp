// Render-side particle effects: each command of the update side's effect, run in posting order.
#include "render/particles/kt_rn_particle_effect_object.h"

#include "base/core/memory/kt_pool_new.h"
#include "render/kt_rn_command_queue.h"
#include "render/particles/kt_rn_particle_effect_instance.h"
#include "render/particles/kt_rn_particle_effect_template.h"
#include "render/particles/kt_rn_particle_plugin.h"

#include <cstring>

namespace {

constexpr uint32_t kEnvelopeSize = 16;

// The values after the envelope and their size, as the envelope says (never past what it holds).
const uint8_t* valuesOf(const void* payload, uint32_t* size) {
  // The second word of the envelope is the size of the values in bytes. It is copied out, so the
  // payload needs no particular alignment.
  uint32_t words[2];
  std::memcpy(words, payload, sizeof(words));
  *size = words[1];
  return static_cast<const uint8_t*>(payload) + kEnvelopeSize;
}

} // namespace

KtRnParticleEffectObject::KtRnParticleEffectObject(KtRnParticlePlugin& plugin, KtIAllocPool* allocator)
    : m_plugin(plugin), m_finishing(allocator) {
  (void)m_finishing.setCapacity(0, KtVector<uint32_t>::kUnbounded);
}

KtRnParticleEffectObject::~KtRnParticleEffectObject() {
  // Killing first leaves no live particles, so releaseInstance destroys the instance directly and
  // does not hand it over to finish.
  if (m_instance != nullptr) kill(m_instance);
  for (uint32_t index : m_finishing) kill(m_plugin.finishing(index).instance);
  releaseInstance();
  for (uint32_t index : m_finishing) {
    // The entries stay with the plug-in after this object is gone, so their owner and callbacks
    // are cleared to keep it from calling into freed memory.
    KtRnFinishingEntry& entry = m_plugin.finishing(index);
    entry.owner = nullptr;
    entry.removed = nullptr;
    entry.moved = nullptr;
  }
}

void KtRnParticleEffectObject::kill(KtRnParticleEffectInstance* instance) { m_plugin.bookKill(instance->kill()); }

void KtRnParticleEffectObject::create(const KtParticleEffectDescription& description) {
  // Takes at most 31 characters and lowers ASCII capitals only, so "Smoke_A" is looked up as
  // "smoke_a".
  char name[32];
  std::memcpy(name, description.name, sizeof(name));
  name[31] = '\0';
  for (char& c : name)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  m_instance = m_plugin.createEffect(description.pack, name);
  // On failure m_pack and m_effect keep their values, so a later renew still asks for the effect
  // created before.
  if (m_instance == nullptr) return;
  m_pack = description.pack;
  // the pack's id of the effect (its name's hash in a pack as the tools write it): renew finds it by that
  m_effect = m_instance->getTemplate()->key;
}

// Without live particles the instance is destroyed at once. Otherwise the plug-in takes it over
// until it finishes, and m_finishing keeps its index there so that transforms and the destructor
// can still reach it.
void KtRnParticleEffectObject::releaseInstance() {
  KtRnParticleEffectInstance* instance = m_instance;
  m_instance = nullptr;
  if (instance == nullptr) return;
  if (instance->liveParticles() == 0) {
    m_plugin.destroyEffect(instance);
    return;
  }
  const int32_t index = m_plugin.addFinishingInstance(instance, this, &onRemoved, &onMoved);
  if (index < 0) return;  // killed and freed by the plug-in
  if (m_finishing.append(uint32_t(index)) != 0) {
    // left to finish without an owner
    KtRnFinishingEntry& entry = m_plugin.finishing(uint32_t(index));
    entry.owner = nullptr;
    entry.removed = nullptr;
    entry.moved = nullptr;
  }
}

// Called with the index of an entry the plug-in removes. Forgetting it keeps later commands from
// reaching an entry that is no longer this object's.
void KtRnParticleEffectObject::onRemoved(void* owner, uint32_t index) {
  auto* self = static_cast<KtRnParticleEffectObject*>(owner);
  for (uint32_t i = 0; i < self->m_finishing.count(); ++i) {
    if (self->m_finishing[i] != index) continue;
    self->m_finishing.remove(i);
    return;
  }
}

// Follows an entry to its new index: a stored 7 becomes 3 after a move from 7 to 3.
void KtRnParticleEffectObject::onMoved(void* owner, uint32_t from, uint32_t to) {
  auto* self = static_cast<KtRnParticleEffectObject*>(owner);
  for (uint32_t& index : self->m_finishing)
    if (index == from) index = to;
}

void KtRnParticleEffectObject::execute(const KtRnCommandHeader* header, const void* payload) {
  uint32_t size = 0;
  // A null payload gives size 0, so commands without values still run and those that need values
  // fail their size checks.
  const uint8_t* values = payload != nullptr ? valuesOf(payload, &size) : nullptr;
  run(header->kind, values, values != nullptr ? size : 0);
}

void KtRnParticleEffectObject::run(uint32_t kind, const uint8_t* values, uint32_t size) {
  namespace C = KtParticleEffectCommand;
  if (kind == C::kSetEffect && size >= sizeof(KtParticleEffectDescription)) {
    KtParticleEffectDescription d;
    std::memcpy(&d, values, sizeof(d));
    // The old instance must go first, because create overwrites m_instance.
    releaseInstance();
    create(d);
    return;
  }
  if (kind == C::kRenew) {
    releaseInstance();
    // Both ids are 0 until an effect has been created, and then there is nothing to renew.
    m_instance = m_effect != 0 || m_pack != 0 ? m_plugin.createEffectById(m_pack, m_effect) : nullptr;
    return;
  }
  if (kind == C::kRelease) return releaseInstance();
  // Handled ahead of the null check below, because finishing instances can outlive the current
  // one. The command then goes on to the switch, which moves the current instance.
  if (kind == C::kSetTransformAll && size >= sizeof(KtMatrix4)) {
    KtMatrix4 world;
    std::memcpy(&world, values, sizeof(world));
    for (uint32_t index : m_finishing) m_plugin.finishing(index).instance->setTransform(world);
  }
  if (m_instance == nullptr) return;
  switch (kind) {
  case C::kStart: m_instance->start(true); break;
  case C::kResume: m_instance->resume(); break;
  case C::kPause: m_instance->pause(); break;
  case C::kStop: m_instance->stop(); break;
  // Goes through the object's own kill, so the dropped particles are booked with the plug-in.
  case C::kKill: kill(m_instance); break;
  case C::kSetTransform:
  case C::kSetTransformAll:
    if (size >= sizeof(KtMatrix4)) {
      KtMatrix4 world;
      std::memcpy(&world, values, sizeof(world));
      m_instance->setTransform(world);
    }
    break;
  case C::kSetParameter:
    if (size >= 16) {
      uint32_t p[4];  // value, emitter, id, mode
      std::memcpy(p, values, sizeof(p));
      (void)m_instance->setParameter(p[1], p[2], p[3], p[0]);
    }
    break;
  case C::kSetPlayerMask:
    if (size >= 4) {
      uint32_t flags;
      std::memcpy(&flags, values, 4);
      // Each of the low four bits stands for a player and is translated by playerBit: flags of 5
      // combine the bits of players 0 and 2. Higher bits are ignored.
      uint32_t mask = 0;
      for (uint32_t p = 0; p < 4; ++p) mask |= (flags & (1u << p)) != 0 ? m_plugin.playerBit(p) : 0;
      m_instance->setLayerMask(mask);
    }
    break;
  default: break;  // kinds this object does not have
  }
}

// A missing or short description still gives an object, only without an instance; a later
// kSetEffect can supply one. Null is returned only when the object cannot be allocated.
KtRnRenderObject* KtRnParticleEffectObjectFactory::create(const void* description) {
  auto* object = ktPoolNew<KtRnParticleEffectObject>(m_allocator, m_plugin, m_allocator);
  if (object == nullptr || description == nullptr) return object;
  uint32_t size = 0;
  const uint8_t* values = valuesOf(description, &size);
  if (size >= sizeof(KtParticleEffectDescription)) {
    KtParticleEffectDescription d;
    std::memcpy(&d, values, sizeof(d));
    object->create(d);
  }
  return object;
}

void KtRnParticleEffectObjectFactory::destroy(KtRnRenderObject* object) {
  // The cast is unchecked, so the object must have come from this factory's create.
  ktPoolDelete(m_allocator, static_cast<KtRnParticleEffectObject*>(object));
}
