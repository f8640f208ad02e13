// The module that runs the boot script once, as the script namespace "__boot_script".
#pragma once

#include "base/module/kt_module.h"

#include <cstdint>

class KtScriptHostModule;

class KtBootScriptModule : public KtModule {
  KT_DECLARE_TYPE()

public:
  static constexpr const char* kNamespace = "__boot_script";

  KtBootScriptModule() = default;
  ~KtBootScriptModule() override;

  // Finds "ScriptSystem": 22 when it is of another class. Without one the script is kept
  // and never run (a program without scripting still boots).
  [[nodiscard]] KtErrorCode resolveModules(KtModuleSystem* system) override;
  // Runs the kept script once and frees it: the script system's code (14 when it does not
  // compile, 8 when it raises); 0 without a script.
  [[nodiscard]] KtErrorCode activate() override;
  // Removes the namespace, whether or not the script ran.
  [[nodiscard]] KtErrorCode shutdown() override;

  // Copies the text with its terminator into a block of length + 1 bytes (12 when refused;
  // the earlier copy stays then).
  [[nodiscard]] KtErrorCode setScript(const char* text);
  const char* getScript() const { return m_script; }
  uint32_t getLength() const { return m_length; }

private:
  void freeScript();

  KtScriptHostModule* m_scriptSystem = nullptr;
  char* m_script = nullptr;
  uint32_t m_length = 0;
};
