// Each kind's bindings and use of its results, the list bindings and "getsettings".
#include "framework/online/vyrnet_requests.h"

#include "framework/online/quorvel_news_system.h"

#include "base/core/kt_log.h"
#include "base/core/memory/kt_pool_new.h"
#include "online/kt_net_buffered_stream.h"
#include "online/kt_vyrnet_dict_reader.h"
#include "online/kt_vyrnet_dict_writer.h"
#include "online/kt_vyrnet_field_counter.h"
#include "online/kt_vyrnet_field_handle.h"
#include "online/kt_vyrnet_value_dict.h"
#include "online/kt_vyrnet_value_kinds.h"
#include "online/kt_vyrnet_value_vector.h"

namespace {
// Adds one binding to the task; one that cannot be made is left out (12), and a failed add does
// not stop the call.
void addBinding(KtVyrnetCoordinator::Task& task, const char* name, KtVyrnetSharedHandle* handle) {
  if (handle == nullptr) {
    (void)KT_FAIL(KtErr::kNoMemory, "Vyrnet: no room for the binding %s", name);
    return;
  }
  const KtShortName key(name);
  // The direction given when the handle was constructed decides whether it is sent with the call
  // or filled from the answer.
  const KtErrorCode code = handle->handle().getDirection() == KtVyrnetSerialiserHandle::kResult
                               ? task.addResult(key, handle)
                               : task.addArgument(key, handle);
  if (code != 0) (void)KT_FAIL(code, "Vyrnet: the binding %s was refused", name);
  handle->release();  // the task holds it now, or nobody does
}

// Kind::Payload ties the field's type to the kind, so a field of the wrong type does not compile.
// The handle gets the field's address, so the record has to outlive the task.
template <class Kind>
void addResult(KtVyrnetCoordinator::Task& task, KtIAllocPool* pool, const char* name, typename Kind::Payload* field) {
  addBinding(task, name,
      KtVyrnetSharedHandle::make<KtVyrnetFieldHandle<Kind>>(pool, uint32_t(KtVyrnetSerialiserHandle::kResult), field));
}
} // namespace

// Both lists start without storage and without an upper bound, and grow from the pool as entries
// are appended.
VyrnetGetPrincipalIdsRecord::VyrnetGetPrincipalIdsRecord(KtIAllocPool* pool) : platformIds(pool), principalIds(pool) {
  requestKind = kVyrnetGetPrincipalIds;
  // No block yet: cannot fail.
  (void)platformIds.setCapacity(0, KtVector<VyrnetPlatformIdentity>::kUnbounded);
  (void)principalIds.setCapacity(0, KtVector<int64_t>::kUnbounded);
}

// The order matters: the task must exist before bind can add to it, and the bindings must be
// complete before it is submitted. The null tests come before createRequest, so no task is made
// for a missing record or connection. Each of these failures returns the same code, 14.
KtErrorCode VyrnetCallRequest::start(VyrnetRequestRecord* recordIn) {
  markStarted();
  VyrnetConnection* connection = system->connection;
  KtVyrnetCoordinator::Task* made = nullptr;
  if (recordIn == nullptr || connection == nullptr || !connection->createRequest(&made, function))
    return KtErr::kMissingObject;
  task = made;
  bind(*made, *recordIn);
  if (!connection->submitRequest(0, made, recordIn, taskCallback)) return KtErr::kMissingObject;
  return 0;
}

// The cast is unchecked. It relies on the record's requestKind, set by its constructor, matching
// the slot this object has in VyrnetSystem::requests; the other kinds' binds do the same.
void VyrnetCreateRaceIdRequest::bind(KtVyrnetCoordinator::Task& taskIn, VyrnetRequestRecord& recordIn) {
  auto& record = static_cast<VyrnetCreateRaceIdRecord&>(recordIn);
  addResult<KtVyrnetKind::Int64>(taskIn, system->gamePool, "RaceID", &record.raceId);
}

void VyrnetCreateRaceIdRequest::complete(uint32_t value, KtVyrnetCoordinator::Task* taskIn,
                                         VyrnetRequestRecord* recordIn) {
  // The id is copied out before the record is passed on, so nothing here touches the record after
  // the base has had it. Without a record nothing is stored, but the base still completes the
  // request.
  if (recordIn != nullptr)
    system->getResults().storeRaceId(static_cast<uint64_t>(static_cast<VyrnetCreateRaceIdRecord*>(recordIn)->raceId));
  VyrnetRequest::complete(value, taskIn, recordIn);
}

