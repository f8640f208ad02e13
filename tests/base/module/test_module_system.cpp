// The module system over module maps: parse faults, creation on the owning thread, start-up
// order, sub-steps, contexts, synchronisation, module threads and reverse shutdown.
#include "base/module/kt_module_system.h"

#include "base/app/kt_frame_time.h"
#include "base/core/memory/kt_memory_system.h"
#include "base/io/kt_memory_read_stream.h"
#include "base/module/kt_module_thread.h"
#include "base/module/kt_module_update_list.h"
#include "base/text/kt_hash.h"
#include "base/thread/kt_thread.h"
#include "base/xml/kt_i_xml_tree_node.h"
#include "base/xml/kt_xml_document.h"
#include "base/xml/kt_xml_reader.h"
#include "kt_test_modules.h"
#include "support/kt_capture_log.h"
#include "support/kt_load_xml.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

KtIAllocPool* systemPool() { return &KtMemorySystem::getDefault(); }

const std::string kContexts = "<contexts><context name='INGAME'/><context name='PAUSED'/></contexts>";

// Wraps the two fragments in a complete map with both contexts declared. Either fragment may be
// empty, and both are inserted as they stand, so a test can place faulty elements in them.
std::string moduleMap(const std::string& modules, const std::string& threads) {
  return "<moduleSystem>" + kContexts + "<initialisation><modules>" + modules + "</modules></initialisation><threads>" +
         threads + "</threads></moduleSystem>";
}

KtFrameTime systemFrame(double delta) {
  KtFrameTime t;
  t.realDelta = t.gameDelta = delta;
  return t;
}

struct SystemFixture : ::testing::Test {
  // Declared before the system and so destroyed after it: the parsed tree is still there while the
  // system is torn down.
  std::unique_ptr<KtXmlDocument> doc;
  KtModuleSystem system{systemPool()};
  // The journal is shared by the whole process, so events of an earlier test would otherwise show
  // up in this one.
  void SetUp() override { KtTestJournal::clear(); }
  // Each call replaces the document of the call before, so nodes taken from the earlier tree must
  // not be used afterwards.
  KtErrorCode parse(const std::string& text) {
    doc = ktLoadXml(text);
    return system.parse(doc->getRootElement());
  }
  // The cast is unchecked, so use it only for names whose type is KtTestJournalModule or derives
  // from it. A name that is not found gives null.
  KtTestJournalModule* module(const char* name) { return static_cast<KtTestJournalModule*>(system.findModule(name)); }
  // Parses, starts, resolves and initialises; each phase must succeed.
  void bootOrFail(const std::string& text, KtThread* executor = nullptr) {
    // The order is fixed: start creates the modules that parse described, and resolving needs all
    // of them to exist before any is initialised. A failed ASSERT leaves this function, so no
    // later phase runs on a system that missed an earlier one.
    ASSERT_EQ(parse(text), 0);
    ASSERT_EQ(system.start(executor), 0);
    ASSERT_EQ(system.resolveAllModules(), 0);
    ASSERT_EQ(system.initialiseAllModules(), 0);
  }
};

} // namespace

