// The module that runs the boot script once, as the script namespace "__boot_script".
#pragma once

#include "base/module/kt_module.h"

#include <cstdint>

class KtApplicationModule;
class KtIAllocPool;
class KtScriptHostModule;

class KtBootScriptModule : public KtModule {
  KT_DECLARE_TYPE()

public:
  static constexpr const char* kNamespace = "__boot_script";

  KtBootScriptModule() = default;
  ~KtBootScriptModule() override;

  // Finds "Application" and "ScriptSystem": 22 when either is missing or of another class.
  [[nodiscard]] KtErrorCode resolveModules(KtModuleSystem* system) override;
  // Takes the pool "VYR_SCRIPTING" of the map "UPDATE" for the copy: 14 when absent.
  [[nodiscard]] KtErrorCode initialise() override;
  // The same with the pool given, for a module made without a module system.
  [[nodiscard]] KtErrorCode initialiseWith(KtIAllocPool* heap);
  // Runs the kept script once and frees it: the script system's code (14 when it does not
  // compile, 8 when it raises); 0 without a script.
  [[nodiscard]] KtErrorCode activate() override;
  // Removes the namespace, whether or not the script ran.
  [[nodiscard]] KtErrorCode shutdown() override;

  // Copies the text with its terminator into a block of length + 1 bytes from the heap (14
  // before initialise, 12 when refused; the earlier copy stays then).
  [[nodiscard]] KtErrorCode setScript(const char* text);
  const char* scriptText() const { return m_scriptText; }
  uint32_t scriptLength() const { return m_scriptLength; }
  const char* getScript() const { return m_scriptText; }
  uint32_t getLength() const { return m_scriptLength; }

private:
  void freeScript();

  KtApplicationModule* m_application = nullptr;
  KtScriptHostModule* m_scriptSystem = nullptr;
  KtIAllocPool* m_heap = nullptr;
  char* m_scriptText = nullptr;
  uint32_t m_scriptLength = 0;
};
