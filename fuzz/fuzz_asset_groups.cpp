// An asset-groups document over arbitrary bytes (text or binary XML), then a load and unload of
// every group it names into bundle sets over a loader that completes at once.
#include "base/core/memory/kt_memory_system.h"
#include "base/core/memory/kt_pool_new.h"
#include "base/io/kt_memory_read_stream.h"
#include "base/xml/kt_xml_reader.h"
#include "kt_instant_bundle_loader.h"
#include "storage/bundle/kt_async_request.h"
#include "world/loading/kt_asset_group_directory.h"
#include "world/loading/kt_bundle_loader_port.h"
#include "world/loading/kt_bundle_set.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  KtIAllocPool* pool = &KtMemorySystem::getDefault();
  InstantLoader loader;
  KtBundleSet scene(pool, &loader), global(pool, &loader);
  KtAssetGroupDirectory directory(pool, &scene, &global);
  KtMemoryReadStream stream(data, static_cast<uint32_t>(size));
  KtXmlReader reader(&stream, pool, 4096);
  (void)directory.readXml(reader);  // whatever was read before a fault stays and is used below
  KtVector<const char*> names(pool);
  if (directory.listGlobalGroups(names) == 0)
    for (const char* name : names) (void)directory.loadGroup(name, 0, nullptr);
  if (directory.listSceneGroups(names) == 0)
    for (const char* name : names) (void)directory.loadGroup(name, 42, nullptr);
  scene.update();
  global.update();
  return 0;
}
