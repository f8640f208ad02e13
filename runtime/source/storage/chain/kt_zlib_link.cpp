// zlib driven as a chain link: process feeds the current input without flushing, finish drains.
#include "storage/chain/kt_zlib_link.h"

#include "base/core/memory/kt_ialloc_pool.h"
#include "base/core/memory/kt_pool_new.h"

#include <zlib.h>

#include <new>

// Runs raw deflate and inflate streams through zlib, with its memory drawn from a pool.
// createState() places the z_stream and its allocator in one block, after which run() serves both
// process() and finish(), and resetState() readies the same stream for new data. m_deflating picks
// the direction throughout, so it must not change while a state exists.
struct KtZlibState {
  z_stream stream;
  KtIAllocPool* allocator;
  KtIAllocPool* inflateAllocator;  // kept for the owner's accounting; nothing comes from it
  // Set once zlib's init has succeeded; running, resetting and ending the stream all depend on it.
  bool initialised;
};

namespace {

// The product is formed in 64 bits because 65536 items of 65536 bytes would wrap to 0 in 32. A
// null result makes zlib's init report Z_MEM_ERROR, which createState() turns into kNoMemory.
voidpf zlibAlloc(voidpf opaque, uInt items, uInt size) {
  const uint64_t bytes = uint64_t(items) * size;
  if (bytes > 0xFFFFFFFFu) return nullptr;
  return static_cast<KtIAllocPool*>(opaque)->allocateAligned(uint32_t(bytes), kKtCodecAlignment);
}

void zlibFree(voidpf opaque, voidpf address) {
  if (address != nullptr) ktPoolFree(static_cast<KtIAllocPool*>(opaque), address);
}

} // namespace

KtZlibLink::~KtZlibLink() {
  if (m_state == nullptr) return;
  if (m_state->initialised) {
    if (m_deflating) {
      deflateEnd(&m_state->stream);
    } else {
      inflateEnd(&m_state->stream);
    }
  }
  // Read out first, because the pointer lives inside the block about to be destroyed. zlib's own
  // memory has already gone back through zlibFree().
  KtIAllocPool* allocator = m_state->allocator;
  m_state->~KtZlibState();
  ktPoolFree(allocator, m_state);
}

KtErrorCode KtZlibLink::createState(KtIAllocPool* allocator, KtIAllocPool* inflateAllocator, int level,
                                    int windowBits, int memLevel) {
  if (allocator == nullptr) return KtError::setLast(KtErr::kInvalid);
  void* block = allocator->allocateAligned(sizeof(KtZlibState), kKtCodecAlignment);
  if (block == nullptr) return KtError::setLast(KtErr::kNoMemory);
  m_state = new (block) KtZlibState{};
  m_state->allocator = allocator;
  m_state->inflateAllocator = inflateAllocator;
  z_stream& zs = m_state->stream;
  // The hooks must be in place before init, which already allocates through them.
  zs.zalloc = zlibAlloc;
  zs.zfree = zlibFree;
  zs.opaque = allocator;
  // Negative window bits select a raw stream, with no zlib header or checksum trailer.
  int res = m_deflating ? deflateInit2(&zs, level, Z_DEFLATED, -windowBits, memLevel, Z_DEFAULT_STRATEGY)
                        : inflateInit2(&zs, -windowBits);
  if (res == Z_OK) {
    m_state->initialised = true;
    return KtErr::kOk;
  }
  // m_state stays set with initialised false, so later runs fail with kInvalid and the destructor
  // still frees the block.
  return KtError::setLast(res == Z_MEM_ERROR ? KtErr::kNoMemory : KtErr::kInvalid);
}

KtErrorCode KtDeflateLink::createDeflateState(KtIAllocPool* allocator, int level, int windowBits,
                                              int memLevel) {
  if (level < -1 || level > 9 || windowBits < 8 || windowBits > 15 || memLevel < 1 || memLevel > 9) {
    return KtError::setLast(KtErr::kInvalid);
  }
  // zlib's deflate does not support a 256-byte window for raw streams, so 8 is raised to 9.
  return createState(allocator, nullptr, level, windowBits == 8 ? 9 : windowBits, memLevel);
}

KtErrorCode KtInflateLink::createInflateState(KtIAllocPool* allocator, KtIAllocPool* inflateAllocator,
                                              int windowBits) {
  if (windowBits < 8 || windowBits > 15) return KtError::setLast(KtErr::kInvalid);
  return createState(allocator, inflateAllocator, 0, windowBits, 0);
}

KtErrorCode KtZlibLink::resetState() {
  if (m_state == nullptr) return KtError::setLast(KtErr::kNotAllowed);
  if (!m_state->initialised) return KtError::setLast(KtErr::kInvalid);
  int res = m_deflating ? deflateReset(&m_state->stream) : inflateReset(&m_state->stream);
  return res == Z_OK ? KtErr::kOk : KtError::setLast(KtErr::kInvalid);
}

KtErrorCode KtZlibLink::run(uint8_t* dst, uint32_t size, uint32_t& got, bool finishing) {
  if (m_state == nullptr) return KtError::setLast(KtErr::kNotAllowed);
  if (dst == nullptr || size == 0) return KtError::setLast(KtErr::kInvalid);
  if (!m_state->initialised) return KtError::setLast(KtErr::kInvalid);
  z_stream& zs = m_state->stream;
  zs.next_in = const_cast<Bytef*>(m_input);
  // Finishing offers no input, as process() has been given all of it.
  zs.avail_in = finishing ? 0 : m_inputRemaining;
  zs.next_out = dst;
  zs.avail_out = size;
  const int flush = finishing ? Z_FINISH : Z_NO_FLUSH;
  const int res = m_deflating ? deflate(&zs, flush) : inflate(&zs, flush);
  // What zlib left over tells how much it took: 100 bytes offered and 30 left consumes 70. This
  // and got are settled before the result is judged, so a failing run still moves the input on.
  if (!finishing) consume(m_inputRemaining - zs.avail_in);
  got = size - zs.avail_out;
  if (res == Z_STREAM_END) {
    // Deflate cannot end while input is still being given.
    return m_deflating && !finishing ? KtError::setLast(KtErr::kFailed) : KtErr::kOk;
  }
  if (!finishing) return res == Z_OK ? KtErr::kOk : KtError::setLast(KtErr::kInvalid);
  // Finishing: more to come than the room left, or (inflate) a stream cut short.
  if (res == Z_OK || (res == Z_BUF_ERROR && zs.avail_out == 0)) return KtError::setLast(KtErr::kBufferTooSmall);
  return KtError::setLast(KtErr::kInvalid);
}

KtErrorCode KtZlibLink::process(uint8_t* dst, uint32_t size, uint32_t& got) { return run(dst, size, got, false); }

KtErrorCode KtZlibLink::finish(uint8_t* dst, uint32_t size, uint32_t& got) { return run(dst, size, got, true); }
