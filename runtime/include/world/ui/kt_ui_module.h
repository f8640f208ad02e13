// The module "UIModule": hosts the UI framework in the module system. It owns the UI system and
// the text-style manager, registers the six UI asset types, loads and unloads UI asset groups
// for the game with completion callbacks, feeds the UI cameras from the viewports every frame
// and steps the UI system. "UIRendererFence" lets the UI system hand its frame over once a frame.
#pragma once

#include "base/containers/kt_delegate.h"
#include "base/containers/kt_vector.h"
#include "base/core/kt_string_ref.h"
#include "base/messaging/kt_object_handle.h"
#include "base/module/kt_module.h"
#include "ui/kt_ui_services.h"
#include "world/loading/kt_async_request_list.h"

class KtApplicationModule;
class KtConfigStore;
class KtDSTAssetFactory;
class KtDSTAssetTypeRegistry;
class KtInputModuleBase;
class KtLocaleModule;
class KtMemoryMapManager;
class KtMessage;
class KtRenderer;
class KtRendererModule;
class KtUIRenderer;
class KtUIRenderHook;
class KtViewportManagerModule;
class KtWorldControlModule;
class KtUINodeFactory;
class KtUIPropertyBridge;

// Heard with (result code, group name) once a group load ends.
using KtUIGroupCallback = KtDelegate<void(KtErrorCode, const char*)>;

struct KtUIGroupRequest {
  explicit KtUIGroupRequest(KtIAllocPool* pool) : requests(pool) {}
  KtAsyncRequestList requests;
  KtFixedString<32> name;
  KtUIGroupCallback done;
};

class KtDebugOSDModule;
class KtUIModule : public KtModule, public KtIUIServices {
  KT_DECLARE_TYPE()

public:
  static constexpr const char* kAllowFadingKey = "UI.allowFading";
  static constexpr uint32_t kMaxDebugText = 1023;

  struct Pools {
    KtIAllocPool* ui = nullptr;
    KtIAllocPool* string = nullptr;
    KtIAllocPool* renderList = nullptr;  // null: ui
    KtIAllocPool* renderer = nullptr;    // handed to the UI system
  };
  // What initialise takes from the application and the resolved modules; tests fill it by hand.
  struct Partners {
    KtModule* application = nullptr;
    KtModule* coreRenderer = nullptr;
    KtWorldControlModule* worldControl = nullptr;
    KtLocaleModule* locale = nullptr;
    KtViewportManagerModule* viewports = nullptr;
    KtPropertyStore* properties = nullptr;
    KtConfigStore* config = nullptr;
    KtDSTAssetTypeRegistry* registry = nullptr;  // null: no asset types registered
    KtDSTAssetManager* assets = nullptr;
    KtStorageSystem* storage = nullptr;
    KtRenderer* renderer = nullptr;  // null: the UI renderer's frames are drawn by no render side
  };

  KtUIModule() = default;
  ~KtUIModule() override;

  // "Application", then the optional "DebugOSD" and "InputSystem", then "Properties",
  // "WorldControl", "CoreRenderer", "LocaleModule" and "ViewportManager" (22 at the first missing).
  KtErrorCode resolveModules(KtModuleSystem* system) override;
  KtErrorCode initialise() override;
  KtErrorCode deactivate() override;
  KtErrorCode updateStep(const KtFrameTime& time) override;
  KtErrorCode synchronise() override;
  KtErrorCode shutdown() override;

  // The pools of the "UPDATE" map (12 without "VYR_UI" or "VYR_UI_STRING"); render lists fall
  // back to "VYR_UI".
  [[nodiscard]] static KtErrorCode findPools(KtMemoryMapManager& maps, Pools& out);
  [[nodiscard]] KtErrorCode initialiseWith(const Pools& pools, const Partners& partners);
  // One frame: group loads polled, UI cameras from the viewports, the UI system stepped.
  void step(double realDelta);

  // 12 without room; world control's refusal is returned and the callback never runs.
  [[nodiscard]] KtErrorCode loadAssetGroup(const char* name, const KtUIGroupCallback& done);
  // A loading or loaded group by name: forgotten and unloaded; 88 (reported) for a name it does not hold.
  KtErrorCode unloadAssetGroup(const char* name, KtAsyncRequestList* requests);
  // The UI system takes the factory (built in "VYR_UI" memory) or refuses it; see KtUISystem.
  [[nodiscard]] KtErrorCode registerComponentPool(KtUINodeFactory* factory);
  // T's pooled factory (kt_ui_component_type.h) with count objects reserved, built in "VYR_UI"
  // memory and registered under T::kTypeCode: 12 without that memory; on a refusal (37 for a
  // code already taken) the new pool is ended, its memory given back and the code answered.
  template <class T>
  [[nodiscard]] KtErrorCode registerComponentType(uint32_t count);
  KtUISystem* getRenderInterface() { return m_uiSystem; }
  // The UI's bridge to the renderer (null without room for its frames) and its render side
  // (null until a renderer exists).
  KtUIRenderer* getUIRenderer() const { return m_uiRenderer; }
  KtUIRenderHook* getRenderHook() const { return m_renderHook; }
  void renderDirect(void* graphicsContext) { (void)graphicsContext; }
  bool isReadyToRender() const { return true; }
  void startRendering();

