// Matchmaking: the discovery packet's bits, LAN devices on loopback ports answering and ignoring
// queries, replies after the search stopped, the clamps on long replies and long interface lists,
// the peer-session variant's connected peers, and three stacks that find each other.
#include "network_stack_test_kit.h"

#include "base/config/kt_config_store.h"
#include "network/network_bit_reader.h"
#include "network/network_ios_gk_session.h"
#include "network/network_matchmaking_lan.h"

#include <gtest/gtest.h>

#include <sys/socket.h>

#include <cstring>
#include <string>
#include <vector>

using namespace network_test;

namespace {
namespace P = LANMatchSearchPacket;

// Reads count bits from a position, lowest bit of each byte first: bit 385 is bit 1 of byte 48. It
// works apart from NetworkBitReader, so the writer is checked without relying on the reader. The
// caller keeps position + count inside bytes.
uint32_t bitsAt(const std::vector<uint8_t>& bytes, uint32_t position, uint32_t count) {
  uint32_t value = 0;
  for (uint32_t i = 0; i < count; ++i)
    value |= static_cast<uint32_t>((bytes[(position + i) / 8] >> ((position + i) % 8)) & 1u) << i;
  return value;
}

// In network byte order, so the bytes lie in memory as 127, 0, 0, 1, the form the device takes a
// sender's address in.
uint32_t loopback() { return htonl(INADDR_LOOPBACK); }

// 127.0.0.1 alone, or 40 made-up addresses.
size_t loopbackOnly(KtPlatform::InterfaceAddress* out, size_t capacity, size_t* total) {
  // total reports how many addresses exist, whatever the capacity, so it is set before the early
  // return for a capacity of 0.
  if (total != nullptr) *total = 1;
  if (capacity == 0) return 0;
  out[0] = KtPlatform::InterfaceAddress{};
  out[0].family = AF_INET;
  out[0].loopback = out[0].up = true;
  std::memcpy(out[0].address, "\x7f\x00\x00\x01", 4);
  return 1;
}
size_t fortyAddresses(KtPlatform::InterfaceAddress* out, size_t capacity, size_t* total) {
  const size_t count = capacity < 40 ? capacity : 40;
  for (size_t i = 0; i < count; ++i) {
    out[i] = KtPlatform::InterfaceAddress{};
    out[i].family = AF_INET;
    const uint8_t address[4] = {10, 1, 0, static_cast<uint8_t>(i + 1)};
    std::memcpy(out[i].address, address, 4);
  }
  if (total != nullptr) *total = 40;
  return count;
}

// Two LAN devices on loopback ports that query each other, and a probe socket beside them.
struct LanPair {
  // base is the middle of this test's port range, and it is declared before a and b because their
  // initialisers read it. The devices are numbers 0 and 1 from there, and the probe looks for a
  // port from base + 2 up.
  LanPair()
      : base(static_cast<uint16_t>(stackNetPorts() + kStackNetPorts / 2)), a(loopbackDiscovery(base, 2, 0)),
        b(loopbackDiscovery(base, 2, 1)) {
    for (NetworkMatchmakingLAN* device : {&a, &b}) {
      // The interface list has to be in place before start(), which fills the table of own
      // addresses from it and opens no socket if the list is empty.
      device->setInterfaceList(loopbackOnly);
      device->setClock(ManualClock::read, &clock);
      device->start();
      EXPECT_TRUE(device->isOpen());
    }
    EXPECT_TRUE(probe.open(2048, 4096, 1) && probe.bindFirstFree(static_cast<uint16_t>(base + 2), 8));
  }
  // a runs before b. A query b sends in one step is therefore answered by a in the next, and b
  // reads that answer within the same step.
  void step(uint32_t ms = 16) {
    clock.now += ms;
    a.update();
    b.update();
  }
  // Datagrams waiting at the probe.
  std::vector<std::vector<uint8_t>> probed() {
    std::vector<std::vector<uint8_t>> out;
    uint8_t buffer[P::kMaxBytes];
    uint32_t ipv4 = 0;
    uint16_t port = 0;
    // A length of 0 means nothing is waiting and ends the loop. Reading empties the socket, so a
    // later call returns just what has come since.
    for (size_t got; (got = probe.receiveFrom(buffer, sizeof(buffer), ipv4, port)) > 0;) out.emplace_back(buffer, buffer + got);
    return out;
  }
  // A well-formed query whose hash and nonce the test picks. Handed to receiveDatagram() with base
  // + 2 as the sender's port, it makes the device answer to the probe.
  std::vector<uint8_t> query(uint32_t hash, uint16_t nonce) {
    std::vector<uint8_t> bytes(P::kQueryBytes);
    EXPECT_EQ(P::writeQuery(bytes.data(), P::kQueryBytes, hash, nonce), P::kQueryBytes);
    return bytes;
  }

