// The stream that does nothing.
#include "storage/crypto/kt_null_stream.h"

KtNullStream& KtNullStream::instance() {
  static KtNullStream stream;
  return stream;
}

KtErrorCode KtNullStream::readExact(void*, uint32_t) { return KtError::setLast(KtErr::kNotImplemented); }

KtErrorCode KtNullStream::read(void*, uint32_t, uint32_t& count) {
  count = 0;
  return KtError::setLast(KtErr::kNotImplemented);
}

KtErrorCode KtNullStream::readByte(uint8_t&) { return KtError::setLast(KtErr::kNotImplemented); }
KtErrorCode KtNullStream::write(const void*, uint32_t) { return KtError::setLast(KtErr::kNotImplemented); }
KtErrorCode KtNullStream::copyFrom(KtStream&, uint32_t) { return KtError::setLast(KtErr::kNotImplemented); }
KtErrorCode KtNullStream::writeByte(uint32_t) { return KtError::setLast(KtErr::kNotImplemented); }
KtErrorCode KtNullStream::skip(int64_t) { return KtError::setLast(KtErr::kNotImplemented); }
KtErrorCode KtNullStream::rewind() { return KtError::setLast(KtErr::kNotImplemented); }
