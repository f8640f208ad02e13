// The race's results as JSON.
#include "race/flow/kart_race_results.h"

#include "base/core/kt_log.h"
#include "framework/database/database.h"
#include "framework/database/driver_database_entries.h"
#include "player.h"
#include "progression/entrants/entrant.h"
#include "progression/tables/experience_award_table.h"
#include "race/flow/race_results_table.h"

#include <cerrno>
#include <cmath>
#include <cstdio>

#include <sys/stat.h>
#include <unistd.h>

namespace {
// A JSON string's body: quotes, backslashes and control characters escaped.
void writeString(FILE* out, const char* text) {
  // Null text comes out as an empty string "", so the document stays valid JSON.
  std::fputc('"', out);
  for (const char* c = text != nullptr ? text : ""; *c != 0; ++c) {
    // Where plain char is signed, a byte such as 0xC3 would read as -61, fall below 0x20 and be
    // escaped as a control character. Unsigned, it is 195 and passes through unchanged, so UTF-8
    // names survive.
    const unsigned char u = static_cast<unsigned char>(*c);
    if (u == '"' || u == '\\') std::fprintf(out, "\\%c", u);
    else if (u < 0x20) std::fprintf(out, "\\u%04x", u);
    else std::fputc(u, out);
  }
  std::fputc('"', out);
}

// Times as seconds with four places; a time that never came (not finite, or the no-lap mark) as null.
void writeTime(FILE* out, float seconds) {
  // The finite test is needed beside the limit: negative infinity is below kNoLap, and JSON has no
  // way to write an infinity or NaN. 83.25 gives 83.2500, 1e30 gives null.
  if (std::isfinite(seconds) && seconds < KartRaceResults::kNoLap) std::fprintf(out, "%.4f", static_cast<double>(seconds));
  else std::fputs("null", out);
}
// Continues the object that write() has open: the leading comma follows the results array, and
// returning early adds nothing, so the closing brace still fits.
void writeAward(FILE* out, const KartRaceAward* award) {
  if (award == nullptr || award->summary == nullptr) return;
  const RaceAwardSummary& s = *award->summary;
  std::fprintf(out, ",\n\"award\":{\"xp\":[%u,%u,%u,%u,%u,%u]", s.xp[0], s.xp[1], s.xp[2], s.xp[3], s.xp[4], s.xp[5]);
  std::fprintf(out, ",\"level_before\":%u,\"level_after\":%u,\"licence_before\":%u,\"licence_after\":%u", award->levelBefore,
               award->levelAfter, s.licenceBefore, s.licenceAfter);
  std::fprintf(out, ",\"licence_xp_before\":%u,\"licence_xp_after\":%u,\"gems\":%u,\"goals_this_race\":%u,\"goals_total\":%u}",
               s.licenceXpBefore, s.licenceXpAfter, award->gems, award->goalsThisRace, award->goalsTotal);
}
} // namespace

// The stream stays open and remains the caller's to close.
KtErrorCode KartRaceResults::write(FILE* out, const KartRaceResultsHeader& header, const RaceResultsTable& results,
                                   DriverName driver) {
  std::fputs("{\"track\":", out);
  writeString(out, header.track);
  std::fputs(",\"mode\":", out);
  writeString(out, header.mode);
  std::fprintf(out, ",\"laps\":%u,\"seed\":%u,\"difficulty\":", header.laps, header.seed);
  writeString(out, header.difficulty);
  std::fputs(",\"results\":[", out);
  for (uint32_t n = 0; n < results.count(); ++n) {
    const RaceResult& r = *results.finalAt(n);
    // A result without an entrant is still listed, with slot -1 and id 0. The driver callback then
    // gets -1, so it must accept that.
    const int32_t slot = r.entrant != nullptr ? r.entrant->slotIndex : -1;
    // the player is this device's own: a peer's player races here as a remote one
    const bool player = r.entrant != nullptr && r.entrant->player != nullptr && r.entrant->player->isLocal();
    // The comma goes before each record but the first, so none trails the last. Row 0 is position
    // 1.
    std::fprintf(out, "%s\n  {\"position\":%u,\"entrant\":%u,\"slot\":%d,\"player\":%s,\"driver\":", n == 0 ? "" : ",", n + 1,
                 r.entrant != nullptr ? r.entrant->id : 0u, slot, player ? "true" : "false");
    writeString(out, driver != nullptr ? driver(slot) : "");
    std::fputs(",\"finish_time\":", out);
    writeTime(out, r.finishTime);
    std::fprintf(out, ",\"estimated\":%s,\"best_lap\":", r.estimated != 0 ? "true" : "false");
    writeTime(out, r.bestLap);
    // The keys differ from the fields: "score" is the result's points, "points" its awardedPoints.
    std::fprintf(out, ",\"score\":%u,\"eliminated\":%s,\"left\":%s,\"points\":%u,\"total_points\":%u}", r.points,
                 r.eliminated != 0 ? "true" : "false", r.left != 0 ? "true" : "false", r.awardedPoints, r.totalPoints);
  }
  std::fputs("\n]", out);
  writeAward(out, header.award);
  std::fputs("}\n", out);
  // The calls above go unchecked because the stream's error flag stays set once one fails.
  // Flushing first brings out errors, such as a full disk, still hidden in the buffer.
  if (std::fflush(out) != 0 || std::ferror(out) != 0) {
    KtLog::warning("GAME", "Race results: the write failed\n");
    return KtError::setLast(KtErr::kIoError);
  }
  return 0;
}

