// Templates and instance definitions read from compiled value packages ("!pkg" images).
#include "world/kt_component_init_context.h"
#include "world/kt_game_component.h"
#include "world/kt_game_object_definitions.h"
#include "world/kt_game_object_instances.h"

#include "base/core/kt_log.h"
#include "base/core/memory/kt_pool_new.h"
#include "base/value/kt_value_bucket_container.h"
#include "kt_package_reading.h"

using ktworld::fillPackageStore;
using ktworld::readPackageText;

namespace {
// A package's root item list, or the list a dictionary names.
KtErrorCode openList(const KtValuePackage& package, uint32_t word, KtValuePackageSection& out) {
  return KtValuePackage::getItemListSection(package.openSection(word), out);
}

uint32_t listItem(const KtValuePackageSection& list, uint32_t index) {
  uint32_t word = 0;
  (void)KtValuePackage::getListHandle(list, index, word);  // callers stay below the count
  return word;
}

// Copies a fixed-size value of kind code; false when the handle names another kind.
bool readPackageValue(const KtValuePackage& package, uint32_t handle, uint32_t code, void* out, uint32_t size) {
  // A word with kPresent set stands for a nested container, as overrides must in
  // readPackageInstance, and not for a value in a bucket.
  if ((handle & KtValuePackage::kPresent) != 0) return false;
  // The top byte selects the bucket: handle 0x03000012 asks for the type of bucket 3.
  const KtValueType* kind = package.getBucketType(handle >> 24);
  // The type code is compared before copying, so out never receives the bytes of another kind;
  // size is the room at out.
  return kind != nullptr && kind->getTypeCode() == code && package.copyValue(handle, out, size) == 0;
}
} // namespace

// The root is a list with one item per template. The returned code speaks for the package as a
// whole: a template that cannot be read is logged and skipped, and the call can still return 0.
KtErrorCode KtGameObjectDefinitions::readTemplatesPackage(void* packageImage, uint32_t size,
                                                          KtVector<KtTemplateName>& addedNames) {
  KtValuePackage package;
  if (KtErrorCode code = package.bind(static_cast<uint8_t*>(packageImage), size))
    return KT_FAIL(code, "templates: not a readable value package");
  KtValuePackageSection root;
  KT_FAIL_IF(KtValuePackage::getItemListSection(package.root(), root) != 0, KtErr::kMissingObject,
             "templates: the package root is no item list");
  // One store serves all templates of the package, and its users count decides when it is freed.
  auto* shared = ktPoolNew<KtTemplateValueStore>(m_allocator, m_allocator);
  KT_FAIL_IF(shared == nullptr, KtErr::kNoMemory, "templates: no room for a package's values");
  // The columns have to exist before attachPackage, which matches the package's buckets against
  // them.
  KtErrorCode code = fillPackageStore(shared->store);
  if (code == 0 && shared->store.attachPackage(package) != 0)
    code = KT_FAIL(KtErr::kMissingObject, "templates: the package's values do not fit the template store");
  if (code != 0) {
    // No template has a hold on the store yet, so it can be deleted directly without looking at
    // users.
    ktPoolDelete(m_allocator, shared);
    return KtError::setLast(code);
  }
  shared->users = 1;  // the read's own hold, so a first failing template cannot free it
  // Sets up only a vector that has no capacity limit yet; one the caller has configured is left as
  // it is.
  if (addedNames.maxCapacity() == 0) code = addedNames.setCapacity(4, KtVector<KtTemplateName>::kUnbounded);
  // A failed setCapacity leads to a count of 0 and not to an early return, so the read's own hold
  // on the store is still released below.
  const uint32_t count = code == 0 ? KtValuePackage::getCount(root) : 0;
  for (uint32_t i = 0; i < count; ++i) {
    KtGameObjectTemplate* tmpl = nullptr;
    if (KtErrorCode skipped = readPackageTemplate(package, listItem(root, i), shared, tmpl)) {
      KtLog::outputArgs("ENGINE", "templates: package item %u skipped (code %d: %s)\n", i, skipped,
                        KtError::text(skipped));
      continue;
    }
    (void)addTemplate(tmpl, addedNames);  // a refused template is logged and destroyed; the others stay
  }
  // Three templates read and kept raise users from 1 to 4, and this leaves 3, so the store lives
  // on with them. If no template kept its hold, 1 drops to 0 and the store goes here.
  if (--shared->users == 0) ktPoolDelete(m_allocator, shared);
  return code;
}