// Runs each map through parse alone; nothing is started, so a fault must be found from the text
// and the registered types. The codes tell the faults apart: kInvalid for a malformed structure or
// value, kAlreadyStarted for a context name already taken (ALWAYS is taken from the beginning),
// kNotSupported for a type without a factory, kNotFound for an undeclared context.
TEST(ModuleSystemParse, FaultTable) {
  const std::string journal = "<module name='A' type='KtTestJournalModule' contextMask='INGAME'/>";
  const std::string updateA = "<updateThread><update module='A'/></updateThread>";
  // The mask cases show how a contextMask is split: only at the bar, without trimming. 'INGAME |
  // PAUSED' yields a first token with a trailing blank, which matches no declared context, while
  // the empty tokens of '|INGAME||PAUSED|' are skipped. The two platform cases expect a module
  // excluded on ios, or meant for android, to be left out before its type is looked at, so they
  // hold where the running platform counts as ios.
  struct Case {
    const char* what;
    // A stranger among the elements of a thread is a fault only once an update has been read: a
    // note before the first update is passed over, a sync after it is refused.
    std::string text;
    // For maxUpdateCount the limit is an unsigned 32-bit value: 4294967296 is 2 to the power of
    // 32, one more than fits, and is refused instead of wrapping to 0, which would mean no cap.
    KtErrorCode expected;
  } cases[] = {
      {"complete map", moduleMap(journal, updateA), 0},
      {"wrong root", "<modules/>", KtErr::kInvalid},
      {"stranger in contexts", "<moduleSystem><contexts><ctx name='X'/></contexts></moduleSystem>", KtErr::kInvalid},
      {"context twice", "<moduleSystem><contexts><context name='X'/><context name='X'/></contexts></moduleSystem>",
       KtErr::kAlreadyStarted},
      {"ALWAYS declared", "<moduleSystem><contexts><context name='ALWAYS'/></contexts></moduleSystem>", KtErr::kAlreadyStarted},
      {"stranger in modules", moduleMap("<mod name='A'/>", ""), KtErr::kInvalid},
      {"module without name", moduleMap("<module type='KtTestJournalModule' contextMask=''/>", ""), KtErr::kInvalid},
      {"module without type", moduleMap("<module name='A' contextMask=''/>", ""), KtErr::kInvalid},
      {"module without mask", moduleMap("<module name='A' type='KtTestJournalModule'/>", ""), KtErr::kInvalid},
      {"unknown type", moduleMap("<module name='A' type='KtNoSuchModule' contextMask=''/>", ""), KtErr::kNotSupported},
      {"type looked up by exact case", moduleMap("<module name='A' type='kttestjournalmodule' contextMask=''/>", ""),
       KtErr::kNotSupported},
      {"excluded needs no type", moduleMap("<module name='A' platformExclude='ios' contextMask=''/>", ""), 0},
      {"other platform needs no type", moduleMap("<module name='A' platform='android' contextMask=''/>", ""), 0},
      {"unknown context", moduleMap("<module name='A' type='KtTestJournalModule' contextMask='MENU'/>", ""),
       KtErr::kNotFound},
      {"blank beside bar", moduleMap("<module name='A' type='KtTestJournalModule' contextMask='INGAME | PAUSED'/>", ""),
       KtErr::kNotFound},
      {"empty tokens skipped", moduleMap("<module name='A' type='KtTestJournalModule' contextMask='|INGAME||PAUSED|'/>", ""),
       0},
      {"bad maxUpdateCount",
       moduleMap("<module name='A' type='KtTestJournalModule' contextMask='' maxUpdateCount='two'/>", ""),
       KtErr::kInvalid},
      {"maxUpdateCount beyond 32 bits",
       moduleMap("<module name='A' type='KtTestJournalModule' contextMask='' maxUpdateCount='4294967296'/>", ""),
       KtErr::kInvalid},
      {"update names no module", moduleMap(journal, "<mainThread><update module='B'/></mainThread>"), KtErr::kInvalid},
      {"update without module", moduleMap(journal, "<mainThread><update/></mainThread>"), KtErr::kInvalid},
      {"stranger inside a run", moduleMap(journal, "<mainThread><update module='A'/><sync module='A'/></mainThread>"),
       KtErr::kInvalid},
      {"stranger before a run is ignored", moduleMap(journal, "<mainThread><note/><update module='A'/></mainThread>"), 0},
      {"thread without stackSize",
       moduleMap(journal, "<manualThread name='T' threadPriority='normal' core='0'><update module='A'/></manualThread>"),
       KtErr::kInvalid},
      {"thread priority is case-sensitive",
       moduleMap(journal, "<manualThread name='T' threadPriority='Normal' stackSize='0' core='0'/>"), KtErr::kOutOfRange},
  };
  for (const Case& c : cases) {
    KtTestJournal::clear();
    // A new capture for each case, so a message logged by an earlier fault cannot satisfy the
    // check of a later one.
    KtCaptureLog log;
    auto doc = ktLoadXml(c.text);
    // A new system for each case as well, because the contexts declared by one map would count as
    // duplicates in the next.
    KtModuleSystem system(systemPool());
    EXPECT_EQ(system.parse(doc->getRootElement()), c.expected) << c.what;
    if (c.expected != 0) {
      // Only the common prefix is checked, so the wording of a single fault can change without
      // touching the table.
      EXPECT_TRUE(log.contains("module map (system/modules.xml): ")) << c.what;
    }
  }
}

