// One transport datagram: the packet sequence number, the acknowledged ranges of the peer's
// packets, the messages that fit and three handshake flags, bit-packed with the transport's coding.
#pragma once

#include "network/network_bit_reader.h"
#include "network/network_bit_writer.h"

#include <cstdint>

namespace NetworkTransportPacket {
inline constexpr uint32_t kMaxBytes = 1024;          // the writer's buffer
inline constexpr uint32_t kMaxMessageBytes = 850;    // one message's payload
inline constexpr uint32_t kSequenceCount = 4096;     // packet and message sequence numbers
inline constexpr uint32_t kChannelCount = 10;        // 0 unreliable, 1-9 reliable
inline constexpr uint32_t kLengthCount = 1024;       // the length field's states (10 bits)
inline constexpr uint32_t kAckCountLimit = 32;       // an ack entry's count field (5 bits)
} // namespace NetworkTransportPacket

// The flags that close a packet.
struct NetworkPacketFlags {
  bool notConnected = false;  // the sender does not count the peer as connected
  bool accept = false;        // the answer to a notConnected packet of the peer
  bool ackRequested = false;  // the receiver is to acknowledge this packet
};

// Writes one packet in order: begin, ack entries, endAcks, message entries, finish. Every entry
// either fits with one whole byte still free (room for the closing bits) or leaves no trace.
class NetworkPacketWriter {
public:
  // Writes seq; false when the buffer cannot hold even the smallest packet (3 bytes).
  bool begin(void* buffer, uint32_t bytes, uint32_t sequence);
  // first: a packet sequence number of the peer's; count 0-31 of them from first.
  bool writeAck(uint32_t first, uint32_t count);
  void endAcks();
  // channel 0-9 (channel 0 carries no sequence number), length at most 850.
  bool writeMessage(uint32_t channel, uint32_t sequence, const void* payload, uint32_t length);
  // The closing flags; the datagram's byte count (the last byte's spare bits zero).
  uint32_t finish(const NetworkPacketFlags& flags);

  const NetworkBitWriter& bits() const { return m_bits; }

private:
  // Keeps the entry written since the mark when a whole byte remains after it; else rolls back.
  bool keepEntry(bool written);

  NetworkBitWriter m_bits;
  uint8_t m_phase = 0;  // 0 not begun, 1 acks, 2 messages, 3 finished
};

// One message entry as read.
struct NetworkPacketMessage {
  uint32_t channel = 0;
  uint32_t sequence = 0;  // 0 on channel 0
  uint32_t length = 0;
  uint8_t payload[NetworkTransportPacket::kMaxMessageBytes] = {};
};

// Reads one packet in the writer's order. A read that fails (the datagram is cut, or a channel
// or length no writer produces) ends the parse: what was taken before stays taken, and failed()
// tells the caller not to apply the flags.
class NetworkPacketReader {
public:
  bool begin(const void* data, uint32_t bytes);
  uint32_t sequence() const { return m_sequence; }
  // The next acknowledged range; false at the end of the ranges or on failure.
  bool nextAck(uint32_t& first, uint32_t& count);
  // The next message (the ranges left unread are passed over); false at the end or on failure.
  bool nextMessage(NetworkPacketMessage& out);
  // The closing flags, after the messages (those left unread are passed over).
  bool readFlags(NetworkPacketFlags& out);
  bool failed() const { return m_failed; }

private:
  bool fail() {
    m_failed = true;
    return false;
  }

  NetworkBitReader m_bits;
  uint32_t m_sequence = 0;
  uint8_t m_phase = 0;  // 0 not begun, 1 acks, 2 messages, 3 flags, 4 done
  bool m_failed = false;
};
