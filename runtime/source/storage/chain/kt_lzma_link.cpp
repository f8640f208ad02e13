// LZMA links over the LZMA SDK: a whole encoder per input block, one long-lived decoder.
#include "storage/chain/kt_lzma_link.h"

#include "base/core/kt_string.h"
#include "base/core/memory/kt_ialloc_pool.h"
#include "base/core/memory/kt_pool_new.h"

extern "C" {
#include "LzmaDec.h"
#include "LzmaEnc.h"
}

#include <new>

namespace {

// Adapts the LZMA SDK to the chain's links, with its memory drawn from the caller's pool through
// allocation hooks. The encoder turns each input block into a complete stream of its own, while
// the decoder keeps its dictionary and position across calls, so one stream may span many reads.
// createState() must succeed before either link can process anything. The stream carries no
// property header here: both sides must agree on the dictionary size, and the decoder builds its
// properties from that size and these constants.
constexpr uint32_t kLiteralContextBits = 3;
constexpr uint32_t kLiteralPositionBits = 0;
constexpr uint32_t kPositionBits = 2;
// The encoder's match finder is limited to 2^27 on the platforms the format was made for.
constexpr uint32_t kMaxEncoderDictionary = 1u << 27;

bool isPowerOfTwo(uint32_t v) { return v != 0 && (v & (v - 1)) == 0; }

// The SDK hands its ISzAlloc back to the hooks; the allocator sits right behind it.
struct KtSdkAlloc {
  // Must stay the first member, because the hooks cast the SDK's pointer to it back to KtSdkAlloc.
  ISzAlloc hooks;
  KtIAllocPool* allocator;
};

void* sdkAlloc(void* p, size_t size) {
  const KtSdkAlloc* self = static_cast<const KtSdkAlloc*>(p);
  // The pool takes a 32-bit size, and a request of 0x100000010 bytes would shrink to 16 in the
  // cast. Null makes the SDK report a memory error instead.
  if (size == 0 || size > 0xFFFFFFFFu) return nullptr;
  return self->allocator->allocateAligned(uint32_t(size), kKtCodecAlignment);
}

void sdkFree(void* p, void* address) {
  if (address != nullptr) ktPoolFree(static_cast<const KtSdkAlloc*>(p)->allocator, address);
}

// The SDK must be given the address of the copy stored in the state, because the hooks read the
// allocator through that address on each call.
KtSdkAlloc makeSdkAlloc(KtIAllocPool* allocator) {
  KtSdkAlloc a;
  a.hooks.Alloc = sdkAlloc;
  a.hooks.Free = sdkFree;
  a.allocator = allocator;
  return a;
}

} // namespace

struct KtLzmaEncoderState {
  KtSdkAlloc alloc;
  CLzmaEncProps props;
};

struct KtLzmaDecoderState {
  KtSdkAlloc alloc;
  CLzmaDec decoder;
  // Set by decode(). It lets resetState() skip a decoder that is still fresh and finish()
  // recognise a stream that never began.
  bool used;
};

KtLzmaEncodeLink::~KtLzmaEncodeLink() {
  if (m_state != nullptr) {
    ktPoolFree(m_state->alloc.allocator, m_state);
  }
}

KtErrorCode KtLzmaEncodeLink::createState(KtIAllocPool* allocator, uint32_t dictionarySize) {
  if (!isPowerOfTwo(dictionarySize) || allocator == nullptr) return KtError::setLast(KtErr::kInvalid);
  void* block = allocator->allocateAligned(sizeof(KtLzmaEncoderState), kKtCodecAlignment);
  if (block == nullptr) return KtError::setLast(KtErr::kNoMemory);
  m_state = new (block) KtLzmaEncoderState{makeSdkAlloc(allocator), {}};
  // Fills in the defaults, so it has to run before the two fields below are set.
  LzmaEncProps_Init(&m_state->props);
  m_state->props.level = 5;
  m_state->props.dictSize = dictionarySize;
  return KtErr::kOk;
}

KtErrorCode KtLzmaEncodeLink::process(uint8_t* dst, uint32_t size, uint32_t& got) {
  if (m_state == nullptr) return KtError::setLast(KtErr::kNotAllowed);
  if (dst == nullptr || size == 0) return KtError::setLast(KtErr::kInvalid);
  // createState() accepts any power of two, so a dictionary of 1u << 28 is refused here, on the
  // first block.
  if (m_state->props.dictSize > kMaxEncoderDictionary) return KtError::setLast(KtErr::kInvalid);
  ISzAlloc* hooks = &m_state->alloc.hooks;
  CLzmaEncHandle encoder = LzmaEnc_Create(hooks);
  if (encoder == nullptr) return KtError::setLast(KtErr::kNoMemory);
  KtErrorCode code = KtErr::kOk;
  // Goes in as the room in dst and comes back as the number of bytes written.
  SizeT written = size;
  if (LzmaEnc_SetProps(encoder, &m_state->props) != SZ_OK) {
    code = KtErr::kInvalid;
  } else {
    // Encodes the block in place with the end marker; an output overflow comes back as an error.
    SRes res = LzmaEnc_MemEncode(encoder, dst, &written, m_input, m_inputRemaining, 1, nullptr, hooks, hooks);
    if (res == SZ_ERROR_MEM) {
      code = KtErr::kNoMemory;
    } else if (res != SZ_OK) {
      code = KtErr::kInvalid;
    }
  }
  LzmaEnc_Destroy(encoder, hooks, hooks);
  if (code != KtErr::kOk) return KtError::setLast(code);
  // Reached only on success, so a failed block leaves the input where it was.
  consume(m_inputRemaining);
  got = uint32_t(written);
  return KtErr::kOk;
}