TEST_F(SystemFixture, ContextMasksAndLookups) {
  ASSERT_EQ(parse(moduleMap("", "")), 0);
  KtModuleContextSet set, inGame, always;
  ASSERT_EQ(system.findContext("INGAME", inGame), 0);
  // A context's id is the djb2 hash of its name, reinterpreted as a signed 32-bit number, so it
  // does not depend on the order of declaration.
  EXPECT_EQ(inGame.getId(0), static_cast<int32_t>(KtHash::djb2("INGAME")));
  ASSERT_EQ(system.findContext("ALWAYS", always), 0);
  EXPECT_EQ(always.getKind(), KtModuleContextSet::kAlways);
  // Filled before the failing lookup, so that any write to the output on failure would show.
  KtModuleContextSet untouched = inGame;
  EXPECT_EQ(system.findContext("MENU", untouched), KtErr::kNotFound);
  EXPECT_TRUE(untouched == inGame);
  ASSERT_EQ(system.parseContextMask("PAUSED|INGAME", set), 0);
  EXPECT_EQ(set.getCount(), 2u);
  // Opened after the failed findContext above, so the code it holds can only come from
  // parseContextMask.
  KtErrorScope scope;
  EXPECT_EQ(system.parseContextMask("INGAME|MENU|PAUSED", set), KtErr::kNotFound);
  // Parsing stops at MENU: INGAME is already in the set and PAUSED is never reached. The two
  // contexts from the call before are gone, so the output is replaced and not added to.
  EXPECT_TRUE(set == inGame) << "keeps what came before the unknown name";
  EXPECT_EQ(scope.code, KtErr::kNotFound);
  // An empty mask is no error. It clears the set, which still held INGAME.
  EXPECT_EQ(system.parseContextMask("", set), 0);
  EXPECT_TRUE(set.isEmpty());
}

TEST_F(SystemFixture, StartUpOrderResolutionAndReverseShutdown) {
  // Partner comes first in the map yet needs Journal, which comes second; this works because every
  // module is created before the first one is resolved. The lists name the modules in another
  // order than the map, so the order checked below can only come from the map.
  bootOrFail(moduleMap("<module name='Partner' type='KtTestPartnerModule' contextMask='ALWAYS'/>"
                       "<module name='Journal' type='KtTestJournalModule' contextMask='INGAME'/>"
                       "<module name='Third' type='KtTestJournalModule' contextMask='PAUSED'/>",
                       "<mainThread><update module='Third'/><update module='Journal'/></mainThread>"
                       "<singleThreadedUpdate><update module='Partner'/></singleThreadedUpdate>"));
  auto* partner = static_cast<KtTestPartnerModule*>(system.findModule("Partner"));
  ASSERT_NE(partner, nullptr);
  EXPECT_EQ(partner->partner, system.findModule("Journal"));
  EXPECT_EQ(system.getState(), KtModuleSystem::kRunning);
  // Taken before shutdown, because afterwards the lookups answer null and the modules are
  // destroyed. From then on the pointers serve only as keys into the journal and must not be
  // dereferenced.
  const KtModule* partnerModule = partner;
  const KtModule* journal = module("Journal");
  const KtModule* third = module("Third");
  ASSERT_EQ(system.shutdown(), 0);
  // There is a deactivate without an activate: no list was ever updated here, and shutdown calls
  // deactivate all the same.
  EXPECT_EQ(KtTestJournal::hooksOf(partnerModule), "create pre resolve init deactivate shutdown destroy");
  EXPECT_EQ(KtTestJournal::hooksOf(journal), "create pre resolve init deactivate shutdown destroy");
  // Every module's hook of one phase runs in map order; shutdown runs in reverse map order.
  std::string order;
  // Keeps two phases and turns each event into a phase name and a letter. An event of an
  // unexpected module would add a question mark and fail the comparison.
  for (const KtTestModuleEvent& e : KtTestJournal::events())
    if (e.hook == "init" || e.hook == "shutdown")
      order += e.hook + (e.module == partnerModule ? "P " : e.module == journal ? "J " : e.module == third ? "T " : "? ");
  EXPECT_EQ(order, "initP initJ initT shutdownT shutdownJ shutdownP ");
  EXPECT_EQ(system.findModule("Journal"), nullptr);
}

