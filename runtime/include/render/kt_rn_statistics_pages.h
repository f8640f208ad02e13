// The renderer's developer read-outs: a video-memory occupancy graph, the particle statistics
// pages, one pool's use as a bar, and the render-memory bars. Each samples what it is given and
// produces text and coloured quads in normalised screen coordinates; the renderer module draws them.
#pragma once

#include "base/core/kt_error.h"

#include <cstdint>

class KtIAllocPool;
struct KtFrustum;

// Coloured quads, six vertices each: positions (x, y, 0, 1) and one colour a vertex.
struct KtRnQuadList {
  float (*positions)[4] = nullptr;
  uint32_t* colours = nullptr;
  uint32_t capacity = 0;  // vertices
  uint32_t count = 0;
};

// Occupancy of one allocator's two block lists over N columns.
class KtRnMemoryGraph {
public:
  struct Block {
    uint64_t address;
    uint32_t size;
    uint32_t flag;
  };
  // The sampled allocator: its range and its two block lists.
  struct Source {
    uint64_t base = 0;
    uint32_t size = 0;
    const Block* first = nullptr;
    uint32_t firstCount = 0;
    const Block* second = nullptr;
    uint32_t secondCount = 0;
  };
  static constexpr uint32_t kBackground = 0xFF660000u, kSeriesA = 0xFF00FF00u, kSeriesB = 0xFF006600u,
                            kSeriesC = 0xFF0000FFu, kSeriesD = 0xFF000066u;

  ~KtRnMemoryGraph() { release(); }
  // Nothing when columns is 0; a failed allocation leaves the arrays null.
  void initialise(KtIAllocPool* allocator, const Source* source, uint32_t columns);
  void release();
  void setGeometry(float barWidth, float gap, float barHeight, float screenWidth, float screenHeight);
  void setPosition(float x, float y) {
    m_x = x;
    m_y = y;
  }
  float width() const { return static_cast<float>(m_columns) * (m_barWidth + m_gap); }
  void sample();
  void build();

  const uint32_t* series(uint32_t i) const { return m_series[i]; }
  uint32_t unflaggedBytes() const { return m_unflagged; }
  const KtRnQuadList& quads() const { return m_quads; }

private:
  void spread(uint32_t* series, const Block& block, uint32_t bucket) const;

  KtIAllocPool* m_allocator = nullptr;
  const Source* m_source = nullptr;
  uint32_t m_columns = 0;
  uint32_t* m_series[4] = {};
  float m_x = 0.0f, m_y = 0.0f, m_barWidth = 1.0f, m_barHeight = 64.0f, m_gap = 0.0f, m_sx = 1.0f, m_sy = 1.0f;
  uint32_t m_bucket = 0;
  uint32_t m_unflagged = 0;
  KtRnQuadList m_quads;
};

// The particle plug-in's statistics words of one frame, as the pages read them.
struct KtRnParticleStatWords {
  uint32_t effectsActive, effectsCreated, simpleActive, simpleCreated, advancedActive, advancedCreated;
  uint32_t simpleOverridden, advancedOverridden, simpleDying, advancedDying, simpleParticles, advancedParticles;
  uint32_t created, killed, visibleEmitters, visibleParticles;
  uint32_t particleBufferUse, particleBufferLimit, sharedUse, sharedSize, vertexUse, vertexSize, indexUse, indexSize;
  uint32_t killJob, simJob, newJob, visJob, fillJob, workspaceLimit;
};

class KtRnParticleStats {
public:
  static constexpr uint32_t kRingSize = 15;
  static constexpr uint32_t kOverlayLimit = 100;
  static constexpr uint32_t kPanelColour = 0xCC000000u, kTextColour = 0xB2FFFFFFu;
  static constexpr float kPanelSize = 1.2f;
  // Rings in the order the pages read them.
  enum Ring : uint32_t {
    kSimpleDying, kAdvancedDying, kSimpleParticles, kAdvancedParticles, kCreated, kKilled, kVisibleEmitters,
    kVisibleParticles, kParticleBuffer, kSharedBuffer, kVertexBuffer, kIndexBuffer, kUpdateJobs, kKillJob,
    kSimJob, kNewJob, kVisJob, kFillJob, kRingCount
  };
  struct Position {
    float x, y, z;
  };
  // The i-th effect: false when it is not playing, else its position.
  using EffectAt = bool (*)(const void* context, uint32_t i, Position& out);

  // The plug-in read by the pages and the overlay; null detaches (nothing is shown then).
  void attach(const void* plugin) { m_plugin = plugin; }
  const void* attached() const { return m_plugin; }
  void collect(const KtRnParticleStatWords& words);
  // Formats the pages; false (nothing built) without an attached plug-in.
  bool show();
  // Counts the playing effects inside the frustum, stopping at kOverlayLimit; sets the limit
  // flag when the limit was reached. The number counted.
  uint32_t overlayPass(const KtFrustum& frustum, uint32_t effectCount, EffectAt effectAt, const void* context);

