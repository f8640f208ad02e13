// Big-integer stream reads over arbitrary bytes, in both byte orders, then a division by the result.
#include "base/io/kt_memory_read_stream.h"
#include "base/math/kt_big_integer.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  uint16_t a[64], b[64], q[64], r[64];
  KtBigInteger na(a, 1024), nb(b, 1024), nq(q, 1024), nr(r, 1024);
  KtMemoryReadStream stream(data + 1, uint32_t(size - 1));
  if (na.read(stream, data[0] & 1) != KtErr::kOk) return 0;
  if (nb.read(stream, data[0] & 2) != KtErr::kOk) return 0;
  (void)KtBigInteger::divide(na, nb, nq, nr);
  return 0;
}
