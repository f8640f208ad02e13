// The UI renderer's frames: records, parameter blocks and glyph quads of the UI pass.
#include "ui/kt_ui_renderer.h"

#include "base/core/kt_log.h"
#include "base/core/kt_string.h"
#include "base/core/memory/kt_pool_new.h"

#include <cmath>
#include <cstring>
#include <limits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// The glyph quads are most of a text frame's work: built for AVX2 as well, taken where the
// processor has it. The same operations in either, so the same vertices.
#if defined(__x86_64__) && defined(__GNUC__)
#define KT_UI_QUAD_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define KT_UI_QUAD_CLONES
#endif

namespace {
constexpr uint32_t kVerticesPerFrame = (KtUIRenderer::kMaxQuads + 1) * 6;

void put(uint8_t* block, int32_t offset, const KtVector4& v) {
  if (offset >= 0) std::memcpy(block + offset, &v, sizeof(v));
}
void put(uint8_t* block, int32_t offset, const KtMatrix4& m) {
  if (offset >= 0) std::memcpy(block + offset, &m, sizeof(m));
}

// Plain comparisons: fmin/fmax are library calls under strict floating point.
[[maybe_unused]] inline float lesser(float a, float b) { return b < a ? b : a; }
[[maybe_unused]] inline float greater(float a, float b) { return b > a ? b : a; }

[[maybe_unused]] inline void writeCorner(KtUIGlyphVertex& out, float x, float y, float z, float u, float v, float w) {
  out = KtUIGlyphVertex{{x, y, z}, {0, 0, -1}, 0, {u, v, w, 0}};
}

#if defined(__SSE2__)
// A quad is 66 floats: six vertices of position, normal (0, 0, -1), an unused word and texture
// data (u, v, w, 0). A quad starts 16-byte aligned or 8 bytes past it (264 = 16.5 x 16), so both
// phases are written as whole aligned vectors, none straddling a cache line. The pieces below
// are named by the floats they hold: p a corner (x, y, z, 0), e an edge's normal and u
// (0, -1, 0, u), t a corner's texture (v, w, 0, 0).
struct UIQuadCorners {
  __m128 p0, p1, p2, p3, left, right, low, high;
};
inline __m128 uiShiftUp(__m128 a) { return _mm_castsi128_ps(_mm_slli_si128(_mm_castps_si128(a), 4)); }
// (v, w, 0, next x)
inline __m128 uiTexNext(__m128 t, __m128 p) {
  return _mm_shuffle_ps(t, _mm_unpacklo_ps(_mm_setzero_ps(), p), _MM_SHUFFLE(1, 0, 1, 0));
}
// (y, z, 0, 0)
inline __m128 uiCornerRest(__m128 p) { return _mm_shuffle_ps(p, p, _MM_SHUFFLE(3, 3, 2, 1)); }
// (-1, 0, u, v)
inline __m128 uiNormalTex(__m128 e, __m128 t) {
  return _mm_shuffle_ps(e, _mm_shuffle_ps(e, t, _MM_SHUFFLE(0, 0, 3, 3)), _MM_SHUFFLE(2, 0, 2, 1));
}
// (w, 0, next x, next y)
inline __m128 uiTexTail(__m128 t, __m128 p) { return _mm_shuffle_ps(t, p, _MM_SHUFFLE(1, 0, 2, 1)); }
// (z, 0, 0, -1)
inline __m128 uiCornerNormal(__m128 p, __m128 e) { return _mm_shuffle_ps(p, e, _MM_SHUFFLE(1, 0, 3, 2)); }
// (0, u, v, w)
inline __m128 uiUnusedTex(__m128 e, __m128 t) { return _mm_shuffle_ps(e, t, _MM_SHUFFLE(1, 0, 3, 2)); }
// (u, v, w, 0)
inline __m128 uiTex(__m128 e, __m128 t) {
  return _mm_or_ps(_mm_castsi128_ps(_mm_srli_si128(_mm_castps_si128(e), 12)), uiShiftUp(t));
}

// Corners 0, 1, 2, 3, 2, 1 from a 16-byte aligned start.
inline void uiQuadEven(float* v, const UIQuadCorners& q, __m128 normal) {
  const __m128 texNext = uiTexNext(q.low, q.p1), rest = uiCornerRest(q.p1);
  const __m128 normalTex = uiNormalTex(q.left, q.high), tail = uiTexTail(q.high, q.p2);
  _mm_store_ps(v, q.p0);
  _mm_store_ps(v + 4, q.left);
  _mm_store_ps(v + 8, texNext);
  _mm_store_ps(v + 12, rest);
  _mm_store_ps(v + 16, normalTex);
  _mm_store_ps(v + 20, tail);
  _mm_store_ps(v + 24, uiCornerNormal(q.p2, q.right));
  _mm_store_ps(v + 28, uiUnusedTex(q.right, q.low));
  _mm_store_ps(v + 32, uiShiftUp(q.p3));
  _mm_store_ps(v + 36, normal);
  _mm_store_ps(v + 40, uiTex(q.right, q.high));
  _mm_store_ps(v + 44, q.p2);
  _mm_store_ps(v + 48, q.right);
  _mm_store_ps(v + 52, texNext);
  _mm_store_ps(v + 56, rest);
  _mm_store_ps(v + 60, normalTex);
  _mm_storel_pi(reinterpret_cast<__m64*>(v + 64), tail);
}

// The same from a start 8 bytes past an aligned one.
inline void uiQuadOdd(float* v, const UIQuadCorners& q, __m128 normal) {
  const __m128 shifted = uiShiftUp(q.p1), tex = uiTex(q.left, q.high);
  _mm_storel_pi(reinterpret_cast<__m64*>(v), q.p0);
  _mm_store_ps(v + 2, uiCornerNormal(q.p0, q.left));
  _mm_store_ps(v + 6, uiUnusedTex(q.left, q.low));
  _mm_store_ps(v + 10, shifted);
  _mm_store_ps(v + 14, normal);
  _mm_store_ps(v + 18, tex);
  _mm_store_ps(v + 22, q.p2);
  _mm_store_ps(v + 26, q.right);
  _mm_store_ps(v + 30, uiTexNext(q.low, q.p3));
  _mm_store_ps(v + 34, uiCornerRest(q.p3));
  _mm_store_ps(v + 38, uiNormalTex(q.right, q.high));
  _mm_store_ps(v + 42, uiTexTail(q.high, q.p2));
  _mm_store_ps(v + 46, uiCornerNormal(q.p2, q.right));
  _mm_store_ps(v + 50, uiUnusedTex(q.right, q.low));
  _mm_store_ps(v + 54, shifted);
  _mm_store_ps(v + 58, normal);
  _mm_store_ps(v + 62, tex);
}
#endif

// The slot's own record when it is one of the table's, else the table's record of its character.
[[maybe_unused]] inline const KtUIGlyphRecord* uiRendererGlyphOf(const KtUIGlyphTables& glyphs, const KtUIGlyphSlot& slot) {
  const auto at = reinterpret_cast<uintptr_t>(slot.glyph), first = reinterpret_cast<uintptr_t>(glyphs.glyphs);
  if (at - first < uintptr_t(glyphs.glyphCount) * sizeof(KtUIGlyphRecord)) return slot.glyph;
  return glyphs.find(slot.ch);
}

KtVector4 translationOf(const KtMatrix4& m) { return {m.col[3].x, m.col[3].y, m.col[3].z, 1.0f}; }
} // namespace

