// Loading a document from a pull reader, freeing it, and walking it through handles.
#include "base/xml/kt_xml_document.h"

#include "base/core/kt_string.h"
#include "base/core/memory/kt_ialloc_pool.h"
#include "base/core/memory/kt_pool_new.h"
#include "base/xml/kt_i_xml_reader.h"
#include "base/xml/kt_xml_tree_node.h"


// A pull reader's nodes are turned into a tree that callers walk through handles. Loading drops
// the old tree, begins the reader, lets buildChildren recurse along the nesting, and ends the
// reader. Nodes come from the pool and share one string store, so both must outlive them. Handles
// point straight at nodes, so a reload or the document's destruction leaves earlier handles
// unusable.
KtXmlDocument::KtXmlDocument(KtIAllocPool* pool, uint32_t stringPoolSize)
    : m_pool(pool), m_strings(pool, stringPoolSize) {}

KtXmlDocument::KtXmlDocument(KtIAllocPool* pool, KtIXmlReader& reader, uint32_t stringPoolSize)
    : KtXmlDocument(pool, stringPoolSize) {
  // A constructor cannot return a code, so the outcome of loading is kept in m_loadResult.
  m_loadResult = load(reader);
}

KtXmlDocument::~KtXmlDocument() { freeTree(m_document); }

// Without recursion: children are moved in front of the work list before their parent is freed.
void KtXmlDocument::freeTree(KtXmlTreeNode* root) {
  KtXmlTreeNode* work = root;
  // Cutting the root's sibling link confines the work to its own subtree.
  if (work) work->nextSibling = nullptr;
  while (work) {
    KtXmlTreeNode* node = work;
    work = node->nextSibling;
    if (node->firstChild) {
      // With children B and C and remaining work R, C is linked to R and B becomes the next node,
      // giving B, C, R. This overwrites only sibling links, so it needs no extra memory, but
      // lastChild must really be the end of the child list.
      node->lastChild->nextSibling = work;
      work = node->firstChild;
    }
    ktPoolDelete(m_pool, node);
  }
}

KtErrorCode KtXmlDocument::buildChildren(KtIXmlReader& reader, KtXmlTreeNode* parent) {
  KtXmlReaderNode item;
  KtErrorCode code;
  while ((code = reader.nextNode(item)) == KtErr::kOk) {
    auto* node = ktPoolNew<KtXmlTreeNode>(m_pool, &m_strings, item);
    if (!node) return KtErr::kNoMemory;
    // The node is attached before anything else can fail, so a half-built tree stays reachable
    // from the document node and is freed with it.
    parent->appendChild(node);
    KtXmlAttribute attribute;
    while (reader.nextAttribute(attribute) == KtErr::kOk) {
      // Attributes become ordinary child nodes placed ahead of the content. An element with
      // attribute x and child element b has the children x, b, in that order.
      auto* child = ktPoolNew<KtXmlTreeNode>(m_pool, &m_strings, KtIXmlTreeNode::kAttribute);
      if (!child) return KtErr::kNoMemory;
      child->setName(attribute.name);
      child->setValue(attribute.value);
      node->appendChild(child);
    }
    // Only elements have children; their depth is bounded by the reader's work buffer.
    if (item.type == KtXmlReaderNode::kElement) {
      code = buildChildren(reader, node);
      if (code != KtErr::kOk) return code;
    }
    code = reader.leaveNode();
    if (code != KtErr::kOk) return code;
  }
  // Running out of items is the normal end of a level; any other code is a failure passed up
  // through the recursion.
  return code == KtErr::kNoItemLeft ? KtErr::kOk : code;
}

KtErrorCode KtXmlDocument::load(KtIXmlReader& reader) {
  // The nodes go before the strings are cleared, because they were built on that store.
  freeTree(m_document);
  m_document = nullptr;
  m_strings.clear();
  if (!m_strings.hasBuffer()) return KtError::setLast(KtErr::kNoMemory);
  m_document = ktPoolNew<KtXmlTreeNode>(m_pool, &m_strings, KtIXmlTreeNode::kDocument);
  if (!m_document) return KtError::setLast(KtErr::kNoMemory);
  KtErrorCode code = reader.begin();
  // If begin fails, end is not called and the document node stays without children.
  if (code != KtErr::kOk) return KtError::setLast(code);
  code = buildChildren(reader, m_document);
  // The reader is ended in every case, so that it gives back what begin took.
  KtErrorCode endCode = reader.end();
  // An error from building outranks one from ending the reader.
  if (code == KtErr::kOk) code = endCode;
  // Every refused allocation surfaces as 12, the string index's too.
  if (code == KtErr::kOk && m_strings.indexRefused()) code = KtErr::kNoMemory;
  // The last error is set only on failure, so a successful load does not disturb it.
  return code ? KtError::setLast(code) : code;
}

KtIXmlTreeNode* KtXmlDocument::getDocumentNode() const { return m_document; }

KtIXmlTreeNode* KtXmlDocument::getRootElement() const {
  if (!m_document) return nullptr;
  for (KtXmlTreeNode* c = m_document->firstChild; c; c = c->nextSibling) {
    if (c->nodeType == KtIXmlTreeNode::kElement) return c;
  }
  return nullptr;
}

void KtXmlDocument::getFirstNode(KtXmlNodeHandle& out) {
  out.release();
  // The first child is handed out whatever its type; the element filter matters only when next is
  // called.
  if (m_document && m_document->firstChild) out.set(this, KtIXmlTreeNode::kElement, m_document->firstChild, nullptr);
}

// The document keeps no list of its handles, so both calls do nothing.
void KtXmlDocument::registerHandle(KtXmlNodeHandle&) {}
void KtXmlDocument::unregisterHandle(KtXmlNodeHandle&) {}

namespace {
bool passes(const KtIXmlTreeNode* node, uint32_t type, const char* name) {
  // kAnyType and a null name each switch off their half of the test.
  if (type != KtIXmlTreeNode::kAnyType && node->getNodeType() != type) return false;
  return !name || KtString::compare(node->getName(), name) == 0;
}
} // namespace

void KtXmlDocument::findChild(KtXmlNodeHandle& out, const KtXmlNodeHandle& parent, uint32_t type, const char* name) {
  // The parent's node is read before out changes, so one handle may serve as both.
  KtIXmlTreeNode* c = parent.node ? parent.node->getFirstChild() : nullptr;
  while (c && !passes(c, type, name)) c = c->getNextSibling();
  if (!c) {
    out.release();
    return;
  }
  out.set(this, type, c, name);
}

void KtXmlDocument::next(KtXmlNodeHandle& handle) {
  KtIXmlTreeNode* c = handle.node ? handle.node->getNextSibling() : nullptr;
  while (c && !passes(c, handle.typeFilter, handle.nameFilter)) c = c->getNextSibling();
  if (!c) {
    handle.release();
    return;
  }
  // Only the node moves; the filters stay in the handle for the following call.
  handle.node = c;
}

// An empty handle gives type 0, and a null name and value.
uint32_t KtXmlDocument::getNodeType(const KtXmlNodeHandle& handle) { return handle.node ? handle.node->getNodeType() : 0; }
const char* KtXmlDocument::getName(const KtXmlNodeHandle& handle) { return handle.node ? handle.node->getName() : nullptr; }
const char* KtXmlDocument::getValue(const KtXmlNodeHandle& handle) { return handle.node ? handle.node->getValue() : nullptr; }
