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

// What the update and render tasks share: the pointers start-up hands them, the frame record and
// the message task that each builds in its own map's pools.
class KtAppTask {
public:
  // The map and pool names a task's message task lives in, and the task's name.
  struct Pools {
    const char* map;
    const char* task;
    const char* queue;
    const char* handlers;
    const char* name;
  };

  void setFrameTime(double delta, uint8_t paused) { m_frame.set(delta, paused); }
  const KtTaskFrame& frame() const { return m_frame; }
  KtMessageTask* messageTask() const { return m_messageTask; }
  KtApplication* application() const { return m_application; }

protected:
  KtAppTask() = default;
  ~KtAppTask() = default;
  // Keeps init's pointers and builds the message task with its "fence" handler; 12 without the pools.
  [[nodiscard]] KtErrorCode initialiseTask(const KtTaskInit& init, const Pools& pools);
  // Destroys the message task and forgets the pointers.
  void shutdownTask(const Pools& pools);

  KtModuleSystem* m_moduleSystem = nullptr;
  KtModuleUpdateList* m_list = nullptr;
  KtMessageTask* m_messageTask = nullptr;
  KtIGfxSystem* m_gfxSystem = nullptr;
  KtTaskFrame m_frame;
  KtConfigStore* m_configStore = nullptr;
  KtApplication* m_application = nullptr;
};

class KtUpdateTask : public KtAppTask {
public:
  KtUpdateTask() = default;
  virtual ~KtUpdateTask() {}
  // Builds "update_task" in the "UPDATE" map's pools with its "fence" handler; 12 without them.
  [[nodiscard]] virtual KtErrorCode initialise(const KtTaskInit& init);
  // One dispatch pass up to the fence, then the update list.
  [[nodiscard]] virtual KtErrorCode run();
  [[nodiscard]] virtual KtErrorCode shutdown();
};

class KtRenderTask : public KtAppTask {
public:
  KtRenderTask() = default;
  virtual ~KtRenderTask() {}
  // Builds "render_task" in the "RENDER" map's pools with its "fence" handler; 12 without them.
  [[nodiscard]] virtual KtErrorCode initialise(const KtTaskInit& init);
  // One dispatch pass, the main-thread list, then the graphics system's present.
  [[nodiscard]] virtual KtErrorCode run();
  [[nodiscard]] virtual KtErrorCode waitForSignal(KtWaitable& waitable, uint32_t timeoutMs);
  [[nodiscard]] virtual KtErrorCode shutdown();
};
