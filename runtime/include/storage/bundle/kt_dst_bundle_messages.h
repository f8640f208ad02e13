// The messages between the bundle loader's task and the section queues' tasks. The serial
// names one load of a bundle, so an answer that comes after its bundle record was destroyed
// (and perhaps made again) is recognised and never touches the new record.
#pragma once

#include "base/messaging/kt_message.h"
#include "storage/asset/kt_dst_asset.h"
#include "storage/bundle/kt_async_request.h"
#include "storage/bundle/kt_dst_bundle_name.h"

// Holds one reference of its request; copies (the queued one) hold their own.
struct KtDSTRequestMessage : KtMessage {
  KtDSTRequestMessage(uint32_t bundleHash, KtAsyncRequest* r) : hash(bundleHash), request(r) {
    if (request) request->addRef();
  }
  KtDSTRequestMessage(const KtDSTRequestMessage& other) : KtMessage(other), hash(other.hash), request(other.request) {
    if (request) request->addRef();
  }
  ~KtDSTRequestMessage() override {
    if (request) request->release();
  }
  uint32_t hash;
  KtAsyncRequest* request;
};

struct KtDSTLoadBundleMessage : KtDSTRequestMessage {
  KtDSTLoadBundleMessage(uint32_t h, const char* normalised, KtAsyncRequest* r) : KtDSTRequestMessage(h, r), name(normalised) {}
  const char* getName() const override { return "loadBundle"; }
  KtBundleName name;
};

struct KtDSTUnloadBundleMessage : KtDSTRequestMessage {
  using KtDSTRequestMessage::KtDSTRequestMessage;
  const char* getName() const override { return "unloadBundle"; }
};

// Asks the loader thread to say when it has nothing left to do (KtDSTBundleLoader::settle).
struct KtDSTSettleMessage : KtMessage {
  const char* getName() const override { return "settle"; }
  uint64_t ticket = 0;
};

struct KtDSTBundleAllocatedMessage : KtMessage {
  const char* getName() const override { return "bundleAllocated"; }
  uint32_t hash = 0, serial = 0, section = 0;
  uint32_t index = 0;  // the record of the load, handed back with the answer
  KtAssetGuid guid;
  void* buffer = nullptr;
  uint32_t alignment = 0;
  KtErrorCode error = 0;
};

struct KtDSTAssetCreatedMessage : KtMessage {
  const char* getName() const override { return "assetCreated"; }
  uint32_t hash = 0, serial = 0, section = 0;
  uint32_t index = 0;  // the record of the load, handed back with the answer
  KtAssetGuid guid;
  KtAssetTypeCode type = 0;
  KtDSTAsset* asset = nullptr;
  void* payload = nullptr;
  KtErrorCode error = 0;
};

struct KtDSTAssetDestroyedMessage : KtMessage {
  const char* getName() const override { return "assetDestroyed"; }
  uint32_t hash = 0, section = 0;
  KtAssetGuid guid;
};

struct KtDSTAllocateBundleMessage : KtMessage {
  const char* getName() const override { return "allocateBundle"; }
  uint32_t hash = 0, serial = 0, section = 0;
  uint32_t index = 0;  // the record of the load, handed back with the answer
  KtAssetGuid guid;
  uint32_t size = 0, alignment = 0;
};

struct KtDSTCreateAssetMessage : KtMessage {
  const char* getName() const override { return "createAsset"; }
  uint32_t hash = 0, serial = 0, section = 0;
  uint32_t index = 0;  // the record of the load, handed back with the answer
  KtAssetTypeCode type = 0;
  KtAssetGuid guid;
  KtDSTDataBuffer payload, info;
  uint32_t* sectionSlot = nullptr;  // owned by the loader's record
  char bundle[32] = {};             // the bundle's normalised name, cut to 31 characters
};

struct KtDSTUnplugAssetMessage : KtMessage {
  const char* getName() const override { return "unplugAsset"; }
  uint32_t hash = 0;
  KtAssetGuid guid;
};

struct KtDSTFreeBundleMessage : KtMessage {
  const char* getName() const override { return "freeBundle"; }
  void* buffer = nullptr;
};
