// The update and render tasks: their queues, frame records and per-frame runs.
#include "base/app/kt_app_tasks.h"

#include "base/app/kt_app_messages.h"
#include "base/app/kt_application.h"
#include "base/app/kt_igfx_system.h"
#include "base/core/memory/kt_memory_map_manager.h"
#include "base/core/memory/kt_pool_new.h"
#include "base/messaging/kt_message_task.h"
#include "base/module/kt_module_update_list.h"
#include "base/sync/kt_waitable.h"


namespace {
struct TaskPools {
  KtIAllocPool* task = nullptr;
  KtIAllocPool* queue = nullptr;
  KtIAllocPool* handlers = nullptr;
};

// The pools through the application's memory-map manager (the one the "Application" module holds).
TaskPools findPools(KtApplication* app, const char* map, const char* task, const char* queue, const char* handlers) {
  TaskPools pools;
  KtMemoryMapManager* manager = app != nullptr ? app->memoryMapManager() : nullptr;
  if (manager == nullptr) return pools;
  pools.task = manager->findPool(map, task);
  pools.queue = manager->findPool(map, queue);
  pools.handlers = manager->findPool(map, handlers);
  return pools;
}

int32_t onFence(KtMessage*) { return 1; }

[[nodiscard]] KtErrorCode makeTask(const TaskPools& pools, const char* name, KtMessageTask*& out) {
  if (pools.task == nullptr || pools.queue == nullptr || pools.handlers == nullptr) {
    return KtError::setLast(KtErr::kNoMemory);
  }
  out = ktPoolNew<KtMessageTask>(pools.task, pools.queue, pools.handlers, name);
  if (out == nullptr) return KtError::setLast(KtErr::kNoMemory);
  // The fence ends the frame's pass.
  auto* record = ktPoolNew<KtMessageHandler>(pools.handlers, KtMessageHandler::fromFunction(&onFence));
  if (record == nullptr) return KtError::setLast(KtErr::kNoMemory);
  return out->setHandler("fence", record);
}

void destroyTask(KtApplication* app, const char* map, const char* poolName, KtMessageTask*& task) {
  KtMemoryMapManager* manager = app != nullptr ? app->memoryMapManager() : nullptr;
  KtIAllocPool* pool = manager != nullptr ? manager->findPool(map, poolName) : nullptr;
  if (pool == nullptr || task == nullptr) return;
  ktPoolDelete(pool, task);
  task = nullptr;
}

KtFrameTime asFrameTime(const KtTaskFrame& f) {
  return {f.paused, f.wasPaused, f.gameDelta, f.realDelta, f.gameTime, f.realTime};
}
} // namespace

void KtTaskFrame::set(double delta, uint8_t nowPaused) {
  wasPaused = paused;
  paused = nowPaused;
  gameDelta = paused ? 0.0 : delta;
  realDelta = delta;
  gameTime += gameDelta;
  realTime += delta;
}

KtErrorCode KtUpdateTask::initialise(const KtTaskInit& init) {
  m_moduleSystem = init.moduleSystem;
  m_configStore = init.configStore;
  m_updateList = init.updateList;
  m_gfxSystem = init.gfxSystem;
  m_application = init.application;
  const TaskPools pools = findPools(m_application, "UPDATE", "VYR_UPDATE_TASK", "VYR_UPDATE_MESSAGE_QUEUE",
                                    "VYR_UPDATE_MESSAGE_HANDLERMAP");
  return makeTask(pools, "update_task", m_messageTask);
}

KtErrorCode KtUpdateTask::run() {
  if (m_messageTask != nullptr) m_messageTask->processMessages();
  KtApplication::s_updateFrameCount.fetch_add(1);
  return m_updateList != nullptr ? m_updateList->update(asFrameTime(m_frame)) : 0;
}

KtErrorCode KtUpdateTask::shutdown() {
  destroyTask(m_application, "UPDATE", "VYR_UPDATE_TASK", m_messageTask);
  m_moduleSystem = nullptr;
  m_configStore = nullptr;
  m_gfxSystem = nullptr;
  m_application = nullptr;
  return 0;
}

KtErrorCode KtRenderTask::initialise(const KtTaskInit& init) {
  m_moduleSystem = init.moduleSystem;
  m_configStore = init.configStore;
  m_mainList = init.updateList;
  m_gfxSystem = init.gfxSystem;
  m_application = init.application;
  const TaskPools pools = findPools(m_application, "RENDER", "VYR_RENDER_TASK", "VYR_RENDER_MESSAGE_QUEUE",
                                    "VYR_RENDER_MESSAGE_HANDLERMAP");
  return makeTask(pools, "render_task", m_messageTask);
}

KtErrorCode KtRenderTask::run() {
  if (m_messageTask != nullptr) m_messageTask->processMessages();
  KtApplication::s_renderFrameCount.fetch_add(1);
  if (m_mainList != nullptr) (void)m_mainList->update(asFrameTime(m_frame));
  return m_gfxSystem != nullptr ? m_gfxSystem->present() : 0;
}

KtErrorCode KtRenderTask::waitForSignal(KtWaitable& waitable, uint32_t timeoutMs) { return waitable.wait(timeoutMs); }

KtErrorCode KtRenderTask::shutdown() {
  destroyTask(m_application, "RENDER", "VYR_RENDER_TASK", m_messageTask);
  m_moduleSystem = nullptr;
  m_configStore = nullptr;
  m_gfxSystem = nullptr;
  m_application = nullptr;
  return 0;
}
