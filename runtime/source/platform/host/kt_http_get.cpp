// A GET over libcurl with its body streamed to the caller's sink under a size cap.
#include "platform/host/kt_http_get.h"

#include "base/core/kt_log.h"
#include "platform/host/kt_curl_library.h"

namespace {
struct GetExchange {
  const KtHttpGet* get;
  uint64_t received = 0;
  bool tooLarge = false;
  bool refused = false;
};

size_t takeBody(char* data, size_t size, size_t count, void* user) {
  auto* exchange = static_cast<GetExchange*>(user);
  const size_t bytes = size * count;
  // never take bytes past the cap: the transfer ends here instead
  if (exchange->received + bytes > exchange->get->maxBytes) {
    exchange->tooLarge = true;
    return 0;
  }
  exchange->received += bytes;
  if (exchange->get->sink != nullptr &&
      !exchange->get->sink(exchange->get->user, reinterpret_cast<const uint8_t*>(data), bytes)) {
    exchange->refused = true;
    return 0;
  }
  return bytes;
}
} // namespace

KtErrorCode ktHttpGet(const KtHttpGet& get, long& status) {
  status = 0;
  KT_FAIL_IF(get.url == nullptr, KtErr::kInvalid, "HTTP GET: no address");
  const KtCurlCalls* api = ktCurlCalls();
  if (api == nullptr) return KtError::setLast(KtErr::kNotImplemented);
  CURL* curl = api->easyInit();
  KT_FAIL_IF(curl == nullptr, KtErr::kNotConnected, "HTTP GET %s: no handle", get.url);
  GetExchange exchange{&get};
  (void)api->easySetopt(curl, CURLOPT_URL, get.url);
  (void)api->easySetopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
  (void)api->easySetopt(curl, CURLOPT_NOSIGNAL, 1L);
  (void)api->easySetopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(get.timeoutMs));
  (void)api->easySetopt(curl, CURLOPT_WRITEFUNCTION, &takeBody);
  (void)api->easySetopt(curl, CURLOPT_WRITEDATA, &exchange);
  const CURLcode result = api->easyPerform(curl);
  (void)api->easyGetinfo(curl, CURLINFO_RESPONSE_CODE, &status);
  api->easyCleanup(curl);
  if (result == CURLE_OK) return 0;
  if (exchange.tooLarge)
    return KT_FAIL(KtErr::kOverflow, "HTTP GET %s refused: the answer is over %llu bytes", get.url,
                   static_cast<unsigned long long>(get.maxBytes));
  if (exchange.refused) return KT_FAIL(KtErr::kCancelled, "HTTP GET %s: the body could not be kept", get.url);
  const KtErrorCode code = result == CURLE_OPERATION_TIMEDOUT ? KtErr::kTimedOut : KtErr::kNotConnected;
  return KT_FAIL(code, "HTTP GET %s failed: %s", get.url, api->easyStrerror(result));
}
