// Registration of directory objects for their lifetime, and the named object.
#include "base/messaging/kt_directory_object.h"

#include "base/messaging/kt_named_object.h"
#include "base/messaging/kt_object_directory.h"
#include "base/messaging/kt_object_directory_store.h"

// Ties an object's entry in a directory store to its lifetime: construction registers it under
// name, destruction unregisters it. A null store skips both, and a failed registration still
// leaves a constructed object, with m_registered false.
KtDirectoryObject::KtDirectoryObject(KtObjectDirectoryStore* store, const char* name) : m_directory(store) {
  if (m_directory) m_registered = m_directory->registerObject(&m_id, this, name) == 1;
}

KtDirectoryObject::~KtDirectoryObject() {
  if (m_directory) m_directory->unregisterObject(this);
}

KtNamedObject::KtNamedObject(const char* name) : KtDirectoryObject(KtObjectDirectory::getStore(), name) {}
