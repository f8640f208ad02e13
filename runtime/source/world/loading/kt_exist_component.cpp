// Exist components and the link table that settles references between world objects.
#include "world/loading/kt_exist_component.h"

#include "base/core/kt_log.h"
#include "base/core/memory/kt_pool_new.h"
#include "base/value/kt_value.h"
#include "world/kt_tag_index.h"

#include <cstring>

// Connects world objects by id, whichever order they appear in. A link starts as a pending record
// in the table and resolves once both its owner and its target are registered, which happens in
// activate(). Resolving tells both exist components, and they pass the news to the linkable
// siblings under their root object. Deactivation reverses this and puts the links back to pending,
// so they resolve again when the object returns. The components also keep a list of tag indices,
// filled from the "tag" property or by name.
KT_DEFINE_TYPE(KtExistComponent, "Exist", &KtGameComponent::s_typeInfo);
KtObjectTypeInfo KtILinkable::s_typeInfo;
// The pointer is there for its initialiser, which registers the interface during static
// initialisation.
static KtObjectTypeInfo* const kt_typeReg_KtILinkable =
    KtObjectTypeInfo::registerInterface(&KtILinkable::s_typeInfo, "ILinkable", "KtILinkable");

namespace {

template <class T>
KtErrorCode grow(KtVector<T>& list) {
  // Makes sure at least one more item fits. It grows by half but by no less than 4: a full list of
  // 6 goes to 10, one of 20 goes to 30.
  if (list.count() < list.capacity()) return 0;
  const uint32_t grown = list.count() + (list.count() / 2 > 4 ? list.count() / 2 : 4);
  return list.setCapacity(grown, KtVector<T>::kUnbounded);
}
} // namespace

KtExistLinkTable::KtExistLinkTable(KtIAllocPool* pool)
    : m_pool(pool), m_registered(pool), m_byId(pool), m_pending(pool), m_resolved(pool) {}

// Only reports what is left over. Nobody is told of a removed link here, so components should have
// been deactivated and links removed before.
KtExistLinkTable::~KtExistLinkTable() {
  if (!m_resolved.isEmpty()) (void)KT_FAIL(KtErr::kInUse, "links: %u resolved links left", m_resolved.count());
  if (!m_pending.isEmpty()) (void)KT_FAIL(KtErr::kInUse, "links: %u pending links left", m_pending.count());
  if (!m_registered.isEmpty()) (void)KT_FAIL(KtErr::kInUse, "links: %u objects still registered", m_registered.count());
}

// Compares the raw bytes, which gives the index by id a consistent order without giving the ids
// any meaning.
int KtHashKey<KtWorldObjectId>::compare(const KtWorldObjectId& a, const KtWorldObjectId& b) {
  return std::memcmp(a.bytes, b.bytes, sizeof(a.bytes));
}

KtExistComponent* KtExistLinkTable::findRegistered(const KtWorldObjectId& id) const {
  KtExistComponent* const* found = m_byId.find(id);
  return found != nullptr ? *found : nullptr;
}

// A new link is always stored as pending first and then resolved by the common pass, so it makes
// no difference whether its objects are registered yet. The pass covers older pending links too,
// and a failure returned here may come from one of those.
KtErrorCode KtExistLinkTable::addLink(const KtWorldObjectId& owner, const KtWorldObjectId& target,
                                      const KtShortName& name) {
  // Room for the pending record and for its resolution first: a refusal changes nothing.
  KT_FAIL_IF(grow(m_pending) != 0 || grow(m_resolved) != 0, KtErr::kNoMemory, "links: no room for the link %.16s",
             name.text);
  const KtErrorCode appended = m_pending.append(Pending{owner, target, name});
  const KtErrorCode resolved = resolvePending();
  if (resolved != 0) return resolved;
  if (appended != 0) return KT_FAIL(KtErr::kNoMemory, "links: no room for the link %.16s", name.text);
  return 0;
}

KtErrorCode KtExistLinkTable::registerComponent(KtExistComponent* component) {
  KT_FAIL_IF(findRegistered(component->getId()) != nullptr, KtErr::kAlreadyExists,
             "links: two exist components with one world-object id");
  // Room in the list comes before the insert into the index, so that the final append cannot leave
  // the two out of step.
  if (KtErrorCode code = grow(m_registered)) return KT_FAIL(code, "links: no room to register an object");
  if (KtErrorCode code = m_byId.insert(component->getId(), component))
    return KT_FAIL(code, "links: no room to index an object");
  (void)m_registered.append(component);  // room made above
  // Links that waited for this object resolve now. An error from this pass does not undo the
  // registration.
  return resolvePending();
}

