// LAN discovery over one non-blocking UDP socket, polled once a frame.
#include "network/network_matchmaking_lan.h"

#include "base/config/kt_config_store.h"
#include "base/core/kt_clock.h"
#include "base/core/kt_log.h"
#include "base/core/kt_string_ref.h"
#include "network/network_bit_reader.h"
#include "network/network_bit_writer.h"
#include "network/network_ios_gk_session.h"

#include <arpa/inet.h>
#include <cstdlib>
#include <cstring>
#include <sys/socket.h>

namespace LANMatchSearchPacket {
namespace {
constexpr uint32_t kWords = 65536;  // a 16-bit field's states

// Both packet kinds share this prefix, and readHeader and readNonce take it apart in the same
// order. The hash goes out low half first: 0x12345678 is written as 0x5678, then 0x1234. The kind
// takes a single bit, so the nonce starts at bit 369 and the fields from there on are not byte
// aligned.
bool writeHeader(NetworkBitWriter& writer, uint32_t developerIdHash, Kind kind, uint16_t nonce) {
  (void)writer.writeBytes(kTag, kTagBytes);
  (void)writer.writeRanged(developerIdHash & 0xffffu, kWords);
  (void)writer.writeRanged(developerIdHash >> 16, kWords);
  (void)writer.writeBit(kind == kReply);
  // Only the last result is returned; both callers also ask hasOverflowed before they give out a
  // length.
  return writer.writeRanged(nonce, kWords);
}
} // namespace

uint32_t writeQuery(uint8_t* out, uint32_t capacity, uint32_t developerIdHash, uint16_t nonce) {
  NetworkBitWriter writer;
  writer.init(out, capacity);
  if (!writeHeader(writer, developerIdHash, kQuery, nonce) || writer.hasOverflowed()) return 0;
  return writer.getByteCount();
}

uint32_t writeReply(uint8_t* out, uint32_t capacity, uint32_t developerIdHash, uint16_t nonce, const NetworkMatchList& list) {
  NetworkBitWriter writer;
  writer.init(out, capacity);
  // The count is a public field, so it is capped before it bounds the loop over the entries. A
  // full list makes 389 + 12 * 48 = 965 bits, or 121 bytes, well inside kMaxBytes.
  const uint32_t count = list.count < NetworkMatchList::kMaxEntries ? list.count : NetworkMatchList::kMaxEntries;
  (void)writeHeader(writer, developerIdHash, kReply, nonce);
  (void)writer.writeRanged(count, 16);
  for (uint32_t i = 0; i < count; ++i) {
    (void)writer.writeBytes(&list.entries[i].ipv4, 4);
    (void)writer.writeRanged(list.entries[i].port, kWords);  // least significant byte first
  }
  return writer.hasOverflowed() ? 0 : writer.getByteCount();
}

bool readHeader(NetworkBitReader& reader, uint32_t& developerIdHash, Kind& kind) {
  char tag[kTagBytes];
  uint32_t low = 0, high = 0;
  bool reply = false;
  if (!reader.readBytes(tag, kTagBytes) || std::memcmp(tag, kTag, kTagBytes) != 0) return false;
  if (!reader.readRanged(low, kWords) || !reader.readRanged(high, kWords) || !reader.readBit(reply)) return false;
  // The outputs are assigned only after every read has succeeded. The reader now stands at the
  // nonce, which is why readNonce must be the next call for either kind.
  developerIdHash = low | (high << 16);
  kind = reply ? kReply : kQuery;
  return true;
}

bool readNonce(NetworkBitReader& reader, uint16_t& nonce) {
  uint32_t value = 0;
  if (!reader.readRanged(value, kWords)) return false;
  nonce = static_cast<uint16_t>(value);
  return true;
}

bool readEntries(NetworkBitReader& reader, NetworkMatchList& list) {
  list.clear();
  uint32_t count = 0;
  if (!reader.readRanged(count, 16)) return false;
  // Four bits can claim 15: the list holds 12, and what lies past them is not read.
  if (count > NetworkMatchList::kMaxEntries) count = NetworkMatchList::kMaxEntries;
  // One check for all entries lets the loop drop its read results: a count of 3 needs 144 more
  // bits. It comes before anything is added, so a short reply leaves the list empty rather than
  // half filled.
  if (reader.getRemainingBits() < count * kEntryBits) return false;
  for (uint32_t i = 0; i < count; ++i) {
    NetworkPeerAddress address;
    uint32_t port = 0;
    (void)reader.readBytes(&address.ipv4, 4);
    (void)reader.readRanged(port, kWords);
    address.kind = kNetworkPeerIpv4;
    address.port = static_cast<uint16_t>(port);
    (void)list.add(address);
  }
  return true;
}
} // namespace LANMatchSearchPacket