  uint32_t getPendingGroupCount() const { return m_pending != nullptr ? m_pending->count() : 0; }
  uint32_t getLoadedGroupCount() const { return m_loaded != nullptr ? m_loaded->count() : 0; }
  uint32_t getFailedGroupCount() const { return m_failed != nullptr ? m_failed->count() : 0; }
  bool isGroupLoaded(const char* name) const;
  KtDSTAssetFactory* getFactory(uint32_t index) const { return index < kFactoryCount ? m_factories[index] : nullptr; }

  // Host services.
  KtIAllocPool* getUIPool() override { return m_pools.ui; }
  KtIAllocPool* getStringPool() override { return m_pools.string; }
  KtIAllocPool* getRenderListPool() override { return m_pools.renderList; }
  KtIAllocPool* getAuxiliaryPool() override { return m_pools.ui; }
  // The input module's system; null without an input module.
  KtInputSystem* getInputSystem() override;
  KtPropertyStore* getPropertyStore() override { return m_partners.properties; }
  KtIUIPropertyStore* getPropertyAccess() override;
  KtUISystem* getUISystem() override { return m_uiSystem; }
  KtUITextStyleManager* getTextStyleManager() override { return m_textStyles; }
  KtModuleSystem* getModuleSystem() override { return m_moduleSystem; }
  KtLanguageTableSet* getStringTable() override;
  const char* localise(const char* id) override;
  KtCaseFoldingTable* getCaseFolding() override;
  KtDSTAssetManager* getAssetManager() override { return m_partners.assets; }
  KtStorageSystem* getStorageSystem() override { return m_partners.storage; }
  // Prints only on a visible debug OSD; nothing without one.
  void debugPrint(float x, float y, const char* format, ...) override __attribute__((format(printf, 4, 5)));

private:
  enum FactoryIndex : uint32_t { kUIDF, kUIFD, kUILD, kUIFM, kUITS, kUIXA, kFactoryCount };
  using GroupList = KtVector<KtUIGroupRequest*>;

  [[nodiscard]] KtErrorCode registerFactories();
  void unregisterFactories();
  void destroyEntry(KtUIGroupRequest* entry);
  void pollGroups();
  void updateCameras();
  int32_t onExitNow(KtMessage* message);
  void destroyUISystem();
  // The UI renderer: the UI system's mesh sink and the fonts' render sink.
  void createUIRenderer();
  // Its render side, once a renderer exists: plug-in, frame participant, geometry resolver.
  void attachRenderHook();
  void destroyUIRenderer();

  KtApplicationModule* m_application = nullptr;
  KtDebugOSDModule* m_debugOsd = nullptr;
  KtInputModuleBase* m_inputModule = nullptr;
  KtModule* m_propertiesModule = nullptr;
  KtModuleSystem* m_moduleSystem = nullptr;
  Pools m_pools;
  Partners m_partners;
  KtUISystem* m_uiSystem = nullptr;
  KtUIPropertyBridge* m_propertyBridge = nullptr;
  KtUITextStyleManager* m_textStyles = nullptr;
  KtRendererModule* m_rendererModule = nullptr;
  KtUIRenderer* m_uiRenderer = nullptr;
  KtUIRenderHook* m_renderHook = nullptr;
  KtDSTAssetFactory* m_factories[kFactoryCount] = {};
  bool m_registered[kFactoryCount] = {};
  GroupList* m_pending = nullptr;
  GroupList* m_failed = nullptr;
  GroupList* m_loaded = nullptr;
  KtObjectHandle* m_worldMessages = nullptr;
  bool m_exitHandlerAdded = false;
};

class KtUIRendererFenceModule : public KtModule {
  KT_DECLARE_TYPE()

public:
  // "UIModule" (22 without it).
  KtErrorCode resolveModules(KtModuleSystem* system) override;
  // Every frame, whatever the module's time step.
  KtErrorCode update(const KtFrameTime& time) override;
  void setUIModule(KtUIModule* module) { m_uiModule = module; }

private:
  KtUIModule* m_uiModule = nullptr;
};
