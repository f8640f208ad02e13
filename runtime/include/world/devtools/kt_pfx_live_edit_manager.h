// Particle live editing over the host link: receives the ten "q.pfx." requests on the
// "PfxLiveEditMsgs" channel, has the editor carry them out and answers each requester.
#pragma once

#include "base/core/kt_error.h"
#include "base/sync/kt_mutex.h"
#include "devtools/kt_live_edit_link.h"

#include <cstdint>

class KtConfigStore;
class KtDnetConnection;
class KtIAllocPool;
class KtPfxLiveEditor;
struct ProtobufCMessage;
struct ProtobufCMessageDescriptor;

class KtPfxLiveEditManager {
public:
  static constexpr uint32_t kRequestCount = 10;
  static const char* const kRequestNames[kRequestCount];

  // Reads "Renderer.PFX.LiveEdit.messageBufferSize" (0x4000) when config is given.
  explicit KtPfxLiveEditManager(KtConfigStore* config);
  ~KtPfxLiveEditManager();
  KtPfxLiveEditManager(const KtPfxLiveEditManager&) = delete;
  KtPfxLiveEditManager& operator=(const KtPfxLiveEditManager&) = delete;

  // Takes the log and both buffers from pool; with a connection also the channel, subscribed to
  // the ten request names. 12 when the pool refuses (nothing is kept).
  [[nodiscard]] KtErrorCode initialise(KtIAllocPool* pool, KtDnetConnection* connection, uint32_t maxMsgTypes,
                                       uint32_t sendBufferSize, uint32_t recvBufferSize, KtPfxLiveEditor* editor);
  // Once a frame: follows the link's state and answers the waiting requests.
  void update();
  void shutdown();

  uint32_t getMessageBufferSize() const { return m_messageBufferSize; }
  bool isInitialised() const { return m_initialised != 0; }
  KtDnetChannel* getChannel() const { return m_link.channel(); }

private:
  // Unpacks the received request, acts and answers its peer; a payload that does not unpack
  // is answered with status 2 (each reply's error) and logged.
  void dispatch(uint32_t request, const KtDnetHeader& header, uint32_t length);
  // The request's reply status; -1 when the handler sent its own reply.
  int32_t act(uint32_t request, const ProtobufCMessage* message, const char* peer);
  int32_t syncPrototype(const ProtobufCMessage* message);
  int32_t createEmitter(const ProtobufCMessage* message);
  int32_t swapComplexity(const ProtobufCMessage* message);
  int32_t queryStatus(const ProtobufCMessage* message, const char* peer);
  void sendStatus(uint32_t request, const char* peer, int32_t status);
  void sendPacked(uint32_t request, const char* peer, const ProtobufCMessage* reply);

  KtConfigStore* m_config;
  KtIAllocPool* m_pool = nullptr;
  KtLiveEditLink m_link;
  uint32_t m_messageBufferSize = 0x4000;
  uint8_t* m_sendBuffer = nullptr;
  uint8_t m_initialised = 0;
  KtPfxLiveEditor* m_editor = nullptr;
  KtMutex m_lock;
};
