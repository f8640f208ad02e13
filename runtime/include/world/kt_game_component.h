// The component base of game objects, the hierarchy that owns child components, and the
// per-class factories that make and free them.
#pragma once

#include "base/core/kt_error.h"
#include "base/core/kt_object_type_info.h"
#include "base/value/kt_short_name.h"

#include <cstdint>

class KtArchiveReader;
class KtArchiveWriter;
class KtComponentAssetResolver;
class KtGameComponentHierarchy;
class KtGameObjectDefinitions;
class KtIAllocPool;
class KtPropertyStore;
struct KtComponentInitContext;
struct KtPropertyPath;
struct KtWorldObjectId;

class KtGameComponent {
  KT_DECLARE_ROOT_TYPE()

public:
  KtGameComponent() = default;
  virtual ~KtGameComponent() = default;
  KtGameComponent(const KtGameComponent&) = delete;
  KtGameComponent& operator=(const KtGameComponent&) = delete;

  // The interface sub-object asked for, or null.
  virtual void* getInterface(const KtObjectTypeInfo* interfaceType);
  // Resolves the context's sources for this component's name; derived classes call it first.
  [[nodiscard]] virtual KtErrorCode initialise(KtComponentInitContext& ctx, KtComponentAssetResolver& assets);
  // Frees this component through the factory of its type (3 when none is registered).
  [[nodiscard]] virtual KtErrorCode destroy(KtGameObjectDefinitions& defs);
  [[nodiscard]] virtual KtErrorCode activate() { return 0; }
  [[nodiscard]] virtual KtErrorCode deactivate() { return 0; }
  [[nodiscard]] virtual KtErrorCode store(KtArchiveWriter& out);
  [[nodiscard]] virtual KtErrorCode restore(KtArchiveReader& in);
  [[nodiscard]] virtual KtErrorCode publishProperties(KtPropertyStore& store, KtPropertyPath& path, uint32_t flags);

  KtGameComponentHierarchy* parent = nullptr;
  KtShortName name;
};

// A component that owns a fixed array of children; every operation reaches them in array order
// (destroy from the last to the first) and stops at the first failure.
class KtGameComponentHierarchy : public KtGameComponent {
  KT_DECLARE_TYPE()

public:
  KtErrorCode initialise(KtComponentInitContext& ctx, KtComponentAssetResolver& assets) override;
  KtErrorCode destroy(KtGameObjectDefinitions& defs) override;
  KtErrorCode activate() override;
  KtErrorCode deactivate() override;
  KtErrorCode store(KtArchiveWriter& out) override;
  KtErrorCode restore(KtArchiveReader& in) override;
  // Children under path.<child type>; then path becomes path.<own type>.
  KtErrorCode publishProperties(KtPropertyStore& store, KtPropertyPath& path, uint32_t flags) override;

  const KtWorldObjectId* ownerId = nullptr;
  KtGameComponent** children = nullptr;
  uint32_t childCount = 0;

protected:
  KtGameComponentHierarchy() = default;
};

// One per component class, on the definitions' list; makes components from its owner pool.
class KtGameComponentFactory {
public:
  explicit KtGameComponentFactory(const KtObjectTypeInfo& type);
  virtual ~KtGameComponentFactory() = default;
  KtGameComponentFactory(const KtGameComponentFactory&) = delete;
  KtGameComponentFactory& operator=(const KtGameComponentFactory&) = delete;

  // Null when the owner pool is exhausted.
  virtual KtGameComponent* createComponent() = 0;
  // Runs the destructor and frees the component (and a hierarchy's children array).
  [[nodiscard]] virtual KtErrorCode destroyComponent(KtGameComponent* component);

  KtIAllocPool* owner = nullptr;
  char typeName[16] = {};
  KtGameComponentFactory* next = nullptr;
};

// The usual factory: constructs Component in the owner pool.
template <class Component>
class KtGameComponentFactoryOf : public KtGameComponentFactory {
public:
  KtGameComponentFactoryOf() : KtGameComponentFactory(Component::s_typeInfo) {}
  KtGameComponent* createComponent() override;
};

namespace KtGameObjectInstance {
// The first direct child of root whose type is type or derives from it; null when none.
KtGameComponent* findComponent(KtGameComponentHierarchy* root, const KtObjectTypeInfo* type);
} // namespace KtGameObjectInstance

#include "base/core/memory/kt_pool_new.h"

template <class Component>
KtGameComponent* KtGameComponentFactoryOf<Component>::createComponent() {
  return ktPoolNew<Component>(owner);
}