namespace {
namespace P = LANMatchSearchPacket;

// One "a.b.c.d[:port]"; false when it is not one.
bool parseTarget(const char* text, size_t length, uint16_t defaultPort, NetworkLANDiscoverySocket::Target& out) {
  char entry[32];
  if (length == 0 || length >= sizeof(entry)) return false;
  std::memcpy(entry, text, length);
  entry[length] = 0;
  uint32_t port = defaultPort;
  if (char* colon = std::strchr(entry, ':')) {
    char* end = nullptr;
    const unsigned long value = std::strtoul(colon + 1, &end, 10);
    // Refuses a colon without a number, trailing characters as in "80x", and ports outside
    // 1-65535.
    if (end == colon + 1 || *end != 0 || value == 0 || value > 0xffff) return false;
    port = static_cast<uint32_t>(value);
    *colon = 0;
  }
  in_addr address{};
  if (inet_pton(AF_INET, entry, &address) != 1) return false;
  out.ipv4 = address.s_addr;
  out.port = static_cast<uint16_t>(port);
  return true;
}
} // namespace

NetworkLANDiscoverySocket::Settings NetworkLANDiscoverySocket::settingsFrom(KtConfigStore* config) {
  Settings settings;
  if (config == nullptr) return settings;
  uint32_t port = settings.port;
  (void)config->getUnsigned("Network.DiscoveryPort", port, settings.port);
  if (port == 0 || port > 0xffff) {
    KtLog::outputArgs("NETWORK", "LAN discovery: port %u refused, keeping %u\n", port, settings.port);
    port = settings.port;
  }
  settings.port = static_cast<uint16_t>(port);
  // The default broadcast target follows the configured port: with port 4000 and no target list,
  // queries go to 4000 as well.
  settings.targets[0].port = settings.port;
  char text[256];
  KtStringRef list(text, sizeof(text));
  if (config->getString("Network.DiscoveryTargets", list, "") != 0 || list.c_str()[0] == 0) return settings;
  // Parsing fills a copy, so settings keeps the broadcast target as the fallback for a list in
  // which no entry is usable.
  Settings parsed = settings;
  parsed.targetCount = 0;
  const char* at = list.c_str();
  while (*at != 0) {
    const size_t length = std::strcspn(at, ", ");
    Target target;
    if (length > 0 && parsed.targetCount < kMaxTargets && parseTarget(at, length, settings.port, target))
      parsed.targets[parsed.targetCount++] = target;
    else if (length > 0)
      KtLog::outputArgs("NETWORK", "LAN discovery: target \"%.*s\" left out\n", static_cast<int>(length), at);
    at += length;
    while (*at == ',' || *at == ' ') ++at;
  }
  return parsed.targetCount > 0 ? parsed : settings;
}

NetworkMatchmakingLAN::NetworkMatchmakingLAN(const NetworkLANDiscoverySocket::Settings& settings, KtConfigStore* config)
    : m_settings(settings), m_interfaces(&KtPlatform::listInterfaceAddresses), m_config(config) {
  // The seed mixes in the discovery port, so m_settings has to be initialized before this runs.
  m_socket.random.seed(nonceSeed());
  if (MessageSystem* bus = MessageSystem::get()) {
    m_found.callback = MessageDelegate::Callback::fromMember(this, &NetworkMatchmakingLAN::onFoundMatch);
    if (bus->subscribe(kFoundEvent, &m_found) != 0) KtLog::warning("Network", "LAN matchmaking does not hear its replies");
  }
}

NetworkMatchmakingLAN::~NetworkMatchmakingLAN() {
  closeSocket();
}

// Reads KtClock directly and not now(), so a clock set through setClock has no effect on the
// nonces.
uint32_t NetworkMatchmakingLAN::nonceSeed() const {
  // Devices of one machine started in the same millisecond would draw the same nonces, and each
  // would take the other's queries for its own: their discovery ports tell them apart.
  return KtClock::milliseconds() ^ (static_cast<uint32_t>(m_settings.port) << 16);
}

