// The flow module ("FlowSystem"): owns the application's flow state machine, ticks it every
// frame, and loads state_machine documents from "FLOW" assets and from files named by script
// ("__StateMachine:initialiseSystem(path)").
#pragma once

#include "base/module/kt_module.h"
#include "storage/asset/kt_dst_asset.h"
#include "storage/asset/kt_dst_asset_factory.h"

#include <cstdint>

class KtApplicationModule;
class KtDSTAssetTypeRegistry;
class KtFlowStateMachine;
class KtIAllocPool;
class KtScriptSystemModule;

// Stands for a document that was handed to the machine when the asset was made.
class KtFlowAsset : public KtDSTAsset {
  KT_DECLARE_TYPE()

public:
  KtFlowAsset() = default;
};

class KtFlowAssetFactory : public KtDSTAssetFactory {
public:
  KtFlowAssetFactory(KtIAllocPool* pool, KtFlowStateMachine* machine) : KtDSTAssetFactory(pool, pool), m_machine(machine) {}
  // Loads the info block's document over the running tree; null when it does not load (the
  // bundle's load fails then) or the asset finds no room.
  KtDSTAsset* createAsset(const KtDSTDataBuffer* data, const KtDSTDataBuffer* info, const KtAssetGuid* guid,
                          uint32_t* sectionSlot) override;
  void unplugAsset(KtDSTAsset*, const KtAssetGuid*) override {}
  // Frees the asset; the machine is not touched.
  void destroyAsset(KtDSTAsset* asset, const KtAssetGuid* guid) override;

private:
  KtFlowStateMachine* m_machine;
};

class KtFlowModule : public KtModule {
  KT_DECLARE_TYPE()

public:
  static constexpr const char* kClassName = "FlowSystem";
  // How long a script's file read may take before it answers 36.
  static constexpr uint32_t kFileWaitMs = 10000;

  KtFlowModule() = default;
  ~KtFlowModule() override;

  // 22 without "Application" or "ScriptSystem" of their classes.
  [[nodiscard]] KtErrorCode resolveModules(KtModuleSystem* system) override;
  // 14 without the pool "VYR_FLOW" of "UPDATE"; else the "FLOW" registration's code.
  [[nodiscard]] KtErrorCode initialise() override;
  // What initialise does once the pool and the asset registry (may be null) are known.
  [[nodiscard]] KtErrorCode initialiseWith(KtIAllocPool* pool, KtDSTAssetTypeRegistry* registry);
  // Ticks the machine with the frame's real delta.
  [[nodiscard]] KtErrorCode updateStep(const KtFrameTime& time) override;
  // The registry's code when "FLOW" cannot be unregistered (the machine stays then).
  [[nodiscard]] KtErrorCode shutdown() override;

  // Null when initialise found no room for it.
  KtFlowStateMachine* getStateMachine() const { return m_stateMachine; }
  // Reads the file through the storage system and loads it: 14 without storage, 36 when the
  // read does not finish in time, the read's or the load's code (each logged).
  [[nodiscard]] KtErrorCode loadFile(const char* path);

private:
  KtIAllocPool* m_pool = nullptr;
  KtModuleSystem* m_moduleSystem = nullptr;
  KtApplicationModule* m_application = nullptr;
  KtScriptSystemModule* m_scriptSystem = nullptr;
  KtFlowStateMachine* m_stateMachine = nullptr;
  KtFlowAssetFactory* m_assetFactory = nullptr;
  KtDSTAssetTypeRegistry* m_registry = nullptr;
};
