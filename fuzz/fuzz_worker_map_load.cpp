// The worker map over arbitrary XML, in a bounded heap so that sizes from the file cannot
// ask the process for gigabytes; any answer, never a crash or a hang.
#include "base/core/memory/kt_locked_pool.h"
#include "base/core/memory/kt_memory_heap.h"
#include "base/core/memory/kt_memory_system.h"
#include "base/io/kt_memory_read_stream.h"
#include "base/jobs/kt_worker_job.h"
#include "base/jobs/kt_worker_map.h"
#include "base/jobs/kt_worker_set.h"
#include "base/xml/kt_xml_document.h"
#include "base/xml/kt_xml_reader.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace {
struct NoJob : KtWorkerJob {
  void execute(KtWorkerThreadTask*) override {}
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static std::vector<uint8_t> buffer(32u << 20);
  KtIAllocPool& system = KtMemorySystem::getDefault();
  KtMemoryReadStream stream(data, static_cast<uint32_t>(size));
  KtXmlReader reader(&stream, &system, 4096);
  KtXmlDocument doc(&system, reader, 8192);
  if (doc.getLoadResult() != 0) return 0;
  KtLockedPool<KtMemoryHeap> heap(buffer.data(), static_cast<uint32_t>(buffer.size()), KtPoolParams("FUZZ_WORKER_MAP"));
  // Outlives the map: a worker may still hold it until the map stops its threads.
  NoJob job;
  {
    KtWorkerMap map(doc.getRootElement(), &heap, size % 2 == 1);
    if (KtWorkerSet* set = map.findWorkerSet("generic_workers")) (void)set->submitJob(&job);
    (void)map.findJobChain("rendering");
  }
  return 0;
}
