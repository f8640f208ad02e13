// Defaults of the stream interface: nothing pending, every data operation unimplemented.
#include "base/io/kt_stream.h"

// Lets a stream kind override just what it supports. The byte and exact-length calls are built on
// read and write, and the asynchronous calls run their synchronous counterparts to the end before
// returning. Unsupported data operations answer kNotImplemented, while flush, close, wait and poll
// succeed because there is nothing for them to do.
KtStream::~KtStream() = default;

KtErrorCode KtStream::wait(uint32_t) { return KtErr::kOk; }
KtErrorCode KtStream::poll() { return KtErr::kOk; }

KtErrorCode KtStream::readExact(void* buffer, uint32_t length) {
  uint32_t count = 0;
  // A kind without read has no readExact either; any other failure of read shows as a short read.
  if (read(buffer, length, count) == KtErr::kNotImplemented) return KtErr::kNotImplemented;
  // Asking for 8 bytes and getting 5 fails with kOverflow, yet those 5 are already in the buffer
  // and the source has moved past them.
  if (count != length) return KtError::setLast(KtErr::kOverflow);
  return KtErr::kOk;
}

KtErrorCode KtStream::read(void*, uint32_t, uint32_t& count) {
  // Zeroed even though the call fails, so the caller never sees an unset count.
  count = 0;
  return KtError::setLast(KtErr::kNotImplemented);
}

// With no byte left, this reports the kOverflow of a short read.
KtErrorCode KtStream::readByte(uint8_t& out) { return readExact(&out, 1); }
KtErrorCode KtStream::write(const void*, uint32_t) { return KtError::setLast(KtErr::kNotImplemented); }
KtErrorCode KtStream::copyFrom(KtStream&, uint32_t) { return KtError::setLast(KtErr::kNotImplemented); }

KtErrorCode KtStream::writeByte(uint32_t value) {
  uint8_t byte = static_cast<uint8_t>(value);
  // A kind that overrides write gets writeByte from it without further code.
  return write(&byte, 1);
}

KtErrorCode KtStream::skip(int64_t) { return KtError::setLast(KtErr::kNotImplemented); }
KtErrorCode KtStream::rewind() { return KtError::setLast(KtErr::kNotImplemented); }
KtErrorCode KtStream::flush() { return KtErr::kOk; }
KtErrorCode KtStream::close() { return KtErr::kOk; }

KtErrorCode KtStream::readExactAsync(void* buffer, uint32_t length) { return readExact(buffer, length); }

KtErrorCode KtStream::readAsync(void* buffer, uint32_t length, uint32_t& request) {
  // The read is finished on return, so there is no outstanding request to number.
  request = 0;
  return readExact(buffer, length);
}

KtErrorCode KtStream::writeAsync(const void* data, uint32_t length) { return write(data, length); }
KtErrorCode KtStream::copyFromAsync(KtStream& source, uint32_t length) { return copyFrom(source, length); }
KtErrorCode KtStream::completeAsync() { return KtErr::kOk; }
KtErrorCode KtStream::cancelAsync() { return KtErr::kOk; }

uint64_t KtStream::getSize() { return 0; }
uint64_t KtStream::tell() { return 0; }
int KtStream::isOpen() { return 0; }
int KtStream::isSeekable() { return 0; }
int KtStream::isReadable() { return 0; }
int KtStream::isWritable() { return 0; }
