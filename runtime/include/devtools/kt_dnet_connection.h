// The developer-host link as the tools see it: channels and stream services register here.
// This system constructs no connection; a transport would implement this interface.
#pragma once

#include "base/core/kt_error.h"
#include "devtools/kt_dnet_header.h"

class KtDnetChannel;
class KtDnetService;

class KtDnetConnection {
public:
  KtDnetConnection() = default;
  KtDnetConnection(const KtDnetConnection&) = delete;
  KtDnetConnection& operator=(const KtDnetConnection&) = delete;

  // kKtDnetConnected (3) once a host is attached; the tools send only then.
  KtDnetLinkState getState() const { return m_state; }

  // 0 when the connection will drain the channel's send queue and deliver to it.
  [[nodiscard]] virtual KtErrorCode registerChannel(KtDnetChannel* channel) = 0;
  [[nodiscard]] virtual KtErrorCode unregisterChannel(KtDnetChannel* channel) = 0;
  [[nodiscard]] virtual KtErrorCode registerService(KtDnetService* service) = 0;
  // Its code is the result of KtDnetService::detach.
  [[nodiscard]] virtual KtErrorCode unregisterService(KtDnetService* service) = 0;

protected:
  // Owners destroy the concrete transport, never through this interface.
  ~KtDnetConnection() = default;

  KtDnetLinkState m_state = kKtDnetStopped;  // moved by the transport
};
