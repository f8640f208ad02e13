// The environment system's sky, sun and rain renderer: made with the system, registered as a
// render plug-in and as a pass drawer, fed every update.
#include "track/environment/environment_system.h"

#include "base/app/kt_application.h"
#include "base/core/kt_log.h"
#include "base/core/memory/kt_pool_new.h"
#include "gfx/kt_gfx.h"
#include "gfx/kt_gfx_object.h"
#include "framework/kart_view.h"
#include "progression/entrants/entrant.h"
#include "render/kt_render_pipeline.h"
#include "render/kt_renderer.h"
#include "track/environment/environment_renderer.h"
#include "track/track_space.h"
#include "track/track_space_system.h"
#include "world/render/kt_renderer_module.h"

// Makes the renderer at most once: with one already present the call returns at once. Only a
// failed allocation ends it early. A plug-in, frame or pass registration that fails is logged and
// the remaining steps still run, so destroyRenderer may have to undo a partial set. Both module
// and renderer are dereferenced unchecked and must not be null.
void EnvironmentSystem::createRenderer(KtRendererModule* module, KtRenderer* renderer) {
  if (m_environmentRenderer != nullptr) return;
  m_environmentRenderer = ktPoolNew<EnvironmentRenderer>(m_allocator, m_pipeline, this, m_allocator);
  if (m_environmentRenderer == nullptr) {
    KtLog::outputArgs("GAME", "EnvironmentSystem: no room for the sky renderer; no sky is drawn\n");
    return;
  }
  // Kept for later use: destroyRenderer undoes the registrations through these two, and drawInPass
  // gets its material registry, aspect ratio and main light from them.
  m_rendererModule = module;
  m_renderCore = renderer;
  KtRnServices* services = renderer->services();
  if (services == nullptr || services->addPlugin(m_environmentRenderer) != 0)
    KtLog::outputArgs("GAME", "EnvironmentSystem: the sky renderer is no render plug-in\n");
  // the scenes' lists take the sky, sun and rain items; the pass draws them where none did
  if (services == nullptr || services->addFrameParticipant(m_environmentRenderer) != 0)
    KtLog::outputArgs("GAME", "EnvironmentSystem: the sky renderer takes no part in the frame; its pass draws it\n");
  m_environmentRenderer->setParameterScopes(renderer->getParameterScopeManager());
  // the rain meshes go to the render side through the channel
  if (services == nullptr || m_environmentRenderer->attachChannel(renderer->channel(), services) != 0)
    KtLog::outputArgs("GAME", "EnvironmentSystem: no rain meshes without the command channel\n");
  if (module->addPassDrawer(KtRendererModule::PassDrawer::fromMember(this, &EnvironmentSystem::drawInPass)) != 0)
    KtLog::outputArgs("GAME", "EnvironmentSystem: no pass for the sky; it is not drawn\n");
}

// Undoes createRenderer. The registrations hold the renderer's address or lead to it through
// drawInPass, so they are withdrawn before the object is deleted. Calling it without a renderer
// does nothing.
void EnvironmentSystem::destroyRenderer() {
  if (m_environmentRenderer == nullptr) return;
  if (m_rendererModule != nullptr)
    m_rendererModule->removePassDrawer(KtRendererModule::PassDrawer::fromMember(this, &EnvironmentSystem::drawInPass));
  m_environmentRenderer->detachChannel();
  if (KtRnServices* services = m_renderCore != nullptr ? m_renderCore->services() : nullptr) {
    (void)services->removePlugin(m_environmentRenderer);  // 2 when it never got in
    (void)services->removeFrameParticipant(m_environmentRenderer);
  }
  // The members are nulled after the delete, so feedRenderer and drawInPass return early and
  // createRenderer can make a new renderer.
  ktPoolDelete(m_allocator, m_environmentRenderer);
  m_environmentRenderer = nullptr;
  m_rendererModule = nullptr;
  m_renderCore = nullptr;
}

