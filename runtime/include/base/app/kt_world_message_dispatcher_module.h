// The module "WorldMsgDisp": owns the message target "WorldMessages" and delivers its queue
// once a frame on the thread that updates it.
#pragma once

#include "base/containers/kt_delegate.h"
#include "base/module/kt_module.h"

class KtApplicationModule;
class KtIAllocPool;
class KtMessage;
class KtMessageTarget;

class KtWorldMessageDispatcherModule : public KtModule {
  KT_DECLARE_TYPE()

public:
  using ExitListener = KtDelegate<void()>;

  KtWorldMessageDispatcherModule() = default;
  ~KtWorldMessageDispatcherModule() override;

  // "Application" is required (22 without it).
  [[nodiscard]] KtErrorCode resolveModules(KtModuleSystem* system) override;
  // Makes "WorldMessages" in the pool "VYR_WORLD_MESSAGES" of map "UPDATE" (14 without the
  // pool, 12 when the target cannot be made).
  [[nodiscard]] KtErrorCode initialise() override;
  [[nodiscard]] KtErrorCode activate() override { return 0; }
  [[nodiscard]] KtErrorCode deactivate() override { return 0; }
  // Delivers the queued messages; once an "exitNow" has gone through, tells the exit listener.
  [[nodiscard]] KtErrorCode updateStep(const KtFrameTime& time) override;
  [[nodiscard]] KtErrorCode shutdown() override;

  // Called (on the updating thread) after the frame in which "exitNow" was delivered: the
  // world has had its say, the program may end its run.
  void setExitListener(const ExitListener& listener) { m_exitListener = listener; }
  KtMessageTarget* messages() const { return m_messages; }

private:
  int32_t onExitNow(KtMessage* message);

  KtIAllocPool* m_heap = nullptr;
  KtApplicationModule* m_application = nullptr;
  KtMessageTarget* m_messages = nullptr;
  ExitListener m_exitListener;
  bool m_exitDelivered = false;
};