// An item is a list of name, components and default values, in that order. out is set only on
// success; a failure after the template is allocated ends in destroyTemplate.
KtErrorCode KtGameObjectDefinitions::readPackageTemplate(const KtValuePackage& package, uint32_t item,
                                                         KtTemplateValueStore* store, KtGameObjectTemplate*& out) {
  KtValuePackageSection list;
  // The check on three items also makes the listItem calls for 0, 1 and 2 valid, since listItem
  // drops the lookup's code. Further items are ignored.
  KT_FAIL_IF(openList(package, item, list) != 0 || KtValuePackage::getCount(list) < 3, KtErr::kMissingObject,
             "templates: a template item is no list of three items");
  auto* tmpl = ktPoolNew<KtGameObjectTemplate>(m_allocator, m_allocator);
  KT_FAIL_IF(tmpl == nullptr, KtErr::kNoMemory, "templates: no room for a template");
  // Pool, store and the hold on the store are set before the first step that can fail, so
  // destroyTemplate gets a template whose hold is already counted.
  tmpl->pool = m_allocator;
  tmpl->valueStore = store;
  ++store->users;
  KtErrorCode code = 0;
  if (!readPackageText(package, listItem(list, 0), tmpl->name, sizeof(tmpl->name)))
    code = KT_FAIL(KtErr::kNoSuchEntry, "templates: a template name is no string");
  if (code == 0) code = readPackageComponents(package, listItem(list, 1), *tmpl);
  KtValueBucketContainer* defaults = nullptr;
  // The container is made on the shared store, so the store must outlive it; the template's hold
  // sees to that.
  if (code == 0) code = KtValueBucketContainer::create(m_allocator, &store->store, 0, 0, defaults);
  if (code == 0) {
    // Handed to the template before loading, so a failed load leaves no container without an
    // owner.
    tmpl->defaults = defaults;
    code = defaults->loadFromPackage(package.openSection(listItem(list, 2)));
  }
  if (code != 0) {
    destroyTemplate(tmpl);
    return KtError::setLast(code);
  }
  out = tmpl;
  return 0;
}

// Type and name pairs: the first pair is the root, every further pair one of its children.
KtErrorCode KtGameObjectDefinitions::readPackageComponents(const KtValuePackage& package, uint32_t item,
                                                           KtGameObjectTemplate& tmpl) {
  KtValuePackageSection list;
  KT_FAIL_IF(openList(package, item, list) != 0, KtErr::kMissingObject, "templates: %s: components are no item list",
             tmpl.name);
  const uint32_t count = KtValuePackage::getCount(list);
  // Six texts are three pairs and pass, while none or five are refused. The upper bound keeps
  // component indices within the int16_t of parentIndex. At least one pair is guaranteed from here
  // on, which the access to components[0] at the end relies on.
  KT_FAIL_IF(count < 2 || count % 2 != 0 || count / 2 > 0x7FFF, KtErr::kMissingObject,
             "templates: %s: %u component texts, not type and name pairs", tmpl.name, count);
  if (KtErrorCode code = tmpl.components.setCapacity(count / 2, 0xFFFF)) return code;
  for (uint32_t i = 0; i < count; i += 2) {
    // readPackageText cuts to 15 characters, so a longer type name is looked up in its cut form.
    char typeName[16] = {};
    KtComponentEntry entry = {};
    KT_FAIL_IF(!readPackageText(package, listItem(list, i), typeName, sizeof(typeName)) ||
                   !readPackageText(package, listItem(list, i + 1), entry.name, sizeof(entry.name)),
               KtErr::kNoSuchEntry, "templates: %s: component %u is not two strings", tmpl.name, i / 2);
    entry.factory = findComponentFactory(typeName);
    KT_FAIL_IF(entry.factory == nullptr, KtErr::kInvalid, "templates: %s: no component type %s", tmpl.name, typeName);
    // Gives a tree of one level: six texts yield the parents -1, 0 and 0, and the root's
    // childCount becomes 6 / 2 - 1 = 2.
    entry.parentIndex = static_cast<int16_t>(i == 0 ? -1 : 0);
    if (KtErrorCode code = tmpl.components.append(entry)) return code;
  }
  tmpl.components[0].childCount = static_cast<uint16_t>(count / 2 - 1);
  return 0;
}

