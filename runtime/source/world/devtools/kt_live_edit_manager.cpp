// Property live editing over the host link.
#include "world/devtools/kt_live_edit_manager.h"

#include "base/core/kt_log.h"
#include "base/core/memory/kt_ialloc_pool.h"
#include "base/core/memory/kt_pool_new.h"
#include "base/io/kt_binary_reader.h"
#include "base/io/kt_binary_writer.h"
#include "base/io/kt_memory_write_stream.h"
#include "base/value/kt_value.h"
#include "base/value/kt_value_type.h"
#include "devtools/kt_dnet_channel.h"
#include "devtools/proto/live_edit.pb-c.h"
#include "world/kt_property_store.h"

namespace {

// The position in this list is the request number that dispatch receives, so the order must match
// LiveEditRequest, and requestCount in initialise must match its length.
const char* const kRequestNames[] = {"q.edit.changed", "q.edit.get"};
enum LiveEditRequest : uint32_t { kChanged = 0, kGet = 1 };

using GetReply = Vosk__Proto__Live__Edit__GetPropertyReply;
using Variant = Vosk__Proto__Variant__VariantValue;

// Values are created in the pool, so they are destroyed by hand and then freed. Null is accepted
// because readProperty also comes here when no value was created.
void destroyEditValue(KtIAllocPool* pool, KtValue* value) {
  if (value == nullptr) return;
  value->~KtValue();
  ktPoolFree(pool, value);
}

} // namespace

KtLiveEditManager::~KtLiveEditManager() { shutdown(); }

// Allocates both buffers and opens the link last, so any failure only has to give the buffers
// back. A null pool ends as kNoMemory.
KtErrorCode KtLiveEditManager::initialise(KtIAllocPool* pool, KtDnetConnection* connection, uint32_t maxMsgTypes,
                                          uint32_t sendBufferSize, uint32_t recvBufferSize, KtPropertyStore* store) {
  KtMutexLock hold(m_lock);
  // The test asks the link, not m_initialised, because shutdown leaves that flag at 1.
  KT_FAIL_IF(m_link.isOpen(), KtErr::kAlreadyStarted, "KtLiveEditManager: initialised twice");
  KtLiveEditLink::Setup setup;
  setup.logName = "KtLiveEditManager";
  setup.logChannel = "LiveEdit";
  setup.channelName = "LiveEditMsgs";
  setup.requestNames = kRequestNames;
  setup.requestCount = 2;
  setup.maxMsgTypes = maxMsgTypes;
  setup.sendQueueSize = sendBufferSize;
  setup.recvQueueSize = recvBufferSize;
  setup.bufferSize = kBufferSize;
  m_pool = pool;
  m_store = store;
  // This buffer receives the packed reply. The value buffer holds the raw property bytes that a
  // reply's variants point to, so the two must stay separate while packing copies from one to the
  // other.
  m_sendBuffer = pool != nullptr ? static_cast<uint8_t*>(pool->allocateAligned(kBufferSize, 1)) : nullptr;
  m_valueBuffer = pool != nullptr ? static_cast<uint8_t*>(pool->allocateAligned(kBufferSize, 1)) : nullptr;
  KtErrorCode code = m_sendBuffer && m_valueBuffer ? m_link.open(pool, connection, setup) : KtErr::kNoMemory;
  if (code != 0) {
    ktPoolFree(pool, m_sendBuffer);
    ktPoolFree(pool, m_valueBuffer);
    m_sendBuffer = m_valueBuffer = nullptr;
    return KT_FAIL(code, "KtLiveEditManager: cannot start");
  }
  m_initialised = 1;
  return 0;
}

// The handlers run with m_lock held, so a shutdown on another thread waits and cannot free the
// buffers while a request is being answered.
void KtLiveEditManager::update() {
  KtMutexLock hold(m_lock);
  if (!m_initialised) return;
  m_link.update(KtLiveEditLink::Handler::fromMember(this, &KtLiveEditManager::dispatch));
}

