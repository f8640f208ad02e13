// The world-message dispatcher: the target "WorldMessages", delivered once a frame.
#include "base/app/kt_world_message_dispatcher_module.h"

#include "base/app/kt_application_module.h"
#include "base/core/kt_log.h"
#include "base/core/memory/kt_memory_map_manager.h"
#include "base/core/memory/kt_pool_new.h"
#include "base/messaging/kt_message_target.h"
#include "base/module/kt_module_factory_of.h"
#include "base/module/kt_module_system.h"

// Owns a message target in a pool of the "UPDATE" map, delivers its messages at each update step
// and tells a listener when "exitNow" has been among them. Resolving must come before
// initialising, because the pool is found through the application module. Until the target exists,
// and again after shutdown, a step does nothing.
KT_DEFINE_TYPE(KtWorldMessageDispatcherModule, "WorldMsgDisp", &KtModule::s_typeInfo);
KT_DEFINE_MODULE_FACTORY(KtWorldMessageDispatcherModule);

// tear-down goes on whatever a part answers
// Tear-down goes on whatever shutdown answers.
KtWorldMessageDispatcherModule::~KtWorldMessageDispatcherModule() { (void)shutdown(); }

KtErrorCode KtWorldMessageDispatcherModule::resolveModules(KtModuleSystem* system) {
  KtModule* module = system->findModule("Application");
  if (module == nullptr || !KtObjectTypeInfo::isA(module->getType(), &KtApplicationModule::s_typeInfo))
    return KT_FAIL(KtErr::kInvalid, "WorldMsgDisp: no \"Application\" module");
  m_application = static_cast<KtApplicationModule*>(module);
  return 0;
}

KtErrorCode KtWorldMessageDispatcherModule::initialise() {
  KtMemoryMapManager* maps = m_application != nullptr ? m_application->getMemoryMapManager() : nullptr;
  m_heap = maps != nullptr ? maps->findPool("UPDATE", "VYR_WORLD_MESSAGES") : nullptr;
  KT_FAIL_IF(m_heap == nullptr, KtErr::kMissingObject, "WorldMsgDisp: no pool VYR_WORLD_MESSAGES in map UPDATE");
  // One pool serves three times: for the target object itself and for the two pools its
  // constructor takes.
  m_messages = ktPoolNew<KtMessageTarget>(m_heap, m_heap, m_heap, "WorldMessages");
  KT_FAIL_IF(m_messages == nullptr, KtErr::kNoMemory, "WorldMsgDisp: no room for \"WorldMessages\"");
  // Its own handler only notes the message; the world's modules add theirs for the real work.
  if (m_messages->addHandler("exitNow", this, &KtWorldMessageDispatcherModule::onExitNow) != 0)
    KtLog::warning("ENGINE", "WorldMsgDisp: \"exitNow\" will not end the run (no room for its handler)\n");
  return 0;
}

int32_t KtWorldMessageDispatcherModule::onExitNow(KtMessage*) {
  // Only a flag is set here, because this runs inside processMessages; the listener is called once
  // that has returned.
  m_exitDelivered = true;
  return 0;
}

KtErrorCode KtWorldMessageDispatcherModule::updateStep(const KtFrameTime&) {
  if (m_messages == nullptr) return 0;
  m_messages->processMessages();
  // With no listener set the flag stays up, so one added later is still called at its first step.
  if (m_exitDelivered && !m_exitListener.isEmpty()) {
    // Lowered before the call, so several "exitNow" messages in one step give one call.
    m_exitDelivered = false;
    m_exitListener();
  }
  return 0;
}

KtErrorCode KtWorldMessageDispatcherModule::shutdown() {
  if (m_messages != nullptr) ktPoolDelete(m_heap, m_messages);
  // Shutdown can run twice, by an explicit call and from the destructor; the null pointer makes
  // the second do nothing.
  m_messages = nullptr;
  return 0;
}