  ManualClock clock;
  uint16_t base;
  NetworkMatchmakingLAN a, b;
  KtUdpSocket probe;
};

// The result of add() is ignored, so a list longer than twelve would lose its tail without a word.
NetworkMatchList listOf(std::initializer_list<NetworkPeerAddress> addresses) {
  NetworkMatchList list;
  for (const NetworkPeerAddress& address : addresses) (void)list.add(address);
  return list;
}
} // namespace

TEST(LanMatchPacket, AQueryIsTheTagTheHashTheKindAndTheNonceIn49Bytes) {
  // Filled with 0xee so that bits left untouched would show: the seven unused bits at the end must
  // read 0, which proves that the writer clears them.
  std::vector<uint8_t> bytes(64, 0xee);
  ASSERT_EQ(P::writeQuery(bytes.data(), static_cast<uint32_t>(bytes.size()), 0xA1B2C3D4u, 0xBEEF), 49u);
  // The 42-byte tag takes bits 0-335, the hash 336-367, the kind bit 368 and the nonce 369-384.
  // These 385 bits round up to 49 bytes.
  bytes.resize(49);
  EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 42), "BrackenmoorMorrowlatch-Kova-LANMatchSearch");
  EXPECT_EQ(bitsAt(bytes, 336, 32), 0xA1B2C3D4u);
  EXPECT_EQ(bitsAt(bytes, 368, 1), 0u);
  EXPECT_EQ(bitsAt(bytes, 369, 16), 0xBEEFu);
  EXPECT_EQ(bitsAt(bytes, 385, 7), 0u);  // the last byte's unused bits
  // With 48 bytes of room, one too few, the writer returns 0 instead of a cut packet.
  EXPECT_EQ(P::writeQuery(bytes.data(), 48, 1, 1), 0u);
}

TEST(LanMatchPacket, AReplyOfOneAddressIsCountOneAndOneSixByteEntryPortLowByteFirst) {
  std::vector<uint8_t> bytes(P::kMaxBytes);
  const NetworkMatchList list = listOf({NetworkPeerAddress::fromIpv4(192, 168, 1, 20, 0x1234)});
  const uint32_t length = P::writeReply(bytes.data(), P::kMaxBytes, 7, 0x0102, list);
  // 385 bits up to the nonce, 4 for the count and 48 for the entry make 437, which round up to 55
  // bytes.
  ASSERT_EQ(length, (385u + 4 + 48 + 7) / 8);
  bytes.resize(length);
  EXPECT_EQ(bitsAt(bytes, 368, 1), 1u);
  EXPECT_EQ(bitsAt(bytes, 369, 16), 0x0102u);
  EXPECT_EQ(bitsAt(bytes, 385, 4), 1u);
  const uint8_t entry[6] = {192, 168, 1, 20, 0x34, 0x12};
  // The entry starts at bit 389, which is bit 5 of byte 48. It straddles byte borders, so it is
  // read through bitsAt() and not compared in place.
  for (uint32_t i = 0; i < 6; ++i) EXPECT_EQ(bitsAt(bytes, 389 + 8 * i, 8), entry[i]) << i;

  NetworkBitReader reader;
  reader.init(bytes.data(), length);
  uint32_t hash = 0;
  // Starts as the opposite kind, so that kReply below can come from the packet alone.
  P::Kind kind = P::kQuery;
  uint16_t nonce = 0;
  NetworkMatchList read;
  // The three reads share one position in the reader and must run in the order of the packet. The
  // && stops at the first that fails.
  ASSERT_TRUE(P::readHeader(reader, hash, kind) && P::readNonce(reader, nonce) && P::readEntries(reader, read));
  EXPECT_EQ(hash, 7u);
  EXPECT_EQ(kind, P::kReply);
  ASSERT_EQ(read.count, 1u);
  EXPECT_TRUE(NetworkPeerAddress::equals(read.entries[0], list.entries[0]));
}

