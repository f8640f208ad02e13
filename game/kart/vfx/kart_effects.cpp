// The karts' effect pool, their controllers and the test ribbon commands.
#include "kart/vfx/kart_effects.h"

#include "base/core/kt_log.h"
#include "base/core/memory/kt_pool_new.h"
#include "base/debug/kt_console_signature.h"
#include "base/text/kt_hash.h"
#include "kart/kart.h"
#include "kart/kart_effects_glue.h"
#include "kart/kart_system.h"
#include "kart/vfx/kart_vfx.h"
#include "kart/vfx/kart_vfx_pool_effects.h"
#include "track/effects/particle_effect_list.h"
#include "track/effects/ribbon_effect.h"
#include "ui/utils/utils.h"
#include "world/attachments/kt_attachment_hierarchy.h"
#include "world/kt_world_object_component.h"
#include "world/kt_world_object_store.h"

#include <cmath>

// Owns the karts' shared particle pool and, for each kart index, a ribbon set and an effects
// controller, allocated from one heap. After initialising, binding gives each listed kart that has
// no effects yet a controller drawing on the pool and that kart's ribbons. The console commands
// hang test ribbons through the same ribbon sets, and the update logs where they are. An index can
// pass to another kart, so the slots remember which kart they were made for and are rebuilt when
// it differs.
KartEffects::KartEffects(KtIAllocPool* heap) : m_heap(heap), m_pool("KartParticleEffects", heap), m_testRibbons(heap) {}

KtErrorCode KartEffects::initialise(KartSystem* karts, KtWorldObjectControlModule* control, KtAttachmentHierarchy* hierarchy) {
  m_karts = karts;
  m_control = control;
  m_hierarchy = hierarchy;
  uint64_t packs[kPacks];
  // The first pack is the default one; the remaining entries all name one and the same pack.
  packs[0] = DefaultParticlePack;
  const uint64_t vanity = KtHash::md5Id64("vaid://vyr_package/particles/vanity_01.ppk");
  for (uint32_t i = 1; i < kPacks; ++i) packs[i] = vanity;
  return m_pool.initialise(kSlots, packs, kPacks, control);
}

// The order follows who points at whom: test ribbons go back while the KartVFX that spawned them
// exists, controllers go before the ribbon sets and the pool they were given, and the pool goes
// last.
void KartEffects::shutdown() {
  for (TestRibbon& t : m_testRibbons) {
    KartVFX* vfx = t.kart >= 0 && t.kart < kMaxKarts ? m_vfx[t.kart] : nullptr;
    if (vfx != nullptr) (void)vfx->destroyRibbon(t.record);
  }
  m_testRibbons.clear();
  (void)m_testRibbons.setCapacity(0, KtVector<TestRibbon>::kUnbounded);
  unbindControllers();
  for (int32_t i = 0; i < kMaxKarts; ++i) {
    if (m_vfx[i] != nullptr) ktPoolDelete(m_heap, m_vfx[i]);
    m_vfx[i] = nullptr;
    m_vfxKart[i] = nullptr;
  }
  m_pool.shutdown();
  if (m_commandsRegistered) {
    // the console keeps its table until it clears it; the handlers then point nowhere
    m_commandsRegistered = false;
  }
}

void KartEffects::update() {
  // Also guards logTestRibbon, which uses m_karts without testing it.
  if (m_karts == nullptr || m_karts->getKartCount() == 0) return;
  if (KtLog::frameTraces())
    KtLog::outputArgs("GAME", "KartParticleEffects: %u of %u slots in use (peak %u)\n", m_pool.getUsedCount(),
                      m_pool.getCapacity(), m_pool.getPeakUsed());
  for (const TestRibbon& t : m_testRibbons) logTestRibbon(t);
}

// The type test must come before the cast, as a root may be some other component. Null also covers
// a component with no attachment (a negative index) or no node. The result points into the
// hierarchy's node and is read at once, not kept.
const KtMatrix4* KartEffects::placeOf(KtGameComponentHierarchy* root) const {
  if (m_hierarchy == nullptr || root == nullptr || !KtObjectTypeInfo::isA(root->getType(), &KtWorldObjectComponent::s_typeInfo))
    return nullptr;
  const int32_t index = static_cast<KtWorldObjectComponent*>(root)->attachmentIndex;
  KtAttachmentNode* node = index >= 0 ? m_hierarchy->getNode(static_cast<uint32_t>(index)) : nullptr;
  return node != nullptr ? &node->worldTransform : nullptr;
}

