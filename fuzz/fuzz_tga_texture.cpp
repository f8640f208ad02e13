// TGA images over arbitrary bytes: header, pixel depths, orientation and the level chain, on
// the device with the null GL backend.
#include "base/core/memory/kt_memory_system.h"
#include "base/io/kt_memory_read_stream.h"
#include "gfx/image/kt_tga_texture.h"
#include "gfx/ios/kt_gfx_ios.h"
#include "gfx/ios/kt_gfx_shell.h"
#include "gfx/kt_gfx_types.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static KtGfxViewShell shell{nullptr, 3};
  static KtGfxIOS* device = KtGfxIOS::create(&KtMemorySystem::getDefault(), shell, KtGlCalls::null());
  if (size < 1 || size > (1u << 20)) return 0;
  // Depths below 8 bits read no pixels yet fill the stated size: keep the images small.
  if (size >= 17 && uint32_t(data[13] | data[14] << 8) * uint32_t(data[15] | data[16] << 8) > (1u << 16)) return 0;
  KtMemoryReadStream stream(data + 1, uint32_t(size - 1));
  KtGfxTexture2DDesc desc;
  uint8_t* texels = nullptr;
  uint32_t bytes = 0;
  if (KtTgaTexture::load(*device, stream, KtMemorySystem::getDefault(), data[0] & 1, (data[0] >> 1) & 1, desc,
                         texels, bytes) == KtErr::kOk)
    (void)KtMemorySystem::getDefault().deallocate(texels);  // the caller's duty
  return 0;
}
