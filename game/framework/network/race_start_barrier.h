// The race-start barrier: every device of a session reports its arrival to the host, which
// releases them all once every peer has arrived; a device that waits more than 90 s gives up.
// Without a session it releases at once.
#pragma once

#include "base/core/kt_error.h"
#include "framework/network/network_messaging.h"

#include <cstdint>
#include <vector>

class RaceStartBarrier {
public:
  static constexpr uint32_t kArrivedMessage = 139;
  static constexpr uint32_t kReleaseMessage = 140;
  static constexpr uint32_t kChannel = 5;
  static constexpr uint32_t kMaxPeers = 4;
  static constexpr int64_t kTimeoutMs = 90000;
  static constexpr int64_t kNotWaiting = -1;
  // Monotonic milliseconds; tests give their own clock.
  using Clock = int64_t (*)();

  // The payload codecs of the two messages, each the stream its schema writes (the id, then the
  // fields): 139 carries the sender's u32 peer id, 140 nothing more. Anything else is malformed
  // (86, logged).
  static std::vector<uint8_t> encodeArrived(uint32_t peer);
  static std::vector<uint8_t> encodeRelease();
  [[nodiscard]] static KtErrorCode decodeArrived(const uint8_t* bytes, size_t size, uint32_t& peer);
  [[nodiscard]] static KtErrorCode decodeRelease(const uint8_t* bytes, size_t size);

  // Registers the handlers of 139 and 140 with the messaging's router (logged when refused).
  explicit RaceStartBarrier(NetworkMessaging& messaging, Clock clock = nullptr);
  // Unregisters them.
  ~RaceStartBarrier();
  RaceStartBarrier(const RaceStartBarrier&) = delete;
  RaceStartBarrier& operator=(const RaceStartBarrier&) = delete;

  // Starts a round: with a session reports this device to the host (failed at once without a
  // local peer); without one, released at once. A host keeps the arrivals its peers reported
  // before it arrived itself.
  void arrive();
  bool isReleased() const { return m_released != 0; }
  bool hasFailed() const { return m_failed != 0; }
  bool isWaiting() const { return m_startTimeMs != kNotWaiting; }
  uint32_t getArrivedCount() const { return m_arrivedCount; }
  // Back to idle (networking started or stopped).
  void reset();
  // Every frame: fails a round waiting in a session for more than kTimeoutMs.
  void checkTimeout();

  // Host: records a session peer once (ids outside the session, repeats and a fifth are
  // ignored) and releases everyone when every peer has arrived.
  void onArrived(const NetworkMessage& message);
  // Any device: released, unless it has failed.
  void onRelease(const NetworkMessage& message);

private:
  int64_t now() const;

  NetworkMessaging& m_messaging;
  Clock m_clock;
  int64_t m_startTimeMs = kNotWaiting;  // 64-bit: a 32-bit count wraps after 24 days of uptime
  uint8_t m_released = 0;
  uint8_t m_failed = 0;
  uint32_t m_arrivedPeers[kMaxPeers] = {};
  uint32_t m_arrivedCount = 0;
  bool m_registered = false;
};
