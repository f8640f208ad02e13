// The journal and the test module classes with their factories.
#include "kt_test_modules.h"

#include "base/app/kt_frame_time.h"
#include "base/module/kt_module_factory_of.h"
#include "base/module/kt_module_system.h"
#include "base/sync/kt_mutex.h"
#include "base/thread/kt_thread.h"

// Gives module tests something to observe: each hook of the two module classes writes an event
// with module, hook name, native thread id and frame delta into one process-wide journal. Modules
// may run on several threads, so the KtTestJournal functions take a mutex around the list. A test
// clears the journal, lets the module system run and then reads the hooks back in the order they
// were recorded. The partner class is typed as a child of the journal class and differs in how it
// resolves modules.
KT_DEFINE_TYPE(KtTestJournalModule, "TestJournal", &KtModule::s_typeInfo);
KT_DEFINE_TYPE(KtTestPartnerModule, "TestPartner", &KtTestJournalModule::s_typeInfo);
KT_DEFINE_MODULE_FACTORY(KtTestJournalModule);
KT_DEFINE_MODULE_FACTORY(KtTestPartnerModule);

namespace {
KtMutex& journalMutex() {
  // Created on first use, so it is ready even if a module is recorded during static
  // initialisation.
  static KtMutex mutex;
  return mutex;
}
// Hands out the bare list without locking; the caller must hold journalMutex for as long as it
// uses the reference.
std::vector<KtTestModuleEvent>& journal() {
  static std::vector<KtTestModuleEvent> events;
  return events;
}
} // namespace

// The module pointer serves only to identify the source. Events outlive their module, "destroy"
// included, so the pointer must not be followed when reading them back.
void KtTestJournal::record(const KtModule* module, const char* hook, double realDelta) {
  KtMutexLock lock(journalMutex());
  journal().push_back({module, hook, KtThread::getCurrentNativeId(), realDelta});
}

// Returns a copy made under the lock, so the caller can walk it while modules go on recording.
std::vector<KtTestModuleEvent> KtTestJournal::events() {
  KtMutexLock lock(journalMutex());
  return journal();
}

// Joins one module's hooks with spaces, for example "create pre resolve init". A new module at the
// address of a destroyed one would share its events, so clear the journal between runs.
std::string KtTestJournal::hooksOf(const KtModule* module) {
  std::string text;
  for (const KtTestModuleEvent& e : events())
    if (e.module == module) text += (text.empty() ? "" : " ") + e.hook;
  return text;
}

void KtTestJournal::clear() {
  KtMutexLock lock(journalMutex());
  journal().clear();
}

// Also runs for the partner class, whose own "create" entry comes from here. The thread is kept so
// that a test can compare it with the threads of later hooks.
KtTestJournalModule::KtTestJournalModule() : creatorThread(KtThread::getCurrentNativeId()) {
  KtTestJournal::record(this, "create");
}
KtTestJournalModule::~KtTestJournalModule() { KtTestJournal::record(this, "destroy"); }

// The comma records first and then yields 0, the success code; the other one-line hooks work the
// same way.
KtErrorCode KtTestJournalModule::preInitialise() { return KtTestJournal::record(this, "pre"), 0; }
KtErrorCode KtTestJournalModule::resolveModules(KtModuleSystem*) { return KtTestJournal::record(this, "resolve"), 0; }
KtErrorCode KtTestJournalModule::initialise() {
  KtTestJournal::record(this, "init");
  // Set by a test to make initialisation fail; the hook is journalled first, so the failed attempt
  // is visible too.
  return initialiseResult;
}
KtErrorCode KtTestJournalModule::activate() { return KtTestJournal::record(this, "activate"), 0; }
KtErrorCode KtTestJournalModule::deactivate() { return KtTestJournal::record(this, "deactivate"), 0; }
KtErrorCode KtTestJournalModule::updateStep(const KtFrameTime& time) {
  KtTestJournal::record(this, "step", time.realDelta);
  return 0;
}
KtErrorCode KtTestJournalModule::update(const KtFrameTime& time) {
  KtTestJournal::record(this, "update", time.realDelta);
  // The entry and the count are in place before the event is set, so a test woken by it finds
  // both.
  updates.fetch_add(1);
  (void)updated.set();
  return 0;
}
KtErrorCode KtTestJournalModule::synchronise() { return KtTestJournal::record(this, "sync"), 0; }
KtErrorCode KtTestJournalModule::shutdown() { return KtTestJournal::record(this, "shutdown"), 0; }

KtErrorCode KtTestPartnerModule::resolveModules(KtModuleSystem* system) {
  KtTestJournal::record(this, "resolve");
  // Looks for the name a module was registered under, which is not the type name "TestJournal"
  // given above.
  KtModule* found = system->findModule("Journal");
  // A name says nothing about the class, so the type is checked before the cast below. If either
  // test fails, partner is left as it was and the error goes back to the module system.
  if (found == nullptr || !KtObjectTypeInfo::isA(found->getType(), &KtTestJournalModule::s_typeInfo))
    return KtError::setLast(KtErr::kMissingObject);
  partner = static_cast<KtTestJournalModule*>(found);
  return 0;
}
