// Linked-list value containers.
#include "base/value/kt_value_list.h"

#include "base/core/kt_log.h"
#include "base/core/kt_string.h"
#include "base/core/memory/kt_ialloc_pool.h"
#include "base/core/memory/kt_pool_new.h"
#include "base/value/kt_value.h"
#include "base/value/kt_value_type.h"


// Stores named values and child containers in two singly linked lists, newest first. The list owns
// what it holds: adding a value makes a copy or parses text in the list's pool, and the destructor
// deletes each value, destroys each child and frees the nodes, reading next before a node goes.
// Lookups walk from the head and duplicate names are not refused, so the latest one added is
// found.
KtValueList::~KtValueList() {
  while (values != nullptr) {
    ValueNode* node = values;
    values = node->next;
    destroyValue(node->value);
    ktPoolFree(pool, node);
  }
  while (containers != nullptr) {
    ContainerNode* node = containers;
    containers = node->next;
    node->container->destroy();
    ktPoolFree(pool, node);
  }
}

void KtValueList::destroy() {
  // The pool pointer is a member, so it is saved before the destructor ends the object's life.
  KtIAllocPool* from = pool;
  this->~KtValueList();
  ktPoolFree(from, this);
}

void KtValueList::destroyValue(KtValue* value) { ktPoolDelete(pool, value); }

KtValue* KtValueList::findValue(const KtShortName& name) {
  for (ValueNode* n = values; n != nullptr; n = n->next)
    if (n->name == name) return n->value;
  return nullptr;
}

KtIValueContainer* KtValueList::findContainer(const KtShortName& name) {
  for (ContainerNode* n = containers; n != nullptr; n = n->next)
    if (n->name == name) return n->container;
  return nullptr;
}

// Takes over the value: if no node can be made, it is deleted here and callers have nothing to
// clean up.
KtErrorCode KtValueList::pushValue(const KtShortName& name, KtValue* value) {
  auto* node = ktPoolNew<ValueNode>(pool, ValueNode{name, values, value});
  if (node == nullptr) {
    destroyValue(value);
    return KtError::setLast(KtErr::kNoMemory);
  }
  values = node;
  return KtErr::kOk;
}

KtErrorCode KtValueList::addValueCopy(const KtShortName& name, const KtValue& value) {
  KtValue* copy = value.getType()->createValue(pool);
  if (copy == nullptr) return KtError::setLast(KtErr::kNoMemory);
  copy->copyFrom(value);
  return pushValue(name, copy);
}

KtErrorCode KtValueList::addValueFromText(const KtShortName& name, const KtValueType& type, const char* text) {
  KtValue* value = type.createValue(pool);
  if (value == nullptr) return KtError::setLast(KtErr::kNoMemory);
  // Parsing happens before the value is linked, so a bad text never shows up in the list.
  KtErrorCode err = value->fromText(text);
  if (err != KtErr::kOk) {
    destroyValue(value);
    return KtError::setLast(err);
  }
  return pushValue(name, value);
}

// Unlike pushValue, a failure leaves the child with the caller, which must destroy it.
KtErrorCode KtValueList::addContainer(const KtShortName& name, KtIValueContainer* child) {
  auto* node = ktPoolNew<ContainerNode>(pool, ContainerNode{name, containers, child});
  if (node == nullptr) return KtError::setLast(KtErr::kNoMemory);
  containers = node;
  return KtErr::kOk;
}

KtErrorCode KtValueList::createContainer(uint32_t, uint32_t, KtIValueContainer*& out) {
  out = ktPoolNew<KtValueList>(pool, pool);
  return out != nullptr ? KtErr::kOk : KtError::setLast(KtErr::kNoMemory);
}
