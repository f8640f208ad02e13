// The asset-group directory: reading the groups document and handing groups to bundle sets.
#include "world/loading/kt_asset_group_directory.h"

#include "base/core/kt_log.h"
#include "base/core/kt_string.h"
#include "base/core/memory/kt_pool_new.h"
#include "base/xml/kt_i_xml_reader.h"
#include "world/loading/kt_bundle_set.h"

#include <cstring>

namespace {
// The attribute's value; 83 (the reader's code for a missing attribute) when it is absent.
KtErrorCode requireAttribute(KtIXmlReader& reader, const char* element, const char* name, const char*& out) {
  KtXmlAttribute attribute;
  KtErrorCode code = reader.findAttribute(attribute, name);
  // An attribute that is present but has no value is treated like a missing one, so callers never
  // receive a null pointer with a success code.
  if (code == 0 && attribute.value == nullptr) code = KtErr::kNoItemLeft;
  if (code != 0) return KT_FAIL(code, "asset groups: <%s> without \"%s\"", element, name);
  out = attribute.value;
  return 0;
}
} // namespace

// Both bundle sets are used but not owned. Either may be null; that is reported only when a group
// needs the missing one.
KtAssetGroupDirectory::KtAssetGroupDirectory(KtIAllocPool* pool, KtBundleSet* sceneSet, KtBundleSet* globalSet)
    : m_pool(pool), m_sceneSet(sceneSet), m_globalSet(globalSet), m_groups(pool) {}

KtAssetGroupDirectory::~KtAssetGroupDirectory() {
  for (auto& pair : m_groups) {
    ktPoolFree(m_pool, pair.value->name);
    ktPoolDelete(m_pool, pair.value);
  }
  m_groups.clear();
}

// Finds the group or creates an empty one, so elements that repeat a name add to the same group.
// The group owns a copy of the name, and that copy is also the map's key, since the caller's text
// comes from the reader.
KtErrorCode KtAssetGroupDirectory::findGroup(const char* name, Group*& out) {
  if (Group** found = m_groups.find(name)) {
    out = *found;
    return 0;
  }
  const uint32_t length = static_cast<uint32_t>(KtString::length(name));
  auto* group = ktPoolNew<Group>(m_pool, m_pool);
  char* copy = group != nullptr ? static_cast<char*>(m_pool->allocateAligned(length + 1, 1)) : nullptr;
  KtErrorCode code = copy == nullptr ? KtErr::kNoMemory : 0;
  if (code == 0) {
    std::memcpy(copy, name, length + 1);
    group->name = copy;
    code = m_groups.insert(copy, group);
  }
  if (code != 0) {
    if (copy != nullptr) ktPoolFree(m_pool, copy);
    ktPoolDelete(m_pool, group);
    return KT_FAIL(code, "asset groups: no room for the group %.64s", name);
  }
  out = group;
  return 0;
}

KtErrorCode KtAssetGroupDirectory::addEntry(KtVector<Bundle>& list, uint64_t guid, const char* bundle) {
  // The limit covers both lists of all groups together, not a single group.
  KT_FAIL_IF(m_entries >= kMaxEntries, KtErr::kNoRoom, "asset groups: more than %u entries", kMaxEntries);
  Bundle entry{guid, {}};
  KtString::copyBounded(entry.name, bundle, kBundleNameCapacity);  // longer names are cut to 95
  if (KtErrorCode code = list.append(entry)) return KT_FAIL(code, "asset groups: no room for %.64s", bundle);
  // Counted only once the entry is stored; list relies on this number being enough room for either
  // kind.
  ++m_entries;
  return 0;
}