void NetworkMatchmakingLAN::drawNonce() { m_socket.nonce = static_cast<uint16_t>(m_socket.random.rangeUInt(0, 65536)); }

bool NetworkMatchmakingLAN::openSocket() {
  if (m_socket.socket.isOpen()) return true;
  // A port another program holds is tried again now and then, not at every query.
  const uint32_t t = now();
  // After a failure at 10000 ms, calls up to 14999 return at once and the one at 15000 tries
  // again.
  if (m_openFailedAt != kUnset && t - m_openFailedAt < kReopenMs) return false;
  // The attempt is marked as failed in advance, so each early return below leaves the pause
  // running; only success clears the mark.
  m_openFailedAt = t;
  // The own-address table holds 32: a host with more keeps the first 32 it lists.
  KtPlatform::InterfaceAddress listed[128];
  size_t total = 0;
  const size_t count = m_interfaces(listed, sizeof(listed) / sizeof(listed[0]), &total);
  m_socket.ownAddressCount = 0;
  for (size_t i = 0; i < count; ++i) {
    if (listed[i].family != AF_INET) continue;
    if (m_socket.ownAddressCount == NetworkLANDiscoverySocket::kMaxOwnAddresses) {
      KtLog::outputArgs("NETWORK", "LAN discovery: more than %u IPv4 addresses, the first kept\n",
                        NetworkLANDiscoverySocket::kMaxOwnAddresses);
      break;
    }
    std::memcpy(&m_socket.ownAddresses[m_socket.ownAddressCount++], listed[i].address, 4);
  }
  if (m_socket.ownAddressCount == 0) return false;
  KtUdpSocket& socket = m_socket.socket;
  if (!socket.open(2048, 4096, 1) || !socket.allowBroadcast() || !socket.bindFirstFree(m_settings.port, 1)) {
    socket.close();
    return false;
  }
  m_socket.developerIdHash = network::getDeveloperIdHash(m_config);
  // Drawn again for each socket opened, so late replies to an earlier socket's queries normally
  // fail the nonce test in readReply.
  drawNonce();
  m_openFailedAt = kUnset;
  return true;
}

void NetworkMatchmakingLAN::closeSocket() {
  m_socket.socket.close();
  // Forgetting the failure lets a start after a stop try the port at once, even inside the
  // five-second pause.
  m_openFailedAt = kUnset;
}

void NetworkMatchmakingLAN::startSearching() {
  // A repeated call must not reset m_lastQuery, or each call would bring the next query forward.
  // For a new search, kUnset makes the next update send without waiting.
  if (m_searching) return;
  m_lastQuery = kUnset;
  m_searching = true;
}

void NetworkMatchmakingLAN::startAdvertising() {
  (void)openSocket();
  m_socket.advertised = m_match;
  m_socket.advertising = true;
}

// Also turns advertising on if it was off: startAdvertising copies m_match into the advertised
// list and raises the flag again.
void NetworkMatchmakingLAN::setMatch(const NetworkMatchList& list) {
  m_match = list;
  m_socket.advertising = false;
  startAdvertising();
}

void NetworkMatchmakingLAN::update() {
  receivePackets();
  const uint32_t t = now();
  // The comparison is strict: after a query at 1000, a frame at 1500 still waits and one at 1501
  // sends.
  if (m_searching && (m_lastQuery == kUnset || t - m_lastQuery > kQueryIntervalMs)) {
    sendQuery();
    // Stamped even when no socket could be opened, so a failed query also waits out the interval.
    m_lastQuery = t;
  }
  if (m_lastMatch.debugPage) printDebugPage();
}

bool NetworkMatchmakingLAN::isOwnAddress(uint32_t ipv4, uint16_t port) const {
  // Devices of one machine tell each other apart by their discovery ports.
  if (port != m_socket.socket.port()) return false;
  for (uint32_t i = 0; i < m_socket.ownAddressCount; ++i)
    if (m_socket.ownAddresses[i] == ipv4) return true;
  return false;
}

