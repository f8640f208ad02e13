// Signing in to the online service: one POST to the sign-in endpoint gives the session its id.
// The connection steps it once a frame and reads its link state.
#pragma once

#include "base/core/kt_error.h"
#include "base/core/kt_string_ref.h"
#include "world/net/kt_vyrnet_coordinator.h"

#include <cstdint>

class KtIAllocPool;

// What reports how far the client has got towards the service: 0 connecting, 1 connected,
// 2 authenticated, anything else down.
class KtVyrnetLink {
public:
  virtual ~KtVyrnetLink() = default;
  virtual uint32_t getLinkState() const = 0;
};

// Operation states: 0 idle (signs in on the next step), 2 signing in, 3 stopping, 5 ended with
// the session established or failed (a failure is tried again after kRetrySeconds).
class KtVyrnetSignIn final : public KtVyrnetLink {
public:
  static constexpr const char* kSignInPath = "/signin";
  static constexpr double kRetrySeconds = 10.0;
  static constexpr uint32_t kLinkDown = 5;

  explicit KtVyrnetSignIn(KtIAllocPool* pool) : m_pool(pool) {}
  ~KtVyrnetSignIn() override;
  KtVyrnetSignIn(const KtVyrnetSignIn&) = delete;
  KtVyrnetSignIn& operator=(const KtVyrnetSignIn&) = delete;

  // "http://host:port" with no path; empty: never signs in.
  void setServiceAddress(const char* address) { m_address = address != nullptr ? address : ""; }
  void update(const double& dt);
  // KtVyrnetCoordinator::stopOperation on the sign-in; the session is closed, and the next step
  // signs in anew once a running exchange has ended.
  KtErrorCode stop();
  uint32_t getLinkState() const override;

  KtVyrnetSession* getSession() { return &m_session; }
  uint32_t getState() const { return m_operation.state; }
  // True when no exchange is still running after at most timeoutMs.
  bool waitForExchange(uint32_t timeoutMs);

private:
  void begin();
  void end();

  KtIAllocPool* m_pool;
  KtVyrnetOperation m_operation;
  KtVyrnetSession m_session;
  KtFixedString<256> m_address;
  double m_retryIn = 0.0;
};