// Copies the system's current state into the renderer, so that drawing works from these values. A
// null shown, or an entrant without a kart, still feeds wetness, sky and player count but switches
// the rain of view 0 off.
void EnvironmentSystem::feedRenderer(const Entrant* shown) {
  EnvironmentRenderer* r = m_environmentRenderer;
  if (r == nullptr) return;
  r->wetness = wetWeatherFactor;
  r->forcedRain = forcedRain;
  r->localPlayerCount = localPlayerCount;
  r->mirrorMode = mirrorMode;
  // only view 0 is driven: every view shows its values
  for (uint32_t v = 0; v < EnvironmentRenderer::kViews; ++v) r->setSkyValues(v, m_views[0].result.sky);
  const Kart* kart = shown != nullptr ? shown->kart : nullptr;
  // No kart effects controller feeds the views: the shown kart's place and forward speed do.
  if (kart != nullptr) {
    const KtMatrix4& world = KartView::get()->worldTransformOf(*kart);
    const KtVector4& v = KartView::get()->velocityOf(*kart);
    // The speed is the dot product of the velocity with the world matrix's third column, the
    // forward axis. With forward (0, 0, 1) and velocity (3, 0, 20) it is 20: the sideways 3 adds
    // nothing, and reversing gives a negative speed.
    r->setViewKart(0, world, v.x * world.col[2].x + v.y * world.col[2].y + v.z * world.col[2].z);
  }
  r->setViewRain(0, kart != nullptr);
  TrackSpace* space = m_trackSpaces != nullptr ? m_trackSpaces->getTrackSpace(0) : nullptr;
  // The cells are built only while the count is 0 and the space has loaded, so later updates skip
  // the work. The error is dropped here, and a build that leaves no cells is tried again on the
  // next update.
  if (r->rainCellCount() == 0 && space != nullptr && space->loaded != 0) (void)r->buildRainCells(*space);
  (void)r->updateRain();  // a cell's drop mesh an update, made on the render side
}

// Runs in the pass and sets up what is missing before drawing: first the device, then the
// materials. Outside the span between the level's render load and unload it does nothing.
void EnvironmentSystem::drawInPass(KtGfx* device, const KtMatrix4& viewProjection) {
  EnvironmentRenderer* r = m_environmentRenderer;
  if (r == nullptr || device == nullptr || !m_materialsWanted) return;
  // A changed device needs the setup again, as does a renderer not yet initialised. Without a back
  // buffer the size is given as 0 by 0.
  if (r->device() != device || !r->isInitialised()) {
    const KtGfxBackBuffer* back = device->getBackBuffer(0);
    r->setDevice(device, KtApplication::performanceTier(), back != nullptr ? uint32_t(back->getWidth()) : 0u,
                 back != nullptr ? uint32_t(back->getHeight()) : 0u);
    if (r->initialise() != 0) {
      // Clearing the flag makes the check at the top return on later calls, so a failed setup is
      // not repeated in every pass.
      m_materialsWanted = false;  // logged; nothing is drawn until the next level load
      return;
    }
  }
  // A null registry counts as a failure, and the || keeps it from being dereferenced. The failure
  // is remembered, so creation is not attempted again each frame; drawing carries on below either
  // way.
  if (!r->materialsReady && !m_materialsFailed) {
    KtRnResourceRegistry* registry = m_rendererModule != nullptr ? m_rendererModule->getResourceRegistry() : nullptr;
    m_materialsFailed = registry == nullptr || r->createMaterials(*registry) != 0;
    if (!m_materialsFailed) KtLog::outputArgs("GAME", "EnvironmentSystem: sky, sun and rain materials made\n");
  }
  EnvironmentRenderer::SceneView scene;
  scene.camera = m_pipeline != nullptr ? m_pipeline->findCamera("camera0") : nullptr;
  scene.aspect = m_rendererModule != nullptr ? m_rendererModule->getAspectRatio() : 1.0f;
  if (m_renderCore != nullptr) {
    const KtRnDirectionalLight light = m_renderCore->sceneLight();
    // The w of 0 marks a direction, not a position. Without a render core the scene keeps its
    // default light.
    scene.mainLight = {light.direction[0], light.direction[1], light.direction[2], 0.0f};
  }
  scene.time = float(now());
  r->frameScene = scene;  // what the next frame's scene items are drawn relative to
  // When the scene lists have already taken the items this frame, drawing here as well would put
  // them on screen twice.
  if (!r->submittedThisFrame()) r->render(scene, viewProjection);
  // The old flags are saved before they are overwritten, so that only a change from nothing drawn
  // to something drawn is logged. Rain cell counts of 0, 5, 5, 0, 3 over five frames log twice, at
  // the 5 after the first 0 and at the 3.
  const bool drawnBefore = m_skyDrawn, rainedBefore = m_rainDrawn;
  m_skyDrawn = r->drawCounts().sky != 0;
  m_rainDrawn = r->drawCounts().rain != 0;
  if (!drawnBefore && m_skyDrawn) {
    float across = 0.0f, down = 0.0f;
    const KtGfxBackBuffer* back = device->getBackBuffer(0);
    // across and down are fractions of the back buffer: 0.5 across a width of 1920 logs pixel 960.
    if (back != nullptr && r->sunInView(scene, viewProjection, 0, across, down))
      KtLog::outputArgs("GAME", "EnvironmentRenderer: sky and sun drawn, the sun at pixel %d,%d\n",
                        int(across * float(back->getWidth())), int(down * float(back->getHeight())));
    else
      KtLog::outputArgs("GAME", "EnvironmentRenderer: sky and sun drawn, the sun out of view\n");
  }
  if (!rainedBefore && m_rainDrawn)
    KtLog::outputArgs("GAME", "EnvironmentRenderer: rain drawn in %u cells\n", r->drawCounts().rain);
}