void NetworkMatchmakingLAN::receivePackets() {
  uint8_t buffer[P::kMaxBytes];
  uint32_t ipv4 = 0;
  uint16_t port = 0;
  size_t got = 0;
  while ((got = m_socket.socket.receiveFrom(buffer, sizeof(buffer), ipv4, port)) > 0)
    receiveDatagram(buffer, static_cast<uint32_t>(got), ipv4, port);
}

void NetworkMatchmakingLAN::receiveDatagram(const uint8_t* data, uint32_t length, uint32_t ipv4, uint16_t port) {
  // A broadcast can come back to its sender. It is dropped before the header is read, so it does
  // not count as skipped, and answerQuery does not mistake this device's own nonce for a collision
  // and draw a new one.
  if (isOwnAddress(ipv4, port)) return;
  NetworkBitReader reader;
  reader.init(data, length);
  uint32_t hash = 0;
  P::Kind kind = P::kQuery;
  if (!P::readHeader(reader, hash, kind) || hash != m_socket.developerIdHash) {
    ++m_skipped;
    return;
  }
  if (kind == P::kQuery) answerQuery(reader, ipv4, port);
  else readReply(reader);
}

void NetworkMatchmakingLAN::sendQuery() {
  if (!openSocket()) return;
  uint8_t packet[P::kQueryBytes];
  const uint32_t length = P::writeQuery(packet, sizeof(packet), m_socket.developerIdHash, m_socket.nonce);
  for (uint32_t i = 0; i < m_settings.targetCount; ++i) {
    const NetworkLANDiscoverySocket::Target& target = m_settings.targets[i];
    // A broken pipe ends the round, because the packet still carries the old nonce while
    // openSocket draws another. The remaining targets are reached by the next query.
    if (m_socket.socket.sendTo(target.ipv4, target.port, packet, length) == KtUdpSocket::kBrokenPipe) {
      // The next query goes out on a new socket.
      closeSocket();
      (void)openSocket();
      return;
    }
  }
}

void NetworkMatchmakingLAN::answerQuery(NetworkBitReader& reader, uint32_t ipv4, uint16_t port) {
  uint16_t nonce = 0;
  if (!m_socket.advertising || !P::readNonce(reader, nonce)) return;
  if (nonce == m_socket.nonce) {
    // Another device drew the same nonce: this one moves away and answers nothing. A reseed in
    // the millisecond of the first seed would draw the same nonce again, so it draws until it
    // differs.
    m_socket.random.seed(nonceSeed());
    while (m_socket.nonce == nonce) drawNonce();
    return;
  }
  uint8_t packet[P::kMaxBytes];
  // Echoes the asker's nonce and not this device's own, since readReply on the other side accepts
  // only the nonce it sent.
  const uint32_t length = P::writeReply(packet, sizeof(packet), m_socket.developerIdHash, nonce, m_socket.advertised);
  if (length > 0) (void)m_socket.socket.sendTo(ipv4, port, packet, length);
}

void NetworkMatchmakingLAN::readReply(NetworkBitReader& reader) {
  uint16_t nonce = 0;
  NetworkMatchList list;
  // A reply meant for another device's query is ignored without being counted; only a matching
  // reply cut short adds to m_skipped.
  if (!P::readNonce(reader, nonce) || nonce != m_socket.nonce) return;
  if (!P::readEntries(reader, list)) {
    ++m_skipped;
    return;
  }
  ++m_repliesHeard;
  MessageSystem* bus = MessageSystem::get();
  // Without a bus the list is handled directly; otherwise it travels as an event and comes back
  // through onFoundMatch. Both ways end in foundMatch.
  if (bus == nullptr) return foundMatch(list);
  NetworkMatchEvent event;
  event.list = list;
  event.origin = this;
  bus->post(&event.header, kFoundEvent, sizeof(event));
}

void NetworkMatchmakingLAN::onFoundMatch(MessageRecord* record) {
  // The size is checked before the cast, since a shorter record under the same event name would be
  // read past its end.
  if (record == nullptr || record->size < sizeof(NetworkMatchEvent)) return;
  const NetworkMatchEvent* event = reinterpret_cast<const NetworkMatchEvent*>(record);
  if (event->origin == this) foundMatch(event->list);
}

void NetworkMatchmakingLAN::foundMatch(const NetworkMatchList& list) {
  // A reply that arrives after the search stopped is dropped.
  if (m_searching) postMatchFound(list);
}
