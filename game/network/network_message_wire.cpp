// Messages over the transport: the header, fragments, reassembly and delivery.
#include "network/network_message_wire.h"

#include "base/core/kt_log.h"
#include "base/io/kt_bit_reader.h"
#include "base/io/kt_bit_stream.h"
#include "base/io/kt_bit_writer.h"
#include "framework/network/network_messaging.h"
#include "network/network_transport.h"

#include <algorithm>
#include <cstring>

namespace {
// Messages leave through send, which checks that the stream starts with its id and then passes it
// to the transport whole or cut into fragments. Incoming payloads go through receivePayload: a
// whole message goes straight to deliver, a fragment is parsed and stored until the one marked
// last triggers reassembly. Stored fragments of all senders and channels share one array, of which
// the first m_stored entries are live. Reassembly trusts arrival order: the last fragment must
// come after the others, which is why long messages need an ordered channel.
constexpr const char* kWireLog = "Network";

// The mode bit takes bit 0 of byte 0, so the id's low seven bits follow it and its top bit lands
// in byte 1. Id 200 is stored as 0x90, 0x01: 0x90 >> 1 gives 72, plus 128 gives 200. Reads two
// bytes, so callers check the length first.
uint32_t wireReadId(const uint8_t* bytes) { return (bytes[0] >> 1) | ((bytes[1] & 1u) << 7); }
} // namespace

NetworkMessageWire::NetworkMessageWire(NetworkTransport* transport, NetworkMessageRouter* router)
    : m_transport(transport), m_router(router), m_assembly(kMessageBytes) {
  // Reserved, not filled: the store's pages are committed only when fragments arrive.
  m_fragments.reserve(kStoredFragments);
}

// The length is tested before the payload is looked at, so a payload shorter than the header is
// refused unread.
uint32_t NetworkMessageWire::writeMessage(uint32_t id, const uint8_t* payload, uint32_t length, uint8_t* out,
                                          uint32_t capacity) {
  // The serialiser wrote the stream whole, id included: it goes as it is, one stream, so a
  // receiver reads the fields right after the id.
  if (id > 0xff || length < kHeaderBytes || length > capacity || (payload[0] & 1u) != 0 || wireReadId(payload) != id)
    return 0;
  std::memcpy(out, payload, length);
  return length;
}

uint32_t NetworkMessageWire::writeFragment(uint32_t index, const uint8_t* chunk, uint32_t length, bool last,
                                           uint8_t* out) {
  std::memset(out, 0, kPayloadBytes);
  KtBitStream stream;
  KtBitWriter::init(stream, out, kPayloadBytes, false);
  // The order must mirror receiveFragment exactly, tags included. The chain stops at the first
  // write that fails, and the result is then 0.
  const bool ok = KtBitWriter::writeRanged(stream, kFragmentId, 0, 255) &&
                  KtBitWriter::writeRanged(stream, index, 0, kMaxFragmentIndex) && KtBitWriter::writeTag(stream, 17) &&
                  KtBitWriter::writeVarUInt(stream, length) && KtBitWriter::writeBits(stream, chunk, length * 8) &&
                  KtBitWriter::writeTag(stream, 1) && KtBitWriter::writeUInt(stream, last ? 1 : 0, 1);
  // Rounds the bit count up to whole bytes: 17 bits take (17 + 7) / 8 = 3 bytes.
  return ok ? (stream.writePosition + 7) / 8 : 0;
}

void NetworkMessageWire::send(uint32_t id, const uint8_t* payload, uint32_t length, const NetworkPeerAddress& address,
                              uint32_t channel, uint32_t deadlineMs) {
  const bool plain = length >= kHeaderBytes && (payload[0] & 1u) == 0 && wireReadId(payload) == id;
  // Id 0 would be taken for a fragment on receipt, and 255 is what deliver uses for a payload
  // without an id, so neither can name a message.
  if (!plain || length > kMessageBytes || id == kFragmentId || id == kInvalidId) {
    KtLog::warning(kWireLog, "message %u of %u bytes not sent: %s", id, length,
                   !plain ? "its bytes are not a plain stream that begins with its id" : "too long or a reserved id");
    return;
  }
  const uint8_t* message = payload;
  const uint32_t bytes = length;
  // A message of exactly 850 bytes still goes whole; one of 851 becomes fragments of 837 and 14
  // bytes.
  if (bytes <= kPayloadBytes) {
    m_transport->send(message, bytes, address, channel, deadlineMs);
    return;
  }
  // Only an ordered reliable channel brings every fragment, and in order.
  if (channel < 2) {
    KtLog::warning(kWireLog, "message %u of %u bytes is too long for channel %u", id, bytes, channel);
    return;
  }
  uint8_t fragment[kPayloadBytes];
  // A message of 2000 bytes goes as 837, 837 and 326 bytes; at index 2 the offset 1674 + 326
  // reaches 2000, which sets the last flag. The longest message, 16384 bytes, ends at index 19.
  for (uint32_t index = 0, offset = 0; offset < bytes; ++index, offset += kFragmentBytes) {
    const uint32_t chunk = std::min(kFragmentBytes, bytes - offset);
    const uint32_t written = writeFragment(index, message + offset, chunk, offset + chunk == bytes, fragment);
    m_transport->send(fragment, written, address, channel, deadlineMs);
  }
}