KtErrorCode KtAssetGroupDirectory::readXml(KtIXmlReader& reader) {
  if (KtErrorCode code = reader.begin()) return KT_FAIL(code, "asset groups: the document cannot be read");
  KtXmlReaderNode node;
  // The first element is the root. It is entered whatever its name is, and the loop below then
  // walks its children.
  if (KtErrorCode code = reader.findNodeOfType(node, KtXmlReaderNode::kElement))
    return KT_FAIL(code, "asset groups: no root element");
  KtErrorCode code = 0;
  while ((code = reader.findNodeOfType(node, KtXmlReaderNode::kElement)) == 0) {
    if (KtString::compare(node.text, "group") == 0)
      if (KtErrorCode failed = readGroup(reader)) return failed;
    // Closes the element in every case, which is also how elements other than groups are passed
    // over.
    if (KtErrorCode failed = reader.leaveNode()) return KT_FAIL(failed, "asset groups: a broken element");
  }
  // Running out of items is the normal end of the loop; any other code is a failure. Groups read
  // before a failure remain in the directory.
  if (code != KtErr::kNoItemLeft) return KT_FAIL(code, "asset groups: a broken document");
  if ((code = reader.end()) != 0) return KT_FAIL(code, "asset groups: the document does not end cleanly");
  return 0;
}

KtErrorCode KtAssetGroupDirectory::readGroup(KtIXmlReader& reader) {
  const char* groupName = nullptr;
  if (KtErrorCode code = requireAttribute(reader, "group", "name", groupName)) return code;
  Group* group = nullptr;
  if (KtErrorCode code = findGroup(groupName, group)) return code;
  KtXmlReaderNode node;
  KtErrorCode code = 0;
  while ((code = reader.findNodeOfType(node, KtXmlReaderNode::kElement)) == 0) {
    if (KtString::compare(node.text, "scenesettings") == 0) {
      // Bundles inside scene settings go to the scene list under their GUID, while those directly
      // below the group go to the global list with 0 as a GUID that is not consulted.
      if (KtErrorCode failed = readSceneSettings(reader, *group)) return failed;
    } else if (KtString::compare(node.text, "bundle") == 0) {
      const char* bundle = nullptr;
      if (KtErrorCode failed = requireAttribute(reader, "bundle", "name", bundle)) return failed;
      if (KtErrorCode failed = addEntry(group->global, 0, bundle)) return failed;
    }
    if (KtErrorCode failed = reader.leaveNode()) return KT_FAIL(failed, "asset groups: a broken element in %.64s", group->name);
  }
  return code == KtErr::kNoItemLeft ? 0 : KT_FAIL(code, "asset groups: a broken group %.64s", group->name);
}

// Each child element is taken as a bundle whatever its tag, and must have a name.
KtErrorCode KtAssetGroupDirectory::readSceneSettings(KtIXmlReader& reader, Group& group) {
  const char* guidText = nullptr;
  if (KtErrorCode code = requireAttribute(reader, "scenesettings", "guid", guidText)) return code;
  // Wraps the text in an attribute again to use its number parser, which lets requireAttribute
  // deal with absence and this step with a malformed number.
  KtXmlAttribute attribute{"guid", guidText};
  uint64_t guid = 0;
  if (KtErrorCode code = attribute.getUInt64(guid))
    return KT_FAIL(code, "asset groups: bad scene-settings GUID \"%.32s\" in %.64s", guidText, group.name);
  KtXmlReaderNode node;
  KtErrorCode code = 0;
  while ((code = reader.findNodeOfType(node, KtXmlReaderNode::kElement)) == 0) {
    const char* bundle = nullptr;
    if (KtErrorCode failed = requireAttribute(reader, node.text, "name", bundle)) return failed;
    if (KtErrorCode failed = addEntry(group.scene, guid, bundle)) return failed;
    (void)reader.leaveNode();  // a failure to close a bundle element is not the document's fault
  }
  return code == KtErr::kNoItemLeft ? 0 : KT_FAIL(code, "asset groups: broken scene settings in %.64s", group.name);
}

// Chooses the names and the set for one group. Global bundles win: if the group has any, its scene
// bundles are ignored. With global a and scene b under GUID 7, asking for 7 gives a and the global
// set. Without a, 7 gives b and the scene set, and 9 gives kNotFound. The names point into the
// directory's own entries, so they hold only while those stay in place.
KtErrorCode KtAssetGroupDirectory::collect(const char* name, uint64_t sceneGuid, KtVector<const char*>& names,
                                           KtBundleSet*& target, KtErrorCode& skipped) const {
  Group** found = m_groups.find(name);
  const Group* group = found != nullptr ? *found : nullptr;
  const bool global = group != nullptr && !group->global.isEmpty();
  bool scene = false;
  if (group != nullptr && !global)
    for (const Bundle& bundle : group->scene) scene = scene || bundle.guid == sceneGuid;
  if (!global && !scene) return KT_FAIL(KtErr::kNotFound, "asset groups: no group %.64s", name);
  target = global ? m_globalSet : m_sceneSet;
  for (const Bundle& bundle : global ? group->global : group->scene) {
    if (!global && bundle.guid != sceneGuid) continue;
    // a name without room is skipped; the others still go
    if (KtErrorCode code = names.append(bundle.name)) skipped = code;
  }
  return 0;
}