KtUIRenderer::KtUIRenderer(KtIAllocPool* allocator)
    : m_allocator(allocator), m_fonts(allocator), m_commands(allocator), m_lightSets(allocator) {
  (void)m_commands.setCapacity(0, KtVector<FontCommand>::kUnbounded);
  (void)m_lightSets.setCapacity(0, KtVector<KtUILightSet*>::kUnbounded);
  for (FrameStore& f : m_frames) {
    f.arena = static_cast<uint8_t*>(allocator->allocateAligned(kArenaBytes, 16));
    f.text = static_cast<KtUIDrawRecord*>(allocator->allocateAligned(sizeof(KtUIDrawRecord) * kMaxTextRecords, 16));
    f.meshes = static_cast<KtUIDrawRecord*>(allocator->allocateAligned(sizeof(KtUIDrawRecord) * kMaxMeshRecords, 16));
    f.ranges = static_cast<KtUITextRange*>(allocator->allocateAligned(sizeof(KtUITextRange) * kMaxTextRanges, 16));
    f.vertices =
        static_cast<KtUIGlyphVertex*>(allocator->allocateAligned(sizeof(KtUIGlyphVertex) * kVerticesPerFrame, 16));
    if (!f.arena || !f.text || !f.meshes || !f.ranges || !f.vertices)
      m_status = KT_FAIL(KtErr::kNoMemory, "UI renderer: no room for its frames");
  }
}

