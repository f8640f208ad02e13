// The component base, the hierarchy's forwarding rules and the factory base.
#include "world/kt_game_component.h"

#include "base/core/kt_log.h"
#include "base/core/memory/kt_ialloc_pool.h"
#include "world/kt_component_init_context.h"
#include "world/kt_game_object_definitions.h"
#include "world/kt_property_store.h"

#include <cstring>

KT_DEFINE_TYPE(KtGameComponent, "GameComp", &KtOtiNullClass);
KT_DEFINE_TYPE(KtGameComponentHierarchy, "GameCompHier", &KtGameComponent::s_typeInfo);

void* KtGameComponent::getInterface(const KtObjectTypeInfo*) { return nullptr; }

KtErrorCode KtGameComponent::initialise(KtComponentInitContext& ctx, KtComponentAssetResolver&) {
  ctx.resolveSources(name);
  return 0;
}

KtErrorCode KtGameComponent::destroy(KtGameObjectDefinitions& defs) {
  KtGameComponentFactory* factory = defs.findComponentFactory(getType()->shortName);
  if (factory == nullptr)
    return KT_FAIL(KtErr::kNoSuchEntry, "component %s: no factory for %s", name.text, getType()->shortName);
  return factory->destroyComponent(this);
}

KtErrorCode KtGameComponent::store(KtArchiveWriter&) { return 0; }
KtErrorCode KtGameComponent::restore(KtArchiveReader&) { return 0; }
KtErrorCode KtGameComponent::publishProperties(KtPropertyStore&, KtPropertyPath&, uint32_t) { return 0; }

KtErrorCode KtGameComponentHierarchy::initialise(KtComponentInitContext& ctx, KtComponentAssetResolver& assets) {
  for (uint32_t i = 0; i < childCount; ++i)
    if (KtErrorCode code = children[i]->initialise(ctx, assets)) return KtError::setLast(code);
  ctx.resolveSources(name);
  return 0;
}

KtErrorCode KtGameComponentHierarchy::destroy(KtGameObjectDefinitions& defs) {
  for (uint32_t i = childCount; i > 0; --i) {
    if (children[i - 1] == nullptr) continue;  // a tree whose build stopped part way
    if (KtErrorCode code = children[i - 1]->destroy(defs)) return KtError::setLast(code);
    children[i - 1] = nullptr;
  }
  return KtGameComponent::destroy(defs);
}

KtErrorCode KtGameComponentHierarchy::activate() {
  for (uint32_t i = 0; i < childCount; ++i)
    if (KtErrorCode code = children[i]->activate()) return KtError::setLast(code);
  return 0;
}

KtErrorCode KtGameComponentHierarchy::deactivate() {
  for (uint32_t i = 0; i < childCount; ++i)
    if (KtErrorCode code = children[i]->deactivate()) return KtError::setLast(code);
  return 0;
}

KtErrorCode KtGameComponentHierarchy::store(KtArchiveWriter& out) {
  for (uint32_t i = 0; i < childCount; ++i)
    if (KtErrorCode code = children[i]->store(out)) return KtError::setLast(code);
  return 0;
}

KtErrorCode KtGameComponentHierarchy::restore(KtArchiveReader& in) {
  for (uint32_t i = 0; i < childCount; ++i)
    if (KtErrorCode code = children[i]->restore(in)) return KtError::setLast(code);
  return 0;
}

KtErrorCode KtGameComponentHierarchy::publishProperties(KtPropertyStore& store, KtPropertyPath& path, uint32_t flags) {
  for (uint32_t i = 0; i < childCount; ++i) {
    KtPropertyPath childPath;
    store.makePath(childPath, path, children[i]->getType()->shortName);
    (void)children[i]->publishProperties(store, childPath, flags);  // one child's failure hides no sibling
  }
  KtPropertyPath own;
  store.makePath(own, path, getType()->shortName);
  path = own;
  return 0;
}

KtGameComponentFactory::KtGameComponentFactory(const KtObjectTypeInfo& type) {
  std::memcpy(typeName, type.shortName, sizeof(typeName));
}

KtErrorCode KtGameComponentFactory::destroyComponent(KtGameComponent* component) {
  if (component == nullptr) return 0;
  if (KtObjectTypeInfo::isA(component->getType(), &KtGameComponentHierarchy::s_typeInfo)) {
    auto* hierarchy = static_cast<KtGameComponentHierarchy*>(component);
    // tear-down: the memory goes back and nothing is left to report to
    if (hierarchy->children != nullptr) (void)owner->deallocate(hierarchy->children);
    hierarchy->children = nullptr;
  }
  ktPoolDelete(owner, component);
  return 0;
}

KtGameComponent* KtGameObjectInstance::findComponent(KtGameComponentHierarchy* root, const KtObjectTypeInfo* type) {
  if (root == nullptr) return nullptr;
  for (uint32_t i = 0; i < root->childCount; ++i)
    if (root->children[i] != nullptr && KtObjectTypeInfo::isA(root->children[i]->getType(), type))
      return root->children[i];
  return nullptr;
}
