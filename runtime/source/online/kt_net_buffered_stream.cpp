// The buffered stream's reads and writes, and their continuation once the inner stream is done.
#include "online/kt_net_buffered_stream.h"

#include <cstring>

// Puts one buffer in front of an asynchronous inner stream, with m_held counting the bytes in it
// that wait to be delivered or sent. When the inner stream answers kPending, the rest of the
// request is kept in members, and wait later finishes the inner operation and continues with that
// rest. One operation can be under way at a time, and this check answers kBusy to another. The
// caller's data and count must therefore stay alive until wait has finished the request.
KtErrorCode KtNetBufferedStream::checkReady() {
  if (m_pending != kNone) return KtErr::kBusy;
  if (m_inner->poll() == KtErr::kTimedOut) return KtErr::kBusy;
  return 0;
}

void KtNetBufferedStream::endPending() {
  m_pending = kNone;
  m_continuation = false;
  m_position = nullptr;
  m_rest = 0;
  m_count = nullptr;
  m_direct = 0;
}

KtErrorCode KtNetBufferedStream::writeAsync(const void* data, uint32_t length) {
  if (data == nullptr || length == 0) return KtErr::kInvalid;
  return bufferedWrite(static_cast<const uint8_t*>(data), length);
}

// With a capacity of 100, 80 bytes held and 30 to write, the 80 are sent first and the next round
// copies the 30 in. The room is compared by subtraction, so a huge length cannot overflow the sum.
KtErrorCode KtNetBufferedStream::bufferedWrite(const uint8_t* data, uint32_t length) {
  for (;;) {
    if (KtErrorCode code = checkReady()) return code;
    if (m_capacity - m_held >= length) {
      std::memcpy(m_buffer + m_held, data, length);
      m_held += length;
      return 0;
    }
    if (m_held == 0) {
      // Larger than the whole buffer: it goes on as it stands.
      KtErrorCode code = m_inner->writeAsync(data, length);
      // m_continuation stays false: the whole request is already with the inner stream, so wait
      // must not write it again.
      if (code == KtErr::kPending) m_pending = kWrite;
      return code;
    }
    KtErrorCode code = m_inner->writeAsync(m_buffer, m_held);
    if (code == 0) {
      m_held = 0;
      continue;
    }
    if (code != KtErr::kPending) return code;
    // The inner stream owns the buffer's bytes until it is done; ours go in after that.
    m_held = 0;
    m_position = const_cast<uint8_t*>(data);
    m_rest = length;
    m_continuation = true;
    m_pending = kWrite;
    return code;
  }
}

KtErrorCode KtNetBufferedStream::readExactAsync(void* data, uint32_t length) {
  if (data == nullptr || length == 0) return KtErr::kInvalid;
  return bufferedRead(static_cast<uint8_t*>(data), length, nullptr, true);
}

KtErrorCode KtNetBufferedStream::readAsync(void* data, uint32_t length, uint32_t& count) {
  count = 0;
  if (data == nullptr || length == 0) return KtErr::kInvalid;
  return bufferedRead(static_cast<uint8_t*>(data), length, &count, false);
}

// Delivers held bytes first. With a capacity of 100 and 30 held, a request for 250 copies 30 and
// reads the other 220 straight into the caller's memory, while one for 90 refills the buffer for
// the last 60. A read that is not exact also goes on until it is full or the inner stream ends.
KtErrorCode KtNetBufferedStream::bufferedRead(uint8_t* data, uint32_t length, uint32_t* count, bool exact) {
  for (;;) {
    if (KtErrorCode code = checkReady()) return code;
    const uint32_t taken = m_held < length ? m_held : length;
    if (taken != 0) {
      std::memcpy(data, m_buffer, taken);
      std::memmove(m_buffer, m_buffer + taken, m_held - taken);
      m_held -= taken;
      if (count != nullptr) *count += taken;
      data += taken;
      length -= taken;
    }
    if (length == 0) return 0;
    KtErrorCode code = 0;
    uint32_t arrived = 0;
    if (length < m_capacity) {
      // Bytes are still wanted, so the copy above has emptied the buffer and all of it can be
      // refilled. The count goes into a member because a pending read can outlive this call.
      code = m_inner->readAsync(m_buffer, m_capacity, m_held);
      arrived = m_held;
    } else {
      m_direct = 0;
      code = m_inner->readAsync(data, length, m_direct);
      if (code == 0) {
        arrived = m_direct;
        if (count != nullptr) *count += m_direct;
        data += m_direct;
        length -= m_direct;
        m_direct = 0;
        if (length == 0) return 0;
      }
    }
    if (code == KtErr::kPending) {
      m_position = data;
      m_rest = length;
      m_count = count;
      m_exact = exact;
      m_continuation = true;
      m_pending = kRead;
      return code;
    }
    if (code != 0) return code;
    // A refill done at once is delivered now; an inner stream that gave nothing has ended.
    if (arrived == 0) return exact ? KtError::setLast(KtErr::kOverflow) : 0;
  }
}