// Where a test ribbon hangs from its kart, as the attachment hierarchy placed both this frame.
void KartEffects::logTestRibbon(const TestRibbon& t) const {
  Kart* kart = m_karts->getKart(t.kart);
  const KtMatrix4* kartAt = kart != nullptr ? placeOf(kart->getGameObject()) : nullptr;
  if (kartAt == nullptr) return;  // the kart went, and its ribbon's object with it
  const KtMatrix4* ribbonAt =
      t.record->worldObject != nullptr ? placeOf(t.record->worldObject->root) : nullptr;
  if (ribbonAt == nullptr) return;
  // The last column holds the world translation, so an offset of (3, 4, 0) is logged as 5.00 m.
  const KtVector4 d = Utils::sub(ribbonAt->col[3], kartAt->col[3]);
  const KtVector4 v = kart->getPhysics().getLinearVelocity();
  KtLog::outputArgs("GAME", "kart %d (%.1f m/s) carries a ribbon %.2f m from its origin at %.2f %.2f %.2f\n", t.kart,
                    std::sqrt(Utils::dot(v, v)), std::sqrt(Utils::dot(d, d)), ribbonAt->col[3].x, ribbonAt->col[3].y,
                    ribbonAt->col[3].z);
}

// Makes a kart's ribbon set on first use and returns the same one until the index belongs to a
// different kart. The answer is null for an index out of range, a missing kart or a failed
// allocation, so callers must test it. The set stays owned here.
KartVFX* KartEffects::vfxOf(int32_t kartIndex) {
  Kart* kart = m_karts != nullptr ? m_karts->getKart(kartIndex) : nullptr;
  if (kart == nullptr || kartIndex < 0 || kartIndex >= kMaxKarts) return nullptr;
  if (m_vfx[kartIndex] != nullptr && m_vfxKart[kartIndex] != kart) {
    ktPoolDelete(m_heap, m_vfx[kartIndex]);  // another kart took the index
    m_vfx[kartIndex] = nullptr;
  }
  if (m_vfx[kartIndex] == nullptr) {
    m_vfx[kartIndex] = ktPoolNew<KartVFX>(m_heap, m_heap);
    if (m_vfx[kartIndex] == nullptr) return nullptr;
    m_vfx[kartIndex]->initialise(kart->getGameObject(), m_control, m_hierarchy);
    m_vfxKart[kartIndex] = kart;
  }
  return m_vfx[kartIndex];
}

// Can be called again whenever the kart list changes: karts already bound, or whose effects were
// created elsewhere, are passed over.
void KartEffects::bindControllers() {
  if (m_karts == nullptr) return;
  for (int32_t i = 0; i < m_karts->getKartCount() && i < kMaxKarts; ++i) {
    Kart* kart = m_karts->getKart(i);
    if (kart == nullptr || m_boundKart[i] == kart || kart->getVfx().created()) continue;
    // another kart took the index: the old effects go before its ribbon controller can
    if (m_poolEffects[i] != nullptr) ktPoolDelete(m_heap, m_poolEffects[i]);
    // Cleared before the allocation, so a failure leaves the slot empty and unbound and the next
    // call tries this kart again.
    m_poolEffects[i] = nullptr;
    m_boundKart[i] = nullptr;
    // vfxOf may delete the previous kart's ribbon set, which the old controller pointed to; that
    // is why the controller was deleted first.
    KartVFX* ribbons = vfxOf(i);
    m_poolEffects[i] = ribbons != nullptr ? ktPoolNew<KartVFXPoolEffects>(m_heap, m_heap, &m_pool, ribbons, nullptr, m_control) : nullptr;
    if (m_poolEffects[i] == nullptr) continue;  // the kart keeps effects that show nothing
    // The kart only borrows this pointer. unbindControllers has to take it back before the
    // controller is deleted.
    kart->getVfx().effects = m_poolEffects[i];
    m_boundKart[i] = kart;
  }
}

