// The render side of the channel: runs a swapped batch of commands against the registered
// factories and render objects, and destroys what the batch released once it is over.
#pragma once

#include "base/containers/kt_vector.h"
#include "base/core/kt_error.h"

#include <cstdint>

class KtRnCommandChannel;
class KtRnDisplayListBuffer;
class KtRnObjectFactory;
class KtRnServices;
struct KtRnProxyObject;

class KtRnCommandProcessor {
public:
  KtRnCommandProcessor(KtRnCommandChannel* channel, KtRnServices* services);

  // Runs every command of the readable half, then the plug-ins' scheduleFrameJobs; with a display
  // list, their jobs run on its chain before afterSubmit. Destroys are only queued: later
  // commands of the batch still see their objects.
  void processCommands(KtRnDisplayListBuffer* displayList = nullptr);
  // Destroys the queued render objects and releases their proxies, in command order.
  void destroyDeferred();
  // Mid-frame drain: when the writer has signalled "full" within timeoutMs, swaps, runs and
  // destroys the batch and releases the writer. 60 when it did not signal.
  [[nodiscard]] KtErrorCode drainIfFull(uint32_t timeoutMs);

  uint32_t pendingDestructions() const { return m_deferred.count(); }

private:
  struct Deferred {
    KtRnObjectFactory* factory;
    KtRnProxyObject* proxy;
  };

  void destroyCommand(KtRnProxyObject* proxy);

  KtRnCommandChannel* m_channel;
  KtRnServices* m_services;
  KtVector<Deferred> m_deferred;
};