// The timeout applies to each inner wait, not to the whole request, since a continuation may go
// pending again. On kTimedOut the operation stays pending and wait can be called again.
KtErrorCode KtNetBufferedStream::wait(uint32_t timeoutMs) {
  for (;;) {
    if (m_pending == kNone) return 0;
    KtErrorCode code = m_inner->wait(timeoutMs);
    if (code == KtErr::kTimedOut) return code;
    if (m_pending == kRead && m_direct != 0) {
      m_position += m_direct;
      m_rest -= m_direct;
      if (m_count != nullptr) *m_count += m_direct;
      m_direct = 0;
    }
    if (!m_continuation || code != 0) {
      endPending();
      return code;
    }
    const uint32_t kind = m_pending;
    uint8_t* position = m_position;
    const uint32_t rest = m_rest;
    uint32_t* count = m_count;
    const bool exact = m_exact;
    // The fields were copied first because this clears them, and it must happen before the
    // re-entry or checkReady would answer kBusy.
    endPending();
    if (kind == kRead && rest == 0) return 0;
    code = kind == kRead ? bufferedRead(position, rest, count, exact) : bufferedWrite(position, rest);
    if (code != KtErr::kPending) return code;
  }
}

KtErrorCode KtNetBufferedStream::cancelAsync() {
  if (m_pending == kNone) return 0;
  KtErrorCode code = m_inner->cancelAsync();
  endPending();
  return code;
}

// With an operation pending this only cancels it and answers kPending; the caller has to call
// again for the actual rewind.
KtErrorCode KtNetBufferedStream::rewind() {
  if (m_pending != kNone) {
    KtErrorCode code = cancelAsync();
    return code != 0 ? code : KtErr::kPending;
  }
  m_held = 0;
  return m_inner->rewind();
}

KtErrorCode KtNetBufferedStream::flush() {
  if (!m_inner->isWritable()) return 0;
  if (m_pending != kNone) return KtErr::kBusy;
  if (m_held != 0) {
    KtErrorCode code = m_inner->writeAsync(m_buffer, m_held);
    m_held = 0;
    // wait only completes this write, so flush has to be called again to reach the inner flush.
    if (code == KtErr::kPending) m_pending = kWrite;
    if (code != 0) return code;
  }
  return m_inner->flush();
}

KtErrorCode KtNetBufferedStream::close() {
  KtErrorCode cancelled = 0;
  if (m_pending != kNone) {
    cancelled = cancelAsync();
    if (cancelled == KtErr::kTimedOut) return KtErr::kPending;
  }
  KtErrorCode code = flush();
  if (code == KtErr::kBusy) return cancelled;
  if (code != 0) return code;
  m_held = 0;
  return m_inner->close();
}

// Blocks until all is flushed. With bytes held and a slow inner stream, flush gives kPending, the
// next one kBusy, wait then gives 0, which is turned into kPending so that a last flush runs.
KtErrorCode KtNetBufferedStream::finish() {
  for (;;) {
    KtErrorCode code = flush();
    if (code == KtErr::kBusy) {
      code = wait(KtWaitable::kForever);
      if (code == 0) code = KtErr::kPending;
    }
    if (code != KtErr::kBusy && code != KtErr::kPending) return code;
  }
}
