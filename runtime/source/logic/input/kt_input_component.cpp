// The input component, its factory and its script face.
#include "logic/input/kt_input_component.h"

#include "base/core/kt_string.h"
#include "base/core/memory/kt_pool_new.h"
#include "logic/input/kt_input_player.h"
#include "logic/input/kt_input_system_module.h"
#include "script/kt_script_binding.h"
#include "logic/script/kt_script_component.h"
#include "script/kt_script_context.h"

// Gives a game object access to a player's actions and offers itself to the object's script. The
// factory registers a component with the module before handing it out and unregisters it before it
// is destroyed. The action queries forward to m_player once isLive agrees, and otherwise answer 0
// or false.
KT_DEFINE_TYPE(KtInputComponent, "Input", &KtGameComponent::s_typeInfo);

KtErrorCode KtInputComponent::initialise(KtComponentInitContext& ctx, KtComponentAssetResolver& assets) {
  if (KtErrorCode code = KtGameComponent::initialise(ctx, assets)) return code;
  (void)KtString::copyBounded(m_instanceName, ctx.name != nullptr ? ctx.name : "", kNameCapacity);  // cut: see header
  m_id = ctx.id;
  auto* script = static_cast<KtScriptComponent*>(KtGameObjectInstance::findComponent(parent, &KtScriptComponent::s_typeInfo));
  // A missing script, context or script state is no error: the component works without its script
  // face.
  if (script != nullptr && script->getContext() != nullptr && script->getContext()->getState() != nullptr) {
    // The object is pushed first, since publishToScript is given nothing but the name.
    KtScriptBinding::pushObject(script->getContext()->getState(), kClassName, this);
    // a script made after this component has no environment yet: it goes without component.Input
    (void)script->publishToScript(kClassName);
  }
  return 0;
}

float KtInputComponent::getActionValue(KtInternedName action) const {
  // isLive is asked first here and in the three queries below, so m_player is not touched when it
  // refuses.
  return isLive(action) ? m_player->getActionValue(action) : 0.0f;
}
bool KtInputComponent::isActionDown(KtInternedName action) const { return isLive(action) && m_player->isActionDown(action); }
bool KtInputComponent::isActionPressed(KtInternedName action) const {
  return isLive(action) && m_player->isActionPressed(action);
}
bool KtInputComponent::isActionReleased(KtInternedName action) const {
  return isLive(action) && m_player->isActionReleased(action);
}

KtGameComponent* KtInputComponentFactory::createComponent() {
  auto* component = ktPoolNew<KtInputComponent>(owner);
  if (component == nullptr) return nullptr;
  if (m_module->registerComponent(component) != 0) {
    // an unlisted component could never be given a player
    ktPoolDelete(owner, component);
    return nullptr;
  }
  return component;
}

// Unregistering comes before the base class destroys the component, so the module does not keep a
// pointer to a deleted one. Null counts as success.
KtErrorCode KtInputComponentFactory::destroyComponent(KtGameComponent* component) {
  if (component == nullptr) return 0;
  (void)m_module->unregisterComponent(component);  // absent: nothing to take off
  return KtGameComponentFactory::destroyComponent(component);
}