void VyrnetGetPrincipalIdsRequest::bind(KtVyrnetCoordinator::Task& taskIn, VyrnetRequestRecord& recordIn) {
  auto& record = static_cast<VyrnetGetPrincipalIdsRecord&>(recordIn);
  // The clamp is written back to the record: a playerCount of 15 becomes 12.
  if (record.playerCount > VyrnetGetPrincipalIdsRecord::kMaxPlayers)
    record.playerCount = VyrnetGetPrincipalIdsRecord::kMaxPlayers;
  // This platform has no identity cache: every local player's identity is the cleared one.
  for (uint32_t i = 0; i < record.playerCount; ++i) (void)record.platformIds.append(VyrnetPlatformIdentity{});
  KtIAllocPool* pool = system->gamePool;
  // The first pool is for the handle itself, the second is its constructor argument. The count is
  // taken from the list and not from playerCount, so if an append failed, the announced count
  // still matches the identities present.
  addBinding(taskIn, "PlatformIDs",
      KtVyrnetSharedHandle::make<VyrnetPlatformIdsArgument>(pool, pool, &record.platformIds, record.platformIds.count(),
                                                             true));
  addBinding(taskIn, "PrincipalIDs",
             KtVyrnetSharedHandle::make<VyrnetPrincipalIdsResult>(pool, pool, &record.principalIds));
}

void VyrnetGetPrincipalIdsRequest::complete(uint32_t value, KtVyrnetCoordinator::Task* taskIn,
                                            VyrnetRequestRecord* recordIn) {
  if (recordIn != nullptr) {
    const auto& ids = static_cast<VyrnetGetPrincipalIdsRecord*>(recordIn)->principalIds;
    // An id's position in the answer is the index it is stored under: three ids go to 0, 1 and 2.
    for (uint32_t i = 0; i < ids.count(); ++i) system->getResults().storePrincipalId(i, static_cast<uint64_t>(ids[i]));
  }
  VyrnetRequest::complete(value, taskIn, recordIn);
}

KtErrorCode VyrnetNewsRequest::start(VyrnetRequestRecord*) {
  markStarted();
  KtLog::outputArgs("ONLINE", "Vyrnet: the service has no news call; the news record fails\n");
  return KtErr::kMissingObject;
}

void VyrnetNewsRequest::complete(uint32_t value, KtVyrnetCoordinator::Task* taskIn, VyrnetRequestRecord* recordIn) {
  // The pointer starts null and VyrnetRequests::create does not set it, so it has to be tested
  // here and in fail.
  if (recordIn != nullptr && news != nullptr) news->rebuild();
  VyrnetRequest::complete(value, taskIn, recordIn);
}

void VyrnetNewsRequest::fail() {
  // The incoming news is dropped before the base handles the failure.
  if (news != nullptr) news->discardIncoming();
  VyrnetRequest::fail();
}

// This kind adds no complete of its own, so the results stay in the record's fields for whoever
// queued it.
void VyrnetLinkAccountRequest::bind(KtVyrnetCoordinator::Task& taskIn, VyrnetRequestRecord& recordIn) {
  auto& record = static_cast<VyrnetLinkAccountRecord&>(recordIn);
  KtIAllocPool* pool = system->gamePool;
  addResult<KtVyrnetKind::DString>(taskIn, pool, "LinkCode", &record.linkCode);
  addResult<KtVyrnetKind::Bool>(taskIn, pool, "IsLinked", &record.isLinked);
  addResult<KtVyrnetKind::DString>(taskIn, pool, "Url", &record.url);
}

// As with the account link, the three values go no further than the record.
void VyrnetGetSettingsRequest::bind(KtVyrnetCoordinator::Task& taskIn, VyrnetRequestRecord& recordIn) {
  auto& record = static_cast<VyrnetGetSettingsRecord&>(recordIn);
  KtIAllocPool* pool = system->gamePool;
  addResult<KtVyrnetKind::Int32>(taskIn, pool, "TestSetting1", &record.testSetting1);
  addResult<KtVyrnetKind::Int32>(taskIn, pool, "TestSetting2", &record.testSetting2);
  addResult<KtVyrnetKind::Int32>(taskIn, pool, "TestSetting3", &record.testSetting3);
}

KtErrorCode VyrnetGetSettingsRequest::queueGetSettings(VyrnetSystem& systemIn) {
  auto* record = ktPoolNew<VyrnetGetSettingsRecord>(systemIn.gamePool);
  KT_FAIL_IF(record == nullptr, KtErr::kNoMemory, "getsettings: no room for the request");
  // Once queued, the record belongs to the system. When queueing fails it is still owned here and
  // must be destroyed, or its pool memory would be lost.
  if (KtErrorCode code = systemIn.queueRequest(record)) {
    systemIn.destroyRecord(record);
    return code;
  }
  return 0;
}

