// Game-object definitions: factories, templates from template documents, building instances.
#include "world/kt_game_object_definitions.h"

#include "base/core/kt_log.h"
#include "base/core/kt_string.h"
#include "base/core/memory/kt_ialloc_pool.h"
#include "base/core/memory/kt_pool_new.h"
#include "base/value/kt_value_container.h"
#include "base/value/kt_value_list.h"
#include "base/xml/kt_i_xml_reader.h"
#include "base/xml/kt_xml_attribute_binding.h"
#include "world/kt_component_init_context.h"
#include "world/kt_game_component.h"
#include "kt_package_reading.h"

#include <cstring>

namespace {
constexpr uint32_t kMaxDepth = 64;  // deeper component nesting is refused, not recursed into

// The next child element of the open node (other nodes are skipped); 83 at the end.
KtErrorCode nextElement(KtIXmlReader& reader, KtXmlReaderNode& node) {
  return reader.findNodeOfType(node, KtXmlReaderNode::kElement);
}

bool named(const KtXmlReaderNode& node, const char* name) { return KtString::compare(node.text, name) == 0; }
} // namespace

KtGameObjectTemplate::~KtGameObjectTemplate() {
  if (defaults != nullptr) {
    defaults->~KtIValueContainer();
    // tear-down: the memory goes back and nothing is left to report to
    (void)pool->deallocate(defaults);
  }
  if (valueStore != nullptr && --valueStore->users == 0) ktPoolDelete(pool, valueStore);
}

KtGameObjectDefinitions::KtGameObjectDefinitions(KtIAllocPool* allocator)
    : m_templates(allocator), m_allocator(allocator) {
  m_templates.setMaxCount(kMaxTemplates);
}

KtGameObjectDefinitions::~KtGameObjectDefinitions() {
  for (auto& pair : m_templates) destroyTemplate(pair.value);
  m_templates.clear();
}

void KtGameObjectDefinitions::destroyTemplate(KtGameObjectTemplate* tmpl) { ktPoolDelete(m_allocator, tmpl); }

KtErrorCode KtGameObjectDefinitions::registerComponentFactory(KtGameComponentFactory* factory, KtIAllocPool* owner) {
  factory->owner = owner;
  factory->next = m_factories;
  m_factories = factory;
  return 0;
}

KtErrorCode KtGameObjectDefinitions::unregisterComponentFactory(KtGameComponentFactory* factory) {
  for (KtGameComponentFactory** at = &m_factories; *at != nullptr; at = &(*at)->next) {
    if (*at != factory) continue;
    *at = factory->next;
    factory->next = nullptr;
    return 0;
  }
  return KtError::setLast(KtErr::kNotFound);
}

KtGameComponentFactory* KtGameObjectDefinitions::findComponentFactory(const char typeName[16]) const {
  for (KtGameComponentFactory* factory = m_factories; factory != nullptr; factory = factory->next)
    if (std::memcmp(factory->typeName, typeName, 16) == 0) return factory;
  return nullptr;
}

KtGameObjectTemplate* KtGameObjectDefinitions::findTemplate(const char* name) {
  KtGameObjectTemplate** found = m_templates.find(name);
  return found != nullptr ? *found : nullptr;
}

KtErrorCode KtGameObjectDefinitions::readTemplatesXml(KtIXmlReader& reader, KtVector<KtTemplateName>& addedNames) {
  KtXmlReaderNode root;
  if (KtErrorCode code = nextElement(reader, root)) return KT_FAIL(code, "templates: no root element");
  KT_FAIL_IF(!named(root, "templates"), KtErr::kIoError, "templates: root is <%s>", root.text);
  int32_t count = 0;
  KtXmlAttributeBinding<1> binding;
  binding.entries[0] = {KtXmlAttributeBindingEntry::kInt32, "count", &count, 0, 0};
  binding.count = 1;
  if (KtErrorCode code = binding.read(reader, nullptr)) return code;
  if (addedNames.maxCapacity() == 0)
    if (KtErrorCode code = addedNames.setCapacity(4, KtVector<KtTemplateName>::kUnbounded)) return code;
  for (int32_t i = 0; i < count; ++i) {
    KtGameObjectTemplate* tmpl = nullptr;
    if (KtErrorCode code = readTemplate(reader, tmpl)) return code;
    if (KtErrorCode code = addTemplate(tmpl, addedNames)) return code;
  }
  return reader.leaveNode();
}

