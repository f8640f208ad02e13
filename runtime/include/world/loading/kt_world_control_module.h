// The module "WorldControl": loads and unloads content and worlds. It owns the global and
// manual bundle sets, the asset-group directory and the world lifetime, and holds the
// application from exiting while bundles or a world are held.
#pragma once

#include "base/containers/kt_delegate.h"
#include "base/containers/kt_vector.h"
#include "base/debug/kt_debug_console.h"
#include "base/module/kt_module.h"
#include "world/loading/kt_bundle_loader_port.h"
#include "world/loading/kt_world_lifetime.h"

class KtApplicationModule;
class KtAssetGroupDirectory;
class KtBundleSet;
class KtEventModuleBase;
class KtGameObjectBuilderModule;
class KtInputModuleBase;
class KtRendererModule;
class KtStorageSystem;
class KtStreamingSystemModule;
class KtWorldObjectControlModule;
class KtWorldObjectModule;

class KtWorldControlModule : public KtModule, public KtWorldLifetimeHost {
  KT_DECLARE_TYPE()

public:
  static constexpr const char* kAssetGroupsFile = "system/asset_groups.xml";
  // The world started once every module is up (until the game's file groups start worlds).
  static constexpr const char* kStartupWorldKey = "WorldControl.startupWorld";

  // The pools of the update map it works in.
  struct Pools {
    KtIAllocPool* manualBundles = nullptr;
    KtIAllocPool* globalBundles = nullptr;
    KtIAllocPool* worldLifetime = nullptr;
    KtIAllocPool* objectBuilder = nullptr;
    KtIAllocPool* assetGroupDir = nullptr;
    KtIAllocPool* trackedOps = nullptr;
  };
  // The modules it works with; input and events may be null.
  struct Partners {
    KtWorldObjectModule* worldObjects = nullptr;
    KtGameObjectBuilderModule* builder = nullptr;
    KtInputModuleBase* input = nullptr;
    KtEventModuleBase* events = nullptr;
    KtStreamingSystemModule* streaming = nullptr;  // optional
    KtRendererModule* renderer = nullptr;          // optional: the current scene-settings GUID
  };

  KtWorldControlModule() = default;
  ~KtWorldControlModule() override;

  // "Application", "EventSystem", "GameObjectBuilder", "WorldObjects", "InputSystem" and
  // "WorldObjectControl" are required in this order (22); "StreamingSystem" and "RendererModule"
  // are optional.
  KtErrorCode resolveModules(KtModuleSystem* system) override;
  KtErrorCode initialise() override;
  KtErrorCode updateStep(const KtFrameTime& time) override;
  KtErrorCode shutdown() override;

  // Without the application: the sets over loader, the directory read from groups (may be null).
  [[nodiscard]] KtErrorCode initialiseWith(const Pools& pools, const Partners& partners, KtIBundleLoaderPort* loader,
                                           const char* groupsXml, uint32_t groupsSize);
  // One frame: the sets, the lifetime with the real frame time, the exit permission.
  void step(double realDelta);

  // Asks the application not to exit (once, until the next allowance).
  [[nodiscard]] KtErrorCode disallowExit();
  KtErrorCode loadAssetGroup(const char* name, KtAsyncRequestList* requests) override;
  KtErrorCode unloadAssetGroup(const char* name, KtAsyncRequestList* requests) override;
  bool isAssetGroupKnown(const char* name) const;
  // A failed "ExitAllowed" post is returned and nothing is loaded.
  [[nodiscard]] KtErrorCode loadGlobalBundle(const char* name);
  [[nodiscard]] KtErrorCode unloadGlobalBundle(const char* name);
  // Remembered, and passed to the streaming system when there is one.
  void setStreamingEnabled(bool enabled) override;

