// The property store as the UI area sees it: the UI names only KtIUIPropertyStore, which sits
// below this area, and the UI module hands this bridge over.
#pragma once

#include "base/containers/kt_vector.h"
#include "ui/kt_ui_property_access.h"

class KtIAllocPool;
class KtPropertyStore;

class KtUIPropertyBridge final : public KtIUIPropertyStore {
public:
  KtUIPropertyBridge(KtIAllocPool* allocator, KtPropertyStore* store);
  // Unregisters what is still registered.
  ~KtUIPropertyBridge() override;
  KtUIPropertyBridge(const KtUIPropertyBridge&) = delete;
  KtUIPropertyBridge& operator=(const KtUIPropertyBridge&) = delete;

  // 12 without room for the object's adapter; else the store's answer.
  KtErrorCode registerObject(KtIUIPropertyOwner* object, const char* name) override;
  KtErrorCode unregisterObject(const char* name) override;
  void withdrawProperty(const char* objectName, const char* name) override;
  KtErrorCode getHandle(KtUIPropertyHandle& out, const char* path, uint32_t kind) override;
  KtErrorCode releaseHandle(KtUIPropertyHandle& handle) override;
  KtErrorCode getProperty(const KtUIPropertyHandle& handle, void* out, uint32_t size) override;
  KtErrorCode getPropertyPointer(const KtUIPropertyHandle& handle, void*& out) override;

private:
  class Adapter;
  KtIAllocPool* m_allocator;
  KtPropertyStore* m_store;
  KtVector<Adapter*> m_adapters;
};