KtErrorCode KtGameObjectDefinitions::addTemplate(KtGameObjectTemplate* tmpl, KtVector<KtTemplateName>& addedNames) {
  KtErrorCode code = m_templates.insert(tmpl->name, tmpl);
  if (code != 0) {
    KtLog::outputArgs("ENGINE", "templates: %s not added (code %d: %s)\n", tmpl->name, code, KtError::text(code));
    destroyTemplate(tmpl);
    return KtError::setLast(code);
  }
  KtTemplateName added;
  (void)KtString::copyBounded(added.text, tmpl->name, sizeof(added.text));
  if ((code = addedNames.append(added)) != 0) {
    (void)m_templates.erase(tmpl->name);
    destroyTemplate(tmpl);
  }
  return code;
}

KtErrorCode KtGameObjectDefinitions::readTemplate(KtIXmlReader& reader, KtGameObjectTemplate*& out) {
  KtXmlReaderNode node;
  if (KtErrorCode code = nextElement(reader, node)) return KtError::setLast(code);
  KT_FAIL_IF(!named(node, "template"), KtErr::kFailed, "templates: <%s> where a template belongs", node.text);
  const char* name = nullptr;
  KtXmlAttributeBinding<1> binding;
  binding.entries[0] = {KtXmlAttributeBindingEntry::kTextPointer, "name", &name, 0, 0};
  binding.count = 1;
  if (KtErrorCode code = binding.read(reader, nullptr)) return code;
  KT_FAIL_IF(name == nullptr, KtErr::kFailed, "templates: a template without a name");
  auto* tmpl = ktPoolNew<KtGameObjectTemplate>(m_allocator, m_allocator);
  KT_FAIL_IF(tmpl == nullptr, KtErr::kNoMemory, "templates: no room for %s", name);
  tmpl->pool = m_allocator;
  (void)KtString::copyBounded(tmpl->name, name, sizeof(tmpl->name));
  KtErrorCode code = 0;
  int32_t size = 0;
  KtXmlAttributeBinding<1> sizeBinding;
  sizeBinding.entries[0] = {KtXmlAttributeBindingEntry::kInt32, "size", &size, 0, 0};
  sizeBinding.count = 1;
  if ((code = nextElement(reader, node)) != 0) {
    KtLog::outputArgs("ENGINE", "templates: %s has no components\n", tmpl->name);
  } else if (!named(node, "components")) {
    code = KT_FAIL(KtErr::kFailed, "templates: %s: <%s> where <components> belongs", tmpl->name, node.text);
  } else if ((code = sizeBinding.read(reader, nullptr)) == 0 && size <= 0) {
    code = KT_FAIL(KtErr::kFailed, "templates: %s: components size %d", tmpl->name, size);
  }
  if (code == 0) {
    // The size is a hint: the table grows past it, so a lying size costs no more than the document.
    const uint32_t hint = size < 256 ? static_cast<uint32_t>(size) : 256u;
    code = tmpl->components.setCapacity(hint, 0xFFFF);
  }
  if (code == 0) code = readComponents(reader, *tmpl, -1, 0);
  if (code == 0) code = reader.leaveNode();
  if (code == 0 && nextElement(reader, node) == 0) {
    if (!named(node, "defaults")) {
      code = KT_FAIL(KtErr::kFailed, "templates: %s: <%s> where <defaults> belongs", tmpl->name, node.text);
    } else {
      auto* list = ktPoolNew<KtValueList>(m_allocator, m_allocator);
      if (list == nullptr) code = KT_FAIL(KtErr::kNoMemory, "templates: no room for the defaults of %s", tmpl->name);
      else tmpl->defaults = list;
      if (code == 0) code = KtValueContainer::readXml(*list, reader);
      if (code == 0) code = reader.leaveNode();
    }
  }
  if (code == 0) code = reader.leaveNode();
  if (code != 0) {
    destroyTemplate(tmpl);
    return KtError::setLast(code);
  }
  out = tmpl;
  return 0;
}

