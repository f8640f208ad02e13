// The network's wire forms on their hot paths: a kart-state message (id, kart, a pose of quantised
// floats and a packed rotation, control bits) written and read through its schema beside
// protobuf-c packing and unpacking the same fields, and the transport's packet writer filling a
// 1024-byte packet entry by entry, each between a mark and a rollback.
#include "base/io/kt_bit_reader.h"
#include "base/io/kt_bit_stream.h"
#include "base/io/kt_bit_writer.h"
#include "network/net_field_schema.h"
#include "network/net_message_send_policy.h"
#include "network/network_message_serialiser.h"
#include "network/network_transport_packet.h"
#include "kt_bench_protobuf_arena.h"
#include "race_messages.pb-c.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstddef>
#include <cstdint>

namespace {
// Times two codings of the same twelve kart states, then the filling of whole transport packets.
// kartPose gives both kart benchmarks the same figures before timing begins; a timed round encodes
// one message into a small stack buffer and decodes it again before the next overwrites it. The
// schema coder's return values are discarded, so the sum compared after the loop is what shows
// that the messages came back. The packet benchmark compares its total length in the same way.
constexpr int kMessageKarts = 12;

struct KartStateMessage {
  NetMessageHeader header{0, 40, 0, 0};
  uint32_t kartIndex = 0;
  float position[3] = {};
  float rotation[4] = {0.0f, 0.0f, 0.0f, 1.0f};
  float speed = 0.0f;
  uint8_t accelerate = 0;
  uint8_t brake = 0;
  uint8_t drift = 0;
  int32_t steer = 0;
  // Declared here and defined after the struct, because the entries use offsetof, which needs the
  // complete type.
  static const NetField kSchema[];
};
// The position array is coded as three separate fields, 0, 4 and 8 bytes from its start. The
// limits must contain what kartPose produces: x runs from -37.25 to 72.75, speed from 20 to 31 and
// steer from -60 to 50. netFieldEnd closes the table, which is handed to the serialiser without a
// length.
const NetField KartStateMessage::kSchema[] = {
    netFieldUInt(offsetof(KartStateMessage, header.id), 255),
    netFieldUInt(offsetof(KartStateMessage, kartIndex), 12),
    netFieldQuantised(offsetof(KartStateMessage, position), -2048.0f, 2048.0f, 1.0f / 64),
    netFieldQuantised(offsetof(KartStateMessage, position) + 4, -2048.0f, 2048.0f, 1.0f / 64),
    netFieldQuantised(offsetof(KartStateMessage, position) + 8, -2048.0f, 2048.0f, 1.0f / 64),
    netFieldQuaternion(offsetof(KartStateMessage, rotation)),
    netFieldQuantised(offsetof(KartStateMessage, speed), -100.0f, 100.0f, 0.01f),
    netFieldBool(offsetof(KartStateMessage, accelerate)),
    netFieldBool(offsetof(KartStateMessage, brake)),
    netFieldBool(offsetof(KartStateMessage, drift)),
    netFieldInt(offsetof(KartStateMessage, steer), -127, 127),
    netFieldEnd(),
};

// Kart i's state: a rotation about the vertical axis, figures that survive both codings.
void kartPose(int i, float position[3], float rotation[4], float& speed, int32_t& steer) {
  // The coordinates are multiples of a quarter and so lie on the schema's 1/64 grid: kart 0's x of
  // -37.25 is exactly 128,688 steps above -2048.
  position[0] = 10.0f * static_cast<float>(i) - 37.25f;
  position[1] = 2.5f;
  position[2] = 100.0f + 3.0f * static_cast<float>(i);
  // Sine and cosine of one angle keep the quaternion at length 1. Kart 0 gets 0, 0, 0, 1, which is
  // no rotation.
  const float angle = 0.25f * static_cast<float>(i);
  rotation[0] = 0.0f;
  rotation[1] = std::sin(angle);
  rotation[2] = 0.0f;
  rotation[3] = std::cos(angle);
  speed = 20.0f + static_cast<float>(i);
  steer = i * 10 - 60;
}

void KovaKartState(benchmark::State& state) {
  uint8_t buffer[64];
  const NetworkMessageSerialiser serialiser;
  KartStateMessage messages[kMessageKarts];
  for (int i = 0; i < kMessageKarts; ++i) {
    messages[i].kartIndex = static_cast<uint32_t>(i);
    kartPose(i, messages[i].position, messages[i].rotation, messages[i].speed, messages[i].steer);
    messages[i].accelerate = 1;
    messages[i].drift = static_cast<uint8_t>(i & 1);
  }
  int64_t sum = 0;
  for (auto _ : state) {
    for (const KartStateMessage& m : messages) {
      KtBitStream out;
      KtBitWriter::init(out, buffer, sizeof(buffer), false);
      (void)serialiser.write(KartStateMessage::kSchema, &m, &out);
      KtBitStream in;
      // Reading is bounded by the writer's final position, not by the size of the buffer, which
      // may still hold bytes of an earlier message.
      KtBitReader::init(in, buffer, out.writePosition);
      KartStateMessage back;
      (void)serialiser.read(KartStateMessage::kSchema, &back, &in);
      sum += back.steer + static_cast<int32_t>(back.kartIndex) + back.drift;
    }
  }
  benchmark::DoNotOptimize(sum);
  // One round adds up to 12: steer gives 660 - 720 = -60, the indices 0 to 11 give 66 and the six
  // odd karts give 6 for drift. The floats take no part, so rounding in the quantised fields
  // cannot fail the check.
  if (sum != static_cast<int64_t>(state.iterations()) * (-60 + 66 + 6)) state.SkipWithError("messages read back wrong");
}

void RefKartState(benchmark::State& state) {
  uint8_t buffer[128];
  KtBenchProtobufArena arena;
  ProtobufCAllocator allocator = arena.allocator();
  KartState messages[kMessageKarts];
  for (int i = 0; i < kMessageKarts; ++i) {
    KartState& m = messages[i];
    kart_state__init(&m);
    float position[3], rotation[4];
    kartPose(i, position, rotation, m.speed, m.steer);
    m.id = 40;
    m.kart_index = static_cast<uint32_t>(i);
    m.x = position[0], m.y = position[1], m.z = position[2];
    m.qx = rotation[0], m.qy = rotation[1], m.qz = rotation[2], m.qw = rotation[3];
    m.accelerate = 1;
    m.drift = i & 1;
  }
  int64_t sum = 0;
  for (auto _ : state) {
    // Unpacked messages are not freed one by one; winding the arena back reuses its space, so no
    // pointer from an earlier round may be kept.
    arena.used = 0;
    for (const KartState& m : messages) {
      // protobuf-c is not told the buffer's size here, so the buffer must hold the largest packed
      // message.
      const size_t n = kart_state__pack(&m, buffer);
      KartState* back = kart_state__unpack(&allocator, n, buffer);
      // A failed unpack counts as 0. No kart's own share is 0 (kart 5 gives -10 + 5 + 1 = -4, kart
      // 6 gives 6), so a single lost message changes the sum.
      sum += back != nullptr ? back->steer + static_cast<int32_t>(back->kart_index) + back->drift : 0;
    }
  }
  benchmark::DoNotOptimize(sum);
  if (sum != static_cast<int64_t>(state.iterations()) * (-60 + 66 + 6)) state.SkipWithError("messages read back wrong");
}

// Ack entries until one is refused, then 40-byte messages until one is refused: every entry
// between a mark and a check, the refused ones rolled back.
void KovaPacketFill(benchmark::State& state) {
  uint8_t buffer[NetworkTransportPacket::kMaxBytes];
  uint8_t payload[40];
  for (uint32_t i = 0; i < sizeof(payload); ++i) payload[i] = static_cast<uint8_t>(i * 7);
  int64_t bytes = 0;
  uint32_t first = 0;
  for (auto _ : state) {
    NetworkPacketWriter writer;
    (void)writer.begin(buffer, sizeof(buffer), 17);
    uint32_t acks = 0;
    while (acks < 64 && writer.writeAck((acks * 3) & 4095, acks & 31)) ++acks;
    writer.endAcks();
    uint32_t sequence = 0;
    while (writer.writeMessage(1 + (sequence & 7), sequence, payload, sizeof(payload))) ++sequence;
    const uint32_t n = writer.finish(NetworkPacketFlags{false, false, true});
    // The first packet's length is the yardstick for the check after the loop: it must reach 1024
    // - 44 = 980 bytes, and the total must equal it times the iterations.
    if (first == 0) first = n;
    bytes += n;
    benchmark::DoNotOptimize(buffer);
  }
  benchmark::DoNotOptimize(bytes);
  // every round writes the same packet, within a message of full
  if (first < 1024 - 44 || bytes != static_cast<int64_t>(state.iterations()) * first) state.SkipWithError("packet not filled");
}
} // namespace

BENCHMARK(KovaKartState)->Name("Kova/kart_state_messages_12")->Unit(benchmark::kNanosecond);
BENCHMARK(RefKartState)->Name("Ref/kart_state_messages_12")->Unit(benchmark::kNanosecond);
BENCHMARK(KovaPacketFill)->Name("Kova/network_packet_fill_1024")->Unit(benchmark::kNanosecond);
