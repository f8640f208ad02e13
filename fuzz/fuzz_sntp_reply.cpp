// Replies of a network time server: arbitrary datagrams (as received, at most a packet long).
#include "platform/host/network_time_ios.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  int32_t seconds = 0;
  const size_t received = size < NetworkTimeIOS::kPacketBytes ? size : NetworkTimeIOS::kPacketBytes;
  if (NetworkTimeIOS::parseReply(data, received, seconds) == 0 && received < NetworkTimeIOS::kPacketBytes) __builtin_trap();
  return 0;
}
