// The module that runs script text for modules of the core, which know no script language:
// the boot script reaches the script system through it.
#pragma once

#include "base/module/kt_module.h"

#include <cstdint>

class KtScriptHostModule : public KtModule {
  KT_DECLARE_TYPE()

public:
  // Loads text as a chunk and runs it in a new environment table named environment: 14 when
  // it does not load, 8 when it raises an error.
  [[nodiscard]] virtual KtErrorCode loadScript(const char* text, uint32_t length, const char* environment) = 0;
  // Drops the environment table of that name.
  [[nodiscard]] virtual KtErrorCode unloadScript(const char* environment) = 0;
};
