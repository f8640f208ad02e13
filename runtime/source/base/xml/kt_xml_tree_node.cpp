// Tree nodes: interned texts, child lists in document order, attribute lookups.
#include "base/xml/kt_xml_tree_node.h"

#include "base/containers/kt_vector.h"
#include "base/core/kt_dynamic_string.h"
#include "base/core/kt_string.h"
#include "base/xml/kt_i_xml_reader.h"
#include "base/xml/kt_xml_string_pool.h"

// Holds an XML tree as singly linked sibling lists: a parent keeps firstChild and lastChild, and
// the children chain through nextSibling in the order they were appended. Attributes sit in the
// same list as elements and text and are told apart by nodeType, so getChildCount counts them too.
// Names and values are the pointers the string pool hands out; the node makes no copies, so those
// strings must stay valid as long as the node is used. Searches by tag compare value, searches by
// name compare name, and the typed attribute getters all go through getAttribute before parsing.
KT_DEFINE_TYPE(KtIXmlTreeNode, "IXmlTreeNode", &KtOtiNullClass);
KT_DEFINE_TYPE(KtXmlTreeNode, "KtXmlTreeNode", &KtIXmlTreeNode::s_typeInfo);

namespace {
// Types without a fixed name, such as elements, attributes and processing instructions, give null,
// and both constructors then leave name as it was.
const char* fixedName(uint32_t type) {
  switch (type) {
    case KtIXmlTreeNode::kText: return "#text";
    case KtIXmlTreeNode::kCData: return "#cdata-section";
    case KtIXmlTreeNode::kComment: return "#comment";
    case KtIXmlTreeNode::kDocument: return "#document";
    default: return nullptr;
  }
}
} // namespace

KtXmlTreeNode::KtXmlTreeNode(KtXmlStringPool* strings, uint32_t type) : nodeType(type), strings(strings) {
  if (const char* fixed = fixedName(type)) name = internOrEmpty(fixed);
}

// Translates the reader's type numbers into the tree's own. An element's text goes into both name
// and value, which is why tag searches can compare value while name searches find the same
// element.
KtXmlTreeNode::KtXmlTreeNode(KtXmlStringPool* strings, const KtXmlReaderNode& node)
    : nodeType(kElement), strings(strings) {
  switch (node.type) {
    case KtXmlReaderNode::kElement:
      name = value = internOrEmpty(node.text);
      return;
    case KtXmlReaderNode::kText: nodeType = kText; break;
    case KtXmlReaderNode::kCData: nodeType = kCData; break;
    case KtXmlReaderNode::kComment: nodeType = kComment; break;
    case KtXmlReaderNode::kProcessingInstruction: nodeType = kProcessingInstruction; break;
    // A constructor has no return value, so an unknown reader type is reported through the last
    // error; the node stays a kElement with no text taken from the reader.
    default: KtError::setLast(KtErr::kInvalid); return;
  }
  // A processing instruction has no fixed name, so its text is found in value alone.
  if (const char* fixed = fixedName(nodeType)) name = internOrEmpty(fixed);
  value = internOrEmpty(node.text);
}

// A full string pool leaves the node with an empty text rather than none, so that callers
// comparing names never meet a null (84 has been reported).
const char* KtXmlTreeNode::internOrEmpty(const char* text) {
  // A node built without a pool takes the same path: its texts, fixed names included, all become
  // empty.
  const char* stored = strings ? strings->intern(text) : nullptr;
  return stored ? stored : "";
}

void KtXmlTreeNode::clearChildren() {
  firstChild = nullptr;
  lastChild = nullptr;
}

// Changes name alone. Tag searches on an element still match the old value until setValue is
// called as well.
void KtXmlTreeNode::setName(const char* text) { name = internOrEmpty(text); }
void KtXmlTreeNode::setValue(const char* text) { value = internOrEmpty(text); }

// Null and nodes of another class are ignored without an error; the type check has to come before
// the static_cast. The link lives in the child, so a node belongs to one list at a time: clearing
// nextSibling makes it the end of this list and drops whatever followed it in an earlier one. Its
// own children stay attached.
void KtXmlTreeNode::appendChild(KtIXmlTreeNode* node) {
  if (!node || !KtObjectTypeInfo::isA(node->getType(), &KtXmlTreeNode::s_typeInfo)) return;
  auto* child = static_cast<KtXmlTreeNode*>(node);
  child->nextSibling = nullptr;
  if (lastChild) {
    lastChild->nextSibling = child;
  } else {
    firstChild = child;
  }
  lastChild = child;
}

uint32_t KtXmlTreeNode::getChildCount() const {
  uint32_t count = 0;
  for (const KtXmlTreeNode* c = firstChild; c; c = c->nextSibling) ++count;
  return count;
}

uint32_t KtXmlTreeNode::getChildCountOfType(uint32_t type) const {
  uint32_t count = 0;
  for (const KtXmlTreeNode* c = firstChild; c; c = c->nextSibling) count += c->nodeType == type;
  return count;
}

// The result is the size of out, not the number of children found: with 2 entries already in out
// and 3 children appended, it returns 5. The collect-based getters return their matches instead.
uint32_t KtXmlTreeNode::getChildren(KtVector<KtIXmlTreeNode*>& out) const {
  // a full vector is reported by append; callers read out.count()
  for (KtXmlTreeNode* c = firstChild; c; c = c->nextSibling) (void)out.append(c);
  return out.count();
}

