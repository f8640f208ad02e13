// Game values: lookup by name in a database loaded from a 40,000-entry data file, beside
// std::unordered_map keyed by the names; and the whole load (digest, unscramble, build) per byte.
#include "base/core/memory/kt_memory_heap.h"
#include "framework/gamevalues/game_value.h"
#include "framework/gamevalues/game_value_data_asset.h"
#include "framework/gamevalues/game_value_database.h"
#include "gamevalues/game_value_data_writer.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace {

constexpr int kEntries = 40000;
constexpr uint32_t kHeapSize = 64u << 20;

struct Corpus {
  std::vector<std::string> names;
  std::vector<uint8_t> file;
  std::vector<uint32_t> probe;  // name indices in a fixed random order
};

// Dotted names and texts like the game's: mostly numbers, some strings, lists and curves.
const Corpus& corpus() {
  static const Corpus c = [] {
    Corpus out;
    GameValueDataWriter writer(GameValueDatabase::kMain);
    std::mt19937 rng(7);
    for (int i = 0; i < kEntries; ++i) {
      std::string name = "group" + std::to_string(i % 97) + ".item_" + std::to_string(i) + ".value";
      const uint32_t kind = rng() % 8;
      const uint8_t code = kind < 3 ? GameValueCode::kInt
                         : kind < 5 ? GameValueCode::kFloat
                         : kind < 6 ? GameValueCode::kString
                         : kind < 7 ? GameValueCode::kFloatList
                                    : GameValueCode::kCurve;
      const std::string text = code == GameValueCode::kInt      ? std::to_string(rng() % 1000)
                             : code == GameValueCode::kFloat    ? std::to_string((rng() % 1000) / 8.0)
                             : code == GameValueCode::kString   ? "label_" + std::to_string(i)
                                                                : "0,0.25,0.5,0.75,1";
      writer.add(name.c_str(), code, text);
      out.names.push_back(std::move(name));
    }
    out.file = writer.write();
    for (int i = 0; i < 4096; ++i) out.probe.push_back(rng() % kEntries);
    return out;
  }();
  return c;
}

struct LoadedDatabase {
  std::unique_ptr<uint8_t[]> heapMemory{new uint8_t[kHeapSize]};
  KtMemoryHeap heap{heapMemory.get(), kHeapSize, [] {
                      KtPoolParams params("GAME_VALUE_DB");
                      params.kindWord = 32;
                      return params;
                    }()};
  std::unique_ptr<GameValueDatabase> db;
  std::vector<uint8_t> bytes;

  void load(bool verify) {
    db = std::make_unique<GameValueDatabase>(&heap, nullptr);
    bytes = corpus().file;
    GameValueDataAsset asset(bytes.data(), static_cast<uint32_t>(bytes.size()), db.get(), verify);
    asset.submit(nullptr);
  }
};

void Kova_LookupByName(benchmark::State& state) {
  LoadedDatabase loaded;
  loaded.load(true);
  const Corpus& c = corpus();
  size_t found = 0;
  for (auto _ : state) {
    for (uint32_t index : c.probe) found += loaded.db->lookup(c.names[index].c_str())->value != nullptr;
  }
  if (found != state.iterations() * c.probe.size()) state.SkipWithError("a name was not found");
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(c.probe.size()));
}
BENCHMARK(Kova_LookupByName)->Name("Kova/GameValueLookup40k");

struct TransparentHash {
  using is_transparent = void;
  size_t operator()(std::string_view text) const { return std::hash<std::string_view>()(text); }
};

void Ref_LookupByName(benchmark::State& state) {
  // The same names and values, found through the standard map at its best: no string built
  // per lookup (heterogeneous find on a view of the name).
  LoadedDatabase loaded;
  loaded.load(true);
  const Corpus& c = corpus();
  std::unordered_map<std::string, const GameValue*, TransparentHash, std::equal_to<>> map;
  map.reserve(c.names.size());
  for (const std::string& name : c.names) map.emplace(name, loaded.db->lookup(name.c_str())->value);
  size_t found = 0;
  for (auto _ : state) {
    for (uint32_t index : c.probe) {
      auto it = map.find(std::string_view(c.names[index].c_str()));
      found += it != map.end() && it->second != nullptr;
    }
  }
  if (found != state.iterations() * c.probe.size()) state.SkipWithError("a name was not found");
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(c.probe.size()));
}
BENCHMARK(Ref_LookupByName)->Name("Ref/GameValueLookup40k");

void Kova_LoadWholeFile(benchmark::State& state) {
  // The pool exists before the load, as the game's map-built pool does; fresh file bytes and
  // tearing the database down are outside the timing.
  const bool verify = state.range(0) != 0;
  LoadedDatabase loaded;
  for (auto _ : state) {
    state.PauseTiming();
    loaded.db.reset();
    loaded.bytes = corpus().file;
    state.ResumeTiming();
    loaded.db = std::make_unique<GameValueDatabase>(&loaded.heap, nullptr);
    GameValueDataAsset asset(loaded.bytes.data(), static_cast<uint32_t>(loaded.bytes.size()), loaded.db.get(), verify);
    asset.submit(nullptr);
    benchmark::DoNotOptimize(loaded.db->getLayers()[0]->entries.count());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(corpus().file.size()));
  state.counters["file_bytes"] = static_cast<double>(corpus().file.size());
}
BENCHMARK(Kova_LoadWholeFile)->Name("Kova/GameValueLoadWholeFile")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

} // namespace
