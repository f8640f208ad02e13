// The network-time request over the host's time source.
#include "framework/network/network_time_request.h"

#include "base/config/kt_config_store.h"
#include "base/core/kt_log.h"
#include "base/core/kt_string_ref.h"
#include "base/time/kt_time.h"
#include "platform/host/kt_network_time_source.h"

#include <cstring>

// Asks for the network time without blocking and hands the answer over when polled. After
// configure, start opens a request; a server source answers through onComplete, which only stores
// the result, while another source is queried from poll. The public answer fields change in start
// and poll alone.
void NetworkTimeRequest::configure(KtConfigStore* config) {
  NetworkTimeSettings settings;
  KtFixedString<NetworkTimeSettings::kHostCapacity> host;
  uint32_t port = 123;
  if (config != nullptr) {
    if (config->getString("NetworkTime.host", host, "") != 0) host = "";
    (void)config->getUnsigned("NetworkTime.port", port, 123);
    (void)config->getUnsigned("NetworkTime.timeoutMs", settings.timeoutMs, 3000);
    (void)config->getBool("NetworkTime.allowLoopback", settings.allowLoopback, false);
  }
  std::memcpy(settings.host, host.c_str(), std::strlen(host.c_str()) + 1);
  // Checked before narrowing: 70000 would otherwise wrap to 4464.
  settings.port = port > 0 && port <= 0xFFFF ? static_cast<uint16_t>(port) : 123;
  NetworkTimeIOS::configure(settings);
}

NetworkTimeRequest::~NetworkTimeRequest() {
  // The source was given this object as its delegate, so it must be done with it before the memory
  // goes.
  if (asked) NetworkTimeIOS::shared().waitFor(this);
}

void NetworkTimeRequest::start() {
  answered = false;
  answeredTime = 0;
  waiting = true;
  ++starts;
  KtLog::outputArgs("GAME", "NetworkTimeRequest: asking the %s time source\n", KtNetworkTimeSource::selected());
  if (!KtNetworkTimeSource::isServer()) return;
  // Cleared before the request starts, so an earlier answer is not taken for this one and a quick
  // new one is not erased.
  m_completed = false;
  asked = true;
  NetworkTimeIOS::shared().startAsyncTimeRequestWithDelegate(this);
}

void NetworkTimeRequest::onComplete(long time, bool secureAnswer) {
  m_completedSecure = secureAnswer ? 1u : 0u;
  m_completedTime = time >= 1 ? static_cast<int32_t>(time) : KtTime::getSeconds();
  // Set last: a poll that sees the flag finds time and secure already stored.
  m_completed = true;
}

void NetworkTimeRequest::poll() {
  if (!waiting) return;
  int32_t seconds = 0;
  if (KtNetworkTimeSource::isServer()) {
    // Takes the flag as it tests it, so one completion is consumed once.
    if (!m_completed.exchange(false)) return;
    seconds = m_completedTime.load();
    secure = m_completedSecure.load();
  } else {
    // A failed query leaves waiting set, and the next poll tries again.
    if (!KtNetworkTimeSource::query(seconds)) return;
    secure = 0;
  }
  waiting = false;
  answeredTime = seconds;
  answered = true;
  KtLog::outputArgs("GAME", "NetworkTimeRequest: answered %d (secure %u)\n", seconds, secure);
}
