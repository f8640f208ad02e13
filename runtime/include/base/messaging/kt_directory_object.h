// Base of every object found through the directory: registers under its name for its lifetime.
#pragma once

#include "base/messaging/kt_directory_id.h"

#include <cstdint>

class KtObjectDirectoryStore;

class KtDirectoryObject {
public:
  // A null store registers nothing.
  KtDirectoryObject(KtObjectDirectoryStore* store, const char* name);
  virtual ~KtDirectoryObject();
  KtDirectoryObject(const KtDirectoryObject&) = delete;
  KtDirectoryObject& operator=(const KtDirectoryObject&) = delete;

  // Counting only: nothing is destroyed at 0, the owner deletes the object.
  virtual void addRef() { ++m_refCount; }
  virtual void release() { --m_refCount; }

  const KtDirectoryId& getId() const { return m_id; }
  const char* getName() const { return m_id.name; }
  int32_t getRefCount() const { return m_refCount; }
  // Whether the directory maps the name to this object (false for a second object of a name).
  bool isRegistered() const { return m_registered; }

protected:
  KtDirectoryId m_id;
  int32_t m_refCount = 0;
  KtObjectDirectoryStore* m_directory;
  bool m_registered = false;
};
