// The renderer's developer read-outs: sampling, page texts and their quads.
#include "render/kt_rn_statistics_pages.h"

#include "base/core/kt_log.h"
#include "base/core/memory/kt_ialloc_pool.h"
#include "base/math/kt_frustum.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace {
// The block comes back zero-filled and no constructor runs, so T has to be a plain type for which
// zero bytes are a valid value. Null is passed on when the pool has no room, and the callers test
// for it.
template <typename T>
T* take(KtIAllocPool* allocator, uint32_t count) {
  void* block = allocator->allocateAligned(count * static_cast<uint32_t>(sizeof(T)), 1);
  if (block != nullptr) std::memset(block, 0, count * sizeof(T));
  return static_cast<T*>(block);
}

// Null is accepted for either argument, so a release can run on an object that never got its
// arrays or got only some of them.
void give(KtIAllocPool* allocator, void* block) {
  if (allocator != nullptr && block != nullptr) (void)allocator->deallocate(block);  // a block it gave
}

// The old pointers are overwritten without being freed, so a list that still owns arrays has to go
// through releaseQuads first.
void takeQuads(KtRnQuadList& quads, KtIAllocPool* allocator, uint32_t vertices) {
  quads.positions = reinterpret_cast<float(*)[4]>(take<float>(allocator, vertices * 4));
  quads.colours = take<uint32_t>(allocator, vertices);
  // The capacity is non-zero only when both arrays exist. If just one was obtained, appendQuad
  // refuses every quad, while the pointer stays in the list for releaseQuads to return.
  quads.capacity = quads.positions != nullptr && quads.colours != nullptr ? vertices : 0;
  quads.count = 0;
}

void releaseQuads(KtRnQuadList& quads, KtIAllocPool* allocator) {
  give(allocator, quads.positions);
  give(allocator, quads.colours);
  quads = KtRnQuadList{};
}

// Writes one rectangle as two triangles, six vertices in all, which share the edge from (x, y + h)
// to (x + w, y).
bool appendQuad(KtRnQuadList& quads, float x, float y, float w, float h, uint32_t colour) {
  // The test covers all six vertices before the first is written, so a full list never ends in
  // half a quad. A capacity of 30 takes five quads and refuses the sixth.
  if (quads.count + 6 > quads.capacity) return false;
  const float corners[6][2] = {{x, y}, {x, y + h}, {x + w, y}, {x + w, y}, {x, y + h}, {x + w, y + h}};
  for (const auto& c : corners) {
    float* p = quads.positions[quads.count];
    p[0] = c[0];
    p[1] = c[1];
    p[2] = 0.0f;
    p[3] = 1.0f;
    quads.colours[quads.count++] = colour;
  }
  return true;
}
} // namespace

// ---- memory graph

void KtRnMemoryGraph::initialise(KtIAllocPool* allocator, const Source* source, uint32_t columns) {
  // A rejected call returns before release(), so a graph that was already set up keeps its arrays.
  // release() in turn has to run before m_allocator is replaced, because the old arrays go back to
  // the allocator they came from.
  if (columns == 0 || allocator == nullptr) return;
  release();
  m_allocator = allocator;
  m_source = source;
  m_columns = columns;
  for (uint32_t*& s : m_series) s = take<uint32_t>(allocator, columns);
  // Four series of six vertices make 24 for each column, and the background takes 6 more: 100
  // columns need 2406 vertices, which is 401 quads.
  takeQuads(m_quads, allocator, columns * 24 + 6);
}

// Setting the series to null and the capacity to 0 is what turns later calls of sample and build
// into early returns until the next initialise.
void KtRnMemoryGraph::release() {
  for (uint32_t*& s : m_series) {
    give(m_allocator, s);
    s = nullptr;
  }
  releaseQuads(m_quads, m_allocator);
  m_columns = 0;
}

void KtRnMemoryGraph::setGeometry(float barWidth, float gap, float barHeight, float screenWidth, float screenHeight) {
  m_barWidth = barWidth;
  m_gap = gap;
  m_barHeight = barHeight;
  // Scale from pixels to the range -1 to 1; build subtracts the 1. On a screen 1280 wide the
  // factor is 2 / 1280, so pixel 640 lands on 0. A size of zero or less gives a factor of 1
  // instead of a division by zero.
  m_sx = screenWidth > 0.0f ? 2.0f / screenWidth : 1.0f;
  m_sy = screenHeight > 0.0f ? 2.0f / screenHeight : 1.0f;
}

