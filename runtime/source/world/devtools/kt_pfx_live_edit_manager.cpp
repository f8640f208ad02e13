// The particle live editor's requests over the host link.
#include "world/devtools/kt_pfx_live_edit_manager.h"

#include "base/config/kt_config_store.h"
#include "base/core/kt_log.h"
#include "base/core/memory/kt_ialloc_pool.h"
#include "base/core/memory/kt_pool_new.h"
#include "devtools/kt_dnet_channel.h"
#include "devtools/proto/live_edit_particles.pb-c.h"
#include "world/devtools/kt_pfx_live_edit_emitter.h"
#include "world/devtools/kt_pfx_live_editor.h"

#include <cstddef>
#include <cstring>

namespace {

using Scope = Vosk__Proto__Live__Edit__Particles__LiveLinkScope;
using Play = Vosk__Proto__Live__Edit__Particles__PlayPrototypeEffect;
using Stop = Vosk__Proto__Live__Edit__Particles__StopPrototypeEffect;
using SyncEffect = Vosk__Proto__Live__Edit__Particles__SyncEffectParameter;
using SyncEmitter = Vosk__Proto__Live__Edit__Particles__SyncEmitterParameter;
using SyncPrototype = Vosk__Proto__Live__Edit__Particles__SyncPrototypeEffect;
using Create = Vosk__Proto__Live__Edit__Particles__CreateEmitter;
using Remove = Vosk__Proto__Live__Edit__Particles__RemoveEmitter;
using Swap = Vosk__Proto__Live__Edit__Particles__SwapEmitterComplexity;
using Enable = Vosk__Proto__Live__Edit__Particles__UpdateEmitterEnabled;
using QueryMessage = Vosk__Proto__Live__Edit__Particles__QueryEffectStatus;
using QueryReply = Vosk__Proto__Live__Edit__Particles__QueryEffectStatusReply;
using EffectStatus = Vosk__Proto__Live__Edit__Particles__QueryEffectStatusReply__EffectStatus;

// These values index kRequestNames and kRoutes, and dispatch receives the same number from the
// link, so all three lists must keep one order. Moving kSwap here without its rows would unpack a
// swap request with another message's descriptor.
enum PfxRequest : uint32_t { kPlay, kStop, kSyncEffect, kSyncEmitter, kSyncPrototype, kNewEmitter, kDelEmitter, kSwap, kEnable, kQuery };

// Status numbers as the host reads them. The editor counts differently: its sync and pack calls
// answer 0 for success, its other preview calls 1, so each result is translated before it is sent.
constexpr int32_t kOk = 1;
constexpr int32_t kError = 2;  // also MISSING_EFFECT and NO_EFFECT_PLAYED of their replies

// One row per request: the name its reply goes out under, the descriptor that unpacks it, and the
// descriptor from which sendStatus builds the answer without knowing its type.
struct Route {
  const char* reply;
  const ProtobufCMessageDescriptor* request;
  const ProtobufCMessageDescriptor* answer;
};

const Route kRoutes[KtPfxLiveEditManager::kRequestCount] = {
    {"r.pfx.play", &vosk__proto__live__edit__particles__play_prototype_effect__descriptor,
     &vosk__proto__live__edit__particles__play_prototype_effect_reply__descriptor},
    {"r.pfx.stop", &vosk__proto__live__edit__particles__stop_prototype_effect__descriptor,
     &vosk__proto__live__edit__particles__stop_prototype_effect_reply__descriptor},
    {"r.pfx.syncEffe", &vosk__proto__live__edit__particles__sync_effect_parameter__descriptor,
     &vosk__proto__live__edit__particles__sync_effect_parameter_reply__descriptor},
    {"r.pfx.syncEmit", &vosk__proto__live__edit__particles__sync_emitter_parameter__descriptor,
     &vosk__proto__live__edit__particles__sync_emitter_parameter_reply__descriptor},
    {"r.pfx.syncProt", &vosk__proto__live__edit__particles__sync_prototype_effect__descriptor,
     &vosk__proto__live__edit__particles__sync_prototype_effect_reply__descriptor},
    {"r.pfx.newEmit", &vosk__proto__live__edit__particles__create_emitter__descriptor,
     &vosk__proto__live__edit__particles__create_emitter_reply__descriptor},
    {"r.pfx.delEmit", &vosk__proto__live__edit__particles__remove_emitter__descriptor,
     &vosk__proto__live__edit__particles__remove_emitter_reply__descriptor},
    {"r.pfx.swapComp", &vosk__proto__live__edit__particles__swap_emitter_complexity__descriptor,
     &vosk__proto__live__edit__particles__swap_emitter_complexity_reply__descriptor},
    {"r.pfx.enable", &vosk__proto__live__edit__particles__update_emitter_enabled__descriptor,
     &vosk__proto__live__edit__particles__update_emitter_enabled_reply__descriptor},
    {"r.pfx.qStatus", &vosk__proto__live__edit__particles__query_effect_status__descriptor,
     &vosk__proto__live__edit__particles__query_effect_status_reply__descriptor},
};

// protobuf-c counts bytes in size_t while the editor takes uint32_t. A plain cast would wrap: a
// length of 0x100000005 would become 5, whereas here it is held at 0xFFFFFFFF.
uint32_t sizeOf(const ProtobufCBinaryData& bytes) {
  return bytes.len > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<uint32_t>(bytes.len);
}

// rc 0 is OK; the codes a reply names pass through; anything else is ERROR.
int32_t statusOf(int32_t rc, bool emitterCodes) {
  // An editor code of 1 must not pass through, since the host would read it as OK; it becomes 2.
  // Codes 4 and 5 depend on the flag: rc 5 from an emitter sync is sent as 5, from an effect sync
  // as 2.
  if (rc == kKtPfxEditOk) return kOk;
  if (rc == 3 || rc == 6 || rc == 7 || rc == 8) return rc;
  if (emitterCodes && (rc == 4 || rc == 5)) return rc;
  return kError;
}

// Enums arrive as any number: read as an integer, never as the enumeration.
int32_t enumValue(const void* field) {
  int32_t value = 0;
  std::memcpy(&value, field, sizeof(value));
  return value;
}

} // namespace

