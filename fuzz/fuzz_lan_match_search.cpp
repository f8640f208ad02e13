// The LAN discovery packet reader: any datagram is read by the packet's own readers and handed to
// a searching device; whatever arrives, nothing is read past the datagram and no list holds more
// than its 12 entries.
#include "network/network_bit_reader.h"
#include "network/network_matchmaking_lan.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  namespace P = LANMatchSearchPacket;
  if (size > P::kMaxBytes) return 0;
  const uint32_t length = static_cast<uint32_t>(size);
  NetworkBitReader reader;
  reader.init(data, length);
  uint32_t hash = 0;
  P::Kind kind = P::kQuery;
  uint16_t nonce = 0;
  NetworkMatchList list;
  if (P::readHeader(reader, hash, kind) && P::readNonce(reader, nonce) && kind == P::kReply &&
      P::readEntries(reader, list) && list.count > NetworkMatchList::kMaxEntries)
    __builtin_trap();
  if (reader.getPosition() > length * 8) __builtin_trap();

  // A device without a socket: hash and nonce 0, so a datagram can reach the reply reader.
  static NetworkMatchmakingLAN device;
  device.startSearching();
  device.receiveDatagram(data, length, 0x0100007fu, 1);
  if (device.lastMatch().list.count > NetworkMatchList::kMaxEntries) __builtin_trap();
  return 0;
}
