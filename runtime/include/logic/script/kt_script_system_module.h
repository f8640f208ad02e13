// The script system ("ScriptSystem"): the one script context "application" that every script
// shares, the "LUA~" asset type, the engine classes registered on the context, and the
// coroutine clock stepped every frame.
#pragma once

#include "base/containers/kt_vector.h"
#include "base/module/kt_script_host_module.h"
#include "base/sync/kt_mutex.h"

#include <cstdint>

class KtApplicationModule;
class KtDSTAssetTypeRegistry;
class KtGameObjectBuilderModule;
class KtGameObjectDefinitions;
class KtScriptComponent;
class KtScriptComponentFactory;
class KtIAllocPool;
class KtScriptAssetFactory;
class KtScriptContext;
class KtScriptContextList;

class KtScriptSystemModule : public KtScriptHostModule {
  KT_DECLARE_TYPE()

public:
  KtScriptSystemModule() = default;
  ~KtScriptSystemModule() override;

  // 22 without an "Application" module of that class, or with a "GameObjectBuilder" of
  // another class (without one no "Script" components can be made).
  [[nodiscard]] KtErrorCode resolveModules(KtModuleSystem* system) override;
  // 14 without the pool "VYR_SCRIPTING" of "UPDATE"; 12 when the context cannot be made.
  [[nodiscard]] KtErrorCode initialise() override;
  // What initialise does once the pool, the asset registry and the definitions that take the
  // "Script" factory (both may be null) are known.
  [[nodiscard]] KtErrorCode initialiseWith(KtIAllocPool* pool, KtDSTAssetTypeRegistry* registry,
                                           KtGameObjectDefinitions* definitions = nullptr);
  // Advances the script clock by the frame's real delta in rounded milliseconds, then updates
  // the active script components in the order they were activated.
  [[nodiscard]] KtErrorCode updateStep(const KtFrameTime& time) override;
  // The registry's code when "LUA~" cannot be unregistered (nothing is released then).
  [[nodiscard]] KtErrorCode shutdown() override;

  [[nodiscard]] KtErrorCode loadScript(const char* text, uint32_t length, const char* environment) override;
  [[nodiscard]] KtErrorCode unloadScript(const char* environment) override;

  // A script component's activation (1: appended, answers the new count; 12 when the list is
  // full) or deactivation (0: removed; 2 when it was not active).
  [[nodiscard]] KtErrorCode setComponentActive(KtScriptComponent* component, int32_t flag);
  uint32_t getActiveCount() const { return m_active != nullptr ? m_active->count() : 0; }

  // The shared context; null before initialise.
  KtScriptContext* getScriptContext() const { return m_context; }
  KtIAllocPool* getPool() const { return m_pool; }

private:
  KtApplicationModule* m_application = nullptr;
  KtIAllocPool* m_pool = nullptr;
  KtScriptContextList* m_contexts = nullptr;
  KtScriptContext* m_context = nullptr;
  KtScriptAssetFactory* m_assetFactory = nullptr;
  KtDSTAssetTypeRegistry* m_registry = nullptr;
  KtGameObjectBuilderModule* m_builder = nullptr;
  KtGameObjectDefinitions* m_definitions = nullptr;
  KtScriptComponentFactory* m_componentFactory = nullptr;
  KtVector<KtScriptComponent*>* m_active = nullptr;
  KtMutex m_mutex;
};