TEST_F(SystemFixture, UpdateThreadModulesLiveOnTheExecutor) {
  // The system belongs to the fixture and outlives this local thread, so the test has to shut it
  // down in its own body, while the executor can still run the hooks of its modules.
  KtThread executor("Update Task", 0);
  bootOrFail(moduleMap("<module name='Up' type='KtTestJournalModule' contextMask='ALWAYS'/>"
                       "<module name='Main' type='KtTestJournalModule' contextMask='ALWAYS'/>",
                       "<updateThread><update module='Up'/></updateThread><mainThread><update module='Main'/></mainThread>"),
             &executor);
  const KtModule* up = module("Up");
  const KtModule* main = module("Main");
  // A module named in the updateThread list is constructed on the executor, one in the mainThread
  // list on the calling thread.
  EXPECT_EQ(module("Up")->creatorThread, executor.getNativeId());
  EXPECT_EQ(module("Main")->creatorThread, KtThread::getCurrentNativeId());
  ASSERT_EQ(system.shutdown(), 0);
  // The journal also holds the create and destroy events, so this checks that a module is built,
  // used and destroyed on one and the same thread.
  for (const KtTestModuleEvent& e : KtTestJournal::events()) {
    if (e.module == up) {
      EXPECT_EQ(e.thread, executor.getNativeId()) << e.hook;
    }
    if (e.module == main) {
      EXPECT_EQ(e.thread, KtThread::getCurrentNativeId()) << e.hook;
    }
  }
  // The loop above would pass with no events at all; this line makes sure the whole sequence was
  // recorded.
  EXPECT_EQ(KtTestJournal::hooksOf(up), "create pre resolve init deactivate shutdown destroy");
}

TEST_F(SystemFixture, SubStepsFollowMaxTimeStepAndMaxUpdateCount) {
  // A frame of 0.05 against a limit of 0.02 needs three sub-steps, which is two steps and a final
  // update. Capped is held to two, so one step and the update. Exact fits its limit of 0.05 and
  // gets the update alone.
  bootOrFail(moduleMap("<module name='Free' type='KtTestJournalModule' contextMask='ALWAYS' maxTimeStep='0.02'/>"
                       "<module name='Capped' type='KtTestJournalModule' contextMask='ALWAYS' maxTimeStep='0.02' "
                       "maxUpdateCount='2'/>"
                       "<module name='Exact' type='KtTestJournalModule' contextMask='ALWAYS' maxTimeStep='0.05'/>",
                       "<mainThread><update module='Free'/><update module='Capped'/><update module='Exact'/></mainThread>"));
  // Drops the start-up hooks, so the strings below hold only what the one list update caused.
  KtTestJournal::clear();
  ASSERT_EQ(system.getMainThreadList()->update(systemFrame(0.05)), 0);
  EXPECT_EQ(KtTestJournal::hooksOf(module("Free")), "activate step step update");
  EXPECT_EQ(KtTestJournal::hooksOf(module("Capped")), "activate step update");
  EXPECT_EQ(KtTestJournal::hooksOf(module("Exact")), "activate update");
  for (const KtTestModuleEvent& e : KtTestJournal::events()) {
    // Activation is journalled without a delta, so it has nothing to compare.
    if (e.hook == "activate") continue;
    // Each sub-step gets an equal share of the frame: 0.05 / 3 for Free, 0.05 / 2 = 0.025 for
    // Capped and the undivided 0.05 for Exact.
    double expected = e.module == module("Free") ? 0.05 / 3 : e.module == module("Capped") ? 0.025 : 0.05;
    EXPECT_DOUBLE_EQ(e.realDelta, expected) << e.hook;
  }
}

