// The messages through which instances assets ask for their world objects: "CreateInstance"
// and "DestroyInstance" on the target "WorldMessages".
#pragma once

#include "base/containers/kt_vector.h"
#include "base/core/memory/kt_pool_new.h"
#include "base/messaging/kt_message.h"
#include "storage/asset/kt_asset_guid.h"

#include <atomic>
#include <cstdint>

class KtWorldObjectRecord;
struct KtComponentInitContext;

class KtInstanceMessage : public KtMessage {
public:
  static constexpr uint32_t kCreate = 5;
  static constexpr uint32_t kNetwork = 2;
  static constexpr uint32_t kHasState = 8;

  KtInstanceMessage() = default;
  // A queued copy owns the state block.
  KtInstanceMessage(const KtInstanceMessage& other)
      : KtMessage(other), spawned(other.spawned), outstanding(other.outstanding), assetGuid(other.assetGuid), instance(other.instance),
        flags(other.flags), ownsState(1), statePool(other.statePool), stateData(other.stateData),
        stateSize(other.stateSize) {}
  ~KtInstanceMessage() override {
    if (ownsState != 0 && statePool != nullptr && stateData != nullptr) ktPoolFree(statePool, stateData);
  }

  // Where the receiver records (or forgets) the world object it made for the instance.
  KtVector<KtWorldObjectRecord*>* spawned = nullptr;
  // The poster's count of its messages not yet handled (may be null): the receiver takes one
  // off once it is done with the message, so that the definition outlives every message.
  std::atomic<uint32_t>* outstanding = nullptr;
  KtAssetGuid assetGuid;
  KtComponentInitContext* instance = nullptr;
  uint32_t flags = 0;
  uint8_t ownsState = 0;
  KtIAllocPool* statePool = nullptr;
  void* stateData = nullptr;
  uint32_t stateSize = 0;
};

class KtCreateInstanceMessage : public KtInstanceMessage {
public:
  const char* getName() const override { return "CreateInstance"; }
};

class KtDestroyInstanceMessage : public KtInstanceMessage {
public:
  const char* getName() const override { return "DestroyInstance"; }
};