KtUIRenderer::~KtUIRenderer() {
  for (FrameStore& f : m_frames)
    for (void* block : {static_cast<void*>(f.arena), static_cast<void*>(f.text), static_cast<void*>(f.meshes),
                        static_cast<void*>(f.ranges), static_cast<void*>(f.vertices)})
      if (block != nullptr) ktPoolFree(m_allocator, block);
  for (auto& pair : m_fonts) ktPoolDelete(m_allocator, pair.value);
  m_fonts.clear();
  for (KtUILightSet* set : m_lightSets) ktPoolDelete(m_allocator, set);
}

const KtUILightSet* KtUIRenderer::findLightSet(uint32_t lightSet, uint8_t group) const {
  for (const KtUILightSet* set : m_lightSets)
    if (set->id == lightSet && set->group == group) return set;
  return nullptr;
}

KtUILightSet* KtUIRenderer::lightSetOf(uint32_t lightSet, uint8_t group) {
  if (const KtUILightSet* found = findLightSet(lightSet, group)) return const_cast<KtUILightSet*>(found);
  auto* made = ktPoolNew<KtUILightSet>(m_allocator);
  if (made == nullptr || m_lightSets.append(made) != 0) {
    if (made != nullptr) ktPoolDelete(m_allocator, made);
    (void)KT_FAIL(KtErr::kNoMemory, "UI renderer: no room for light set %u (group %u); its lights are skipped", lightSet, group);
    return nullptr;
  }
  made->id = lightSet;
  made->group = group;
  return made;
}

void KtUIRenderer::setAmbientLight(uint32_t lightSet, uint8_t group, const KtVector4& position, const KtVector4& rotation,
                                   const KtVector4& ambient) {
  KtUILightSet* set = lightSetOf(lightSet, group);
  if (set == nullptr) return;
  set->position = position, set->rotation = rotation, set->ambient = ambient;
}

void KtUIRenderer::setLight(uint32_t lightSet, uint8_t group, uint32_t index, uint32_t flags, const KtVector4& position,
                            const KtVector4& direction, const KtVector4& colour, const KtVector4& attenuation,
                            const KtVector4& cone) {
  if (index > 2) return;
  KtUILightSet* set = lightSetOf(lightSet, group);
  if (set == nullptr) return;
  set->lights[index] = {flags, position, direction, colour, attenuation, cone};
}

uint8_t* KtUIRenderer::takeParameters(uint32_t size) {
  // Blocks stay 16-aligned: each one's size is rounded up in the arena.
  const uint32_t rounded = (size + 15u) & ~15u;
  if (size == 0 || rounded > kArenaBytes - m_arenaOffset) return nullptr;
  uint8_t* block = m_frames[m_frame].arena + m_arenaOffset;
  m_arenaOffset += rounded;
  std::memset(block, 0, size);
  return block;
}

void KtUIRenderer::fillRecord(KtUIDrawRecord& record, uint8_t passLayer, uint8_t displays) const {
  record.layerMask = displays & 3u;
  record.technique = kDefault;
  record.passLayer = passLayer;
  for (uint32_t d = 0; d < 2; ++d)
    record.clip[d] = m_stackTop[d] == kNoClip ? kNoClip : m_stack[d][m_stackTop[d]];
}