// Shared walk behind the filtered getters. A field of 0 matches on type alone, 1 also compares
// value and 2 compares name. Matches are added in document order, parents before their
// descendants, without clearing out. The result counts matches even when the vector could not take
// them. For a child b and a sibling c that holds another b, a recursive search for b returns 1 + 1
// = 2.
uint32_t KtXmlTreeNode::collect(uint32_t type, KtVector<KtIXmlTreeNode*>& out, int field, const char* text,
                                bool recursive) const {
  uint32_t matches = 0;
  for (KtXmlTreeNode* c = firstChild; c; c = c->nextSibling) {
    // With field 0 the comparison is skipped, so the null text passed by getChildrenOfType never
    // reaches compare.
    bool match = c->nodeType == type && (field == 0 || KtString::compare(field == 1 ? c->value : c->name, text) == 0);
    if (match) {
      ++matches;
      // a full vector is reported by append; callers read out.count()
      (void)out.append(c);
    }
    // Depth is bounded by the reader that built the tree.
    if (recursive && c->firstChild) matches += c->collect(type, out, field, text, true);
  }
  return matches;
}

uint32_t KtXmlTreeNode::getChildrenOfType(uint32_t type, KtVector<KtIXmlTreeNode*>& out, bool recursive) const {
  return collect(type, out, 0, nullptr, recursive);
}

uint32_t KtXmlTreeNode::getChildrenByValue(uint32_t type, KtVector<KtIXmlTreeNode*>& out, const char* text,
                                           bool recursive) const {
  return collect(type, out, 1, text, recursive);
}

uint32_t KtXmlTreeNode::getChildrenByName(uint32_t type, KtVector<KtIXmlTreeNode*>& out, const char* text,
                                          bool recursive) const {
  return collect(type, out, 2, text, recursive);
}

uint32_t KtXmlTreeNode::getChildElements(KtVector<KtIXmlTreeNode*>& out) const {
  return getChildrenOfType(kElement, out, false);
}

uint32_t KtXmlTreeNode::getChildElementsByTag(const char* tag, KtVector<KtIXmlTreeNode*>& out, bool recursive) const {
  return getChildrenByValue(kElement, out, tag, recursive);
}

namespace {
// The search includes the starting node, so findNextSibling has to pass nextSibling; passing the
// node itself could return that same node.
KtIXmlTreeNode* findElement(const KtXmlTreeNode* from, const char* tag) {
  for (const KtXmlTreeNode* c = from; c; c = c->nextSibling) {
    if (c->nodeType == KtIXmlTreeNode::kElement && KtString::compare(c->value, tag) == 0)
      return const_cast<KtXmlTreeNode*>(c);
  }
  return nullptr;
}
} // namespace

KtIXmlTreeNode* KtXmlTreeNode::findChild(const char* tag) const { return findElement(firstChild, tag); }
KtIXmlTreeNode* KtXmlTreeNode::findNextSibling(const char* tag) const { return findElement(nextSibling, tag); }

// With all, 0 once any text was appended (83 only when there was none to append).
KtErrorCode KtXmlTreeNode::getText(KtDynamicString& text, bool all) const {
  // Cleared before any check, so a node without text leaves an empty string and not the caller's
  // old content.
  text.assign("");
  if (!firstChild) return KtErr::kNoItemLeft;
  bool found = false;
  for (const KtXmlTreeNode* c = firstChild; c; c = c->nextSibling) {
    // CDATA sections are skipped, as are texts nested inside child elements.
    if (c->nodeType != kText) continue;
    // The extra 1 is for the terminator: 2 characters held plus 3 to add ask for 6. The sum is
    // checked as size_t before it is narrowed for reserve. If reserve fails, text keeps the parts
    // appended so far.
    size_t need = text.length() + KtString::length(c->value) + 1;
    if (need > 0xFFFFFFFFu || text.reserve(static_cast<uint32_t>(need)) != KtErr::kOk) return KtErr::kNoMemory;
    text.append(c->value);
    found = true;
    if (!all) break;
  }
  return found ? KtErr::kOk : KtErr::kNoItemLeft;
}

// With duplicate names the first in document order wins. Null means the attribute is absent; an
// attribute with an empty value gives an empty string.
const char* KtXmlTreeNode::getAttributeValue(const char* attributeName) const {
  for (const KtXmlTreeNode* c = firstChild; c; c = c->nextSibling) {
    if (c->nodeType == kAttribute && KtString::compare(c->name, attributeName) == 0) return c->value;
  }
  return nullptr;
}

// On a miss out is left untouched.
KtErrorCode KtXmlTreeNode::getAttribute(const char* attributeName, KtXmlAttribute& out) const {
  for (const KtXmlTreeNode* c = firstChild; c; c = c->nextSibling) {
    if (c->nodeType == kAttribute && KtString::compare(c->name, attributeName) == 0) {
      out.name = c->name;
      out.value = c->value;
      return KtErr::kOk;
    }
  }
  return KtErr::kInvalid;
}

// The typed getters pass the parser's code on: a value that does not parse is an error,
// never a silent 0.
#define KT_TYPED_GETTER(Method, Type, Parser)                              \
  KtErrorCode KtXmlTreeNode::Method(const char* attributeName, Type& out) const { \
    KtXmlAttribute attribute;                                              \
    KtErrorCode code = getAttribute(attributeName, attribute);             \
    return code != KtErr::kOk ? code : attribute.Parser(out);              \
  }

// These lines each define one method. A missing attribute returns kInvalid from getAttribute
// before any parsing, and the caller's variable is then not written.
KT_TYPED_GETTER(getAttributeBool, bool, getBool)
KT_TYPED_GETTER(getAttributeUInt32, uint32_t, getUInt32)
KT_TYPED_GETTER(getAttributeUInt64, uint64_t, getUInt64)
KT_TYPED_GETTER(getAttributeInt32, int32_t, getInt32)
KT_TYPED_GETTER(getAttributeFloat, float, getFloat)
KT_TYPED_GETTER(getAttributeDouble, double, getDouble)

#undef KT_TYPED_GETTER
