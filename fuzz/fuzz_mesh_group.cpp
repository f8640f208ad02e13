// Mesh groups ("MH") over arbitrary bytes on the device with the null GL backend. An index buffer
// (2), a vertex buffer of two streams (3) and a material (8) of a type with parameters (7) are
// made once; the first byte's bit 0 points the group at the buffers and bit 1 every mesh at the
// material, so the parameter table and the lists are reached. Every made group is destroyed.
#include "kt_fuzz_resource_set.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static KtFuzzResourceSet resources;
  static const bool ready = resources.registered && resources.makeMeshInputs();
  if (!ready || size < 1 || size > 0x40000) return 0;
  std::vector<uint8_t> bytes(data + 1, data + size);
  if ((data[0] & 1) != 0 && bytes.size() >= 24) {
    const uint64_t ids[2] = {2, 3};
    std::memcpy(bytes.data() + 8, ids, 16);
  }
  if ((data[0] & 2) != 0) {
    const uint64_t material = 8;
    for (size_t at = 48; at + 8 <= bytes.size(); at += 24) std::memcpy(bytes.data() + at, &material, 8);
  }
  if (resources.create("MH", bytes, 1) == 0) (void)resources.registry.destroyResource(1);
  return 0;
}
