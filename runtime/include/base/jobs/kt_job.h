// A job descriptor: an entry function, up to eight buffer descriptors and a workspace size.
#pragma once

#include "base/core/kt_error.h"

#include <cstdint>

// Word 0 = size << 8 | kind (kinds 1 to 4, 0 unused); word 1 = the buffer's address.
struct KtJobBuffer {
  uint32_t sizeKind = 0;
  uintptr_t address = 0;

  uint32_t kind() const { return sizeKind & 0xFFu; }
  uint32_t size() const { return sizeKind >> 8; }
  static KtJobBuffer make(uint32_t kind, const void* address, uint32_t size) {
    return {size << 8 | (kind & 0xFFu), reinterpret_cast<uintptr_t>(address)};
  }
};

class KtJob;
using KtJobEntry = void (*)(KtJob* job, void* workspace);

// Commands carry the job's address with a tag in the low three bits: keep jobs 8-aligned.
class alignas(16) KtJob {
public:
  static constexpr uint32_t kBufferCount = 8;
  static constexpr uint32_t kMaxWorkspace = 0x30000;

  void setHeader(uint32_t word0, uint32_t word1) {
    m_header[0] = word0;
    m_header[1] = word1;
  }
  uint32_t getHeader(uint32_t index) const { return m_header[index & 1u]; }
  [[nodiscard]] KtErrorCode setEntry(KtJobEntry entry) {
    m_entry = entry;
    return 0;
  }
  KtJobEntry getEntry() const { return m_entry; }
  // Validates all eight and copies the used ones (kinds 1 to 4) to the front; 22 reported on any fault.
  [[nodiscard]] KtErrorCode setBuffers(const KtJobBuffer buffers[kBufferCount]);
  // 34 (returned, not reported) for an index above 7.
  [[nodiscard]] KtErrorCode getBuffer(uint32_t index, KtJobBuffer* out) const;
  // Above 0x30000 reports 12.
  [[nodiscard]] KtErrorCode setWorkspaceSize(uint32_t bytes);
  uint32_t getWorkspaceSize() const { return m_workspaceSize; }
  // Runs the entry with the given scratch memory.
  void run(void* workspace) {
    if (m_entry != nullptr) m_entry(this, workspace);
  }

private:
  uint32_t m_header[2] = {0, 0};
  KtJobBuffer m_buffers[kBufferCount];
  KtJobEntry m_entry = nullptr;
  uint32_t m_workspaceSize = 0;
};
