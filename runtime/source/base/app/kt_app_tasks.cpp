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
// The first string names the memory map, the next three name pools inside it, and the last becomes
// the message task's name. Start-up and shutdown of a task must use the same set, because shutdown
// looks the pool up again by name to delete from it.
constexpr KtAppTask::Pools kUpdatePools{"UPDATE", "VYR_UPDATE_TASK", "VYR_UPDATE_MESSAGE_QUEUE",
                                        "VYR_UPDATE_MESSAGE_HANDLERMAP", "update_task"};
constexpr KtAppTask::Pools kRenderPools{"RENDER", "VYR_RENDER_TASK", "VYR_RENDER_MESSAGE_QUEUE",
                                        "VYR_RENDER_MESSAGE_HANDLERMAP", "render_task"};

int32_t onFence(KtMessage*) { return 1; }

// Filled by position, so the order here has to follow the member order of KtFrameTime; two swapped
// times would still compile.
KtFrameTime asFrameTime(const KtTaskFrame& f) {
  return {f.paused, f.wasPaused, f.gameDelta, f.realDelta, f.gameTime, f.realTime};
}
} // namespace

void KtTaskFrame::set(double delta, uint8_t nowPaused) {
  // Taken before paused is overwritten, so the two flags differ exactly on the frame where the
  // pause state changes.
  wasPaused = paused;
  paused = nowPaused;
  gameDelta = paused ? 0.0 : delta;
  realDelta = delta;
  gameTime += gameDelta;
  realTime += delta;
}

// The pools come through the application's memory-map manager (the one the "Application" module holds).
KtErrorCode KtAppTask::initialiseTask(const KtTaskInit& init, const Pools& pools) {
  // Stored before anything can fail: after a failed start, shutdownTask still reaches the pools
  // through m_application.
  m_moduleSystem = init.moduleSystem;
  m_configStore = init.configStore;
  m_list = init.updateList;
  m_gfxSystem = init.gfxSystem;
  m_application = init.application;
  KtMemoryMapManager* manager = m_application != nullptr ? m_application->memoryMapManager() : nullptr;
  if (manager == nullptr) return KtError::setLast(KtErr::kNoMemory);
  KtIAllocPool* task = manager->findPool(pools.map, pools.task);
  KtIAllocPool* queue = manager->findPool(pools.map, pools.queue);
  KtIAllocPool* handlers = manager->findPool(pools.map, pools.handlers);
  if (task == nullptr || queue == nullptr || handlers == nullptr) return KtError::setLast(KtErr::kNoMemory);
  m_messageTask = ktPoolNew<KtMessageTask>(task, queue, handlers, pools.name);
  if (m_messageTask == nullptr) return KtError::setLast(KtErr::kNoMemory);
  // The fence ends the frame's pass.
  auto* record = ktPoolNew<KtMessageHandler>(handlers, KtMessageHandler::fromFunction(&onFence));
  if (record == nullptr) return KtError::setLast(KtErr::kNoMemory);
  return m_messageTask->setHandler("fence", record);
}

void KtAppTask::shutdownTask(const Pools& pools) {
  KtMemoryMapManager* manager = m_application != nullptr ? m_application->memoryMapManager() : nullptr;
  KtIAllocPool* pool = manager != nullptr ? manager->findPool(pools.map, pools.task) : nullptr;
  // The delete comes before m_application is cleared below, since the pool is found through it. A
  // repeated call finds no application, hence no pool, and deletes nothing.
  if (pool != nullptr && m_messageTask != nullptr) {
    ktPoolDelete(pool, m_messageTask);
    m_messageTask = nullptr;
  }
  m_moduleSystem = nullptr;
  m_configStore = nullptr;
  m_gfxSystem = nullptr;
  m_application = nullptr;
}

KtErrorCode KtUpdateTask::initialise(const KtTaskInit& init) { return initialiseTask(init, kUpdatePools); }

KtErrorCode KtUpdateTask::run() {
  if (m_messageTask != nullptr) m_messageTask->processMessages();
  // Counted before the modules update, so they already see the current frame in the total, which
  // also rises when there is no list.
  KtApplication::s_updateFrameCount.fetch_add(1);
  return m_list != nullptr ? m_list->update(asFrameTime(m_frame)) : 0;
}

KtErrorCode KtUpdateTask::shutdown() {
  shutdownTask(kUpdatePools);
  return 0;
}

KtErrorCode KtRenderTask::initialise(const KtTaskInit& init) { return initialiseTask(init, kRenderPools); }

KtErrorCode KtRenderTask::run() {
  if (m_messageTask != nullptr) m_messageTask->processMessages();
  KtApplication::s_renderFrameCount.fetch_add(1);
  // the frame goes on whatever this answers; the next one runs it again
  if (m_list != nullptr) (void)m_list->update(asFrameTime(m_frame));
  // The result of the run is that of presenting alone; without a graphics system the messages and
  // modules still run and the answer is 0.
  return m_gfxSystem != nullptr ? m_gfxSystem->present() : 0;
}

KtErrorCode KtRenderTask::waitForSignal(KtWaitable& waitable, uint32_t timeoutMs) { return waitable.wait(timeoutMs); }

KtErrorCode KtRenderTask::shutdown() {
  shutdownTask(kRenderPools);
  return 0;
}