// Adds the bytes of a block to each bucket it overlaps. With buckets of 100, a block at offset 250
// of size 200 adds 50 to column 2, 100 to column 3 and 50 to column 4. A block that starts below
// the base is ignored as a whole, and bytes past the last column are dropped. The bucket must not
// be 0.
void KtRnMemoryGraph::spread(uint32_t* series, const Block& block, uint32_t bucket) const {
  if (block.address < m_source->base) return;
  uint64_t i = (block.address - m_source->base) / bucket;
  uint64_t left = block.size;
  uint64_t share = (i + 1) * bucket - (block.address - m_source->base);  // to the end of bucket i
  while (left != 0 && i < m_columns) {
    if (share > left) share = left;
    series[i++] += static_cast<uint32_t>(share);
    left -= share;
    share = bucket;
  }
}

// Rebuilds the four series from nothing on each call, so no counts carry over from the last one.
// Non-null series also imply at least one column, which keeps the division for m_bucket valid.
void KtRnMemoryGraph::sample() {
  m_unflagged = 0;
  if (m_source == nullptr || m_series[0] == nullptr || m_series[1] == nullptr || m_series[2] == nullptr ||
      m_series[3] == nullptr)
    return;
  for (uint32_t* s : m_series) std::memset(s, 0, m_columns * sizeof(uint32_t));
  // The division rounds down: 1000 bytes over 300 columns give buckets of 3 bytes, which cover the
  // first 900. A source smaller than the column count gives 0, and then build draws the background
  // alone.
  m_bucket = m_source->size / m_columns;
  if (m_bucket == 0) return;
  for (uint32_t b = 0; b < m_source->secondCount; ++b) {
    const Block& block = m_source->second[b];
    // Counts the whole size of the block, even where spread drops a part of it, and takes in
    // blocks of the second list only.
    if (block.flag == 0) m_unflagged += block.size;
    // The second list fills series 2 and 3, the first list 0 and 1, with the flagged blocks in the
    // odd ones. build relies on that parity when it rounds.
    spread(m_series[block.flag != 0 ? 3 : 2], block, m_bucket);
  }
  for (uint32_t b = 0; b < m_source->firstCount; ++b) {
    const Block& block = m_source->first[b];
    spread(m_series[block.flag != 0 ? 1 : 0], block, m_bucket);
  }
}

// Turns the series of the last sample into quads, so sample has to run first for fresh bars. The
// background is appended first and the bars follow it.
void KtRnMemoryGraph::build() {
  m_quads.count = 0;
  if (m_quads.capacity == 0) return;
  const float step = m_barWidth + m_gap;
  (void)appendQuad(m_quads, m_x * m_sx - 1.0f, m_y * m_sy - 1.0f, static_cast<float>(m_columns) * step * m_sx,
                   m_barHeight * m_sy, kBackground);
  if (m_bucket == 0) return;
  const float bucket = static_cast<float>(m_bucket);
  const uint32_t colours[4] = {kSeriesA, kSeriesB, kSeriesC, kSeriesD};
  for (uint32_t i = 0; i < m_columns; ++i) {
    const float left = m_sx * (m_x + static_cast<float>(i) * step) - 1.0f;
    float bottom = m_y;  // the series of a column stand one on another, A at the bottom
    for (uint32_t s = 0; s < 4; ++s) {
      // The share of the bucket in use, in pixels. With a bar height of 50 and a bucket of 1000,
      // 10 bytes give 0.5: one pixel in a flagged series, none in the others.
      const float exact = m_barHeight * static_cast<float>(m_series[s][i]) / bucket;
      // the flagged series round up, so any use shows
      const float pixels = (s & 1) != 0 ? std::ceil(exact) : std::floor(exact);
      // Empty bars use no vertices and leave the base of the next bar where it was.
      if (pixels <= 0.0f) continue;
      (void)appendQuad(m_quads, left, bottom * m_sy - 1.0f, m_barWidth * m_sx, pixels * m_sy, colours[s]);
      bottom += pixels;
    }
  }
}

// ---- particle statistics

void KtRnParticleStats::push(Ring ring, uint32_t value) {
  // The index moves before the write, so m_write stays on the newest sample. After the last place
  // it wraps to 0 and the oldest value is overwritten.
  m_write[ring] = m_write[ring] == kRingSize - 1 ? 0 : m_write[ring] + 1;
  m_rings[ring][m_write[ring]] = value;
}