void KtUIRenderer::drawMesh(const KtUIGeometryItem& geometry, const KtMatrix4& drawMatrix,
                            const KtUIMeshColours& colours, uint8_t passLayer, uint8_t displays) {
  if (m_status != 0 || geometry.renderData == nullptr || m_meshCount >= kMaxMeshRecords) return;
  KtUIDrawRecord& record = m_frames[m_frame].meshes[m_meshCount++];
  record = KtUIDrawRecord{};
  KtMatrix4 world;
  KtMatrix4::multiply(world, drawMatrix, geometry.matrix);
  record.sortPosition = translationOf(world);
  record.sortPosition.w = geometry.renderData->sphere.w;
  record.geometry = &geometry;
  // The render side reads the frame after the item may have gone: it keeps what it draws.
  record.drawStates = geometry.renderData->drawStates;
  record.meshCount = geometry.renderData->meshCount;
  fillRecord(record, passLayer, displays);
  record.parameterSize = geometry.parameterBlockSize;
  record.parameters = takeParameters(geometry.parameterBlockSize);
  uint8_t* block = record.parameters;
  if (block == nullptr) return;  // the record keeps its size, no block
  put(block, geometry.modelOffset, world);  // a block without the model parameter gets none
  put(block, geometry.rotationOffset, world);
  put(block, geometry.baseColourModifierOffset, colours.modifier);
  const bool modified = geometry.baseColourModifierOffset >= 0;
  put(block, geometry.tintOffset, modified ? KtVector4{1, 1, 1, colours.tint.w} : colours.tint);
  put(block, geometry.loadFillOffset, KtVector4{colours.fill, colours.fill, colours.fill, colours.fill});
  put(block, geometry.staticControlOffset, KtVector4{});
  // Only a mesh whose material has the dynamic sampler, with the register inside its block, shows it.
  const int32_t at = geometry.dynamicTextureOffset;
  if (colours.texture != nullptr && at >= 0 && uint32_t(at) + sizeof(KtUIBlockTexture) <= record.parameterSize) {
    KtUIBlockTexture entry;
    entry.texture = colours.texture;
    std::memcpy(block + at, &entry, sizeof(entry));
    record.texture = colours.texture;
  }
}

void KtUIRenderer::submitGeometry(const KtUIGeometryItem& item, const KtMatrix4& matrix, const KtUIColourSet& colours,
                                  uint8_t passLayer, uint8_t displays) {
  drawMesh(item, matrix, KtUIMeshColours{colours.tint, colours.second, 0.0f, colours.texture}, passLayer, displays);
}

void KtUIRenderer::writeTextParameters(const KtUIRenderFontEntry& entry, const KtUITextBatch& batch,
                                       uint8_t* block) const {
  using E = KtUIRenderFontEntry;
  const int32_t* o = entry.offsets;
  const KtMatrix4 identity;
  put(block, o[E::kInstanceModel], identity);  // a block without the model parameter gets none
  put(block, o[E::kInstanceModelRotation], identity);
  const int32_t colourSlots[] = {E::kFontTintColor, E::kFontInsideColour, E::kFontOutlineColour,
                                 E::kLowLightTint,  E::kHighLightTint,    E::kDropShadowColour};
  for (uint32_t c = 0; c < KtUITextBatch::kColourCount; ++c) put(block, o[colourSlots[c]], batch.colours[c]);
  put(block, o[E::kDropOffset], KtVector4{batch.dropOffset[0], batch.dropOffset[1], 0, 0});
  put(block, o[E::kBoldness], KtVector4{batch.boldness, 0, 0, 0});
  put(block, o[E::kOutlineBoldness], KtVector4{batch.outlineBoldness, 0, 0, 0});
  put(block, o[E::kSoftness], KtVector4{batch.softness, 0, 0, 0});
  put(block, o[E::kOutlineSoftness], KtVector4{batch.outlineSoftness, 0, 0, 0});
  KtVector4 fade{batch.fadeX, batch.fadeX + batch.fadeWidth, std::numeric_limits<float>::infinity(), 1.0f};
  if (batch.fadeRange != 255.0f) {
    const float w = batch.fadeRange * batch.fadeWidth;
    fade = {batch.fadeX, batch.fadeX + batch.fadeWidth - w, 1.0f / w, 0.0f};
  }
  put(block, o[E::kStringFadeInfoX], fade);
  put(block, o[E::kStaticControl], KtVector4{});
}