KtErrorCode VyrnetPlatformIdsArgument::serialise(void*, KtStream& stream, uint32_t byteOrder) {
  if (!m_buffered) return write(stream, byteOrder);
  uint8_t gather[256];
  KtNetBufferedStream buffered(&stream, gather, sizeof(gather));
  KtErrorCode code = write(buffered, byteOrder);
  // Finished even after a failed write, while the gather buffer on this stack frame still exists.
  // The write's error comes first: if write returns 84 and finish fails too, the result is 84.
  const KtErrorCode flushed = buffered.finish();
  return code != 0 ? code : flushed;
}

// Writes the kind, the count and then one dictionary per identity. The count is fixed at
// construction: with a count of 3, a list of 5 writes its first 3, and a list of 2 fails with 84.
// By then the kind and count are already written, so the output of a failed call is incomplete.
KtErrorCode VyrnetPlatformIdsArgument::write(KtStream& stream, uint32_t byteOrder) {
  if (KtErrorCode code = writeTypeId(KtVyrnetKind::Vector::kId, stream)) return code;
  if (KtErrorCode code = writeU32(byteOrder, stream, m_count)) return code;
  KT_FAIL_IF(m_ids->count() < m_count, KtErr::kOverflow, "PlatformIDs: %u identities for a count of %u",
             m_ids->count(), m_count);
  for (uint32_t i = 0; i < m_count; ++i) {
    // The fields are described twice: the counter runs first because the writer is built from its
    // result. Both passes must describe the same fields, or the dictionary would not match its
    // count.
    KtVyrnetFieldCounter counter(m_pool);
    (*m_ids)[i].describeFields(counter);
    KtVyrnetDictWriter writer(stream, counter, byteOrder);
    (*m_ids)[i].describeFields(writer);
    // The writer keeps its error rather than returning it from each field, so it has to be asked
    // before the next identity.
    if (writer.getError() != 0) return writer.getError();
  }
  return 0;
}

// Decodes the whole vector before touching the target, so a wrong kind or an unreadable stream
// leaves the earlier ids in place. After that the list is cleared and filled again.
KtErrorCode VyrnetPrincipalIdsResult::serialise(void*, KtStream& stream, uint32_t byteOrder) {
  uint32_t id = 0;
  if (KtErrorCode code = readTypeId(id, stream)) return code;
  KT_FAIL_IF(id != KtVyrnetKind::Vector::kId, KtErr::kNotSupported, "PrincipalIDs of kind %08x, not a valvect", id);
  KtVyrnetValueVector values(m_pool);
  if (KtErrorCode code = KtVyrnetValueVector::readBinary(values, stream, byteOrder)) return code;
  m_ids->clear();
  // Sizes the list with zeros first. If element 1 of 3 then fails, the list holds one real id
  // followed by two zeros, so its count alone does not show success.
  for (uint32_t i = 0; i < values.size(); ++i) {
    if (KtErrorCode code = m_ids->append(0)) return code;
  }
  // The loop below writes by index and relies on this count.
  KT_FAIL_IF(m_ids->count() < values.size(), KtErr::kOverflow, "PrincipalIDs: no room for %u ids", values.size());
  for (uint32_t i = 0; i < values.size(); ++i) {
    KtVyrnetValue* element = values.at(i);
    // Must come before the cast below, which treats the element's data as a dictionary without a
    // check of its own.
    KT_FAIL_IF(element->getTypeId() != KtVyrnetKind::Dict::kId, KtErr::kIoError,
               "PrincipalIDs: element %u is not a valdict", i);
    KtVyrnetDictReader reader(*static_cast<KtVyrnetValueDict*>(element->getData()));
    int64_t principal = 0;
    reader.fieldInt64(principal, KtShortName("PrincipalID"));
    // A missing id and one of another kind both surface here through the reader's error, so the 0
    // above is not stored in their place.
    if (reader.getError() != 0) return KT_FAIL(reader.getError(), "PrincipalIDs: element %u has no int64 id", i);
    (*m_ids)[i] = principal;
  }
  return 0;
}

void VyrnetRequests::create(VyrnetSystem& system) {
  KtIAllocPool* pool = system.gamePool;
  // The slot has to equal the requestKind that the matching record's constructor sets, as the
  // casts in bind and complete depend on that pairing.
  system.requests[kVyrnetCreateRaceId] = ktPoolNew<VyrnetCreateRaceIdRequest>(pool, &system);
  system.requests[kVyrnetGetPrincipalIds] = ktPoolNew<VyrnetGetPrincipalIdsRequest>(pool, &system);
  system.requests[kVyrnetNews] = ktPoolNew<VyrnetNewsRequest>(pool, &system);
  system.requests[kVyrnetLinkAccount] = ktPoolNew<VyrnetLinkAccountRequest>(pool, &system);
  system.requests[kVyrnetGetSettings] = ktPoolNew<VyrnetGetSettingsRequest>(pool, &system);
}
