// One HTTP POST of the online service, run on a thread of its own so that the game's thread
// never waits for the network; the owner looks at it once a frame.
#pragma once

#include "platform/host/kt_http_post.h"
#include "world/net/kt_vyrnet_coordinator.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

class KtVyrnetHttpExchange final : public KtVyrnetExchange {
public:
  // Starts the POST at once.
  explicit KtVyrnetHttpExchange(KtHttpPost post);
  // Aborts the POST and waits for its thread.
  ~KtVyrnetHttpExchange() override;
  void abort() override { m_abort.store(true); }
  bool isDone() const { return m_done.load(std::memory_order_acquire); }
  // True once done, waiting at most timeoutMs.
  bool waitDone(uint32_t timeoutMs);
  // Valid once done.
  KtErrorCode getCode() const { return m_code; }
  const KtHttpAnswer& getAnswer() const { return m_answer; }

  // The answer's result-code header: 5 when the status is not 200 or the header is missing or
  // malformed (each logged), else the code the service sent.
  static KtErrorCode serviceCode(const KtHttpAnswer& answer, const char* what);

private:
  void run();

  KtHttpPost m_post;
  KtHttpAnswer m_answer;
  KtErrorCode m_code = 0;
  std::atomic<bool> m_abort{false};
  std::atomic<bool> m_done{false};
  std::mutex m_mutex;
  std::condition_variable m_doneSignal;
  std::thread m_thread;
};
