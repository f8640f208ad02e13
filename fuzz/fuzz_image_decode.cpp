// Downloaded pictures: arbitrary bytes as JPEG, PNG or TGA (the first byte picks the target
// size), decoded and stretched into premultiplied BGRA within a bounded heap, as the image
// downloader's pool is.
#include "base/core/memory/kt_memory_heap.h"
#include "gfx/image/kt_image_decoder.h"
#include "gfx/ios/kt_gfx_ios.h"
#include "gfx/ios/kt_gfx_shell.h"

#include "base/core/memory/kt_memory_system.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static KtGfxViewShell shell{nullptr, 3};
  static KtGfxIOS* device = KtGfxIOS::create(&KtMemorySystem::getDefault(), shell, KtGlCalls::null());
  if (size < 1 || size > (1u << 20)) return 0;
  alignas(16) static uint8_t area[8u << 20];
  KtMemoryHeap heap(area, sizeof(area), KtPoolParams("fuzz images"));
  const uint32_t side = 1 + data[0] % 64;
  std::vector<uint8_t> out(size_t(side) * side * 4);
  (void)KtImageDecoder::decodeToFill(*device, heap, data + 1, static_cast<uint32_t>(size - 1), side, side, out.data());
  return 0;
}
