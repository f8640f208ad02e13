// A POST over libcurl with its answer's status, headers and body.
#include "platform/host/kt_http_post.h"

#include "base/core/kt_log.h"
#include "platform/host/kt_curl_library.h"

#include <strings.h>

namespace {
struct PostExchange {
  const KtHttpPost* post;
  KtHttpAnswer* answer;
  bool tooLarge = false;
};

size_t appendBody(char* data, size_t size, size_t count, void* user) {
  auto* exchange = static_cast<PostExchange*>(user);
  const size_t bytes = size * count;
  if (exchange->answer->body.size() + bytes > KtHttpPost::kMaxAnswerBytes) {
    exchange->tooLarge = true;
    return 0;  // ends the transfer
  }
  exchange->answer->body.insert(exchange->answer->body.end(), data, data + bytes);
  return bytes;
}

std::string trimmed(const char* data, size_t length) {
  size_t begin = 0;
  while (begin < length && (data[begin] == ' ' || data[begin] == '\t')) ++begin;
  while (length > begin && (data[length - 1] == ' ' || data[length - 1] == '\t' || data[length - 1] == '\r' ||
                            data[length - 1] == '\n'))
    --length;
  return std::string(data + begin, length - begin);
}

size_t keepHeader(char* data, size_t size, size_t count, void* user) {
  auto* exchange = static_cast<PostExchange*>(user);
  const size_t bytes = size * count;
  // A status line starts the headers of each answer (a redirect or "100 Continue" comes first).
  if (bytes >= 5 && std::string(data, 5) == "HTTP/") {
    exchange->answer->headers.clear();
    return bytes;
  }
  size_t colon = 0;
  while (colon < bytes && data[colon] != ':') ++colon;
  if (colon == 0 || colon == bytes) return bytes;
  if (exchange->answer->headers.size() < 64)
    exchange->answer->headers.emplace_back(std::string(data, colon), trimmed(data + colon + 1, bytes - colon - 1));
  return bytes;
}

int checkAbort(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  const auto* exchange = static_cast<PostExchange*>(user);
  return exchange->post->abort != nullptr && exchange->post->abort->load() ? 1 : 0;
}
} // namespace

const std::string* KtHttpAnswer::find(const char* name) const {
  for (const auto& header : headers) {
    if (strcasecmp(header.first.c_str(), name) == 0) return &header.second;
  }
  return nullptr;
}

KtErrorCode ktHttpPost(const KtHttpPost& post, KtHttpAnswer& answer) {
  answer = KtHttpAnswer();
  const KtCurlCalls* api = ktCurlCalls();
  if (api == nullptr) return KtError::setLast(KtErr::kNotImplemented);
  CURL* curl = api->easyInit();
  if (curl == nullptr) return KT_FAIL(KtErr::kNotConnected, "HTTP POST %s: no handle", post.url.c_str());
  curl_slist* headers = nullptr;
  for (const std::string& header : post.headers) headers = api->slistAppend(headers, header.c_str());
  // No "Expect: 100-continue" round trip for the small bodies of calls.
  headers = api->slistAppend(headers, "Expect:");
  PostExchange exchange{&post, &answer};
  (void)api->easySetopt(curl, CURLOPT_URL, post.url.c_str());
  (void)api->easySetopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
  (void)api->easySetopt(curl, CURLOPT_NOSIGNAL, 1L);
  (void)api->easySetopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(post.timeoutMs));
  (void)api->easySetopt(curl, CURLOPT_HTTPHEADER, headers);
  (void)api->easySetopt(curl, CURLOPT_POST, 1L);
  (void)api->easySetopt(curl, CURLOPT_POSTFIELDSIZE, static_cast<long>(post.body.size()));
  (void)api->easySetopt(curl, CURLOPT_POSTFIELDS, post.body.empty() ? "" : reinterpret_cast<const char*>(post.body.data()));
  (void)api->easySetopt(curl, CURLOPT_WRITEFUNCTION, &appendBody);
  (void)api->easySetopt(curl, CURLOPT_WRITEDATA, &exchange);
  (void)api->easySetopt(curl, CURLOPT_HEADERFUNCTION, &keepHeader);
  (void)api->easySetopt(curl, CURLOPT_HEADERDATA, &exchange);
  (void)api->easySetopt(curl, CURLOPT_NOPROGRESS, 0L);
  (void)api->easySetopt(curl, CURLOPT_XFERINFOFUNCTION, &checkAbort);
  (void)api->easySetopt(curl, CURLOPT_XFERINFODATA, &exchange);
  const CURLcode result = api->easyPerform(curl);
  (void)api->easyGetinfo(curl, CURLINFO_RESPONSE_CODE, &answer.status);
  api->easyCleanup(curl);
  api->slistFreeAll(headers);
  if (result == CURLE_OK) return 0;
  KtErrorCode code = KtErr::kNotConnected;
  if (result == CURLE_OPERATION_TIMEDOUT) code = KtErr::kTimedOut;
  else if (result == CURLE_ABORTED_BY_CALLBACK) code = KtErr::kCancelled;
  else if (exchange.tooLarge) code = KtErr::kOverflow;
  return KT_FAIL(code, "HTTP POST %s failed: %s", post.url.c_str(), api->easyStrerror(result));
}
