// The worker map: priorities, what the file builds, what it skips, faults, and jobs submitted
// to its sets.
#include "base/jobs/kt_worker_map.h"

#include "base/core/memory/kt_memory_system.h"
#include "base/io/kt_memory_read_stream.h"
#include "base/jobs/kt_job_chain.h"
#include "base/jobs/kt_job_executor.h"
#include "base/jobs/kt_worker_job.h"
#include "base/jobs/kt_worker_set.h"
#include "base/jobs/kt_worker_thread_task.h"
#include "base/sync/kt_semaphore.h"
#include "base/xml/kt_xml_document.h"
#include "base/xml/kt_xml_reader.h"
#include "support/kt_capture_log.h"
#include "support/kt_load_xml.h"

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

namespace {

KtIAllocPool* pool() { return &KtMemorySystem::getDefault(); }

struct CountingJob : KtWorkerJob {
  std::atomic<int>* ran = nullptr;
  KtSemaphore* finished = nullptr;
  // Address 1 is neither null nor a real worker and is not dereferenced. It lets a test tell
  // "execute() was given null" from "execute() was not called".
  KtWorkerThreadTask* worker = reinterpret_cast<KtWorkerThreadTask*>(1);
  // The signal comes last, because the waiting test reads worker and ran as soon as it wakes up. A
  // job without a semaphore, such as the inline one, just skips it.
  void execute(KtWorkerThreadTask* by) override {
    worker = by;
    ran->fetch_add(1);
    if (finished) (void)finished->signal(1);
  }
};

// The sets stand before the threads they name, sizes are written in hex and in decimal, and
// priorities in mixed case. The last two chains lack threads or a name, so they are to be skipped.
const char* const kMap = R"(<workerMap>
  <workerSet name='generic_workers' jobpoolsize='0x4000'>
    <worker thread='w0'/><worker thread='w1'/>
  </workerSet>
  <workerSet name='inline' jobpoolsize='1024'/>
  <workerThread name='w0' stacksize='0x10000' core='0' priority='HIGHEST'/>
  <workerThread name='w1' stacksize='0x8000'/>
  <jobChain name='rendering' stacksize='0x10000' commandPriority='highest'><thread core='1'/><thread/></jobChain>
  <jobChain name='empty'/>
  <jobChain><thread/></jobChain>
</workerMap>)";

} // namespace

TEST(WorkerMap, PriorityNamesIgnoreCase) {
  struct Case {
    const char* text;
    int level;
  } cases[] = {{"idle", 0},       {"LOWEST", 1},      {"belownormal", 2}, {"normal", 3}, {"aboveNormal", 4},
               {"HIGHEST", 5},    {"timeCritical", 6}, {"bogus", 3},       {"", 3},       {nullptr, 3}};
  // Unknown, empty and null names all give 3, the level of "normal". parsePriority() alone
  // therefore does not show a misspelled name; the map refuses one itself, as the fault table
  // checks.
  for (const Case& c : cases) EXPECT_EQ(KtWorkerMap::parsePriority(c.text), c.level) << (c.text ? c.text : "null");
}

TEST(WorkerMap, BuildsThreadsSetsAndChainsInThreePasses) {
  auto doc = ktLoadXml(kMap);
  KtWorkerMap map(doc->getRootElement(), pool(), false);
  // The result is 0 although two chains are skipped, so leaving a chain out does not count as a
  // fault.
  EXPECT_EQ(map.getBuildResult(), 0);
  EXPECT_EQ(map.getWorkerThreadCount(), 2u);
  ASSERT_NE(map.findWorkerThread("w0"), nullptr);
  EXPECT_EQ(map.findWorkerThread("w0")->getPriority(), 5);
  // w1 has no priority attribute and gets 3, while w0 gets 5 from "HIGHEST".
  EXPECT_EQ(map.findWorkerThread("w1")->getPriority(), 3);
  KtWorkerSet* generic = map.findWorkerSet("generic_workers");
  ASSERT_NE(generic, nullptr);
  EXPECT_EQ(generic->getWorkerCount(), 2u) << "sets are read after every thread";
  ASSERT_NE(map.findWorkerSet("inline"), nullptr);
  // A set without workers is valid; jobs submitted to it run inline.
  EXPECT_EQ(map.findWorkerSet("inline")->getWorkerCount(), 0u);
  EXPECT_EQ(map.findWorkerSet("missing"), nullptr);
  auto* chain = dynamic_cast<KtJobChain*>(map.findJobChain("rendering"));
  ASSERT_NE(chain, nullptr);
  // Two thread elements give two workers; the chain's command thread is not counted.
  EXPECT_EQ(chain->getWorkerCount(), 2u);
  EXPECT_EQ(map.findJobChain("empty"), nullptr) << "a chain without threads is skipped";
  EXPECT_EQ(map.findJobChain(""), nullptr) << "a chain without name is skipped";
}

TEST(WorkerMap, InlineChainsAreExecutors) {
  auto doc = ktLoadXml(kMap);
  // The last argument chooses inline chains. It does not affect the worker sets, whose threads are
  // still made, as the next test relies on.
  KtWorkerMap map(doc->getRootElement(), pool(), true);
  EXPECT_NE(dynamic_cast<KtJobExecutor*>(map.findJobChain("rendering")), nullptr);
}

