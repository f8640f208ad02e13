// The "BundleControl" component: lets its object's script load and unload bundles by name
// ("component.BundleControl:loadBundle(name)"); what it asked for stays loaded until the
// script unloads it or the component is destroyed.
#pragma once

#include "base/containers/kt_vector.h"
#include "world/kt_game_component.h"

#include <cstdint>

class KtBundleRequestSet;
class KtBundleSet;
class KtScriptContext;
struct lua_State;

class KtBundleControlComponent : public KtGameComponent {
  KT_DECLARE_TYPE()

public:
  static constexpr const char* kClassName = "BundleControl";
  static constexpr const char* kScriptSet = "global";
  static constexpr uint32_t kMaxSets = 65535;

  KtBundleControlComponent(KtIAllocPool* pool, KtBundleSet* target, KtScriptContext* context)
      : m_pool(pool), m_target(target), m_context(context), m_sets(pool) {}
  ~KtBundleControlComponent() override;

  // Publishes itself into the object's script ("component.BundleControl") when there is one.
  [[nodiscard]] KtErrorCode initialise(KtComponentInitContext& ctx, KtComponentAssetResolver& assets) override;
  // Gives back every bundle it asked for.
  [[nodiscard]] KtErrorCode destroy(KtGameObjectDefinitions& defs) override;

  // Adds the bundle to the named request set (made on first use): 37 when the set holds it,
  // 12 when no set can be made, 28 when there are too many sets, the target's failure.
  [[nodiscard]] KtErrorCode request(const char* set, const char* bundle);
  // Removes the bundle from the named set: 2 without such a set or name.
  [[nodiscard]] KtErrorCode release(const char* set, const char* bundle);

  // The "BundleControl" class with "loadBundle" and "unloadBundle"; raises on memory errors.
  static void registerScriptMethods(lua_State* state);

private:
  struct Entry {
    char name[32];
    KtBundleRequestSet* set;
  };
  KtBundleRequestSet* find(const char* set) const;
  void clearSets();

  KtIAllocPool* m_pool;
  KtBundleSet* m_target;
  KtScriptContext* m_context;
  KtVector<Entry> m_sets;
};

// Makes bundle control components over the world's global bundle set.
class KtBundleControlComponentFactory : public KtGameComponentFactory {
public:
  KtBundleControlComponentFactory(KtBundleSet* target, KtScriptContext* context)
      : KtGameComponentFactory(KtBundleControlComponent::s_typeInfo), m_target(target), m_context(context) {}
  KtGameComponent* createComponent() override;

private:
  KtBundleSet* m_target;
  KtScriptContext* m_context;
};
