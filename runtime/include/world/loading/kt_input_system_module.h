// The module "InputSystem" as world saves need it until the input system lands: its saved
// state is an empty chunk "inpt".
#pragma once

#include "base/module/kt_module.h"

class KtArchiveReader;
class KtArchiveWriter;

class KtInputSystemModule : public KtModule {
  KT_DECLARE_TYPE()

public:
  KtInputSystemModule() = default;
  [[nodiscard]] KtErrorCode save(KtArchiveWriter& out);
  // 5 when the next chunk is not "inpt".
  [[nodiscard]] KtErrorCode restore(KtArchiveReader& in);
};
