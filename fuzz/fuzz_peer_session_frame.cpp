// A datagram on the peer-session stand-in's ports: parsed as a frame, and a frame that parses
// writes back to the same bytes.
#include "platform/host/kt_peer_session.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > KtPeerSession::kMaxDatagram) return 0;
  KtPeerSession::Frame frame;
  if (!KtPeerSession::parseFrame(data, static_cast<uint32_t>(size), frame)) return 0;
  if (std::strlen(frame.sessionId) >= sizeof(frame.sessionId) || frame.payloadLength > size) __builtin_trap();
  uint8_t again[KtPeerSession::kMaxDatagram];
  const uint32_t length = KtPeerSession::writeFrame(frame, again, sizeof(again));
  if (length != size || std::memcmp(again, data, size) != 0) __builtin_trap();
  return 0;
}
