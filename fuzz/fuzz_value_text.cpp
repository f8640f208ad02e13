// Value text parsing for every kind, then formatting back into buffers of every small size.
#include "base/value/kt_value.h"
#include "base/value/kt_value_type.h"

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  char text[512];
  size_t n = size < sizeof(text) - 1 ? size : sizeof(text) - 1;
  std::memcpy(text, data, n);
  text[n] = 0;
  for (const KtValueType* t = KtValueType::head(); t != nullptr; t = t->next) {
    KtOwnedValue v(*t);
    (void)v.fromText(text);
    char out[300];
    for (uint32_t cap : {1u, 2u, 17u, 33u, 300u}) (void)v.toText(out, cap);
  }
  return 0;
}
