// The boot-script module: owns a copy of the script text until its one run.
#include "base/module/kt_boot_script_module.h"

#include "base/core/kt_log.h"
#include "base/core/kt_string.h"
#include "base/core/memory/kt_memory_system.h"
#include "base/core/memory/kt_pool_new.h"
#include "base/module/kt_module_factory_of.h"
#include "base/module/kt_module_system.h"
#include "base/module/kt_script_host_module.h"

KT_DEFINE_TYPE(KtBootScriptModule, "BootScript", &KtModule::s_typeInfo);
KT_DEFINE_MODULE_FACTORY(KtBootScriptModule);

// Modules are made in the application's pool, which is the system heap.
KtBootScriptModule::~KtBootScriptModule() { freeScript(); }

void KtBootScriptModule::freeScript() {
  if (m_script != nullptr) ktPoolFree(&KtMemorySystem::getDefault(), m_script);
  m_script = nullptr;
  m_length = 0;
}

KtErrorCode KtBootScriptModule::resolveModules(KtModuleSystem* system) {
  KtModule* module = system->findModule("ScriptSystem");
  m_scriptSystem = nullptr;
  if (module == nullptr) return 0;
  KT_FAIL_IF(!KtObjectTypeInfo::isA(module->getType(), &KtScriptHostModule::s_typeInfo), KtErr::kInvalid,
             "BootScript: \"ScriptSystem\" runs no scripts");
  m_scriptSystem = static_cast<KtScriptHostModule*>(module);
  return 0;
}

KtErrorCode KtBootScriptModule::activate() {
  if (m_script == nullptr || m_length == 0 || m_scriptSystem == nullptr) return 0;
  const KtErrorCode code = m_scriptSystem->loadScript(m_script, m_length, kNamespace);
  freeScript();
  if (code != 0) {
    KtLog::warning("ENGINE", "BootScript: the boot script failed (code %d: %s)\n", code, KtError::text(code));
    return KtError::setLast(code);
  }
  return 0;
}

KtErrorCode KtBootScriptModule::shutdown() {
  if (m_scriptSystem != nullptr) (void)m_scriptSystem->unloadScript(kNamespace);  // logged where it failed
  return 0;
}

KtErrorCode KtBootScriptModule::setScript(const char* text) {
  const uint32_t length = static_cast<uint32_t>(KtString::length(text));
  char* copy = static_cast<char*>(KtMemorySystem::getDefault().allocateAligned(length + 1, 1));
  if (copy == nullptr) return KtError::setLast(KtErr::kNoMemory);
  KtMemory::copy(copy, text != nullptr ? text : "", length);
  copy[length] = 0;
  freeScript();
  m_script = copy;
  m_length = length;
  return 0;
}
