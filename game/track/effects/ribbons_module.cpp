// RibbonsModule: the ribbon manager's place in the module system.
#include "track/effects/ribbons_module.h"

#include "base/app/kt_application_module.h"
#include "base/app/kt_frame_time.h"
#include "base/core/kt_log.h"
#include "base/core/memory/kt_memory_map_manager.h"
#include "base/core/memory/kt_pool_new.h"
#include "base/module/kt_module_factory_of.h"
#include "base/module/kt_module_system.h"
#include "render/kt_renderer.h"
#include "track/effects/effect_material.h"
#include "track/effects/ribbon_effect.h"
#include "track/effects/ribbon_gfx_renderer.h"
#include "track/effects/ribbon_manager.h"
#include "world/kt_game_object_builder_module.h"
#include "world/kt_game_object_definitions.h"
#include "world/render/kt_renderer_module.h"

// Ties the making, stepping and drawing of ribbons to the engine's module life cycle.
// resolveModules must run before initialise, which takes the pool, builds the manager, joins the
// renderer's passes and registers the component factory. From then on updateStep advances the
// manager, and drawInPass draws it through a drawer built on first need. The module owns manager,
// factory and drawer in the same pool, and a null pointer marks a part that is absent. Without a
// renderer the module still starts, but ribbons are not made.
KT_DEFINE_TYPE(RibbonsModule, "RibbonsModule", &KtModule::s_typeInfo);

namespace {
// Beside its class, as the engine's modules are: the module map names it.
KtModuleFactoryOf<RibbonsModule> g_factory("RibbonsModule");

// Null covers both a missing module and one of another type; the type test has to come first
// because static_cast checks nothing at run time.
template <class T>
T* find(KtModuleSystem* system, const char* name) {
  KtModule* found = system->findModule(name);
  return found != nullptr && KtObjectTypeInfo::isA(found->getType(), &T::s_typeInfo) ? static_cast<T*>(found) : nullptr;
}
} // namespace

RibbonsModule::~RibbonsModule() { (void)shutdown(); }

// Just the application is required. The renderer and builder may stay null here, so later code
// tests them before use.
KtErrorCode RibbonsModule::resolveModules(KtModuleSystem* system) {
  if (KtErrorCode code = KtModule::resolveModules(system)) return code;
  m_application = find<KtApplicationModule>(system, "Application");
  KT_FAIL_IF(m_application == nullptr, KtErr::kInvalid, "RibbonsModule: no application module");
  m_renderer = find<KtRendererModule>(system, "RendererModule");
  m_builder = find<KtGameObjectBuilderModule>(system, "GameObjectBuilder");
  return 0;
}

KtErrorCode RibbonsModule::initialise() {
  if (KtErrorCode code = KtModule::initialise()) return code;
  KtMemoryMapManager* maps = m_application->getMemoryMapManager();
  m_heap = maps != nullptr ? maps->findPool("UPDATE", "RIBBONS") : nullptr;
  KT_FAIL_IF(m_heap == nullptr, KtErr::kMissingObject, "RibbonsModule: no pool RIBBONS in memory map UPDATE");
  m_manager = ktPoolNew<RibbonManager>(m_heap, m_heap);
  KT_FAIL_IF(m_manager == nullptr, KtErr::kNoMemory, "RibbonsModule: no room for the manager");
  KtRenderer* renderer = m_renderer != nullptr ? m_renderer->getRenderer() : nullptr;
  // A null m_renderer gives a null renderer, so past this check m_renderer can be used without
  // another test. The manager is kept on this early return, but lookup, pass drawer and factory
  // are skipped.
  if (renderer == nullptr || m_manager->attach(*renderer) != 0) {
    KtLog::outputArgs("GAME", "RibbonsModule: no renderer; ribbons are not made\n");
    return 0;
  }
  m_manager->setMaterialLookup(&RibbonsModule::findMaterial, this);
  if (m_renderer->addPassDrawer(KtRendererModule::PassDrawer::fromMember(this, &RibbonsModule::drawInPass)) != 0)
    KtLog::outputArgs("GAME", "RibbonsModule: no pass for the ribbons; they are not drawn\n");
  KtGameObjectDefinitions* definitions = m_builder != nullptr ? m_builder->getDefinitions() : nullptr;
  if (definitions != nullptr && renderer->channel() != nullptr) {
    m_factory = ktPoolNew<RibbonComponentFactory>(m_heap, *renderer->channel());
    // A refused factory is deleted at once and its pointer cleared, so shutdown neither
    // unregisters nor frees it; initialise still succeeds.
    if (m_factory != nullptr && definitions->registerComponentFactory(m_factory, m_heap) != 0) {
      ktPoolDelete(m_heap, m_factory);
      m_factory = nullptr;
    }
  }
  return 0;
}

