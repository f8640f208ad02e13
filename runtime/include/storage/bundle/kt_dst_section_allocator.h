// The buffer allocator of one bundle section kind: where a section queue puts the payloads of
// its section's assets. The renderer supplies its video-memory one; the general one serves
// "syst".
#pragma once

#include <cstdint>

class KtIAllocPool;

class KtDSTSectionAllocator {
public:
  virtual ~KtDSTSectionAllocator() = default;
  // Null when refused; *alignmentUsed gets the alignment the buffer really has.
  virtual void* allocate(uint32_t size, uint32_t alignment, uint32_t* alignmentUsed) = 0;
  // fromFreeBundle is 1 for a payload whose asset was never created.
  virtual void free(void* buffer, uint32_t fromFreeBundle) = 0;
  virtual uint32_t getMinimumAlignment() = 0;
};

// Over one pool; alignment raised to at least 128; frees whatever it is given.
class KtDSTGeneralSectionAllocator : public KtDSTSectionAllocator {
public:
  static constexpr uint32_t kMinimumAlignment = 128;

  explicit KtDSTGeneralSectionAllocator(KtIAllocPool* pool) : m_pool(pool) {}
  void* allocate(uint32_t size, uint32_t alignment, uint32_t* alignmentUsed) override;
  void free(void* buffer, uint32_t fromFreeBundle) override;
  uint32_t getMinimumAlignment() override { return kMinimumAlignment; }

private:
  KtIAllocPool* m_pool;
};
