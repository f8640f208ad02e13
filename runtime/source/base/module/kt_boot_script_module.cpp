// The boot-script module: owns a copy of the script text.
#include "base/module/kt_boot_script_module.h"

#include "base/core/kt_string.h"
#include "base/core/memory/kt_memory_system.h"
#include "base/core/memory/kt_pool_new.h"
#include "base/module/kt_module_factory_of.h"

KT_DEFINE_TYPE(KtBootScriptModule, "BootScript", &KtModule::s_typeInfo);
KT_DEFINE_MODULE_FACTORY(KtBootScriptModule);

// Modules are made in the application's pool, which is the system heap.
KtBootScriptModule::~KtBootScriptModule() {
  if (m_script != nullptr) ktPoolFree(&KtMemorySystem::getDefault(), m_script);
}

KtErrorCode KtBootScriptModule::setScript(const char* text) {
  const uint32_t length = static_cast<uint32_t>(KtString::length(text));
  char* copy = static_cast<char*>(KtMemorySystem::getDefault().allocateAligned(length + 1, 1));
  if (copy == nullptr) return KtError::setLast(KtErr::kNoMemory);
  KtMemory::copy(copy, text != nullptr ? text : "", length);
  copy[length] = 0;
  if (m_script != nullptr) ktPoolFree(&KtMemorySystem::getDefault(), m_script);
  m_script = copy;
  m_length = length;
  return 0;
}