// The sum is 64 bits wide because a ring of large 32-bit values would overflow a narrower one. The
// quotient is rounded down.
uint32_t KtRnParticleStats::average(Ring ring) const {
  uint64_t sum = 0;
  for (uint32_t v : m_rings[ring]) sum += v;
  return static_cast<uint32_t>(sum / kRingSize);  // the missing samples of a short history are 0
}

// The maximum of the samples still in the ring, not of the whole run: a peak is forgotten after
// kRingSize further pushes.
uint32_t KtRnParticleStats::maximum(Ring ring) const {
  uint32_t most = 0;
  for (uint32_t v : m_rings[ring]) most = v > most ? v : most;
  return most;
}

void KtRnParticleStats::collect(const KtRnParticleStatWords& w) {
  m_now = w;
  // The position in this array is the ring number, so the order has to match the Ring enumeration.
  // A new ring needs its value at the same place; a missing value at the end would silently become
  // 0. The update-jobs ring receives the sum of the kill, sim and new jobs.
  const uint32_t samples[kRingCount] = {w.simpleDying,       w.advancedDying,
                                        w.simpleParticles,   w.advancedParticles,
                                        w.created,           w.killed,
                                        w.visibleEmitters,   w.visibleParticles,
                                        w.particleBufferUse, w.sharedUse,
                                        w.vertexUse,         w.indexUse,
                                        w.killJob + w.simJob + w.newJob,
                                        w.killJob,           w.simJob,
                                        w.newJob,            w.visJob,
                                        w.fillJob};
  for (uint32_t r = 0; r < kRingCount; ++r) push(static_cast<Ring>(r), samples[r]);
}

// Appends one line and moves out past it. The format has to take three unsigned values, in the
// order average, maximum, current.
void KtRnParticleStats::line3(char*& out, const char* end, const char* format, Ring ring) const {
  const int n = std::snprintf(out, static_cast<size_t>(end - out), format, average(ring), maximum(ring), current(ring));
  // snprintf returns the length the full text would have had, so a cut line must not advance by n.
  // With 10 bytes left and a line of 48, out moves 9, onto the terminator, and later lines add
  // nothing.
  if (n > 0) out += n < end - out ? n : end - out - 1;
}

// Formats the texts from what collect and overlayPass left behind, so both should run before it.
// Plain counts and limits come from m_now, averages and maxima from the rings. Without a plugin
// the old texts stay as they are.
bool KtRnParticleStats::show() {
  if (m_plugin == nullptr) return false;
  char* out = m_page1;
  const char* end = m_page1 + sizeof(m_page1);
  const KtRnParticleStatWords& w = m_now;
  int n = std::snprintf(out, sizeof(m_page1),
                        "Effects (active/created):         %4u/%4u\nSim Emitters (active/created):    %4u/%4u\n"
                        "Adv Emitters (active/created):    %4u/%4u\nSim Overridden Emitters:          %4u\n"
                        "Adv Overridden Emitters:          %4u\n",
                        w.effectsActive, w.effectsCreated, w.simpleActive, w.simpleCreated, w.advancedActive,
                        w.advancedCreated, w.simpleOverridden, w.advancedOverridden);
  out += n > 0 ? n : 0;
  line3(out, end, "Sim Dying Emitters(avg/max/curr): %4u/%4u/%4u\n", kSimpleDying);
  line3(out, end, "Adv Dying Emitters(avg/max/curr): %4u/%4u/%4u\n", kAdvancedDying);
  line3(out, end, "Sim Particles (avg/max/curr):     %4u/%4u/%4u\n", kSimpleParticles);
  line3(out, end, "Adv Particles (avg/max/curr):     %4u/%4u/%4u\n", kAdvancedParticles);
  line3(out, end, "Particles Created (avg/max/curr): %4u/%4u/%4u\n", kCreated);
  line3(out, end, "Particles Killed (avg/max/curr):  %4u/%4u/%4u\n", kKilled);
  line3(out, end, "Visible Emitters (avg/max/curr):  %4u/%4u/%4u\n", kVisibleEmitters);
  line3(out, end, "Visible Particles (avg/max/curr): %4u/%4u/%4u\n", kVisibleParticles);
  (void)std::snprintf(
      m_page2, sizeof(m_page2),
      "Particle Buffer (avg, limit):  %7uB/%7uB\nShared Buffer (avg, limit):    %7uB/%7uB\n"
      "Vertex Buffer (avg, limit):    %7uB/%7uB\nIndex Buffer (avg, limit):     %7uB/%7uB\n\n"
      "Update Job Buffers (avg, limit): %7uB/%7uB\nKill Job Buffer (avg, limit):    %7uB/%7uB\n"
      "Sim  Job Buffer (avg, limit):    %7uB/%7uB\nNew  Job Buffer (avg, limit):    %7uB/%7uB\n"
      "Vis  Job Buffer (avg):           %7uB\nFill Job Buffer (avg):           %7uB\n",
      average(kParticleBuffer), w.particleBufferLimit, average(kSharedBuffer), w.sharedSize, average(kVertexBuffer),
      w.vertexSize, average(kIndexBuffer), w.indexSize, average(kUpdateJobs), w.workspaceLimit, average(kKillJob),
      w.workspaceLimit, average(kSimJob), w.workspaceLimit, average(kNewJob), w.workspaceLimit, average(kVisJob),
      average(kFillJob));
  (void)std::snprintf(m_extra, sizeof(m_extra), "Extra Info:\n%s\n",
                      m_limitHit ? "Warning: Hit debug render limit, some effect may not appear." : "");
  return true;
}