const char* const KtPfxLiveEditManager::kRequestNames[kRequestCount] = {
    "q.pfx.play",     "q.pfx.stop",    "q.pfx.syncEffe", "q.pfx.syncEmit", "q.pfx.syncProt",
    "q.pfx.newEmit",  "q.pfx.delEmit", "q.pfx.swapComp", "q.pfx.enable",   "q.pfx.qStatus",
};

// The size is read once because it later serves as the length of the send buffer, the buffer size
// given to the link and the limit in sendPacked, and these must agree. The fallback 0x4000 is
// 16384 bytes.
KtPfxLiveEditManager::KtPfxLiveEditManager(KtConfigStore* config) : m_config(config) {
  if (config != nullptr)
    (void)config->getUnsigned("Renderer.PFX.LiveEdit.messageBufferSize", m_messageBufferSize, 0x4000);  // missing is fine
}

KtPfxLiveEditManager::~KtPfxLiveEditManager() { shutdown(); }

// Opens the link under m_lock. The pool and the editor are kept as plain pointers and used by
// later requests, so they must outlive them. m_initialised is set only once the link is open, so a
// failed first start leaves update with nothing to do.
KtErrorCode KtPfxLiveEditManager::initialise(KtIAllocPool* pool, KtDnetConnection* connection, uint32_t maxMsgTypes,
                                             uint32_t sendBufferSize, uint32_t recvBufferSize,
                                             KtPfxLiveEditor* editor) {
  KtMutexLock hold(m_lock);
  KT_FAIL_IF(m_link.isOpen(), KtErr::kAlreadyStarted, "KtPfxLiveEditManager: initialised twice");
  KtLiveEditLink::Setup setup;
  setup.logName = "KtPfxLiveEditManager";
  setup.logChannel = "PfxLiveEdit";
  setup.channelName = "PfxLiveEditMsgs";
  setup.requestNames = kRequestNames;
  setup.requestCount = kRequestCount;
  setup.maxMsgTypes = maxMsgTypes;
  setup.sendQueueSize = sendBufferSize;
  setup.recvQueueSize = recvBufferSize;
  setup.bufferSize = m_messageBufferSize;
  m_pool = pool;
  m_editor = editor;
  // Alignment 1 is enough because the buffer holds only packed bytes. A null pool and a refused
  // allocation both give a null buffer, which skips m_link.open and reports kNoMemory.
  m_sendBuffer = pool != nullptr ? static_cast<uint8_t*>(pool->allocateAligned(m_messageBufferSize, 1)) : nullptr;
  const KtErrorCode code = m_sendBuffer != nullptr ? m_link.open(pool, connection, setup) : KtErr::kNoMemory;
  if (code != 0) {
    ktPoolFree(pool, m_sendBuffer);
    m_sendBuffer = nullptr;
    return KT_FAIL(code, "KtPfxLiveEditManager: cannot start");
  }
  m_initialised = 1;
  return 0;
}

