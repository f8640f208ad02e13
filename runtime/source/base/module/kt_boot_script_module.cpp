// The boot-script module: owns a copy of the script text until its one run.
#include "base/module/kt_boot_script_module.h"

#include "base/app/kt_application_module.h"
#include "base/core/kt_log.h"
#include "base/core/kt_string.h"
#include "base/core/memory/kt_memory_map_manager.h"
#include "base/core/memory/kt_pool_new.h"
#include "base/module/kt_find_module.h"
#include "base/module/kt_module_factory_of.h"
#include "base/module/kt_module_system.h"
#include "base/module/kt_script_host_module.h"

KT_DEFINE_TYPE(KtBootScriptModule, "BootScript", &KtModule::s_typeInfo);
KT_DEFINE_MODULE_FACTORY(KtBootScriptModule);

KtBootScriptModule::~KtBootScriptModule() { freeScript(); }

void KtBootScriptModule::freeScript() {
  if (m_scriptText != nullptr) ktPoolFree(m_heap, m_scriptText);
  m_scriptText = nullptr;
  m_scriptLength = 0;
}

KtErrorCode KtBootScriptModule::resolveModules(KtModuleSystem* system) {
  m_application = ktFindModule<KtApplicationModule>(system, "Application");
  KT_FAIL_IF(m_application == nullptr, KtErr::kInvalid, "BootScript: no \"Application\" module of its class");
  // A program built without scripting makes no "ScriptSystem" at all: it starts, with nothing to
  // run its boot script. A module of that name that runs no scripts is a broken map.
  if (system->findModule("ScriptSystem") == nullptr) {
    m_scriptSystem = nullptr;
    KtLog::outputArgs("ENGINE", "BootScript: this program has no \"ScriptSystem\": no boot script runs\n");
    return 0;
  }
  m_scriptSystem = ktFindModule<KtScriptHostModule>(system, "ScriptSystem");
  KT_FAIL_IF(m_scriptSystem == nullptr, KtErr::kInvalid, "BootScript: no \"ScriptSystem\" module that runs scripts");
  return 0;
}

KtErrorCode KtBootScriptModule::initialise() {
  KtMemoryMapManager* maps = m_application != nullptr ? m_application->getMemoryMapManager() : nullptr;
  return initialiseWith(maps != nullptr ? maps->findPool("UPDATE", "VYR_SCRIPTING") : nullptr);
}

KtErrorCode KtBootScriptModule::initialiseWith(KtIAllocPool* heap) {
  KT_FAIL_IF(heap == nullptr, KtErr::kMissingObject, "BootScript: no pool VYR_SCRIPTING in map UPDATE");
  freeScript();  // a copy of an earlier heap goes back to it first
  m_heap = heap;
  return 0;
}

KtErrorCode KtBootScriptModule::activate() {
  if (m_scriptText == nullptr || m_scriptLength == 0 || m_scriptSystem == nullptr) return 0;
  const KtErrorCode code = m_scriptSystem->loadScript(m_scriptText, m_scriptLength, kNamespace);
  freeScript();
  if (code != 0) {
    KtLog::warning("ENGINE", "BootScript: the boot script failed (code %d: %s)\n", code, KtError::text(code));
    return KtError::setLast(code);
  }
  return 0;
}

KtErrorCode KtBootScriptModule::shutdown() {
  if (m_scriptSystem != nullptr) (void)m_scriptSystem->unloadScript(kNamespace);  // logged where it failed
  freeScript();  // a script that never ran goes back while its pool still stands
  return 0;
}

KtErrorCode KtBootScriptModule::setScript(const char* text) {
  KT_FAIL_IF(m_heap == nullptr, KtErr::kMissingObject, "BootScript: the script came before initialise");
  const uint32_t length = static_cast<uint32_t>(KtString::length(text));
  char* copy = static_cast<char*>(m_heap->allocateAligned(length + 1, 1));
  KT_FAIL_IF(copy == nullptr, KtErr::kNoMemory, "BootScript: no room for a copy of the boot script");
  KtMemory::copy(copy, text != nullptr ? text : "", length);
  copy[length] = 0;
  freeScript();
  m_scriptText = copy;
  m_scriptLength = length;
  return 0;
}
