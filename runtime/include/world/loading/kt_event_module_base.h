// What the world's saves ask of the module "EventSystem": two notifications that save and restore
// nothing. The event module itself (logic/events) derives from it.
#pragma once

#include "base/module/kt_module.h"

class KtArchiveReader;
class KtArchiveWriter;

class KtEventModuleBase : public KtModule {
  KT_DECLARE_TYPE()

public:
  [[nodiscard]] KtErrorCode save(KtArchiveWriter&) { return 0; }
  [[nodiscard]] KtErrorCode restore(KtArchiveReader&) { return 0; }
};