TEST_F(SystemFixture, ContextsSwitchOnTheListsNextUpdate) {
  bootOrFail(moduleMap("<module name='Game' type='KtTestJournalModule' contextMask='INGAME'/>"
                       "<module name='Menu' type='KtTestJournalModule' contextMask='INGAME|PAUSED'/>"
                       "<module name='Never' type='KtTestJournalModule' contextMask=''/>",
                       "<updateThread><update module='Game'/><update module='Menu'/><update module='Never'/>"
                       "</updateThread>"));
  KtModuleUpdateList* list = system.getUpdateThreadList();
  // No context has been chosen yet, so the list starts from ALWAYS and activates both Game and
  // Menu.
  ASSERT_EQ(list->update(systemFrame(0.016)), 0);
  KtModuleContextSet paused;
  ASSERT_EQ(system.findContext("PAUSED", paused), 0);
  // For the lists this is only a request: each takes it up at the start of its next update, on
  // whatever thread runs that update.
  ASSERT_EQ(system.setActiveContexts(paused), 0);
  EXPECT_EQ(KtTestJournal::hooksOf(module("Game")), "create pre resolve init activate update") << "not before the update";
  ASSERT_EQ(list->update(systemFrame(0.016)), 0);
  // The deactivate is not followed by another update, because the switch is made before the
  // modules are stepped.
  EXPECT_EQ(KtTestJournal::hooksOf(module("Game")), "create pre resolve init activate update deactivate");
  // Menu's mask covers both the old and the new contexts, so it runs on without a deactivate or a
  // second activate.
  EXPECT_EQ(KtTestJournal::hooksOf(module("Menu")), "create pre resolve init activate update update");
  // An empty mask keeps a module out even under ALWAYS, though it is still created, resolved and
  // initialised.
  EXPECT_EQ(KtTestJournal::hooksOf(module("Never")), "create pre resolve init");
  EXPECT_TRUE(system.getActiveContexts() == paused);
}

TEST_F(SystemFixture, SynchronisationFollowsContextsAndReportsMissingModules) {
  KtModuleSystem other(systemPool());
  doc = ktLoadXml(moduleMap("<module name='Game' type='KtTestJournalModule' contextMask='INGAME'/>"
                          "<module name='Ghost' type='KtNoSuchModule' contextMask='ALWAYS'/>",
                          "<mainThread><update module='Game'/><update module='Ghost'/></mainThread>"
                          "<synchronisation><synchronise module='Game'/><synchronise module='Ghost'/></synchronisation>"));
  // The unknown type of Ghost makes parse answer an error, but the rest of the map is still read,
  // so Game and the lists remain usable.
  EXPECT_EQ(other.parse(doc->getRootElement()), KtErr::kNotSupported);
  // Ghost is named in a list but cannot be created, which start reports; Game is created
  // nevertheless.
  EXPECT_EQ(other.start(nullptr), KtErr::kNotAllowed);
  KtModule* game = other.findModule("Game");
  // Game is synchronised first and the missing Ghost then decides the answer, so one missing
  // module does not keep the others from their hook.
  EXPECT_EQ(other.synchroniseModules(), KtErr::kNotAllowed);
  EXPECT_EQ(KtTestJournal::hooksOf(game), "create pre sync");
  KtModuleContextSet paused;
  ASSERT_EQ(other.findContext("PAUSED", paused), 0);
  // For synchronisation the new contexts count at once; unlike an activation, this does not wait
  // for a list update.
  ASSERT_EQ(other.setActiveContexts(paused), 0);
  // The answer is the same as before because of Ghost, so only the unchanged journal shows that
  // Game was left out this time.
  EXPECT_EQ(other.synchroniseModules(), KtErr::kNotAllowed);
  EXPECT_EQ(KtTestJournal::hooksOf(game), "create pre sync") << "switched at once, outside INGAME";
}