// Closes the link before freeing the buffers its handlers use. A second call, such as the
// destructor's, finds the link closed and returns.
void KtLiveEditManager::shutdown() {
  KtMutexLock hold(m_lock);
  if (!m_initialised || !m_link.isOpen()) return;
  m_link.close();
  ktPoolFree(m_pool, m_sendBuffer);
  ktPoolFree(m_pool, m_valueBuffer);
  m_sendBuffer = m_valueBuffer = nullptr;
  m_pool = nullptr;
}

void KtLiveEditManager::dispatch(uint32_t request, const KtDnetHeader& header, uint32_t length) {
  // The pool is null after shutdown, and the handlers need both it and an open channel. Request
  // numbers other than the two known ones are ignored.
  if (m_pool == nullptr || m_link.channel() == nullptr) return;
  if (request == kChanged) handleChanged(header, length);
  else if (request == kGet) handleGet(header, length);
}

// Sends a bare status with no error code. A reply that cannot be sent is only logged, so the peer
// then gets no answer.
void KtLiveEditManager::replyStatus(const char* name, const char* peer, int32_t status) {
  Vosk__Proto__Live__Edit__PropertyChangedReply reply = VOSK__PROTO__LIVE__EDIT__PROPERTY_CHANGED_REPLY__INIT;
  reply.status = static_cast<Vosk__Proto__Live__Edit__PropertyChangedReply__Status>(status);
  const size_t size = vosk__proto__live__edit__property_changed_reply__pack(&reply, m_sendBuffer);
  if (KtErrorCode code = m_link.reply(name, peer, m_sendBuffer, static_cast<uint32_t>(size)))
    KtLog::warning("LIVEEDIT", "KtLiveEditManager: %s to '%s' not sent (code %d)", name, peer, code);
}

// Finds the property by path, builds a value of the kind named by the type code, fills it from the
// bytes and stores it. Once the handle is valid, each outcome runs on to its release at the end,
// so a new early return must release it too.
KtErrorCode KtLiveEditManager::applyChange(const char* address, uint32_t typeCode, const uint8_t* bytes,
                                           uint32_t size) {
  KtPropertyHandle handle;
  if (m_store == nullptr || m_store->getHandleByPath(handle, address, KtPropertyHandle::kWrite) != 0 ||
      !handle.isValid())
    return KT_FAIL(KtErr::kNotFound, "KtLiveEditManager: no property %s to change", address);
  const KtValueType* type = KtValueType::findByCode(typeCode);
  KtErrorCode result = 0;
  if (type == nullptr) {
    result = KT_FAIL(KtErr::kNotFound, "KtLiveEditManager: no value kind 0x%08x for %s", typeCode, address);
  } else if (KtValue* value = type->createValue(m_pool)) {
    KtMemoryReadStream stream(bytes, size);
    // The second argument matches the writer's in readProperty, so bytes sent out by a get can be
    // returned in a change.
    KtBinaryReader reader(&stream, 1);
    result = type->readBinary(*value, reader);
    // The property is written only after the bytes have been read successfully; a failed read
    // leaves the old value in place.
    if (result == 0) result = m_store->setPropertyValue(handle, *value);
    else KtLog::outputArgs("LIVEEDIT", "KtLiveEditManager: %u value bytes do not read as %s (code %d)", size, type->name.text, result);
    destroyEditValue(m_pool, value);
  } else {
    result = KtErr::kNoMemory;
  }
  (void)m_store->releaseHandle(handle);  // the handle was valid
  return result;
}

// Each request gets a reply, including one that cannot be unpacked. The peer only learns OKAY or
// ERROR, while the exact code stays on this side.
void KtLiveEditManager::handleChanged(const KtDnetHeader& header, uint32_t length) {
  ProtobufCAllocator* allocator = m_link.allocator();
  Vosk__Proto__Live__Edit__PropertyChanged* request =
      vosk__proto__live__edit__property_changed__unpack(allocator, length, m_link.receiveBuffer());
  // Stands as the result when unpacking fails, which makes the reply an ERROR.
  KtErrorCode result = KtErr::kMalformed;
  if (request == nullptr) {
    KtLog::warning("LIVEEDIT", "KtLiveEditManager: malformed q.edit.changed (%u bytes) from '%s'", length, header.peer);
  } else {
    const Variant* variant = request->variant;
    // The address and value bytes belong to the unpacked request, so it is freed only after the
    // change has been applied.
    result = applyChange(request->address, variant->typeuid, variant->valuebuffer.data,
                         static_cast<uint32_t>(variant->valuebuffer.len));
    vosk__proto__live__edit__property_changed__free_unpacked(request, allocator);
  }
  replyStatus("r.edit.changed", header.peer,
              result == 0 ? VOSK__PROTO__LIVE__EDIT__PROPERTY_CHANGED_REPLY__STATUS__OKAY
                          : VOSK__PROTO__LIVE__EDIT__PROPERTY_CHANGED_REPLY__STATUS__ERROR);
}