// Passes dispatch to the link as its handler and holds m_lock throughout, so initialise and
// shutdown cannot change the link or the send buffer during an update.
void KtPfxLiveEditManager::update() {
  KtMutexLock hold(m_lock);
  if (!m_initialised) return;
  m_link.update(KtLiveEditLink::Handler::fromMember(this, &KtPfxLiveEditManager::dispatch));
}

void KtPfxLiveEditManager::shutdown() {
  KtMutexLock hold(m_lock);
  if (!m_initialised || !m_link.isOpen()) return;
  // The link is closed first: replies are packed into m_sendBuffer and handed to the link from
  // there, so the buffer may go only when no more can be sent.
  m_link.close();
  ktPoolFree(m_pool, m_sendBuffer);
  m_sendBuffer = nullptr;
}

// Takes one request from received bytes to reply: unpack with the route's descriptor, let act do
// the work, free the message, send the status. Without a pool, channel or editor, or with a number
// out of range, the request is dropped unanswered; a malformed one is answered with ERROR.
void KtPfxLiveEditManager::dispatch(uint32_t request, const KtDnetHeader& header, uint32_t length) {
  if (m_pool == nullptr || m_link.channel() == nullptr || m_editor == nullptr || request >= kRequestCount) return;
  ProtobufCAllocator* allocator = m_link.allocator();
  ProtobufCMessage* message = protobuf_c_message_unpack(kRoutes[request].request, allocator, length, m_link.receiveBuffer());
  if (message == nullptr) {
    KtLog::warning("PFXLIVEEDIT", "KtPfxLiveEditManager: malformed %s (%u bytes) from '%s'", kRequestNames[request],
                   length, header.peer);
    sendStatus(request, header.peer, kError);
    return;
  }
  const int32_t status = act(request, message, header.peer);
  // The message was unpacked with the link's allocator and must be released through the same one.
  // Nothing below needs it: status is a plain number and the peer name comes from the header.
  protobuf_c_message_free_unpacked(message, allocator);
  // A negative status means the reply has already gone out, as with queryStatus; sending here too
  // would answer one request twice.
  if (status >= 0) sendStatus(request, header.peer, status);
}

void KtPfxLiveEditManager::sendPacked(uint32_t request, const char* peer, const ProtobufCMessage* reply) {
  const size_t size = protobuf_c_message_get_packed_size(reply);
  // protobuf_c_message_pack is not told how large its target is, so the size must be checked
  // first. A reply of exactly m_messageBufferSize bytes still fits; a larger one is logged and not
  // sent.
  if (size > m_messageBufferSize) {
    KtLog::warning("PFXLIVEEDIT", "KtPfxLiveEditManager: %s of %zu bytes exceeds the send buffer (%u)",
                   kRoutes[request].reply, size, m_messageBufferSize);
    return;
  }
  const size_t packed = protobuf_c_message_pack(reply, m_sendBuffer);
  if (KtErrorCode code = m_link.reply(kRoutes[request].reply, peer, m_sendBuffer, static_cast<uint32_t>(packed)))
    KtLog::warning("PFXLIVEEDIT", "KtPfxLiveEditManager: %s to '%s' not sent (code %d)", kRoutes[request].reply, peer,
                   code);
}

void KtPfxLiveEditManager::sendStatus(uint32_t request, const char* peer, int32_t status) {
  // Every reply opens with its status enumeration (field 1); the rest stays empty.
  alignas(alignof(std::max_align_t)) uint8_t storage[64];
  const ProtobufCMessageDescriptor* descriptor = kRoutes[request].answer;
  // A reply struct larger than storage would be initialised past its end, so it is not sent at
  // all. A reply message that grows beyond 64 bytes in memory needs a larger array.
  if (descriptor->sizeof_message > sizeof(storage)) return;
  protobuf_c_message_init(descriptor, storage);
  // This must follow protobuf_c_message_init, which fills in the whole struct. protobuf-c sorts a
  // descriptor's fields by tag, so entry 0 is the lowest-numbered one; the copy assumes its enum
  // takes four bytes.
  std::memcpy(storage + descriptor->fields[0].offset, &status, sizeof(status));
  sendPacked(request, peer, reinterpret_cast<const ProtobufCMessage*>(storage));
}