TEST_F(SystemFixture, DuplicatesExclusionAndDoubleNaming) {
  KtCaptureLog log;
  // Two modules of one name are no parse fault. Off has a type without a factory, but it is
  // excluded by platform, so the type is never looked up and parse still answers 0.
  ASSERT_EQ(parse(moduleMap("<module name='Twin' type='KtTestJournalModule' contextMask='ALWAYS' maxTimeStep='1'/>"
                            "<module name='Twin' type='KtTestJournalModule' contextMask='ALWAYS' maxTimeStep='2'/>"
                            "<module name='Off' type='KtNoSuchModule' platformExclude='ios' contextMask='ALWAYS'/>"
                            "<module name='Twice' type='KtTestJournalModule' contextMask='ALWAYS'/>",
                            "<mainThread><update module='Twin'/><update module='Off'/><update module='Twice'/></mainThread>"
                            "<singleThreadedUpdate><update module='Twice'/></singleThreadedUpdate>")),
            0);
  // Opened before start, which is expected to report errors here.
  KtErrorScope scope;
  // The earlier Twin is never created (1); the second naming of Twice is refused (22).
  EXPECT_NE(system.start(nullptr), 0);
  EXPECT_TRUE(log.contains("no list created module 'Twin'"));
  EXPECT_TRUE(log.contains("module created twice: 'Twice'"));
  EXPECT_EQ(system.findModule("Off"), nullptr);
  ASSERT_NE(system.findModule("Twin"), nullptr);
  // Twin and Twice; the excluded Off takes no entry although the list names it.
  EXPECT_EQ(system.getMainThreadList()->getCount(), 2u);
  // The two Twins differ only in maxTimeStep, so the value 2 proves which of them a name refers
  // to.
  EXPECT_EQ(system.getMainThreadList()->getEntry(0).maxTimeStep, 2.0) << "the later Twin";
  // Twice stays with the list that named it first, and the refused second naming leaves no entry
  // here.
  EXPECT_EQ(system.getSingleThreadedList()->getCount(), 0u);
}

TEST_F(SystemFixture, FindModuleComparesTheFirst63Characters) {
  const std::string name(63, 'm');
  bootOrFail(moduleMap("<module name='" + name + "' type='KtTestJournalModule' contextMask='ALWAYS'/>",
                       "<mainThread><update module='" + name + "'/></mainThread>"));
  // The searched name has 67 characters, but the first 63 equal the stored name and the tail is
  // ignored.
  EXPECT_NE(system.findModule((name + "tail").c_str()), nullptr);
  // With 62 characters this is only a beginning of the stored name, and a shorter name has to
  // match in full.
  EXPECT_EQ(system.findModule(name.substr(1).c_str()), nullptr);
  EXPECT_EQ(system.findModule("Unknown"), nullptr);
  EXPECT_EQ(system.findModule(nullptr), nullptr);
}

