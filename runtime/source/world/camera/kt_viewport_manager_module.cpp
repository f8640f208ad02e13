// The viewport manager, its layouts, the per-frame camera hand-off and the two event nodes.
#include "world/camera/kt_viewport_manager_module.h"

#include "base/app/kt_application.h"
#include "base/app/kt_application_module.h"
#include "base/core/kt_log.h"
#include "base/core/kt_string.h"
#include "base/core/memory/kt_memory_map_manager.h"
#include "base/core/memory/kt_pool_new.h"
#include "base/math/kt_math.h"
#include "base/module/kt_find_module.h"
#include "base/module/kt_module_factory_of.h"
#include "base/module/kt_module_system.h"
#include "physics/debug/kt_physics_debug_renderer.h"
#include "physics/debug/kt_physics_debug_view.h"
#include "render/kt_render_camera.h"
#include "world/loading/kt_event_module_base.h"
#include "world/render/kt_renderer_frame_sync_module.h"
#include "world/render/kt_renderer_module.h"

#include <cmath>
#include <cstring>
#include <new>

// Keeps the list of viewports for the current screen layout and, once per frame, passes each
// viewport's camera to the renderer through one reused render camera. A layout change arrives
// either from the splitscreen event node or from a change of the external display, and both end in
// setLayout, which rebuilds the list from a fixed table. When a frame-sync module is present, the
// step also computes a view-projection matrix for it and for the physics debug view. The event
// nodes reach their targets through delegates stored in two global factories, so registration has
// to come before a graph creates a node. Module lookup comes before initialisation, and shutdown
// withdraws the splitscreen factory before it frees the list.
KT_DEFINE_TYPE(KtViewportManagerModule, "ViewportManager", &KtModule::s_typeInfo);
KT_DEFINE_MODULE_FACTORY(KtViewportManagerModule);

namespace {

struct LayoutViewport {
  const char* camera;
  uint32_t display;
  // Offset first, then size, as fractions of the whole: {0.5, 0, 0.5, 1} starts halfway along the
  // first axis and covers half of it at full extent on the second.
  float rect[4];
};

struct Layout {
  const char* sceneList;
  uint32_t count;
  // Only the first count entries are filled; the rest are zeroed and have a null camera name, so
  // loops must stop at count.
  LayoutViewport viewports[4];
};

// The index is the layout number that requests carry. Rows 0 and 1 are the two forms of the single
// view and setLayout treats them as one choice, so they must stay first. A row added here also
// needs the bounds in setLayout and onSplitscreenRequest changed.
const Layout kLayouts[5] = {
    {"fullscreen", 1, {{"camera0", 0, {0, 0, 1, 1}}}},
    {"msaa_secondary", 2, {{"camera0", 0, {0, 0, 1, 1}}, {"camera0Ex", 1, {0, 0, 1, 1}}}},
    {"splith", 2, {{"camera0", 0, {0, 0.5f, 1, 0.5f}}, {"camera1", 0, {0, 0, 1, 0.5f}}}},
    {"splitv", 2, {{"camera0", 0, {0, 0, 0.5f, 1}}, {"camera1", 0, {0.5f, 0, 0.5f, 1}}}},
    {"split4",
     4,
     {{"camera0", 0, {0, 0.5f, 0.5f, 0.5f}},
      {"camera1", 0, {0.5f, 0.5f, 0.5f, 0.5f}},
      {"camera2", 0, {0, 0, 0.5f, 0.5f}},
      {"camera3", 0, {0.5f, 0, 0.5f, 0.5f}}}},
};

// Right-handed perspective with depth in [0, 1].
KtMatrix4 perspective(float fov, float aspect, float nearClip, float farClip) {
  // This is the cotangent of half the angle: a field of view of 90 degrees gives 1, and with an
  // aspect of 2 the x scale becomes 0.5.
  const float c = std::tan(KtMath::kPi / 2.0f - fov / 2.0f);
  KtMatrix4 p;
  p.col[0] = KtVector4{c / aspect, 0, 0, 0};
  p.col[1] = KtVector4{0, c, 0, 0};
  // The -1 puts the negated view z into w. With near 1 and far 101 both depth terms are -1.01: a
  // point at z = -1 gets depth 0 / 1 = 0, and one at z = -101 gets 101 / 101 = 1.
  p.col[2] = KtVector4{0, 0, farClip / (nearClip - farClip), -1};
  p.col[3] = KtVector4{0, 0, nearClip * farClip / (nearClip - farClip), 0};
  return p;
}

// Hands its request delegate to each node it creates, so the delegate has to be set before the
// registry can ask for a node.
class SplitscreenFactory : public KtEventNodeFactory {
public:
  SplitscreenFactory() : KtEventNodeFactory("Splitscreen") {}
  KtEventNode* createNode(KtEventSignalContext*) override { return ktPoolNew<KtSplitscreenEventNode>(createArg, request); }
  KtSplitscreenEventNode::Request request;
};

class ViewportFactory : public KtEventNodeFactory {
public:
  ViewportFactory() : KtEventNodeFactory("Viewport") {}
  KtEventNode* createNode(KtEventSignalContext*) override { return ktPoolNew<KtViewportEventNode>(createArg, assign); }
  KtViewportEventNode::Assign assign;
};

// One factory per node type for the whole program. The registry is given their addresses, and a
// later registration replaces the delegate that nodes created from then on receive.
SplitscreenFactory g_splitscreenFactory;
ViewportFactory g_viewportFactory;

// Port identifiers that the bind methods look up; both nodes use the same activate and out
// identifiers.
constexpr uint32_t kActivate = 0x5374ac56u;
constexpr uint32_t kOut = 0x0b88127du;
constexpr uint32_t kMode = 0x7c892e2au;
constexpr uint32_t kCamera = 0xab4171ceu;
constexpr uint32_t kViewport = 0x60b57605u;
} // namespace

