// The UI framework's central object as its host modules see it, until the framework itself
// lands: it keeps the packages, layouts, animation databases, cameras, component pools and
// event handlers it is given, finishes package and layout loads on its next update, and keeps
// the rendering switch that the render side and layout teardown read.
#pragma once

#include "base/containers/kt_delegate.h"
#include "base/containers/kt_vector.h"
#include "base/core/kt_error.h"
#include "base/math/kt_vector4.h"

#include <cstdint>
#include <mutex>

class KtIAllocPool;
class KtIUIServices;
class KtModule;
class KtValuePackage;

// A node of a built layout; its type names the factory that destroys it.
class KtUINode {
public:
  explicit KtUINode(uint32_t nodeType) : m_type(nodeType) {}
  virtual ~KtUINode() = default;
  void detach() { m_attached = false; }
  bool isAttached() const { return m_attached; }
  uint32_t getNodeType() const { return m_type; }

private:
  uint32_t m_type;
  bool m_attached = true;
};

class KtUINodeFactory {
public:
  virtual ~KtUINodeFactory() = default;
  virtual void destroyNode(KtUINode* node) = 0;
};

// The asset a layout is built for: told the root once the layout stands.
class KtIUILayoutHolder {
public:
  virtual ~KtIUILayoutHolder() = default;
  // Stores the root and lets the asset be published.
  virtual void onLayoutBuilt(KtUINode* root) = 0;
};

// A pool of UI components, registered under its four-character code (0: none).
struct KtUIComponentPool {
  uint32_t code = 0;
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
  static constexpr uint32_t kRootNodeType = 0x544f4f52u;  // "ROOT"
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

  // 22 without a code; a taken code is reported (37) and the call still answers 0.
  [[nodiscard]] KtErrorCode registerComponentPool(KtUIComponentPool* pool);
  bool hasComponentPool(uint32_t code) const;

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

  // The factory that destroys nodes of a type (null when none is registered).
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
  class RootFactory final : public KtUINodeFactory {
  public:
    explicit RootFactory(KtIAllocPool* pool) : m_pool(pool) {}
    void destroyNode(KtUINode* node) override;
    KtIAllocPool* m_pool;
  };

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
  KtVector<uint32_t> m_componentPools;
  KtVector<Handler> m_handlers;
  RootFactory m_rootFactory;
};

// The UI framework's shared strings take their blocks from the allocator the host installs.
class KtSharedString {
public:
  static void setAllocator(KtIAllocPool* pool) { s_allocator = pool; }
  static KtIAllocPool* getAllocator() { return s_allocator; }

private:
  static inline KtIAllocPool* s_allocator = nullptr;
};
