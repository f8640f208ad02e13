// A node of an XML document: interned name and value, children as a singly linked list.
#pragma once

#include "base/xml/kt_i_xml_tree_node.h"

class KtXmlStringPool;
struct KtXmlReaderNode;

class KtXmlTreeNode : public KtIXmlTreeNode {
public:
  KT_DECLARE_TYPE();

public:

  // Types 2, 3, 7 and 8 get their fixed names ("#text", ...); others start without a name.
  KtXmlTreeNode(KtXmlStringPool* strings, uint32_t nodeType);
  // From a reader node of kind 0-4; another kind reports 22 and leaves an element without name.
  KtXmlTreeNode(KtXmlStringPool* strings, const KtXmlReaderNode& node);

  const char* getName() const override { return name; }
  const char* getValue() const override { return value; }
  uint32_t getNodeType() const override { return nodeType; }
  KtIXmlTreeNode* getFirstChild() const override { return firstChild; }
  KtIXmlTreeNode* getNextSibling() const override { return nextSibling; }
  void clearChildren() override;
  void setName(const char* text) override;
  void setValue(const char* text) override;
  void appendChild(KtIXmlTreeNode* node) override;
  bool hasChildren() const override { return firstChild != nullptr; }
  uint32_t getChildCount() const override;
  uint32_t getChildCountOfType(uint32_t type) const override;
  uint32_t getChildren(KtVector<KtIXmlTreeNode*>& out) const override;
  uint32_t getChildrenOfType(uint32_t type, KtVector<KtIXmlTreeNode*>& out, bool recursive) const override;
  uint32_t getChildrenByValue(uint32_t type, KtVector<KtIXmlTreeNode*>& out, const char* value,
                              bool recursive) const override;
  uint32_t getChildrenByName(uint32_t type, KtVector<KtIXmlTreeNode*>& out, const char* name,
                             bool recursive) const override;
  KtIXmlTreeNode* findChild(const char* tag) const override;
  KtIXmlTreeNode* findNextSibling(const char* tag) const override;
  uint32_t getChildElements(KtVector<KtIXmlTreeNode*>& out) const override;
  uint32_t getChildElementsByTag(const char* tag, KtVector<KtIXmlTreeNode*>& out, bool recursive) const override;
  [[nodiscard]] KtErrorCode getText(KtDynamicString& text, bool all) const override;
  const char* getAttributeValue(const char* name) const override;
  [[nodiscard]] KtErrorCode getAttribute(const char* name, KtXmlAttribute& out) const override;
  [[nodiscard]] KtErrorCode getAttributeBool(const char* name, bool& out) const override;
  [[nodiscard]] KtErrorCode getAttributeUInt32(const char* name, uint32_t& out) const override;
  [[nodiscard]] KtErrorCode getAttributeUInt64(const char* name, uint64_t& out) const override;
  [[nodiscard]] KtErrorCode getAttributeInt32(const char* name, int32_t& out) const override;
  [[nodiscard]] KtErrorCode getAttributeFloat(const char* name, float& out) const override;
  [[nodiscard]] KtErrorCode getAttributeDouble(const char* name, double& out) const override;

  const char* name = nullptr;
  const char* value = nullptr;
  uint32_t nodeType;
  KtXmlTreeNode* firstChild = nullptr;
  KtXmlTreeNode* nextSibling = nullptr;
  KtXmlStringPool* strings;
  // The end of the child list, so that appending is not a walk over every sibling.
  KtXmlTreeNode* lastChild = nullptr;

private:
  const char* internOrEmpty(const char* text);
  // field: 0 any, 1 value, 2 name.
  uint32_t collect(uint32_t type, KtVector<KtIXmlTreeNode*>& out, int field, const char* text, bool recursive) const;
};
