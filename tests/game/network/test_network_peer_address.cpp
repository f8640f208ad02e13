// Peer addresses: equality, the host election's order, the text and the wire record.
#include "base/io/kt_bit_reader.h"
#include "base/io/kt_bit_stream.h"
#include "base/io/kt_bit_writer.h"
#include "network/network_message_serialiser.h"
#include "network/network_peer_address.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {
using Address = NetworkPeerAddress;

// Builds an address of the session kind. The ipv4 and port are written after fromPeerId, so a test
// can fill the fields that belong to the other kind and check that they are ignored.
Address session(const char* id, uint32_t ipv4 = 0, uint16_t port = 0) {
  Address a = Address::fromPeerId(id);
  a.ipv4 = ipv4;
  a.port = port;
  return a;
}

// The buffer is filled with 'x' first, so toText has to write its own terminator: the returned
// string runs up to the first zero byte, and a missing one would show as trailing x's. The size
// must not pass the 64 bytes of the buffer; a smaller one tests the cut.
std::string text(const Address& a, size_t size = 64) {
  char buffer[64];
  std::memset(buffer, 'x', sizeof(buffer));
  Address::toText(a, buffer, size);
  return buffer;
}

// The two addresses start as different kinds, and kinds never compare equal, so clear has to reset
// the kind as well as the values. The printed form shows that the cleared kind is ipv4.
TEST(NetworkPeerAddress, ClearedAddressIsUnsetEqualToOtherClearedOnesAndPrintsZero) {
  Address a = Address::fromIpv4(10, 0, 0, 2, 5000);
  Address b = session("77");
  Address::clear(a);
  Address::clear(b);
  EXPECT_FALSE(Address::isSet(a));
  EXPECT_TRUE(Address::equals(a, b));
  EXPECT_TRUE(Address::equals(a, Address{}));
  EXPECT_EQ(text(a), "0.0.0.0:0");
}

// Equality looks only at the fields of the address's kind: the peer id for a session, ipv4 and
// port otherwise. Each row runs in both directions, so the result may not depend on which side
// comes first.
TEST(NetworkPeerAddress, EqualityTable) {
  Address ip = Address::fromIpv4(192, 168, 1, 20, 3000);
  // the same bytes in every field, only the kind differs
  Address ipAsSession = ip;
  ipAsSession.kind = kNetworkPeerSession;
  const struct {
    const char* name;
    Address a, b;
    bool equal;
  } cases[] = {
      {"session ids equal, other fields differ", session("12", 1, 2), session("12", 3, 4), true},
      {"session ids differ", session("12"), session("13"), false},
      {"session ids case-sensitive", session("ab"), session("AB"), false},
      {"ipv4 and port equal, peer ids differ", [] { Address a = Address::fromIpv4(1, 2, 3, 4, 5); std::strcpy(a.peerId, "9"); return a; }(),
       Address::fromIpv4(1, 2, 3, 4, 5), true},
      {"same ipv4, other port", Address::fromIpv4(10, 0, 0, 2, 5000), Address::fromIpv4(10, 0, 0, 2, 5001), false},
      {"kinds never equal", ip, ipAsSession, false},
      {"kinds never equal, cleared", Address{}, session(""), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Address::equals(c.a, c.b), c.equal);
    EXPECT_EQ(Address::equals(c.b, c.a), c.equal);
    // compare is an equality test: 0 or 1, nothing else
    EXPECT_EQ(Address::compare(c.a, c.b), c.equal ? 0 : 1);
    EXPECT_EQ(Address::compare(c.b, c.a), c.equal ? 0 : 1);
  }
}

TEST(NetworkPeerAddress, IsSetByKind) {
  EXPECT_TRUE(Address::isSet(Address::fromIpv4(0, 0, 0, 0, 1)));
  EXPECT_FALSE(Address::isSet(Address::fromIpv4(10, 0, 0, 1, 0)));
  EXPECT_TRUE(Address::isSet(session("1")));
  EXPECT_FALSE(Address::isSet(session("", 7, 7)));
}

TEST(NetworkPeerAddress, ElectionOrderTable) {
  const struct {
    const char* name;
    Address a, b;
    bool less;  // a before b
  } cases[] = {
      {"session before ipv4", session("99"), Address::fromIpv4(0, 0, 0, 0, 1), true},
      {"ipv4 after session", Address::fromIpv4(0, 0, 0, 0, 1), session("99"), false},
      {"session ids byte-wise", session("12"), session("9"), true},
      {"session ids byte-wise, reversed", session("9"), session("12"), false},
      {"port breaks a tie", Address::fromIpv4(10, 0, 0, 2, 5000), Address::fromIpv4(10, 0, 0, 2, 5001), true},
      {"port breaks a tie, reversed", Address::fromIpv4(10, 0, 0, 2, 5001), Address::fromIpv4(10, 0, 0, 2, 5000), false},
      {"last octet most significant", Address::fromIpv4(10, 0, 1, 1), Address::fromIpv4(10, 0, 0, 2), true},
      {"last octet most significant, reversed", Address::fromIpv4(10, 0, 0, 2), Address::fromIpv4(10, 0, 1, 1), false},
      {"first octet least significant", Address::fromIpv4(200, 0, 0, 1), Address::fromIpv4(1, 0, 0, 2), true},
      {"address before port", Address::fromIpv4(10, 0, 0, 1, 9000), Address::fromIpv4(10, 0, 0, 2, 1), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Address::isLess(c.a, c.b), c.less);
  }
  // equal addresses: false both ways
  for (const Address& a : {session("12", 1, 1), Address::fromIpv4(10, 0, 0, 2, 5000), Address{}}) {
    Address b = a;
    // Only the session copy is changed, from 1 to 99, since a session's ipv4 must not affect the
    // order. For the ipv4 kind the same change would break the tie.
    b.ipv4 = a.kind == kNetworkPeerSession ? 99 : b.ipv4;
    EXPECT_FALSE(Address::isLess(a, b));
    EXPECT_FALSE(Address::isLess(b, a));
  }
}

