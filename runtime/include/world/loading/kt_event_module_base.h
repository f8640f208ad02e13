// What the world asks of the module "EventSystem": two notifications that save and restore
// nothing, and its node registry. The event module itself (logic/events) derives from it.
#pragma once

#include "base/module/kt_module.h"

class KtArchiveReader;
class KtArchiveWriter;
class KtEventNodeRegistry;

class KtEventModuleBase : public KtModule {
  KT_DECLARE_TYPE()

public:
  [[nodiscard]] KtErrorCode save(KtArchiveWriter&) { return 0; }
  [[nodiscard]] KtErrorCode restore(KtArchiveReader&) { return 0; }
  // Where modules below the event module register their node classes; null before its initialise.
  virtual KtEventNodeRegistry* getNodeRegistry() const { return nullptr; }
};
