// The karts' race messages written and read: twelve progress reports and one standings message
// of twelve entries through the game's field schemas, beside protobuf-c packing and unpacking
// the same fields (its unpack allocating from a bump arena, its cheapest use).
#include "base/io/kt_bit_stream.h"
#include "base/io/kt_bit_reader.h"
#include "base/io/kt_bit_writer.h"
#include "kart/kart_net_messages.h"
#include "kt_bench_protobuf_arena.h"
#include "race_messages.pb-c.h"

#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>

namespace {
// Measures the write and read of one round of race messages, through the field schemas and through
// protobuf-c, with the same kart values on both sides. Messages are filled before the timed loop;
// inside it each is written to one reused buffer and read back before the next overwrites it.
// Volume ids from the copies are summed and checked after the loop, so a broken round trip reports
// an error.
constexpr int kKarts = 12;

void fillStandings(RaceStandingsMessage& m) {
  m.raceTime = 83.125f;
  m.entries.count = kKarts;
  for (int i = 0; i < kKarts; ++i) {
    RaceStandingsEntry& e = m.storage[i];
    e.lap = i % 3;
    e.lapPending = static_cast<uint8_t>(i == 5);
    e.lapDistance = 37.5f * static_cast<float>(i);
    e.position = static_cast<uint32_t>(kKarts - 1 - i);
    e.volumeId = 7 * i;
  }
}

void KovaRaceMessages(benchmark::State& state) {
  uint8_t buffer[512];
  RaceStandingsMessage standings;
  fillStandings(standings);
  KartProgressMessage progress[kKarts];
  for (int i = 0; i < kKarts; ++i) {
    progress[i].raceTime = 83.125f;
    progress[i].kartIndex = static_cast<uint32_t>(i);
    progress[i].lap = i % 3;
    progress[i].lapDistance = 37.5f * static_cast<float>(i);
    progress[i].volumeId = 7 * i;
  }
  int64_t sum = 0;
  for (auto _ : state) {
    for (const KartProgressMessage& p : progress) {
      KtBitStream out;
      KtBitWriter::init(out, buffer, sizeof(buffer), false);
      (void)NetFieldSchema::write(out, &p, KartProgressMessage::kSchema);
      KtBitStream in;
      // The reader is given the writer's end position rather than the buffer size, since the
      // buffer may still hold bytes of an earlier message.
      KtBitReader::init(in, buffer, out.writePosition);
      KartProgressMessage back;
      (void)NetFieldSchema::read(in, &back, KartProgressMessage::kSchema);
      sum += back.volumeId;
    }
    KtBitStream out;
    KtBitWriter::init(out, buffer, sizeof(buffer), false);
    (void)NetFieldSchema::write(out, &standings, RaceStandingsMessage::kSchema);
    KtBitStream in;
    KtBitReader::init(in, buffer, out.writePosition);
    RaceStandingsMessage back;
    (void)NetFieldSchema::read(in, &back, RaceStandingsMessage::kSchema);
    sum += back.storage[kKarts - 1].volumeId;
  }
  benchmark::DoNotOptimize(sum);
  // Each iteration adds 7 * (0 + 1 + ... + 11) = 7 * 66 = 462 from the progress reports and 7 * 11
  // = 77 from the last standings entry, 539 in all.
  if (sum != static_cast<int64_t>(state.iterations()) * (7 * 66 + 77)) state.SkipWithError("messages read back wrong");
}

void RefRaceMessages(benchmark::State& state) {
  uint8_t buffer[512];
  KtBenchProtobufArena arena;
  ProtobufCAllocator allocator = arena.allocator();
  KartProgress progress[kKarts];
  StandingsEntry entryStore[kKarts];
  StandingsEntry* entries[kKarts];
  for (int i = 0; i < kKarts; ++i) {
    // The init call overwrites the whole struct with defaults, so it must come before the fields
    // are set.
    kart_progress__init(&progress[i]);
    progress[i].id = 12;
    progress[i].race_time = 83.125f;
    progress[i].kart_index = static_cast<uint32_t>(i);
    progress[i].lap = i % 3;
    progress[i].lap_distance = 37.5f * static_cast<float>(i);
    progress[i].volume_id = 7 * i;
    standings_entry__init(&entryStore[i]);
    entryStore[i].lap = i % 3;
    entryStore[i].lap_pending = i == 5;
    entryStore[i].lap_distance = 37.5f * static_cast<float>(i);
    entryStore[i].position = static_cast<uint32_t>(kKarts - 1 - i);
    entryStore[i].volume_id = 7 * i;
    // protobuf-c holds a repeated message field as an array of pointers, so the entries themselves
    // live in entryStore and must outlast the packing of standings.
    entries[i] = &entryStore[i];
  }
  RaceStandings standings;
  race_standings__init(&standings);
  standings.id = 13;
  standings.race_time = 83.125f;
  standings.n_entries = kKarts;
  standings.entries = entries;
  int64_t sum = 0;
  for (auto _ : state) {
    // Rewinding the arena drops the messages unpacked in the previous iteration; none is freed
    // singly, so the arena has to hold a whole round of thirteen messages.
    arena.used = 0;
    for (const KartProgress& p : progress) {
      const size_t n = kart_progress__pack(&p, buffer);
      KartProgress* back = kart_progress__unpack(&allocator, n, buffer);
      sum += back != nullptr ? back->volume_id : 0;
    }
    const size_t n = race_standings__pack(&standings, buffer);
    RaceStandings* back = race_standings__unpack(&allocator, n, buffer);
    // A failed unpack or a wrong entry count adds 0, which avoids indexing missing entries and
    // leaves the sum short for the check below.
    sum += back != nullptr && back->n_entries == kKarts ? back->entries[kKarts - 1]->volume_id : 0;
  }
  benchmark::DoNotOptimize(sum);
  if (sum != static_cast<int64_t>(state.iterations()) * (7 * 66 + 77)) state.SkipWithError("messages read back wrong");
}
} // namespace

BENCHMARK(KovaRaceMessages)->Name("Kova/kart_race_messages_12")->Unit(benchmark::kNanosecond);
BENCHMARK(RefRaceMessages)->Name("Ref/kart_race_messages_12")->Unit(benchmark::kNanosecond);
