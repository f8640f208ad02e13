// The presence, system-event and peer-session modules, and the system-event dispatcher.
#include "world/net/kt_net_modules.h"

#include "base/app/kt_application_module.h"
#include "base/core/kt_log.h"
#include "base/core/memory/kt_memory_map_manager.h"
#include "base/core/memory/kt_pool_new.h"
#include "base/module/kt_find_module.h"
#include "base/module/kt_module_factory_of.h"
#include "online/kt_platform_user_manager.h"
#include "platform/host/kt_system_event_registry.h"
#include "world/debug/kt_debug_osd_module.h"
#include "world/loading/kt_input_module_base.h"
#include "world/net/kt_presence_watcher.h"
#include "world/net/kt_system_event_dispatcher.h"

// Sets up and runs the network-side services: presence watching, platform users and system events.
// The modules share two helpers, one to find the modules they need and one to find their pool in
// the "UPDATE" map. resolveModules() must come before initialise(), which takes the pool and
// creates or starts the services; update() then drives them each frame and shutdown() ends them.
// The system-event module works through two shared instances, the registry and the dispatcher, and
// passes its own measured time to the latter.
KT_DEFINE_TYPE(KtPresenceModule, "PresenceModule", &KtModule::s_typeInfo);
KT_DEFINE_TYPE(KtSystemEventsModule, "SysEventsMod", &KtModule::s_typeInfo);
KT_DEFINE_TYPE(KtNetPeerSessionModule, "PeerSessionMod", &KtModule::s_typeInfo);
KT_DEFINE_MODULE_FACTORY(KtPresenceModule);
KT_DEFINE_MODULE_FACTORY(KtSystemEventsModule);
KT_DEFINE_MODULE_FACTORY(KtNetPeerSessionModule);

namespace {
// Both results are written before either is checked, so after a failure one of them may be set and
// the other null. who just names the module in the message.
KtErrorCode resolveApplicationAndInput(KtModuleSystem* system, const char* who, KtApplicationModule*& application,
                                       KtInputModuleBase*& input) {
  application = ktFindModule<KtApplicationModule>(system, "Application");
  input = ktFindModule<KtInputModuleBase>(system, "InputSystem");
  if (application == nullptr) return KT_FAIL(KtErr::kInvalid, "%s: no \"Application\" module", who);
  if (input == nullptr) return KT_FAIL(KtErr::kInvalid, "%s: no \"InputSystem\" module", who);
  return 0;
}

// A missing application, map manager or pool all end in null, so callers need a single check.
KtIAllocPool* findUpdatePool(KtApplicationModule* application, const char* name) {
  KtMemoryMapManager* maps = application != nullptr ? application->getMemoryMapManager() : nullptr;
  return maps != nullptr ? maps->findPool("UPDATE", name) : nullptr;
}
} // namespace

// Tear-down goes on whatever shutdown answers.
KtPresenceModule::~KtPresenceModule() { (void)shutdown(); }

KtErrorCode KtPresenceModule::resolveModules(KtModuleSystem* system) {
  // Not checked, so null stays in m_debugOsd when there is no such module.
  m_debugOsd = ktFindModule<KtDebugOSDModule>(system, "DebugOSD");  // optional
  return resolveApplicationAndInput(system, "PresenceModule", m_application, m_input);
}

// A failure may leave the watcher made without the user manager; shutdown() checks each pointer
// and so can clean up after it.
KtErrorCode KtPresenceModule::initialise() {
  m_heap = findUpdatePool(m_application, "VYR_NETWORK_MISC");
  KT_FAIL_IF(m_heap == nullptr, KtErr::kMissingObject, "PresenceModule: no pool VYR_NETWORK_MISC in map UPDATE");
  m_presence = ktPoolNew<KtPresenceWatcher>(m_heap, m_heap);
  KT_FAIL_IF(m_presence == nullptr, KtErr::kNoMemory, "PresenceModule: no room for the presence watcher");
  m_users = ktPoolNew<KtPlatformUserManager>(m_heap, m_heap);
  KT_FAIL_IF(m_users == nullptr, KtErr::kNoMemory, "PresenceModule: no room for the platform user manager");
  return 0;
}

