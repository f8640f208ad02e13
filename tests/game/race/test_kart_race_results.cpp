// The race's results as JSON: one record a place with the entrant, driver, times, the estimated
// mark, best lap and points, the best lap the log shows beside them, and a failed write reported.
#include "race/flow/kart_race_results.h"

#include "support/kt_capture_log.h"
#include "player.h"
#include "progression/entrants/entrant.h"
#include "progression/tables/experience_award_table.h"
#include "race/flow/race_results_table.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

namespace {
const char* driverOf(int32_t slot) { return slot == 0 ? "Zo\"e\\" : slot == 1 ? "Max" : ""; }

// Runs the writer on a stream in memory and returns its text. Without an award the header's
// pointer stays null and the output ends after the results array.
std::string written(const RaceResultsTable& table, const KartRaceAward* award = nullptr) {
  char buffer[4096] = {};
  // The stream gets one byte less than the zeroed buffer, so a terminator remains even when the
  // text fills it, and the conversion to a string on return stops in time.
  FILE* out = fmemopen(buffer, sizeof(buffer) - 1, "w");
  KartRaceResultsHeader header;
  header.award = award;
  header.track = "Harbour Loop", header.mode = "Race", header.laps = 3, header.seed = 11, header.difficulty = "hard";
  EXPECT_EQ(KartRaceResults::write(out, header, table, &driverOf), 0);
  // Closing flushes what the stream still holds into the buffer, so it has to come before the
  // buffer is read.
  std::fclose(out);
  return buffer;
}
} // namespace

TEST(KartRaceResults, EachPlaceIsARecordAndATimeNeverDrivenIsNull) {
  Entrant entrants[3];
  Player player;
  // Ids start at 100 so that they differ from the slots: slot 1 is entrant 101, and a record that
  // mixed the two fields up would not match.
  for (int32_t i = 0; i < 3; ++i) entrants[i].slotIndex = i, entrants[i].id = 100u + static_cast<uint32_t>(i);
  entrants[0].player = &player;
  RaceResultsTable table;
  table.selectPrimary(RaceResultsTable::kFinishTime);
  // The times are exact in binary, so four decimals print without rounding: 145.25 becomes
  // 145.2500. JSON has no infinity, and both the infinite finish and the 1e38 best lap must come
  // out as null.
  struct Case {
    int32_t slot;
    float finish, bestLap;
    uint8_t estimated;
  } const kCases[] = {{1, 145.25f, 47.5f, 0}, {0, 146.5f, 1e38f, 0}, {2, INFINITY, 1e38f, 1}};
  for (const Case& c : kCases) {
    RaceResultRecord record;
    // The record's points of 3 appear in the text as "score"; the "points" and "total_points"
    // fields stay 0 in this test.
    record.finishTime = c.finish, record.bestLap = c.bestLap, record.estimated = c.estimated, record.points = 3;
    ASSERT_NE(table.addResult(&entrants[c.slot], record), nullptr);
  }
  // the table's best lap is the one written: slots 0 and 2 finished none
  EXPECT_EQ(written(table),
            "{\"track\":\"Harbour Loop\",\"mode\":\"Race\",\"laps\":3,\"seed\":11,\"difficulty\":\"hard\",\"results\":[\n"
            "  {\"position\":1,\"entrant\":101,\"slot\":1,\"player\":false,\"driver\":\"Max\",\"finish_time\":145.2500,"
            "\"estimated\":false,\"best_lap\":47.5000,\"score\":3,\"eliminated\":false,\"left\":false,\"points\":0,\"total_points\":0},\n"
            "  {\"position\":2,\"entrant\":100,\"slot\":0,\"player\":true,\"driver\":\"Zo\\\"e\\\\\",\"finish_time\":146.5000,"
            "\"estimated\":false,\"best_lap\":null,\"score\":3,\"eliminated\":false,\"left\":false,\"points\":0,\"total_points\":0},\n"
            "  {\"position\":3,\"entrant\":102,\"slot\":2,\"player\":false,\"driver\":\"\",\"finish_time\":null,"
            "\"estimated\":true,\"best_lap\":null,\"score\":3,\"eliminated\":false,\"left\":false,\"points\":0,\"total_points\":0}\n"
            "]}\n");
}

// The log's best lap of a kart is the one its results show, whatever its record timed afterwards.
TEST(KartRaceResults, TheBestLapShownIsTheResultsOwnThenTheRecords) {
  Entrant entrants[3];
  RaceResultsTable table;
  table.selectPrimary(RaceResultsTable::kFinishTime);
  RaceResultRecord record;
  record.finishTime = 100.0f, record.bestLap = 47.5f;
  ASSERT_NE(table.addResult(&entrants[0], record), nullptr);
  // Entrant 1 is in the table without a lap and entrant 2 is never added, which gives the three
  // situations bestLapOf has to tell apart.
  ASSERT_NE(table.addLeft(&entrants[1]), nullptr);
  struct Case {
    const char* what;
    float recordBest;
    float shown;
  } const kCases[] = {{"finished: its result's, not a lap driven after it", 46.0f, 47.5f},
                      {"left: no best lap, as its result", 30.0f, KartRaceResults::kNoLap},
                      {"still racing: its record's", 48.0f, 48.0f}};
  for (int i = 0; i < 3; ++i) {
    // Each record's lap is set after the results were added and differs from the table's, so the
    // answer shows its source: entrant 0 has 46.0 here but must still show 47.5.
    entrants[i].score.bestLap = kCases[i].recordBest;
    const float shown = KartRaceResults::bestLapOf(table, entrants[i]);
    // Any value from kNoLap upwards counts as no lap, so two such values agree without being
    // equal; real laps must match exactly.
    EXPECT_TRUE(shown == kCases[i].shown || (kCases[i].shown >= KartRaceResults::kNoLap && shown >= KartRaceResults::kNoLap))
        << kCases[i].what << ": " << shown;
  }
}

