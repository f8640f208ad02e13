// The developer tools' area as the application drives it: the allocation tracker (when the
// configuration asks for it) and the trace output with its per-frame poll.
#pragma once

#include "base/app/kt_engine_areas.h"

class KtDevtoolsArea final : public KtIDevtoolsArea {
public:
  // The one area object that the program's start installs.
  static KtDevtoolsArea& get();

  KtMemoryTracker* createTracker(KtIAllocPool& pool, KtConfigStore* config, KtDnetConnection* connection) override;
  void destroyTracker(KtMemoryTracker* tracker, KtIAllocPool& pool) override;
  [[nodiscard]] KtErrorCode initialiseTrace(KtIAllocPool& pool, KtDnetConnection* connection,
                                            KtConfigStore* config) override;
  void pollTrace() override;
};
