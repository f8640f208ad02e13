// The archive reader over arbitrary bytes: chunks, names, blobs and values of every kind.
#include "base/core/kt_string_ref.h"
#include "base/core/memory/kt_memory_system.h"
#include "base/io/kt_memory_read_stream.h"
#include "base/value/kt_value.h"
#include "base/value/kt_value_type.h"
#include "storage/archive/kt_archive_reader.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  KtMemorySystem& pool = KtMemorySystem::getDefault();
  KtMemoryReadStream in(data, uint32_t(size));
  KtArchiveReader r(&in);
  // Each element is tried in turn whatever the last one answered, as a careless caller would.
  (void)r.beginChunk(ktArchiveTag("wobj"));
  (void)r.checkName(KtShortName("engine"));
  for (int i = 0; i < 2; ++i) {
    KtMemoryBlock blob;
    if (r.readBlob(blob, pool) == 0 && blob.data != nullptr) (void)pool.deallocate(blob.data);
  }
  for (const KtValueType* t = KtValueType::head(); t != nullptr; t = t->next) {
    char buffer[24];
    KtOwnedValue v(*t, &pool);
    KtStringRef view(buffer, sizeof(buffer));
    if (t == KtValueType::findByName(KtShortName("sstring"))) v.set(&view);
    (void)r.readValue(v);
  }
  (void)r.endChunk(ktArchiveTag("wobj"));
  return 0;
}