// Moves one pending link to resolved and tells the owner, then the target. With stop set, the
// record is still pending and nobody was told; without it, the link has moved even if a code is
// returned.
KtErrorCode KtExistLinkTable::resolveOne(uint32_t index, KtExistComponent* owner, KtExistComponent* target, bool& stop) {
  KtGameComponentHierarchy* targetInstance = target->getInstance();
  if (targetInstance == nullptr) {
    stop = true;
    return KT_FAIL(KtErr::kMissingObject, "links: the target of %.16s has no object", m_pending[index].name.text);
  }
  // The resolved record needs room before anyone is told.
  if (KtErrorCode code = grow(m_resolved)) {
    stop = true;
    return KT_FAIL(code, "links: no room to resolve %.16s", m_pending[index].name.text);
  }
  // Copied because the pending record is removed before the name is stored again.
  const KtShortName name = m_pending[index].name;
  const KtErrorCode ownerCode = owner->linkAdded(targetInstance, name);
  KtErrorCode targetCode = target->incomingLinkAdded(owner, name);
  if (targetCode == KtErr::kAlreadyExists) targetCode = 0;  // the same link twice still resolves
  m_pending.remove(index);
  (void)m_resolved.append(Resolved{owner, target, name});  // room made above
  return targetCode != 0 ? targetCode : ownerCode;
}

KtErrorCode KtExistLinkTable::resolvePending() {
  KtErrorCode result = 0;
  // The index advances only past links that cannot resolve yet, since a resolved one leaves the
  // list.
  for (uint32_t i = 0; i < m_pending.count();) {
    KtExistComponent* owner = findRegistered(m_pending[i].owner);
    KtExistComponent* target = owner != nullptr ? findRegistered(m_pending[i].target) : nullptr;
    if (owner == nullptr || target == nullptr) {
      ++i;
      continue;
    }
    bool stop = false;
    KtError::keepFailure(result, resolveOne(i, owner, target, stop));  // the record left the list: i is the next one
    // A stopped link is still at index i, so going on would try the same one forever.
    if (stop) return result;
  }
  return result;
}

// Takes the component out of all its resolved links before it leaves the registry. Unregistering
// does not run the resolving pass, so the returned links wait for the next addLink() or
// registerComponent().
KtErrorCode KtExistLinkTable::unregisterComponent(KtExistComponent* component) {
  KtErrorCode result = 0;
  for (uint32_t i = 0; i < m_resolved.count();) {
    const Resolved link = m_resolved[i];
    if (link.owner != component && link.target != component) {
      ++i;
      continue;
    }
    // Only links going out from the component are announced here. For links coming in,
    // deactivate() tells the sources from its own m_incoming list.
    if (link.owner == component) {
      KtGameComponentHierarchy* targetInstance = link.target->getInstance();
      if (targetInstance != nullptr) KtError::keepFailure(result, link.owner->linkRemoved(targetInstance, link.name));
      else KtError::keepFailure(result, KT_FAIL(KtErr::kNotFound, "links: the target of %.16s has no object", link.name.text));
      KtError::keepFailure(result, link.target->incomingLinkRemoved(link.owner, link.name));
    }
    // Back to pending, so that the link resolves again when the object returns.
    m_resolved.remove(i);
    // The pending record goes back to ids, because the component pointers may no longer be valid
    // by the time the link resolves again.
    if (grow(m_pending) == 0) (void)m_pending.append(Pending{link.owner->getId(), link.target->getId(), link.name});
    else KtError::keepFailure(result, KT_FAIL(KtErr::kNoMemory, "links: %.16s lost: no room to keep it pending", link.name.text));
  }
  for (uint32_t i = 0; i < m_registered.count(); ++i) {
    if (m_registered[i] == component) {
      m_registered.remove(i);
      (void)m_byId.erase(component->getId());
      return result;
    }
  }
  return KT_FAIL(KtErr::kNotFound, "links: an object that was not registered left");
}

