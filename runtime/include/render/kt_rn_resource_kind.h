// The handler a resource kind registers with the resource registry under its two-character
// code, and what it is handed to make one resource from a blob.
#pragma once

#include <cstdint>

class KtGfx;
class KtIAllocPool;
class KtRelocatableBlock;
class KtRnResource;
class KtRnResourceRegistry;

// A blob: {u32 kind key, u32 header size H, H header bytes}; size bounds every read.
struct KtRnResourceBlob {
  const uint8_t* data = nullptr;
  uint32_t size = 0;
};

struct KtRnCreationContext {
  KtRnResourceRegistry* registry = nullptr;
  KtGfx* device = nullptr;
  KtIAllocPool* allocator = nullptr;
  KtIAllocPool* scbAllocator = nullptr;
  // Staging mode 1: the block holding the data (null for none), offset 0. Other modes: no block
  // and the offset is the data's address.
  KtRelocatableBlock* stagingBlock = nullptr;
  uintptr_t dataOffset = 0;
  uint32_t dataSize = 0;
  const KtRnResourceBlob* blob = nullptr;
  uint64_t id = 0;

  // The data block the kind reads, {null, 0} when there is none.
  const uint8_t* data() const;
  // The blob's header bytes and their size; null when the blob is shorter than it says.
  const uint8_t* header(uint32_t* size) const;
};

class KtRnResourceKind {
public:
  virtual ~KtRnResourceKind() = default;
  // The new resource, registered with the context's registry; null (reported) on failure.
  virtual KtRnResource* create(const KtRnCreationContext& context) = 0;
  virtual uint32_t getAlignment() const = 0;
  // Two characters, the first in the low byte.
  virtual void getCode(uint16_t* code) const = 0;
  // 1 when the staged block is consumed; 0 when the data is used where it lies.
  virtual uint32_t getStagingMode() const = 0;
  virtual uint32_t getUsage() const { return 0; }
};

// The key a kind is registered under, and the first word of its blobs.
inline uint32_t ktRnResourceKindKey(uint16_t code) { return 0x50490000u | code; }
inline uint16_t ktRnResourceCode(const char (&text)[3]) { return uint16_t(uint8_t(text[0]) | uint8_t(text[1]) << 8); }
