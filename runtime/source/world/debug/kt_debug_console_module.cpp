// The debug console's module and the debug-draw module.
#include "world/debug/kt_debug_console_module.h"

#include "base/app/kt_application_module.h"
#include "base/app/kt_frame_time.h"
#include "base/core/kt_log.h"
#include "base/core/kt_string.h"
#include "base/core/memory/kt_memory_map_manager.h"
#include "base/debug/kt_console_signature.h"
#include "base/debug/kt_debug_console.h"
#include "base/module/kt_find_module.h"
#include "base/module/kt_module_factory_of.h"
#include "world/render/kt_core_renderer_module.h"

#include <cstdio>

// Runs the process-wide debug console as a module: it starts the console or takes over one already
// running, adds the memsnap command and updates it each frame. The console is a singleton that can
// outlive a module, so a flag records whether this module started it and therefore has to stop it.
// The debug-draw module beside it only resolves its modules and finds its pool. Both rely on two
// shared helpers for those steps, and modules must be resolved before they are initialised.
KT_DEFINE_TYPE(KtDebugConsoleModule, "DebugConsole", &KtModule::s_typeInfo);
KT_DEFINE_TYPE(KtDebugDrawModule, "DebugDraw", &KtModule::s_typeInfo);
KT_DEFINE_MODULE_FACTORY(KtDebugConsoleModule);
KT_DEFINE_MODULE_FACTORY(KtDebugDrawModule);

// Both pointers are written before either is checked, so after a failure the caller may hold one
// that is valid. The name in who only serves to start the error message.
KtErrorCode ktResolveDebugModule(KtModuleSystem* system, const char* who, KtApplicationModule*& application,
                                 KtCoreRendererModule*& coreRenderer) {
  application = ktFindModule<KtApplicationModule>(system, "Application");
  coreRenderer = ktFindModule<KtCoreRendererModule>(system, "CoreRenderer");
  if (application == nullptr) return KT_FAIL(KtErr::kInvalid, "%s: no \"Application\" module", who);
  if (coreRenderer == nullptr) return KT_FAIL(KtErr::kInvalid, "%s: no \"CoreRenderer\" module", who);
  return 0;
}

// A missing application, memory map manager or pool all come back as null, so callers need one
// check and report one error.
KtIAllocPool* ktFindApplicationPool(KtApplicationModule* application, const char* name) {
  KtMemoryMapManager* maps = application != nullptr ? application->getMemoryMapManager() : nullptr;
  return maps != nullptr ? maps->findPool("APPLICATION", name) : nullptr;
}

namespace {
int consoleMemSnap(const KtConsoleArgs& args, const char*) {
  const char* name = args.count() > 0 ? KtConsoleSignature::stringArg(args[0]) : nullptr;
  if (name == nullptr) return 0;  // nothing to name the marker by
  // The same size as the upper limit in formatSnapMarker.
  char marker[128];
  KtDebugConsoleModule::formatSnapMarker(name, marker, sizeof(marker));
  // The tracker of this build keeps no markers: the log shows where the snapshot was asked for.
  KtLog::outputArgs("MEMORY", "%s\n", marker);
  return 0;
}
} // namespace

// The name is cut to 63 characters, so the longest marker is 5 + 63 = 68 and fits the 128 bytes. A
// smaller capacity cuts further: with 8, the name level gives snap:le.
void KtDebugConsoleModule::formatSnapMarker(const char* name, char* out, uint32_t capacity) {
  char bounded[64];
  (void)KtString::copyBounded(bounded, name != nullptr ? name : "", sizeof(bounded));
  (void)std::snprintf(out, capacity < 128 ? capacity : 128, "snap:%s", bounded);
}

// Tear-down goes on whatever shutdown answers.
KtDebugConsoleModule::~KtDebugConsoleModule() { (void)shutdown(); }

KtErrorCode KtDebugConsoleModule::resolveModules(KtModuleSystem* system) {
  return ktResolveDebugModule(system, "DebugConsole", m_application, m_coreRenderer);
}

KtErrorCode KtDebugConsoleModule::initialise() {
  m_pool = ktFindApplicationPool(m_application, "VYR_DEBUG_CONSOLE");
  KT_FAIL_IF(m_pool == nullptr, KtErr::kMissingObject, "DebugConsole: no pool VYR_DEBUG_CONSOLE in map APPLICATION");
  KtDebugConsole& console = KtDebugConsole::instance();
  // Clearing removes the commands registered so far, so a module that adds its own, such as the
  // on-screen display, has to initialise after this one.
  if (console.isInitialised()) {
    // Another owner started it (an earlier run in this process): its commands go, it stays.
    (void)console.clearCommands();  // clearing a started console cannot fail
  } else {
    // The defaults of KtConsoleSettings are this module's settings, in their record order.
    if (KtErrorCode code = console.initialise(m_pool, nullptr, KtConsoleSettings(), m_application->getConfigStore(), nullptr))
      return KT_FAIL(code, "DebugConsole: the debug console could not start");
    // Set only after a successful start, and before the command is registered: if that
    // registration fails, shutdown still stops the console.
    m_ownsConsole = true;
  }
  m_memoryMaps = m_application->getMemoryMapManager();
  return console.registerFunctionCommand("memsnap", "Insert Memory Tracker marker", "%s<name>", &consoleMemSnap);
}

// Steps the console with the frame's real delta narrowed to float; the other two inputs are fixed
// at zero.
KtErrorCode KtDebugConsoleModule::updateStep(const KtFrameTime& time) {
  return KtDebugConsole::instance().update(float(time.realDelta), 0.0f, 0.0f);
}

KtErrorCode KtDebugConsoleModule::shutdown() {
  // A console that somebody else started is left running. The flag drops before the call, so the
  // destructor does not stop the console a second time, whatever the first attempt answered.
  if (!m_ownsConsole) return 0;
  m_ownsConsole = false;
  return KtDebugConsole::instance().shutdown();
}

KtErrorCode KtDebugDrawModule::resolveModules(KtModuleSystem* system) {
  return ktResolveDebugModule(system, "DebugDraw", m_application, m_coreRenderer);
}

// Only looks up the pool and keeps it; a missing pool is the one failure.
KtErrorCode KtDebugDrawModule::initialise() {
  m_pool = ktFindApplicationPool(m_application, "VYR_APPLICATION");
  KT_FAIL_IF(m_pool == nullptr, KtErr::kMissingObject, "DebugDraw: no pool VYR_APPLICATION in map APPLICATION");
  return 0;
}
