// The UI framework's central object: the node and element factory registries with the engine's
// own types, the UI events, the UI cameras and the lifecycle flag; the screen and element
// packages, loaded a node at a time within the per-frame budget, with the screens and stages
// they make; the animation databases; and the render pass over the loaded element trees.
#pragma once

#include "base/containers/kt_delegate.h"
#include "base/containers/kt_vector.h"
#include "base/core/kt_error.h"
#include "base/math/kt_quaternion.h"
#include "base/math/kt_vector4.h"
#include "ui/kt_component_pool.h"
#include "ui/kt_ui_camera.h"
#include "ui/kt_ui_camera_director.h"
#include "ui/kt_ui_animation_player.h"
#include "ui/kt_ui_element_override.h"
#include "ui/kt_ui_event_map.h"
#include "ui/kt_ui_factory_registry.h"
#include "ui/kt_ui_geometry_cache.h"
#include "ui/kt_ui_node.h"

#include <cstdint>
#include <mutex>

class KtUIElementPackageLoader;
struct KtUICameraContext;
class KtUINodeBase;
class KtUIScreenPackageLoader;

class KtIAllocPool;
class KtDebugConsole;
class KtIUIGeometrySink;
class KtInputActionSource;
class KtIUIServices;
class KtModule;
class KtUIAnimSequenceList;
class KtUIDataRegistry;
class KtUIMarshalRegistry;
class KtUISignalRouter;
class KtValuePackage;

// An element package as the UI system sees it: the asset that holds the image, told when its
// load is over (with or without a root).
class KtUIElementPackage {
public:
  virtual ~KtUIElementPackage() = default;
  // The load is over: root is set when it succeeded.
  virtual void onElementPackageLoaded() = 0;

  KtUIElementBase* root = nullptr;
  uint32_t loadWord = 0;  // written by the load's start
  bool prepared = false;  // its tree's assets are resolved
};

class KtUISystem {
public:
  using LoadedCallback = KtDelegate<void(KtErrorCode)>;
  using ScreenListener = KtDelegate<void(KtUINodeBase*)>;
  using EventHandler = KtUIEventMap::Handler;
  // A node type of the engine: its code, the capacity of its pool and, once its class has
  // landed, how its factory is made (null until then: the row is skipped).
  struct EngineType {
    uint32_t code;
    uint32_t capacity;
    KtUINodeFactory* (*make)(KtIUIServices* provider, uint32_t code, uint32_t capacity);
  };
  struct EngineElementType {
    uint32_t id;
    uint32_t capacity;
    bool unregisteredAtShutdown;  // the others stay until the registry's clear
    KtUIElementFactory* (*make)(KtIUIServices* provider, uint32_t id, uint32_t capacity);
  };
  static const EngineType kEngineNodeTypes[27];
  static const EngineElementType kEngineElementTypes[12];
  static constexpr const char* kBudgetKey = "UI.assetProcessingTimeBudget";
  static constexpr float kDefaultBudget = 15.0f;
  // Lifecycle codes the application sends.
  static constexpr int32_t kBecameActive = 0;
  static constexpr int32_t kWillResignActive = 1;

  // The framework's fade switch: when false, fade elements skip their fades.
  static bool allowFading;

  KtUISystem(KtIUIServices* services, KtIAllocPool* uiPool, KtIAllocPool* rendererPool);
  ~KtUISystem();
  KtUISystem(const KtUISystem&) = delete;
  KtUISystem& operator=(const KtUISystem&) = delete;

