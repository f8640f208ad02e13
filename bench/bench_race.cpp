// A whole race: kova's sample race with 4 and 12 karts on the test track, on the fixed 1/60 s
// step with the null devices and no frame pacing, for 60 s of game time. Each case runs the
// program twice (start-up frames alone, then the same plus 3600 frames) and keeps the
// difference, so start-up cancels. Kova rows use the program's worker map and threads. Against
// them, Ref rows of Race<N>Karts60s run the same race with every job inline (the map's sets
// without workers) and are timed by the child's CPU time (user + system), so their ratio is
// threaded CPU / inline CPU; Ref rows of Race<N>KartsOneWorker run it with every set on one
// worker and all else as the Kova row, timed by wall time, so their ratio says what the
// program's worker map buys against one worker. The counters give CPU ms per
// simulated kart-second, simulated seconds per wall second and the wall time.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {
constexpr int kStartFrames = 120;  // the grid spawns and the race starts within these
constexpr int kRaceFrames = 3600;  // 60 s of game time on the fixed step

// The program's worker map with its sets kept and no worker threads: every job runs inline.
const char* const kInlineMap = R"(<?xml version="1.0" encoding="utf-8"?>
<workerMap>
  <workerSet name="generic_workers" jobpoolsize="0x10000"/>
  <workerSet name="handling" jobpoolsize="0x1000"/>
  <workerSet name="physics" jobpoolsize="0x1000"/>
  <workerSet name="renderflush" jobpoolsize="0x1000"/>
  <workerSet name="Animation" jobpoolsize="0x4000"/>
</workerMap>
)";

// The program's worker map with every set served by one worker thread.
const char* const kOneWorkerMap = R"(<?xml version="1.0" encoding="utf-8"?>
<workerMap>
  <workerThread name="worker_0" stacksize="0x10000" core="0" priority="normal"/>
  <workerSet name="generic_workers" jobpoolsize="0x10000"><worker thread="worker_0"/></workerSet>
  <workerSet name="handling" jobpoolsize="0x1000"><worker thread="worker_0"/></workerSet>
  <workerSet name="physics" jobpoolsize="0x1000"><worker thread="worker_0"/></workerSet>
  <workerSet name="renderflush" jobpoolsize="0x1000"><worker thread="worker_0"/></workerSet>
  <workerSet name="Animation" jobpoolsize="0x4000"><worker thread="worker_0"/></workerSet>
  <workerSet name="save" jobpoolsize="0x1000"><worker thread="worker_0"/></workerSet>
  <workerSet name="image_downloader" jobpoolsize="0x1000"><worker thread="worker_0"/></workerSet>
  <jobChain name="rendering" stacksize="0x10000" commandCore="0" commandPriority="aboveNormal">
    <thread core="0" priority="normal"/>
  </jobChain>
  <jobChain name="particles" stacksize="0x10000" commandCore="0" commandPriority="aboveNormal">
    <thread core="0" priority="normal"/>
  </jobChain>
  <jobChain name="Animation" stacksize="0x10000" commandCore="0" commandPriority="aboveNormal">
    <thread core="0" priority="normal"/>
  </jobChain>
</workerMap>
)";

enum class Map { kProgram, kInline, kOneWorker };

bool writeFile(const std::string& path, const char* text) {
  FILE* f = std::fopen(path.c_str(), "w");
  if (f == nullptr) return false;
  const bool ok = std::fputs(text, f) >= 0;
  return std::fclose(f) == 0 && ok;
}

// A resources folder whose data/ is the source tree's, with the fixed step (and any map but the
// program's) in the data_ios/ overlay; empty when it cannot be made.
std::string makeResources(Map map) {
  char pattern[] = "/tmp/kova_bench_race_XXXXXX";
  if (mkdtemp(pattern) == nullptr) return {};
  const std::string dir = pattern;
  const std::string system = dir + "/data_ios/system";
  if (mkdir((dir + "/data_ios").c_str(), 0755) != 0 || mkdir(system.c_str(), 0755) != 0 ||
      mkdir((dir + "/docs").c_str(), 0755) != 0 || symlink(KOVA_SOURCE_DIR "/data", (dir + "/data").c_str()) != 0)
    return {};
  // the same set-up for every row but the map: the ratio is what the map's workers buy
  const char* const config = "<config><configset name=\"TimeManager\"><property name=\"mode\" value=\"fixed\"/></configset></config>\n";
  if (!writeFile(system + "/config_user.xml", config)) return {};
  const char* mapText = map == Map::kInline ? kInlineMap : map == Map::kOneWorker ? kOneWorkerMap : nullptr;
  if (mapText != nullptr && !writeFile(system + "/worker_map.xml", mapText)) return {};
  return dir;
}

