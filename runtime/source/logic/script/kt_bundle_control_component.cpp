// The bundle control component and its script methods.
#include "logic/script/kt_bundle_control_component.h"

#include "base/core/kt_log.h"
#include "base/core/kt_string.h"
#include "base/core/memory/kt_pool_new.h"
#include "script/kt_script_binding.h"
#include "logic/script/kt_script_component.h"
#include "script/kt_script_context.h"
#include "world/loading/kt_bundle_set.h"

extern "C" {
#include <lauxlib.h>
}

// Lets scripts on a game object load and unload bundles by name, grouping the requests into named
// sets. The functions bound for Lua check their arguments and pass on to request and release,
// which look the set up first; calls from scripts use the one set kScriptSet. A set is made on its
// first request and stays until clearSets, which both destroy and the destructor run. initialise
// publishes the object into the environment of the script component on the same parent.
KT_DEFINE_TYPE(KtBundleControlComponent, "BundleControl", &KtGameComponent::s_typeInfo);

namespace {
// Reads the object from argument 1 and the name from argument 2. A wrong name argument raises a
// Lua error and does not return, so callers need no null check. The text belongs to Lua and is
// good only while the argument stays on the stack.
KtBundleControlComponent* checkControl(lua_State* state, const char** name) {
  auto* component = static_cast<KtBundleControlComponent*>(
      KtScriptBinding::checkObject(state, 1, KtBundleControlComponent::kClassName));
  *name = luaL_checkstring(state, 2);
  return component;
}

int componentLoadBundle(lua_State* state) {
  const char* name = nullptr;
  KtBundleControlComponent* component = checkControl(state, &name);
  (void)component->request(KtBundleControlComponent::kScriptSet, name);  // reported there
  return 0;
}

int componentUnloadBundle(lua_State* state) {
  const char* name = nullptr;
  KtBundleControlComponent* component = checkControl(state, &name);
  (void)component->release(KtBundleControlComponent::kScriptSet, name);  // reported there
  return 0;
}

// Runs under protectedCall, so a Lua error while pushing the object becomes a code in initialise.
// Its one result stays on the stack for publishToScript to store.
int publish(lua_State* state) {
  auto* component = static_cast<KtBundleControlComponent*>(lua_touserdata(state, 1));
  KtScriptBinding::pushObject(state, KtBundleControlComponent::kClassName, component);
  return 1;
}
} // namespace

KtGameComponent* KtBundleControlComponentFactory::createComponent() {
  return ktPoolNew<KtBundleControlComponent>(owner, owner, m_target, m_context);
}

void KtBundleControlComponent::registerScriptMethods(lua_State* state) {
  KtScriptBinding::open(state, kClassName);
  lua_pushstring(state, "loadBundle");
  lua_pushcfunction(state, &componentLoadBundle);
  lua_rawset(state, -3);
  lua_pushstring(state, "unloadBundle");
  lua_pushcfunction(state, &componentUnloadBundle);
  lua_rawset(state, -3);
  lua_pop(state, 1);
}

KtBundleControlComponent::~KtBundleControlComponent() { clearSets(); }

// May run twice, from destroy and then from the destructor: the second pass finds no entries. Each
// set is cleared before it is deleted.
void KtBundleControlComponent::clearSets() {
  for (Entry& entry : m_sets) {
    entry.set->clear();
    ktPoolDelete(m_pool, entry.set);
  }
  m_sets.clear();
  (void)m_sets.setCapacity(0, 0);
}

KtErrorCode KtBundleControlComponent::initialise(KtComponentInitContext& ctx, KtComponentAssetResolver& assets) {
  if (KtErrorCode code = KtGameComponent::initialise(ctx, assets)) return code;
  auto* script = static_cast<KtScriptComponent*>(KtGameObjectInstance::findComponent(parent, &KtScriptComponent::s_typeInfo));
  // Not an error: request and release can still be called from C++.
  if (script == nullptr || m_context == nullptr) return 0;  // no script can reach it
  lua_State* state = m_context->getState();
  lua_pushcfunction(state, &publish);
  lua_pushlightuserdata(state, this);
  if (m_context->protectedCall(1, 1) != 0) return KtError::setLast(KtErr::kNoMemory);
  return script->publishToScript(kClassName);
}

KtErrorCode KtBundleControlComponent::destroy(KtGameObjectDefinitions& defs) {
  clearSets();
  return KtGameComponent::destroy(defs);  // frees this component: nothing may follow
}

KtBundleRequestSet* KtBundleControlComponent::find(const char* set) const {
  for (const Entry& entry : m_sets)
    if (KtString::compare(entry.name, set) == 0) return entry.set;
  return nullptr;
}

// The limit applies to new sets only; a known set takes more bundles even when kMaxSets is
// reached.
KtErrorCode KtBundleControlComponent::request(const char* set, const char* bundle) {
  KtBundleRequestSet* requests = find(set);
  if (requests == nullptr) {
    KT_FAIL_IF(m_sets.count() >= kMaxSets, KtErr::kNoRoom, "BundleControl: too many request sets");
    requests = ktPoolNew<KtBundleRequestSet>(m_pool, m_pool, m_target);
    KT_FAIL_IF(requests == nullptr, KtErr::kNoMemory, "BundleControl: no room for the set %s", set);
    Entry entry{};
    KtString::copyBounded(entry.name, set, sizeof(entry.name));
    entry.set = requests;
    // Holds on the first request and again after clearSets, which sets the capacity back to 0.
    if (m_sets.capacity() == 0) (void)m_sets.setCapacity(0, kMaxSets);
    if (KtErrorCode code = m_sets.append(entry)) {
      // No entry owns the new set yet, so clearSets would never reach it.
      ktPoolDelete(m_pool, requests);
      return KT_FAIL(code, "BundleControl: no room for the set %s", set);
    }
  }
  // If the bundle is refused, a set made just above stays in m_sets and serves the next request.
  if (KtErrorCode code = requests->add(bundle)) return KT_FAIL(code, "BundleControl: %s not loaded through %s", bundle, set);
  return 0;
}

// Never makes a set. One whose last bundle is removed keeps its entry until clearSets.
KtErrorCode KtBundleControlComponent::release(const char* set, const char* bundle) {
  KtBundleRequestSet* requests = find(set);
  KT_FAIL_IF(requests == nullptr, KtErr::kNotFound, "BundleControl: nothing was loaded through %s", set);
  if (KtErrorCode code = requests->remove(bundle)) return KT_FAIL(code, "BundleControl: %s not unloaded", bundle);
  return 0;
}
