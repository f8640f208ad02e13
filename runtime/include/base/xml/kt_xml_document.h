// A whole XML file in memory: a tree of nodes whose strings are interned in the document.
#pragma once

#include "base/core/kt_error.h"
#include "base/xml/kt_xml_node_handle.h"
#include "base/xml/kt_xml_string_pool.h"

#include <cstdint>

class KtIAllocPool;
class KtIXmlReader;
class KtIXmlTreeNode;
class KtXmlTreeNode;

class KtXmlDocument {
public:
  // Callers use string pools of 8192 bytes.
  KtXmlDocument(KtIAllocPool* pool, uint32_t stringPoolSize);
  // Also loads from reader; the result is in getLoadResult.
  KtXmlDocument(KtIAllocPool* pool, KtIXmlReader& reader, uint32_t stringPoolSize);
  virtual ~KtXmlDocument();
  KtXmlDocument(const KtXmlDocument&) = delete;
  KtXmlDocument& operator=(const KtXmlDocument&) = delete;

  virtual void getFirstNode(KtXmlNodeHandle& out);
  virtual void registerHandle(KtXmlNodeHandle& handle);
  virtual void unregisterHandle(KtXmlNodeHandle& handle);
  virtual void findChild(KtXmlNodeHandle& out, const KtXmlNodeHandle& parent, uint32_t type, const char* name);
  virtual void next(KtXmlNodeHandle& handle);
  virtual uint32_t getNodeType(const KtXmlNodeHandle& handle);
  virtual const char* getName(const KtXmlNodeHandle& handle);
  virtual const char* getValue(const KtXmlNodeHandle& handle);

  // Replaces the tree with the reader's document (begin, build, end); the first failure
  // (12 when a node cannot be allocated, the reader's code otherwise), reported.
  [[nodiscard]] KtErrorCode load(KtIXmlReader& reader);
  // The first element below the document node, or null.
  KtIXmlTreeNode* getRootElement() const;
  KtIXmlTreeNode* getDocumentNode() const;
  [[nodiscard]] KtErrorCode getLoadResult() const { return m_loadResult; }
  const KtXmlStringPool& getStrings() const { return m_strings; }

private:
  void freeTree(KtXmlTreeNode* root);
  [[nodiscard]] KtErrorCode buildChildren(KtIXmlReader& reader, KtXmlTreeNode* parent);

  KtIAllocPool* m_pool;
  KtXmlStringPool m_strings;
  KtXmlTreeNode* m_document = nullptr;
  KtErrorCode m_loadResult = 0;
};
