// Render resource blobs over arbitrary bytes, on the device with the null GL backend: the first
// byte picks a kind (or, past the six, the bytes are the blob itself for the registry's
// dispatch), two bytes give the header size, the header follows and the rest is the data.
#include "base/core/memory/kt_memory_heap.h"
#include "base/core/memory/kt_memory_system.h"
#include "gfx/ios/kt_gfx_ios.h"
#include "gfx/ios/kt_gfx_shell.h"
#include "render/kt_rn_resource_registry.h"
#include "render/kt_rn_resource_set.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static constexpr uint32_t kStaging = 0x100000;
  static KtGfxViewShell shell{nullptr, 3};
  static KtGfxIOS* device = KtGfxIOS::create(&KtMemorySystem::getDefault(), shell, KtGlCalls::null());
  static void* buffer = std::aligned_alloc(0x20000, kStaging);
  static KtMemoryHeap staging(buffer, kStaging, KtPoolParams("fuzz staging"));
  static KtRnResourceRegistry registry(&KtMemorySystem::getDefault(), &KtMemorySystem::getDefault(), &staging, device);
  static KtRnResourceSet set(&KtMemorySystem::getDefault(), KtRnResourceLimits{});
  static const bool registered = set.registerAll(registry) == 0;
  static const char* const kCodes[] = {"TX", "IB", "VB", "SI", "SV", "SH"};
  if (!registered || size < 3 || size > 0x40000) return 0;
  std::vector<uint8_t> blob;
  const uint8_t* payload = data + 3;
  uint32_t payloadSize = uint32_t(size - 3);
  if (data[0] < 6) {
    const char* code = kCodes[data[0]];
    uint32_t headerSize = uint32_t(data[1] | data[2] << 8);
    if (headerSize > payloadSize) headerSize = payloadSize;
    const uint32_t key = ktRnResourceKindKey(uint16_t(uint8_t(code[0]) | uint8_t(code[1]) << 8));
    blob.resize(8 + headerSize);
    std::memcpy(blob.data(), &key, 4);
    std::memcpy(blob.data() + 4, &headerSize, 4);
    std::memcpy(blob.data() + 8, payload, headerSize);
    payload += headerSize;
    payloadSize -= headerSize;
  } else {
    blob.assign(data + 1, data + size);
    payloadSize = 0;
  }
  const KtRnResourceBlob b{blob.data(), uint32_t(blob.size())};
  std::vector<uint8_t> systemCopy(payload, payload + payloadSize);
  void* block = payloadSize != 0 ? registry.allocateStagingBlock(payloadSize, 16) : nullptr;
  if (block != nullptr) std::memcpy(block, payload, payloadSize);
  const bool system = data[0] == 3 || data[0] == 4;
  const void* address = system ? static_cast<const void*>(systemCopy.data()) : block;
  if (registry.createResource(address, address != nullptr ? payloadSize : 0, b, 1, nullptr, true) == 0)
    (void)registry.destroyResource(1);
  registry.freeStagingBlock(block);  // still staged when the kind never took it
  return 0;
}
