// Devices and a clock for driving transports in tests: an in-memory wire, a seeded lossy wrapper
// that drops, duplicates and reorders datagrams, and a clock the test moves by hand.
#pragma once

#include "network/network_device.h"
#include "network/network_transport.h"
#include "network/network_transport_packet.h"
#include "network/network_transport_peer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <deque>
#include <functional>
#include <string>
#include <random>
#include <utility>
#include <vector>

namespace network_test {
// Transports are driven here without sockets or real time: a test moves the clock, and a send
// through a MemoryDevice is copied over the shared MemoryWire into the inbox of the addressed
// device, where receive picks it up. LossyDevice wraps any device and disturbs only the sending
// side. The packet helpers turn a recorded datagram into lists and build packets by hand, and
// TransportPair joins two transports to one wire and one clock.
struct ManualClock {
  uint32_t now = 1000;
  static uint32_t read(void* self) { return static_cast<ManualClock*>(self)->now; }
};

struct Datagram {
  NetworkPeerAddress from, to;
  std::vector<uint8_t> bytes;
};

// Every memory device on one wire; a send lands in the queue of the device with that address.
struct MemoryWire {
  // The pointers are not owned and a device stays listed once built, so all devices of a wire must
  // live as long as anything is sent on it.
  std::vector<class MemoryDevice*> devices;
  std::vector<Datagram> sent;  // every datagram handed over, for inspection
};

class MemoryDevice : public NetworkDevice {
public:
  MemoryDevice(MemoryWire& wire, const NetworkPeerAddress& address) : m_wire(wire), m_address(address) {
    wire.devices.push_back(this);
  }
  // True only when the device was closed; opening it twice without a close in between fails.
  bool open() override { return !std::exchange(m_open, true); }
  void close() override { m_open = false; }
  bool send(const NetworkPeerAddress& to, const void* data, uint32_t length) override {
    // A refused send is not recorded in sent, while one lost further down is recorded and reported
    // as a success.
    if (failSends) return false;
    Datagram d{m_address, to, std::vector<uint8_t>(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + length)};
    m_wire.sent.push_back(d);
    // The count is used up before dropWhen is asked: with dropSends at 2, two sends vanish and the
    // third is the first that dropWhen sees.
    if (dropSends > 0) return --dropSends, true;
    if (dropWhen && dropWhen(d.bytes)) return true;
    // An address that no open device has is no error; as with UDP, the sender still gets true.
    for (auto* device : m_wire.devices) {
      if (device->m_open && NetworkPeerAddress::equals(device->m_address, to)) device->inbox.push_back(d);
    }
    return true;
  }
  bool receive(NetworkPeerAddress& from, void* buffer, uint32_t& size) override {
    if (inbox.empty()) return false;
    const Datagram d = inbox.front();
    inbox.pop_front();
    from = d.from;
    // On entry size is the room in the buffer, on return the bytes copied. A 10-byte datagram read
    // with room for 4 gives 4, and the rest is gone because the datagram has already left the
    // queue.
    size = std::min<uint32_t>(size, static_cast<uint32_t>(d.bytes.size()));
    std::memcpy(buffer, d.bytes.data(), size);
    return true;
  }
  void update(uint32_t) override {}
  void getLocalAddress(NetworkPeerAddress& out) override { out = m_address; }

  std::deque<Datagram> inbox;
  uint32_t dropSends = 0;  // the next sends are lost on the wire (reported as sent)
  std::function<bool(const std::vector<uint8_t>&)> dropWhen;  // lost when it answers true
  bool failSends = false;

private:
  MemoryWire& m_wire;
  NetworkPeerAddress m_address;
  bool m_open = false;
};

// Loses, repeats and holds back datagrams sent through it, from a fixed seed.
class LossyDevice : public NetworkDevice {
public:
  LossyDevice(NetworkDevice& inner, uint32_t seed, double loss, double duplicate, double reorder)
      : m_inner(inner), m_random(seed), m_loss(loss), m_duplicate(duplicate), m_reorder(reorder) {}
  bool open() override { return m_inner.open(); }
  void close() override { m_inner.close(); }
  bool send(const NetworkPeerAddress& to, const void* data, uint32_t length) override {
    std::uniform_real_distribution<double> roll(0.0, 1.0);
    if (roll(m_random) < m_loss) return ++dropped, true;
    const std::vector<uint8_t> bytes(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + length);
    // At most one datagram is held. While one waits, the reorder roll is skipped and the new one
    // goes out at once, followed by the held one: sends 1, 2 arrive as 2, 1. A dropped datagram
    // returns earlier and releases nothing.
    if (!m_held.empty() || roll(m_random) >= m_reorder) {
      bool sent = m_inner.send(to, data, length);
      // The copy follows directly behind the first, and only the result of the first is returned.
      if (roll(m_random) < m_duplicate) ++duplicated, (void)m_inner.send(to, data, length);
      releaseHeld();
      return sent;
    }
    ++reordered;
    m_held = bytes, m_heldTo = to;  // goes after the next datagram
    return true;
  }
  bool receive(NetworkPeerAddress& from, void* buffer, uint32_t& size) override { return m_inner.receive(from, buffer, size); }
  void update(uint32_t now) override {
    // Without this, the last datagram of a burst would wait for a later send that may not come.
    releaseHeld();
    m_inner.update(now);
  }
  void getLocalAddress(NetworkPeerAddress& out) override { m_inner.getLocalAddress(out); }

