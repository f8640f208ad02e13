// The kart log's watch over races the sample race does not run: what it writes in which race-flow state.
#include "kart_test_world.h"

#include "race/flow/kart_race_log.h"
#include "race/flow/kart_race_watch.h"
#include "race/flow/race_flow_system.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <unistd.h>

namespace {
std::string kartLogText(const std::string& path) {
  std::string text;
  if (FILE* f = std::fopen(path.c_str(), "r")) {
    char buffer[4096];
    for (size_t n; (n = std::fread(buffer, 1, sizeof(buffer), f)) > 0;) text.append(buffer, n);
    std::fclose(f);
  }
  return text;
}

size_t occurrences(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// The menus' races go through the race flow with no sample race: the watch logs their karts from
// the grid on, marks each green light once, leaves the front end out, and goes on in the same
// file (one header, its clock running only in races) when the next race comes.
TEST_F(KartTestWorld, TheKartLogWatchesEachRaceOfTheRaceFlowIntoOneFile) {
  char folder[] = "/tmp/kova_kart_log_XXXXXX";
  ASSERT_NE(mkdtemp(folder), nullptr);
  const std::string path = std::string(folder) + "/karts.csv";
  KartRaceLog::setPath(path.c_str());
  spawnGrid();
  RaceFlowSystem flow;
  flow.raceManager = system->raceManager;
  KartRaceWatch watch;
  const struct {
    uint32_t state;
    int frames;
  } kSteps[] = {{eRaceIdle, 3},     {eRaceLoaded, 2},   {eRaceStarting, 2}, {eRaceRunning, 3},
                {eRaceIdle, 5},     {eRaceLoaded, 1},   {eRaceRunning, 2},  {eRaceIdle, 1}};
  for (const auto& step : kSteps) {
    flow.setState(step.state, 0.0);
    for (int i = 0; i < step.frames; ++i) watch.update(*system, nullptr, 0.5f);
  }
  watch.shutdown(*system);
  KartRaceLog::setPath("");
  const std::string text = kartLogText(path);
  std::remove(path.c_str());
  rmdir(folder);
  // 7 + 3 race frames of the four karts; the idle frames write nothing
  EXPECT_EQ(occurrences(text, "time,kart,x,y,z"), 1u) << text;
  EXPECT_EQ(occurrences(text, "\n"), 2u + 10u * 4u + 2u) << text;
  // the green lights at the first running frame of each race, the clock on from the first race
  EXPECT_EQ(occurrences(text, "\nevent,green,"), 2u) << text;
  EXPECT_NE(text.find("\nevent,green,2.5000\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\nevent,green,4.5000\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\n5.0000,3,"), std::string::npos) << text;
}
} // namespace
