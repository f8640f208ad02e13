// Writing and reading an online "valdict" payload of 50 mixed entries beside msgpack-c packing
// and unpacking an equivalent map (string keys; ints, floats, strings, bools, 3-float arrays).
#include "online/kt_vyrnet_serialiser_handle.h"
#include "online/kt_vyrnet_value_dict.h"
#include "online/kt_vyrnet_value_kinds.h"

#include "base/core/kt_string.h"
#include "base/core/memory/kt_memory_heap.h"
#include "base/io/kt_memory_read_stream.h"
#include "base/io/kt_memory_write_stream.h"

#include <benchmark/benchmark.h>
#include <msgpack.h>

#include <cstdlib>
#include <memory>
#include <vector>

namespace {
// Compares writing and reading one 50-entry dictionary in the engine's binary form with msgpack-c
// doing the same for a matching map. Payload builds the dictionary once from text, while
// packReference emits the msgpack entries straight from the index, so the two lists of five kinds
// must be kept in step. The read benchmarks first write their input once outside the timing and
// then decode those bytes in each iteration.
constexpr int kEntries = 50;

// Entry i: its name and which of five kinds it holds.
void entryName(int i, char (&name)[16]) { KtString::format(name, sizeof(name), "entry_%02d", i); }

// Values come from the engine's heap, as the online pools of the memory maps are.
struct Payload {
  // The initialisers depend on each other in turn: the heap needs the memory block, the pool
  // points to the heap and the dictionary is created from the pool.
  Payload()
      : memory(new uint8_t[kHeapSize]), heap(memory.get(), kHeapSize, KtPoolParams("ONLINE")), pool(&heap),
        dict(KtVyrnetKind::Dict::type().createValue(pool)) {
    auto& entries = *static_cast<KtVyrnetValueDict*>(dict->getData());
    for (int i = 0; i < kEntries; ++i) {
      char name[16];
      entryName(i, name);
      using namespace KtVyrnetKind;
      const KtVyrnetValueType* kinds[] = {&Int32::type(), &Float::type(), &DString::type(), &Bool::type(),
                                          &Vector3::type()};
      KtVyrnetValue* value = kinds[i % 5]->createValue(pool);
      char text[48];
      // The text has to parse as the kind chosen by i % 5. Entry 4 becomes "4,4.5,-4", the same
      // three numbers packReference packs as floats.
      if (i % 5 == 2) KtString::format(text, sizeof(text), "text of entry %d", i);
      else if (i % 5 == 4) KtString::format(text, sizeof(text), "%d,%d.5,%d", i, i, -i);
      else KtString::format(text, sizeof(text), "%d", i);
      // A value that fails to parse or insert stops the program, so no benchmark runs on a partly
      // filled dictionary.
      if (value->fromText(text) != 0 || entries.insert(KtShortName(name), value) != 0) std::abort();
    }
    bytes.resize(4096);
  }
  // Runs before the members are destroyed, while the heap that holds the values still exists.
  ~Payload() { ktVyrnetFree(pool, dict); }
  static constexpr uint32_t kHeapSize = 4u << 20;
  // Members are initialised in the order declared here, so memory, heap, pool and dict must keep
  // this order.
  std::unique_ptr<uint8_t[]> memory;
  KtMemoryHeap heap;
  KtIAllocPool* pool;
  KtVyrnetValue* dict;
  std::vector<uint8_t> bytes;
};

void packReference(msgpack_packer& pk) {
  // msgpack states the number of pairs up front, so exactly kEntries keys, each followed by one
  // value, must come after it.
  msgpack_pack_map(&pk, kEntries);
  for (int i = 0; i < kEntries; ++i) {
    char name[16];
    entryName(i, name);
    size_t n = KtString::length(name);
    msgpack_pack_str(&pk, n);
    msgpack_pack_str_body(&pk, name, n);
    switch (i % 5) {
      // The values 0 to 45 are small enough for msgpack's one-byte integer form.
      case 0: msgpack_pack_int32(&pk, i); break;
      case 1: msgpack_pack_float(&pk, float(i)); break;
      case 2: {
        char text[48];
        int length = KtString::format(text, sizeof(text), "text of entry %d", i);
        // The length comes from the formatter's return value. The longest text, "text of entry
        // 47", has 16 characters, so it fits the buffer uncut.
        msgpack_pack_str(&pk, size_t(length));
        msgpack_pack_str_body(&pk, text, size_t(length));
        break;
      }
      case 3: (i & 1) ? msgpack_pack_true(&pk) : msgpack_pack_false(&pk); break;
      default:
        // The header promises three elements, so exactly three floats must follow.
        msgpack_pack_array(&pk, 3);
        msgpack_pack_float(&pk, float(i));
        msgpack_pack_float(&pk, float(i) + 0.5f);
        msgpack_pack_float(&pk, float(-i));
    }
  }
}

void KovaWrite(benchmark::State& state) {
  Payload payload;
  for (auto _ : state) {
    // A new stream each time starts again at the front of the same 4096 bytes.
    KtMemoryWriteStream stream(payload.bytes.data(), static_cast<uint32_t>(payload.bytes.size()));
    if (KtVyrnetSerialiserHandle::writeValue(1, stream, *payload.dict) != 0) state.SkipWithError("write failed");
    benchmark::DoNotOptimize(payload.bytes.data());
  }
}

void RefWrite(benchmark::State& state) {
  msgpack_sbuffer buffer;
  msgpack_sbuffer_init(&buffer);
  msgpack_packer pk;
  msgpack_packer_init(&pk, &buffer, msgpack_sbuffer_write);
  for (auto _ : state) {
    // Clearing resets the length but keeps the allocation, so once the buffer has grown, later
    // rounds pack without allocating.
    msgpack_sbuffer_clear(&buffer);
    packReference(pk);
    benchmark::DoNotOptimize(buffer.data);
  }
  msgpack_sbuffer_destroy(&buffer);
}

void KovaRead(benchmark::State& state) {
  Payload payload;
  KtMemoryWriteStream out(payload.bytes.data(), static_cast<uint32_t>(payload.bytes.size()));
  if (KtVyrnetSerialiserHandle::writeValue(1, out, *payload.dict) != 0) std::abort();
  // The reader gets only the bytes written, not the whole 4096-byte block.
  uint32_t size = static_cast<uint32_t>(out.tell());
  for (auto _ : state) {
    KtMemoryReadStream in(payload.bytes.data(), size);
    KtVyrnetValue* value = nullptr;
    // The count is looked at only after a successful read, because value is still null until then.
    if (KtVyrnetSerialiserHandle::readValue(1, in, payload.pool, value) != 0 ||
        static_cast<KtVyrnetValueDict*>(value->getData())->count() != kEntries) {
      state.SkipWithError("read failed");
    }
    // Each decoded dictionary goes back to the pool; otherwise repeated rounds would use up the 4
    // MB heap.
    ktVyrnetFree(payload.pool, value);
  }
  state.counters["bytes"] = size;
}

void RefRead(benchmark::State& state) {
  msgpack_sbuffer buffer;
  msgpack_sbuffer_init(&buffer);
  msgpack_packer pk;
  msgpack_packer_init(&pk, &buffer, msgpack_sbuffer_write);
  packReference(pk);
  for (auto _ : state) {
    msgpack_unpacked result;
    msgpack_unpacked_init(&result);
    size_t offset = 0;
    // The type is tested before the map size, since the size is a union member that has meaning
    // only for a map.
    if (msgpack_unpack_next(&result, buffer.data, buffer.size, &offset) != MSGPACK_UNPACK_SUCCESS ||
        result.data.type != MSGPACK_OBJECT_MAP || result.data.via.map.size != kEntries) {
      state.SkipWithError("unpack failed");
    }
    // Releases the memory zone that holds the decoded objects, which each round allocates anew.
    msgpack_unpacked_destroy(&result);
  }
  state.counters["bytes"] = double(buffer.size);
  msgpack_sbuffer_destroy(&buffer);
}
} // namespace

BENCHMARK(KovaWrite)->Name("Kova/online_dict_write");
BENCHMARK(RefWrite)->Name("Ref/online_dict_write");
BENCHMARK(KovaRead)->Name("Kova/online_dict_read");
BENCHMARK(RefRead)->Name("Ref/online_dict_read");
