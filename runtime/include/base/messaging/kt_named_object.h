// A directory object in the process-wide directory whose count may change on any thread.
#pragma once

#include "base/messaging/kt_directory_object.h"
#include "base/sync/kt_mutex.h"

class KtNamedObject : public KtDirectoryObject {
public:
  explicit KtNamedObject(const char* name);
  ~KtNamedObject() override = default;

  void addRef() override {
    KtMutexLock lock(m_mutex);
    KtDirectoryObject::addRef();
  }
  void release() override {
    KtMutexLock lock(m_mutex);
    KtDirectoryObject::release();
  }

private:
  KtMutex m_mutex;
};