TEST(WorkerMap, JobsRunOnTheWorkersOrInlineWithoutThem) {
  auto doc = ktLoadXml(kMap);
  KtWorkerMap map(doc->getRootElement(), pool(), true);
  std::atomic<int> ran{0};
  CountingJob inlineJob;
  inlineJob.ran = &ran;
  // The set has no workers, so the job runs inside submitJob(). The count can be checked right
  // away, without a wait.
  ASSERT_EQ(map.findWorkerSet("inline")->submitJob(&inlineJob), 0);
  EXPECT_EQ(ran.load(), 1);
  EXPECT_EQ(inlineJob.worker, nullptr);
  constexpr int kJobs = 200;
  KtSemaphore finished(0);
  // Locals are destroyed in reverse order, so these jobs go away while the map and its workers
  // still exist. The waits below make sure that every job has run by then.
  CountingJob jobs[kJobs];
  KtWorkerSet* generic = map.findWorkerSet("generic_workers");
  for (CountingJob& job : jobs) {
    job.ran = &ran;
    job.finished = &finished;
    ASSERT_EQ(generic->submitJob(&job), 0);
  }
  // Each job signals once, so 200 waits are needed. The limit of 5000 applies to each wait, not to
  // the whole loop.
  for (int i = 0; i < kJobs; ++i) ASSERT_EQ(finished.wait(5000), 0) << i;
  // 200 queued jobs plus the inline one give 201.
  EXPECT_EQ(ran.load(), kJobs + 1);
  for (CountingJob& job : jobs) {
    // Which worker takes a job is not fixed, so either of the two is accepted.
    EXPECT_TRUE(job.worker == map.findWorkerThread("w0") || job.worker == map.findWorkerThread("w1"));
  }
}

TEST(WorkerMap, FaultTable) {
  struct Case {
    const char* what;
    const char* text;
    KtErrorCode expected;
    // A piece of text the log must contain. Many rows expect the same kInvalid, so this is what
    // shows that the intended fault was found.
    const char* logged;
  } cases[] = {
      {"wrong root", "<workers/>", KtErr::kInvalid, "root"},
      {"thread without stacksize", "<workerMap><workerThread name='w'/></workerMap>", KtErr::kInvalid, "stacksize"},
      {"negative stacksize", "<workerMap><workerThread name='w' stacksize='-5'/></workerMap>", KtErr::kInvalid,
       "stacksize"},
      {"set without jobpoolsize", "<workerMap><workerSet name='s'/></workerMap>", KtErr::kInvalid, "jobpoolsize"},
      {"set twice", "<workerMap><workerSet name='s' jobpoolsize='64'/><workerSet name='s' jobpoolsize='64'/></workerMap>",
       KtErr::kAlreadyExists, "worker set not made"},
      {"thread twice",
       "<workerMap><workerThread name='w' stacksize='0x10000'/><workerThread name='w' stacksize='0x10000'/></workerMap>",
       KtErr::kAlreadyExists, "worker thread not made"},
      {"stack size 0", "<workerMap><workerThread name='w' stacksize='0'/></workerMap>", KtErr::kInvalid,
       "<workerThread name=\"w\"> stacksize=\"0\" refused"},
      {"core beyond the machine", "<workerMap><workerThread name='w' stacksize='0x10000' core='100000'/></workerMap>",
       KtErr::kInvalid, "core=\"100000\" refused: not a core of this machine"},
      {"negative core", "<workerMap><workerThread name='w' stacksize='0x10000' core='-1'/></workerMap>", KtErr::kInvalid,
       "core=\"-1\" refused"},
      {"unknown priority", "<workerMap><workerThread name='w' stacksize='0x10000' priority='bogus'/></workerMap>",
       KtErr::kInvalid, "priority=\"bogus\" refused: not a thread priority"},
      {"worker of no thread", "<workerMap><workerSet name='s' jobpoolsize='64'><worker thread='nobody'/></workerSet></workerMap>",
       KtErr::kInvalid, "<worker> thread=\"nobody\" refused: names no worker thread"},
  };
  for (const Case& c : cases) {
    // Must exist before the map, because faults are logged while the map is being built. A new log
    // for each row keeps the text of an earlier row from satisfying a later check.
    KtCaptureLog log;
    auto doc = ktLoadXml(c.text);
    KtWorkerMap map(doc->getRootElement(), pool(), false);
    // A faulty file does not stop the map from being constructed; the caller learns of it from the
    // build result.
    EXPECT_EQ(map.getBuildResult(), c.expected) << c.what;
    EXPECT_TRUE(log.contains(c.logged)) << c.what << ": " << log.text();
  }
}

TEST(WorkerMap, SampleMapBuildsTheSetsAndChainsTheEngineFinds) {
  // The path starts from a folder fixed at compile time, so the test does not depend on the
  // directory it is run from.
  std::ifstream file(std::string(KOVA_SOURCE_DIR) + "/data/system/worker_map.xml");
  std::stringstream text;
  text << file.rdbuf();
  auto doc = ktLoadXml(text.str());
  KtWorkerMap map(doc->getRootElement(), pool(), false);
  // A single refused attribute anywhere in the sample file is enough to fail here, before the
  // names are looked up.
  EXPECT_EQ(map.getBuildResult(), 0);
  ASSERT_NE(map.findWorkerSet("generic_workers"), nullptr);
  EXPECT_GE(map.findWorkerSet("generic_workers")->getWorkerCount(), 1u);
  // a picture's download blocks its worker: the image downloader's set has a thread of its own
  ASSERT_NE(map.findWorkerSet("image_downloader"), nullptr);
  EXPECT_EQ(map.findWorkerSet("image_downloader")->getWorkerCount(), 1u);
  // These names must match the data file; the message tells which chain is absent.
  for (const char* chain : {"rendering", "particles", "Animation"}) EXPECT_NE(map.findJobChain(chain), nullptr) << chain;
}
