// Online typed values read from arbitrary bytes in both byte orders (nested dictionaries and
// vectors included), then written back and printed.
#include "online/kt_vyrnet_serialiser_handle.h"
#include "online/kt_vyrnet_value.h"

#include "base/core/memory/kt_memory_system.h"
#include "base/io/kt_memory_read_stream.h"
#include "base/io/kt_memory_write_stream.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  KtIAllocPool* pool = &KtMemorySystem::getDefault();
  for (uint32_t order : {0u, 1u}) {
    KtMemoryReadStream stream(data, static_cast<uint32_t>(size));
    KtVyrnetValue* value = nullptr;
    if (KtVyrnetSerialiserHandle::readValue(order, stream, pool, value) != 0) continue;
    std::vector<uint8_t> out(size * 2 + 64);
    KtMemoryWriteStream sink(out.data(), static_cast<uint32_t>(out.size()));
    (void)KtVyrnetSerialiserHandle::writeValue(order, sink, *value);
    char text[64];
    (void)value->toText(text, sizeof(text));
    ktVyrnetFree(pool, value);
  }
  return 0;
}