// Results are matched by the entrant's address, not its id. A matching result without a finite lap
// gives kNoLap and does not fall back to the entrant's record.
float KartRaceResults::bestLapOf(const RaceResultsTable& results, const Entrant& entrant) {
  for (uint32_t n = 0; n < results.count(); ++n)
    if (const RaceResult* r = results.finalAt(n); r->entrant == &entrant) return std::isfinite(r->bestLap) ? r->bestLap : kNoLap;
  return entrant.score.bestLap;
}

int32_t KartRaceResults::scoreOf(const RaceResultsTable& results, const Entrant& entrant) {
  for (uint32_t n = 0; n < results.count(); ++n)
    if (const RaceResult* r = results.finalAt(n); r->entrant == &entrant) return static_cast<int32_t>(r->points);
  return entrant.score.points;
}

KtErrorCode KartRaceResults::writeFile(const char* path, const KartRaceResultsHeader& header, const RaceResultsTable& results,
                                       DriverName driver) {
  // A device or a pipe is written as it is; a file is replaced only once its successor is whole,
  // so a run stopped mid-write (or one that never gets here) leaves the last results as they were.
  struct stat st;
  // A path that does not exist yet fails stat and takes the temporary-file route too.
  const bool inPlace = stat(path, &st) == 0 && !S_ISREG(st.st_mode);
  char temp[1024];
  // snprintf returns the length it needed, without the terminator: a path of 1019 characters plus
  // the suffix's 4 just fits, 1020 is refused rather than cut to another name.
  if (!inPlace && std::snprintf(temp, sizeof(temp), "%s%s", path, kNewSuffix) >= static_cast<int>(sizeof(temp))) {
    KtLog::warning("GAME", "Race results: cannot write %s (the name is too long)\n", path);
    return KtError::setLast(KtErr::kInvalid);
  }
  const char* target = inPlace ? path : temp;
  // Mode "w" empties a temporary file left by an earlier stopped run.
  FILE* out = std::fopen(target, "w");
  if (out == nullptr) {
    KtLog::warning("GAME", "Race results: cannot write %s\n", path);
    return KtError::setLast(errno == ENOENT ? KtErr::kNotFound : KtErr::kIoError);
  }
  KtErrorCode code = write(out, header, results, driver);
  // Must follow the flush in write(), since fsync covers only what has left the stream's buffer,
  // and precede the rename, so the name never moves to data not yet on disk.
  if (code == 0 && !inPlace && fsync(fileno(out)) != 0) code = KtError::setLast(KtErr::kIoError);
  // Closed even after a failure, so the handle is not leaked. Closing can itself report a failed
  // write, hence it comes before the rename.
  const bool closed = std::fclose(out) == 0;
  if (code == 0 && !closed) code = KtError::setLast(KtErr::kIoError);
  if (code == 0 && !inPlace && std::rename(temp, path) != 0) code = KtError::setLast(KtErr::kIoError);
  // Only the temporary file is removed, never a device or pipe at path.
  if (code != 0 && !inPlace) (void)std::remove(temp);
  if (code != 0 && closed) KtLog::warning("GAME", "Race results: %s was not replaced (code %d)\n", path, static_cast<int32_t>(code));
  else if (!closed) KtLog::warning("GAME", "Race results: %s did not close\n", path);
  return code;
}