// updateStep() goes first, and its error skips both services for this frame. The null checks let a
// frame pass before initialise() or after shutdown().
KtErrorCode KtPresenceModule::update(const KtFrameTime& time) {
  if (KtErrorCode code = updateStep(time)) return code;
  if (m_presence != nullptr) m_presence->update();
  if (m_users != nullptr) m_users->update();
  return 0;
}

// Deletes in the reverse order of creation. The pointers are then set to null, so the destructor's
// call after an earlier shutdown deletes nothing twice.
KtErrorCode KtPresenceModule::shutdown() {
  if (m_users != nullptr) ktPoolDelete(m_heap, m_users);
  if (m_presence != nullptr) ktPoolDelete(m_heap, m_presence);
  m_users = nullptr;
  m_presence = nullptr;
  return 0;
}

// Built on the first call and kept until the program ends, so it outlasts the module; shutdown()
// below empties it rather than destroying it.
KtSystemEventDispatcher& KtSystemEventDispatcher::instance() {
  static KtSystemEventDispatcher dispatcher;
  return dispatcher;
}

// Takes the seconds since the previous update, not a running total.
KtErrorCode KtSystemEventDispatcher::update(double seconds) {
  setElapsed(seconds);
  ++m_updates;
  return 0;
}

// Both pointers are borrowed, so they are dropped and not freed. Without this the dispatcher would
// keep pointing into the module's pool.
KtErrorCode KtSystemEventDispatcher::shutdown() {
  m_pool = nullptr;
  m_storageValue = nullptr;
  return 0;
}

// Tear-down goes on whatever shutdown answers.
KtSystemEventsModule::~KtSystemEventsModule() { (void)shutdown(); }

KtErrorCode KtSystemEventsModule::resolveModules(KtModuleSystem* system) {
  return resolveApplicationAndInput(system, "SysEventsMod", m_application, m_input);
}

KtErrorCode KtSystemEventsModule::initialise() {
  m_heap = findUpdatePool(m_application, "VYR_SYSTEM_EVENTS");
  // Covers a missing application as well, since findUpdatePool() then gives null; the use of
  // m_application further down relies on this.
  KT_FAIL_IF(m_heap == nullptr, KtErr::kMissingObject, "SysEventsMod: no pool VYR_SYSTEM_EVENTS in map UPDATE");
  // the registry owns the platform's system-event objects from the module's pool
  if (KtErrorCode code = KtSystemEventRegistry::instance().initialise(m_heap)) return code;
  // The dispatcher gets its pool and storage only after the registry has started, so a failure
  // there leaves it untouched.
  KtSystemEventDispatcher& dispatcher = KtSystemEventDispatcher::instance();
  dispatcher.setAllocator(m_heap);
  dispatcher.setStorageValue(m_application->getStorageSystem());
  (void)m_frameTimer.reset();
  // Set last, so a failed start leaves it false, and update() and shutdown() then do nothing.
  m_initialised = true;
  return 0;
}

// The frame time passed in is ignored; the module's own timer counts.
KtErrorCode KtSystemEventsModule::update(const KtFrameTime&) {
  if (!m_initialised) return 0;
  // Read before the timer is reset, so each call covers the time since the one before: updates at
  // 0.5 and 1.25 seconds after start pass on 0.5 and 0.75.
  const double seconds = m_frameTimer.getElapsedSeconds();
  (void)m_frameTimer.reset();
  return KtSystemEventDispatcher::instance().update(seconds);
}

// The flag goes down first, so a second call, such as the destructor's, does not shut the shared
// instances down again.
KtErrorCode KtSystemEventsModule::shutdown() {
  if (!m_initialised) return 0;
  m_initialised = false;
  KtSystemEventRegistry::instance().shutdown();
  return KtSystemEventDispatcher::instance().shutdown();
}