void KartEffects::unbindControllers() {
  for (int32_t i = 0; i < kMaxKarts; ++i) {
    Kart* kart = m_karts != nullptr ? m_karts->getKart(i) : nullptr;
    // A kart destroyed before now let its handles go itself; only listed karts are touched.
    if (kart != nullptr && kart == m_boundKart[i] && kart->getVfx().effects == m_poolEffects[i]) {
      // The handles are let go while the controller still exists; the kart is then pointed at the
      // shared no-effects object, so it is not left holding a deleted controller. Effects that are
      // not this slot's controller are not touched.
      kart->getVfx().shutdown();
      kart->getVfx().effects = KartEffectsGlue::noEffects();
    }
    if (m_poolEffects[i] != nullptr) ktPoolDelete(m_heap, m_poolEffects[i]);
    m_poolEffects[i] = nullptr;
    m_boundKart[i] = nullptr;
  }
}

uint32_t KartEffects::getBoundCount() const {
  uint32_t n = 0;
  for (const void* kart : m_boundKart) n += kart != nullptr ? 1 : 0;
  return n;
}

void KartEffects::registerConsoleCommands() {
  KtDebugConsole& console = KtDebugConsole::instance();
  // Returning before the flag is set lets a later call register once the console is up.
  if (m_commandsRegistered || !console.isInitialised()) return;
  const KtErrorCode first =
      console.registerCommand("kartribatt", "attaches a ribbon to a kart", "%d<whichKart> %s<ribbonname> %s<attachmentpointname>",
                              KtConsoleHandler::fromMember(this, &KartEffects::onAttachRibbon), KtConsoleCompletion{});
  const KtErrorCode second = console.registerCommand("kartribdet", "detaches a ribbon to a kart", "%d<whichKart>",
                                                     KtConsoleHandler::fromMember(this, &KartEffects::onDetachRibbons),
                                                     KtConsoleCompletion{});
  if (first != 0 || second != 0) (void)KT_FAIL(first != 0 ? first : second, "KartEffects: cannot register the ribbon commands");
  // Set even when a registration failed, so the failure is reported once and not on each call.
  m_commandsRegistered = true;
}

// Hangs a named ribbon on a kart at a named attachment point, making the kart's ribbon set if it
// has none, and remembers the record for detaching and logging.
int KartEffects::onAttachRibbon(const KtConsoleArgs& args, const char*) {
  if (args.count() != 3) return 0;
  const int32_t index = KtConsoleSignature::intArg(args[0]);
  KartVFX* vfx = vfxOf(index);
  if (vfx == nullptr) {
    KtLog::outputArgs("GAME", "kartribatt: no kart %d\n", index);
    return 0;
  }
  KartRibbonRecord* record = vfx->spawnRibbon(KtConsoleSignature::stringArg(args[1]), KtConsoleSignature::stringArg(args[2]));
  if (record == nullptr) return 0;
  if (record->ribbon != nullptr) record->ribbon->startRibbon();
  // Room is made before the append, in steps of 8, so a failed allocation shows up while the
  // ribbon can still be destroyed.
  if (m_testRibbons.count() == m_testRibbons.capacity() &&
      m_testRibbons.setCapacity(m_testRibbons.capacity() + 8, KtVector<TestRibbon>::kUnbounded) != 0) {
    (void)vfx->destroyRibbon(record);  // not remembered: it could never be detached
    return 0;
  }
  (void)m_testRibbons.append(TestRibbon{index, record});  // room made above
  KtLog::outputArgs("GAME", "kartribatt: ribbon %s on kart %d at %s\n", KtConsoleSignature::stringArg(args[1]), index,
                    KtConsoleSignature::stringArg(args[2]));
  return 0;
}

int KartEffects::onDetachRibbons(const KtConsoleArgs& args, const char*) {
  if (args.count() != 1) return 0;
  const int32_t index = KtConsoleSignature::intArg(args[0]);
  KartVFX* vfx = vfxOf(index);
  if (vfx == nullptr) return 0;
  uint32_t removed = 0;
  // Walks from the end because removing an entry moves only those behind it, which were visited
  // already. Counting from i down to 1 and using i - 1 keeps the unsigned index from wrapping on
  // an empty list.
  for (uint32_t i = m_testRibbons.count(); i > 0; --i) {
    if (m_testRibbons[i - 1].kart != index) continue;
    (void)vfx->destroyRibbon(m_testRibbons[i - 1].record);
    m_testRibbons.remove(i - 1);
    ++removed;
  }
  KtLog::outputArgs("GAME", "kartribdet: %u ribbons off kart %d\n", removed, index);
  return 0;
}
