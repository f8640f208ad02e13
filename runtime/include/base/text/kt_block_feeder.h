// The buffering shared by the block hashes (MD5, SHA-256): input goes to the compression function
// in whole blocks, straight from the caller's bytes where it can, the tail kept for the next call.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace KtBlockFeeder {

// Feeds length bytes after the buffered ones; compress(blocks, count) takes count whole blocks of
// N bytes. A template so that the hash's compression is called directly, not through a pointer.
// Answers how many bytes the buffer holds afterwards (always fewer than N).
template <size_t N, typename Compress>
inline size_t feed(uint8_t (&buffer)[N], size_t buffered, const uint8_t* in, size_t length, Compress&& compress) {
  if (buffered > 0) {
    const size_t take = N - buffered < length ? N - buffered : length;
    memcpy(buffer + buffered, in, take);
    buffered += take;
    in += take;
    length -= take;
    if (buffered < N) return buffered;
    compress(static_cast<const uint8_t*>(buffer), size_t{1});
  }
  if (length >= N) {
    compress(in, length / N);
    in += length - length % N;
    length %= N;
  }
  if (length > 0) memcpy(buffer, in, length);
  return length;
}

} // namespace KtBlockFeeder
