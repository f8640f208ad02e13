// 10,000 reliable 200-byte messages between two endpoints on loopback UDP with 5% of datagrams
// lost, the transport beside ENet; and one transport update with twelve busy peers.
// The transport paces by its own clock, which here moves 16 ms per pass (the network thread's
// period) without waiting, so the figure is the processing cost of the whole delivery; ENet runs
// on the wall clock. Delivery latency is a counter in each protocol's own milliseconds.
#include "network/network_device.h"
#include "network/network_device_udp.h"
#include "network/network_transport.h"
#include "network/network_transport_packet.h"
#include "kt_bench_enet_pair.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <random>
#include <unistd.h>
#include <vector>

namespace {
// Measures the delivery of stamped messages over lossy loopback, for the transport and for ENet,
// and then the cost of one busy transport update. In both delivery runs the sender tops up a
// window of 250 messages and writes the send time into each, and the receiver subtracts that time
// on arrival to sum the latency. The device beneath the transport differs by run: one drops
// datagrams in front of real UDP, the other serves prepared packets from memory. Clocks and
// devices are declared before the transports that point to them, and so outlive them.
constexpr uint32_t kMessages = 10000;
constexpr uint32_t kBytes = 200;
constexpr double kLoss = 0.05;

// Process 1234 gives 34 * 25 = 850, so slot 0 is port 24850 and slot 1 is 24862. Groups are 25
// apart, so slots 0 and 1 stay inside their own group; processes whose ids are equal modulo 300
// get the same ports.
uint16_t benchPort(uint32_t slot) { return static_cast<uint16_t>(24000 + (getpid() % 300) * 25 + slot * 12); }

// Loses a share of the datagrams sent through it.
class BenchLossyDevice : public NetworkDevice {
public:
  // Holds the inner device by reference, so that device must outlive this one. The seed is fixed,
  // but the generator runs on across iterations, so each iteration meets a different stretch of
  // losses.
  BenchLossyDevice(NetworkDevice& inner, uint32_t seed) : m_inner(inner), m_random(seed) {}
  bool open() override { return m_inner.open(); }
  void close() override { m_inner.close(); }
  bool send(const NetworkPeerAddress& to, const void* data, uint32_t length) override {
    // A dropped datagram is reported as sent, since a UDP sender learns nothing of a loss either.
    // Both endpoints send through such a device, so traffic in both directions is thinned.
    if (std::uniform_real_distribution<double>(0.0, 1.0)(m_random) < kLoss) return true;
    return m_inner.send(to, data, length);
  }
  bool receive(NetworkPeerAddress& from, void* buffer, uint32_t& size) override { return m_inner.receive(from, buffer, size); }
  void update(uint32_t now) override { m_inner.update(now); }
  void getLocalAddress(NetworkPeerAddress& out) override { m_inner.getLocalAddress(out); }

private:
  NetworkDevice& m_inner;
  std::mt19937 m_random;
};

struct BenchClock {
  uint32_t now = 1000;
  // Static with an untyped pointer to fit the transport's clock callback; the pointer passed to
  // setClock must be a BenchClock.
  static uint32_t read(void* self) { return static_cast<BenchClock*>(self)->now; }
};

// Copied raw into the first eight bytes of a message. Both ends live in one process, so layout and
// byte order agree.
struct Stamp {
  uint32_t index;
  uint32_t sentMs;
};

void Kova_ReliableLoopback(benchmark::State& state) {
  NetworkDeviceUDP::Settings settings = {"lo", benchPort(0), 11};
  NetworkDeviceUDP udpA(settings), udpB(settings);
  BenchLossyDevice lossyA(udpA, 1), lossyB(udpB, 2);
  double latencySum = 0;
  uint64_t delivered = 0;
  for (auto _ : state) {
    BenchClock clock;
    NetworkTransport a(&lossyA, nullptr), b(&lossyB, nullptr);
    a.setClock(BenchClock::read, &clock);
    b.setClock(BenchClock::read, &clock);
    if (!a.open(0) || !b.open(0)) return state.SkipWithError("no loopback sockets");
    NetworkPeerAddress addressA, addressB;
    a.getLocalAddress(addressA);
    b.getLocalAddress(addressB);
    uint8_t message[kBytes] = {};
    uint8_t buffer[NetworkTransport::kMaxMessageBytes];
    uint32_t sent = 0, received = 0, length = 0, channel = 0;
    NetworkPeerAddress from;
    // The pass limit ends a run in which messages stop arriving; the count check after the loop
    // then reports it.
    for (int pass = 0; received < kMessages && pass < 1000000; ++pass) {
      while (sent < kMessages && a.messagesInUse() < 250) {
        const Stamp stamp{sent++, clock.now};
        std::memcpy(message, &stamp, sizeof(stamp));
        a.send(message, kBytes, addressB, 2, 0);
      }
      // The clock moves after stamping and before the updates, so a message delivered in the pass
      // that queued it counts as 16 ms, and one that arrives a pass later as 32 ms. The sender
      // updates first, which lets the receiver pick up its datagrams in the same pass.
      clock.now += 16;
      a.update();
      b.update();
      while (b.receive(buffer, length, sizeof(buffer), from, channel)) {
        Stamp stamp;
        std::memcpy(&stamp, buffer, sizeof(stamp));
        latencySum += clock.now - stamp.sentMs;
        ++received, ++delivered;
      }
    }
    // Catches too few messages after the pass limit, and also a count carried past 10,000 by
    // duplicates.
    if (received != kMessages) return state.SkipWithError("not every message arrived");
    // The next iteration opens the same two devices again, so both ends are closed first.
    a.close(false);
    b.close(false);
  }
  state.counters["latency_ms"] = delivered ? latencySum / static_cast<double>(delivered) : 0.0;
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kMessages);
}
BENCHMARK(Kova_ReliableLoopback)->Name("Kova/ReliableLoopback5pct")->Unit(benchmark::kMillisecond)->UseRealTime();

