// NetworkTimeRequest: one asynchronous question to the time service; the answer (calendar
// seconds) and its flags are plain words the asker reads on a later frame. The time server
// answers through the completion delegate on its query's thread; the device clock stands in
// when the server does not answer.
#pragma once

#include "platform/host/network_time_ios.h"

#include <atomic>
#include <cstdint>

class KtConfigStore;

class NetworkTimeRequest : public NetworkTimeRequestCompleteDelegate {
public:
  // The time server from "NetworkTime.host", "NetworkTime.port", "NetworkTime.timeoutMs" and
  // "NetworkTime.allowLoopback"; without a host the device clock answers.
  static void configure(KtConfigStore* config);
  // Waits for a query of this request still in flight.
  ~NetworkTimeRequest() override;
  // Asks again (a pending answer is forgotten); the answer arrives with a later poll.
  void start();
  // Delivers the answer of a started request, if the source gives one.
  void poll();
  // On the query's thread: the server's time when it is 1 or more, else the device clock.
  void onComplete(long time, bool secure) override;
  int32_t getTime() const { return answeredTime; }
  bool isAnswered() const { return answered; }
  // 1 when the last answer came from the time server.
  uint32_t isSecure() const { return secure; }
  // Requests started since construction.
  uint32_t getStartCount() const { return starts; }

  int32_t answeredTime = 0;
  bool answered = false;
  uint32_t secure = 0;

private:
  bool waiting = false;
  bool asked = false;  // the time server was asked at least once
  uint32_t starts = 0;
  std::atomic<bool> m_completed{false};
  std::atomic<int32_t> m_completedTime{0};
  std::atomic<uint32_t> m_completedSecure{0};
};