KtErrorCode KtGameObjectDefinitions::readComponents(KtIXmlReader& reader, KtGameObjectTemplate& tmpl, int16_t parent,
                                                    uint32_t depth) {
  KT_FAIL_IF(depth >= kMaxDepth, KtErr::kIoError, "templates: %s nests components too deep", tmpl.name);
  for (;;) {
    KtXmlReaderNode node;
    KtErrorCode code = nextElement(reader, node);
    if (code == KtErr::kNoItemLeft) return 0;
    if (code != 0) return KtError::setLast(code);
    KT_FAIL_IF(!named(node, "component"), KtErr::kIoError, "templates: %s: <%s> among components", tmpl.name,
               node.text);
    const char* name = nullptr;
    const char* type = nullptr;
    KtXmlAttributeBinding<2> binding;
    binding.entries[0] = {KtXmlAttributeBindingEntry::kTextPointer, "name", &name, 0, 0};
    binding.entries[1] = {KtXmlAttributeBindingEntry::kTextPointer, "type", &type, 0, 0};
    binding.count = 2;
    if ((code = binding.read(reader, nullptr)) != 0) return code;
    KT_FAIL_IF(name == nullptr || type == nullptr, KtErr::kNotFound, "templates: %s: a component without %s",
               tmpl.name, name == nullptr ? "a name" : "a type");
    char typeName[16] = {};
    (void)KtString::copyBounded(typeName, type, sizeof(typeName));
    KtComponentEntry entry = {};
    (void)KtString::copyBounded(entry.name, name, sizeof(entry.name));
    entry.factory = findComponentFactory(typeName);
    KT_FAIL_IF(entry.factory == nullptr, KtErr::kInvalid, "templates: %s: no component type %s", tmpl.name, typeName);
    entry.parentIndex = parent;
    KT_FAIL_IF(tmpl.components.count() >= 0x7FFF, KtErr::kNoMemory, "templates: %s has too many components", tmpl.name);
    if (parent >= 0) {
      KT_FAIL_IF(tmpl.components[static_cast<uint32_t>(parent)].childCount == 0xFFFF, KtErr::kNoMemory,
                 "templates: %s: too many children", tmpl.name);
      ++tmpl.components[static_cast<uint32_t>(parent)].childCount;
    }
    if ((code = tmpl.components.append(entry)) != 0) return code;
    const int16_t self = static_cast<int16_t>(tmpl.components.count() - 1);
    if ((code = readComponents(reader, tmpl, self, depth + 1)) != 0) return code;
    if ((code = reader.leaveNode()) != 0) return code;
  }
}

KtErrorCode KtGameObjectDefinitions::removeTemplates(const KtVector<KtTemplateName>& names) {
  for (const KtTemplateName& name : names) {
    auto* node = m_templates.findNode(name.text);
    if (node == nullptr) continue;
    KtGameObjectTemplate* tmpl = node->element().value;
    m_templates.erase(node);
    destroyTemplate(tmpl);
  }
  return 0;
}