struct Cost {
  double cpu = 0.0;   // s, user + system of the child
  double wall = 0.0;  // s
  bool ok = false;
};

Cost runKova(const std::string& resources, int karts, int frames) {
  const std::string docs = resources + "/docs", kartText = std::to_string(karts), frameText = std::to_string(frames);
  std::vector<const char*> argv = {KOVA_PROGRAM, "--resources", resources.c_str(), "--documents", docs.c_str(),
                                   "--fps", "0", "--gfx", "null", "--gl", "null", "--sound", "null",
                                   "--frames", frameText.c_str(), "--karts", kartText.c_str(), nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  Cost cost;
  pid_t pid = 0;
  const auto start = std::chrono::steady_clock::now();
  const int rc = posix_spawn(&pid, KOVA_PROGRAM, &actions, nullptr, const_cast<char* const*>(argv.data()), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return cost;
  int status = 0;
  rusage usage{};
  if (wait4(pid, &status, 0, &usage) != pid) return cost;
  cost.wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + 1e-6 * static_cast<double>(t.tv_usec); };
  cost.cpu = seconds(usage.ru_utime) + seconds(usage.ru_stime);
  cost.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  return cost;
}

// byWall: the rows' time is the wall time instead of the CPU time.
void raceCase(benchmark::State& state, Map map, bool byWall) {
  const int karts = static_cast<int>(state.range(0));
  const std::string resources = makeResources(map);
  if (resources.empty()) {
    state.SkipWithError("no resources folder");
    return;
  }
  double cpu = 0.0, wall = 0.0;
  for (auto _ : state) {
    const Cost start = runKova(resources, karts, kStartFrames);
    const Cost whole = runKova(resources, karts, kStartFrames + kRaceFrames);
    if (!start.ok || !whole.ok) {
      state.SkipWithError("kova failed");
      break;
    }
    cpu = whole.cpu - start.cpu;
    wall = whole.wall - start.wall;
    const double time = byWall ? wall : cpu;
    state.SetIterationTime(time > 0.0 ? time : 1e-9);
  }
  const double gameSeconds = kRaceFrames / 60.0;
  state.counters["cpu_ms_per_kart_s"] = 1000.0 * cpu / (gameSeconds * karts);
  state.counters["sim_s_per_wall_s"] = wall > 0.0 ? gameSeconds / wall : 0.0;
  state.counters["wall_s"] = wall;
  (void)std::system(("rm -rf " + resources).c_str());
}

} // namespace

// Alternating, so a change in the machine's load falls on both alike.
static const bool g_registered = [] {
  struct Row {
    const char* side;
    const char* suffix;
    Map map;
    bool byWall;
  };
  const Row rows[] = {{"Kova/", "Karts60s", Map::kProgram, false},
                      {"Ref/", "Karts60s", Map::kInline, false},
                      {"Kova/", "KartsOneWorker", Map::kProgram, true},
                      {"Ref/", "KartsOneWorker", Map::kOneWorker, true}};
  for (int karts : {4, 12})
    for (const Row& row : rows) {
      if (row.byWall && karts != 12) continue;  // the worker question is asked of the full grid
      const std::string name = std::string(row.side) + "Race" + std::to_string(karts) + row.suffix;
      benchmark::RegisterBenchmark(name.c_str(), raceCase, row.map, row.byWall)
          ->Arg(karts)
          ->UseManualTime()
          ->Iterations(1)
          ->Unit(benchmark::kMillisecond);
    }
  return true;
}();

BENCHMARK_MAIN();
