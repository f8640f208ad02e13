// The module that keeps the boot script's text for its own run of "__boot_script".
#pragma once

#include "base/module/kt_module.h"

#include <cstdint>

class KtBootScriptModule : public KtModule {
  KT_DECLARE_TYPE()

public:
  KtBootScriptModule() = default;
  ~KtBootScriptModule() override;

  // Copies the text with its terminator into a block of length + 1 bytes (12 when refused;
  // the earlier copy stays then).
  [[nodiscard]] KtErrorCode setScript(const char* text);
  const char* getScript() const { return m_script; }
  uint32_t getLength() const { return m_length; }

private:
  char* m_script = nullptr;
  uint32_t m_length = 0;
};
