// A counted reference to a directory object: every lookup returns one.
#pragma once

#include "base/messaging/kt_directory_id.h"

class KtDirectoryObject;
class KtObjectDirectoryStore;

class KtObjectHandle {
public:
  KtObjectHandle() = default;
  explicit KtObjectHandle(KtDirectoryObject* object);
  KtObjectHandle(KtObjectDirectoryStore* store, const KtDirectoryId* id);
  KtObjectHandle(KtObjectDirectoryStore* store, const char* name);
  KtObjectHandle(const KtObjectHandle& other);
  // Leaves the counting to assign, so both spellings treat the held reference alike.
  KtObjectHandle& operator=(const KtObjectHandle& other) {
    assign(other);
    return *this;
  }
  ~KtObjectHandle();

  void assign(const KtObjectHandle& other);
  // Lends the pointer without adding a reference, so keep a handle alive while using it.
  KtDirectoryObject* get() const { return m_object; }
  explicit operator bool() const { return m_object != nullptr; }

private:
  // Null marks an empty handle, which tests false; default construction starts here.
  KtDirectoryObject* m_object = nullptr;
};
