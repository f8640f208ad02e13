// A small grammar of session messages 113-120 from four fake senders (one of them this device's
// own address), with clock steps, locks and lost peers between them, and the clock's and the
// lobby's messages 121-125 and the race set-up's 126-138 with their updates: whatever arrives, the
// session neither crashes nor lists more than four peers or neighbours, a host lists itself, the
// lobby never shows more than four rows and the race set-up never more than twelve entrants.
#include "framework/network/network_messaging.h"
#include "network/network_lobby.h"
#include "network/network_message_wire.h"
#include "network/network_race_setup.h"
#include "network/network_race_setup_messages.h"
#include "network/network_session.h"
#include "network/network_session_clock.h"
#include "network/network_session_link.h"
#include "network/network_session_messages.h"
#include "network/network_transport.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {
namespace M = NetworkSessionMessages;

// Turns the input into a run of records, each of which may move the clock, lock or unlock the
// session, drop a peer and then deliver one message or one step to the session, clock, lobby or
// race set-up. Those four are built anew for each input, over a transport, router and wire that
// stay for the whole process. The builders draw their bytes through FuzzBytes and return either an
// encoded message or raw bytes. The limits are checked after each record, and a broken one traps.
const NetworkPeerAddress g_fuzzLocal = NetworkPeerAddress::fromIpv4(10, 0, 0, 5, 5000);

// Sends go nowhere; the local address is fixed.
class FuzzSessionTransport : public NetworkTransport {
public:
  FuzzSessionTransport() : NetworkTransport(nullptr, nullptr) {}
  void send(const void*, uint32_t, const NetworkPeerAddress&, uint32_t, uint32_t) override {}
  void getLocalAddress(NetworkPeerAddress& out) override { out = g_fuzzLocal; }
};

// The time that the session, the lobby and the race set-up all read. Within an input it moves only
// by a record's clock step, so the same bytes replay the same run.
uint32_t g_fuzzNow = 0;
uint32_t fuzzSessionClock(void*) { return g_fuzzNow; }

struct FuzzBytes {
  const uint8_t* data;
  size_t size, at = 0;
  // Past the end it gives 0 instead of failing, so a record cut short is completed with zeros; at
  // stops at size, which ends the loop over the records.
  uint8_t next() { return at < size ? data[at++] : 0; }
};

void fuzzInfo(FuzzBytes& in, NetworkSessionPeerInfo& info) {
  const uint8_t n = in.next() % 17;
  for (uint8_t i = 0; i < n; ++i) info.name[i] = static_cast<char>('A' + in.next() % 3);
  info.driver = in.next();
}

// A well-formed message of the id from the bytes, or the raw bytes themselves.
std::vector<uint8_t> fuzzMessage(uint32_t id, FuzzBytes& in, const NetworkPeerAddress* senders) {
  // The top bit asks for raw bytes, with the low six bits as their number: 0x85 gives five, and 63
  // is the most. Otherwise shape is below 128 and serves again as the source of a count.
  const uint8_t shape = in.next();
  if (shape & 0x80) {
    std::vector<uint8_t> raw(shape & 0x3f);
    for (auto& b : raw) b = in.next();
    return raw;
  }
  if (id == M::kNeighbourList) {
    M::NeighbourList m;
    m.addresses.count = static_cast<uint16_t>(shape % 5);
    for (uint32_t i = 0; i < m.addresses.count; ++i) m.storage[i] = senders[in.next() % 4];
    return M::toBytes(&m, M::schemaOf(id));
  }
  if (id == M::kJoinRequest || id == M::kPeerInfoUpdate) {
    M::Info m{id, {}};
    fuzzInfo(in, m.info);
    return M::toBytes(&m, M::schemaOf(id));
  }
  if (id == M::kDescription) {
    M::Description m;
    // Both counts and both host indices run from 0 to 5, so they can claim more than the four
    // peers a session may list.
    m.peerCount = shape % 6;
    m.lockedCount = in.next() % 6;
    // All entries are filled whatever the counts say, so the number of bytes used here does not
    // depend on them.
    for (uint32_t i = 0; i < M::kMaxAddresses; ++i) {
      for (M::WirePeer* p : {&m.peers[i], &m.lockedPeers[i]}) {
        p->address = senders[in.next() % 4];
        p->networkId = in.next() % 4;
        fuzzInfo(in, p->info);
      }
    }
    m.sessionHostIndex = in.next() % 6, m.gameHostIndex = in.next() % 6;
    m.locked = in.next() & 1;
    return M::toBytes(&m, M::schemaOf(id));
  }
  M::Bare m{id};
  return M::toBytes(&m, M::schemaOf(id));
}

