// The UI framework's central object as its host modules see it, until the framework itself
// lands: it keeps the packages, layouts, animation databases, cameras, node factories and
// event handlers it is given, finishes package and layout loads on its next update, and keeps
// the rendering switch that the render side and layout teardown read.
#pragma once

#include "base/containers/kt_delegate.h"
#include "base/containers/kt_vector.h"
#include "base/core/kt_error.h"
#include "base/math/kt_vector4.h"
#include "ui/kt_component_pool.h"
#include "ui/kt_ui_node.h"

#include <cstdint>
#include <mutex>

class KtIAllocPool;
class KtIUIServices;
class KtModule;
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

struct KtUICamera {
  char name[16] = {};
  float rect[4] = {};
  float fieldOfView = 0.0f;
  float aspect = 0.0f;
  float nearClip = 0.0f;
  float farClip = 0.0f;
  KtVector4 view[2];
};

class KtUISystem {
public:
  using LoadedCallback = KtDelegate<void(KtErrorCode)>;
  using EventHandler = KtDelegate<void()>;
  static constexpr uint32_t kRootNodeType = KtUIRootNode::kTypeCode;
  // Layouts standing at once without reaching the UI pool for their roots.
  static constexpr uint32_t kRootCapacity = 8;
  static constexpr uint32_t kMaxEventName = 31;

  // The framework's fade switch: when false, fade elements skip their fades.
  static bool allowFading;

  KtUISystem(KtIUIServices* services, KtIAllocPool* uiPool, KtIAllocPool* rendererPool);
  ~KtUISystem();
  KtUISystem(const KtUISystem&) = delete;
  KtUISystem& operator=(const KtUISystem&) = delete;

  // 12 when the lists cannot be had.
  [[nodiscard]] KtErrorCode initialise(KtModule* coreRenderer, KtModule* application);
  void shutdown();
  // Finishes the package and layout loads waiting (unless held), then counts the frame.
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

  [[nodiscard]] KtErrorCode setCamera(const char* name, const float rect[4], float fieldOfView, float aspect,
                                      float nearClip, float farClip, const KtVector4& view0, const KtVector4& view1);
  const KtUICamera* findCamera(const char* name) const;
  uint32_t getCameraCount() const { return m_cameras.count(); }

  // The system owns a registered factory (built in UI pool memory) and destroys it at its end:
  // 22 without a factory or a code, 37 for a taken code, 12 without room (all reported); the
  // caller keeps a factory that was refused.
  [[nodiscard]] KtErrorCode registerComponentPool(KtUINodeFactory* factory);
  bool hasComponentPool(uint32_t code) const;
  // One line per node factory, "UI pool CODE: ..." with its block use and live count, to the log.
  void logPoolStatistics();

  // The delegate hears 0 on the update that puts the package in place.
  [[nodiscard]] KtErrorCode loadPackage(KtValuePackage* package, uint32_t* outHandle, const LoadedCallback& done);
  void unloadPackage(uint32_t handle);
  // Built on a later update: the holder is then told the root.
  [[nodiscard]] KtErrorCode loadLayout(KtIUILayoutHolder* holder, KtValuePackage* package, uint32_t* outHandle);
  // Forgets a load still waiting for holder; 2 (reported) when there is none.
  [[nodiscard]] KtErrorCode cancelLayout(KtIUILayoutHolder* holder);
  [[nodiscard]] KtErrorCode loadAnimDatabase(KtValuePackage* package, uint32_t* outHandle);
  // A handle it does not know is ignored.
  void unloadAnimDatabase(uint32_t handle);

  // Event names up to 31 characters; removing answers 2 when the handler is not there and 88
  // for a name no handler was ever added under.
  [[nodiscard]] KtErrorCode addEventHandler(const char* event, const EventHandler& handler);
  [[nodiscard]] KtErrorCode removeEventHandler(const char* event, const EventHandler& handler);
  // Calls the event's handlers; the number called.
  uint32_t sendEvent(const char* event);

  // The factory that makes and destroys nodes of a type (null when none is registered).
  KtUINodeFactory* findNodeFactory(uint32_t nodeType);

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
  };
  struct Handler {
    char event[kMaxEventName + 1];
    EventHandler handler;
    bool live;
  };
  void destroyFactories();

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
  KtVector<KtUICamera> m_cameras;
  KtVector<KtUINodeFactory*> m_nodeFactories;
  KtVector<Handler> m_handlers;
  KtComponentPool<KtUIRootNode> m_rootFactory;
};