  // A held datagram counts as reordered even when update releases it before another has overtaken
  // it.
  uint32_t dropped = 0, duplicated = 0, reordered = 0;

private:
  void releaseHeld() {
    if (m_held.empty()) return;
    (void)m_inner.send(m_heldTo, m_held.data(), static_cast<uint32_t>(m_held.size()));
    m_held.clear();
  }

  NetworkDevice& m_inner;
  // The same seed with the same sequence of sends repeats the same losses, so a failing run can be
  // replayed.
  std::mt19937 m_random;
  double m_loss, m_duplicate, m_reorder;
  std::vector<uint8_t> m_held;
  NetworkPeerAddress m_heldTo;
};

// Everything one packet carried, as read back.
struct ReadPacket {
  uint32_t sequence = 0;
  std::vector<std::pair<uint32_t, uint32_t>> acks;
  std::vector<std::pair<uint32_t, uint32_t>> messages;  // (channel, length)
  NetworkPacketFlags flags;
};

inline ReadPacket readPacket(const Datagram& d) {
  ReadPacket out;
  NetworkPacketReader reader;
  // A packet whose start cannot be read comes back with sequence 0 and empty lists.
  if (!reader.begin(d.bytes.data(), static_cast<uint32_t>(d.bytes.size()))) return out;
  out.sequence = reader.sequence();
  uint32_t first = 0, count = 0;
  while (reader.nextAck(first, count)) out.acks.emplace_back(first, count);
  NetworkPacketMessage m;
  while (reader.nextMessage(m)) out.messages.emplace_back(m.channel, m.length);
  (void)reader.readFlags(out.flags);
  return out;
}

// One crafted packet: acks, messages (channel, sequence, bytes) and flags.
struct CraftedMessage {
  uint32_t channel, sequence;
  std::vector<uint8_t> bytes;
};

inline std::vector<uint8_t> craftPacket(uint32_t sequence, const std::vector<std::pair<uint32_t, uint32_t>>& acks,
                                        const std::vector<CraftedMessage>& messages, NetworkPacketFlags flags) {
  std::vector<uint8_t> buffer(NetworkTransportPacket::kMaxBytes);
  NetworkPacketWriter writer;
  (void)writer.begin(buffer.data(), static_cast<uint32_t>(buffer.size()), sequence);
  for (const auto& a : acks) (void)writer.writeAck(a.first, a.second);
  // The acks must be closed before the first message; readPacket reads in the same order, acks,
  // messages, then flags.
  writer.endAcks();
  for (const auto& m : messages) {
    (void)writer.writeMessage(m.channel, m.sequence, m.bytes.data(), static_cast<uint32_t>(m.bytes.size()));
  }
  // finish adds the flags and returns the final length, to which the full-size buffer is cut.
  buffer.resize(writer.finish(flags));
  return buffer;
}
// Two transports on one memory wire, moved by one clock.
inline const NetworkPeerAddress kAddressA = NetworkPeerAddress::fromIpv4(10, 0, 0, 1, 5000);
inline const NetworkPeerAddress kAddressB = NetworkPeerAddress::fromIpv4(10, 0, 0, 2, 5000);

struct TransportPair {
  TransportPair() : deviceA(wire, kAddressA), deviceB(wire, kAddressB), a(&deviceA, nullptr), b(&deviceB, nullptr) {
    // The clocks are set before open, so the transports never start on another time.
    a.setClock(ManualClock::read, &clock);
    b.setClock(ManualClock::read, &clock);
    EXPECT_TRUE(a.open(NetworkTransport::kModeUdp));
    EXPECT_TRUE(b.open(NetworkTransport::kModeUdp));
  }
  void step(uint32_t ms = 16) {
    clock.now += ms;
    // Since a goes first, what its update sends is in b's inbox before b updates in the same step,
    // while an answer from b waits for the next.
    a.update();
    b.update();
  }
  // Both sides count each other as connected.
  bool connect() {
    a.send("hi", 2, kAddressB, 0, 0);
    // The limit is 200 steps of 16 ms, so 3.2 s on the manual clock and no real waiting.
    for (int i = 0; i < 200; ++i) {
      step();
      const auto* pa = a.findPeer(kAddressB);
      const auto* pb = b.findPeer(kAddressA);
      if (pa && pb && pa->connected && pb->connected) return true;
    }
    return false;
  }
  std::vector<std::string> drain(NetworkTransport& t, std::vector<uint32_t>* channels = nullptr) {
    std::vector<std::string> out;
    char buffer[NetworkTransport::kMaxMessageBytes];
    uint32_t length = 0, channel = 0;
    NetworkPeerAddress from;
    while (t.receive(buffer, length, sizeof(buffer), from, channel)) {
      // The length is passed along, so a message with zero bytes inside stays whole.
      out.emplace_back(buffer, length);
      if (channels) channels->push_back(channel);
    }
    return out;
  }

  // The order matters: the devices take the wire and the transports take the devices, and
  // destruction runs backwards, transports first.
  ManualClock clock;
  MemoryWire wire;
  MemoryDevice deviceA, deviceB;
  NetworkTransport a, b;
};

} // namespace network_test
