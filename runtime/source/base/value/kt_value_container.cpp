// The XML value-list reader shared by every value container.
#include "base/value/kt_value_container.h"

#include "base/core/kt_log.h"
#include "base/core/kt_string.h"
#include "base/value/kt_ivalue_container.h"
#include "base/value/kt_short_name.h"
#include "base/value/kt_value_type.h"
#include "base/xml/kt_i_xml_reader.h"
#include "base/xml/kt_xml_attribute_binding.h"

namespace {
// Fills a value container from an XML stream, one level of nodes at a time. readXml loops over the
// siblings: a "value" element becomes a typed value parsed from text, and a "values" element
// becomes a named child container that readXml then fills in turn. Each handler must leave its
// element before it returns kOk, so that the loop goes on with the next sibling. The first error
// ends the whole read, and what was added before it stays in the container.
KtErrorCode fail(KtErrorCode code, const char* what, KtIXmlReader& reader) {
  KtLog::outputArgs("ValueContainer", "%s (line %u)", what, reader.getLine());
  return KtError::setLast(code);
}

[[nodiscard]] KtErrorCode readValuesElement(KtIValueContainer& container, KtIXmlReader& reader) {
  const char* name = nullptr;
  KtXmlAttributeBinding<1> binding;
  binding.entries[0] = {KtXmlAttributeBindingEntry::kTextPointer, "name", &name, 0, 0};
  binding.count = 1;
  uint32_t seen = 0;
  KtErrorCode err = binding.read(reader, &seen);
  if (err != KtErr::kOk) return err;
  if (name == nullptr) return fail(KtErr::kFailed, "\"values\" without a name", reader);
  // The binding yields only a pointer, so the name is copied before the reader moves on.
  KtShortName key(name);
  KtIValueContainer* child = nullptr;
  if (container.createContainer(32, 16, child) != KtErr::kOk)
    return fail(KtErr::kNoMemory, "no room for a child container", reader);
  // The child joins its parent before it is filled. Until this succeeds the child belongs to this
  // function, which must destroy it; afterwards the parent owns it, so a failed readXml below must
  // not.
  if ((err = container.addContainer(key, child)) != KtErr::kOk) {
    child->destroy();
    KtLog::outputArgs("ValueContainer", "cannot add container \"%s\"", key.text);
    return KtError::setLast(err);
  }
  if ((err = KtValueContainer::readXml(*child, reader)) != KtErr::kOk) return err;
  // readXml stopped at the end of the children; this steps out of the "values" element itself.
  return reader.leaveNode();
}

[[nodiscard]] KtErrorCode readValueElement(KtIValueContainer& container, KtIXmlReader& reader) {
  KtShortName key;
  const KtValueType* type = nullptr;
  char text[1024];
  bool haveText = false;
  KtXmlAttribute attribute;
  // Attributes may come in any order, and unknown names are ignored. An empty value attribute
  // still counts as a text.
  while (reader.nextAttribute(attribute) == KtErr::kOk) {
    const char* value = attribute.value != nullptr ? attribute.value : "";
    if (KtString::compare(attribute.name, "name") == 0) {
      key.set(value);
    } else if (KtString::compare(attribute.name, "type") == 0) {
      type = KtValueType::findByName(KtShortName(value));
      if (type == nullptr) return fail(KtErr::kIoError, "unknown value type", reader);
    } else if (KtString::compare(attribute.name, "value") == 0) {
      haveText = true;
      if (!KtString::copyBounded(text, value, sizeof(text))) return fail(KtErr::kOverflow, "value too long", reader);
    }
  }
  KtXmlReaderNode content;
  // Without a value attribute the first child node must be the text; a comment there leaves
  // haveText false and the element is rejected. A child that was entered has to be left before the
  // element is.
  if (!haveText && reader.nextNode(content) == KtErr::kOk) {
    if (content.type == KtXmlReaderNode::kText && content.text != nullptr) {
      haveText = true;
      if (!KtString::copyBounded(text, content.text, sizeof(text)))
        return fail(KtErr::kOverflow, "value too long", reader);
    }
    KtErrorCode err = reader.leaveNode();
    if (err != KtErr::kOk) return err;
  }
  if (key.text[0] == 0 || type == nullptr || !haveText)
    return fail(KtErr::kIoError, "\"value\" needs a name, a type and a text", reader);
  KtErrorCode err = container.addValueFromText(key, *type, text);
  if (err != KtErr::kOk) {
    KtLog::outputArgs("ValueContainer", "cannot add value \"%s\": %d", key.text, err);
    return KtError::setLast(err);
  }
  return reader.leaveNode();
}
} // namespace

KtErrorCode KtValueContainer::readXml(KtIValueContainer& container, KtIXmlReader& reader) {
  for (;;) {
    KtXmlReaderNode node;
    KtErrorCode err = reader.nextNode(node);
    if (err == KtErr::kNoItemLeft) return KtErr::kOk;  // the end of this level
    // a cut or malformed document is no complete list
    if (err != KtErr::kOk) return fail(err, "malformed value list", reader);
    if (node.type == KtXmlReaderNode::kComment) {
      err = reader.leaveNode();
    } else if (node.type == KtXmlReaderNode::kElement && KtString::compare(node.text, "values") == 0) {
      err = readValuesElement(container, reader);
    } else if (node.type == KtXmlReaderNode::kElement && KtString::compare(node.text, "value") == 0) {
      err = readValueElement(container, reader);
    } else {
      err = fail(KtErr::kIoError, "unexpected node in a value list", reader);
    }
    if (err != KtErr::kOk) return err;
  }
}
