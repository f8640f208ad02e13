// The user-defaults file reader over arbitrary bytes.
#include "platform/host/kt_user_defaults.h"

#include <cstddef>
#include <cstdint>

// Parses each input of acceptable size into one reader kept between inputs, then looks up a
// boolean whether or not parsing succeeded.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static KtUserDefaults defaults(nullptr);
  if (size > KtUserDefaults::kMaxFileBytes) return 0;
  (void)defaults.parse(reinterpret_cast<const char*>(data), size);
  bool present = false;
  (void)defaults.getBool("send_analytics_preference", present);
  return 0;
}
