// The node interface of an XML document tree.
#pragma once

#include "base/core/kt_error.h"
#include "base/core/kt_object_type_info.h"
#include "base/xml/kt_xml_attribute.h"

#include <cstdint>

class KtDynamicString;
template <class T>
class KtVector;

class KtIXmlTreeNode {
public:
  enum NodeType : uint32_t {
    kElement = 0, kAttribute = 1, kText = 2, kCData = 3, kProcessingInstruction = 6, kComment = 7,
    kDocument = 8, kAnyType = 11  // kAnyType only in the filters of node handles
  };

  KT_DECLARE_ROOT_TYPE();

public:
  virtual ~KtIXmlTreeNode() = default;

  virtual const char* getName() const = 0;
  virtual const char* getValue() const = 0;
  virtual uint32_t getNodeType() const = 0;
  virtual KtIXmlTreeNode* getFirstChild() const = 0;
  virtual KtIXmlTreeNode* getNextSibling() const = 0;
  // Forgets the child list; the nodes are not freed.
  virtual void clearChildren() = 0;
  virtual void setName(const char* text) = 0;
  virtual void setValue(const char* text) = 0;
  // A node of another implementation is ignored.
  virtual void appendChild(KtIXmlTreeNode* node) = 0;
  virtual bool hasChildren() const = 0;
  virtual uint32_t getChildCount() const = 0;
  virtual uint32_t getChildCountOfType(uint32_t type) const = 0;
  // Appends every child; a child that does not fit (the vector cannot grow) is skipped.
  // Answers the vector's element count.
  virtual uint32_t getChildren(KtVector<KtIXmlTreeNode*>& out) const = 0;
  // The children of a type (with the exact value or name), and with recursive those below
  // every child too, depth first. Answers the matches, including those that did not fit.
  virtual uint32_t getChildrenOfType(uint32_t type, KtVector<KtIXmlTreeNode*>& out, bool recursive) const = 0;
  virtual uint32_t getChildrenByValue(uint32_t type, KtVector<KtIXmlTreeNode*>& out, const char* value,
                                      bool recursive) const = 0;
  virtual uint32_t getChildrenByName(uint32_t type, KtVector<KtIXmlTreeNode*>& out, const char* name,
                                     bool recursive) const = 0;
  // The first child element whose tag is tag; null when none.
  virtual KtIXmlTreeNode* findChild(const char* tag) const = 0;
  // The same search among the following siblings.
  virtual KtIXmlTreeNode* findNextSibling(const char* tag) const = 0;
  virtual uint32_t getChildElements(KtVector<KtIXmlTreeNode*>& out) const = 0;
  virtual uint32_t getChildElementsByTag(const char* tag, KtVector<KtIXmlTreeNode*>& out, bool recursive) const = 0;
  // Empties text, then appends the first text child (or, with all, every text child);
  // 83 when there is none.
  [[nodiscard]] virtual KtErrorCode getText(KtDynamicString& text, bool all) const = 0;
  virtual const char* getAttributeValue(const char* name) const = 0;
  // 22 (not reported) when absent.
  [[nodiscard]] virtual KtErrorCode getAttribute(const char* name, KtXmlAttribute& out) const = 0;
  // 22 when absent, else the parser's code.
  [[nodiscard]] virtual KtErrorCode getAttributeBool(const char* name, bool& out) const = 0;
  [[nodiscard]] virtual KtErrorCode getAttributeUInt32(const char* name, uint32_t& out) const = 0;
  [[nodiscard]] virtual KtErrorCode getAttributeUInt64(const char* name, uint64_t& out) const = 0;
  [[nodiscard]] virtual KtErrorCode getAttributeInt32(const char* name, int32_t& out) const = 0;
  [[nodiscard]] virtual KtErrorCode getAttributeFloat(const char* name, float& out) const = 0;
  [[nodiscard]] virtual KtErrorCode getAttributeDouble(const char* name, double& out) const = 0;
};