KT_UI_QUAD_CLONES uint32_t KtUIRenderer::writeQuads(const KtUIGlyphTables& glyphs, KtUITextBatch& batch) {
  // slot x scale x rotation: the rotation stands x-z up into x-y, so a corner at (x, z) of the
  // glyph lies at the slot's origin + x * ax + z * az, ax the batch's x axis scaled by the
  // batch's x scale and az its y axis scaled by the batch's y scale.
  const KtMatrix4& m = batch.matrix;
  KtUIGlyphVertex* out = m_frames[m_frame].vertices;
  uint32_t quads = m_quadCount;
  const uint32_t before = quads;
#if defined(__SSE2__)
  // The same corners as origin + x * ax + z * az, gathered per axis: each corner is
  // c0 * (o.x + sx * x) + c1 * (o.y + sy * z) + (c2 * o.z + c3 * o.w), so a quad takes four
  // scalar products and four vector ones. The columns' w is dropped once, for the vertices' w.
  const __m128 xyz = _mm_castsi128_ps(_mm_set_epi32(0, -1, -1, -1));
  const __m128 c0 = _mm_and_ps(_mm_load_ps(&m.col[0].x), xyz), c1 = _mm_and_ps(_mm_load_ps(&m.col[1].x), xyz);
  const __m128 c2 = _mm_and_ps(_mm_load_ps(&m.col[2].x), xyz), c3 = _mm_and_ps(_mm_load_ps(&m.col[3].x), xyz);
  const float sx = batch.scale.x, sy = batch.scale.y;
  const __m128 normal = _mm_set_ps(0, -1, 0, 0), edge = _mm_set_ps(0, 0, -1, 0), one = _mm_set1_ps(1.0f);
  __m128 lo = _mm_set1_ps(1e30f), hi = _mm_set1_ps(-1e30f);
  // The stores below may alias anything: what the loop reads of the batch and the table is
  // taken into locals first, or each quad would load it again.
  const KtUIGlyphSlot* const slots = batch.slots;
  const uintptr_t tableFirst = reinterpret_cast<uintptr_t>(glyphs.glyphs);
  const uintptr_t tableBytes = uintptr_t(glyphs.glyphCount) * sizeof(KtUIGlyphRecord);
  float* v = &out[quads * 6].position[0];
  for (uint32_t i = quads < kMaxQuads ? batch.slotCount : 0; i-- > 0;) {
    const KtUIGlyphSlot& slot = slots[i];
    const KtUIGlyphRecord* g = reinterpret_cast<uintptr_t>(slot.glyph) - tableFirst < tableBytes
                                   ? slot.glyph
                                   : glyphs.find(slot.ch);
    if (g == nullptr) continue;
    const KtVector4 o = slot.origin;
    const __m128 base = _mm_add_ps(_mm_mul_ps(c2, _mm_set1_ps(o.z)), _mm_mul_ps(c3, _mm_set1_ps(o.w)));
    const float p = g->margin;
    // Corners 0 and 1 at x0 = -P, 2 and 3 at x1 = W + P; 0 and 2 at z0 = -(H + P) take V1 and
    // B, 1 and 3 at z1 = P take V0 and T. Written in the order 0, 1, 2, 3, 2, 1.
    const __m128 b0 = _mm_add_ps(_mm_mul_ps(c0, _mm_set1_ps(o.x + sx * -p)), base);
    const __m128 b1 = _mm_add_ps(_mm_mul_ps(c0, _mm_set1_ps(o.x + sx * (g->width + p))), base);
    const __m128 d0 = _mm_mul_ps(c1, _mm_set1_ps(o.y + sy * -(g->height + p)));
    const __m128 d1 = _mm_mul_ps(c1, _mm_set1_ps(o.y + sy * p));
    // Texture data from the record's (U0, V0, U1, V1) and (B, T): V runs down the texture.
    const __m128 uv = _mm_loadu_ps(&g->u0);
    const __m128 flipped = _mm_sub_ps(one, uv);
    const __m128 bt = _mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(&g->bottom)));
    const __m128 vbt = _mm_unpacklo_ps(_mm_shuffle_ps(flipped, flipped, _MM_SHUFFLE(1, 1, 1, 3)), bt);
    const __m128 zero = _mm_setzero_ps();
    const UIQuadCorners q{_mm_add_ps(b0, d0),
                          _mm_add_ps(b0, d1),
                          _mm_add_ps(b1, d0),
                          _mm_add_ps(b1, d1),
                          _mm_shuffle_ps(edge, _mm_unpacklo_ps(zero, uv), _MM_SHUFFLE(1, 0, 1, 0)),
                          _mm_shuffle_ps(edge, _mm_unpackhi_ps(zero, uv), _MM_SHUFFLE(1, 0, 1, 0)),
                          _mm_movelh_ps(vbt, zero),
                          _mm_movehl_ps(zero, vbt)};
    if (quads & 1)
      uiQuadOdd(v, q, normal);
    else
      uiQuadEven(v, q, normal);
    v += 6 * sizeof(KtUIGlyphVertex) / sizeof(float);
    // The quad's extent per axis: the smaller (larger) end of each of its two edges.
    lo = _mm_min_ps(lo, _mm_add_ps(_mm_min_ps(b0, b1), _mm_min_ps(d0, d1)));
    hi = _mm_max_ps(hi, _mm_add_ps(_mm_max_ps(b0, b1), _mm_max_ps(d0, d1)));
    if (++quads == kMaxQuads) break;
  }
  alignas(16) float loOut[4], hiOut[4];
  _mm_store_ps(loOut, lo);
  _mm_store_ps(hiOut, hi);
