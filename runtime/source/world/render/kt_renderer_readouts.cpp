// The read-outs' quads and texts are built on the update side and handed to the render side
// under one lock; the blitter takes screen fractions with the origin bottom left.
#include "world/render/kt_renderer_readouts.h"

#include "base/core/kt_log.h"
#include "base/core/kt_string.h"
#include "base/core/memory/kt_ialloc_pool.h"
#include "base/math/kt_frustum.h"
#include "gfx/kt_blitter.h"
#include "render/kt_basic_font.h"
#include "render/kt_rn_vram_budgets.h"
#include "render/particles/kt_rn_particle_effect_instance.h"
#include "render/particles/kt_rn_particle_plugin.h"

namespace {
// Callback for overlayPass, which hands back the plugin as an untyped context, so the context must
// be a KtRnParticlePlugin. A missing or stopped effect gives false and leaves out untouched. The
// position is the translation in the matrix's fourth column.
bool effectAt(const void* context, uint32_t i, KtRnParticleStats::Position& out) {
  const KtRnParticleEffectInstance* effect = static_cast<const KtRnParticlePlugin*>(context)->effect(i);
  if (effect == nullptr || !effect->isPlaying()) return false;
  const KtMatrix4& m = effect->getTransform();
  out = {m.col[3].x, m.col[3].y, m.col[3].z};
  return true;
}

// Words not filled in here stay zero through the empty initialiser. Block counts are multiplied by
// the block size so that use and limit share a unit: 3 of 8 blocks of 1024 give 3072 of 8192.
KtRnParticleStatWords wordsOf(const KtRnParticlePlugin& plugin) {
  const KtRnParticleStatistics& s = plugin.statistics();
  const KtRnParticleLimits& l = plugin.limits();
  KtRnParticleStatWords w{};
  w.effectsActive = plugin.effectCount();
  w.simpleActive = s.simpleEmitters;
  w.advancedActive = s.advancedEmitters;
  w.simpleDying = s.finishing;
  w.simpleParticles = s.liveSimple;
  w.advancedParticles = s.liveAdvanced;
  w.created = s.createdThisFrame;
  w.killed = s.removedThisFrame;
  w.visibleEmitters = plugin.drawRecordCount();
  w.particleBufferUse = s.blocksInUse * l.particleBlockSize;
  w.particleBufferLimit = l.particleBlockCount * l.particleBlockSize;
  w.sharedSize = l.sharedBufferSize;
  w.vertexUse = s.vertexBytes;
  w.vertexSize = l.vertexBufferSize;
  w.indexUse = s.indexBytes;
  w.indexSize = l.indexBufferSize;
  w.workspaceLimit = l.updateWorkspaceSize;
  return w;
}
} // namespace

void KtRendererReadouts::initialise(KtIAllocPool* pool, KtIAllocPool* scbPool, uint32_t screenWidth,
                                    uint32_t screenHeight) {
  m_pool = pool;
  // The two sizes are replaced together or not at all, because addObjectColumns divides by them
  // and a zero must not get in.
  if (screenWidth != 0 && screenHeight != 0) m_screenWidth = float(screenWidth), m_screenHeight = float(screenHeight);
  m_bars.initialise(pool, scbPool != nullptr ? scbPool : pool, 256);
  m_bars.setPosition(-0.9f, 0.8f);  // below the graph along the top
  m_bars.setSize(0.6f, 0.05f);
  m_graph.initialise(pool, &m_graphSource, 256);
  m_graph.setGeometry(3.0f, 1.0f, 32.0f, float(screenWidth), float(screenHeight));
  // The width is read after setGeometry, which determines it. A graph 768 wide on a 1280 screen
  // starts at 256; one wider than the screen starts at 0.
  const float width = m_graph.width();
  m_graph.setPosition(width < float(screenWidth) ? (float(screenWidth) - width) / 2.0f : 0.0f,
                      float(screenHeight) - 48.0f);
}

void KtRendererReadouts::release() {
  m_bars.release();
  m_graph.release();
}

// Takes the lock because updatePfx reads the matrix while update holds it. The flag keeps the
// overlay pass from running before a first matrix has arrived.
void KtRendererReadouts::setViewProjection(const KtMatrix4& viewProjection) {
  KtMutexLock lock(m_lock);
  m_viewProjection = viewProjection;
  m_haveViewProjection = true;
}