// A well-formed clock or lobby message of the id (121-125), or raw bytes.
std::vector<uint8_t> fuzzMatchMessage(uint32_t id, FuzzBytes& in) {
  const uint8_t shape = in.next();
  if (shape & 0x80) {
    std::vector<uint8_t> raw(shape & 0x3f);
    for (auto& b : raw) b = in.next();
    return raw;
  }
  if (id <= NetworkSessionClock::kTimeReply) {
    // Braces fix the order of the two reads. Bytes 2 and 2 give the times 1994 and 131074.
    NetworkSessionClock::TimeMessage m{id, in.next() * 997u, in.next() * 65537u};
    return NetworkSessionClock::toBytes(m);
  }
  if (id == NetworkLobby::kState) {
    NetworkLobby::StateMessage m;
    m.rows.count = static_cast<uint16_t>(shape % (NetworkLobby::kMaxEntries + 1));
    for (uint32_t i = 0; i < m.rows.count; ++i) m.storage[i] = {in.next() % 5u, static_cast<uint8_t>(in.next() & 1), in.next() / 255.0f};
    return NetFieldSchema::toBytes(&m, NetworkLobby::schemaOf(id));
  }
  if (id == NetworkLobby::kReadiness) {
    NetworkLobby::ReadinessMessage m;
    m.networkId = in.next() % 5;
    m.readiness = in.next() / 255.0f;
    return NetFieldSchema::toBytes(&m, NetworkLobby::schemaOf(id));
  }
  NetworkLobby::AllReadyMessage m;
  return NetFieldSchema::toBytes(&m, NetworkLobby::schemaOf(id));
}

