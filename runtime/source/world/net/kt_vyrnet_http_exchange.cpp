// An online-service POST on its own thread, and the reading of the service's result-code header.
#include "world/net/kt_vyrnet_http_exchange.h"

#include "base/core/kt_log.h"
#include "online/kt_net_http_headers.h"

#include <chrono>
#include <utility>

// Runs one HTTP POST on a thread of its own and lets the owner poll or wait for the end. The code
// and answer belong to the thread until m_done is set and may be read after that. The thread uses
// this object directly, so the destructor raises the abort flag and joins before any member goes
// away.
KtVyrnetHttpExchange::KtVyrnetHttpExchange(KtHttpPost post) : m_post(std::move(post)) {
  m_post.abort = &m_abort;
  m_thread = std::thread([this] { run(); });
}

KtVyrnetHttpExchange::~KtVyrnetHttpExchange() {
  m_abort.store(true);
  if (m_thread.joinable()) m_thread.join();
}

void KtVyrnetHttpExchange::run() {
  KtErrorCode code = ktHttpPost(m_post, m_answer);
  std::lock_guard<std::mutex> lock(m_mutex);
  // The code is stored before m_done, and both under the mutex, so waitDone cannot miss the signal
  // between its check and its sleep.
  m_code = code;
  m_done.store(true, std::memory_order_release);
  m_doneSignal.notify_all();
}

bool KtVyrnetHttpExchange::waitDone(uint32_t timeoutMs) {
  std::unique_lock<std::mutex> lock(m_mutex);
  return m_doneSignal.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this] { return m_done.load(); });
}

// Returns 0 only when the HTTP status is 200 and the result header parses to 0; otherwise it
// returns kIoError, the parser's error or the service's own code.
KtErrorCode KtVyrnetHttpExchange::serviceCode(const KtHttpAnswer& answer, const char* what) {
  KT_FAIL_IF(answer.status != 200, KtErr::kIoError, "online %s answered HTTP %ld", what, answer.status);
  const std::string* text = answer.find(KtVyrnetResultCodeHttpHeader::kField);
  KT_FAIL_IF(text == nullptr, KtErr::kIoError, "online %s answered without a result code", what);
  int32_t code = 0;
  if (KtErrorCode refused = KtVyrnetResultCodeHttpHeader::parse(text->data(), text->size(), code)) return refused;
  return code;
}