// destructor: nobody is left to hear the code
KtViewportManagerModule::~KtViewportManagerModule() { (void)shutdown(); }

KtErrorCode KtViewportManagerModule::resolveModules(KtModuleSystem* system) {
  m_application = ktFindModule<KtApplicationModule>(system, "Application");
  KT_FAIL_IF(m_application == nullptr, KtErr::kInvalid, "ViewportManager: no \"Application\" module");
  m_renderer = ktFindModule<KtRendererModule>(system, "RendererModule");
  KT_FAIL_IF(m_renderer == nullptr, KtErr::kInvalid, "ViewportManager: no \"RendererModule\" module");
  // This module and the event module are optional. A null frame sync skips the matrix work in
  // updateStep, and a null event module means no splitscreen node is registered.
  m_frameSync = ktFindModule<KtRendererFrameSyncModule>(system, "RenderFrameSync");
  m_events = ktFindModule<KtEventModuleBase>(system, "EventSystem");
  return 0;
}

// Collects the pool, the renderer and the node registry from the resolved modules and leaves the
// set-up to initialiseWith. It dereferences m_application, so resolveModules must have succeeded
// first.
KtErrorCode KtViewportManagerModule::initialise() {
  KtMemoryMapManager* maps = m_application->getMemoryMapManager();
  KtIAllocPool* pool = maps != nullptr ? maps->findPool("APPLICATION", "VYR_APPLICATION") : nullptr;
  KT_FAIL_IF(pool == nullptr, KtErr::kMissingObject, "ViewportManager: no pool VYR_APPLICATION");
  // a physics debug renderer handed over already stays
  // The event module was initialised before this one, so its registry stands.
  KtEventNodeRegistry* nodes = m_events != nullptr ? m_events->getNodeRegistry() : nullptr;
  if (KtErrorCode code = initialiseWith(pool, m_renderer, m_frameSync, m_physicsView, nodes)) return code;
  if (KtApplication* app = KtApplication::get()) {
    // without the listener an external display is simply not followed
    (void)app->addScreenChangeListener(
        KtApplication::ScreenListener::fromMember(this, &KtViewportManagerModule::onScreenChangeEvent));
  }
  return 0;
}

