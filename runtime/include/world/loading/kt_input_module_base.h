// What the world's modules ask of the input module, which lives in the logic area above them:
// its part of a saved world (the "inpt" section) and its input system.
#pragma once

#include "base/module/kt_module.h"

class KtArchiveReader;
class KtArchiveWriter;
class KtInputSystem;

class KtInputModuleBase : public KtModule {
  KT_DECLARE_TYPE()

public:
  // Writes the section "inpt".
  [[nodiscard]] virtual KtErrorCode storeState(KtArchiveWriter& out) = 0;
  // Reads the section "inpt" back; 5 when the next section is another.
  [[nodiscard]] virtual KtErrorCode restoreState(KtArchiveReader& in) = 0;
  // Null before initialise.
  virtual KtInputSystem* getInputSystem() const = 0;

protected:
  KtInputModuleBase() = default;
};
