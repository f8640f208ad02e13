// Small module classes for the module-system tests: a journal of every hook call and a
// module that resolves a partner by name and checks its type.
#pragma once

#include "base/module/kt_module.h"
#include "base/sync/kt_signal.h"

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

struct KtTestModuleEvent {
  const KtModule* module;
  std::string hook;
  uint64_t thread;
  double realDelta;
};

// Process-wide, guarded: hooks run on the executor and on module threads too.
namespace KtTestJournal {
void record(const KtModule* module, const char* hook, double realDelta = 0);
std::vector<KtTestModuleEvent> events();
// The hooks of one module in call order, joined by spaces.
std::string hooksOf(const KtModule* module);
void clear();
} // namespace KtTestJournal

class KtTestJournalModule : public KtModule {
  KT_DECLARE_TYPE()

public:
  KtTestJournalModule();
  ~KtTestJournalModule() override;

  KtErrorCode preInitialise() override;
  KtErrorCode resolveModules(KtModuleSystem* system) override;
  KtErrorCode initialise() override;
  KtErrorCode activate() override;
  KtErrorCode deactivate() override;
  KtErrorCode updateStep(const KtFrameTime& time) override;
  KtErrorCode update(const KtFrameTime& time) override;
  KtErrorCode synchronise() override;
  KtErrorCode shutdown() override;

  uint64_t creatorThread = 0;
  KtErrorCode initialiseResult = 0;  // what initialise answers
  std::atomic<int> updates{0};
  KtSignal updated{true, false};  // set after every update
};

// Needs the module named "Journal" and answers 14 from resolveModules without it.
class KtTestPartnerModule : public KtTestJournalModule {
  KT_DECLARE_TYPE()

public:
  KtErrorCode resolveModules(KtModuleSystem* system) override;
  KtTestJournalModule* partner = nullptr;
};