// Runs one request against the editor and returns the reply's status, or -1 if the reply is
// already sent. The casts hold because dispatch unpacked the message with the descriptor for this
// same number, and protobuf-c structs begin with their ProtobufCMessage base.
int32_t KtPfxLiveEditManager::act(uint32_t request, const ProtobufCMessage* message, const char* peer) {
  KtPfxLiveEditor& editor = *m_editor;
  switch (request) {
    case kPlay:
      return editor.play(reinterpret_cast<const Play*>(message)->effecthashedname) == 1 ? kOk : kError;
    case kStop: {
      // Only the STOP value stops the effect; any other number, known or not, kills it.
      const bool stop = enumValue(&reinterpret_cast<const Stop*>(message)->stoptype) ==
                        VOSK__PROTO__LIVE__EDIT__PARTICLES__STOP_PROTOTYPE_EFFECT__STOP_TYPE__STOP;
      return (stop ? editor.stop() : editor.kill()) == 1 ? kOk : kError;
    }
    // Prototype and global scope are separate flags and both may be set: the first edits the
    // preview, the second each listed pack. Only the preview's result reaches the host, so a
    // request for packs alone answers OK even if they refuse the value.
    case kSyncEffect: {
      const SyncEffect* sync = reinterpret_cast<const SyncEffect*>(message);
      int32_t rc = 0;
      if (sync->scope->prototype)
        rc = editor.syncEffectParameter(sync->effecthashedname, sync->parameter, sync->type, sync->value.data,
                                        sizeOf(sync->value));
      if (sync->scope->global)
        for (size_t i = 0; i < sync->n_packhashednames; ++i)
          (void)editor.syncPackEffectParameter(sync->packhashednames[i], sync->effecthashedname, sync->parameter,
                                               sync->type, sync->value.data, sizeOf(sync->value));  // each pack on its own
      return sync->scope->prototype ? statusOf(rc, false) : kOk;
    }
    case kSyncEmitter: {
      const SyncEmitter* sync = reinterpret_cast<const SyncEmitter*>(message);
      int32_t rc = 0;
      if (sync->scope->prototype)
        rc = editor.syncEmitterParameter(sync->effecthashedname, sync->emitterindex, sync->parameter, sync->type,
                                         sync->value.data, sizeOf(sync->value));
      if (sync->scope->global)
        for (size_t i = 0; i < sync->n_packhashednames; ++i)
          (void)editor.syncPackEmitterParameter(sync->packhashednames[i], sync->effecthashedname,
                                                sync->emitterindex, sync->parameter, sync->type, sync->value.data,
                                                sizeOf(sync->value));  // each pack on its own
      return sync->scope->prototype ? statusOf(rc, true) : kOk;
    }
    case kSyncPrototype:
      return syncPrototype(message);
    case kNewEmitter:
      return createEmitter(message);
    case kDelEmitter: {
      const Remove* remove = reinterpret_cast<const Remove*>(message);
      // Starts at 1, the preview's success value, so that a request for packs alone answers OK.
      int removed = 1;
      if (remove->scope->prototype) removed = editor.removeEmitter(remove->effecthashedname, remove->emitterindex);
      if (remove->scope->global)
        for (size_t i = 0; i < remove->n_packhashednames; ++i)
          (void)editor.removePackEmitter(remove->packhashednames[i], remove->effecthashedname,
                                         remove->emitterindex);  // each pack on its own
      return removed == 1 ? kOk : kError;
    }
    case kSwap:
      return swapComplexity(message);
    case kEnable: {
      const Enable* enable = reinterpret_cast<const Enable*>(message);
      return editor.setEmitterEnabled(enable->effecthashedname, enable->emitterid, enable->enabled != 0) == 1 ? kOk
                                                                                                            : kError;
    }
    case kQuery:
      return queryStatus(message, peer);
  }
  return kError;
}

