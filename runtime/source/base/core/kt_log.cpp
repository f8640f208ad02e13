// The log sink: one process-wide function pointer, swapped atomically.
#include "base/core/kt_log.h"

#include "base/core/kt_clock.h"
#include "base/core/kt_string.h"

#include <atomic>
#include <cstdio>

namespace {

// Routes formatted messages to one installed sink, shared by the whole process. setSink publishes
// a record that pairs the function with its user pointer, and outputVa loads that record, formats
// into a stack buffer and calls the sink. The static output functions and the KtLog object's print
// and write all end in outputVa, so without a sink they produce nothing.
struct SinkRecord {
  KtLogSink sink;
  void* user;
};

// Sinks are swapped rarely (start-up, test fixtures); records are never freed so readers stay safe.
SinkRecord g_records[64];
std::atomic<unsigned> g_nextRecord{0};
std::atomic<SinkRecord*> g_current{nullptr};
std::atomic<uint32_t> g_warnings{0};

int builtinHook(const char*, const char*) { return 0; }

} // namespace

KtLogSink KtLog::setSink(KtLogSink sink, void* user, void** previousUser) {
  SinkRecord* record = nullptr;
  if (sink) {
    record = &g_records[g_nextRecord.fetch_add(1) % 64];
    // Both fields are filled before the exchange below publishes the record, so a reader that
    // loads the pointer sees a matching function and user value.
    record->sink = sink;
    record->user = user;
  }
  // A null sink stores a null record, which switches output off. The old function and user pointer
  // go back to the caller, who can reinstall them later.
  SinkRecord* old = g_current.exchange(record);
  if (previousUser) *previousUser = old ? old->user : nullptr;
  return old ? old->sink : nullptr;
}

bool KtLog::hasSink() { return g_current.load(std::memory_order_acquire) != nullptr; }

namespace {
std::atomic<bool> g_frameTraces{false};
} // namespace

void KtLog::setFrameTraces(bool on) { g_frameTraces.store(on, std::memory_order_relaxed); }
// Traces need both the switch and a sink, so callers can skip preparing output that would go
// nowhere.
bool KtLog::frameTraces() { return g_frameTraces.load(std::memory_order_relaxed) && hasSink(); }

void KtLog::stderrSink(void*, const char* channel, const char* text) {
  // A message written without its newline would run into the next one.
  const size_t length = KtString::length(text);
  // The length check keeps an empty text from reading the byte before its start.
  const char* end = length > 0 && text[length - 1] == '\n' ? "" : "\n";
  if (channel && channel[0] != 0)
    fprintf(stderr, "[%s] %s%s", channel, text, end);
  else
    fprintf(stderr, "%s%s", text, end);
}

void KtLog::outputVa(const char* channel, const char* fmt, va_list args) {
  SinkRecord* record = g_current.load(std::memory_order_acquire);
  if (!record) return;
  char buffer[kMaxMessage];
  // formatArgs also answers negative for a message that was merely cut to the buffer. Such a
  // message is still delivered; it is dropped only when nothing was written.
  if (KtString::formatArgs(buffer, sizeof(buffer), fmt, args) < 0 && buffer[0] == 0) return;
  record->sink(record->user, channel, buffer);
}

void KtLog::output(const char* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  outputVa(nullptr, fmt, args);
  va_end(args);
}

void KtLog::outputArgs(const char* channel, const char* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  outputVa(channel, fmt, args);
  va_end(args);
}

void KtLog::warning(const char* channel, const char* fmt, ...) {
  // Counted before the sink is looked up, so warnings add to the total even when no output is
  // installed.
  g_warnings.fetch_add(1, std::memory_order_relaxed);
  va_list args;
  va_start(args, fmt);
  outputVa(channel, fmt, args);
  va_end(args);
}

uint32_t KtLog::warningCount() { return g_warnings.load(std::memory_order_relaxed); }

void KtLog::resetWarningCount() { g_warnings.store(0, std::memory_order_relaxed); }

KtLogOutputHook KtLog::setOutputHook(KtLogOutputHook) { return builtinHook; }

KtLog::KtLog(bool stamps) : createdAt(KtClock::ticks()), timeStamps(stamps) {}

KtLog::~KtLog() = default;

int KtLog::open(const char* name) {
  print("TRACE", "Log %s Started", name ? name : "");
  newLine();
  return 1;
}

int KtLog::close() {
  print("TRACE", "Log Closed");
  newLine();
  return 1;
}

int KtLog::print(const char* channel, const char* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  int r = printArgs(channel, fmt, args);
  va_end(args);
  return r;
}

int KtLog::printArgs(const char* channel, const char* fmt, va_list args) {
  if (timeStamps) {
    // Time since this object was constructed: 12345 ms prints as "0012.345 ". The stamp goes to
    // the sink as a call of its own, without a channel, ahead of the message.
    const uint64_t elapsedMs = (KtClock::ticks() - createdAt) / (KtClock::kTicksPerSecond / 1000);
    output("%04u.%03u ", static_cast<unsigned>(elapsedMs / 1000), static_cast<unsigned>(elapsedMs % 1000));
  }
  outputVa(channel, fmt, args);
  return 1;
}

int KtLog::write(const char* text) {
  // The text is passed as an argument, not as the format, so a percent sign in it is printed
  // literally.
  output("%s", text ? text : "");
  return 1;
}

int KtLog::newLine() { return write("\n"); }