// Counts the effects whose position lies in the frustum. Only the point is tested, with no radius,
// and a point exactly on a plane counts as inside. Effects for which effectAt returns false are
// passed over.
uint32_t KtRnParticleStats::overlayPass(const KtFrustum& frustum, uint32_t effectCount, EffectAt effectAt,
                                        const void* context) {
  uint32_t counted = 0;
  for (uint32_t i = 0; i < effectCount && counted < kOverlayLimit; ++i) {
    Position p{};
    if (!effectAt(context, i, p)) continue;
    bool inside = true;
    for (const auto& plane : frustum.planes)
      inside = inside && plane.x * p.x + plane.y * p.y + plane.z * p.z + plane.w >= 0.0f;
    if (inside) ++counted;
  }
  // Also true when exactly kOverlayLimit effects are in view, since the loop stops there without
  // asking for the rest.
  m_limitHit = counted == kOverlayLimit;
  return counted;
}

// ---- pool bar

void KtRnPoolBar::takeArrays(uint32_t vertices) {
  // takeQuads overwrites the pointers, so the present arrays have to be returned first.
  releaseQuads(m_quads, m_allocator);
  takeQuads(m_quads, m_allocator, vertices);
}

void KtRnPoolBar::initialise(KtIAllocPool* allocator, KtIAllocPool* pool, uint32_t columns) {
  if (pool == nullptr || allocator == nullptr) return;
  m_allocator = allocator;
  m_pool = pool;
  m_columns = columns;
  takeArrays(columns * 24 + 6);
}

void KtRnPoolBar::release() {
  releaseQuads(m_quads, m_allocator);
}

// Lets code outside this source file reach appendQuad, which has internal linkage.
bool KtRnPoolBar::addQuadTo(KtRnQuadList& quads, float x, float y, float w, float h, uint32_t colour) {
  return appendQuad(quads, x, y, w, h, colour);
}

void KtRnPoolBar::draw() {
  clear();
  if (m_pool == nullptr) return;
  const uint32_t capacity = m_pool->getCapacity();
  const uint32_t used = m_pool->getUsedSize();
  (void)addQuad(m_x, m_y, m_width, m_height, m_background);
  // An empty pool shows the background alone, which also avoids dividing by zero. With a width of
  // 0.5 and 30 of 120 bytes used, the bar is 0.125 wide.
  if (capacity != 0)
    (void)addQuad(m_x, m_y, m_width * static_cast<float>(used) / static_cast<float>(capacity), m_height, m_used0);
  const char* name = m_pool->getName();
  (void)std::snprintf(m_caption, sizeof(m_caption), "Name: %s\nSize: %d\nUsed: %d", name != nullptr ? name : "",
                      static_cast<int>(capacity), static_cast<int>(used));
}

// ---- memory bars