namespace {

// The parameters of a new emitter, each with its own effect, index, parameter, type and value.
void syncParameters(KtPfxLiveEditor& editor, const Create* create) {
  // Effect and index are taken from each entry, not from the create message, so an entry reaches
  // the new emitter only if it names it.
  for (size_t i = 0; i < create->n_parameters; ++i) {
    const SyncEmitter* sync = create->parameters[i];
    (void)editor.syncEmitterParameter(sync->effecthashedname, sync->emitterindex, sync->parameter, sync->type,
                                      sync->value.data, sizeOf(sync->value));  // a refused value leaves its default
  }
}

// The same for one pack, stopping at the first refusal.
void syncPackParameters(KtPfxLiveEditor& editor, uint64_t packId, const Create* create) {
  for (size_t i = 0; i < create->n_parameters; ++i) {
    const SyncEmitter* sync = create->parameters[i];
    // A pack that is not loaded answers 0 as well, so the loop then runs to its end without
    // changing anything.
    if (editor.syncPackEmitterParameter(packId, sync->effecthashedname, sync->emitterindex, sync->parameter,
                                        sync->type, sync->value.data, sizeOf(sync->value)) != 0)
      return;
  }
}

} // namespace

// Rebuilds the preview in a fixed order: the effect, its own parameters, then each emitter
// followed by that emitter's parameters. Loading comes first because it discards the old effect
// and sets the hash that the later calls are checked against.
int32_t KtPfxLiveEditManager::syncPrototype(const ProtobufCMessage* message) {
  const SyncPrototype* sync = reinterpret_cast<const SyncPrototype*>(message);
  KtPfxLiveEditor& editor = *m_editor;
  if (editor.loadPrototype(sync->effecthashedname) != 1) return kError;
  for (size_t i = 0; i < sync->n_parameters; ++i) {
    const SyncEffect* parameter = sync->parameters[i];
    (void)editor.syncEffectParameter(parameter->effecthashedname, parameter->parameter, parameter->type,
                                     parameter->value.data, sizeOf(parameter->value));  // a refused value keeps its default
  }
  for (size_t i = 0; i < sync->n_emitters; ++i) {
    const Create* create = sync->emitters[i];
    // A refused emitter ends the request with ERROR. If the second of three is refused, the first
    // stays in the preview and the third is not tried.
    if (editor.createEmitter(create->effecthashedname, create->emitterindex, create->complexity) != 1) return kError;
    syncParameters(editor, create);
  }
  return kOk;
}

// Adds an emitter to the preview, to the listed packs or to both, and sets parameters only where
// the emitter was made. The status is OK whatever the editor returned.
int32_t KtPfxLiveEditManager::createEmitter(const ProtobufCMessage* message) {
  const Create* create = reinterpret_cast<const Create*>(message);
  KtPfxLiveEditor& editor = *m_editor;
  if (create->scope->prototype &&
      editor.createEmitter(create->effecthashedname, create->emitterindex, create->complexity) == 1)
    syncParameters(editor, create);
  if (create->scope->global) {
    for (size_t i = 0; i < create->n_packhashednames; ++i) {
      const uint64_t packId = create->packhashednames[i];
      // The pack call answers 0 for success while the preview's createEmitter answers 1, so the
      // two tests cannot be swapped.
      if (editor.createPackEmitter(packId, create->effecthashedname, create->emitterindex, create->complexity) == 0)
        syncPackParameters(editor, packId, create);
    }
  }
  return kOk;
}

// Changes complexity by removing the emitter and creating it again at the same index, then
// applying the parameters sent along. The scope comes from the swap message, the pack list from
// the emitter inside it. Only the preview's result sets the status.
int32_t KtPfxLiveEditManager::swapComplexity(const ProtobufCMessage* message) {
  const Swap* swap = reinterpret_cast<const Swap*>(message);
  const Create* emitter = swap->emitter;
  KtPfxLiveEditor& editor = *m_editor;
  int32_t status = kOk;
  if (swap->scope->prototype) {
    if (editor.removeEmitter(emitter->effecthashedname, emitter->emitterindex) != 1 ||
        editor.createEmitter(emitter->effecthashedname, emitter->emitterindex, emitter->complexity) != 1)
      status = kError;
    else
      syncParameters(editor, emitter);
  }
  if (swap->scope->global) {
    for (size_t i = 0; i < emitter->n_packhashednames; ++i) {
      const uint64_t packId = emitter->packhashednames[i];
      if (editor.removePackEmitter(packId, emitter->effecthashedname, emitter->emitterindex) == 0 &&
          editor.createPackEmitter(packId, emitter->effecthashedname, emitter->emitterindex, emitter->complexity) == 0)
        syncPackParameters(editor, packId, emitter);
    }
  }
  return status;
}

