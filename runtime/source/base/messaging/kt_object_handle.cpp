// Counted references to directory objects.
#include "base/messaging/kt_object_handle.h"

#include "base/messaging/kt_directory_object.h"
#include "base/messaging/kt_object_directory_store.h"

// The other constructors delegate here, so a reference is taken in one place, and the destructor
// gives it back.
KtObjectHandle::KtObjectHandle(KtDirectoryObject* object) : m_object(object) {
  if (m_object) m_object->addRef();
}

// A null store or an unknown id makes an empty handle.
KtObjectHandle::KtObjectHandle(KtObjectDirectoryStore* store, const KtDirectoryId* id)
    : KtObjectHandle(store ? store->find(id) : nullptr) {}

KtObjectHandle::KtObjectHandle(KtObjectDirectoryStore* store, const char* name)
    : KtObjectHandle(store ? store->findByName(name) : nullptr) {}

KtObjectHandle::KtObjectHandle(const KtObjectHandle& other) : KtObjectHandle(other.m_object) {}

KtObjectHandle::~KtObjectHandle() {
  if (m_object) m_object->release();
}

void KtObjectHandle::assign(const KtObjectHandle& other) {
  // Without this exit, a self-assignment holding the last reference could end the object in
  // release() before addRef() ran.
  if (other.m_object == m_object) return;
  if (m_object) m_object->release();
  m_object = other.m_object;
  if (m_object) m_object->addRef();
}