TEST_F(SystemFixture, InitialisationStopsAtTheFirstFailure) {
  ASSERT_EQ(parse(moduleMap("<module name='A' type='KtTestJournalModule' contextMask='ALWAYS'/>"
                            "<module name='B' type='KtTestJournalModule' contextMask='ALWAYS'/>"
                            "<module name='C' type='KtTestJournalModule' contextMask='ALWAYS'/>",
                            "<mainThread><update module='A'/><update module='B'/><update module='C'/></mainThread>")),
            0);
  ASSERT_EQ(system.start(nullptr), 0);
  ASSERT_EQ(system.resolveAllModules(), 0);
  // Set after start, because the module object does not exist earlier, and before initialisation,
  // which reads it.
  module("B")->initialiseResult = 5;
  EXPECT_EQ(system.initialiseAllModules(), KtErr::kMissingObject);
  // C comes after the failing B in the map and never gets its init hook.
  EXPECT_EQ(KtTestJournal::hooksOf(module("C")), "create pre resolve");
  // A failed initialisation does not change the state, so the caller has to go by the returned
  // code.
  EXPECT_EQ(system.getState(), KtModuleSystem::kRunning);
}

TEST_F(SystemFixture, ResolutionFailureIsPassedOn) {
  // Journal is missing from the map. Start still succeeds, as a missing partner only shows when
  // Partner looks it up while resolving.
  ASSERT_EQ(parse(moduleMap("<module name='Partner' type='KtTestPartnerModule' contextMask='ALWAYS'/>",
                            "<mainThread><update module='Partner'/></mainThread>")),
            0);
  ASSERT_EQ(system.start(nullptr), 0);
  EXPECT_EQ(system.resolveAllModules(), KtErr::kMissingObject);
}

TEST_F(SystemFixture, ModuleThreadsRunTheirListsAndStopAtShutdown) {
  // The manual thread runs its list once for each trigger, the independent thread again and again
  // at its heartbeat of 0.005.
  bootOrFail(moduleMap("<module name='Manual' type='KtTestJournalModule' contextMask='ALWAYS'/>"
                       "<module name='Free' type='KtTestJournalModule' contextMask='ALWAYS'/>",
                       "<manualThread name='m' threadPriority='normal' stackSize='0' core='0'>"
                       "<update module='Manual'/></manualThread>"
                       "<independentThread name='i' threadPriority='belowNormal' stackSize='0x10000' core='1' "
                       "heartbeat='0.005'><update module='Free'/></independentThread>"));
  ASSERT_EQ(system.getManualThreadCount(), 1u);
  ASSERT_EQ(system.getIndependentThreadCount(), 1u);
  KtTestJournalModule* manual = module("Manual");
  KtTestJournalModule* free = module("Free");
  EXPECT_EQ(manual->creatorThread, KtThread::getCurrentNativeId()) << "module-thread modules are made here";
  ASSERT_EQ(system.triggerManualThreads(systemFrame(0.016)), 0);
  // The run happens on another thread, so the count below is only settled after this wait.
  ASSERT_EQ(system.waitManualThreads(), 0);
  EXPECT_EQ(manual->updates.load(), 1);
  // Two runs of the independent thread, each announced by its signal.
  ASSERT_EQ(free->updated.wait(5000), 0);
  ASSERT_EQ(free->updated.wait(5000), 0);
  // Kept as a key for the journal, since shutdown destroys the module.
  const KtModule* manualModule = manual;
  ASSERT_EQ(system.shutdown(), 0);
  for (const KtTestModuleEvent& e : KtTestJournal::events()) {
    // Only the hooks called from within a list update run on the module's thread. Creation,
    // resolution, initialisation and the hooks of shutdown all run on the thread that drives the
    // system.
    bool onModuleThread = e.hook == "update" || e.hook == "activate";
    if (e.module == manualModule) {
      // Comparing the two truth values checks both directions: list hooks must be elsewhere, and
      // all other hooks must be here.
      EXPECT_EQ(e.thread != KtThread::getCurrentNativeId(), onModuleThread) << e.hook;
    }
  }
  EXPECT_EQ(system.getManualThreadCount(), 0u);
}