// Four bits can claim 15 entries for a list of 12: the first 12 are kept, a reply short of them
// is refused, and nothing is written past the list.
TEST(LanMatchPacket, AReplyClaimingFifteenEntriesKeepsTwelve) {
  NetworkMatchList twelve;
  for (uint8_t i = 0; i < 12; ++i) (void)twelve.add(NetworkPeerAddress::fromIpv4(10, 0, 0, i, static_cast<uint16_t>(5000 + i)));
  EXPECT_FALSE(twelve.add(NetworkPeerAddress::fromIpv4(10, 0, 0, 99, 1)));
  struct Case {
    uint32_t entriesCarried;
    bool accepted;
  };
  // The three packets are 139, 121 and 115 bytes long. With 15 or 12 entries carried the list can
  // be filled; with 11 the twelfth entry runs past the end and the read fails.
  for (const Case& c : {Case{15, true}, Case{12, true}, Case{11, false}}) {
    SCOPED_TRACE(c.entriesCarried);
    std::vector<uint8_t> bytes(P::kMaxBytes, 0);
    const uint32_t length = P::writeReply(bytes.data(), P::kMaxBytes, 7, 1, twelve);
    // The count begins at bit 1 of byte 48, so four set bits there are 0x1e. OR-ing them over the
    // 12 already written gives 15.
    bytes[385 / 8] |= 0x1e;  // count 15 over bits 385-388
    const uint32_t carried = (389 + 48 * c.entriesCarried + 7) / 8;
    ASSERT_GE(carried + 12, length);
    NetworkBitReader reader;
    reader.init(bytes.data(), carried);
    uint32_t hash = 0;
    P::Kind kind = P::kQuery;
    uint16_t nonce = 0;
    NetworkMatchList read;
    ASSERT_TRUE(P::readHeader(reader, hash, kind) && P::readNonce(reader, nonce));
    EXPECT_EQ(P::readEntries(reader, read), c.accepted);
    if (c.accepted) {
      ASSERT_EQ(read.count, 12u);
      EXPECT_TRUE(NetworkPeerAddress::equals(read.entries[11], twelve.entries[11]));
    }
  }
}

TEST(LanMatchPacket, MalformedDatagramsAreSkipped) {
  LanPair net;
  net.a.startAdvertising();
  const std::vector<uint8_t> good = net.query(net.a.socket().developerIdHash, 5);
  std::vector<uint8_t> badTag = good;
  // Changes one bit of the tag, turning its 'c' into 'C', while the length and the rest stay
  // valid.
  badTag[3] ^= 0x20;
  // In order: nothing at all, a tag cut at 20 bytes, a wrong tag, a tag with no hash behind it,
  // and a whole query with another developer's hash. Each must add one to skipped().
  const std::vector<std::vector<uint8_t>> cases = {
      {}, {good.begin(), good.begin() + 20}, badTag, {good.begin(), good.begin() + 42}, net.query(12345, 5)};
  for (const auto& bytes : cases) net.a.receiveDatagram(bytes.data(), static_cast<uint32_t>(bytes.size()), loopback(), static_cast<uint16_t>(net.base + 2));
  EXPECT_EQ(net.a.skipped(), cases.size());
  EXPECT_TRUE(net.probed().empty());
  // A query cut before its nonce reads its header but is not answered either.
  net.a.receiveDatagram(good.data(), 46, loopback(), static_cast<uint16_t>(net.base + 2));
  EXPECT_TRUE(net.probed().empty());
  net.a.receiveDatagram(good.data(), 49, loopback(), static_cast<uint16_t>(net.base + 2));
  // The same query in full length is answered once, so the silence before came from the bad
  // datagrams and not from a device unable to answer.
  EXPECT_EQ(net.probed().size(), 1u);
}

