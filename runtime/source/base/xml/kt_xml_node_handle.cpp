// Node handles: registered with their document, filtered walks over siblings.
#include "base/xml/kt_xml_node_handle.h"

#include "base/core/kt_string.h"
#include "base/xml/kt_i_xml_tree_node.h"
#include "base/xml/kt_xml_document.h"

#include <cstdlib>

// Keeps a cursor on one tree node registered with its document for as long as the handle is
// filled. set and release are the two ends of that registration, and copying, assigning and
// destroying all go through them. Walking, child search and value reading are delegated to the
// document, and the typed getters parse the text it answers.
KtXmlNodeHandle::~KtXmlNodeHandle() { release(); }

KtXmlNodeHandle::KtXmlNodeHandle(const KtXmlNodeHandle& other) {
  set(other.document, other.typeFilter, other.node, other.nameFilter);
}

KtXmlNodeHandle& KtXmlNodeHandle::operator=(const KtXmlNodeHandle& other) {
  // release would clear the source's fields too if both were the same object, so self-assignment
  // must do nothing.
  if (this != &other) {
    release();
    set(other.document, other.typeFilter, other.node, other.nameFilter);
  }
  return *this;
}

void KtXmlNodeHandle::set(KtXmlDocument* doc, uint32_t type, KtIXmlTreeNode* target, const char* name) {
  release();
  if (!doc || !target) return;
  document = doc;
  typeFilter = type;
  node = target;
  // The pointer is kept as given, so the name must outlive its use through this handle.
  nameFilter = name;
  doc->registerHandle(*this);
}

void KtXmlNodeHandle::release() {
  // Unregistering comes first, while the handle still holds the fields it was registered with.
  if (document) document->unregisterHandle(*this);
  document = nullptr;
  node = nullptr;
  nameFilter = nullptr;
  typeFilter = 0;
}

void KtXmlNodeHandle::next() {
  if (document) document->next(*this);
}

void KtXmlNodeHandle::findChild(KtXmlNodeHandle& out, const KtXmlNodeHandle& parent, uint32_t type, const char* name) {
  if (!parent.document) {
    out.release();
    return;
  }
  parent.document->findChild(out, parent, type, name);
}

const char* KtXmlNodeHandle::getValue() const { return document ? document->getValue(*this) : nullptr; }

KtErrorCode KtXmlNodeHandle::getUInt(uint32_t& out) const {
  const char* value = getValue();
  if (!value) return KtErr::kNotFound;
  // Base 0 lets the prefix choose: "0x1F" gives 31, "010" gives 8 and "10" gives 10.
  out = static_cast<uint32_t>(strtoul(value, nullptr, 0));
  return KtErr::kOk;
}

KtErrorCode KtXmlNodeHandle::getFloat(float& out) const {
  const char* value = getValue();
  if (!value) return KtErr::kNotFound;
  out = static_cast<float>(atof(value));
  return KtErr::kOk;
}

// A missing value answers kNotFound and unrecognised text kFailed; both leave out unchanged.
KtErrorCode KtXmlNodeHandle::getBool(bool& out) const {
  const char* value = getValue();
  if (!value) return KtErr::kNotFound;
  if (KtString::compareNoCase(value, "true") == 0 || KtString::compare(value, "1") == 0) {
    out = true;
    return KtErr::kOk;
  }
  if (KtString::compareNoCase(value, "false") == 0 || KtString::compare(value, "0") == 0) {
    out = false;
    return KtErr::kOk;
  }
  return KtError::setLast(KtErr::kFailed);
}
