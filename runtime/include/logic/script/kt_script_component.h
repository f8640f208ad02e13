// The "Script" component: a world object's behaviour in Lua. Its chunk ("scriptAsset") runs in
// an environment named after the object instance, which holds the table "component" (the
// object's components as scripts see them) and the functions "initialise", "destroy" and
// "update"; its table "store" is saved and restored with the object.
#pragma once

#include "base/containers/kt_delegate.h"
#include "world/kt_game_component.h"

#include <cstdint>

class KtScriptAsset;
struct KtBitStream;
class KtScriptContext;
class KtScriptComponent;
struct lua_State;

// Told when a component is activated (1) or deactivated (0); the script system keeps the list
// of components it updates this way.
using KtScriptActivationCallback = KtDelegate<KtErrorCode(KtScriptComponent*, int32_t)>;

class KtScriptComponent : public KtGameComponent {
  KT_DECLARE_TYPE()

public:
  static constexpr const char* kClassName = "Script";
  static constexpr uint32_t kEnvironmentCapacity = 128;
  // The end of a saved "store": the bytes "!EOL".
  static constexpr uint32_t kEndMarker = 0x4C4F4521u;

  KtScriptComponent(KtScriptContext* context, const KtScriptActivationCallback& activation)
      : m_context(context), m_activation(activation) {}

  // 87 without "scriptAsset" (an empty environment is made all the same), 2 when the asset is
  // missing or not a script, 14 when the environment cannot be made.
  [[nodiscard]] KtErrorCode initialise(KtComponentInitContext& ctx, KtComponentAssetResolver& assets) override;
  // Removes the environment (14 when it cannot be) and releases the asset.
  [[nodiscard]] KtErrorCode destroy(KtGameObjectDefinitions& defs) override;
  // Calls the script's "initialise" / "destroy" with the component (errors are logged).
  [[nodiscard]] KtErrorCode activate() override;
  [[nodiscard]] KtErrorCode deactivate() override;
  // Saves "store": strings, numbers and booleans (other values report 88 and are skipped).
  [[nodiscard]] KtErrorCode store(KtArchiveWriter& out) override;
  // Reads a saved "store" back (5 for a malformed one).
  [[nodiscard]] KtErrorCode restore(KtArchiveReader& in) override;

  // The network state: "store" as saved bytes (at most kNetStoreBytes) behind a flag bit, the
  // flag 0 for an empty store. Writing answers 5 when the stream has no room.
  static constexpr uint32_t kNetStoreBytes = 1024;
  [[nodiscard]] KtErrorCode writeNetState(KtBitStream& stream);
  // Reads what writeNetState wrote: a 0 flag restores an empty store (0); 5 for a stream
  // that ends early or a byte count over kNetStoreBytes (nothing restored then).
  [[nodiscard]] KtErrorCode readNetState(KtBitStream& stream);

  // Calls the script's "update" with dt; a script without one is fine.
  void update(double dt);
  // Stores the value on top of the stack as component[key] in the environment (popped).
  [[nodiscard]] KtErrorCode publishToScript(const char* key);
  const char* getEnvironmentName() const { return m_environment; }
  KtScriptContext* getContext() const { return m_context; }
  KtScriptAsset* getAsset() const { return m_asset; }

  // The "Script" class with "getInstanceName"; raises on memory errors (run protected).
  static void registerScriptMethods(lua_State* state);

private:
  [[nodiscard]] KtErrorCode callScript(const char* function);

  KtScriptContext* m_context;
  KtScriptActivationCallback m_activation;
  char m_environment[kEnvironmentCapacity] = {};
  KtScriptAsset* m_asset = nullptr;
};

// Makes script components over the shared context.
class KtScriptComponentFactory : public KtGameComponentFactory {
public:
  KtScriptComponentFactory(KtScriptContext* context, const KtScriptActivationCallback& activation)
      : KtGameComponentFactory(KtScriptComponent::s_typeInfo), m_context(context), m_activation(activation) {}
  KtGameComponent* createComponent() override;

private:
  KtScriptContext* m_context;
  KtScriptActivationCallback m_activation;
};