// A failing bundle does not stop the others; the last failure is what comes back. With a request
// list the whole group goes out as one batch, otherwise bundles are loaded one after another.
KtErrorCode KtAssetGroupDirectory::loadGroup(const char* name, uint64_t sceneGuid, KtAsyncRequestList* requests) {
  KtVector<const char*> names(m_pool);
  (void)names.setCapacity(0, KtVector<const char*>::kUnbounded);  // takes no memory
  KtBundleSet* target = nullptr;
  KtErrorCode result = 0;
  if (KtErrorCode code = collect(name, sceneGuid, names, target, result)) return code;
  KT_FAIL_IF(target == nullptr, KtErr::kMissingObject, "asset groups: no bundle set for %.64s", name);
  if (requests != nullptr) {
    if (KtErrorCode code = target->loadBatch(names.begin(), names.count(), requests)) result = code;
  } else {
    for (const char* bundle : names)
      if (KtErrorCode code = target->load(bundle)) result = code;
  }
  return result;
}

// Selects through the same collect step as loadGroup, so the same name and GUID reach the same
// bundles and set as long as the entries have not changed.
KtErrorCode KtAssetGroupDirectory::unloadGroup(const char* name, uint64_t sceneGuid, KtAsyncRequestList* requests) {
  KtVector<const char*> names(m_pool);
  (void)names.setCapacity(0, KtVector<const char*>::kUnbounded);  // takes no memory
  KtBundleSet* target = nullptr;
  KtErrorCode result = 0;
  if (KtErrorCode code = collect(name, sceneGuid, names, target, result)) return code;
  KT_FAIL_IF(target == nullptr, KtErr::kMissingObject, "asset groups: no bundle set for %.64s", name);
  if (requests != nullptr) {
    if (KtErrorCode code = target->unloadBatch(names.begin(), names.count(), requests)) result = code;
  } else {
    for (const char* bundle : names)
      if (KtErrorCode code = target->unload(bundle)) result = code;
  }
  return result;
}

// Follows the same rule as collect: with a global bundle present the GUID does not matter,
// otherwise at least one scene entry must carry it.
bool KtAssetGroupDirectory::hasGroup(const char* name, uint64_t sceneGuid) const {
  Group** found = m_groups.find(name);
  if (found == nullptr) return false;
  if (!(*found)->global.isEmpty()) return true;
  for (const Bundle& bundle : (*found)->scene)
    if (bundle.guid == sceneGuid) return true;
  return false;
}

// Lists a group's name once per entry, not once per group. If A has two global bundles and B one
// scene bundle, the global list is A, A and the scene list is B; room for 3 is reserved either
// way. The pointers are the groups' own names and stay owned by the directory.
KtErrorCode KtAssetGroupDirectory::list(KtVector<const char*>& out, bool scene) const {
  out.clear();
  // Asks for at least the current capacity, so a vector that is already larger is not shrunk.
  if (KtErrorCode code = out.setCapacity(m_entries > out.capacity() ? m_entries : out.capacity(), out.maxCapacity()))
    return KT_FAIL(code, "asset groups: no room to list %u entries", m_entries);
  for (auto& pair : m_groups) {
    const uint32_t n = scene ? pair.value->scene.count() : pair.value->global.count();
    for (uint32_t i = 0; i < n; ++i) (void)out.append(pair.value->name);  // reserved for every entry
  }
  return 0;
}

KtErrorCode KtAssetGroupDirectory::listGlobalGroups(KtVector<const char*>& out) const { return list(out, false); }

KtErrorCode KtAssetGroupDirectory::listSceneGroups(KtVector<const char*>& out) const { return list(out, true); }
