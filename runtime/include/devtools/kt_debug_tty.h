// Trace output to the development host: each log line, tagged with its channel text, goes
// out as a trace message over the "Trace Handler" channel. Without a host it refuses lines.
#pragma once

#include "base/core/kt_error.h"
#include "base/core/kt_log.h"
#include "base/sync/kt_mutex.h"

#include <cstdint>

class KtConfigStore;
class KtIAllocPool;
class KtDnetChannel;
class KtDnetConnection;

class KtDebugTTY {
public:
  // A packed trace message never exceeds this (the send buffer on the stack).
  static constexpr uint32_t kPackBufferSize = 512;
  // Channel texts are names: longer ones are cut to this many bytes.
  static constexpr uint32_t kMaxChannelText = 31;

  KtDebugTTY() = default;
  // Destroys only the lock: the channel outlives the process-wide instance on purpose, as
  // the connection may already be gone at exit. Use shutdown for an orderly end.
  ~KtDebugTTY() = default;
  KtDebugTTY(const KtDebugTTY&) = delete;
  KtDebugTTY& operator=(const KtDebugTTY&) = delete;

  // The process-wide instance, made on first use.
  static KtDebugTTY& instance();

  // Keeps pool and connection and reads "DebugTTY.stallOnBufferOverrun" (default true) when
  // a configuration is given; with pool and connection, builds and registers the channel and
  // installs print as the log's output hook. 37 when a channel already exists.
  [[nodiscard]] KtErrorCode initialise(KtIAllocPool* pool, KtDnetConnection* connection, KtConfigStore* config);
  // Unregisters and destroys the channel and forgets the connection.
  void shutdown();

  // The log output hook: writes through the process-wide instance; always 0.
  static int print(const char* channelText, const char* messageText);
  // 5 without a connection or channel, or when nobody listens; 0 with nothing sent while
  // the link is not connected; else the send's code. Lines too long for the pack buffer are
  // cut (at a character boundary) to fit it.
  [[nodiscard]] KtErrorCode write(const char* channelText, const char* messageText);
  // Reads at most one link-state message per call; run once a frame by the tick.
  void pollLinkState();

  // Blocking flag of every send; true at construction.
  void setStallOnBufferOverrun(bool stall) { m_stallOnBufferOverrun = stall ? 1 : 0; }
  bool getStallOnBufferOverrun() const { return m_stallOnBufferOverrun != 0; }
  bool isConnected() const { return m_connected != 0; }
  KtDnetChannel* getChannel() const { return m_channel; }
  KtDnetConnection* getConnection() const { return m_connection; }

private:
  KtIAllocPool* m_pool = nullptr;
  KtDnetConnection* m_connection = nullptr;
  KtDnetChannel* m_channel = nullptr;
  KtLogOutputHook m_previousOutputHook = nullptr;
  uint8_t m_connected = 0;
  uint8_t m_stallOnBufferOverrun = 1;
  KtMutex m_lock;
};