// Takes everything it needs as arguments and so works without resolved modules. If it fails
// halfway, whatever was already created stays in the members and shutdown frees it.
KtErrorCode KtViewportManagerModule::initialiseWith(KtIAllocPool* pool, KtRendererModule* renderer,
                                                    KtRendererFrameSyncModule* frameSync,
                                                    KtPhysicsDebugRenderer* physicsView, KtEventNodeRegistry* nodes) {
  // Stored before anything is allocated, because shutdown returns the objects to this pool.
  m_pool = pool;
  m_renderer = renderer;
  m_frameSync = frameSync;
  m_physicsView = physicsView;
  KT_FAIL_IF(renderer == nullptr || renderer->getChannel() == nullptr, KtErr::kMissingObject,
             "ViewportManager: no renderer to hand cameras to");
  m_renderCamera = ktPoolNew<KtRenderCamera>(pool, renderer->getChannel());
  KT_FAIL_IF(m_renderCamera == nullptr, KtErr::kNoMemory, "ViewportManager: no room for the render camera");
  m_viewports = ktPoolNew<KtVector<KtViewport>>(pool, pool);
  KT_FAIL_IF(m_viewports == nullptr, KtErr::kNoMemory, "ViewportManager: no room for the viewport list");
  m_viewports->setAlignment(16);
  // Comes after the list is created, since setLayout does nothing without one. The 0 asks for the
  // single view, which may turn into row 1.
  setLayout(0);
  // m_nodes is set only when registration succeeded, and shutdown reads it to decide whether there
  // is a factory to withdraw.
  if (nodes != nullptr &&
      KtSplitscreenEventNode::registerNodeType(
          nodes, pool, KtSplitscreenEventNode::Request::fromMember(this, &KtViewportManagerModule::onSplitscreenRequest)) == 0)
    m_nodes = nodes;  // a refused registration was reported; graphs then lack the node
  return 0;
}

// Requests 0 and 1 both mean the single view, and m_singleViewLayout picks the row. With an
// external display a request for 0 becomes 1, giving camera0 on display 0 and camera0Ex on display
// 1.
void KtViewportManagerModule::setLayout(uint32_t layout) {
  if (layout <= 1) layout = m_singleViewLayout;
  // Repeating the current layout leaves the viewports and their camera state untouched. Without a
  // list the number is not recorded either, so a later call can still build it.
  if (layout == m_layout || m_viewports == nullptr) return;
  m_layout = layout;
  m_viewports->clear();
  // A number without a table row, such as the 5 that onSplitscreenRequest lets through, leaves the
  // list empty and the renderer's scene list as it was. updateStep then hands over no camera.
  if (layout >= 5) return;
  const Layout& l = kLayouts[layout];
  if (m_renderer != nullptr) m_renderer->setSceneList(l.sceneList);
  for (uint32_t i = 0; i < l.count; ++i) {
    // Starts from the default lens and pose, so a layout switch does not carry over camera state
    // from the old list.
    KtViewport v;
    KtString::copyBounded(v.camera, l.viewports[i].camera, sizeof(v.camera));
    v.display = l.viewports[i].display;
    for (int k = 0; k < 4; ++k) v.rect[k] = l.viewports[i].rect[k];
    if (m_viewports->count() == m_viewports->capacity()) {
      // Grows by half but by at least one: capacities run 1, 2, 3, 4, and from 4 the next would be
      // 6.
      const uint32_t grown = m_viewports->count() + m_viewports->count() / 2 > m_viewports->count() + 1
                                 ? m_viewports->count() + m_viewports->count() / 2
                                 : m_viewports->count() + 1;
      if (m_viewports->setCapacity(grown, KtVector<KtViewport>::kUnbounded) != 0) continue;  // that viewport is left out
    }
    (void)m_viewports->append(v);  // room was made above
  }
}

// Numbers from 6 up are ignored and still answered with 0. A negative mode from a graph arrives as
// a huge unsigned number and is dropped the same way.
KtErrorCode KtViewportManagerModule::onSplitscreenRequest(uint32_t layout) {
  if (layout < 6) setLayout(layout);
  return 0;
}

// Going through setLayout with the current number is enough: if 0 is shown and a display appears,
// 0 maps to 1, differs from m_layout and rebuilds the list. With 3 shown nothing is rebuilt, and
// the flag counts at the next single-view request.
void KtViewportManagerModule::onScreenChanged(uint32_t externalDisplay) {
  m_singleViewLayout = externalDisplay != 0 ? 1 : 0;
  // a single view switches between its two layouts; a split layout only records the flag
  setLayout(m_layout);
}