// Adds to the definitions already held, and may be called for several packages in turn. In
// contrast to the templates, the first bad instance ends the read; those before it stay listed.
// autoSpawn is not read from the package but set to true.
KtErrorCode KtGameObjectInstances::readPackage(void* packageImage, uint32_t size) {
  autoSpawn = true;
  KtValuePackage package;
  if (KtErrorCode code = package.bind(static_cast<uint8_t*>(packageImage), size))
    return KT_FAIL(code, "instances: not a readable value package");
  KtValuePackageSection root, list;
  uint32_t word = 0;
  // The root here is a dictionary, not a list. The order of the tests matters, as each one uses
  // what the one before it filled in.
  KT_FAIL_IF(KtValuePackage::getIdSection(package.root(), root) != 0 ||
                 KtValuePackage::findHandleByName(root, KtShortName("instances"), word) != 0 ||
                 openList(package, word, list) != 0,
             KtErr::kMissingObject, "instances: the package holds no list \"instances\"");
  // The store is kept between calls, and a second package attaches to the same one until clear()
  // drops it.
  if (m_store == nullptr) {
    m_store = ktPoolNew<KtValueBucketStore>(m_allocator, m_allocator);
    KT_FAIL_IF(m_store == nullptr, KtErr::kNoMemory, "instances: no room for the value store");
    if (KtErrorCode code = fillPackageStore(*m_store)) return code;
  }
  // Has to precede the instances, whose override containers are created on m_store and load from
  // this package.
  KT_FAIL_IF(m_store->attachPackage(package) != 0, KtErr::kMissingObject,
             "instances: the package's values do not fit the value store");
  const uint32_t count = KtValuePackage::getCount(list);
  const uint32_t reserve = m_definitions.count() + (count < kReserveLimit ? count : kReserveLimit);
  if (m_definitions.capacity() < reserve)
    if (KtErrorCode code = m_definitions.setCapacity(reserve, KtVector<KtComponentInitContext*>::kUnbounded))
      return code;
  for (uint32_t i = 0; i < count; ++i)
    if (KtErrorCode code = readPackageInstance(package, listItem(list, i))) return code;
  return 0;
}

// All fields are checked before addDefinition, so a refused instance leaves nothing in the list.
// Only a failure to create or load the overrides leaves a definition behind, and clear() frees
// that one.
KtErrorCode KtGameObjectInstances::readPackageInstance(const KtValuePackage& package, uint32_t item) {
  KtValuePackageSection fields;
  KT_FAIL_IF(KtValuePackage::getIdSection(package.openSection(item), fields) != 0, KtErr::kMissingObject,
             "instances: an instance item is no container");
  uint32_t nameWord = 0, idWord = 0, templateWord = 0, overridesWord = 0;
  // Stricter than the XML form: uniqueid is required here, where readInstance accepts its absence.
  const bool complete = KtValuePackage::findHandleByName(fields, KtShortName("name"), nameWord) == 0 &&
                        KtValuePackage::findHandleByName(fields, KtShortName("uniqueid"), idWord) == 0 &&
                        KtValuePackage::findHandleByName(fields, KtShortName("template"), templateWord) == 0 &&
                        KtValuePackage::findHandleByName(fields, KtShortName("overrides"), overridesWord) == 0;
  KT_FAIL_IF(!complete, KtErr::kNotFound, "instances: an instance without name, uniqueid, template or overrides");
  char name[256] = {};  // a package string holds at most 255 characters
  char templateName[32] = {};
  KtWorldObjectId id;
  KT_FAIL_IF(!readPackageText(package, nameWord, name, sizeof(name)) ||
                 !readPackageText(package, templateWord, templateName, sizeof(templateName)),
             KtErr::kNoSuchEntry, "instances: a name or template is no string");
  KT_FAIL_IF(!readPackageValue(package, idWord, ktValueTypeCode("woid"), id.bytes, sizeof(id.bytes)),
             KtErr::kMissingObject, "instances: %s: uniqueid is no worldobjectid", name);
  // The reverse of the test in readPackageValue: overrides must be a nested container, not a
  // value.
  KT_FAIL_IF((overridesWord & KtValuePackage::kPresent) == 0, KtErr::kMissingObject,
             "instances: %s: overrides is no container", name);
  uint8_t flags = 0;
  static const char* const kFlags[3] = {"persist", "archive", "network"};
  // The position in kFlags is the bit number: archive and network on give 2 | 4 = 6.
  for (uint32_t bit = 0; bit < 3; ++bit) {
    uint32_t word = 0;
    uint8_t on = 0;
    if (KtValuePackage::findHandleByName(fields, KtShortName(kFlags[bit]), word) != 0) continue;  // optional
    // An absent flag counts as off, but one that is present with another type fails the instance.
    KT_FAIL_IF(!readPackageValue(package, word, ktValueTypeCode("bool"), &on, sizeof(on)), KtErr::kMissingObject,
               "instances: %s: %s is no bool", name, kFlags[bit]);
    if (on != 0) flags = static_cast<uint8_t>(flags | 1u << bit);
  }
  KtComponentInitContext* def = nullptr;
  if (KtErrorCode code = addDefinition(name, templateName, id, flags, def)) return code;
  KtValueBucketContainer* overrides = nullptr;
  if (KtErrorCode code = KtValueBucketContainer::create(m_allocator, m_store, 0, 0, overrides)) return code;
  // Attached before loading, so the definition holds the container even when the load fails.
  def->instanceOverrides = overrides;
  return overrides->loadFromPackage(package.openSection(overridesWord));
}