KtLzmaDecodeLink::~KtLzmaDecodeLink() {
  if (m_state != nullptr) {
    // The decoder's buffers are freed through hooks stored in the state, so this must come before
    // the state itself is freed.
    LzmaDec_Free(&m_state->decoder, &m_state->alloc.hooks);
    ktPoolFree(m_state->alloc.allocator, m_state);
  }
}

KtErrorCode KtLzmaDecodeLink::createState(KtIAllocPool* allocator, uint32_t dictionarySize) {
  if (!isPowerOfTwo(dictionarySize) || allocator == nullptr) return KtError::setLast(KtErr::kInvalid);
  void* block = allocator->allocateAligned(sizeof(KtLzmaDecoderState), kKtCodecAlignment);
  if (block == nullptr) return KtError::setLast(KtErr::kNoMemory);
  KtLzmaDecoderState* state = new (block) KtLzmaDecoderState{makeSdkAlloc(allocator), {}, false};
  // Clears the decoder's buffer pointers, which LzmaDec_Allocate looks at before it allocates.
  LzmaDec_Construct(&state->decoder);
  // The first byte packs the three constants as (2 * 5 + 0) * 9 + 3 = 93, and the dictionary size
  // follows, low byte first. A size of 1 << 20 gives 93, 0, 0, 16, 0.
  const Byte props[LZMA_PROPS_SIZE] = {
      Byte((kPositionBits * 5 + kLiteralPositionBits) * 9 + kLiteralContextBits), Byte(dictionarySize),
      Byte(dictionarySize >> 8), Byte(dictionarySize >> 16), Byte(dictionarySize >> 24)};
  SRes res = LzmaDec_Allocate(&state->decoder, props, LZMA_PROPS_SIZE, &state->alloc.hooks);
  if (res != SZ_OK) {
    ktPoolFree(allocator, state);
    return KtError::setLast(res == SZ_ERROR_MEM ? KtErr::kNoMemory : KtErr::kInvalid);
  }
  LzmaDec_Init(&state->decoder);
  // Stored only once everything has succeeded, so a failed call leaves m_state as it was.
  m_state = state;
  return KtErr::kOk;
}

KtErrorCode KtLzmaDecodeLink::resetState() {
  if (m_state == nullptr) return KtError::setLast(KtErr::kNotAllowed);
  if (m_state->used) {
    LzmaDec_Init(&m_state->decoder);
    m_state->used = false;
  }
  return KtErr::kOk;
}

// Decodes into the SDK's circular dictionary and copies each new stretch to dst. Callers must have
// checked m_state and dst.
KtErrorCode KtLzmaDecodeLink::decode(uint8_t* dst, uint32_t size, uint32_t& got) {
  CLzmaDec& dec = m_state->decoder;
  uint32_t produced = 0;
  m_state->used = true;
  for (;;) {
    if (dec.dicPos == dec.dicBufSize) dec.dicPos = 0;
    const SizeT pos = dec.dicPos;
    const SizeT room = size - produced;
    // Stops at the end of the dictionary or of dst, whichever is nearer. With a 4096-byte
    // dictionary at position 4000 and 200 bytes wanted, the first round yields 96 bytes, and the
    // next wraps to 0 and stops at 104.
    const SizeT limit = dec.dicBufSize - pos < room ? dec.dicBufSize : pos + room;
    SizeT consumed = m_inputRemaining;
    ELzmaStatus status;
    SRes res = LzmaDec_DecodeToDic(&dec, limit, m_input, &consumed, LZMA_FINISH_ANY, &status);
    const uint32_t n = uint32_t(dec.dicPos - pos);
    KtMemory::copy(dst + produced, dec.dic + pos, n);
    produced += n;
    consume(uint32_t(consumed));
    if (res != SZ_OK) return KtError::setLast(KtErr::kInvalid);
    // A round without output means that the input has run out or the stream has ended, and the
    // loop could make no further progress.
    if (n == 0 || produced == size) break;
  }
  got = produced;
  return KtErr::kOk;
}

KtErrorCode KtLzmaDecodeLink::process(uint8_t* dst, uint32_t size, uint32_t& got) {
  if (m_state == nullptr) return KtError::setLast(KtErr::kNotAllowed);
  if (dst == nullptr || size == 0) return KtError::setLast(KtErr::kInvalid);
  return decode(dst, size, got);
}

// Drains output that the decoder still owes after the last input. Only a call that yields nothing
// tests for a cut stream, since bytes may still be coming before that.
KtErrorCode KtLzmaDecodeLink::finish(uint8_t* dst, uint32_t size, uint32_t& got) {
  got = 0;
  if (m_state == nullptr || !m_state->used) return KtErr::kOk;
  if (dst == nullptr || size == 0) return KtError::setLast(KtErr::kInvalid);
  KtErrorCode code = decode(dst, size, got);
  if (code != KtErr::kOk) return code;
  // Bytes of an unfinished symbol held back by the decoder: the stream was cut short.
  if (got == 0 && m_state->decoder.tempBufSize > 0) return KtError::setLast(KtErr::kInvalid);
  return KtErr::kOk;
}