// Runs through the viewports in list order with one render camera, naming the pipeline camera
// before its perspective and transform are set. A viewport's display and rect are not read here.
KtErrorCode KtViewportManagerModule::updateStep(const KtFrameTime&) {
  if (m_viewports == nullptr || m_renderCamera == nullptr) return 0;
  for (const KtViewport& v : *m_viewports) {
    m_renderCamera->setPipelineCamera(v.camera);
    // Twice the angle whose tangent is half the aperture width over the effective focal length. A
    // width of 36 with focal length 18 and offset 0 gives atan(1), so 90 degrees in total.
    const float fov = 2.0f * std::atan(0.5f * v.lens.apertureWidth / (v.lens.focalLength - v.lens.focalOffset));
    // The render camera is given degrees, while perspective below takes the same angle in radians.
    m_renderCamera->setPerspective(fov * 180.0f / KtMath::kPi, v.lens.nearClip, v.lens.farClip, v.projectionFlag);
    const KtMatrix4 world = KtCameraMath::matrixOf(v.rotation, v.position);
    m_renderCamera->setTransform(world);
    // the view-projection is worked out for the frame-sync module; the physics view shares it
    if (m_frameSync == nullptr) continue;
    const KtMatrix4 p = perspective(fov, v.lens.apertureWidth / v.lens.apertureHeight, v.lens.nearClip, v.lens.farClip);
    // world places the camera in the scene, so its inverse brings scene points into camera space.
    KtMatrix4 view;
    (void)KtMatrix4::invert(view, world);
    KtMatrix4 vp;
    // The projection is the left factor, so a point goes through the view first and the projection
    // second.
    KtMatrix4::multiply(vp, p, view);
    m_frameSync->setViewProjection(vp);
    if (m_physicsView != nullptr) {
      m_physicsView->setEyePosition(v.position);
      m_physicsView->setViewProjection(vp);
    }
  }
  return 0;
}

// Clears each pointer after use, so the destructor can call it again after an explicit shutdown
// without freeing anything twice.
KtErrorCode KtViewportManagerModule::shutdown() {
  // The event module shuts down after this one: no graph may call a module that is gone.
  if (m_nodes != nullptr) m_nodes->unregisterFactory(&g_splitscreenFactory);
  m_nodes = nullptr;
  if (m_viewports != nullptr) ktPoolDelete(m_pool, m_viewports);
  if (m_renderCamera != nullptr) ktPoolDelete(m_pool, m_renderCamera);
  m_viewports = nullptr;
  m_renderCamera = nullptr;
  return 0;
}

// Answers 0 even when a port is missing; onActivate tests the mode port before it uses it.
KtErrorCode KtSplitscreenEventNode::bind(KtEventNodeSetup& setup) {
  (void)setup.bindInput(kActivate, KtEventInputHandler::fromMember(this, &KtSplitscreenEventNode::onActivate));
  m_mode = setup.findPort<int32_t>(kMode);
  m_outId = setup.findOutputId(kOut);
  return 0;
}

void KtSplitscreenEventNode::onActivate(KtEventSignalContext* context, uint32_t) {
  // Without a mode neither the request nor the output happens. Otherwise the request comes first,
  // so the layout has been handled before the output fires.
  if (!m_mode) return;
  (void)m_request(static_cast<uint32_t>(m_mode.get()));  // the manager always answers 0
  (void)context->fireOutput(m_outId);               // a list that cannot grow only loses the firing
}

KtErrorCode KtSplitscreenEventNode::registerNodeType(KtEventNodeRegistry* registry, KtIAllocPool* pool,
                                                     const Request& request) {
  // The delegate goes in before the factory is registered, so a node created through the registry
  // already finds it.
  g_splitscreenFactory.request = request;
  return registry->registerFactory(&g_splitscreenFactory, pool);
}

KtErrorCode KtViewportEventNode::bind(KtEventNodeSetup& setup) {
  (void)setup.bindInput(kActivate, KtEventInputHandler::fromMember(this, &KtViewportEventNode::onActivate));
  m_viewport = setup.findPort<int32_t>(kViewport);
  m_camera = setup.findData<const char>(kCamera);
  m_outId = setup.findOutputId(kOut);
  return 0;
}

// Needs both the viewport and the camera name; if either is missing nothing is assigned and the
// output stays silent.
void KtViewportEventNode::onActivate(KtEventSignalContext* context, uint32_t) {
  if (!m_viewport || m_camera == nullptr) return;
  // One byte more than is copied, and zeroed, so a name that fills all 16 bytes still ends in a
  // terminator. The copy takes 16 bytes whatever the name's length, so the port data must be at
  // least that long.
  char camera[17] = {};
  std::memcpy(camera, m_camera, 16);
  (void)m_assign(camera, m_viewport.get());  // the camera system's answer is its own business
  (void)context->fireOutput(m_outId);
}

// The viewport manager registers only the splitscreen node; this one is registered by a caller
// that supplies the assign delegate.
KtErrorCode KtViewportEventNode::registerNodeType(KtEventNodeRegistry* registry, KtIAllocPool* pool,
                                                  const Assign& assign) {
  g_viewportFactory.assign = assign;
  return registry->registerFactory(&g_viewportFactory, pool);
}
