// Text to a file without making the caller wait for the file system: callers format into a
// 4096-byte ring under a mutex, and a thread of its own drains the ring into the file once a
// second (at once when the logger closes).
#pragma once

#include "base/core/kt_error.h"
#include "base/sync/kt_mutex.h"
#include "base/sync/kt_signal.h"
#include "base/thread/kt_thread.h"

#include <cstdint>
#include <cstdio>
#include <ctime>

class ASyncFileLogger {
public:
  static constexpr uint32_t kRingSize = 4096;
  static constexpr uint32_t kMessageSize = 1024;  // a message keeps at most 1023 characters
  static constexpr uint32_t kBatchSize = 1024;    // bytes written per drain
  static constexpr uint32_t kDrainMs = 1000;

  ASyncFileLogger();
  ~ASyncFileLogger();
  ASyncFileLogger(const ASyncFileLogger&) = delete;
  ASyncFileLogger& operator=(const ASyncFileLogger&) = delete;

  // Closes what is open, then opens path for writing (truncated) and starts the writer. A path that
  // cannot be opened leaves the logger closed (the code returned, a log line).
  [[nodiscard]] KtErrorCode open(const char* path);
  // The automation log of that local time: "<documents>/KovaLogs/%y-%m-%d %H-%M-%S.txt", the
  // folder made when missing.
  [[nodiscard]] KtErrorCode openDated(std::time_t when);
  // Formats like printf (a message of 1024 characters or more is cut to 1023) and queues it,
  // waiting for room while the ring is full. 22 and nothing queued while no file is open: no
  // writer would ever make room.
  [[nodiscard]] KtErrorCode write(const char* format, ...) __attribute__((format(printf, 2, 3)));
  // One log entry as a block: a line of 80 "=", the time stamp and ":", the message, a line of 80
  // "=" and two empty lines.
  [[nodiscard]] KtErrorCode writeEntry(const char* timeStamp, const char* message);
  // Stops the writer, which writes everything still queued, and closes the file.
  void close();
  bool isOpen();
  // The file the logger writes, "" while closed.
  const char* path() const { return m_path; }

private:
  static int32_t writerEntry(KtSignal* stop, int32_t argument);
  int32_t writerLoop(KtSignal* stop);
  // Under the mutex: up to limit queued bytes into the file; the count written.
  uint32_t drain(uint32_t limit);
  uint32_t queued() const { return (m_writeIndex - m_readIndex) & (kRingSize - 1); }

  KtMutex m_mutex;
  KtThread m_thread;
  KtSignal m_room{true, false};  // set by the writer after each drain
  uint8_t m_stopRequested = 0;
  char m_ring[kRingSize] = {};
  uint32_t m_readIndex = 0;
  uint32_t m_writeIndex = 0;
  std::FILE* m_file = nullptr;
  char m_path[1024] = {};
};
