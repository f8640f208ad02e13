// The network-time request over the host's time source.
#include "framework/network/network_time_request.h"

#include "base/core/kt_log.h"
#include "platform/host/kt_network_time_source.h"

void NetworkTimeRequest::start() {
  answered = false;
  answeredTime = 0;
  waiting = true;
  ++starts;
  KtLog::outputArgs("GAME", "NetworkTimeRequest: asking the %s time source\n", KtNetworkTimeSource::selected());
}

void NetworkTimeRequest::poll() {
  int32_t seconds = 0;
  if (!waiting || !KtNetworkTimeSource::query(seconds)) return;
  waiting = false;
  answeredTime = seconds;
  answered = true;
  KtLog::outputArgs("GAME", "NetworkTimeRequest: answered %d\n", seconds);
}
