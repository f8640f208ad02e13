// The file-stream module: its service on the host link and the rings it drains.
#include "devtools/kt_dnet_file_streamer_module.h"

#include "base/app/kt_application_module.h"
#include "base/core/kt_log.h"
#include "base/core/memory/kt_memory_map_manager.h"
#include "base/core/memory/kt_pool_new.h"
#include "base/module/kt_find_module.h"
#include "base/module/kt_module_factory_of.h"

KT_DEFINE_TYPE(KtDnetFileStreamerModule, "DnetFileStream", &KtModule::s_typeInfo);
KT_DEFINE_MODULE_FACTORY(KtDnetFileStreamerModule);

// Tear-down goes on whatever shutdown answers.
KtDnetFileStreamerModule::~KtDnetFileStreamerModule() { (void)shutdown(); }

KtErrorCode KtDnetFileStreamerModule::resolveModules(KtModuleSystem* system) {
  m_application = ktFindModule<KtApplicationModule>(system, "Application");
  KT_FAIL_IF(m_application == nullptr, KtErr::kInvalid, "DnetFileStream: no \"Application\" module");
  return 0;
}

KtErrorCode KtDnetFileStreamerModule::initialise() {
  KtMemoryMapManager* maps = m_application != nullptr ? m_application->getMemoryMapManager() : nullptr;
  return initialiseWith(maps != nullptr ? maps->findPool("APPLICATION", "VYR_APPLICATION") : nullptr,
                        m_application != nullptr ? m_application->getDnetConnection() : nullptr);
}

KtErrorCode KtDnetFileStreamerModule::initialiseWith(KtIAllocPool* pool, KtDnetConnection* connection) {
  m_pool = pool;
  KT_FAIL_IF(pool == nullptr, KtErr::kNoMemory, "DnetFileStream: no pool VYR_APPLICATION in map APPLICATION");
  m_connection = connection;
  m_channel = ktPoolNew<KtDnetService>(pool, "DNETFILESTREAM", pool, kStreams);
  for (Ring& ring : m_rings) ring.ring.setBuffer(ring.buffer, kRingBytes);
  if (m_channel == nullptr || connection == nullptr) return 0;  // unopened: the rings stay empty
  if (KtErrorCode code = m_channel->setStreamCallback(
          KtDnetService::StreamCallback::fromMember(this, &KtDnetFileStreamerModule::onStream)))
    return code;
  // A host that refuses the service leaves it unopened; the program goes on without it.
  if (KtErrorCode code = m_channel->attach(connection, "q.fle.stm"))
    (void)KT_FAIL(code, "DnetFileStream: the file-stream service did not open");
  return 0;
}

KtErrorCode KtDnetFileStreamerModule::onStream(KtDnetStreamHandle stream) {
  KtMutexLock lock(m_lock);
  for (uint32_t slot = 0; slot < kStreams; ++slot) {
    if (m_streams[slot].service != nullptr) continue;
    m_streams[slot] = stream;
    // a stream gone before it could be bound sends nothing: its ring stays empty
    (void)stream.bind(&m_rings[slot].ring);
    return 0;
  }
  return 0;  // no free slot: the stream is ignored
}

KtErrorCode KtDnetFileStreamerModule::updateStep(const KtFrameTime&) {
  for (Ring& ring : m_rings) {
    uint32_t length = 0;
    (void)ring.ring.getReadable(length);
    (void)ring.ring.consume(length);  // never more than it holds
  }
  return 0;
}

KtErrorCode KtDnetFileStreamerModule::shutdown() {
  if (m_channel != nullptr) ktPoolDelete(m_pool, m_channel);
  m_channel = nullptr;
  for (KtDnetStreamHandle& stream : m_streams) stream = KtDnetStreamHandle();
  return 0;
}