// Removes each link that matches in owner, target and name, pending or resolved. Finding none is
// not an error. Pending links go without notice, since nobody was told of them.
KtErrorCode KtExistLinkTable::removeLink(const KtWorldObjectId& owner, const KtWorldObjectId& target,
                                         const KtShortName& name) {
  // Going backwards keeps a removal from shifting records that are still to be checked.
  for (uint32_t i = m_pending.count(); i > 0; --i) {
    const Pending& link = m_pending[i - 1];
    if (link.owner == owner && link.target == target && link.name == name) m_pending.remove(i - 1);
  }
  KtErrorCode result = 0;
  for (uint32_t i = 0; i < m_resolved.count();) {
    const Resolved link = m_resolved[i];
    if (!(link.owner->getId() == owner && link.target->getId() == target && link.name == name)) {
      ++i;
      continue;
    }
    KtGameComponentHierarchy* targetInstance = link.target->getInstance();
    if (targetInstance != nullptr) KtError::keepFailure(result, link.owner->linkRemoved(targetInstance, link.name));
    else KtError::keepFailure(result, KT_FAIL(KtErr::kMissingObject, "links: the target of %.16s has no object", link.name.text));
    KtError::keepFailure(result, link.target->incomingLinkRemoved(link.owner, link.name));
    m_resolved.remove(i);
  }
  return result;
}

KtExistComponent::KtExistComponent(KtExistLinkTable* table, KtTagIndex* names, KtIAllocPool* pool)
    : m_table(table), m_names(names), m_incoming(pool), m_tags(pool) {}

// Callers cast the void pointer straight back to KtILinkable, so it has to be converted to that
// base here; its address can differ from that of the component.
void* KtExistComponent::getInterface(const KtObjectTypeInfo* interfaceType) {
  return interfaceType == &KtILinkable::s_typeInfo ? static_cast<KtILinkable*>(this) : nullptr;
}

// Climbs to the topmost hierarchy, so a component nested two levels down still reports the root
// object. Without a parent the result is null.
KtGameComponentHierarchy* KtExistComponent::getInstance() const {
  KtGameComponentHierarchy* at = parent;
  while (at != nullptr && at->parent != nullptr) at = at->parent;
  return at;
}

KtErrorCode KtExistComponent::initialise(KtComponentInitContext& ctx, KtComponentAssetResolver& assets) {
  if (KtErrorCode code = KtGameComponent::initialise(ctx, assets)) return code;
  m_id = ctx.id;
  const KtValue* tag = ctx.sources.findProperty(KtShortName("tag"));
  if (tag == nullptr) return 0;
  KtShortName name;
  // Copies a fixed number of bytes, so the property's value must hold at least a full short name.
  std::memcpy(name.text, tag->getConstData(), sizeof(name.text));
  if (name == KtShortName()) return 0;  // an all-zero tag names nothing
  return addTag(name);
}

KtErrorCode KtExistComponent::activate() { return m_table != nullptr ? m_table->registerComponent(this) : 0; }

KtErrorCode KtExistComponent::deactivate() {
  KtGameComponentHierarchy* instance = getInstance();
  // Unregistering comes before the check for an object, so the table drops its pointer to this
  // component even when that check fails.
  KtErrorCode result = m_table != nullptr ? m_table->unregisterComponent(this) : 0;
  KT_FAIL_IF(instance == nullptr, KtErr::kMissingObject, "links: an exist component without an object");
  KtErrorCode last = 0;
  for (const Incoming& link : m_incoming) {
    // The sources learn that their target is going, and then the siblings here learn that the
    // incoming link has ended.
    KtError::keepFailure(last, link.source->linkRemoved(instance, link.name));
    const Incoming copy = link;
    KtError::keepFailure(last, forward([&](KtILinkable* other) { return other->incomingLinkRemoved(copy.source, copy.name); }));
  }
  m_incoming.clear();
  return last != 0 ? last : result;
}

// Calls op on each linkable direct child of the root object, going on after failures. Children
// deeper down are not visited.
template <class Op>
KtErrorCode KtExistComponent::forward(Op op) {
  KtGameComponentHierarchy* instance = getInstance();
  KT_FAIL_IF(instance == nullptr, KtErr::kMissingObject, "links: an exist component without an object");
  KtErrorCode result = 0;
  for (uint32_t i = 0; i < instance->childCount; ++i) {
    KtGameComponent* child = instance->children[i];
    // The link callbacks themselves end in forward(), so calling this component again would
    // recurse without end.
    if (child == this) continue;
    if (auto* linkable = static_cast<KtILinkable*>(child->getInterface(&KtILinkable::s_typeInfo)))
      KtError::keepFailure(result, op(linkable));
  }
  return result;
}

