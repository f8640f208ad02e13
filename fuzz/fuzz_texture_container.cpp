// The texture container loader over arbitrary "JVYR" blocks (header sizes, colour and alpha
// JPEGs), on the device with the null GL backend.
#include "base/core/memory/kt_memory_system.h"
#include "gfx/image/kt_texture_container.h"
#include "gfx/ios/kt_gfx_ios.h"
#include "gfx/ios/kt_gfx_shell.h"
#include "gfx/kt_gfx_types.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static KtGfxViewShell shell{nullptr, 3};
  static KtGfxIOS* device = KtGfxIOS::create(&KtMemorySystem::getDefault(), shell, KtGlCalls::null());
  if (size > (1u << 20)) return 0;
  std::vector<uint8_t> block(size + 4);
  std::memcpy(block.data(), "JVYR", 4);
  if (size) std::memcpy(block.data() + 4, data, size);
  KtGfxTexture2DDesc desc;
  KtGfxInitialData initial;
  KtMemoryBlock memory{block.data(), uint32_t(block.size())};
  if (KtTextureContainer::load(*device, memory, KtMemorySystem::getDefault(), initial, desc) == 1)
    (void)KtMemorySystem::getDefault().deallocate(const_cast<void*>(initial.data));  // the caller's duty
  return 0;
}
