// The update and render tasks: each owns its message queue ("update_task", "render_task")
// and runs one module update list per frame.
#pragma once

#include "base/core/kt_error.h"

#include <cstdint>

class KtArgumentStore;
class KtConfigStore;
class KtDnetConnection;
class KtIGfxSystem;
class KtMessageTask;
class KtModuleSystem;
class KtModuleUpdateList;
class KtWaitable;
class KtApplication;

// What the application hands both tasks at initialisation.
struct KtTaskInit {
  KtArgumentStore* arguments = nullptr;
  KtConfigStore* configStore = nullptr;
  KtModuleSystem* moduleSystem = nullptr;
  KtModuleUpdateList* updateList = nullptr;
  KtIGfxSystem* gfxSystem = nullptr;
  KtDnetConnection* developerHostConnection = nullptr;
  KtApplication* application = nullptr;  // where the "Application" module is found
};

struct KtTaskFrame {
  uint8_t wasPaused = 0;
  uint8_t paused = 0;
  double gameDelta = 0;
  double realDelta = 0;
  double gameTime = 0;
  double realTime = 0;

  void set(double delta, uint8_t nowPaused);
};

class KtUpdateTask {
public:
  KtUpdateTask() = default;
  virtual ~KtUpdateTask() {}
  // Builds "update_task" in the "UPDATE" map's pools with its "fence" handler; 12 without them.
  [[nodiscard]] virtual KtErrorCode initialise(const KtTaskInit& init);
  // One dispatch pass up to the fence, then the update list.
  [[nodiscard]] virtual KtErrorCode run();
  [[nodiscard]] virtual KtErrorCode shutdown();
  void setFrameTime(double delta, uint8_t paused) { m_frame.set(delta, paused); }
  const KtTaskFrame& frame() const { return m_frame; }
  KtMessageTask* messageTask() const { return m_messageTask; }
  KtApplication* application() const { return m_application; }

private:
  KtModuleSystem* m_moduleSystem = nullptr;
  KtModuleUpdateList* m_updateList = nullptr;
  KtMessageTask* m_messageTask = nullptr;
  KtTaskFrame m_frame;
  KtConfigStore* m_configStore = nullptr;
  KtIGfxSystem* m_gfxSystem = nullptr;
  KtApplication* m_application = nullptr;
};

class KtRenderTask {
public:
  KtRenderTask() = default;
  virtual ~KtRenderTask() {}
  [[nodiscard]] virtual KtErrorCode initialise(const KtTaskInit& init);
  // One dispatch pass, the main-thread list, then the graphics system's present.
  [[nodiscard]] virtual KtErrorCode run();
  [[nodiscard]] virtual KtErrorCode waitForSignal(KtWaitable& waitable, uint32_t timeoutMs);
  [[nodiscard]] virtual KtErrorCode shutdown();
  void setFrameTime(double delta, uint8_t paused) { m_frame.set(delta, paused); }
  const KtTaskFrame& frame() const { return m_frame; }
  KtMessageTask* messageTask() const { return m_messageTask; }
  KtApplication* application() const { return m_application; }

private:
  KtModuleUpdateList* m_mainList = nullptr;
  KtModuleSystem* m_moduleSystem = nullptr;
  KtMessageTask* m_messageTask = nullptr;
  KtIGfxSystem* m_gfxSystem = nullptr;
  KtTaskFrame m_frame;
  KtConfigStore* m_configStore = nullptr;
  KtApplication* m_application = nullptr;
};