TEST(LanMatchmaking, ASearcherHearsTheAdvertisedAddressesAndADeviceIgnoresItsOwnQuery) {
  LanPair net;
  const NetworkMatchList advertised = listOf({NetworkPeerAddress::fromIpv4(127, 0, 0, 1, 7777)});
  net.a.setMatch(advertised);
  // setMatch() with a list is enough to start advertising; startAdvertising() is not called here.
  EXPECT_TRUE(net.a.isAdvertising());
  net.a.startSearching();  // a hears its own queries: it answers none of them
  net.b.startSearching();
  net.step();
  // The first step sends the queries. In the second a answers and b hears the answer, so foundAt
  // equals the clock as it stands after this step.
  net.step();
  EXPECT_EQ(net.a.repliesHeard(), 0u);
  EXPECT_EQ(net.a.matchesFound(), 0u);
  ASSERT_EQ(net.b.matchesFound(), 1u);
  EXPECT_EQ(net.b.lastMatch().list.count, 1u);
  EXPECT_TRUE(NetworkPeerAddress::equals(net.b.lastMatch().list.entries[0], advertised.entries[0]));
  EXPECT_EQ(net.b.lastMatch().foundAt, net.clock.now);
  std::vector<std::string> lines;
  net.b.setDebugPrinter([](void* out, const char* line) { static_cast<std::vector<std::string>*>(out)->push_back(line); }, &lines);
  net.b.setDebugPageVisible(true);
  net.step(16);
  // Hidden again before the later steps, which would otherwise print more lines into the vector.
  net.b.setDebugPageVisible(false);
  EXPECT_EQ(lines, (std::vector<std::string>{"Searching: Active", "Advertising: Inactive", "Found peers:",
                                             "0:                       127.0.0.1:7777", "Time Found: 0 sec"}));
  // The next query goes 500 ms after the last.
  net.step(484);
  // b sent its first query 516 ms ago and its second in this step, but a had already updated by
  // then. The answer comes in the next step, so the count is still 1.
  EXPECT_EQ(net.b.matchesFound(), 1u);
  net.step(16);
  net.step(16);
  EXPECT_EQ(net.b.matchesFound(), 2u);
}

TEST(LanMatchmaking, AQueryWithTheListenersOwnNonceGetsNoAnswerAndANewNonce) {
  LanPair net;
  net.a.setMatch(listOf({NetworkPeerAddress::fromIpv4(127, 0, 0, 1, 7777)}));
  // Copied now, because the query below makes the device draw another nonce.
  const uint16_t own = net.a.socket().nonce;
  const std::vector<uint8_t> clash = net.query(net.a.socket().developerIdHash, own);
  net.a.receiveDatagram(clash.data(), P::kQueryBytes, loopback(), static_cast<uint16_t>(net.base + 2));
  EXPECT_TRUE(net.probed().empty());
  // A device knows its own queries by their nonce, so another device with the same number would be
  // taken for an echo. The fresh nonce lets that device be answered next time.
  EXPECT_NE(net.a.socket().nonce, own);
  // A device that does not advertise answers nothing at all.
  net.b.receiveDatagram(clash.data(), P::kQueryBytes, loopback(), static_cast<uint16_t>(net.base + 2));
  EXPECT_TRUE(net.probed().empty());
}