  // Keeps the modules, publishes the application for the display queries, makes the signal
  // router and the registries and registers the engine's types, reads the budget and listens to
  // the application's lifecycle. The first failure is answered (12 when memory runs out); what
  // was built stays for shutdown.
  [[nodiscard]] KtErrorCode initialise(KtModule* coreRenderer, KtModule* application);
  // Events, then the engine's types, then every factory still registered (the game's too),
  // the registries, then the signal router (nodes unregister from it as they go) and the
  // rendering switch. Harmless twice.
  void shutdown();
  // Delivers the queued signals, updates the stages (unless the application is inactive), then
  // works through the queued screen packages and then the element packages, one screen or
  // element at a time, while the frame's budget lasts. A started unit always finishes.
  void update(double realDelta, bool flag);
  // Under the UI mutex: draws the loaded element trees that have a root.
  void render(double realDelta);
  void synchronise() { ++m_synchronised; }
  // Stops rendering, under the UI mutex.
  void onExit() { stopRender(); }
  // Resolves the assets of every loaded tree not yet prepared, activates the trees and lets the
  // render pass draw; 1.
  int prepareRender();
  // Whether prepareRender may run now: always, the trees being prepared whenever they are loaded.
  bool canPrepareRender() const { return true; }
  void stopRender() { setRendering(false); }
  bool isRendering() const;
  // The element-package teardown stops rendering around its work and puts the switch back.
  void setRendering(bool on);
  // Held by the render pass and by stopping it.
  std::recursive_mutex& getMutex() { return m_renderLock; }
  // Where drawn geometry goes; null walks the trees without submitting.
  void setGeometrySink(KtIUIGeometrySink* sink) { m_geometrySink = sink; }
  // A node's light-rig and light blocks for a camera, handed to the sink's light sets (overlay 1:
  // the in-race overlay's); nothing without a sink.
  void setLightRig(uint32_t cameraId, uint8_t overlay, const KtVector4& position, const KtVector4& rotation,
                   const KtVector4& ambient);
  void setLight(uint32_t cameraId, uint8_t overlay, uint32_t index, uint32_t mask, const KtVector4& direction,
                const KtVector4& position, const KtVector4& colour, const KtVector4& attenuation, const KtVector4& cone);
  // Off where nothing shows the UI: the draw pass still lays the trees out (bounds, texts,
  // centring, the touch areas) but hands no geometry on.
  void setDrawsGeometry(bool on) { m_drawsGeometry = on; }

  // The UI module feeds one camera per viewport every update.
  void setCamera(const char* name, const float viewport[4], float fovY, float aspect, float nearZ, float farZ,
                 const KtVector4& position, const KtQuaternion& orientation);
  KtUICamera* findCamera(const char* name) { return m_cameras.findCamera(name); }
  KtUICameraTable& getCameras() { return m_cameras; }
  // A camera element's context, from the renderer's pool (the UI pool without one); null (12
  // recorded) when there is no room. element is the camera it is for.
  KtUICameraContext* createCamera(KtUIElementBase* element, bool orthographic);
  // Null does nothing.
  void destroyCamera(KtUICameraContext* camera);
  // Moves the game's camera for the UI's camera nodes; lives as long as the UI system.
  KtUICameraDirector* getCameraDirector() { return &m_cameraDirector; }

  // Null outside initialise to shutdown. The registries own what they hold and destroy it at
  // shutdown; callers keep a factory that was refused.
  KtUINodeFactoryRegistry* getNodeFactories() { return m_nodeFactories; }
  KtUIElementFactoryRegistry* getElementFactories() { return m_elementFactories; }
  // The geometry items elements share by mesh asset.
  KtUIGeometryCache* getGeometryCache() { return &m_geometryCache; }
  // Every element's animation players, advanced once per update.
  KtUIAnimationManager* getAnimationManager() { return &m_animations; }
  // Where elements resolve their animation items from; null leaves every slot unresolved.
  void setAnimationSource(KtIUIAnimationSource* source) { m_animationSource = source; }
  KtIUIAnimationSource* getAnimationSource() const { return m_animationSource; }
  // The router every node of this system emits through; null outside initialise to shutdown.
  KtUISignalRouter* getSignalRouter() { return m_router; }
  // The marshal kinds and the data bindings; null outside initialise to shutdown.
  KtUIMarshalRegistry* getMarshals() { return m_marshals; }
  KtUIDataRegistry* getDataRegistry() { return m_data; }
  [[nodiscard]] KtErrorCode registerEngineNodeTypes();
  [[nodiscard]] KtErrorCode registerEngineElementTypes();
  [[nodiscard]] KtErrorCode unregisterEngineNodeTypes();
  [[nodiscard]] KtErrorCode unregisterEngineElementTypes();
  // A node of the code's type; a code nobody registered gets a label ("UILB") in its place;
  // null when neither exists.
  KtUINode* createNode(uint32_t code);
  // An element of the id's type; null when none is registered.
  KtUIElementBase* createElement(uint32_t id);
  // One line per node factory, "UI pool CODE: ..." with its block use and live count, to the log.
  void logPoolStatistics();
  // "UI: N node types: ...", then the element types, to the log.
  void logRegisteredTypes();

