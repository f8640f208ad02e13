// Reading instance definitions from an "instances" document (text or binary XML).
#include "world/kt_game_object_instances.h"

#include "base/core/kt_log.h"
#include "base/core/kt_string.h"
#include "base/core/memory/kt_pool_new.h"
#include "base/value/kt_value.h"
#include "base/value/kt_value_bucket_store.h"
#include "base/value/kt_value_container.h"
#include "base/value/kt_value_list.h"
#include "base/value/kt_value_type.h"
#include "base/xml/kt_i_xml_reader.h"
#include "base/xml/kt_xml_attribute_binding.h"
#include "world/kt_component_init_context.h"

namespace {
// Turns an "instances" XML document into a list of KtComponentInitContext definitions, each with a
// name, a template name, an id, flag bits and its own override values. readXml checks the root
// element, reserves room and runs readInstance once per counted element; readInstance gathers the
// attributes, lets addDefinition enter the definition into m_definitions and then fills its
// overrides. A definition is listed before its overrides are read, so after a failed read clear()
// still finds and frees it.
void parseId(const char* text, KtWorldObjectId& out) {
  out = KtWorldObjectId{};
  if (text == nullptr || KtString::length(text) != 32) return;  // another length is the zero id
  // Looked up once, at the first text of the right length, and kept for later ids.
  static const KtValueType* type = KtValueType::findByName(KtShortName("worldobjectid"));
  // The reference wraps out.bytes itself, so fromText writes straight into the caller's id; the
  // reset after a failure removes whatever it had already written.
  KtValueRef value(*type, out.bytes);
  if (value.fromText(text) != 0) out = KtWorldObjectId{};
}
} // namespace

KtGameObjectInstances::~KtGameObjectInstances() { clear(); }

void KtGameObjectInstances::clear() {
  for (KtComponentInitContext* def : m_definitions) ktPoolDelete(m_allocator, def);
  m_definitions.clear();
  if (m_store != nullptr) ktPoolDelete(m_allocator, m_store);  // after the overrides that use it
  // readPackage makes a new store only when this is null, so the object can be filled again after
  // a clear.
  m_store = nullptr;
}

// Adds to the definitions already held. The count attribute alone decides how many elements are
// read, and the first failure ends the read with the earlier definitions still listed.
KtErrorCode KtGameObjectInstances::readXml(KtIXmlReader& reader) {
  KtXmlReaderNode root;
  if (KtErrorCode code = reader.findNodeOfType(root, KtXmlReaderNode::kElement))
    return KT_FAIL(code, "instances: no root element");
  KT_FAIL_IF(KtString::compare(root.text, "instances") != 0, KtErr::kFailed, "instances: root is <%s>", root.text);
  uint32_t count = 0;
  KtXmlAttributeBinding<2> binding;
  binding.entries[0] = {KtXmlAttributeBindingEntry::kUInt32, "count", &count, 0, 0};
  binding.entries[1] = {KtXmlAttributeBindingEntry::kBool, "autoSpawn", &autoSpawn, 0, 0};
  binding.count = 2;
  // The default has to be set before binding.read, which writes through the pointer taken above.
  autoSpawn = true;
  if (KtErrorCode code = binding.read(reader, nullptr)) return code;
  // count comes from the document, so only the reservation is capped; the loop still runs the full
  // count and append grows the list. With 10 definitions held and a count of 5 within the limit,
  // room for 15 is asked.
  const uint32_t reserve = m_definitions.count() + (count < kReserveLimit ? count : kReserveLimit);
  if (m_definitions.capacity() < reserve)
    if (KtErrorCode code = m_definitions.setCapacity(reserve, KtVector<KtComponentInitContext*>::kUnbounded))
      return code;
  for (uint32_t i = 0; i < count; ++i)
    if (KtErrorCode code = readInstance(reader)) return code;
  return reader.leaveNode();
}

