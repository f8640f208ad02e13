// The module "DnetFileStream": keeps the file-stream service "DNETFILESTREAM" open on the
// development-host connection and drains what its two streams receive (this build uses none
// of it: the bytes are only released).
#pragma once

#include "base/module/kt_module.h"
#include "devtools/kt_dnet_byte_ring.h"
#include "devtools/kt_dnet_service.h"

class KtApplicationModule;
class KtDnetConnection;
class KtIAllocPool;

class KtDnetFileStreamerModule : public KtModule {
  KT_DECLARE_TYPE()

public:
  static constexpr uint32_t kStreams = 2;
  static constexpr uint32_t kRingBytes = 20;

  KtDnetFileStreamerModule() = default;
  ~KtDnetFileStreamerModule() override;
  // "Application" required: 22 otherwise.
  [[nodiscard]] KtErrorCode resolveModules(KtModuleSystem* system) override;
  // "VYR_APPLICATION" of "APPLICATION" (12 without it), then the service, opened on the host
  // connection under "q.fle.stm" when there is one.
  [[nodiscard]] KtErrorCode initialise() override;
  // Takes and releases what each ring holds.
  [[nodiscard]] KtErrorCode updateStep(const KtFrameTime& time) override;
  [[nodiscard]] KtErrorCode shutdown() override;

  // The pool and connection named by the caller instead of the application's.
  [[nodiscard]] KtErrorCode initialiseWith(KtIAllocPool* pool, KtDnetConnection* connection);
  // A stream the connection opened: the first free slot takes it, its data going into that
  // slot's ring; with none free it is ignored. 0.
  KtErrorCode onStream(KtDnetStreamHandle stream);

  KtDnetService* getService() const { return m_channel; }
  KtDnetByteRing& getRing(uint32_t slot) { return m_rings[slot].ring; }
  const KtDnetStreamHandle& getStream(uint32_t slot) const { return m_streams[slot]; }

private:
  struct Ring {
    KtDnetByteRing ring;
    uint8_t buffer[kRingBytes] = {};
  };

  KtIAllocPool* m_pool = nullptr;
  KtApplicationModule* m_application = nullptr;
  KtDnetConnection* m_connection = nullptr;
  KtMutex m_lock;
  KtDnetService* m_channel = nullptr;
  Ring m_rings[kStreams];
  KtDnetStreamHandle m_streams[kStreams];
};