KtErrorCode KtGameObjectDefinitions::createInstance(KtComponentInitContext& def, KtGameComponentHierarchy*& root) {
  root = nullptr;
  if (def.objectTemplate == nullptr) def.objectTemplate = findTemplate(def.templateName);
  KT_FAIL_IF(def.objectTemplate == nullptr, KtErr::kFailed, "%s: no template %s", def.name != nullptr ? def.name : "?",
             def.templateName);
  const KtGameObjectTemplate& tmpl = *def.objectTemplate;
  KT_FAIL_IF(tmpl.components.count() == 0, KtErr::kFailed, "template %s has no components", tmpl.name);
  KtGameComponent* built = nullptr;
  if (KtErrorCode code = buildSubtree(tmpl, 0, nullptr, 0, built)) {
    if (built != nullptr) (void)built->destroy(*this);  // what was built is freed; the build's code stands
    return KtError::setLast(code);
  }
  // Objects are handled through their root, which owns the tree.
  if (!KtObjectTypeInfo::isA(built->getType(), &KtGameComponentHierarchy::s_typeInfo)) {
    // undoing the build; the refusal below is what the caller gets
    (void)built->destroy(*this);
    return KT_FAIL(KtErr::kNotAllowed, "template %s: the root is no hierarchy", tmpl.name);
  }
  auto* hierarchy = static_cast<KtGameComponentHierarchy*>(built);
  KtComponentAssetResolver resolver(m_assetManager);
  if (KtErrorCode code = hierarchy->initialise(def, resolver)) {
    // undoing the build; the initialise code is what the caller gets
    (void)hierarchy->destroy(*this);
    return KtError::setLast(code);
  }
  root = hierarchy;
  return 0;
}

KtErrorCode KtGameObjectDefinitions::buildSubtree(const KtGameObjectTemplate& tmpl, uint32_t entry,
                                                  KtGameComponentHierarchy* parent, uint32_t slot,
                                                  KtGameComponent*& out) {
  const KtComponentEntry& info = tmpl.components[entry];
  KtGameComponent* component = info.factory->createComponent();
  KT_FAIL_IF(component == nullptr, KtErr::kNoMemory, "template %s: no room for %s", tmpl.name, info.name);
  std::memcpy(component->name.text, info.name, sizeof(info.name));
  if (parent != nullptr) {
    component->parent = parent;
    parent->children[slot] = component;
  } else {
    out = component;
  }
  if (info.childCount == 0) return 0;
  KT_FAIL_IF(!KtObjectTypeInfo::isA(component->getType(), &KtGameComponentHierarchy::s_typeInfo), KtErr::kNotAllowed,
             "template %s: %s has children but is no hierarchy", tmpl.name, info.name);
  auto* hierarchy = static_cast<KtGameComponentHierarchy*>(component);
  void* array = info.factory->owner->allocateAligned(info.childCount * sizeof(KtGameComponent*), alignof(void*));
  KT_FAIL_IF(array == nullptr, KtErr::kNoMemory, "template %s: no room for the children of %s", tmpl.name, info.name);
  std::memset(array, 0, info.childCount * sizeof(KtGameComponent*));
  hierarchy->children = static_cast<KtGameComponent**>(array);
  hierarchy->childCount = info.childCount;
  uint32_t child = entry + 1;
  for (uint32_t i = 0; i < info.childCount; ++i) {
    KT_FAIL_IF(child >= tmpl.components.count(), KtErr::kFailed, "template %s: entry %u is cut short", tmpl.name, entry);
    KtGameComponent* ignored = nullptr;
    if (KtErrorCode code = buildSubtree(tmpl, child, hierarchy, i, ignored)) return code;
    // the next child follows the whole subtree of this one
    uint32_t pending = tmpl.components[child].childCount;
    ++child;
    while (pending > 0 && child < tmpl.components.count()) {
      pending += tmpl.components[child].childCount;
      --pending;
      ++child;
    }
  }
  return 0;
}

KtErrorCode KtGameObjectDefinitions::destroyInstance(KtGameComponent* root) {
  if (root == nullptr) return 0;
  if (KtErrorCode code = root->destroy(*this)) return KtError::setLast(code);
  return 0;
}

uint32_t KtGameObjectDefinitions::getComponentFactoryCount() const {
  uint32_t n = 0;
  for (const KtGameComponentFactory* at = m_factories; at != nullptr; at = at->next) ++n;
  return n;
}
