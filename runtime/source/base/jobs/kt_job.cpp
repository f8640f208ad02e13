// Job descriptors: buffer validation and the workspace bound.
#include "base/jobs/kt_job.h"


namespace {

// Kinds 1 to 4 must come in rising order, with repeats and gaps allowed: 1, 1, 3, 4 passes and 2,
// 1 does not. Once a kind outside that range appears, none of the four may follow.
bool orderAllowed(uint32_t kind, uint32_t previous) {
  switch (kind) {
  case 1: return previous == 1;
  case 2: return previous == 1 || previous == 2;
  case 3: return previous >= 1 && previous <= 3;
  case 4: return previous >= 1 && previous <= 4;
  default: return true;
  }
}

uint32_t sizeLimit(uint32_t kind) { return (kind == 1 || kind == 2 || kind == 4) ? 0x4000u : 0x40000u; }

} // namespace

KtErrorCode KtJob::setBuffers(const KtJobBuffer buffers[kBufferCount]) {
  // Starting from 1 lets the first buffer be of any kind.
  uint32_t previous = 1;
  uint32_t kind3 = 0;
  for (uint32_t i = 0; i < kBufferCount; ++i) {
    const KtJobBuffer& b = buffers[i];
    uint32_t kind = b.kind();
    // The address must be a multiple of 16.
    bool ok = orderAllowed(kind, previous) && (b.address & 15u) == 0 && (b.sizeKind & 0xF00u) == 0 &&
              b.size() <= sizeLimit(kind);
    KT_FAIL_IF(!ok, KtErr::kInvalid, "job buffer %u (kind %u, size 0x%x) refused", i, kind, b.size());
    if (kind == 3) ++kind3;
    previous = kind;
  }
  KT_FAIL_IF(kind3 > 4, KtErr::kInvalid, "%u job buffers of kind 3, at most 4", kind3);
  // Copying waits until the whole list has been checked.
  uint32_t used = 0;
  for (uint32_t i = 0; i < kBufferCount; ++i) {
    uint32_t kind = buffers[i].kind();
    if (kind >= 1 && kind <= 4) m_buffers[used++] = buffers[i];
  }
  // Clears the leftover slots, so entries from an earlier call do not linger behind a shorter
  // list.
  for (; used < kBufferCount; ++used) m_buffers[used] = KtJobBuffer{};
  return 0;
}

KtErrorCode KtJob::getBuffer(uint32_t index, KtJobBuffer* out) const {
  if (index >= kBufferCount) return KtErr::kOutOfRange;
  *out = m_buffers[index];
  return 0;
}

KtErrorCode KtJob::setWorkspaceSize(uint32_t bytes) {
  // The limit itself is accepted, and a refused size leaves the previous one in place.
  if (bytes > kMaxWorkspace) return KtError::setLast(KtErr::kNoMemory);
  m_workspaceSize = bytes;
  return 0;
}