void NetworkMessageWire::receive() {
  uint8_t buffer[kPayloadBytes];
  uint32_t length = 0, channel = 0;
  NetworkPeerAddress sender;
  // Handlers run inside this loop. The buffer is reused for each payload, which works because both
  // delivery and fragment storage copy the bytes.
  while (m_transport->receive(buffer, length, sizeof(buffer), sender, channel))
    receivePayload(buffer, length, sender, channel);
}

void NetworkMessageWire::receivePayload(const uint8_t* data, uint32_t length, const NetworkPeerAddress& sender,
                                        uint32_t channel) {
  if (length == 0) return;
  // The transport is given the buffer's size as its limit, but this method is public and can be
  // called with any length.
  if (length > kPayloadBytes) {
    ++m_dropped;
    KtLog::warning(kWireLog, "payload of %u bytes dropped", length);
    return;
  }
  // A payload too short for an id also goes to the fragment path, where its header cannot be read
  // and it is counted as dropped.
  if (length >= kHeaderBytes && wireReadId(data) != kFragmentId) {
    deliver(data, length, sender);
    return;
  }
  receiveFragment(data, length, sender, channel);
}

void NetworkMessageWire::receiveFragment(const uint8_t* data, uint32_t length, const NetworkPeerAddress& sender,
                                         uint32_t channel) {
  KtBitStream stream;
  KtBitReader::init(stream, data, length * 8);
  Fragment fragment;
  uint32_t id = 0;
  uint64_t lastBit = 0;
  // The index field admits 20, but 20 * 837 = 16740 already passes the longest message, so the
  // range test below refuses it and index 19 is the highest accepted.
  const bool headerRead = KtBitReader::readRanged(stream, id, 0, 255) &&
                          KtBitReader::readRanged(stream, fragment.index, 0, kMaxFragmentIndex) &&
                          KtBitReader::expectTag(stream, 17) && KtBitReader::readVarUInt(stream, fragment.length);
  // The chunk must lie inside the longest message: a fragment pointing past it is dropped.
  const bool inside = headerRead && fragment.length != 0 && fragment.length <= kFragmentBytes &&
                      fragment.index * kFragmentBytes + fragment.length <= kMessageBytes;
  // The bits are read only after the length is known to fit, since fragment.data holds no more
  // than kFragmentBytes.
  if (!inside || !KtBitReader::readBits(stream, fragment.data, fragment.length * 8) ||
      !KtBitReader::expectTag(stream, 1) || !KtBitReader::readUInt(stream, lastBit, 1)) {
    ++m_dropped;
    KtLog::warning(kWireLog, "malformed fragment of %u bytes dropped", length);
    return;
  }
  fragment.last = lastBit != 0;
  fragment.sender = sender;
  fragment.channel = channel;
  // A new first piece means the sender gave up the message before: its pieces would stay for good.
  if (fragment.index == 0) dropStored(sender, false, channel);
  // The last fragment is never stored, so a full store does not keep it from completing a message.
  if (fragment.last) {
    reassemble(sender, channel, fragment);
    return;
  }
  // The limit is shared by all senders and channels. A piece dropped here makes its message fail
  // later in reassemble.
  if (m_stored == kStoredFragments) {
    ++m_dropped;
    KtLog::warning(kWireLog, "fragment store full: fragment %u dropped", fragment.index);
    return;
  }
  // Entries past m_stored are leftovers that get overwritten; the vector grows only when none is
  // left, and stays within its reserved size.
  if (m_stored == m_fragments.size()) m_fragments.push_back(fragment);
  else m_fragments[m_stored] = fragment;
  ++m_stored;
}