// Tells the host, for each effect asked about, whether one of its listed packs has it. The reply
// carries records as well as a status, so it is sent from here.
int32_t KtPfxLiveEditManager::queryStatus(const ProtobufCMessage* message, const char* peer) {
  const QueryMessage* query = reinterpret_cast<const QueryMessage*>(message);
  const uint32_t n = static_cast<uint32_t>(query->n_effects);
  // n is bounded by the request's bytes, so these stay small.
  EffectStatus* records =
      n ? static_cast<EffectStatus*>(m_pool->allocateAligned(n * sizeof(EffectStatus), alignof(EffectStatus))) : nullptr;
  // protobuf-c keeps a repeated message field as an array of pointers, so the records sit in one
  // block and this table points into it.
  EffectStatus** pointers =
      n ? static_cast<EffectStatus**>(m_pool->allocateAligned(n * sizeof(EffectStatus*), alignof(EffectStatus*))) : nullptr;
  QueryReply reply = VOSK__PROTO__LIVE__EDIT__PARTICLES__QUERY_EFFECT_STATUS_REPLY__INIT;
  reply.status = VOSK__PROTO__LIVE__EDIT__PARTICLES__QUERY_EFFECT_STATUS_REPLY__STATUS__OK;
  if (n && (records == nullptr || pointers == nullptr)) {
    KtLog::warning("PFXLIVEEDIT", "KtPfxLiveEditManager: no room to answer %u effects", n);
    reply.status = VOSK__PROTO__LIVE__EDIT__PARTICLES__QUERY_EFFECT_STATUS_REPLY__STATUS__ERROR;
  }
  for (uint32_t i = 0; i < n && reply.status == VOSK__PROTO__LIVE__EDIT__PARTICLES__QUERY_EFFECT_STATUS_REPLY__STATUS__OK; ++i) {
    const Vosk__Proto__Live__Edit__Particles__QueryEffectStatus__Effect* effect = query->effects[i];
    bool available = false;
    int32_t rc = 0;
    // Stops at the first pack that has the effect: if the second of three has it, the third is not
    // asked. An effect listed without packs counts as unavailable.
    for (size_t p = 0; p < effect->n_packhashednames && !available && rc == 0; ++p)
      rc = m_editor->queryEffect(effect->packhashednames[p], effect->effecthashedname, available);
    if (rc != 0) {
      reply.status = VOSK__PROTO__LIVE__EDIT__PARTICLES__QUERY_EFFECT_STATUS_REPLY__STATUS__ERROR;
      break;
    }
    records[i] = VOSK__PROTO__LIVE__EDIT__PARTICLES__QUERY_EFFECT_STATUS_REPLY__EFFECT_STATUS__INIT;
    records[i].hashedeffectname = effect->effecthashedname;
    records[i].isavailable = available ? 1 : 0;
    pointers[i] = &records[i];
    reply.n_effectstatuses = i + 1;
  }
  // Packing follows as many pointers as the count says, so after an error, when the table may be
  // null or partly filled, the count must be 0.
  if (reply.status != VOSK__PROTO__LIVE__EDIT__PARTICLES__QUERY_EFFECT_STATUS_REPLY__STATUS__OK) reply.n_effectstatuses = 0;
  reply.effectstatuses = pointers;
  // A reply too large for the send buffer says ERROR without its records.
  if (protobuf_c_message_get_packed_size(&reply.base) > m_messageBufferSize) {
    KtLog::warning("PFXLIVEEDIT", "KtPfxLiveEditManager: r.pfx.qStatus for %u effects exceeds the send buffer", n);
    // Without this step sendPacked would only log the size and the host would get no reply.
    reply.status = VOSK__PROTO__LIVE__EDIT__PARTICLES__QUERY_EFFECT_STATUS_REPLY__STATUS__ERROR;
    reply.n_effectstatuses = 0;
  }
  sendPacked(kQuery, peer, &reply.base);
  // The data has been packed by now, so both blocks can go. They came from m_pool, not from the
  // link's allocator, and return there.
  ktPoolFree(m_pool, pointers);
  ktPoolFree(m_pool, records);
  return -1;
}