namespace {

// Fills reply and variant for one requested property; the code that decides its status.
KtErrorCode readProperty(KtPropertyStore* store, KtIAllocPool* pool, const char* address, uint32_t typeCode,
                         KtMemoryWriteStream& values, GetReply& reply, Variant& variant) {
  // If no handle is obtained there is nothing to release, so returning here is fine; further down
  // the handle has to be released.
  KtPropertyHandle handle;
  if (store == nullptr || store->getHandleByPath(handle, address, KtPropertyHandle::kRead) != 0 || !handle.isValid())
    return KT_FAIL(KtErr::kNotFound, "KtLiveEditManager: no property %s to read", address);
  const KtValueType* type = KtValueType::findByCode(typeCode);
  KtErrorCode result = 0;
  KtValue* value = type != nullptr ? type->createValue(pool) : nullptr;
  if (type == nullptr) {
    result = KT_FAIL(KtErr::kNotFound, "KtLiveEditManager: no value kind 0x%08x for %s", typeCode, address);
  } else if (value == nullptr) {
    result = KtErr::kNoMemory;
  } else if ((result = store->getPropertyValue(handle, *value)) == 0) {
    // Values of one request lie back to back in the shared stream, and this is where the next one
    // begins. If the stream stands at 4 and the write ends at 16, the variant gets this address
    // and a length of 12.
    uint8_t* start = static_cast<uint8_t*>(values.getCurrentPointer());
    KtBinaryWriter writer(&values, 1);
    // A value that does not fit the rest of the area is refused whole (84), never cut.
    const uint64_t before = values.tell();
    result = type->writeBinary(*value, writer);
    // Going back to the start and skipping to the old position discards the partial write, so a
    // smaller value later in the request can still use the space.
    if (result != 0) {
      (void)values.rewind();
      (void)values.skip(static_cast<int64_t>(before));
      KtLog::warning("LIVEEDIT", "KtLiveEditManager: value of %s does not fit the reply (code %d)", address, result);
    } else {
      variant.typeuid = typeCode;
      variant.valuebuffer.data = start;
      variant.valuebuffer.len = static_cast<size_t>(values.tell() - before);
      // Points into the caller's array, which therefore has to live until the reply is packed.
      reply.variant = &variant;
    }
  }
  destroyEditValue(pool, value);
  (void)store->releaseHandle(handle);  // the handle was valid
  return result;
}

} // namespace

