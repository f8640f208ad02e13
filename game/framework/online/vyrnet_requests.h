// The five kinds of online call, the records callers queue for them, and the bindings of the
// calls' arguments and results to the records' fields.
#pragma once

#include "framework/online/vyrnet_system.h"

#include "base/containers/kt_vector.h"
#include "base/core/kt_dynamic_string.h"
#include "online/kt_vyrnet_serialiser_handle.h"

#include <cstdint>

class QuorvelNewsSystem;

// The kinds by their index in VyrnetSystem::requests.
enum VyrnetRequestKind : uint32_t {
  kVyrnetCreateRaceId = 0,
  kVyrnetGetPrincipalIds = 1,
  kVyrnetNews = 2,
  kVyrnetLinkAccount = 3,
  kVyrnetGetSettings = 4,
};

// A local player's platform identity as the service is told it: this platform's identity is
// empty, so its dictionary has no entries.
struct VyrnetPlatformIdentity {
  uint8_t bytes[24] = {};
  void describeFields(class KtVyrnetFieldArchive& archive) { (void)archive; }
};

struct VyrnetCreateRaceIdRecord : VyrnetRequestRecord {
  VyrnetCreateRaceIdRecord() { requestKind = kVyrnetCreateRaceId; }
  int64_t raceId = 0;
};

struct VyrnetGetPrincipalIdsRecord : VyrnetRequestRecord {
  static constexpr uint32_t kMaxPlayers = 12;
  explicit VyrnetGetPrincipalIdsRecord(KtIAllocPool* pool);
  KtVector<VyrnetPlatformIdentity> platformIds;
  KtVector<int64_t> principalIds;
  uint32_t playerCount = 0;
};

struct VyrnetNewsRecord : VyrnetRequestRecord {
  VyrnetNewsRecord() { requestKind = kVyrnetNews; }
};

struct VyrnetLinkAccountRecord : VyrnetRequestRecord {
  explicit VyrnetLinkAccountRecord(KtIAllocPool* pool) : linkCode(pool), url(pool) { requestKind = kVyrnetLinkAccount; }
  KtDynamicString linkCode;
  KtDynamicString url;
  uint8_t isLinked = 0;
};

struct VyrnetGetSettingsRecord : VyrnetRequestRecord {
  VyrnetGetSettingsRecord() { requestKind = kVyrnetGetSettings; }
  int32_t testSetting1 = 0;
  int32_t testSetting2 = 0;
  int32_t testSetting3 = 0;
};

// The kinds that make one call of the service: start creates the task, adds the record's
// bindings and submits it.
class VyrnetCallRequest : public VyrnetRequest {
public:
  VyrnetCallRequest(VyrnetSystem* systemIn, const char* functionIn) : VyrnetRequest(systemIn), function(functionIn) {}
  [[nodiscard]] KtErrorCode start(VyrnetRequestRecord* recordIn) override;
  const char* function;

protected:
  // The kind's arguments and results, over the record's fields.
  virtual void bind(KtVyrnetCoordinator::Task& taskIn, VyrnetRequestRecord& recordIn) = 0;
};

class VyrnetCreateRaceIdRequest final : public VyrnetCallRequest {
public:
  explicit VyrnetCreateRaceIdRequest(VyrnetSystem* systemIn) : VyrnetCallRequest(systemIn, "Stats.CreateRaceID") {}
  void complete(uint32_t value, KtVyrnetCoordinator::Task* taskIn, VyrnetRequestRecord* recordIn) override;

private:
  void bind(KtVyrnetCoordinator::Task& taskIn, VyrnetRequestRecord& recordIn) override;
};

class VyrnetGetPrincipalIdsRequest final : public VyrnetCallRequest {
public:
  explicit VyrnetGetPrincipalIdsRequest(VyrnetSystem* systemIn)
      : VyrnetCallRequest(systemIn, "MultiLogin.GetPrincipalIds") {}
  void complete(uint32_t value, KtVyrnetCoordinator::Task* taskIn, VyrnetRequestRecord* recordIn) override;

private:
  void bind(KtVyrnetCoordinator::Task& taskIn, VyrnetRequestRecord& recordIn) override;
};

// Makes no call: nothing names a service function for news.
class VyrnetNewsRequest final : public VyrnetRequest {
public:
  explicit VyrnetNewsRequest(VyrnetSystem* systemIn) : VyrnetRequest(systemIn) {}
  // 14 with a line: a record that never finished would hold one of the two places for good.
  [[nodiscard]] KtErrorCode start(VyrnetRequestRecord* recordIn) override;
  void complete(uint32_t value, KtVyrnetCoordinator::Task* taskIn, VyrnetRequestRecord* recordIn) override;
  void fail() override;
  QuorvelNewsSystem* news = nullptr;  // the data store's, when there is one
};

class VyrnetLinkAccountRequest final : public VyrnetCallRequest {
public:
  explicit VyrnetLinkAccountRequest(VyrnetSystem* systemIn) : VyrnetCallRequest(systemIn, "Quorvel.LinkAccount") {}

private:
  void bind(KtVyrnetCoordinator::Task& taskIn, VyrnetRequestRecord& recordIn) override;
};

class VyrnetGetSettingsRequest final : public VyrnetCallRequest {
public:
  explicit VyrnetGetSettingsRequest(VyrnetSystem* systemIn)
      : VyrnetCallRequest(systemIn, "GlobalSettings.GetSettings") {}
  // What "getsettings" does: one record of kind 4 queued; 12 (nothing queued) without memory.
  [[nodiscard]] static KtErrorCode queueGetSettings(VyrnetSystem& systemIn);

private:
  void bind(KtVyrnetCoordinator::Task& taskIn, VyrnetRequestRecord& recordIn) override;
};

// "PlatformIDs": a valvect of one dictionary per identity, written through a 256-byte buffer
// when buffered is set. 84 when the vector holds fewer identities than the count.
class VyrnetPlatformIdsArgument final : public KtVyrnetSerialiserHandle {
public:
  VyrnetPlatformIdsArgument(KtIAllocPool* pool, KtVector<VyrnetPlatformIdentity>* ids, uint32_t count, bool buffered)
      : KtVyrnetSerialiserHandle(kArgument), m_pool(pool), m_ids(ids), m_count(count), m_buffered(buffered) {}
  [[nodiscard]] KtErrorCode serialise(void* context, KtStream& stream, uint32_t byteOrder) override;

private:
  [[nodiscard]] KtErrorCode write(KtStream& stream, uint32_t byteOrder);
  KtIAllocPool* m_pool;
  KtVector<VyrnetPlatformIdentity>* m_ids;
  uint32_t m_count;
  bool m_buffered;
};

// "PrincipalIDs": a valvect of dictionaries, each one's "PrincipalID" (int64) into the vector,
// which is sized to the element count. 45 not a valvect, 5 an element not a dictionary, 87 an id
// missing, 88 one of another kind.
class VyrnetPrincipalIdsResult final : public KtVyrnetSerialiserHandle {
public:
  VyrnetPrincipalIdsResult(KtIAllocPool* pool, KtVector<int64_t>* ids)
      : KtVyrnetSerialiserHandle(kResult), m_pool(pool), m_ids(ids) {}
  [[nodiscard]] KtErrorCode serialise(void* context, KtStream& stream, uint32_t byteOrder) override;

private:
  KtIAllocPool* m_pool;
  KtVector<int64_t>* m_ids;
};

namespace VyrnetRequests {
// The five request objects from the system's game pool, in kind order (a kind that cannot be
// made stays null).
void create(VyrnetSystem& system);
} // namespace VyrnetRequests
