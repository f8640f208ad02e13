// The module "EventSystem" as world saves need it until the event system lands: it saves and
// restores nothing.
#pragma once

#include "base/module/kt_module.h"

class KtArchiveReader;
class KtArchiveWriter;

class KtEventModule : public KtModule {
  KT_DECLARE_TYPE()

public:
  KtEventModule() = default;
  [[nodiscard]] KtErrorCode save(KtArchiveWriter&) { return 0; }
  [[nodiscard]] KtErrorCode restore(KtArchiveReader&) { return 0; }
};
