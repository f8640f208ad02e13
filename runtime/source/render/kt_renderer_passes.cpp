// The drawing stage: each visibility scene one batch in its render-target pass, callback scenes
// run between them, the overlay drawn into the main passes.
#include "kt_renderer_frame.h"

#include "gfx/kt_gfx.h"
#include "render/kt_rn_parameter_scope_manager.h"
#include "render/kt_rn_render_target_debug.h"

using Event = KtRendererFrameStatistics::Event;

uint32_t KtRenderer::Frame::clearFlags(const KtRenderPipelineScene& scene, const KtRenderTargetSet& set) {
  uint32_t flags = 0;
  for (uint32_t i = 0; i < 4; ++i)
    if (scene.clearColour[i] != 0 && set.restoreColour[i] == 0) flags |= 1u << i;
  if (set.restoreDepth == 0) {
    if (scene.clearDepth != 0) flags |= kGfxClearDepth;
    if (scene.clearStencil != 0) flags |= kGfxClearStencil;
  }
  return flags;
}

// The symbols' texture slots of the scene's set, as the player's table entries; a symbol
// nothing was bound to stays null and binds nothing.
void KtRenderer::Frame::symbolTextures(const KtRenderPipelineScene& scene, SymbolTextures& out) const {
  out.count = 0;
  KtRnTextureSlot* const* row = scene.scopeSet != nullptr ? m_scopes.getSymbolRow(scene.scopeSet->index) : nullptr;
  if (row == nullptr) return;
  const uint32_t count = m_scopes.getSymbolCount();
  out.count = count < SymbolTextures::kMax ? count : SymbolTextures::kMax;
  for (uint32_t s = 0; s < out.count; ++s) {
    const KtRnTextureSlot* slot = row[s];
    out.pointers[s] = nullptr;
    if (slot == nullptr || slot->binding.object == nullptr) continue;
    out.entries[s] = KtRenderTextureEntry{slot->binding.kind, slot->binding.object, nullptr};
    out.pointers[s] = &out.entries[s];
  }
}

bool KtRenderer::Frame::playsBatches() const { return m_device == nullptr || !m_device->discardsDrawing(); }

void KtRenderer::Frame::draw() {
  // packed once a frame; every scene's batch carries the same registers
  const KtRnDebugConstants* debug = m_renderer.m_rtDebug->getDebugConstants(&m_renderer.m_debugOptions);
  // The passes still bind, clear, run callbacks and count; only the batches' commands go unplayed.
  const bool play = playsBatches();
  for (uint32_t i = 0; i < m_visibleCount; ++i) {
    const Visible& visible = m_visible[i];
    beginPass(visible);
    if (!play) continue;
    KtRnBatch batch;
    batch.scenePosition = visible.position;
    batch.device = m_device;
    batch.setup = visible.scene->setup.base;
    batch.setupSize = visible.scene->setup.used;
    batch.items = visible.list != nullptr ? visible.list->items : nullptr;
    batch.itemCount = visible.list != nullptr ? visible.list->size() : 0;
    batch.mirrored = visible.scene->camera->flag;
    batch.debugConstants = debug;
    SymbolTextures symbols;
    symbolTextures(*visible.scene, symbols);
    batch.textures = symbols.pointers;
    batch.textureCount = symbols.count;
    // a stream the interpreter refuses has been logged; the frame goes on
    (void)m_renderer.m_interpreter.executeBatch(batch);
  }
  finishPass(m_activeCount, true);
}

void KtRenderer::Frame::beginPass(const Visible& visible) {
  KtRenderPipelineScene* scene = visible.scene;
  if (int32_t(visible.position) != m_currentPosition) {
    finishPass(visible.position, false);
    m_hasMainLayer = false;
    for (uint32_t l = 0; l < scene->layerCount; ++l)
      if (scene->layers[l] != nullptr && (scene->layers[l]->mask & m_layerMask) != 0) m_hasMainLayer = true;
    if (m_hasMainLayer) m_passMatrix = visible.view->viewProjection;
    m_currentPosition = int32_t(visible.position);
    m_currentScene = scene;
    if (KtRenderTargetSet* set = scene->targetSet) {
      if ((m_firstPass || scene->rebind != 0) && m_device != nullptr) {
        (void)m_device->setRenderTargetSetup(set->setup, 1);  // always 0
        m_statistics.addEvent(Event::kBind, visible.position, 0);
        m_renderer.m_rtDebug->onRenderTargetBind(set, scene->name.c_str());
      }
      m_openPass = true;
      if (const uint32_t flags = clearFlags(*scene, *set)) {
        if (m_device != nullptr)
          (void)m_device->clear(flags, &set->clearColour, set->clearDepth, int32_t(set->clearStencil));
        m_statistics.addEvent(Event::kClear, visible.position, flags);
      }
    }
  }
  m_firstPass = false;
}

void KtRenderer::Frame::finishPass(uint32_t newPosition, bool forced) {
  if (m_openPass) {
    KtRendererOverlayHook* overlay = m_renderer.m_overlay;
    if (m_hasMainLayer && overlay != nullptr) {
      overlay->drawInPass(m_device, m_passMatrix);
      m_statistics.addEvent(Event::kOverlay, uint32_t(m_currentPosition), 0);
    }
    m_pipeline.resolveScene(m_currentScene);
    // the set-up's contents stay: later passes and the screen read them
    if (forced || m_currentScene->end != 0) m_statistics.addEvent(Event::kEndSetup, uint32_t(m_currentPosition), 0);
    m_openPass = false;
    m_hasMainLayer = false;
  }
  for (uint32_t i = uint32_t(m_currentPosition + 1); i < newPosition && i < m_activeCount; ++i) {
    KtRenderPipelineScene* scene = m_active[i];
    if (scene->callback == nullptr) continue;
    // a callback record nobody bound runs nothing
    if (!scene->callback->delegate.isEmpty()) scene->callback->delegate(m_device, scene);
    m_statistics.addEvent(Event::kCallback, i, 0);
  }
}