// Maps positions from -1 to 1 onto screen fractions, after dividing x by the aspect: with aspect
// 1, -1 becomes 0 and 0.5 becomes 0.75. The caller must hold m_lock.
void KtRendererReadouts::addQuads(const KtRnQuadList& quads, float aspect) {
  // Each quad is six vertices, and its colour is taken from the first. An incomplete last group is
  // ignored, and quads beyond kMaxQuads are dropped.
  for (uint32_t v = 0; v + 6 <= quads.count && m_quadCount < kMaxQuads; v += 6) {
    // corners 0 and 5 are opposite
    const float* a = quads.positions[v];
    const float* b = quads.positions[v + 5];
    m_quads[m_quadCount++] = {(a[0] / aspect + 1.0f) * 0.5f, (a[1] + 1.0f) * 0.5f, (b[0] / aspect + 1.0f) * 0.5f,
                              (b[1] + 1.0f) * 0.5f, quads.colours[v]};
  }
}

// Uses the same mapping as addQuads, so text and panels line up when given the same aspect. Once
// kMaxTexts is reached further texts are dropped.
void KtRendererReadouts::addText(const char* text, float x, float y, float aspect) {
  if (m_textCount == kMaxTexts) return;
  Text& t = m_texts[m_textCount++];
  t.x = (x / aspect + 1.0f) * 0.5f;
  t.y = (y + 1.0f) * 0.5f;
  KtString::copyBounded(t.text, text, sizeof(t.text));
}

// Runs inside update, which already holds m_lock, so it must not take the lock itself. The
// statistics are collected even when show() then says that no panel is wanted.
void KtRendererReadouts::updatePfx(KtRnParticlePlugin* plugin) {
  m_pfx.attach(plugin);
  if (plugin == nullptr) return;
  if (m_haveViewProjection)
    (void)m_pfx.overlayPass(KtFrustum(m_viewProjection), plugin->effectCount(), effectAt, plugin);
  m_pfx.collect(wordsOf(*plugin));
  if (!m_pfx.show()) return;
  const float x = m_pfx.originX(), y = m_pfx.originY();
  KtRnQuadList panel;
  // These arrays live only for this call, which is enough because addQuads copies the corners and
  // colour into m_quads. Six vertices are room for one quad.
  float corners[6][4];
  uint32_t colours[6];
  panel.positions = corners;
  panel.colours = colours;
  panel.capacity = 6;
  // The origin is the panel's top edge, so the size is subtracted from y here and the pages below
  // step downwards from it.
  KtRnPoolBar::addQuadTo(panel, x, y - KtRnParticleStats::kPanelSize, KtRnParticleStats::kPanelSize,
                         KtRnParticleStats::kPanelSize, KtRnParticleStats::kPanelColour);
  // the pages' places are in units of a 16:9 screen, as the bars'
  const float aspect = m_bars.aspect();
  addQuads(panel, aspect);
  addText(m_pfx.page1(), x + 0.01f, y - 0.05f, aspect);
  addText(m_pfx.page2(), x + 0.01f, y - 0.7f, aspect);
  addText(m_pfx.extra(), x + 0.01f, y - 1.3f, aspect);
}

// Flattens the budgets into one table, each group followed by its categories, which carry the
// budget of their group. The table stops at kMaxNamed entries. It is a member, so the pointer
// given to m_bars outlives this call.
void KtRendererReadouts::nameBudgets() {
  uint32_t count = 0;
  for (uint32_t g = 0; m_budgets != nullptr && g < m_budgets->getGroupCount() && count < kMaxNamed; ++g) {
    const KtRnVramBudgetGroup& group = m_budgets->getGroup(g);
    m_named[count++] = {group.name, group.budget, group.words[kRnVramBytes]};
    for (uint32_t c = 0; c < group.categoryCount && count < kMaxNamed; ++c) {
      const KtRnVramBudgetCategory& category = m_budgets->getCategory(group.firstCategory + c);
      m_named[count++] = {category.name, group.budget, category.words[kRnVramBytes]};
    }
  }
  m_bars.setNamedTable(count != 0 ? m_named : nullptr, count);
}