std::mt19937 g_enetRandom(3);
// Has the form of ENet's intercept callback, where 1 means the datagram has been dealt with and
// ENet drops it, and 0 lets it through. The callback gets no user pointer, hence the global
// generator.
int enetDropSome(ENetHost*, ENetEvent*) {
  return std::uniform_real_distribution<double>(0.0, 1.0)(g_enetRandom) < kLoss ? 1 : 0;
}

void Ref_ReliableLoopback(benchmark::State& state) {
  if (enet_initialize() != 0) return state.SkipWithError("enet_initialize failed");
  double latencySum = 0;
  uint64_t delivered = 0;
  for (auto _ : state) {
    KtBenchEnetPair pair;
    if (const char* failed = pair.open(benchPort(1), enetDropSome)) return state.SkipWithError(failed);
    ENetHost *server = pair.server, *client = pair.client;
    ENetPeer* peer = pair.peer;
    ENetEvent event;
    const auto start = std::chrono::steady_clock::now();
    auto nowMs = [&] {
      return static_cast<uint32_t>(
          std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start).count() / 1000);
    };
    uint8_t message[kBytes] = {};
    uint32_t sent = 0, received = 0;
    while (received < kMessages) {
      // The window is counted from what the server has received, since both ends are visible here;
      // the transport's run asks the sender for its messages in use instead.
      while (sent < kMessages && sent - received < 250) {
        const Stamp stamp{sent++, nowMs()};
        std::memcpy(message, &stamp, sizeof(stamp));
        // ENet copies the bytes into the packet, so the message buffer can be stamped again at
        // once.
        enet_peer_send(peer, 1, enet_packet_create(message, kBytes, ENET_PACKET_FLAG_RELIABLE));
      }
      // With a timeout of 0 this sends what is queued and handles incoming acknowledgements
      // without waiting. The client's events themselves are of no interest.
      while (enet_host_service(client, &event, 0) > 0) {}
      while (enet_host_service(server, &event, 0) > 0) {
        if (event.type != ENET_EVENT_TYPE_RECEIVE) continue;
        Stamp stamp;
        std::memcpy(&stamp, event.packet->data, sizeof(stamp));
        latencySum += nowMs() - stamp.sentMs;
        ++received, ++delivered;
        // A received packet belongs to the caller, who must destroy it.
        enet_packet_destroy(event.packet);
      }
    }
  }
  state.counters["latency_ms"] = delivered ? latencySum / static_cast<double>(delivered) : 0.0;
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kMessages);
  enet_deinitialize();
}
BENCHMARK(Ref_ReliableLoopback)->Name("Ref/ReliableLoopback5pct")->Unit(benchmark::kMillisecond)->UseRealTime();

