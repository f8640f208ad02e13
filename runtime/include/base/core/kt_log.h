// Log writers and the one process-wide output sink (empty unless a sink is installed).
#pragma once

#include <cstdarg>
#include <cstdint>

// Receives every line: channel is null for plain output. Must be thread-safe.
using KtLogSink = void (*)(void* user, const char* channel, const char* text);
// The trace hook's form: (channel, message) -> 0.
using KtLogOutputHook = int (*)(const char* channel, const char* message);

class KtLog {
public:
  // Messages longer than this are cut (terminator included).
  static constexpr int kMaxMessage = 1024;

  explicit KtLog(bool timeStamps = false);
  virtual ~KtLog();

  virtual int open(const char* name);  // "Log %s Started"
  virtual int close();                 // "Log Closed"
  int print(const char* channel, const char* fmt, ...) __attribute__((format(printf, 3, 4)));
  virtual int printArgs(const char* channel, const char* fmt, va_list args);
  virtual int write(const char* text);
  virtual int newLine();

  // Process-wide sink, printf-style. Does nothing (and formats nothing) without a sink.
  static void output(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
  static void outputArgs(const char* channel, const char* fmt, ...) __attribute__((format(printf, 2, 3)));
  static void outputVa(const char* channel, const char* fmt, va_list args);
  // A line about something refused or left out that the run survives: output as outputArgs
  // does, and counted (with or without a sink) so a program can say how many there were.
  static void warning(const char* channel, const char* fmt, ...) __attribute__((format(printf, 2, 3)));
  static uint32_t warningCount();
  static void resetWarningCount();
  // Returns the built-in hook; the given hook is not installed in this configuration.
  static KtLogOutputHook setOutputHook(KtLogOutputHook hook);

  // Installs the sink (null for none) and returns the previous one.
  static KtLogSink setSink(KtLogSink sink, void* user = nullptr, void** previousUser = nullptr);
  static bool hasSink();
  // Per-frame traces (a line every frame: the sound kit's render, the visibility cell, particle
  // slots, input states, the dashboard) go out only when asked for and a sink is installed; the
  // default log of a run says what a person wants to read.
  static void setFrameTraces(bool on);
  static bool frameTraces();
  // A sink that writes to standard error ("kova --log").
  static void stderrSink(void* user, const char* channel, const char* text);

  uint64_t createdAt;  // monotonic ticks when made
  bool timeStamps;
};
