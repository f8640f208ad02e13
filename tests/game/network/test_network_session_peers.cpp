// The session's peer table: network ids, display names, and what leaving does to both lists.
#include "network/network_session_peers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {
// snprintf cuts an over-long name to the field and ends it with a zero. The table test shows
// sixteen letters coming back whole, so the field must hold at least seventeen bytes.
NetworkSessionPeerInfo sessionInfo(const char* name) {
  NetworkSessionPeerInfo info;
  std::snprintf(info.name, sizeof(info.name), "%s", name);
  return info;
}
// Peers differ only in the last address byte. The port is the same for all, so that byte alone
// decides which peer is meant.
NetworkPeerAddress sessionAddress(uint8_t last) { return NetworkPeerAddress::fromIpv4(10, 0, 0, last, 5000); }

std::vector<std::string> displayNames(const NetworkSessionPeerTable& table) {
  std::vector<std::string> out;
  for (uint32_t i = 0; i < table.count; ++i) out.emplace_back(table.peers[i].info.name);
  return out;
}
} // namespace

TEST(NetworkSessionPeers, DisplayNameTable) {
  // Names that match without regard to case are numbered in table order, and a name that occurs
  // once gets no suffix. In the fourth case fifteen letters plus the four characters of " (1)"
  // would make 19, so the name is cut to twelve letters and the result is 16 long.
  const struct {
    std::vector<const char*> sent;
    std::vector<std::string> shown;
  } cases[] = {
      {{"Sam", "sam", "Ann"}, {"Sam (1)", "sam (2)", "Ann"}},
      {{"Ann", "Bob"}, {"Ann", "Bob"}},
      {{"x", "Ann", "X", "x"}, {"x (1)", "Ann", "X (2)", "x (3)"}},
      // The name gives up characters so the suffix stays whole.
      {{"ABCDEFGHIJKLMNO", "abcdefghijklmno"}, {"ABCDEFGHIJKL (1)", "abcdefghijkl (2)"}},
      {{"ABCDEFGHIJKLMNOP"}, {"ABCDEFGHIJKLMNOP"}},
  };
  for (const auto& c : cases) {
    NetworkSessionPeerTable table;
    for (size_t i = 0; i < c.sent.size(); ++i)
      EXPECT_TRUE(table.addPeer(sessionAddress(uint8_t(i + 1)), i == 0, i == 0, sessionInfo(c.sent[i]), sessionAddress(1)));
    // Compared only once all peers are in, because a later arrival changes earlier names: "Sam"
    // turns into "Sam (1)" when "sam" joins.
    EXPECT_EQ(displayNames(table), c.shown) << c.sent[0];
  }
}

TEST(NetworkSessionPeers, LeavingRenumbersAndRenames) {
  NetworkSessionPeerTable table;
  for (uint8_t i = 1; i <= 3; ++i) table.addPeer(sessionAddress(i), i == 1, i == 1, sessionInfo(i == 2 ? "Ann" : "ann"), sessionAddress(1));
  EXPECT_EQ(displayNames(table), (std::vector<std::string>{"ann (1)", "Ann (2)", "ann (3)"}));
  EXPECT_TRUE(table.peers[0].isLocal);
  EXPECT_FALSE(table.peers[1].isLocal);
  // Cleared after the adds, so that the check below sees a flag set by the removal and not one
  // left from filling the table.
  table.changed = false;
  EXPECT_TRUE(table.removePeer(sessionAddress(1)));
  EXPECT_FALSE(table.removePeer(sessionAddress(1)));
  EXPECT_TRUE(table.changed);
  // The suffixes are rebuilt from the names as sent: "Ann (2)" becomes "Ann (1)", not "Ann (2)
  // (1)".
  EXPECT_EQ(displayNames(table), (std::vector<std::string>{"Ann (1)", "ann (2)"}));
  EXPECT_EQ(table.peers[0].index, 0u);
  EXPECT_EQ(table.peers[1].index, 1u);
  EXPECT_EQ(table.peers[1].networkId, 2u);  // ids stay with their peers

  NetworkSessionLockedList locked;
  locked.count = table.count;
  for (uint32_t i = 0; i < table.count; ++i) locked.peers[i] = table.peers[i];
  EXPECT_TRUE(locked.remove(sessionAddress(2)));
  ASSERT_EQ(locked.count, 1u);
  // The index closes up from 1 to 0 here as in the live table; only the renaming is left out.
  EXPECT_EQ(locked.peers[0].index, 0u);
  EXPECT_EQ(std::string(locked.peers[0].info.name), "ann (2)");  // the frozen list keeps its names
}

