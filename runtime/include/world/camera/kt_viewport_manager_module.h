// "ViewportManager": the viewports the frame is drawn through (one, two or four for split
// screen, one more on an external display), chosen by layout number; once a frame each
// viewport's camera goes to the renderer, and its view-projection to the frame-sync module and
// the physics debug renderer. The "Splitscreen" and "Viewport" event nodes drive it from graphs.
#pragma once

#include "base/containers/kt_delegate.h"
#include "base/containers/kt_vector.h"
#include "base/math/kt_quaternion.h"
#include "base/module/kt_module.h"
#include "world/camera/kt_camera_component.h"
#include "events/kt_event_node.h"

class KtApplicationModule;
class KtEventModuleBase;
class KtPhysicsDebugRenderer;
class KtRenderCamera;
class KtRendererFrameSyncModule;
class KtRendererModule;

struct alignas(16) KtViewport {
  char camera[16] = {};
  uint32_t display = 0;
  KtVector4 position;
  KtQuaternion rotation;
  KtCameraLens lens;
  float rect[4] = {};
  uint8_t projectionFlag = 0;
};

class KtViewportManagerModule : public KtModule {
  KT_DECLARE_TYPE()

public:
  static constexpr uint32_t kNoLayout = 6;
  ~KtViewportManagerModule() override;
  // "Application" and "RendererModule" are required (22); "EventSystem" is taken when there is one.
  KtErrorCode resolveModules(KtModuleSystem* system) override;
  // 14 without the pool "VYR_APPLICATION", 12 when the camera or the list cannot be had. With
  // an event module, its graphs get the "Splitscreen" node.
  KtErrorCode initialise() override;
  KtErrorCode updateStep(const KtFrameTime& time) override;
  KtErrorCode shutdown() override;

  // Set-up without the application: the renderer module (for scene lists and commands) and
  // the optional frame sync, physics view and node registry.
  [[nodiscard]] KtErrorCode initialiseWith(KtIAllocPool* pool, KtRendererModule* renderer,
                                           KtRendererFrameSyncModule* frameSync, KtPhysicsDebugRenderer* physicsView,
                                           KtEventNodeRegistry* nodes);

  // 0 and 1 become the single-view layout; the same layout again does nothing; 5 and above empty the list.
  void setLayout(uint32_t layout);
  uint32_t getLayout() const { return m_layout; }
  uint32_t getViewportCount() const { return m_viewports != nullptr ? m_viewports->count() : 0; }
  KtViewport* getViewport(uint32_t index) { return &(*m_viewports)[index]; }
  // The "Splitscreen" node's request: layouts below 6.
  KtErrorCode onSplitscreenRequest(uint32_t layout);
  // An external display came (1) or went (0).
  void onScreenChanged(uint32_t externalDisplay);
  void onScreenChangeEvent(int32_t connected) { onScreenChanged(connected != 0 ? 1 : 0); }
  KtRenderCamera* getRenderCamera() const { return m_renderCamera; }
  // The physics module hands its debug renderer over; each frame it gets every viewport's eye
  // and view-projection.
  void setPhysicsDebugRenderer(KtPhysicsDebugRenderer* renderer) { m_physicsView = renderer; }

private:
  KtApplicationModule* m_application = nullptr;
  KtRendererModule* m_renderer = nullptr;
  KtRendererFrameSyncModule* m_frameSync = nullptr;
  KtEventModuleBase* m_events = nullptr;
  KtEventNodeRegistry* m_nodes = nullptr;  // where the "Splitscreen" node went
  KtPhysicsDebugRenderer* m_physicsView = nullptr;
  KtIAllocPool* m_pool = nullptr;
  KtRenderCamera* m_renderCamera = nullptr;
  uint32_t m_layout = kNoLayout;
  KtVector<KtViewport>* m_viewports = nullptr;
  uint32_t m_singleViewLayout = 0;
};

class KtSplitscreenEventNode : public KtEventNode {
public:
  using Request = KtDelegate<KtErrorCode(uint32_t)>;
  explicit KtSplitscreenEventNode(const Request& request) : m_request(request) {}
  const char* getType() const override { return "Splitscreen"; }
  KtErrorCode bind(KtEventNodeSetup& setup) override;
  void onActivate(KtEventSignalContext* context, uint32_t inputId);
  // Stores the delegate in the class's factory and registers it.
  [[nodiscard]] static KtErrorCode registerNodeType(KtEventNodeRegistry* registry, KtIAllocPool* pool,
                                                    const Request& request);

private:
  Request m_request;
  int32_t m_outId = -1;
  KtDataPort<int32_t> m_mode;
};

class KtViewportEventNode : public KtEventNode {
public:
  using Assign = KtDelegate<KtErrorCode(const char*, int32_t)>;
  explicit KtViewportEventNode(const Assign& assign) : m_assign(assign) {}
  const char* getType() const override { return "Viewport"; }
  KtErrorCode bind(KtEventNodeSetup& setup) override;
  void onActivate(KtEventSignalContext* context, uint32_t inputId);
  [[nodiscard]] static KtErrorCode registerNodeType(KtEventNodeRegistry* registry, KtIAllocPool* pool,
                                                    const Assign& assign);

private:
  Assign m_assign;
  int32_t m_outId = -1;
  KtDataPort<int32_t> m_viewport;
  const char* m_camera = nullptr;
};