KtErrorCode KtExistComponent::linkAdded(KtGameComponentHierarchy* target, const KtShortName& name) {
  return forward([&](KtILinkable* other) { return other->linkAdded(target, name); });
}

KtErrorCode KtExistComponent::linkRemoved(KtGameComponentHierarchy* target, const KtShortName& name) {
  return forward([&](KtILinkable* other) { return other->linkRemoved(target, name); });
}

// The same source and name are recorded once. A repeat returns kAlreadyExists before the siblings
// hear of it, and the table's resolveOne() counts that as success.
KtErrorCode KtExistComponent::incomingLinkAdded(KtILinkable* source, const KtShortName& name) {
  for (const Incoming& link : m_incoming)
    if (link.source == source && link.name == name) return KtError::setLast(KtErr::kAlreadyExists);
  // Without room the link still resolves; only this object's record of it is missing.
  if (grow(m_incoming) == 0) (void)m_incoming.append(Incoming{source, name});
  return forward([&](KtILinkable* other) { return other->incomingLinkAdded(source, name); });
}

// The siblings are told once for each record removed. If no record matches, they hear nothing and
// kNotFound is returned.
KtErrorCode KtExistComponent::incomingLinkRemoved(KtILinkable* source, const KtShortName& name) {
  bool found = false;
  KtErrorCode result = 0;
  for (uint32_t i = m_incoming.count(); i > 0; --i) {
    if (m_incoming[i - 1].source != source || !(m_incoming[i - 1].name == name)) continue;
    m_incoming.remove(i - 1);
    found = true;
    KtError::keepFailure(result, forward([&](KtILinkable* other) { return other->incomingLinkRemoved(source, name); }));
  }
  if (!found) return KtError::setLast(KtErr::kNotFound);
  return result;
}

KtErrorCode KtExistComponent::addExistLink(const KtWorldObjectId& target, const KtShortName& name) {
  KT_FAIL_IF(m_table == nullptr, KtErr::kMissingObject, "links: no link table");
  return m_table->addLink(m_id, target, name);
}

KtErrorCode KtExistComponent::removeExistLink(const KtWorldObjectId& target, const KtShortName& name) {
  KT_FAIL_IF(m_table == nullptr, KtErr::kMissingObject, "links: no link table");
  return m_table->removeLink(m_id, target, name);
}

// 0xFFFFFFFF stands for no index, which is also the answer when there is no tag index. addTag()
// refuses it, so it never gets into m_tags.
uint32_t KtExistComponent::internTag(const KtShortName& name) const {
  return m_names != nullptr ? m_names->getIndex(name) : 0xFFFFFFFFu;
}

KtErrorCode KtExistComponent::addTag(const KtShortName& name) {
  const uint32_t tag = internTag(name);
  KT_FAIL_IF(tag == 0xFFFFFFFFu, KtErr::kNoRoom, "links: no room to name the tag %.16s", name.text);
  // Adding a tag twice succeeds and stores it once.
  if (hasTag(tag)) return 0;
  if (KtErrorCode code = grow(m_tags)) return KT_FAIL(code, "links: no room for the tag %.16s", name.text);
  (void)m_tags.append(tag);  // room made above
  return 0;
}

// addTag() keeps tags unique, so at most one item matches. An absent tag is not an error.
KtErrorCode KtExistComponent::removeTag(const KtShortName& name) {
  const uint32_t tag = internTag(name);
  for (uint32_t i = 0; i < m_tags.count(); ++i)
    if (m_tags[i] == tag) m_tags.remove(i);
  return 0;
}

bool KtExistComponent::hasTag(uint32_t tag) const {
  for (uint32_t value : m_tags)
    if (value == tag) return true;
  return false;
}

KtGameComponent* KtExistComponentFactory::createComponent() {
  // A missing tag index is allowed, unlike the other two, but then a component with a non-zero tag
  // fails to initialise.
  if (table == nullptr || owner == nullptr) return nullptr;
  // The same pool provides the component and the memory for its lists, so it must outlive the
  // component.
  return ktPoolNew<KtExistComponent>(owner, table, names, owner);
}