TEST(NetworkSessionPeers, ListedTwiceOrFifthIsRefused) {
  NetworkSessionPeerTable table;
  for (uint8_t i = 1; i <= 4; ++i) EXPECT_TRUE(table.addPeer(sessionAddress(i), false, false, sessionInfo("p"), sessionAddress(9)));
  EXPECT_FALSE(table.addPeer(sessionAddress(5), false, false, sessionInfo("p"), sessionAddress(9)));
  EXPECT_FALSE(table.addPeer(sessionAddress(2), false, false, sessionInfo("p"), sessionAddress(9)));
  EXPECT_EQ(table.count, 4u);
  // Refused peers use up no id: the four accepted ones took 0 to 3, so the next is still 4.
  EXPECT_EQ(table.nextNetworkId, 4u);
}

TEST(NetworkSessionPeers, NetworkIdsWrapAndAdoptedIdsAreSkipped) {
  NetworkSessionPeerTable table;
  table.nextNetworkId = 65534;
  table.addPeer(sessionAddress(1), true, true, sessionInfo("a"), sessionAddress(1));
  table.addPeer(sessionAddress(2), false, false, sessionInfo("b"), sessionAddress(1));
  EXPECT_EQ(table.peers[0].networkId, 65534u);
  // After 65534 the counter goes back to 0, so 65535 is not handed out.
  EXPECT_EQ(table.peers[1].networkId, 0u);
  EXPECT_EQ(table.nextNetworkId, 1u);

  // A client adopting the host's table with ids 0 and 1 while its own next id is 0.
  const struct {
    std::vector<uint32_t> listed;
    uint32_t next, expected;
  } cases[] = {{{0, 1}, 0, 2}, {{1, 0}, 0, 2}, {{5, 7}, 0, 0}, {{65534, 0}, 65534, 1}, {{2, 3}, 3, 4}};
  // The next id moves on until no listed peer has it, whatever the list order. With {65534, 0} and
  // next 65534 it wraps to 0, finds that taken too and stops at 1; with {5, 7} the 0 is free and
  // stays.
  for (const auto& c : cases) {
    NetworkSessionPeerTable adopted;
    adopted.count = uint32_t(c.listed.size());
    for (size_t i = 0; i < c.listed.size(); ++i) adopted.peers[i].networkId = c.listed[i];
    adopted.nextNetworkId = c.next;
    adopted.skipListedIds();
    EXPECT_EQ(adopted.nextNetworkId, c.expected) << c.listed[0] << "," << c.listed[1];
  }
}

TEST(NetworkSessionPeers, InfoEqualityTable) {
  NetworkSessionPeerInfo base = sessionInfo("Sam");
  EXPECT_TRUE(NetworkSessionPeerInfo::equals(base, base));
  NetworkSessionPeerInfo other = base;
  other.driver = 3;
  EXPECT_FALSE(NetworkSessionPeerInfo::equals(base, other));
  // Start again from the base, so that each comparison differs in one field only.
  other = base;
  std::snprintf(other.pictureUrl, sizeof(other.pictureUrl), "http://x");
  EXPECT_FALSE(NetworkSessionPeerInfo::equals(base, other));
  other = base;
  // Equality does respect case, unlike the numbering of display names.
  other.name[0] = 's';
  EXPECT_FALSE(NetworkSessionPeerInfo::equals(base, other));
}