  // The id of a package name: 1, 2, 3 ... in order of first use; 0 when it cannot be stored.
  uint32_t getPackageId(const char* name);
  // Starts a screen package. Without screens its stages load at once, done hears the code and
  // that code is answered; otherwise the request is queued (done hears the code when its last
  // screen and its stages are read) and the start's code is answered: 35 for screens pending,
  // or the start's error (the request is queued all the same, and answers 88).
  [[nodiscard]] KtErrorCode loadScreenPackage(const KtValuePackage* package, uint32_t* outPackageId,
                                              const LoadedCallback& done);
  // Removes every screen and stage of the id's package (of all packages of that name); 0.
  KtErrorCode unloadScreenPackage(uint32_t packageId);
  // Starts an element package: 35 queues it, anything else completes it at once (the asset is
  // listed without a root after a failure). The start's code is answered.
  [[nodiscard]] KtErrorCode loadElementPackage(KtUIElementPackage* asset, const KtValuePackage* package);
  // Unlists the asset and drops a load still queued for it (its partial tree destroyed); 0,
  // with 2 recorded when the asset is in neither list.
  KtErrorCode removeElementPackage(KtUIElementPackage* asset);
  // The screen and stage managers: screens in the order added, found by node id.
  [[nodiscard]] KtErrorCode addScreen(KtUINodeBase* screen);
  [[nodiscard]] KtErrorCode addStage(KtUINodeBase* stage);
  KtUINodeBase* findScreen(uint32_t nodeId);
  uint32_t getScreenCount() const { return m_screens.count(); }
  KtUINodeBase* getScreen(uint32_t index) const { return m_screens[index]; }
  uint32_t getStageCount() const { return m_stages.count(); }
  KtUINodeBase* getStage(uint32_t index) const { return m_stages[index]; }
  // Heard with every screen that leaves the screen manager. 12 when the list cannot grow.
  [[nodiscard]] KtErrorCode addScreenListener(const ScreenListener& listener);
  // 2 (recorded) when no equal listener is there.
  KtErrorCode removeScreenListener(const ScreenListener& listener);
  KtUIElementOverrideTable& getOverrides() { return m_overrides; }
  // The console whose open state keeps input from the screens; null: never open.
  void setDebugConsole(const KtDebugConsole* console) { m_console = console; }
  bool isConsoleOpen() const;
  // Where scenes made from now on read their menu actions; null: no input.
  void setMenuInput(KtInputActionSource* input) { m_menuInput = input; }
  KtInputActionSource* getMenuInput() const { return m_menuInput; }

  // Reads the package's animation sequences; 5 (reported) when they do not read.
  [[nodiscard]] KtErrorCode loadAnimationPackage(KtValuePackage* package, uint32_t* outHandle);
  // The sequences of the database whose "AnimId" is animId; null when none is loaded.
  const KtUIAnimSequenceList* findAnimationPackage(uint32_t animId) const;
  // A handle it does not know is ignored.
  void unloadAnimationPackage(uint32_t handle);

  // See KtUIEventMap: names cut to 31 characters; removing answers 88 for a name never added
  // to and 0 with 2 recorded when the handler is not there.
  [[nodiscard]] KtErrorCode addEventHandler(const char* event, const EventHandler& handler);
  [[nodiscard]] KtErrorCode removeEventHandler(const char* event, const EventHandler& handler);
  KtUIEventMap::Handlers* findHandlers(const char* event) { return m_events.findHandlers(event); }
  // Calls the event's handlers in order with argument; the number called.
  uint32_t sendEvent(const char* event, void* argument = nullptr) { return m_events.fire(event, argument); }

  // The factory that makes and destroys nodes of a type (null with 17 recorded when none).
  KtUINodeFactory* findNodeFactory(uint32_t nodeType);
  float getAssetProcessingBudget() const { return m_budget; }
  // Milliseconds of each update that package loading may start work in.
  void setAssetProcessingBudget(float milliseconds) { m_budget = milliseconds; }
  bool isApplicationInactive() const { return m_applicationInactive; }
  // The application's lifecycle codes: only resigning and becoming active move the flag.
  void onLifecycleEvent(int32_t code);