// out is written only on success, and the definition then belongs to m_definitions.
KtErrorCode KtGameObjectInstances::addDefinition(const char* name, const char* templateName, const KtWorldObjectId& id,
                                                 uint8_t flags, KtComponentInitContext*& out) {
  auto* def = ktPoolNew<KtComponentInitContext>(m_allocator, m_allocator);
  KT_FAIL_IF(def == nullptr, KtErr::kNoMemory, "instances: no room for %s", name);
  KtErrorCode code = def->setName(name);
  // Append is the last step that can fail, so the delete below never frees a listed definition.
  if (code == 0) code = m_definitions.append(def);
  if (code != 0) {
    ktPoolDelete(m_allocator, def);
    return KtError::setLast(code);
  }
  (void)KtString::copyBounded(def->templateName, templateName, sizeof(def->templateName));  // cut like other names
  def->id = id;
  def->flags = flags;
  out = def;
  return 0;
}

KtErrorCode KtGameObjectInstances::readInstance(KtIXmlReader& reader) {
  KtXmlReaderNode node;
  if (KtErrorCode code = reader.findNodeOfType(node, KtXmlReaderNode::kElement)) return KtError::setLast(code);
  KT_FAIL_IF(KtString::compare(node.text, "instance") != 0, KtErr::kIoError, "instances: <%s> among instances",
             node.text);
  // These are pointers received through the binding, not copies; they are used up before the
  // reader moves on to the overrides, and later messages print def->name.
  const char* name = nullptr;
  const char* uniqueId = nullptr;
  const char* templateName = nullptr;
  bool persist = false, archive = false, network = false;
  KtXmlAttributeBinding<6> binding;
  binding.entries[0] = {KtXmlAttributeBindingEntry::kTextPointer, "name", &name, 0, 0};
  binding.entries[1] = {KtXmlAttributeBindingEntry::kTextPointer, "uniqueid", &uniqueId, 0, 0};
  binding.entries[2] = {KtXmlAttributeBindingEntry::kTextPointer, "template", &templateName, 0, 0};
  binding.entries[3] = {KtXmlAttributeBindingEntry::kBool, "persist", &persist, 0, 0};
  binding.entries[4] = {KtXmlAttributeBindingEntry::kBool, "archive", &archive, 0, 0};
  binding.entries[5] = {KtXmlAttributeBindingEntry::kBool, "network", &network, 0, 0};
  binding.count = 6;
  const KtErrorCode bound = binding.read(reader, nullptr);
  KtWorldObjectId id;
  // A missing uniqueid is no error and gives the zero id, unlike a missing name or template.
  parseId(uniqueId, id);
  if (bound != 0) return bound;
  KT_FAIL_IF(name == nullptr || templateName == nullptr, KtErr::kFailed, "instances: an instance without %s",
             name == nullptr ? "a name" : "a template");
  KtComponentInitContext* def = nullptr;
  // persist and network without archive give 1 | 4 = 5; readPackageInstance uses the same bits.
  KtErrorCode code = addDefinition(name, templateName, id,
                                   static_cast<uint8_t>((persist ? 1 : 0) | (archive ? 2 : 0) | (network ? 4 : 0)), def);
  if (code != 0) return code;
  if ((code = reader.findNodeOfType(node, KtXmlReaderNode::kElement)) != 0)
    return KT_FAIL(code, "instances: %s has no <overrides>", def->name);
  KT_FAIL_IF(KtString::compare(node.text, "overrides") != 0, KtErr::kIoError, "instances: %s: <%s> where <overrides> belongs",
             def->name, node.text);
  auto* list = ktPoolNew<KtValueList>(m_allocator, m_allocator);
  KT_FAIL_IF(list == nullptr, KtErr::kNoMemory, "instances: no room for the overrides of %s", def->name);
  // Attached before it is filled, so a failed read leaves the list with its definition.
  def->instanceOverrides = list;
  if ((code = KtValueContainer::readXml(*list, reader)) != 0) return code;
  // Leaves <overrides>, then <instance>, so that the next call starts among the siblings.
  if ((code = reader.leaveNode()) != 0) return code;
  return reader.leaveNode();
}
