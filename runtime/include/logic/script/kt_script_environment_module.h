// The script environment module ("ScriptEnvModule"): publishes the world to scripts, the global
// "engine" (loadBundle, unloadBundle, isBundleLoaded) and the world control table "__world",
// and runs the Lua callbacks of world control's tracked asset-group operations.
#pragma once

#include "base/module/kt_module.h"

#include <cstdint>

class KtApplicationModule;
class KtBundleControlComponentFactory;
class KtGameObjectDefinitions;
class KtScriptSystemModule;
class KtWorldControlModule;

class KtScriptEnvironmentModule : public KtModule {
  KT_DECLARE_TYPE()

public:
  static constexpr const char* kClassName = "ScriptEnvModule";
  // The metatable of "__world", named after the world control module's short type name.
  static constexpr const char* kWorldClassName = "StreamingSystem";

  KtScriptEnvironmentModule() = default;
  ~KtScriptEnvironmentModule() override;

  // "Application", "ScriptSystem" and "WorldControl", each of its class; 22 otherwise.
  [[nodiscard]] KtErrorCode resolveModules(KtModuleSystem* system) override;
  // Builds "engine" and "__world" on the script system's context and installs the callback
  // runner; 14 without a context, 12 when memory runs out.
  [[nodiscard]] KtErrorCode initialise() override;
  // What initialise does with the partners given (world control may be null: no "__world");
  // definitions (may be null) take the "BundleControl" factory over world control's manual set.
  [[nodiscard]] KtErrorCode initialiseWith(KtApplicationModule* application, KtScriptSystemModule* scripts,
                                           KtWorldControlModule* world, KtGameObjectDefinitions* definitions = nullptr);
  [[nodiscard]] KtErrorCode shutdown() override;

  KtApplicationModule* getApplication() const { return m_application; }
  KtWorldControlModule* getWorldControl() const { return m_worldControl; }
  // Calls the function a script left under this registry reference, then drops the reference.
  void runTrackedCallback(int32_t reference);

private:
  KtModuleSystem* m_moduleSystem = nullptr;
  KtApplicationModule* m_application = nullptr;
  KtScriptSystemModule* m_scriptSystem = nullptr;
  KtWorldControlModule* m_worldControl = nullptr;
  KtGameObjectDefinitions* m_definitions = nullptr;
  KtBundleControlComponentFactory* m_bundleFactory = nullptr;
};
