// Raw and ordered binary value reads of every kind over arbitrary bytes, in both byte orders.
#include "base/io/kt_binary_reader.h"
#include "base/io/kt_memory_read_stream.h"
#include "base/value/kt_value.h"
#include "base/value/kt_value_type.h"

#include <cstddef>
#include <cstdint>
#include <initializer_list>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  for (const KtValueType* t = KtValueType::head(); t != nullptr; t = t->next) {
    KtOwnedValue v(*t);
    KtMemoryReadStream raw(data, uint32_t(size));
    (void)t->read(v, raw);
    for (int32_t order : {0, 1}) {
      KtMemoryReadStream s(data, uint32_t(size));
      KtBinaryReader r(&s, order);
      (void)t->readBinary(v, r);
    }
    char out[80];
    (void)v.toText(out, sizeof(out));
  }
  return 0;
}
