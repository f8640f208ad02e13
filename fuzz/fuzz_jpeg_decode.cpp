// The JPEG decoder over arbitrary streams: markers, tables, baseline and progressive entropy
// data. Frames are capped in size first so that a tiny input cannot ask for gigabytes.
#include "base/core/memory/kt_memory_system.h"
#include "gfx/image/kt_jpeg_reader.h"

#include <cstddef>
#include <cstdint>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  KtIAllocPool& pool = KtMemorySystem::getDefault();
  KtJpegMemorySource source(data, uint32_t(size));
  auto reader = std::make_unique<KtJpegReader>(pool, 16);
  if (reader->open(&source) != 0) return 0;
  if (uint64_t(reader->width()) * uint64_t(reader->height()) > (1u << 20)) return 0;
  if (reader->begin() != 0) return 0;
  const uint8_t* line = nullptr;
  uint32_t bytes = 0;
  uint32_t sum = 0;
  while (reader->nextLine(&line, &bytes) == 0) sum += line[0] + line[bytes - 1];
  return sum == 0xFFFFFFFFu;
}
