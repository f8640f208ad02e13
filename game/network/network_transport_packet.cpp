// Writing and reading transport packets.
#include "network/network_transport_packet.h"

using namespace NetworkTransportPacket;

namespace {
// Writes and reads one bit layout: a sequence, the ack ranges, the messages, then three flags. A 1
// bit precedes each range or message and a 0 bit ends each list. In both classes m_phase only
// moves forward until the next begin, and asking for a later section closes or skips the earlier
// ones. The writer takes back an entry that doesn't fit, while the reader gives up on the packet
// at the first bad field.
constexpr uint32_t kSmallestPacketBytes = 3;  // 12 + 1 + 1 + 3 bits
constexpr uint8_t kAcks = 1, kMessages = 2, kFlags = 3, kDone = 4;
} // namespace

bool NetworkPacketWriter::begin(void* buffer, uint32_t bytes, uint32_t sequence) {
  // An unusable buffer is passed on as zero bytes, leaving the sequence no room.
  m_bits.init(buffer, buffer != nullptr && bytes >= kSmallestPacketBytes ? bytes : 0);
  m_phase = kAcks;
  return m_bits.writeRanged(sequence, kSequenceCount);
}

bool NetworkPacketWriter::keepEntry(bool written) {
  // The spare byte is for what finish still has to write: at most two list ends and three flags, 5
  // bits. That is why endAcks and finish can ignore their write results.
  if (written && m_bits.getRemainingBytes() >= 1) return true;
  // Goes back to the mark the caller set just before the entry, so after a refusal a shorter
  // message can still be tried.
  m_bits.rollback();
  return false;
}

bool NetworkPacketWriter::writeAck(uint32_t first, uint32_t count) {
  if (m_phase != kAcks || count >= kAckCountLimit) return false;
  m_bits.mark();
  return keepEntry(m_bits.writeBit(true) && m_bits.writeRanged(first, kSequenceCount) &&
                   m_bits.writeRanged(count, kAckCountLimit));
}

void NetworkPacketWriter::endAcks() {
  if (m_phase != kAcks) return;
  (void)m_bits.writeBit(false);
  m_phase = kMessages;
}

bool NetworkPacketWriter::writeMessage(uint32_t channel, uint32_t sequence, const void* payload, uint32_t length) {
  // This happens before the checks and the mark, so even a refused message closes the ack list.
  if (m_phase == kAcks) endAcks();
  if (m_phase != kMessages || channel >= kChannelCount || length > kMaxMessageBytes) return false;
  m_bits.mark();
  bool written = m_bits.writeBit(true) && m_bits.writeRanged(channel, 16);
  // Channel 0 has no sequence on the wire; the reader reports 0 for it.
  if (written && channel != 0) written = m_bits.writeRanged(sequence, kSequenceCount);
  written = written && m_bits.writeRanged(length, kLengthCount) && m_bits.writeBytes(payload, length);
  return keepEntry(written);
}

uint32_t NetworkPacketWriter::finish(const NetworkPacketFlags& flags) {
  if (m_phase == kAcks) endAcks();
  // A repeated call skips this block and returns the byte count again.
  if (m_phase == kMessages) {
    (void)(m_bits.writeBit(false) && m_bits.writeBit(flags.notConnected) && m_bits.writeBit(flags.accept) &&
           m_bits.writeBit(flags.ackRequested));
    m_phase = kFlags;
  }
  return m_bits.getByteCount();
}

bool NetworkPacketReader::begin(const void* data, uint32_t bytes) {
  m_bits.init(data, bytes);
  m_sequence = 0;
  m_failed = false;
  m_phase = kAcks;
  return m_bits.readRanged(m_sequence, kSequenceCount) || fail();
}

bool NetworkPacketReader::nextAck(uint32_t& first, uint32_t& count) {
  if (m_failed || m_phase != kAcks) return false;
  bool more = false;
  if (!m_bits.readBit(more)) return fail();
  if (!more) {
    m_phase = kMessages;
    return false;
  }
  if (!m_bits.readRanged(first, kSequenceCount) || !m_bits.readRanged(count, kAckCountLimit)) return fail();
  return true;
}

bool NetworkPacketReader::nextMessage(NetworkPacketMessage& out) {
  uint32_t first = 0, count = 0;
  // Entries carry no offsets, so unread acks must be parsed to find where the messages start.
  while (nextAck(first, count)) {}
  if (m_failed || m_phase != kMessages) return false;
  bool more = false;
  if (!m_bits.readBit(more)) return fail();
  if (!more) {
    m_phase = kFlags;
    return false;
  }
  out.sequence = 0;
  if (!m_bits.readRanged(out.channel, 16)) return fail();
  // a channel or length that no writer produces: the packet is not the transport's
  if (out.channel >= kChannelCount) return fail();
  if (out.channel != 0 && !m_bits.readRanged(out.sequence, kSequenceCount)) return fail();
  // The length is checked before the payload is read, so no message over kMaxMessageBytes is
  // returned.
  if (!m_bits.readRanged(out.length, kLengthCount) || out.length > kMaxMessageBytes) return fail();
  return m_bits.readBytes(out.payload, out.length) || fail();
}

bool NetworkPacketReader::readFlags(NetworkPacketFlags& out) {
  NetworkPacketMessage skipped;
  // Passes over unread messages too; a malformed one among them makes the flags unreadable.
  while (nextMessage(skipped)) {}
  if (m_failed || m_phase != kFlags) return false;
  bool notConnected = false, accept = false, ackRequested = false;
  if (!m_bits.readBit(notConnected) || !m_bits.readBit(accept) || !m_bits.readBit(ackRequested)) return fail();
  // Copied only once all three bits are read, so a failed call leaves out unchanged.
  out.notConnected = notConnected;
  out.accept = accept;
  out.ackRequested = ackRequested;
  m_phase = kDone;
  return true;
}
