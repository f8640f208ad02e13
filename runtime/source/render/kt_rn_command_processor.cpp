// Command dispatch by kind and the deferred destruction that follows each batch.
#include "render/kt_rn_command_processor.h"

#include "base/core/kt_log.h"
#include "base/jobs/kt_i_job_chain.h"
#include "render/kt_rn_command_channel.h"
#include "render/kt_rn_display_list_buffer.h"
#include "render/kt_rn_services.h"

KtRnCommandProcessor::KtRnCommandProcessor(KtRnCommandChannel* channel, KtRnServices* services)
    : m_channel(channel), m_services(services), m_deferred(channel->allocator()) {
  (void)m_deferred.setCapacity(0, KtVector<Deferred>::kUnbounded);  // no buffer yet: cannot fail
}

void KtRnCommandProcessor::processCommands(KtRnDisplayListBuffer* displayList) {
  KtRnCommandQueue& queue = m_channel->queue();
  while (KtRnCommandHeader* header = queue.pop()) {
    KtRnProxyObject* proxy = header->proxy;
    if (proxy == nullptr) continue;
    const void* payload = header + 1;
    if (header->kind == KtRnCommandKind::kCreate) {
      KtRnObjectFactory* factory = m_services->findFactory(proxy->type);
      if (factory == nullptr) {
        KtLog::outputArgs("ENGINE", "render create for a type without factory dropped\n");
        continue;
      }
      proxy->renderObject = factory->create(payload);
    } else if (header->kind == KtRnCommandKind::kDestroy) {
      destroyCommand(proxy);
    } else if (proxy->renderObject != nullptr) {
      proxy->renderObject->execute(header, payload);
    }
  }
  KtJobCommandList* batch = displayList != nullptr ? displayList->beginBatch() : nullptr;
  for (KtRnPlugin* plugin : m_services->plugins()) plugin->scheduleFrameJobs();
  if (batch != nullptr) {
    displayList->endBatch();
    KtIJobChain* chain = displayList->jobChain();
    // A chain that cannot run leaves the batch's jobs undone; the next batch starts afresh.
    if (KtErrorCode code = chain->kick()) {
      KtLog::outputArgs("ENGINE", "display-list chain did not start (%d)\n", code);
    } else if (KtErrorCode waited = chain->waitComplete()) {
      KtLog::outputArgs("ENGINE", "display-list chain wait failed (%d)\n", waited);
    }
  }
  for (KtRnPlugin* plugin : m_services->plugins()) plugin->afterSubmit();
}

void KtRnCommandProcessor::destroyCommand(KtRnProxyObject* proxy) {
  KtRnObjectFactory* factory = m_services->findFactory(proxy->type);
  if (factory == nullptr) {
    // No factory means no render object was ever made; the proxy itself must not leak.
    m_channel->releaseProxy(proxy);
    return;
  }
  if (KtErrorCode code = m_deferred.append(Deferred{factory, proxy})) {
    // Skipped: the object lives on rather than being destroyed under later commands.
    KtLog::outputArgs("ENGINE", "render destroy dropped: deferred list cannot grow (%d)\n", code);
  }
}

void KtRnCommandProcessor::destroyDeferred() {
  for (const Deferred& entry : m_deferred) {
    if (entry.proxy->renderObject != nullptr) entry.factory->destroy(entry.proxy->renderObject);
    m_channel->releaseProxy(entry.proxy);
  }
  m_deferred.clear();
}

KtErrorCode KtRnCommandProcessor::drainIfFull(uint32_t timeoutMs) {
  KtRnCommandQueue& queue = m_channel->queue();
  if (KtErrorCode code = queue.fullSignal().wait(timeoutMs)) return code;
  queue.swap();
  processCommands();
  destroyDeferred();
  (void)queue.releasedSignal().set();  // only an inert signal fails; the writer's wait reports it
  return 0;
}
