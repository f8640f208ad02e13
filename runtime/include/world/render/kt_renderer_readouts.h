// The renderer module's developer read-outs ("toggleVram", "togglePFX", "togglePVSInfo"): built
// on the update side each frame their toggle is on, queued on the render side over the frame with
// the debug font and the blitter.
#pragma once

#include "base/math/kt_matrix4.h"
#include "base/sync/kt_mutex.h"
#include "render/kt_rn_statistics_pages.h"

#include <cstdint>

class KtBasicFont;
class KtBlitter;
class KtRnParticlePlugin;
class KtRnVramBudgets;

class KtRendererReadouts {
public:
  static constexpr uint32_t kMaxQuads = 1100;  // the graph's 1025, the bars' 50 and the panel
  static constexpr uint32_t kMaxTexts = 8;  // the caption, three particle pages, three columns
  static constexpr uint32_t kObjectColumns = 3;
  static constexpr uint32_t kColumnChars = 8192;
  static constexpr uint32_t kMaxNamed = 64;  // the bars draw 22 of them

  // The bars over the scene-command-buffer pool (the renderer's pool when null), the graph over
  // the renderer's pool.
  void initialise(KtIAllocPool* pool, KtIAllocPool* scbPool, uint32_t screenWidth, uint32_t screenHeight);
  void release();
  // One frame of the read-outs whose toggle is on; the particle statistics attach to plugin.
  // objectColumns, when given, are the class pool statistics page's three texts: each that is
  // not empty is drawn as a column on a dark panel.
  void update(bool vram, bool pfx, bool pvs, KtRnParticlePlugin* plugin, const char* const* objectColumns = nullptr);
  // The last frame's read-outs into the blitter and the font (render side).
  void queue(KtBlitter* blitter, KtBasicFont* font);
  // The first pass's view-projection of a frame, for the particle overlay.
  void setViewProjection(const KtMatrix4& viewProjection);
  // The VRAM page's named bars: each budget group, then its categories, against the group's
  // budget (read on the update side, where the counting happens too).
  void setBudgets(const KtRnVramBudgets* budgets) { m_budgets = budgets; }

  KtRnMemoryBars& memoryBars() { return m_bars; }
  KtRnParticleStats& particleStats() { return m_pfx; }
  uint32_t queuedQuads() const { return m_quadCount; }
  uint32_t queuedTexts() const { return m_textCount; }

private:
  struct Text {
    float x, y;
    char text[kColumnChars];
  };
  // Quads in units of aspect by 1 (x across -aspect..aspect) or, with aspect 1, of -1..1.
  void addQuads(const KtRnQuadList& quads, float aspect);
  void addText(const char* text, float x, float y, float aspect);
  void updatePfx(KtRnParticlePlugin* plugin);
  void addObjectColumns(const char* const* columns);
  void nameBudgets();

  KtMutex m_lock;
  KtIAllocPool* m_pool = nullptr;
  float m_screenWidth = 1024.0f, m_screenHeight = 768.0f;
  KtRnMemoryGraph m_graph;
  KtRnMemoryGraph::Source m_graphSource;
  KtRnMemoryGraph::Block m_graphBlocks[1] = {};
  KtRnMemoryBars m_bars;
  const KtRnVramBudgets* m_budgets = nullptr;
  KtRnMemoryBars::NamedEntry m_named[kMaxNamed] = {};
  KtRnParticleStats m_pfx;
  KtMatrix4 m_viewProjection{};
  bool m_haveViewProjection = false;
  bool m_shown[3] = {};  // as last logged; the PVS page shows no text
  struct Quad {
    float x0, y0, x1, y1;
    uint32_t colour;
  };
  Quad m_quads[kMaxQuads] = {};
  uint32_t m_quadCount = 0;
  Text m_texts[kMaxTexts] = {};
  uint32_t m_textCount = 0;
};
