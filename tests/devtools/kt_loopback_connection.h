// Test transport for the host link: an in-process pair of the engine's side (channels and
// services registered as with a real connection) and a host side that drains the channels'
// send queues and delivers messages to them.
#pragma once

#include "devtools/kt_dnet_connection.h"

#include <cstdint>
#include <string>
#include <vector>

struct KtLoopbackMessage {
  std::string name;
  std::string peer;
  std::vector<uint8_t> bytes;
};

class KtLoopbackConnection : public KtDnetConnection {
public:
  KtLoopbackConnection() = default;
  ~KtLoopbackConnection();

  // Switches the channel's queues to their storing forms; 0.
  KtErrorCode registerChannel(KtDnetChannel* channel) override;
  KtErrorCode unregisterChannel(KtDnetChannel* channel) override;
  KtErrorCode registerService(KtDnetService* service) override;
  KtErrorCode unregisterService(KtDnetService* service) override;

  // Moves the link to state and delivers its state message to every registered channel.
  void setState(KtDnetLinkState state);
  // Host side: everything the channel has sent since the last drain, oldest first.
  std::vector<KtLoopbackMessage> drain(KtDnetChannel* channel);
  // Host side: hands the channel a message as the transport would; the delivery's code.
  KtErrorCode deliver(KtDnetChannel* channel, const char* name, const char* peer, const std::vector<uint8_t>& bytes);

  bool isRegistered(const KtDnetChannel* channel) const;
  size_t serviceCount() const { return m_services.size(); }
  // Code registerChannel answers from now on (0 by default), to show how callers react.
  void failRegistrationWith(KtErrorCode code) { m_registerCode = code; }

private:
  std::vector<KtDnetChannel*> m_channels;
  std::vector<KtDnetService*> m_services;
  KtErrorCode m_registerCode = 0;
};

// Packed bytes of a protobuf-c message, for delivering host requests.
std::vector<uint8_t> ktPackListen(int listenStatus);
std::vector<uint8_t> ktPackReady(int readyStatus);
