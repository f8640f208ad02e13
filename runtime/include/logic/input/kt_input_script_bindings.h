// The input classes scripts see: the module as the global "__input" ("InputModule"), action
// identifiers ("ActionID") naming an interned action, and input components ("Input").
#pragma once

#include "base/core/kt_error.h"

class KtInputSystemModule;
class KtScriptContext;

class KtInputScriptBindings {
public:
  static constexpr const char* kModuleClass = "InputModule";
  static constexpr const char* kActionIdClass = "ActionID";
  static constexpr const char* kComponentClass = "Input";

  // Opens the three classes and sets "__input"; run protected, so a memory error is a code.
  [[nodiscard]] static KtErrorCode install(KtScriptContext* context, KtInputSystemModule* module);
  // "__input" forgets the module (its methods raise an error from then on) and is cleared.
  static void uninstall(KtScriptContext* context, KtInputSystemModule* module);
};