// Expects kObjectColumns entries, of which some may be null or empty. A column is added only if
// both its panel and its text have room, so neither appears alone.
void KtRendererReadouts::addObjectColumns(const char* const* columns) {
  static constexpr float kLeft[kObjectColumns] = {50.0f, 450.0f, 850.0f};  // pixels
  static constexpr uint32_t kPanel = 0xF0000000u;                          // black at 0.94
  for (uint32_t c = 0; c < kObjectColumns; ++c) {
    if (columns[c] == nullptr || columns[c][0] == 0 || m_quadCount == kMaxQuads || m_textCount == kMaxTexts) continue;
    // Each column is 400 pixels wide and ends where the next begins. On a 1280 screen the first
    // runs from 50/1280, about 0.04, to 450/1280, about 0.35.
    const float x0 = kLeft[c] / m_screenWidth, x1 = (kLeft[c] + 400.0f) / m_screenWidth;
    m_quads[m_quadCount++] = {x0, 0.1f, x1, 0.93f, kPanel};
    Text& t = m_texts[m_textCount++];
    t.x = x0;
    t.y = 650.0f / m_screenHeight;
    KtString::copyBounded(t.text, columns[c], sizeof(t.text));
  }
}

void KtRendererReadouts::update(bool vram, bool pfx, bool pvs, KtRnParticlePlugin* plugin,
                                const char* const* objectColumns) {
  const bool shown[3] = {vram, pfx, pvs};
  static const char* const kPages[3] = {"VRAM page", "particle pages", "PVS page"};
  // Logs only when a page changes state, not on each update.
  for (uint32_t i = 0; i < 3; ++i)
    if (shown[i] != m_shown[i]) {
      m_shown[i] = shown[i];
      KtLog::outputArgs("RENDER", "RendererModule: %s %s\n", kPages[i], shown[i] ? "on" : "off");
    }
  // Both lists are rebuilt from empty under the lock, so queue cannot see a half-built set. Pages
  // added earlier have first claim on the limited room: VRAM, then particles, then object columns.
  KtMutexLock lock(m_lock);
  m_quadCount = m_textCount = 0;
  if (vram && m_pool != nullptr) {
    // the renderer's pool as one block over its range
    const uint32_t capacity = m_pool->getCapacity();
    m_graphSource.base = 0;
    m_graphSource.size = capacity;
    // Use is capped at the capacity so that the block cannot run past the end of the graph's
    // range.
    m_graphBlocks[0] = {0, m_pool->getUsedSize() < capacity ? m_pool->getUsedSize() : capacity, 0};
    m_graphSource.first = m_graphBlocks;
    m_graphSource.firstCount = 1;
    m_graph.sample();
    m_graph.build();
    addQuads(m_graph.quads(), 1.0f);
    nameBudgets();
    m_bars.draw();
    addQuads(m_bars.quads(), m_bars.aspect());
    addText(m_bars.caption(), -0.9f, 0.75f, m_bars.aspect());
  }
  // Detaches on every update so that no plugin stays attached while the page is off; updatePfx
  // attaches it again when the page is shown.
  m_pfx.attach(nullptr);
  if (pfx) updatePfx(plugin);
  if (objectColumns != nullptr) addObjectColumns(objectColumns);
}

// Does not clear the lists, so calling it again before the next update queues the same picture. If
// setTexture fails the quads are skipped, but the texts are still printed.
void KtRendererReadouts::queue(KtBlitter* blitter, KtBasicFont* font) {
  KtMutexLock lock(m_lock);
  if (blitter != nullptr && m_quadCount != 0 && blitter->setTexture(nullptr) == 0) {
    for (uint32_t i = 0; i < m_quadCount; ++i) {
      const Quad& q = m_quads[i];
      KtBlitQuad blit{};
      // The corners go round the rim, (x0,y0), (x1,y0), (x1,y1), (x0,y1). Swapping two neighbours
      // would make the outline cross itself.
      const float xs[4] = {q.x0, q.x1, q.x1, q.x0}, ys[4] = {q.y0, q.y0, q.y1, q.y1};
      for (int c = 0; c < 4; ++c) {
        blit.position[c][0] = xs[c];
        blit.position[c][1] = ys[c];
        // colours are alpha, red, green, blue from the top byte
        blit.colour[c][0] = float((q.colour >> 16) & 0xFF) / 255.0f;
        blit.colour[c][1] = float((q.colour >> 8) & 0xFF) / 255.0f;
        blit.colour[c][2] = float(q.colour & 0xFF) / 255.0f;
        blit.colour[c][3] = float(q.colour >> 24) / 255.0f;
      }
      if (blitter->addQuads(&blit, 1) != 0) break;  // the frame's room is used up (reported)
    }
  }
  if (font != nullptr)
    for (uint32_t i = 0; i < m_textCount; ++i) (void)font->print(m_texts[i].text, m_texts[i].x, m_texts[i].y);
}
