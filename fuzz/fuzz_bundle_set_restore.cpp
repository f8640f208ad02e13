// A saved bundle set ("brmg") over arbitrary bytes, restored into a set that already holds one
// name, then saved again and every name given back.
#include "base/core/memory/kt_memory_system.h"
#include "base/core/memory/kt_pool_new.h"
#include "base/io/kt_memory_read_stream.h"
#include "base/io/kt_memory_write_stream.h"
#include "kt_instant_bundle_loader.h"
#include "storage/archive/kt_archive_reader.h"
#include "storage/archive/kt_archive_writer.h"
#include "storage/bundle/kt_async_request.h"
#include "world/loading/kt_async_request_list.h"
#include "world/loading/kt_bundle_loader_port.h"
#include "world/loading/kt_bundle_set.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// Restores the input into a set that already holds "held", collecting names and requests on the
// way, then updates, saves and unloads. No result is checked, so the later steps also run on
// whatever a failed restore left behind.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  KtIAllocPool* pool = &KtMemorySystem::getDefault();
  InstantLoader loader;
  KtBundleSet set(pool, &loader);
  (void)set.load("held");
  KtAsyncRequestList requests(pool);
  KtVector<KtBundleSetName> names(pool);
  (void)names.setCapacity(0, KtVector<KtBundleSetName>::kUnbounded);
  KtMemoryReadStream in(data, static_cast<uint32_t>(size));
  KtArchiveReader reader(&in);
  (void)set.restore(reader, &names, &requests);
  (void)requests.getStatus();
  set.update();
  // The save gets a fixed 64 KiB buffer, and its result is dropped, so running out of room does
  // not stop the unloads.
  std::vector<uint8_t> out(1 << 16);
  KtMemoryWriteStream stream(out.data(), static_cast<uint32_t>(out.size()));
  KtArchiveWriter writer(&stream);
  (void)set.save(writer);
  // One unload for each entry in the list, repeats included; the name loaded at the start is given
  // back separately.
  for (const KtBundleSetName& name : names) (void)set.unload(name.text);
  (void)set.unload("held");
  set.update();
  return 0;
}