#else
  const float ax[3] = {m.col[0].x * batch.scale.x, m.col[0].y * batch.scale.x, m.col[0].z * batch.scale.x};
  const float az[3] = {m.col[1].x * batch.scale.y, m.col[1].y * batch.scale.y, m.col[1].z * batch.scale.y};
  float loOut[3] = {1e30f, 1e30f, 1e30f}, hiOut[3] = {-1e30f, -1e30f, -1e30f};
  for (uint32_t i = batch.slotCount; i-- > 0 && quads < kMaxQuads;) {
    const KtUIGlyphRecord* g = uiRendererGlyphOf(glyphs, batch.slots[i]);
    if (g == nullptr) continue;
    const KtVector4& o = batch.slots[i].origin;
    const float p = g->margin;
    const float x0 = -p, x1 = g->width + p, z0 = -(g->height + p), z1 = p;
    float b0[3], b1[3], d0[3], d1[3];
    for (uint32_t a = 0; a < 3; ++a) {
      const float origin = (&m.col[0].x)[a] * o.x + (&m.col[1].x)[a] * o.y + (&m.col[2].x)[a] * o.z +
                           (&m.col[3].x)[a] * o.w;
      b0[a] = origin + x0 * ax[a];
      b1[a] = origin + x1 * ax[a];
      d0[a] = z0 * az[a];
      d1[a] = z1 * az[a];
      loOut[a] = lesser(loOut[a], lesser(b0[a], b1[a]) + lesser(d0[a], d1[a]));
      hiOut[a] = greater(hiOut[a], greater(b0[a], b1[a]) + greater(d0[a], d1[a]));
    }
    KtUIGlyphVertex* v = out + quads * 6;
    const float vLow = 1 - g->v1, vHigh = 1 - g->v0;
    writeCorner(v[0], b0, d0, g->u0, vLow, g->bottom);
    writeCorner(v[1], b0, d1, g->u0, vHigh, g->top);
    writeCorner(v[2], b1, d0, g->u1, vLow, g->bottom);
    writeCorner(v[3], b1, d1, g->u1, vHigh, g->top);
    v[4] = v[2];
    v[5] = v[1];
    ++quads;
  }
#endif
  m_quadCount = quads;
  const uint32_t written = quads - before;
  if (written != 0) {
    const KtVector4 half{(hiOut[0] - loOut[0]) * 0.5f, (hiOut[1] - loOut[1]) * 0.5f, (hiOut[2] - loOut[2]) * 0.5f, 0};
    batch.sphere = {loOut[0] + half.x, loOut[1] + half.y, loOut[2] + half.z,
                    std::sqrt(half.x * half.x + half.y * half.y + half.z * half.z)};
  }
  return written;
}

void KtUIRenderer::drawTextBatch(KtUITextBatch& batch, uint8_t passLayer, uint8_t displays, float sortBias) {
  if (m_status != 0 || batch.slotCount == 0 || batch.font == nullptr) return;
  const KtUIRenderFontEntry* entry = findFontEntry(batch.font);
  if (entry == nullptr || !entry->isReady() || entry->glyphs == nullptr) return;
  // Quads go only into a mapped buffer, from the first publication on; records need a slot.
  if (!m_mapped || m_textCount >= kMaxTextRecords) return;
  KtUIDrawRecord& record = m_frames[m_frame].text[m_textCount];
  record = KtUIDrawRecord{};
  fillRecord(record, passLayer, displays);
  record.elementBounds = batch.elementBounds;
  record.sortBias = sortBias;
  record.parameterSize = entry->parameterBlockSize;
  record.parameters = takeParameters(entry->parameterBlockSize);
  if (record.parameters != nullptr) writeTextParameters(*entry, batch, record.parameters);
  const uint32_t first = m_quadCount;
  if (writeQuads(*entry->glyphs, batch) == 0) return;
  record.sortPosition = batch.sphere;
  if (m_rangeCount >= kMaxTextRanges) return;  // its quads stay in the buffer, undrawn
  m_frames[m_frame].ranges[m_rangeCount++] =
      KtUITextRange{m_textCount, batch.material, batch.material != nullptr ? batch.material->resourceId : 0, first,
                    m_quadCount};
  ++m_textCount;
}