const void* RibbonsModule::findMaterial(void* user, uint64_t id) {
  auto* self = static_cast<RibbonsModule*>(user);
  KtRnResourceRegistry* registry = self->m_renderer->getResourceRegistry();
  // the effect pack made on the first lookup; a pack that does not load is logged and finds nothing
  if (registry == nullptr || EffectMaterial::loadPack(*registry, self->m_heap) != 0) return nullptr;
  return EffectMaterial::findByName(*registry, id);
}

void RibbonsModule::drawInPass(KtGfx* device, const KtMatrix4& viewProjection) {
  // With no instances the drawer is not even built. A failed build sets m_drawerFailed, which ends
  // later passes here, so the log line is not repeated each frame.
  if (m_manager == nullptr || m_drawerFailed || m_manager->getInstanceCount() == 0) return;
  if (m_drawer == nullptr || m_drawerDevice != device) {
    if (m_drawer != nullptr) ktPoolDelete(m_heap, m_drawer);
    m_drawer = ktPoolNew<RibbonGfxRenderer>(m_heap, *device);
    m_drawerDevice = device;
    KtRnResourceRegistry* registry = m_renderer->getResourceRegistry();
    // The order matters: each test guards the next, and the pack has to be loaded before find can
    // look for the ribbon material in the registry.
    m_drawerFailed = m_drawer == nullptr || registry == nullptr || EffectMaterial::loadPack(*registry, m_heap) != 0 ||
                     m_drawer->initialise(EffectMaterial::find(*registry, EffectMaterial::kRibbon)) != 0;
    if (m_drawerFailed) {
      KtLog::outputArgs("GAME", "RibbonsModule: no ribbon material; ribbons are not drawn\n");
      return;
    }
  }
  m_drawer->setViewProjection(viewProjection);
  const uint32_t before = m_drawer->getDrawCount();
  m_manager->draw(*m_drawer);
  if (before == 0 && m_drawer->getDrawCount() != 0) KtLog::outputArgs("GAME", "RibbonsModule: first ribbon drawn\n");
}

KtErrorCode RibbonsModule::updateStep(const KtFrameTime& time) {
  if (m_manager == nullptr) return 0;
  // The step is set first so that update works with this frame's time.
  m_manager->setTimeStep(time.realDelta);
  m_manager->update();
  return 0;
}

// Takes things down in reverse: the pass drawer leaves the renderer before the drawer it uses is
// freed, and the factory is unregistered before its memory goes back to the pool. Pointers are
// nulled after each delete, so the destructor's call after an explicit shutdown frees nothing
// twice.
KtErrorCode RibbonsModule::shutdown() {
  if (m_renderer != nullptr) m_renderer->removePassDrawer(KtRendererModule::PassDrawer::fromMember(this, &RibbonsModule::drawInPass));
  if (m_drawer != nullptr) ktPoolDelete(m_heap, m_drawer);
  m_drawer = nullptr;
  if (m_factory != nullptr && m_builder != nullptr && m_builder->getDefinitions() != nullptr)
    (void)m_builder->getDefinitions()->unregisterComponentFactory(m_factory);
  if (m_factory != nullptr) ktPoolDelete(m_heap, m_factory);
  m_factory = nullptr;
  if (m_manager != nullptr) ktPoolDelete(m_heap, m_manager);
  m_manager = nullptr;
  return 0;
}