TEST(LanMatchmaking, RepliesArrivingAfterTheSearchStoppedAreDropped) {
  LanPair net;
  net.a.setMatch(listOf({NetworkPeerAddress::fromIpv4(127, 0, 0, 1, 7777)}));
  net.b.startSearching();
  // The updates are called by hand because step() runs a first, and here b's query has to be out
  // before a looks for it.
  net.clock.now += 16;
  net.b.update();  // b's query goes out
  net.a.update();  // a answers
  net.b.stopSearching();
  net.b.update();  // the reply is read, and dropped
  // The reply is still counted as heard, which shows that it arrived and was dropped because the
  // search had ended, not lost on the way.
  EXPECT_EQ(net.b.repliesHeard(), 1u);
  EXPECT_EQ(net.b.matchesFound(), 0u);
}

// The own-address table holds 32: a host with 40 addresses keeps the first 32 and nothing more.
TEST(LanMatchmaking, AHostWithFortyAddressesKeepsThirtyTwo) {
  NetworkMatchmakingLAN device(loopbackDiscovery(static_cast<uint16_t>(stackNetPorts() + kStackNetPorts / 2), 1, 0));
  device.setInterfaceList(fortyAddresses);
  device.start();
  ASSERT_TRUE(device.isOpen());
  EXPECT_EQ(device.socket().ownAddressCount, NetworkLANDiscoverySocket::kMaxOwnAddresses);
  const uint8_t last[4] = {10, 1, 0, 32};
  EXPECT_EQ(std::memcmp(&device.socket().ownAddresses[31], last, 4), 0);
  // Stopped before the next device is given the same port settings, so that its closed socket can
  // be put down to the empty list and not to a port in use.
  device.stop();
  // No IPv4 address: no socket, so it neither queries nor answers.
  NetworkMatchmakingLAN none(loopbackDiscovery(static_cast<uint16_t>(stackNetPorts() + kStackNetPorts / 2), 1, 0));
  // The comma expression sets total to 0 and then returns 0: a host with no address at all.
  none.setInterfaceList([](KtPlatform::InterfaceAddress*, size_t, size_t* total) -> size_t { return *total = 0, 0; });
  none.start();
  EXPECT_FALSE(none.isOpen());
}

TEST(LanMatchmaking, TheDiscoveryPortAndTargetsComeFromTheConfiguration) {
  const NetworkLANDiscoverySocket::Settings defaults = NetworkLANDiscoverySocket::settingsFrom(nullptr);
  EXPECT_EQ(defaults.port, 3000);
  ASSERT_EQ(defaults.targetCount, 1u);
  EXPECT_EQ(defaults.targets[0].ipv4, 0xffffffffu);
  EXPECT_EQ(defaults.targets[0].port, 3000);

  KtConfigStore store;
  ASSERT_EQ(store.create(&KtMemorySystem::getDefault()), 0);
  ASSERT_EQ(store.setValue("Network.DiscoveryPort", "4100"), 0);
  ASSERT_EQ(store.setValue("Network.DiscoveryTargets", "127.0.0.1:4100, 127.0.0.1:4101,nonsense 10.0.0.9 1.2.3.4:0"), 0);
  const NetworkLANDiscoverySocket::Settings set = NetworkLANDiscoverySocket::settingsFrom(&store);
  EXPECT_EQ(set.port, 4100);
  ASSERT_EQ(set.targetCount, 3u);
  EXPECT_EQ(set.targets[0].ipv4, loopback());
  EXPECT_EQ(set.targets[1].port, 4101);
  EXPECT_EQ(set.targets[2].port, 4100);  // no port: the discovery port
  ASSERT_EQ(store.setValue("Network.DiscoveryTargets", "nothing usable"), 0);
  // A list with nothing usable falls back to the broadcast target instead of leaving the device
  // with nowhere to send.
  EXPECT_EQ(NetworkLANDiscoverySocket::settingsFrom(&store).targets[0].ipv4, 0xffffffffu);
}

