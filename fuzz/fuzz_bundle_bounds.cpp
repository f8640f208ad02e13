// A "bundlebounds" document over arbitrary bytes (text or binary XML) read into a planner, then
// a plan over a sphere, a volume and every tier.
#include "base/core/memory/kt_memory_system.h"
#include "base/core/memory/kt_pool_new.h"
#include "base/io/kt_memory_read_stream.h"
#include "base/xml/kt_xml_reader.h"
#include "kt_instant_bundle_loader.h"
#include "storage/bundle/kt_async_request.h"
#include "world/loading/kt_bundle_loader_port.h"
#include "world/loading/kt_streaming_planner.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  KtIAllocPool* pool = &KtMemorySystem::getDefault();
  InstantLoader loader;
  KtStreamingPlanner planner(pool, &loader);
  planner.registerRequestSource();
  KtMemoryReadStream stream(data, static_cast<uint32_t>(size));
  KtXmlReader reader(&stream, pool, 4096);
  KtBundleBounds* table = nullptr;
  (void)planner.addBounds(reader, &table);  // a refused document takes no slot
  for (uint32_t tier = 0; tier < 3; ++tier) {
    KtStreamingRequest request;
    request.tier = tier;
    request.kind = tier == 1 ? KtStreamingRequest::kVolume : KtStreamingRequest::kSphere;
    request.sphere = KtAabbSphere{{0.5f, 0.5f, 0.5f}, 1000.0f};
    request.volume = KtAabbBox{{-1e6f, -1e6f, -1e6f, 1}, {1e6f, 1e6f, 1e6f, 1}};
    (void)planner.addRequest(request);
  }
  (void)planner.plan();
  planner.getStreamingBundles().update();
  (void)planner.plan();  // nothing requested now: every bundle goes
  planner.getStreamingBundles().update();
  return 0;
}