// Answers all requested properties in one message, each with its own status, so one failure does
// not stop the others. Nothing is copied into the reply before packing: addresses point into the
// request, values into m_valueBuffer and variants into a pool array.
void KtLiveEditManager::handleGet(const KtDnetHeader& header, uint32_t length) {
  ProtobufCAllocator* allocator = m_link.allocator();
  Vosk__Proto__Live__Edit__GetProperties* request =
      vosk__proto__live__edit__get_properties__unpack(allocator, length, m_link.receiveBuffer());
  Vosk__Proto__Live__Edit__GetPropertiesReply reply = VOSK__PROTO__LIVE__EDIT__GET_PROPERTIES_REPLY__INIT;
  GetReply refusal = VOSK__PROTO__LIVE__EDIT__GET_PROPERTY_REPLY__INIT;
  GetReply* refusalList[1] = {&refusal};
  const uint32_t n = request != nullptr ? static_cast<uint32_t>(request->n_properties) : 0;
  // n is bounded by the request's bytes (each entry takes at least 4), so these stay small.
  GetReply* replies = n ? static_cast<GetReply*>(m_pool->allocateAligned(n * sizeof(GetReply), alignof(GetReply))) : nullptr;
  // The generated reply takes its repeated entries as an array of pointers, so this array points
  // at the entries stored in replies.
  GetReply** pointers = n ? static_cast<GetReply**>(m_pool->allocateAligned(n * sizeof(GetReply*), alignof(GetReply*))) : nullptr;
  Variant* variants = n ? static_cast<Variant*>(m_pool->allocateAligned(n * sizeof(Variant), alignof(Variant))) : nullptr;
  // A request for zero properties is valid: it allocates nothing, passes this test and gets an
  // empty reply.
  if (request == nullptr || (n && (!replies || !pointers || !variants))) {
    // A request that cannot be read or answered gets one ERROR entry.
    if (request == nullptr)
      KtLog::warning("LIVEEDIT", "KtLiveEditManager: malformed q.edit.get (%u bytes) from '%s'", length, header.peer);
    else
      KtLog::warning("LIVEEDIT", "KtLiveEditManager: no room to answer %u properties", n);
    refusal.address = const_cast<char*>("");
    refusal.status = VOSK__PROTO__LIVE__EDIT__GET_PROPERTY_REPLY__STATUS__ERROR;
    reply.n_results = 1;
    reply.results = refusalList;
  } else {
    // Starts at the beginning of the value buffer for each request, so the values of the previous
    // reply are overwritten.
    KtMemoryWriteStream values(m_valueBuffer, kBufferSize);
    for (uint32_t i = 0; i < n; ++i) {
      const Vosk__Proto__Live__Edit__GetProperty* wanted = request->properties[i];
      pointers[i] = &replies[i];
      // The arrays are raw pool memory, so entry and variant need their initial contents before
      // any field is set or packed.
      replies[i] = VOSK__PROTO__LIVE__EDIT__GET_PROPERTY_REPLY__INIT;
      variants[i] = VOSK__PROTO__VARIANT__VARIANT_VALUE__INIT;
      replies[i].address = wanted->address;
      const KtErrorCode result =
          readProperty(m_store, m_pool, wanted->address, wanted->typeuid, values, replies[i], variants[i]);
      replies[i].status = result == 0 ? VOSK__PROTO__LIVE__EDIT__GET_PROPERTY_REPLY__STATUS__OKAY
                                      : VOSK__PROTO__LIVE__EDIT__GET_PROPERTY_REPLY__STATUS__ERROR;
      // A refused property goes out with its address and status only.
      if (result != 0) replies[i].variant = nullptr;
    }
    reply.n_results = n;
    reply.results = pointers;
  }
  // A reply larger than the send buffer is cut to the entries that fit, in request order.
  size_t packed = vosk__proto__live__edit__get_properties_reply__get_packed_size(&reply);
  if (packed > kBufferSize) {
    const size_t asked = reply.n_results;
    // Drops entries from the end and measures again. Entries packing to 60, 30 and 20 bytes
    // against a limit of 100 lose the third, leaving 90, so the peer can recognise the missing
    // ones by the shorter list.
    while (reply.n_results > 0 && packed > kBufferSize) {
      --reply.n_results;
      packed = vosk__proto__live__edit__get_properties_reply__get_packed_size(&reply);
    }
    KtLog::warning("LIVEEDIT", "KtLiveEditManager: r.edit.get cut to %zu of %zu entries (send buffer %u bytes)",
                   reply.n_results, asked, kBufferSize);
  }
  // Packing writes without knowing the size of the buffer, so the trimming above has to come
  // first.
  packed = vosk__proto__live__edit__get_properties_reply__pack(&reply, m_sendBuffer);
  if (KtErrorCode code = m_link.reply("r.edit.get", header.peer, m_sendBuffer, static_cast<uint32_t>(packed)))
    KtLog::warning("LIVEEDIT", "KtLiveEditManager: r.edit.get to '%s' not sent (code %d)", header.peer, code);
  // The replies' addresses point into the request, so it goes after packing.
  if (request != nullptr) vosk__proto__live__edit__get_properties__free_unpacked(request, allocator);
  // The packed reply no longer refers to these arrays, so they can go now but not earlier.
  ktPoolFree(m_pool, variants);
  ktPoolFree(m_pool, pointers);
  ktPoolFree(m_pool, replies);
}