TEST(NetworkPeerAddress, KeysFollowEquality) {
  // what equals ignores (the other kind's fields) leaves the key as it is
  Address withIpv4 = session("12", 1, 1);
  withIpv4.ipv4 = 99;
  const struct {
    const char* name;
    Address a, b;
    bool same;
  } cases[] = {
      {"the same session id", session("12", 1, 1), withIpv4, true},
      {"another session id", session("12"), session("13"), false},
      {"the same ipv4 and port", Address::fromIpv4(10, 0, 0, 2, 5000), Address::fromIpv4(10, 0, 0, 2, 5000), true},
      {"another port", Address::fromIpv4(10, 0, 0, 2, 5000), Address::fromIpv4(10, 0, 0, 2, 5001), false},
      {"another octet", Address::fromIpv4(10, 0, 0, 2, 5000), Address::fromIpv4(10, 0, 1, 2, 5000), false},
      {"another kind", session("0"), Address::fromIpv4(0, 0, 0, 0, 0), false},
  };
  // Equal addresses must share a key. The unequal rows show that the id, port, octet and kind each
  // reach the key, but only for these pairs; they do not prove that keys are unique.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Address::key(c.a) == Address::key(c.b), c.same);
    EXPECT_NE(Address::key(c.a), 0u);
  }
}

// A session prints as display name, space, then the id in parentheses, hence the leading space
// when the name is empty. With size 8 there is room for seven characters and the terminator, which
// gives "192.168".
TEST(NetworkPeerAddress, TextForms) {
  EXPECT_EQ(text(Address::fromIpv4(192, 168, 1, 20, 3000)), "192.168.1.20:3000");
  EXPECT_EQ(text(Address::fromIpv4(255, 255, 255, 255, 65535)), "255.255.255.255:65535");
  // no session device yet: the display name is empty
  EXPECT_EQ(text(session("1234567")), " (1234567)");
  // cut to size - 1 and terminated
  EXPECT_EQ(text(Address::fromIpv4(192, 168, 1, 20, 3000), 8), "192.168");
}

TEST(NetworkPeerAddress, PeerIdIsBoundedTo31Characters) {
  const std::string longId(40, '7');
  const Address a = Address::fromPeerId(longId.c_str());
  EXPECT_EQ(std::string(a.peerId), std::string(31, '7'));
}

// The wire record: 1 + 8 per id character + 8 + 32 + 16 bits, whatever the kind.
TEST(NetworkPeerAddress, WireRecordRoundTripsWithItsSize) {
  const NetworkMessageSerialiser serialiser;
  const Address cases[] = {session("1234567", 0x01020304, 77), Address::fromIpv4(192, 168, 1, 20, 3000), Address{},
                           Address::fromPeerId(std::string(31, '9').c_str())};
  for (const Address& a : cases) {
    uint8_t buffer[64];
    KtBitStream out;
    KtBitWriter::init(out, buffer, sizeof(buffer), false);
    ASSERT_TRUE(serialiser.write(Address::kSchema, &a, &out));
    const uint32_t idChars = static_cast<uint32_t>(std::strlen(a.peerId));
    // The write position stands one bit beyond the record's own bits, so 1 is taken off. "1234567"
    // gives 1 + 56 + 8 + 32 + 16 = 113 bits, an empty id 57, and the 31-character id 305, which
    // fits the 64-byte buffer.
    EXPECT_EQ(out.writePosition - 1, 1 + 8 * idChars + 8 + 32 + 16);
    KtBitStream in;
    // The reader takes its length in bits, so the write position is passed as it is.
    KtBitReader::init(in, buffer, out.writePosition);
    // The target starts with other values in its fields, so a field that read leaves untouched
    // shows up below. An empty id has to replace "stale" too.
    Address back = session("stale", 5, 5);
    ASSERT_TRUE(serialiser.read(Address::kSchema, &back, &in));
    EXPECT_EQ(back.kind, a.kind);
    EXPECT_STREQ(back.peerId, a.peerId);
    EXPECT_EQ(back.ipv4, a.ipv4);
    EXPECT_EQ(back.port, a.port);
    // Reading must use up exactly what was written, or whatever follows the record in a longer
    // message would be read from the wrong bit.
    EXPECT_EQ(in.readPosition, out.writePosition);
  }
}
} // namespace
