// The sign-in exchange and its states.
#include "world/net/kt_vyrnet_sign_in.h"

#include "base/core/kt_log.h"
#include "base/core/memory/kt_pool_new.h"
#include "online/kt_net_http_headers.h"
#include "world/net/kt_vyrnet_http_exchange.h"

namespace {
// Keeps an online session alive by signing in over HTTP and trying again after failures. update
// drives it: begin posts the request, end reads the session id from the answer, and a failed
// session waits out m_retryIn before the operation returns to kIdle and begins afresh. The
// operation state tracks the exchange, while m_session.state tells users of the session 1 for
// signing in, 2 for established and 3 for failed.
KtVyrnetHttpExchange* signInExchange(const KtVyrnetOperation& operation) {
  return static_cast<KtVyrnetHttpExchange*>(operation.exchange);
}
} // namespace

KtVyrnetSignIn::~KtVyrnetSignIn() { ktPoolDelete(m_pool, signInExchange(m_operation)); }

void KtVyrnetSignIn::update(const double& dt) {
  switch (m_operation.state) {
    case KtVyrnetOperation::kIdle:
      if (!m_address.isEmpty()) begin();
      break;
    case KtVyrnetOperation::kRunning:
      if (signInExchange(m_operation)->isDone()) end();
      break;
    case KtVyrnetOperation::kStopping:
      // The exchange is deleted only when its thread is done, so the join does not hold up update.
      if (signInExchange(m_operation) == nullptr || signInExchange(m_operation)->isDone()) {
        ktPoolDelete(m_pool, signInExchange(m_operation));
        m_operation.exchange = nullptr;
        m_operation.state = KtVyrnetOperation::kIdle;
      }
      break;
    case KtVyrnetOperation::kEnded:
      // An established session rests in kEnded; only a failed one counts down, and the update
      // after the countdown starts the new attempt.
      if (m_session.state == 3) {
        m_retryIn -= dt;
        if (m_retryIn <= 0.0) m_operation.state = KtVyrnetOperation::kIdle;
      }
      break;
    default: break;
  }
}

void KtVyrnetSignIn::begin() {
  KtHttpPost post;
  post.url = std::string(m_address.c_str()) + kSignInPath;
  post.headers.push_back("Content-Type: application/octet-stream");
  m_operation.state = KtVyrnetOperation::kWaiting;
  m_operation.exchange = ktPoolNew<KtVyrnetHttpExchange>(m_pool, std::move(post));
  if (m_operation.exchange == nullptr) {
    KtLog::outputArgs("ONLINE", "online sign-in: no memory for the exchange\n");
    // State 3 together with kEnded sends a failed allocation through the same retry delay as a
    // failed sign-in.
    m_session.state = 3;
    m_retryIn = kRetrySeconds;
    m_operation.state = KtVyrnetOperation::kEnded;
    return;
  }
  m_session.state = 1;
  m_session.id = "";
  m_operation.state = KtVyrnetOperation::kRunning;
}

// Turns a finished exchange into an established or failed session. An earlier error code is kept;
// the id is judged only when transport and service both reported 0.
void KtVyrnetSignIn::end() {
  KtVyrnetHttpExchange* exchange = signInExchange(m_operation);
  KtErrorCode code = exchange->getCode();
  if (code == 0) code = KtVyrnetHttpExchange::serviceCode(exchange->getAnswer(), "sign-in");
  const std::string* id = exchange->getAnswer().find(KtVyrnetSessionIdHttpHeader::kField);
  if (code == 0 && (id == nullptr || !KtVyrnetSessionIdHttpHeader::isValid(id->data(), id->size())))
    code = KT_FAIL(KtErr::kIoError, "online sign-in answered without a valid session id");
  if (code == 0) {
    // id points into the exchange's answer, so it is used before the exchange is deleted below.
    m_session.id = id->c_str();
    m_session.state = 2;
    KtLog::outputArgs("ONLINE", "online sign-in: session established\n");
  } else {
    KtLog::outputArgs("ONLINE", "online sign-in failed (%d); again in %.0f s\n", code, kRetrySeconds);
    m_session.state = 3;
    m_retryIn = kRetrySeconds;
  }
  ktPoolDelete(m_pool, exchange);
  m_operation.exchange = nullptr;
  m_operation.state = KtVyrnetOperation::kEnded;
}

// Clears the session at once, even if the exchange is still ending. When the operation is back in
// kIdle, the next update signs in again as long as an address is set.
KtErrorCode KtVyrnetSignIn::stop() {
  KtErrorCode code = KtVyrnetCoordinator::stopOperation(m_operation);
  m_session.state = 0;
  m_session.id = "";
  return code;
}

// Gives 0 while an attempt is in flight and 2 once established. The pause between attempts counts
// as kLinkDown.
uint32_t KtVyrnetSignIn::getLinkState() const {
  switch (m_operation.state) {
    case KtVyrnetOperation::kWaiting:
    case KtVyrnetOperation::kRunning:
    case KtVyrnetOperation::kRunningAgain: return 0;
    default: return m_session.state == 2 ? 2 : kLinkDown;
  }
}

// No exchange counts as done. The wait does not change the session; the next update does that.
bool KtVyrnetSignIn::waitForExchange(uint32_t timeoutMs) {
  KtVyrnetHttpExchange* exchange = signInExchange(m_operation);
  return exchange == nullptr || exchange->waitDone(timeoutMs);
}