  uint32_t average(Ring ring) const;
  uint32_t maximum(Ring ring) const;
  uint32_t current(Ring ring) const { return m_rings[ring][m_write[ring]]; }
  bool limitHit() const { return m_limitHit; }
  const char* page1() const { return m_page1; }
  const char* page2() const { return m_page2; }
  const char* extra() const { return m_extra; }
  float originX() const { return m_origin[0]; }
  float originY() const { return m_origin[1]; }

private:
  void push(Ring ring, uint32_t value);
  void line3(char*& out, const char* end, const char* format, Ring ring) const;

  float m_origin[4] = {-1.7f, 0.6f, 0.0f, 0.0f};
  const void* m_plugin = nullptr;
  KtRnParticleStatWords m_now{};
  uint32_t m_rings[kRingCount][kRingSize] = {};
  uint32_t m_write[kRingCount] = {};
  bool m_limitHit = false;
  char m_page1[1024] = {};
  char m_page2[1024] = {};
  char m_extra[96] = {};
};

// One pool's use as a bar with its caption.
class KtRnPoolBar {
public:
  static constexpr uint32_t kBackground = 0xFF660000u;
  virtual ~KtRnPoolBar() { release(); }
  // Nothing when the pool is null.
  virtual void initialise(KtIAllocPool* allocator, KtIAllocPool* pool, uint32_t columns);
  virtual void release();
  virtual void draw();

  void setPosition(float x, float y) {
    m_x = x;
    m_y = y;
  }
  void setSize(float width, float height) {
    m_width = width;
    m_height = height;
  }
  void clear() { m_quads.count = 0; }
  // False when the vertex arrays have no room for the quad.
  bool addQuad(float x, float y, float w, float h, uint32_t colour) { return addQuadTo(m_quads, x, y, w, h, colour); }
  // Six vertices: (x, y), (x, y + h), (x + w, y), (x + w, y), (x, y + h), (x + w, y + h).
  static bool addQuadTo(KtRnQuadList& quads, float x, float y, float w, float h, uint32_t colour);
  const KtRnQuadList& quads() const { return m_quads; }
  float aspect() const { return m_aspect; }
  const char* caption() const { return m_caption; }

protected:
  void takeArrays(uint32_t vertices);

  KtIAllocPool* m_allocator = nullptr;
  KtIAllocPool* m_pool = nullptr;
  uint32_t m_columns = 0;
  float m_x = 0.0f, m_y = 0.0f, m_width = 0.0f, m_height = 0.0f;
  float m_aspect = 1.7777778f;
  uint32_t m_background = kBackground, m_used0 = 0xFF00FF00u, m_used1 = 0xFF006600u;
  KtRnQuadList m_quads;
  char m_caption[512] = {};
};

// The scene-command-buffer pool, its prebuilt draw calls, the forward-light memory and the
// renderer's named memory areas as bars.
class KtRnMemoryBars : public KtRnPoolBar {
public:
  static constexpr uint32_t kVertices = 300;  // 50 bars
  static constexpr uint32_t kPoolColour = 0xFF00FFFFu, kDrawCallColour = 0xFF00FF00u, kInUseColour = 0xFF0000FFu;
  struct NamedEntry {
    const char* name;
    uint32_t size;
    uint32_t used;
  };

  void initialise(KtIAllocPool* allocator, KtIAllocPool* pool, uint32_t columns) override;
  void release() override;
  // Nothing without a source pool. Bars past the 50 the vertices hold are left out (logged once).
  void draw() override;

  void setDrawCallSize(uint32_t v) { m_drawCallSize = v; }
  void setDrawCallUsed(uint32_t v) { m_drawCallUsed = v; }
  void setForwardLightSize(uint32_t v) { m_forwardLightSize = v; }
  void setForwardLightUsed(uint32_t v) { m_forwardLightUsed = v; }
  void setNamedTable(const NamedEntry* entries, uint32_t count) {
    m_named = entries;
    m_namedCount = count;
  }
  // The row and column of named entry i (single precision, as drawn).
  static void namedPlace(uint32_t i, float& column, float& row);
  const char* forwardLightCaption() const { return m_lightCaption; }

private:
  uint32_t m_drawCallSize = 0, m_drawCallUsed = 0, m_forwardLightSize = 0, m_forwardLightUsed = 0;
  const NamedEntry* m_named = nullptr;
  uint32_t m_namedCount = 0;
  bool m_loggedFull = false;
  char m_lightCaption[128] = {};
};