void KtUIRenderer::pushClipRegion(uint32_t display, float minY, float maxY, float minX, float maxX) {
  const uint32_t d = display & 1;
  const uint32_t depth = m_stackTop[d] == kNoClip ? 0 : m_stackTop[d] + 1u;
  if (m_regionCount[d] >= kMaxClipRegions || depth >= kMaxClipRegions) return;
  uint8_t index = kNoClip;
  if (!(minY == 0.0f && maxY == 1.0f && minX == 0.0f && maxX == 1.0f)) {
    index = m_regionCount[d]++;
    const float region[4] = {minY, minX, maxY, maxX};
    std::memcpy(m_regions[d][index], region, sizeof(region));
  }
  m_stackTop[d] = static_cast<uint8_t>(depth);
  m_stack[d][depth] = index;
}

uint8_t KtUIRenderer::popClipRegion(uint32_t display) {
  const uint32_t d = display & 1;
  if (m_stackTop[d] == kNoClip) return kNoClip;
  m_stackTop[d] = m_stackTop[d] == 0 ? kNoClip : static_cast<uint8_t>(m_stackTop[d] - 1);
  return m_stackTop[d];
}

KtErrorCode KtUIRenderer::publishFrame() {
  if (m_status != 0) return 0;
  const FrameStore& f = m_frames[m_frame];
  std::memcpy(m_publishedRegions, m_regions, sizeof(m_regions));
  m_published = Frame{f.text, f.meshes, f.ranges, f.vertices, m_textCount, m_meshCount, m_rangeCount, m_quadCount,
                      m_publishedRegions};
  m_frame = (m_frame + 1) % kFrameCount;
  m_arenaOffset = m_textCount = m_meshCount = m_rangeCount = m_quadCount = 0;
  m_regionCount[0] = m_regionCount[1] = 0;
  m_stackTop[0] = m_stackTop[1] = kNoClip;
  m_mapped = true;
  m_cameraPending.store(true, std::memory_order_release);
  applyFontCommands();
  m_publications.fetch_add(1, std::memory_order_release);
  return 0;
}

void KtUIRenderer::discardFrame() { m_quadCount = m_textCount = m_rangeCount = 0; }

bool KtUIRenderer::takeCameraSetup(KtUIOrthoCamera& out) {
  if (!m_cameraPending.exchange(false, std::memory_order_acq_rel)) return false;
  out = KtUIOrthoCamera{};
  return true;
}

KtUIRenderer::Technique KtUIRenderer::chooseTechnique(uint32_t tier, bool text, bool hasReducedPass) {
  return tier == 0 && (text || hasReducedPass) ? kReduced : kDefault;
}

// ---- font entries ----

KtUIRenderFontEntry* KtUIRenderer::entryOf(const char* name) {
  auto* entry = m_fonts.find(name);
  return entry != nullptr ? *entry : nullptr;
}

const KtUIRenderFontEntry* KtUIRenderer::findFontEntry(const char* name) {
  // An element's batches name one font after another: the last entry is checked by its name
  // (the caller's text may change in place) before the map is hashed.
  if (m_lastFont != nullptr && name != nullptr && std::strcmp(m_lastFont->name, name) == 0) return m_lastFont;
  KtUIRenderFontEntry* entry = entryOf(name);
  if (entry != nullptr) m_lastFont = entry;
  return entry;
}

void KtUIRenderer::queue(const FontCommand& command) {
  KtMutexLock lock(m_commandLock);
  if (m_commands.append(command) != 0)
    (void)KT_FAIL(KtErr::kNoMemory, "UI renderer: font command for %s dropped", command.name);
}

void KtUIRenderer::fontCreated(const char* name) {
  FontCommand c{FontCommand::kCreate, {}, nullptr, 0, {}, 0};
  (void)KtString::copyBounded(c.name, name, sizeof(c.name));
  queue(c);
}

void KtUIRenderer::fontDestroyed(const char* name) {
  FontCommand c{FontCommand::kDestroy, {}, nullptr, 0, {}, 0};
  (void)KtString::copyBounded(c.name, name, sizeof(c.name));
  queue(c);
}

void KtUIRenderer::addMaterial(const char* font, const KtUIFontBatch& batch) {
  // Each text batch names its material; the font's text parameters follow its materials' layout.
  FontCommand c{FontCommand::kMaterial, {}, nullptr, 0, {}, batch.resourceId};
  (void)KtString::copyBounded(c.name, font, sizeof(c.name));
  queue(c);
}

