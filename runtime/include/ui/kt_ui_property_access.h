// The property store as the UI's data bindings use it. The store lives in an area above the UI,
// so the UI names only this interface and the host hands it over (KtIUIServices).
#pragma once

#include "base/core/kt_error.h"

#include <cstdint>

// {path hash, kind, slot}: kind 0 reads, 1 writes; slot -1 while unbound.
struct KtUIPropertyHandle {
  static constexpr uint32_t kRead = 0;
  static constexpr uint32_t kWrite = 1;
  uint32_t hash = 0;
  uint32_t kind = kRead;
  int32_t slot = -1;
  bool isBound() const { return slot >= 0; }
};

// Through which an object declares its properties when the store asks for them.
class KtIUIPropertyRegistrar {
public:
  virtual ~KtIUIPropertyRegistrar() = default;
  // The property name below the object: its storage's address and byte size.
  virtual KtErrorCode declare(const char* name, void* address, uint32_t size, uint32_t flags) = 0;
};

// A named object of the store; asked to declare its properties when one is first looked up.
class KtIUIPropertyOwner {
public:
  virtual ~KtIUIPropertyOwner() = default;
  virtual void declareProperties(KtIUIPropertyRegistrar& registrar, uint32_t context) = 0;
};

class KtIUIPropertyStore {
public:
  virtual ~KtIUIPropertyStore() = default;
  [[nodiscard]] virtual KtErrorCode registerObject(KtIUIPropertyOwner* object, const char* name) = 0;
  // Its properties answer "removed" from then on; 2 when absent.
  [[nodiscard]] virtual KtErrorCode unregisterObject(const char* name) = 0;
  // The object's declaration of name has gone (its provider left): handles of it answer removed
  // until it is declared again. Nothing when there is none.
  virtual void withdrawProperty(const char* objectName, const char* name) = 0;
  // "object.property": slot -1 with 2 when absent, 1 when removed.
  virtual KtErrorCode getHandle(KtUIPropertyHandle& out, const char* path, uint32_t kind) = 0;
  // 22 for an unbound handle; the handle is unbound afterwards.
  virtual KtErrorCode releaseHandle(KtUIPropertyHandle& handle) = 0;
  // Copies exactly the property's size; 22 unbound or another size, 2 removed.
  [[nodiscard]] virtual KtErrorCode getProperty(const KtUIPropertyHandle& handle, void* out, uint32_t size) = 0;
  // The storage itself, for steps that write in place; 22 unbound.
  [[nodiscard]] virtual KtErrorCode getPropertyPointer(const KtUIPropertyHandle& handle, void*& out) = 0;
};
