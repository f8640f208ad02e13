// The network time: one SNTP exchange with the configured time server per request, each on a
// thread of its own, the answer handed to the asker's completion delegate on that thread.
#pragma once

#include "base/core/kt_error.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <thread>

// The asker's side; onComplete runs on the query's thread (or inline when no server is set).
class NetworkTimeRequestCompleteDelegate {
public:
  virtual ~NetworkTimeRequestCompleteDelegate() = default;
  // time: seconds since 1970 from the server, 0 when unknown; secure: the server answered.
  virtual void onComplete(long time, bool secure) = 0;
};

struct NetworkTimeSettings {
  static constexpr uint32_t kHostCapacity = 256;
  char host[kHostCapacity] = {};  // empty: no time server, the device clock answers
  uint16_t port = 123;
  bool allowLoopback = false;     // tests only: a real server is never on this machine
  uint32_t timeoutMs = 3000;      // each of send and receive
};

class NetworkTimeIOS {
public:
  static constexpr size_t kPacketBytes = 48;
  static constexpr uint32_t kMaxQueries = 4;

  // Waits for every query in flight (each ends within its time-outs).
  ~NetworkTimeIOS();

  // The process-wide instance, made on first use.
  static NetworkTimeIOS& shared();
  // Read by every later query.
  static void configure(const NetworkTimeSettings& settings);
  static NetworkTimeSettings settings();

  // Clears the answer and starts a query on a thread of its own; the delegate gets the result.
  // Without a server, or with every query slot busy, it answers (0, false) at once (logged).
  void startAsyncTimeRequestWithDelegate(NetworkTimeRequestCompleteDelegate* delegate);
  // One blocking query; the answer is left in isSecure and getCorrectedTime.
  void syncronousTimeRequest();
  // Blocks until no query of this delegate is left (its owner is going away).
  void waitFor(NetworkTimeRequestCompleteDelegate* delegate);

  bool isSecure() const { return m_secure.load(); }
  int32_t getCorrectedTime() const { return m_correctedTime.load(); }

  // A server's reply: 0 and the Unix seconds of its transmit time; 86 when it is shorter than a
  // packet, not in server mode or carries no transmit time.
  [[nodiscard]] static KtErrorCode parseReply(const uint8_t* reply, size_t length, int32_t& seconds);
  // NTP seconds (since 1900) to Unix seconds, truncated and held to the 32-bit range.
  static int32_t toUnixSeconds(uint32_t ntpSeconds);
  // The first address of host a query may use (network order); false when none.
  static bool chooseAddress(const char* host, bool allowLoopback, uint32_t& ipv4);

private:
  struct Query {
    std::thread thread;
    NetworkTimeRequestCompleteDelegate* delegate = nullptr;
    std::atomic<bool> done{true};
  };

  // 0 and the time when the server answered; the query's failure code otherwise.
  static KtErrorCode query(const NetworkTimeSettings& settings, int32_t& seconds);
  void run(Query& slot);

  std::atomic<bool> m_secure{false};
  std::atomic<int32_t> m_correctedTime{0};
  std::mutex m_mutex;
  Query m_queries[kMaxQueries];
};