void KtUIRenderer::setGlyphData(const char* font, const KtUIGlyphTables* tables) {
  if (tables == nullptr) {
    // The font frees its tables right after this: no entry may keep them, queued or listed.
    KtMutexLock lock(m_commandLock);
    for (FontCommand& c : m_commands)
      if (c.kind == FontCommand::kGlyphs && std::strcmp(c.name, font) == 0) c.glyphs = nullptr;
    if (KtUIRenderFontEntry* entry = entryOf(font)) entry->glyphs = nullptr;
    return;
  }
  FontCommand c{FontCommand::kGlyphs, {}, tables, 0, {}, 0};
  (void)KtString::copyBounded(c.name, font, sizeof(c.name));
  queue(c);
}

void KtUIRenderer::setParameterLayout(const char* font, uint32_t blockSize, const int32_t (&offsets)[15]) {
  FontCommand c{FontCommand::kLayout, {}, nullptr, blockSize, {}, 0};
  (void)KtString::copyBounded(c.name, font, sizeof(c.name));
  std::memcpy(c.offsets, offsets, sizeof(offsets));
  queue(c);
}

void KtUIRenderer::applyFontCommands() {
  KtMutexLock lock(m_commandLock);
  if (m_commands.count() != 0) m_lastFont = nullptr;
  // A material whose mesh group is not made yet is asked again at the next publication (the
  // font's blocks may load before the renderer has made its group); kept at the front, in order.
  uint32_t kept = 0;
  const auto forget = [this, &kept](const char* name) {
    uint32_t left = 0;
    for (uint32_t k = 0; k < kept; ++k)
      if (std::strcmp(m_commands[k].name, name) != 0) m_commands[left++] = m_commands[k];
    kept = left;
  };
  for (uint32_t i = 0; i < m_commands.count(); ++i) {
    const FontCommand c = m_commands[i];
    KtUIRenderFontEntry* entry = entryOf(c.name);
    switch (c.kind) {
      case FontCommand::kCreate: {
        if (entry != nullptr) break;  // the first entry of a name stays
        auto* made = ktPoolNew<KtUIRenderFontEntry>(m_allocator);
        if (made == nullptr) {
          (void)KT_FAIL(KtErr::kNoMemory, "UI renderer: no room for font entry %s", c.name);
          break;
        }
        std::memcpy(made->name, c.name, sizeof(made->name));
        if (m_fonts.insert(made->name, made) != 0) ktPoolDelete(m_allocator, made);
        break;
      }
      case FontCommand::kDestroy:
        forget(c.name);
        if (entry == nullptr) break;
        (void)m_fonts.erase(entry->name);
        ktPoolDelete(m_allocator, entry);
        break;
      case FontCommand::kGlyphs:
        if (entry != nullptr) entry->glyphs = c.glyphs;
        break;
      case FontCommand::kLayout:
        if (entry == nullptr) break;
        entry->parameterBlockSize = c.blockSize;
        std::memcpy(entry->offsets, c.offsets, sizeof(entry->offsets));
        break;
      case FontCommand::kMaterial: {
        // The last material with a layout gives the font's, as each new material resets it.
        uint32_t size = 0;
        int32_t offsets[KtUIRenderFontEntry::kParameterCount];
        if (entry == nullptr || m_materialSource == nullptr) break;
        if (!m_materialSource->layoutOf(c.material, size, offsets)) {
          m_commands[kept++] = c;
          break;
        }
        forget(c.name);  // a later material's layout stands over one still waiting
        entry->parameterBlockSize = size;
        std::memcpy(entry->offsets, offsets, sizeof(entry->offsets));
        break;
      }
    }
  }
  m_commands.truncate(kept);
}

KtUICameraContext* KtUIRenderer::createCameraContext(KtIAllocPool* allocator, bool orthographic) {
  auto* context = ktPoolNew<KtUICameraContext>(allocator);
  if (context == nullptr) {
    (void)KT_FAIL(KtErr::kNoMemory, "UI: no room for a camera context");
    return nullptr;
  }
  context->orthographic = orthographic;
  return context;
}

void KtUIRenderer::destroyCameraContext(KtIAllocPool* allocator, KtUICameraContext* context) {
  if (context != nullptr) ktPoolDelete(allocator, context);
}
