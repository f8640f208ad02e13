// 100 messages of 16 KB through the message wire and two transports on loopback UDP (fragments of
// 837 bytes on channel 5), beside ENet's reliable send of the same messages (which fragments them
// itself); and a single-player local delivery beside calling the handler directly.
// The transport paces by its own clock, moved 16 ms per pass without waiting (the network
// thread's period), so its figure is the processing cost of the whole delivery.
#include "framework/network/network_messaging.h"
#include "network/network_device_udp.h"
#include "network/network_message_wire.h"
#include "network/network_transport.h"
#include "kt_bench_enet_pair.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <unistd.h>
#include <vector>

namespace {
constexpr uint32_t kWireMessages = 100;
constexpr uint32_t kWirePayload = NetworkMessageWire::kMessageBytes - NetworkMessageWire::kHeaderBytes;

uint16_t wireBenchPort(uint32_t slot) { return static_cast<uint16_t>(27000 + (getpid() % 200) * 25 + slot * 12); }

struct WireBenchClock {
  uint32_t now = 1000;
  static uint32_t read(void* self) { return static_cast<WireBenchClock*>(self)->now; }
};

// A message stream as its schema writes it: mode bit 0, then the 8-bit id, then the fields.
std::vector<uint8_t> wireBenchMessage(uint32_t id, uint32_t length) {
  std::vector<uint8_t> bytes(length, 0x5a);
  bytes[0] = static_cast<uint8_t>(id << 1);
  bytes[1] = static_cast<uint8_t>((bytes[1] & ~1u) | ((id >> 7) & 1u));
  return bytes;
}

struct WireBenchCounter {
  uint64_t bytes = 0, count = 0;
  void onMessage(const NetworkMessage& m) { bytes += m.payload.size(), ++count; }
};

void Kova_Fragmented16K(benchmark::State& state) {
  NetworkDeviceUDP::Settings settings = {"lo", wireBenchPort(0), 11};
  NetworkDeviceUDP udpA(settings), udpB(settings);
  const std::vector<uint8_t> payload = wireBenchMessage(9, kWirePayload);
  for (auto _ : state) {
    WireBenchClock clock;
    NetworkTransport a(&udpA, nullptr), b(&udpB, nullptr);
    a.setClock(WireBenchClock::read, &clock);
    b.setClock(WireBenchClock::read, &clock);
    if (!a.open(0) || !b.open(0)) return state.SkipWithError("no loopback sockets");
    NetworkPeerAddress addressB;
    b.getLocalAddress(addressB);
    NetworkMessageRouter routerA, routerB;
    WireBenchCounter counter;
    (void)routerB.registerHandler(9, NetworkMessageRouter::Handler::fromMember(&counter, &WireBenchCounter::onMessage));
    NetworkMessageWire wireA(&a, &routerA), wireB(&b, &routerB);
    uint32_t sent = 0;
    for (int pass = 0; counter.count < kWireMessages && pass < 1000000; ++pass) {
      // Two messages in flight: 40 fragments of the transport's 64 full-size records.
      while (sent < kWireMessages && sent - counter.count < 2) {
        wireA.send(9, payload.data(), kWirePayload, addressB, 5, 0);
        ++sent;
      }
      clock.now += 16;
      a.update();
      b.update();
      wireB.receive();
    }
    if (counter.count != kWireMessages || counter.bytes != uint64_t(kWireMessages) * kWirePayload)
      return state.SkipWithError("not every message arrived whole");
    a.close(false);
    b.close(false);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kWireMessages * kWirePayload);
}
BENCHMARK(Kova_Fragmented16K)->Name("Kova/Fragmented16K")->Unit(benchmark::kMillisecond)->UseRealTime();

void Ref_Fragmented16K(benchmark::State& state) {
  if (enet_initialize() != 0) return state.SkipWithError("enet_initialize failed");
  std::vector<uint8_t> payload(kWirePayload, 0x5a);
  for (auto _ : state) {
    KtBenchEnetPair pair;
    if (const char* failed = pair.open(wireBenchPort(1))) return state.SkipWithError(failed);
    ENetHost *server = pair.server, *client = pair.client;
    ENetPeer* peer = pair.peer;
    ENetEvent event;
    uint32_t sent = 0, received = 0;
    while (received < kWireMessages) {
      while (sent < kWireMessages && sent - received < 2) {
        enet_peer_send(peer, 1, enet_packet_create(payload.data(), kWirePayload, ENET_PACKET_FLAG_RELIABLE));
        ++sent;
      }
      while (enet_host_service(client, &event, 0) > 0) {}
      while (enet_host_service(server, &event, 0) > 0) {
        if (event.type != ENET_EVENT_TYPE_RECEIVE) continue;
        ++received;
        enet_packet_destroy(event.packet);
      }
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kWireMessages * kWirePayload);
  enet_deinitialize();
}
BENCHMARK(Ref_Fragmented16K)->Name("Ref/Fragmented16K")->Unit(benchmark::kMillisecond)->UseRealTime();

// The wire alone: a 16 KB message cut into fragments and put back together, the transport
// replaced by a hand-over of each fragment to the receiving wire.
class WireBenchHandOver : public NetworkTransport {
public:
  WireBenchHandOver() : NetworkTransport(nullptr, nullptr) {}
  void send(const void* data, uint32_t length, const NetworkPeerAddress& address, uint32_t channel, uint32_t) override {
    far->receivePayload(static_cast<const uint8_t*>(data), length, address, channel);
  }
  NetworkMessageWire* far = nullptr;
};

void Kova_WireOnly16K(benchmark::State& state) {
  static WireBenchHandOver handOver;
  NetworkMessageRouter routerA, routerB;
  WireBenchCounter counter;
  (void)routerB.registerHandler(9, NetworkMessageRouter::Handler::fromMember(&counter, &WireBenchCounter::onMessage));
  NetworkMessageWire wireA(&handOver, &routerA), wireB(nullptr, &routerB);
  handOver.far = &wireB;
  const NetworkPeerAddress to = NetworkPeerAddress::fromIpv4(127, 0, 0, 1, 5000);
  const std::vector<uint8_t> payload = wireBenchMessage(9, kWirePayload);
  for (auto _ : state) wireA.send(9, payload.data(), kWirePayload, to, 5, 0);
  if (counter.count != static_cast<uint64_t>(state.iterations())) state.SkipWithError("not every message arrived");
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kWirePayload);
}
BENCHMARK(Kova_WireOnly16K)->Name("Kova/WireOnly16K")->Unit(benchmark::kMicrosecond);

// Single player: a send to all with local delivery runs the handler on the spot.
void Kova_LocalDelivery(benchmark::State& state) {
  NetworkMessaging offline;
  WireBenchCounter counter;
  (void)offline.router().registerHandler(9, NetworkMessageRouter::Handler::fromMember(&counter, &WireBenchCounter::onMessage));
  const std::vector<uint8_t> payload(24, 1);
  for (auto _ : state) offline.sendToAll(9, payload, 5, true);
  benchmark::DoNotOptimize(counter.count);
}
BENCHMARK(Kova_LocalDelivery)->Name("Kova/LocalDelivery");

// The same handler called with a message built the same way.
void Ref_HandlerCall(benchmark::State& state) {
  WireBenchCounter counter;
  const auto handler = NetworkMessageRouter::Handler::fromMember(&counter, &WireBenchCounter::onMessage);
  const std::vector<uint8_t> payload(24, 1);
  for (auto _ : state) {
    NetworkMessage message;
    message.id = 9;
    message.payload = payload;
    handler(message);
  }
  benchmark::DoNotOptimize(counter.count);
}
BENCHMARK(Ref_HandlerCall)->Name("Ref/LocalDelivery");
} // namespace
