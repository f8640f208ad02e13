// The UI framework's central object: the node and element factory registries with the engine's
// own types, the UI events, the UI cameras, the asset-processing budget and the lifecycle flag.
// Until UI packages and screens land it also keeps the packages, layouts and animation
// databases it is given, finishing their loads on its next update, and the rendering switch
// that the render side and layout teardown read.
#pragma once

#include "base/containers/kt_delegate.h"
#include "base/containers/kt_vector.h"
#include "base/core/kt_error.h"
#include "base/math/kt_quaternion.h"
#include "base/math/kt_vector4.h"
#include "ui/kt_component_pool.h"
#include "ui/kt_ui_camera.h"
#include "ui/kt_ui_event_map.h"
#include "ui/kt_ui_factory_registry.h"
#include "ui/kt_ui_geometry_cache.h"
#include "ui/kt_ui_node.h"

#include <cstdint>
#include <mutex>

class KtIAllocPool;
class KtIUIServices;
class KtModule;
class KtUIAnimSequenceList;
class KtUIDataRegistry;
class KtUIMarshalRegistry;
class KtUISignalRouter;
class KtValuePackage;

// The asset a layout is built for: told the root once the layout stands.
class KtIUILayoutHolder {
public:
  virtual ~KtIUILayoutHolder() = default;
  // Stores the root and lets the asset be published.
  virtual void onLayoutBuilt(KtUINode* root) = 0;
};

// The root a built layout hangs from.
class KtUIRootNode final : public KtUINode {
public:
  static constexpr uint32_t kTypeCode = 0x544f4f52u;  // "ROOT"
  explicit KtUIRootNode(KtIUIServices*) : KtUINode(kTypeCode) {}
};

class KtUISystem {
public:
  using LoadedCallback = KtDelegate<void(KtErrorCode)>;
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
  static constexpr uint32_t kRootNodeType = KtUIRootNode::kTypeCode;
  // Layouts standing at once without reaching the UI pool for their roots.
  static constexpr uint32_t kRootCapacity = 8;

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
  // Delivers the signals queued since the last update, finishes the package and layout loads
  // waiting (unless held), then counts the frame.
  void update(double realDelta, bool flag);
  // Draws the prepared frame once rendering has been started: here, counts it.
  void render(double realDelta);
  void synchronise() { ++m_synchronised; }
  // Stops rendering, under the lock the render side takes.
  void onExit();
  // Prepares the loaded scenes once and lets the render side draw.
  void startRendering();
  bool isRendering() const;
  // The layout teardown stops rendering around its work and puts the switch back.
  void setRendering(bool on);

  // The UI module feeds one camera per viewport every update.
  void setCamera(const char* name, const float viewport[4], float fovY, float aspect, float nearZ, float farZ,
                 const KtVector4& position, const KtQuaternion& orientation);
  KtUICamera* findCamera(const char* name) { return m_cameras.findCamera(name); }
  KtUICameraTable& getCameras() { return m_cameras; }

  // Null outside initialise to shutdown. The registries own what they hold and destroy it at
  // shutdown; callers keep a factory that was refused.
  KtUINodeFactoryRegistry* getNodeFactories() { return m_nodeFactories; }
  KtUIElementFactoryRegistry* getElementFactories() { return m_elementFactories; }
  // The geometry items elements share by mesh asset.
  KtUIGeometryCache* getGeometryCache() { return &m_geometryCache; }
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

  // The delegate hears 0 on the update that puts the package in place.
  [[nodiscard]] KtErrorCode loadPackage(KtValuePackage* package, uint32_t* outHandle, const LoadedCallback& done);
  // Bindings nobody uses any more are freed with the package.
  void unloadPackage(uint32_t handle);
  // Built on a later update: the holder is then told the root.
  [[nodiscard]] KtErrorCode loadLayout(KtIUILayoutHolder* holder, KtValuePackage* package, uint32_t* outHandle);
  // Forgets a load still waiting for holder; 2 (reported) when there is none.
  [[nodiscard]] KtErrorCode cancelLayout(KtIUILayoutHolder* holder);
  // Reads the package's animation sequences; 5 (reported) when they do not read.
  [[nodiscard]] KtErrorCode loadAnimDatabase(KtValuePackage* package, uint32_t* outHandle);
  // The sequences of the database whose "AnimId" is animId; null when none is loaded.
  const KtUIAnimSequenceList* findAnimSequences(uint32_t animId) const;
  // A handle it does not know is ignored.
  void unloadAnimDatabase(uint32_t handle);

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
  bool isApplicationInactive() const { return m_applicationInactive; }
  // The application's lifecycle codes: only resigning and becoming active move the flag.
  void onLifecycleEvent(int32_t code);

  // Tests hold loads to see the pending words.
  void holdLoads(bool hold) { m_holdLoads = hold; }
  uint32_t getPackageCount() const { return m_packages.count(); }
  uint32_t getPendingPackageCount() const;
  uint32_t getPendingLayoutCount() const { return m_pendingLayouts.count(); }
  uint32_t getAnimDatabaseCount() const { return m_animDatabases.count(); }
  uint32_t getFrameCount() const { return m_frames; }
  uint32_t getRenderedCount() const { return m_rendered; }
  bool isInitialised() const { return m_initialised; }
  KtIUIServices* getServices() const { return m_services; }
  KtIAllocPool* getRendererPool() const { return m_rendererPool; }

private:
  struct Package {
    uint32_t handle;
    KtValuePackage* package;
    LoadedCallback done;
    bool pending;
  };
  struct PendingLayout {
    KtIUILayoutHolder* holder;
    uint32_t handle;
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

  KtIUIServices* m_services;
  KtIAllocPool* m_pool;
  KtIAllocPool* m_rendererPool;
  mutable std::mutex m_renderLock;
  bool m_rendering = false;
  bool m_scenesPrepared = false;
  bool m_initialised = false;
  bool m_holdLoads = false;
  uint32_t m_nextHandle = 1;
  uint32_t m_frames = 0;
  uint32_t m_rendered = 0;
  uint32_t m_synchronised = 0;
  KtVector<Package> m_packages;
  KtVector<PendingLayout> m_pendingLayouts;
  KtVector<AnimDatabase> m_animDatabases;
  KtModule* m_coreRenderer = nullptr;
  KtUINodeFactoryRegistry* m_nodeFactories = nullptr;
  KtUIElementFactoryRegistry* m_elementFactories = nullptr;
  KtUISignalRouter* m_router = nullptr;
  KtUIMarshalRegistry* m_marshals = nullptr;
  KtUIDataRegistry* m_data = nullptr;
  KtUIEventMap m_events;
  KtUICameraTable m_cameras;
  float m_budget = kDefaultBudget;
  bool m_applicationInactive = false;
  bool m_listening = false;
  KtComponentPool<KtUIRootNode> m_rootFactory;
  KtUIGeometryCache m_geometryCache;  // outlives the elements shutdown releases
};