// Twelve peers, each with a queue to send and a packet of acknowledgements and messages waiting.
class BenchBusyDevice : public NetworkDevice {
public:
  bool open() override { return true; }
  void close() override {}
  bool send(const NetworkPeerAddress&, const void*, uint32_t) override { return true; }
  // Takes from the back, which needs no shifting. A round queues one packet per peer, so the
  // reversed order does not reorder a peer's packets within that round. The caller's buffer must
  // have room for the whole packet, as the incoming size is not looked at.
  bool receive(NetworkPeerAddress& from, void* buffer, uint32_t& size) override {
    if (pending.empty()) return false;
    from = pending.back().first;
    size = static_cast<uint32_t>(pending.back().second.size());
    std::memcpy(buffer, pending.back().second.data(), size);
    pending.pop_back();
    return true;
  }
  void update(uint32_t) override {}
  void getLocalAddress(NetworkPeerAddress& out) override { out = NetworkPeerAddress::fromIpv4(10, 0, 0, 1, 5000); }
  std::vector<std::pair<NetworkPeerAddress, std::vector<uint8_t>>> pending;
};

void Kova_UpdateTwelveBusyPeers(benchmark::State& state) {
  BenchBusyDevice device;
  BenchClock clock;
  NetworkTransport t(&device, nullptr);
  t.setClock(BenchClock::read, &clock);
  if (!t.open(0)) return state.SkipWithError("open");
  std::vector<NetworkPeerAddress> peers;
  for (uint8_t i = 0; i < NetworkTransport::kMaxPeers; ++i) peers.push_back(NetworkPeerAddress::fromIpv4(10, 0, 1, i, 5000));
  uint32_t sequence = 0;
  // Builds a packet numbered by the current round, with one acknowledgement and four 100-byte
  // messages. Numbers wrap at 4096, and the acknowledged one lies 96 behind: round 100
  // acknowledges 4100 % 4096 = 4, round 0 acknowledges 4000.
  auto packetFrom = [&](bool accept) {
    std::vector<uint8_t> bytes(NetworkTransportPacket::kMaxBytes);
    NetworkPacketWriter writer;
    (void)writer.begin(bytes.data(), static_cast<uint32_t>(bytes.size()), sequence % 4096);
    (void)writer.writeAck((sequence + 4000) % 4096, 4);
    const uint8_t payload[100] = {};
    for (uint32_t m = 0; m < 4; ++m) (void)writer.writeMessage(0, 0, payload, sizeof(payload));
    NetworkPacketFlags flags;
    flags.accept = accept;
    flags.ackRequested = true;
    // The vector starts at the largest packet size and is cut to the written length, which receive
    // later reports as the datagram's size.
    bytes.resize(writer.finish(flags));
    return bytes;
  };
  // One untimed update takes in a packet with the accept flag from each peer before the measured
  // rounds, whose packets do not carry it.
  for (const auto& peer : peers) device.pending.emplace_back(peer, packetFrom(true));
  t.update();
  const uint8_t message[100] = {};
  uint8_t buffer[NetworkTransport::kMaxMessageBytes];
  uint32_t length = 0, channel = 0;
  NetworkPeerAddress from;
  for (auto _ : state) {
    // Building packets and queueing six messages per peer stay outside the timing, so the figure
    // covers the update alone.
    state.PauseTiming();
    ++sequence;
    for (const auto& peer : peers) {
      device.pending.emplace_back(peer, packetFrom(false));
      for (int m = 0; m < 6; ++m) t.send(message, sizeof(message), peer, 3, 0);
    }
    clock.now += 16;
    state.ResumeTiming();
    t.update();
    state.PauseTiming();
    // Empties the received messages untimed, so they do not pile up from round to round.
    while (t.receive(buffer, length, sizeof(buffer), from, channel)) {}
    state.ResumeTiming();
  }
}
BENCHMARK(Kova_UpdateTwelveBusyPeers)->Name("Kova/UpdateTwelveBusyPeers")->Unit(benchmark::kMicrosecond);
} // namespace