// A well-formed race set-up message of the id (126-138), or raw bytes.
std::vector<uint8_t> fuzzSetupMessage(uint32_t id, FuzzBytes& in) {
  namespace rs = network_race_setup;
  const uint8_t shape = in.next();
  if (shape & 0x80) {
    std::vector<uint8_t> raw(shape & 0x3f);
    for (auto& b : raw) b = in.next();
    return raw;
  }
  // Ranges from 0 to 12, where 12 is one past the last of twelve entrants. The byte is taken
  // before the switch, so messages that carry no slot use it up too.
  const uint32_t slot = in.next() % 13;
  switch (id) {
  case NetworkRaceSetup::kDriver: {
    rs::Driver m;
    m.slot = slot, m.driver = in.next();
    return NetFieldSchema::toBytes(&m, rs::schemaOf(id));
  }
  case NetworkRaceSetup::kPerks: {
    rs::Perks m;
    m.slot = slot, m.perks[0] = in.next(), m.perks[2] = in.next();
    return NetFieldSchema::toBytes(&m, rs::schemaOf(id));
  }
  case NetworkRaceSetup::kVote: {
    rs::Vote m;
    m.slot = slot, m.vote = in.next() % 4;
    return NetFieldSchema::toBytes(&m, rs::schemaOf(id));
  }
  case NetworkRaceSetup::kTrackFlags:
  case NetworkRaceSetup::kRaceModeFlags: {
    rs::Flags m;
    // At most 96 track flags or 16 race mode flags are claimed, but only the first 16 are drawn
    // from the input; later ones keep their initial value.
    m.id = id, m.slot = slot, m.count = in.next() % (id == NetworkRaceSetup::kTrackFlags ? 97 : 17);
    for (uint32_t i = 0; i < m.count && i < 16; ++i) m.flags[i] = in.next() & 1;
    return NetFieldSchema::toBytes(&m, rs::schemaOf(id));
  }
  case NetworkRaceSetup::kEntrants: {
    // Static, so rows past this message's count keep what earlier messages left there; rows within
    // it get the five fields below rewritten.
    static rs::Entrants m;
    m.list.count = static_cast<uint16_t>(shape % 13);
    for (uint32_t i = 0; i < m.list.count; ++i) {
      m.storage[i].networkId = in.next() % 5, m.storage[i].slot = in.next() % 13, m.storage[i].ai = in.next() & 1;
      m.storage[i].driver = in.next() % 65, m.storage[i].trackFlagCount = in.next() % 97;
    }
    return NetFieldSchema::toBytes(&m, rs::schemaOf(id));
  }
  case NetworkRaceSetup::kEvent: {
    rs::Event m;
    m.track = in.next() * 2u, m.raceMode = in.next() % 9, m.difficulty = in.next() % 4, m.value = in.next();
    return NetFieldSchema::toBytes(&m, rs::schemaOf(id));
  }
  case NetworkRaceSetup::kStage: {
    rs::Stage m;
    // Stage 3 is one above the highest the check after each record allows, so the set-up must not
    // adopt it unexamined.
    m.stage = in.next() % 4, m.deadline = in.next() * 1000u;
    return NetFieldSchema::toBytes(&m, rs::schemaOf(id));
  }
  default: {
    rs::SlotStage m;
    m.id = id, m.slot = slot, m.stage = in.next() % 3;
    return NetFieldSchema::toBytes(&m, rs::schemaOf(id));
  }
  }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static FuzzSessionTransport transport;
  static NetworkMessaging messaging;
  static NetworkMessageRouter& router = messaging.router();
  static NetworkMessageWire wire(&transport, &router);
  const NetworkPeerAddress senders[4] = {NetworkPeerAddress::fromIpv4(10, 0, 0, 1, 5000),
                                         NetworkPeerAddress::fromIpv4(10, 0, 0, 9, 5000),
                                         NetworkPeerAddress::fromPeerId("77"), g_fuzzLocal};
  // Undoes the clock steps of the previous input, as the variable outlives the call.
  g_fuzzNow = 1000;
  NetworkSession session(&transport, &wire, &router);
  session.setClock(fuzzSessionClock, nullptr);
  session.open(senders, 1);
  NetworkSessionMessagingLink link(&session, &wire);
  messaging.setLink(&link);
  NetworkSessionClock clock(&wire, &router);
  NetworkLobby lobby(&session, &messaging);
  lobby.setClock(fuzzSessionClock, nullptr);
  lobby.start();
  NetworkRaceSetupSessionPeers setupPeers(&session);
  NetworkRaceSetup setup(&setupPeers, &messaging);
  setup.setClock(fuzzSessionClock, nullptr);
  setup.setStageTimes(3000, 2000);
  // Records: control (id, sender, clock step, lock, lost peer), then the message's bytes.
  FuzzBytes in{data, size};
  while (in.at < in.size) {
    // Bits 0-2 pick the id, 3-4 the sender, and the top three the clock step, the lock and the
    // lost peer. For example, 0x2A means message 115 from senders[1] after a clock step.
    const uint8_t control = in.next();
    const uint32_t id = M::kFirst + (control & 7);
    const NetworkPeerAddress& sender = senders[(control >> 3) & 3];
    if (control & 0x20) g_fuzzNow += 500u * (in.next() % 24), session.update();
    if (control & 0x40) (in.next() & 1) ? session.lock() : session.unlock();
    if (control & 0x80) session.onTransportPeerDisconnect(sender);
    // 120 with a second byte other than 0 picks the clock's, the lobby's and the race set-up's
    // messages and steps.
    const uint8_t extra = id == M::kLast ? in.next() % 10 : 0;
    // The clock, lock and disconnect steps above come first, so the message meets the state they
    // leave. With id 120, a second byte of 14 makes extra 4, which sends message 124 to the lobby.
    if (extra == 0) session.receive(id, fuzzMessage(id, in, senders), sender);
    else if (extra <= 2) clock.receive(120 + extra, fuzzMatchMessage(120 + extra, in), sender);
    else if (extra <= 5) lobby.receive(120 + extra, fuzzMatchMessage(120 + extra, in), in.next() % 6);
    else if (extra == 6) clock.followHost(sender), clock.update(0.25 * (in.next() % 9));
    else if (extra == 7) lobby.setLocalReadiness(in.next() / 255.0f), lobby.onSessionChanged(), lobby.update();
    else if (extra == 8) {
      const uint32_t setupId = NetworkRaceSetup::kFirstMessage + in.next() % 13;
      NetworkMessage message;
      message.id = setupId, message.sender = in.next() % 6, message.payload = fuzzSetupMessage(setupId, in);
      setup.receive(message);
    } else {
      // The low four bits choose calls, made in this order: 5 enters, then readies, vetoes and
      // votes for difficulty 2 (5 % 3). The update follows whatever the bits.
      const uint8_t step = in.next();
      if (step & 1) setup.enter();
      if (step & 2) setup.onSessionChanged();
      if (step & 4) setup.setReady(setup.getStage()), setup.veto(), setup.voteDifficulty(step % 3);
      if (step & 8) setup.regenerateEvent();
      setup.update();
    }
    if (setup.getEntrantCount() > NetworkRaceSetup::kMaxEntrants || setup.getStage() > 2) __builtin_trap();
    if (session.getPeerCount() > 4 || session.neighbourCount() > 4) __builtin_trap();
    if (lobby.getEntryCount() > NetworkLobby::kMaxEntries) __builtin_trap();
    // find gives a negative index for an address that is not in the table. The rule is applied
    // only while the session is unlocked.
    if (session.role() == kNetworkSessionHost && !session.isLocked() && session.peerTable().find(g_fuzzLocal) < 0)
      __builtin_trap();
  }
  // The messaging object is static and the link is a local, so the pointer must be cleared before
  // the link goes out of scope. The set-up is then told of the change once the session has closed.
  messaging.setLink(nullptr);
  session.close(true);
  setup.onSessionChanged();
  return 0;
}