void KtRnMemoryBars::initialise(KtIAllocPool* allocator, KtIAllocPool* pool, uint32_t columns) {
  if (pool == nullptr || allocator == nullptr) return;
  m_allocator = allocator;
  m_pool = pool;
  m_columns = columns;
  // The vertex count is fixed here and does not depend on columns, unlike the pool bar's.
  takeArrays(kVertices);
}

void KtRnMemoryBars::release() {
  KtRnPoolBar::release();
}

// Repeats the additions of draw one by one instead of multiplying, so that rounding falls the same
// way near the -0.8 limit. Entries 0 to 11 run from 0.85 down to about -0.8 in the first column;
// entry 12 starts the next at column 0.35, row 0.85.
void KtRnMemoryBars::namedPlace(uint32_t i, float& column, float& row) {
  row = 1.0f;
  column = 0.0f;
  for (uint32_t k = 0; k <= i; ++k) {
    row += -0.15f;
    if (row < -0.8f) {
      column += 0.35f;
      row = 0.85f;
    }
  }
}

void KtRnMemoryBars::draw() {
  clear();
  if (m_pool == nullptr) return;
  const float width = m_width, height = m_height;
  const uint32_t totalBytes = m_pool->getCapacity(), usedBytes = m_pool->getUsedSize();
  // A total of 1 for an empty pool keeps the divisions below defined.
  const float total = totalBytes != 0 ? static_cast<float>(totalBytes) : 1.0f;
  const float g = static_cast<float>(usedBytes) * width / total;
  bool room = addQuad(m_x, m_y, width, height, m_background);
  room = addQuad(m_x, m_y, g, height, kPoolColour) && room;
  // The draw-call block begins where the pool's used part ends, and its own used part is laid over
  // it from the same edge. With width 1, capacity 1000, 400 used, and a draw-call size of 200 with
  // 50 in use, the bars span 0 to 0.4, 0.4 to 0.6 and 0.4 to 0.45.
  room = addQuad(m_x + g, m_y, width * static_cast<float>(m_drawCallSize) / total, height, kDrawCallColour) && room;
  room = addQuad(m_x + g, m_y, width * static_cast<float>(m_drawCallUsed) / total, height, kInUseColour) && room;
  // addQuad stands before room in these conditions, so each bar is still tried after a failure and
  // room remembers that one failed.
  room = addQuad(m_x, -0.1f, width, height, m_background) && room;
  const float light = m_forwardLightSize != 0 ? static_cast<float>(m_forwardLightUsed) / m_forwardLightSize : 0.0f;
  room = addQuad(m_x, -0.1f, width * light, height, kInUseColour) && room;
  (void)std::snprintf(m_caption, sizeof(m_caption),
                      "SCB Memory \nSize: %d\nUsed: %d\nPrebuilt: %d\nDrawcall: %d\nUsed: %d", int(totalBytes),
                      int(usedBytes + m_drawCallSize), int(usedBytes), int(m_drawCallSize), int(m_drawCallUsed));
  (void)std::snprintf(m_lightCaption, sizeof(m_lightCaption), "Forward Light Memory \nSize: %d\nUsed: %d",
                      int(m_forwardLightSize), int(m_forwardLightUsed));
  float row = 1.0f, column = 0.0f;
  for (uint32_t i = 0; i < m_namedCount && room; ++i) {
    const NamedEntry& e = m_named[i];
    // The same steps as in namedPlace; a change to one has to be made in the other, or positions
    // from there no longer meet the bars.
    row += -0.15f;
    if (row < -0.8f) {
      column += 0.35f;
      row = 0.85f;
    }
    // A full entry is 0.3 wide, like its background, so 25 of 100 bytes give 0.075. An entry of
    // size 0 gets an empty bar.
    const float share = e.size != 0 ? static_cast<float>(e.used) * 0.3f / static_cast<float>(e.size) : 0.0f;
    room = addQuad(column, row, 0.3f, 0.025f, m_background) && addQuad(column, row, share, 0.025f, kInUseColour);
  }
  // the vertices hold 50 bars: the named entries past them are left out
  if (!room && !m_loggedFull) {
    // Limits the message to one per object, however often draw runs.
    m_loggedFull = true;
    // Six quads are fixed and each named entry takes two, so 50 quads leave room for (50 - 6) / 2
    // = 22 entries.
    KtLog::outputArgs("RENDER", "memory bars: %u named entries, only the first %u drawn\n", m_namedCount,
                      (kVertices / 6 - 6) / 2);
  }
}
