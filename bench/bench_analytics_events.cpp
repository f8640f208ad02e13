// An analytics event's parameter text with its SubEventID (9 pairs: the id and 8 of the event's
// own, with the MD5 of UUID, date and name) beside snprintf of the same text plus OpenSSL's MD5.
#include "framework/analytics_events.h"
#include "platform/ios/analytics_manager.h"

#include <benchmark/benchmark.h>
#include <openssl/evp.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {
// A constant clock, given to the manager and also read by refFormat, so both sides work from the
// same second in every iteration.
int32_t fixedNow() { return 1700000000; }

class RaceReport final : public AnalyticsEvent {
public:
  const char* name() const override { return "GAME_RaceCompleted"; }
  // Each call continues at the position the previous one returned. Only the final pointer is
  // tested, so the chain relies on a failed append carrying its null through to the end. The
  // literals here are repeated in refFormat and must be kept equal.
  bool appendParams(char* dst, char* end, const char* subEventId) const override {
    // A null id leaves the pair out, giving 8 pairs instead of 9.
    if (subEventId != nullptr) dst = AnalyticsEvents::appendString("SubEventID", subEventId, dst, end);
    dst = AnalyticsEvents::appendString("Track", "Harbour", dst, end);
    dst = AnalyticsEvents::appendInt("RaceTime", 93412, dst, end);
    dst = AnalyticsEvents::appendInt("Position", 2, dst, end);
    dst = AnalyticsEvents::appendFloat("BestLap", 31.25f, dst, end);
    dst = AnalyticsEvents::appendBool("Won", false, dst, end);
    dst = AnalyticsEvents::appendString("Driver", "Vixen", dst, end);
    dst = AnalyticsEvents::appendInt("Stars", 140, dst, end);
    return AnalyticsEvents::appendBool("UsedBoost", true, dst, end) != nullptr;
  }
};

void kovaFormat(benchmark::State& state) {
  // The clock is set before the manager is created and put back to null after it is destroyed, so
  // the fixed time does not reach other benchmarks.
  AnalyticsManager::setClock(&fixedNow);
  AnalyticsManager::create();
  const RaceReport report;
  char text[AnalyticsEvents::kMaxText];
  size_t bytes = 0;
  for (auto _ : state) {
    // Made inside the loop so that the cost of the id counts in each iteration, as the digest does
    // in refFormat.
    const char* id = AnalyticsEvents::generateSubEventId(report.name());
    if (!report.appendParams(text, text + sizeof(text), id)) state.SkipWithError("did not fit");
    benchmark::DoNotOptimize(text);
    bytes += std::strlen(text);
  }
  benchmark::DoNotOptimize(bytes);
  AnalyticsManager::destroy();
  AnalyticsManager::setClock(nullptr);
}

void refFormat(benchmark::State& state) {
  const std::string uuid;  // as the manager's without a device id
  char text[1024];
  size_t bytes = 0;
  for (auto _ : state) {
    char date[64];
    const time_t seconds = fixedNow();
    tm local{};
    localtime_r(&seconds, &local);
    std::snprintf(date, sizeof(date), "%04d/%02d/%02d %02d:%02d:%02d", local.tm_year + 1900, local.tm_mon + 1,
                  local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
    const std::string input = uuid + date + "GAME_RaceCompleted";
    unsigned char digest[EVP_MAX_MD_SIZE];
    EVP_Digest(input.data(), input.size(), digest, nullptr, EVP_md5(), nullptr);
    char id[33];
    // Each byte becomes two hex digits, and the size 3 leaves room for the terminator, which the
    // next byte overwrites. The last write covers id[30] to id[32], exactly filling the 33
    // characters.
    for (int i = 0; i < 16; ++i) std::snprintf(id + i * 2, 3, "%02x", digest[i]);
    std::snprintf(text, sizeof(text),
                  "SubEventID^%s^Track^%s^RaceTime^%d^Position^%d^BestLap^%f^Won^%s^Driver^%s^Stars^%d^UsedBoost^%s^", id,
                  "Harbour", 93412, 2, 31.25, "N", "Vixen", 140, "Y");
    benchmark::DoNotOptimize(text);
    bytes += std::strlen(text);
  }
  benchmark::DoNotOptimize(bytes);
}
} // namespace

BENCHMARK(kovaFormat)->Name("Kova/AnalyticsEvent9Pairs");
BENCHMARK(refFormat)->Name("Ref/AnalyticsEvent9Pairs");