TEST(KartRaceResults, TheLeadPlayersAwardFollowsThePlaces) {
  RaceResultsTable table;
  RaceAwardSummary summary;
  // Six different values, so an entry written twice or out of order changes the text.
  const uint32_t xp[6] = {1, 2, 3, 4, 5, 6};
  for (int i = 0; i < 6; ++i) summary.xp[i] = xp[i];
  summary.licenceBefore = 1, summary.licenceAfter = 2, summary.licenceXpBefore = 390, summary.licenceXpAfter = 410;
  // Filled by position: level 3 to 4, 25 gems, 1 goal this race and 7 in total. It keeps the
  // address of summary, which therefore has to outlive it.
  const KartRaceAward award{&summary, 3, 4, 25, 1, 7};
  // With no entrants the array still opens and closes, and the comma after it belongs to the
  // award.
  EXPECT_EQ(written(table, &award),
            "{\"track\":\"Harbour Loop\",\"mode\":\"Race\",\"laps\":3,\"seed\":11,\"difficulty\":\"hard\",\"results\":[\n],\n"
            "\"award\":{\"xp\":[1,2,3,4,5,6],\"level_before\":3,\"level_after\":4,\"licence_before\":1,\"licence_after\":2,"
            "\"licence_xp_before\":390,\"licence_xp_after\":410,\"gems\":25,\"goals_this_race\":1,\"goals_total\":7}}\n");
}

TEST(KartRaceResults, AWriteThatFailsAnswersItsCodeWithALogLine) {
  RaceResultsTable table;
  KtCaptureLog log;
  // On Linux /dev/full can be opened but refuses the data with a no-space error, so this is a
  // failure of writing; the missing folder below fails earlier, on opening, and has its own code.
  EXPECT_EQ(KartRaceResults::writeFile("/dev/full", KartRaceResultsHeader{}, table, nullptr), KtErr::kIoError);
  EXPECT_TRUE(log.contains("Race results: the write failed")) << log.text();
  EXPECT_EQ(KartRaceResults::writeFile("/no/such/folder/results.json", KartRaceResultsHeader{}, table, nullptr), KtErr::kNotFound);
  EXPECT_TRUE(log.contains("Race results: cannot write /no/such/folder/results.json")) << log.text();
}

namespace {
// A file that cannot be opened reads as an empty string, the same as an empty file.
std::string contentsOf(const std::string& path) {
  std::string text;
  if (FILE* in = std::fopen(path.c_str(), "r")) {
    char buffer[512];
    // Appends the count fread returned, not the buffer's size: 600 bytes arrive as 512 and then
    // 88, and a count of 0 ends the loop.
    for (size_t n; (n = std::fread(buffer, 1, sizeof(buffer), in)) > 0;) text.append(buffer, n);
    std::fclose(in);
  }
  return text;
}
} // namespace

// Results replace their file only when whole: the old file stays when the new one cannot be made.
TEST(KartRaceResults, TheFileIsReplacedOnlyByWholeResults) {
  // A writable array, because mkdtemp replaces the six X characters in place; path may be built
  // from it only after that call.
  char folder[] = "/tmp/kova_results_XXXXXX";
  ASSERT_NE(mkdtemp(folder), nullptr);
  const std::string path = std::string(folder) + "/results.json", beside = path + KartRaceResults::kNewSuffix;
  FILE* old = std::fopen(path.c_str(), "w");
  ASSERT_NE(old, nullptr);
  std::fputs("last race\n", old);
  std::fclose(old);
  RaceResultsTable table;
  KtCaptureLog log;
  // the file beside cannot be made (a folder holds its name): the last results stay
  ASSERT_EQ(mkdir(beside.c_str(), 0700), 0);
  // A folder cannot be opened for writing as a file, whatever rights the test runs with, so this
  // attempt fails before any result is written.
  EXPECT_NE(KartRaceResults::writeFile(path.c_str(), KartRaceResultsHeader{}, table, nullptr), 0);
  EXPECT_EQ(contentsOf(path), "last race\n");
  EXPECT_TRUE(log.contains("Race results: cannot write")) << log.text();
  // With the folder gone the same call can succeed, so the obstacle alone caused the earlier
  // failure.
  ASSERT_EQ(rmdir(beside.c_str()), 0);
  // whole results take the file's place, and nothing is left beside it
  EXPECT_EQ(KartRaceResults::writeFile(path.c_str(), KartRaceResultsHeader{}, table, nullptr), 0);
  // Searching backwards from position 0 can match only at the very start, which makes this a
  // prefix test.
  EXPECT_EQ(contentsOf(path).rfind("{\"track\":", 0), 0u) << contentsOf(path);
  EXPECT_NE(access(beside.c_str(), F_OK), 0);
  // The file goes first, as rmdir removes only an empty folder.
  std::remove(path.c_str());
  rmdir(folder);
}