  uint32_t getPendingScreenPackageCount() const { return m_screenRequests.count(); }
  uint32_t getPendingElementPackageCount() const { return m_elementLoaders.count(); }
  uint32_t getLoadedElementPackageCount() const { return m_loadedElements.count(); }
  KtUIElementPackage* getLoadedElementPackage(uint32_t index) const { return m_loadedElements[index]; }
  uint32_t getAnimDatabaseCount() const { return m_animDatabases.count(); }
  uint32_t getFrameCount() const { return m_frames; }
  uint32_t getRenderedCount() const { return m_rendered; }
  bool isInitialised() const { return m_initialised; }
  KtIUIServices* getServices() const { return m_services; }
  KtIAllocPool* getRendererPool() const { return m_rendererPool; }

private:
  struct ScreenRequest {
    KtUIScreenPackageLoader* loader;
    LoadedCallback done;
    uint32_t frames;  // updates it has been worked on
  };
  struct ElementRequest {
    KtUIElementPackageLoader* loader;
    KtUIElementPackage* asset;
    uint32_t frames;
  };
  struct PackageName {
    char name[128];
    uint32_t id;
  };
  struct AnimDatabase {
    uint32_t handle;
    KtValuePackage* package;
    KtUIAnimSequenceList* sequences;  // read from the package, from the UI pool
  };
  [[nodiscard]] KtErrorCode makeRegistries();
  [[nodiscard]] KtErrorCode makeRouter();
  [[nodiscard]] KtErrorCode makeDataRegistries();
  void destroyDataRegistries();
  void destroyRegistries();
  void releasePackages();
  bool budgetLeft(uint64_t startTicks) const;
  void processScreenRequests(uint64_t startTicks);
  void processElementRequests(uint64_t startTicks);
  void finishScreenRequest(ScreenRequest& request);
  void completeElementPackage(KtUIElementPackage* asset, KtUIElementPackageLoader& loader, KtErrorCode code);
  void removeScreensOf(uint32_t packageId);
  void removeAllScreens();
  void drawLoadedPackages();

  KtIUIServices* m_services;
  KtIAllocPool* m_pool;
  KtIAllocPool* m_rendererPool;
  mutable std::recursive_mutex m_renderLock;
  bool m_rendering = false;
  bool m_initialised = false;
  uint32_t m_nextHandle = 1;
  uint32_t m_frames = 0;
  uint32_t m_rendered = 0;
  uint32_t m_synchronised = 0;
  uint32_t m_lastPackageId = 0;
  KtVector<PackageName> m_packageNames;
  KtVector<ScreenRequest> m_screenRequests;
  KtVector<ElementRequest> m_elementLoaders;
  KtVector<KtUIElementPackage*> m_loadedElements;
  KtVector<KtUINodeBase*> m_screens;
  KtHashMap<uint32_t, KtUINodeBase*> m_screenIds;
  KtVector<KtUINodeBase*> m_stages;
  KtHashMap<uint32_t, KtUINodeBase*> m_stageIds;
  KtVector<ScreenListener> m_screenListeners;
  KtUIElementOverrideTable m_overrides;
  double m_lastFrameTime = 0;
  KtIUIGeometrySink* m_geometrySink = nullptr;
  bool m_drawsGeometry = true;
  const KtDebugConsole* m_console = nullptr;
  KtInputActionSource* m_menuInput = nullptr;
  KtVector<AnimDatabase> m_animDatabases;
  KtModule* m_coreRenderer = nullptr;
  KtUINodeFactoryRegistry* m_nodeFactories = nullptr;
  KtUIElementFactoryRegistry* m_elementFactories = nullptr;
  KtUISignalRouter* m_router = nullptr;
  KtUIMarshalRegistry* m_marshals = nullptr;
  KtUIDataRegistry* m_data = nullptr;
  KtUIEventMap m_events;
  KtUICameraTable m_cameras;
  KtUICameraDirector m_cameraDirector;
  float m_budget = kDefaultBudget;
  bool m_applicationInactive = false;
  bool m_listening = false;
  KtIUIAnimationSource* m_animationSource = nullptr;
  KtUIAnimationManager m_animations;  // outlives the elements, whose players it lists
  KtUIGeometryCache m_geometryCache;  // outlives the elements shutdown releases
};
