// The bundle dependency file and the asset-names file over arbitrary bytes (text or binary XML).
#include "base/core/memory/kt_memory_system.h"
#include "base/io/kt_memory_read_stream.h"
#include "base/xml/kt_xml_reader.h"
#include "storage/asset/kt_dst_asset_manager.h"
#include "storage/bundle/kt_dst_bundle_dependency_table.h"

#include <cstddef>
#include <cstdint>

// Feeds the same bytes to two independent loaders, each in a block of its own, so the first one's
// table and reader are gone before the second starts. Load results are ignored, and the dependents
// lookup runs even after a failed load.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  KtIAllocPool* pool = &KtMemorySystem::getDefault();
  {
    KtMemoryReadStream stream(data, static_cast<uint32_t>(size));
    KtXmlReader reader(&stream, pool, 768);
    KtDSTBundleDependencyTable table(pool);
    (void)table.load(reader);
    KtVector<uint32_t> out(pool);
    (void)out.setCapacity(0, KtVector<uint32_t>::kUnbounded);
    (void)table.getDependents(5381, out);
  }
  {
    // A new stream is needed because the first has already been read from.
    KtMemoryReadStream stream(data, static_cast<uint32_t>(size));
    KtXmlReader reader(&stream, pool, 768);
    KtDSTAssetManager manager(pool, 16);
    (void)manager.loadDebugNames(reader);
  }
  return 0;
}
