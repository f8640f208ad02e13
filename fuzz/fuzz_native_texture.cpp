// Native texture files (32-byte header, then data sized by the device) over arbitrary bytes,
// on the device with the null GL backend.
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
  if (size > (1u << 22)) return 0;
  std::vector<uint8_t> block(data, data + size);
  if (size >= 4 && std::memcmp(block.data(), "JVYR", 4) == 0) block[0] = 'X';  // the other loader's
  KtGfxTexture2DDesc desc;
  KtGfxInitialData initial;
  KtMemoryBlock memory{block.data(), uint32_t(block.size())};
  if (KtTextureContainer::load(*device, memory, KtMemorySystem::getDefault(), initial, desc) == 1)
    (void)KtMemorySystem::getDefault().deallocate(const_cast<void*>(initial.data));  // the caller's duty
  return 0;
}
