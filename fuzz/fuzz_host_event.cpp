// Event lines from the command line and the console over arbitrary text.
#include "platform/host/kt_host_event.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  KtHostEvent event;
  (void)KtHostEvent::parse(reinterpret_cast<const char*>(data), size, event);
  return 0;
}