void NetworkMessageWire::reassemble(const NetworkPeerAddress& sender, uint32_t channel, const Fragment& last) {
  const uint32_t total = last.index * kFragmentBytes + last.length;
  // One bit per fragment index. The accepted index is at most 19, so the shifts stay within 32
  // bits.
  uint32_t seen = 1u << last.index;
  std::memcpy(m_assembly.data() + last.index * kFragmentBytes, last.data, last.length);
  for (uint32_t i = 0; i < m_stored; ++i) {
    const Fragment& piece = m_fragments[i];
    if (piece.channel != channel || !NetworkPeerAddress::equals(piece.sender, sender)) continue;
    // Pieces past the last one, or short ones before it, do not make up this message.
    if (piece.index >= last.index || piece.length != kFragmentBytes) continue;
    // Earlier pieces are always full, so the index alone gives the offset. A repeated piece
    // overwrites the first copy and sets the same bit.
    std::memcpy(m_assembly.data() + piece.index * kFragmentBytes, piece.data, kFragmentBytes);
    seen |= 1u << piece.index;
  }
  // The pieces go whether or not the message is whole. The reference last stays valid, as it
  // refers to the caller's fragment and not to the store.
  dropStored(sender, false, channel);
  // With last index 2 the mask must be (2 << 2) - 1 = 7, that is, bits 0, 1 and 2 all set.
  if (seen != (2u << last.index) - 1) {
    ++m_dropped;
    KtLog::warning(kWireLog, "fragmented message of %u bytes misses pieces: dropped", total);
    return;
  }
  deliver(m_assembly.data(), total, sender);
}

// Compacts the array in place and keeps the order of the rest. If entries 1 and 3 of five match,
// entries 2 and 4 move to places 1 and 2 and m_stored becomes 3.
void NetworkMessageWire::dropStored(const NetworkPeerAddress& sender, bool anyChannel, uint32_t channel) {
  uint32_t kept = 0;
  for (uint32_t i = 0; i < m_stored; ++i) {
    const Fragment& piece = m_fragments[i];
    const bool match = (anyChannel || piece.channel == channel) && NetworkPeerAddress::equals(piece.sender, sender);
    if (match) continue;
    if (kept != i) m_fragments[kept] = piece;
    ++kept;
  }
  m_stored = kept;
}

void NetworkMessageWire::reset() { m_stored = 0; }

void NetworkMessageWire::dropSender(const NetworkPeerAddress& sender) { dropStored(sender, true, 0); }

// Both pages share one offset, so switching either on also rewinds the other.
void NetworkMessageWire::setCountPageVisible(bool visible) {
  if (visible) m_debugOffset = 0;
  m_countPage = visible;
}

void NetworkMessageWire::setDataPageVisible(bool visible) {
  if (visible) m_debugOffset = 0;
  m_dataPage = visible;
}

void NetworkMessageWire::scrollDebugPage(int32_t delta) {
  // Widened to signed 64 bits so that a negative delta cannot wrap the unsigned offset.
  const int64_t offset = static_cast<int64_t>(m_debugOffset) + delta;
  // 142 - 28 - 1 = 113: offset 110 moved by 10 stops at 113, and 5 moved by -20 stops at 0.
  constexpr int64_t kLast = kDebugRows - kDebugVisibleRows - 1;
  m_debugOffset = static_cast<uint32_t>(offset < 0 ? 0 : (offset > kLast ? kLast : offset));
}

void NetworkMessageWire::deliver(const uint8_t* bytes, uint32_t length, const NetworkPeerAddress& sender) {
  const uint32_t id = length >= kHeaderBytes ? wireReadId(bytes) : kInvalidId;
  // One payload nobody handles is skipped, so it cannot hold back the ones behind it.
  if (id == kFragmentId || id == kInvalidId || !m_router->hasHandler(id)) {
    ++m_dropped;
    KtLog::warning(kWireLog, "message %u of %u bytes has no handler: skipped", id, length);
    return;
  }
  NetworkMessage message;
  message.id = id;
  // Without a lookup function the sender is 0, the value for an unknown peer.
  message.sender = m_senderIds != nullptr ? m_senderIds(m_senderContext, sender) : 0;
  message.payload.assign(bytes, bytes + length);  // the whole stream: the handler's schema reads the id again
  // Set just for the length of the dispatch, so currentSender is meaningful only inside a handler.
  m_current = sender;
  ++m_delivered;
  (void)m_router->dispatch(message);
  NetworkPeerAddress::clear(m_current);
}