namespace {
// A peer-session device whose connected peers the test sets.
struct ConnectedPeers : NetworkIOSGKSessionImplementation {
  // The base class gets no session; the two overrides below supply the peers from ids instead.
  ConnectedPeers() : NetworkIOSGKSessionImplementation(nullptr, "kova", nullptr) {}
  uint32_t getConnectedPeerCount() override { return static_cast<uint32_t>(ids.size()); }
  void getConnectedPeerId(uint32_t n, char* out) override {
    // An index past the end gives an empty string. strncpy adds no NUL when the source fills the
    // space, so the last byte is set by hand; out must hold kIdBytes.
    std::strncpy(out, n < ids.size() ? ids[n].c_str() : "", kIdBytes - 1);
    out[kIdBytes - 1] = 0;
  }
  std::vector<std::string> ids;
};
} // namespace

TEST(GameKitMatchmaking, ConnectedPeersArePostedWhileSearchingTwelveAtMost) {
  ConnectedPeers device;
  NetworkMatchmakingGameKit matchmaking(&device);
  matchmaking.startSearching();
  matchmaking.update();
  // Searching with no peer connected posts nothing, not even an empty list.
  EXPECT_EQ(matchmaking.matchesFound(), 0u);
  for (int i = 0; i < 15; ++i) device.ids.push_back(std::to_string(100 + i));
  // Fourteen of the ids 100 to 114 are left. The list takes 100 and then 102 to 112, which makes
  // twelve, and 113 and 114 find no room.
  device.ids[1].clear();  // an empty id is passed over
  matchmaking.update();
  ASSERT_EQ(matchmaking.matchesFound(), 1u);
  const NetworkMatchList& list = matchmaking.lastMatch().list;
  ASSERT_EQ(list.count, 12u);
  EXPECT_EQ(list.entries[0].kind, kNetworkPeerSession);
  EXPECT_STREQ(list.entries[0].peerId, "100");
  EXPECT_STREQ(list.entries[1].peerId, "102");
  EXPECT_STREQ(list.entries[11].peerId, "112");
  matchmaking.update();
  EXPECT_EQ(matchmaking.matchesFound(), 2u);  // every frame while both hold
  matchmaking.stopSearching();
  matchmaking.update();
  EXPECT_EQ(matchmaking.matchesFound(), 2u);
}

// Started together, the three elect themselves, hear each other's hosts through discovery and
// end in one session under the lowest address.
TEST(LanMatchmaking, ThreeStacksFindEachOtherAndOpenOneSession) {
  StackNet net(3);
  for (uint32_t i = 0; i < 3; ++i) ASSERT_TRUE(net[i].startNetworking(network::NetworkStackSystem::kModeLan));
  // Stops as soon as the three share one session; the 2000 steps are just the limit after which
  // the test fails.
  for (int k = 0; k < 2000 && !net.oneSession(3); ++k) net.step();
  ASSERT_TRUE(net.oneSession(3));
  uint32_t hosts = 0;
  for (uint32_t i = 0; i < 3; ++i) hosts += net[i].session().role() == kNetworkSessionHost ? 1 : 0;
  EXPECT_EQ(hosts, 1u);
  // A complete session goes on searching; it is the lock below that ends it.
  for (uint32_t i = 0; i < 3; ++i) EXPECT_TRUE(net[i].matchmaking().isSearching());
  // Locking the session stops searching and advertising.
  for (uint32_t i = 0; i < 3; ++i) net[i].session().lock();
  net.run(1000);
  for (uint32_t i = 0; i < 3; ++i) {
    EXPECT_FALSE(net[i].matchmaking().isSearching());
    EXPECT_FALSE(net[i].matchmaking().isAdvertising());
  }
}