  // Asset-group operations a script waits for: callback (a script registry reference) runs at
  // the first update after the group's loads or unloads have ended, whether the group exists
  // or not. 12 when the operation cannot be kept.
  [[nodiscard]] KtErrorCode loadAssetGroupTracked(const char* name, int32_t callback);
  [[nodiscard]] KtErrorCode unloadAssetGroupTracked(const char* name, int32_t callback);
  // Runs a tracked operation's callback (the script system installs it; without one the
  // operations still end and go, and no callback runs).
  using TrackedCallbackRunner = KtDelegate<void(int32_t)>;
  void setTrackedCallbackRunner(const TrackedCallbackRunner& runner) { m_callbackRunner = runner; }
  uint32_t getTrackedCount() const { return m_trackedOps != nullptr ? m_trackedOps->count() : 0; }
  // The streaming system's set, listed by "lb" (null without a streaming system).
  void setStreamingBundles(KtBundleSet* set) { m_streamingBundles = set; }
  // The console commands once the console is up (their registration is tried again each frame).
  [[nodiscard]] KtErrorCode registerConsoleCommands();

  KtWorldLifetime* getWorldLifetime() const { return m_lifetime; }
  // The partners scripts spawn and destroy objects through (null until resolved).
  KtWorldObjectControlModule* getWorldObjectControl() const { return m_worldObjectControl; }
  KtWorldObjectModule* getWorldObjects() const { return m_partners.worldObjects; }
  KtIAllocPool* getObjectBuilderPool() const { return m_pools.objectBuilder; }
  KtBundleSet* getManualBundles() const { return m_manualBundles; }
  KtBundleSet* getGlobalBundles() const { return m_globalBundles; }
  KtAssetGroupDirectory* getAssetGroups() const { return m_assetGroups; }
  bool isStreamingEnabled() const { return m_streamingEnabled; }
  bool isExitDisallowed() const { return m_exitDisallowed; }
  // The scene settings asset groups are looked up with (0 until a renderer gives one).
  // The renderer's current scene-settings GUID, which scene groups are listed under; 0 without
  // a renderer module or while no scene settings is loaded.
  uint64_t getSceneGuid() const;

private:
  struct TrackedOp {
    KtAsyncRequestList* list;
    int32_t callback;
  };

  [[nodiscard]] KtErrorCode postExitAllowed(uint8_t allowed);
  [[nodiscard]] KtErrorCode track(const char* name, int32_t callback, bool load);
  void processTrackedOps();
  int commandLoadBundle(const KtConsoleArgs& args, const char* text);
  int commandUnloadBundle(const KtConsoleArgs& args, const char* text);
  int commandIsBundleLoaded(const KtConsoleArgs& args, const char* text);
  int commandListBundles(const KtConsoleArgs& args, const char* text);
  int commandSave(const KtConsoleArgs& args, const char* text);
  int commandLoad(const KtConsoleArgs& args, const char* text, int32_t token, KtDebugConsole* console);
  int commandStart(const KtConsoleArgs& args, const char* text, int32_t token, KtDebugConsole* console);
  int commandStop(const KtConsoleArgs& args, const char* text, int32_t token, KtDebugConsole* console);
  int commandLoadAssetGroup(const KtConsoleArgs& args, const char* text);
  int commandUnloadAssetGroup(const KtConsoleArgs& args, const char* text);
  int commandListAssetGroups(const KtConsoleArgs& args, const char* text);
  void onConsoleManualDone(KtErrorCode code);
  void onConsoleStreamingDone(KtErrorCode code);
  void onConsoleStopped(KtErrorCode code);
  void finishConsoleCommand();
  [[nodiscard]] KtErrorCode readAssetGroups();
  void startConfiguredWorld();
  void awaitStartupWorld(KtStorageSystem* storage);
  void onStartupManualDone(KtErrorCode code);

  Pools m_pools;
  Partners m_partners;
  KtApplicationModule* m_application = nullptr;
  KtWorldObjectControlModule* m_worldObjectControl = nullptr;
  KtDSTBundleLoaderPort m_loaderPort{nullptr};
  KtBundleSet* m_manualBundles = nullptr;
  KtBundleSet* m_globalBundles = nullptr;
  KtWorldLifetime* m_lifetime = nullptr;
  KtAssetGroupDirectory* m_assetGroups = nullptr;
  bool m_streamingEnabled = false;
  bool m_exitDisallowed = false;
  bool m_startupPending = false;
  bool m_consoleRegistered = false;
  KtConsoleCommandToken m_consoleToken;
  KtBundleSet* m_streamingBundles = nullptr;
  KtVector<TrackedOp>* m_trackedOps = nullptr;
  TrackedCallbackRunner m_callbackRunner;
};
