/*
 * Builds strip, quad, grid and rain-drop geometry in memory and turns vertex and index data into
 * device buffers that can be drawn. Each SimpleMeshData builder calls reset first, which checks
 * the vertex count and sizes the vectors, then appends vertices and the triangles that refer to
 * them. SimpleMesh::create uploads such data or raw arrays, and record then writes a draw for as
 * many whole triangles as asked for. Errors are returned at the first failing step, so a builder
 * that fails can leave its vectors partly filled.
 */
#include "track/environment/simple_mesh.h"

#include "base/time/kt_random.h"
#include "gfx/kt_gfx.h"
#include "gfx/kt_gfx_types.h"
#include "render/kt_rn_render_commands.h"

KtErrorCode SimpleMeshData::reset(uint32_t vertexCount, uint32_t indexCount) {
  // 0x10000 vertices is the largest count allowed, since the highest index is then 65535.
  KT_FAIL_IF(vertexCount > 0x10000u, KtErr::kOutOfRange, "simple mesh: %u vertices do not fit 16-bit indices", vertexCount);
  // Clearing first lets the same object be built again with another shape.
  vertices.clear();
  indices.clear();
  if (KtErrorCode code = vertices.setCapacity(vertexCount * 3, vertexCount * 3)) return code;
  return indices.setCapacity(indexCount, indexCount);
}

KtErrorCode SimpleMeshData::vertex(float x, float y, float z) {
  if (KtErrorCode code = vertices.append(x)) return code;
  if (KtErrorCode code = vertices.append(y)) return code;
  return vertices.append(z);
}

// The casts drop high bits without notice; it is the limit in reset that keeps the builders'
// indices within 16 bits.
KtErrorCode SimpleMeshData::triangle(uint32_t a, uint32_t b, uint32_t c) {
  if (KtErrorCode code = indices.append(uint16_t(a))) return code;
  if (KtErrorCode code = indices.append(uint16_t(b))) return code;
  return indices.append(uint16_t(c));
}

KtErrorCode SimpleMeshData::buildStrip(uint32_t n) {
  if (KtErrorCode code = reset(2 * (n + 1), 6 * n)) return code;
  for (uint32_t i = 0; i <= n; ++i) {
    if (KtErrorCode code = vertex(0.0f, 0.0f, float(i))) return code;
    if (KtErrorCode code = vertex(1.0f, 0.0f, float(i))) return code;
  }
  // Vertices 2i and 2i + 1 are the two sides of row i. Segment 0 gives (0, 1, 3) and (0, 3, 2), so
  // both triangles share the diagonal from 0 to 3. With n of 0 there are no triangles, and
  // SimpleMesh::create rejects the data.
  for (uint32_t i = 0; i < n; ++i) {
    if (KtErrorCode code = triangle(2 * i, 2 * i + 1, 2 * i + 3)) return code;
    if (KtErrorCode code = triangle(2 * i, 2 * i + 3, 2 * i + 2)) return code;
  }
  return 0;
}

KtErrorCode SimpleMeshData::buildQuad() {
  if (KtErrorCode code = reset(4, 6)) return code;
  static const float kCorners[4][3] = {{0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {0, 0, 1}};
  for (const auto& c : kCorners)
    if (KtErrorCode code = vertex(c[0], c[1], c[2])) return code;
  if (KtErrorCode code = triangle(0, 1, 2)) return code;
  return triangle(0, 2, 3);
}

KtErrorCode SimpleMeshData::buildGrid(uint32_t n, uint32_t m) {
  // Both counts are divisors below, so zero has to be refused before any vertex is made.
  KT_FAIL_IF(n == 0 || m == 0, KtErr::kOutOfRange, "simple mesh: empty grid %u x %u", n, m);
  if (KtErrorCode code = reset((n + 1) * (m + 1), 6 * n * m)) return code;
  for (uint32_t j = 0; j <= m; ++j)
    for (uint32_t k = 0; k <= n; ++k)
      if (KtErrorCode code = vertex(float(k) / float(n), float(j) / float(m), 0.0f)) return code;
  for (uint32_t j = 0; j < m; ++j) {
    for (uint32_t k = 0; k < n; ++k) {
      // A row holds n + 1 vertices, so the vertex below c is c + n + 1. For a grid of 2 by 1, the
      // cell at k = 1 has c = 1 and gives (1, 2, 5) and (1, 5, 4).
      const uint32_t c = j * (n + 1) + k;
      if (KtErrorCode code = triangle(c, c + 1, c + n + 2)) return code;
      if (KtErrorCode code = triangle(c, c + n + 2, c + n + 1)) return code;
    }
  }
  return 0;
}

KtErrorCode RainDropLayout::build(uint32_t drops, float extent, float height, KtVector<float>& vertices,
                                  KtVector<uint16_t>& indices) {
  // Each drop takes four vertices, and 0x4000 * 4 is exactly the 65536 that 16-bit indices can
  // reach.
  KT_FAIL_IF(drops > 0x4000u, KtErr::kOutOfRange, "rain mesh: %u drops do not fit 16-bit indices", drops);
  vertices.clear();
  indices.clear();
  if (KtErrorCode code = vertices.setCapacity(drops * 4 * kFloatsPerVertex, drops * 4 * kFloatsPerVertex)) return code;
  if (KtErrorCode code = indices.setCapacity(drops * 6, drops * 6)) return code;
  KtRandom random(kSeed);
  static const float kCorners[4][2] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
  for (uint32_t d = 0; d < drops; ++d) {
    // The order of these three draws is part of the layout; swapping them or adding another
    // changes every mesh built from the seed.
    const float x = random.rangeFloat(0.0f, extent);
    const float z = random.rangeFloat(0.0f, extent);
    const float phase = random.rangeFloat(0.0f, 1.0f);
    // All four vertices repeat the drop's position and phase and differ only in the corner pair.
    for (const auto& c : kCorners) {
      const float v[kFloatsPerVertex] = {x, height, z, phase, c[0], c[1]};
      for (float f : v)
        if (KtErrorCode code = vertices.append(f)) return code;
    }
    // Drop 1 starts at vertex 4 and gets the indices 4, 5, 6, 4, 6, 7.
    const uint32_t e = d * 4;
    const uint16_t quad[6] = {uint16_t(e), uint16_t(e + 1), uint16_t(e + 2), uint16_t(e), uint16_t(e + 2), uint16_t(e + 3)};
    for (uint16_t i : quad)
      if (KtErrorCode code = indices.append(i)) return code;
  }
  return 0;
}

SimpleMesh::~SimpleMesh() { destroy(); }

void SimpleMesh::destroy() {
  // both accept null
  (void)m_device.destroyIndexBuffer(m_indices);
  (void)m_device.destroyVertexBuffer(m_vertices);
  // Nulling the pointers lets destroy run again, as it does when create fails and the destructor
  // follows.
  m_indices = nullptr;
  m_vertices = nullptr;
  m_indexCount = 0;
}

KtErrorCode SimpleMesh::create(const void* vertices, uint32_t vertexBytes, uint32_t stride, const uint16_t* indices,
                               uint32_t indexCount) {
  // The old buffers go before the arguments are checked, so any failure leaves an empty mesh and
  // not the previous one.
  destroy();
  KT_FAIL_IF(vertexBytes == 0 || indexCount == 0, KtErr::kInvalid, "simple mesh: no vertices or indices");
  KtGfxVertexBufferDesc vertexDesc;
  vertexDesc.byteSize = vertexBytes;
  KtGfxInitialData vertexData;
  vertexData.data = vertices;
  KtGfxIndexBufferDesc indexDesc;
  indexDesc.byteSize = indexCount * uint32_t(sizeof(uint16_t));
  indexDesc.indexFormat = kGfxIndex16;
  KtGfxInitialData indexData;
  indexData.data = indices;
  m_vertices = m_device.createVertexBuffer(&vertexDesc, &vertexData);
  m_indices = m_device.createIndexBuffer(&indexDesc, &indexData);
  // If just one buffer was made, destroy releases it. The count and stride are set only once both
  // exist.
  if (m_vertices == nullptr || m_indices == nullptr) {
    destroy();
    return KT_FAIL(KtErr::kMissingObject, "simple mesh: the device refused a buffer of %u bytes", vertexBytes);
  }
  m_indexCount = indexCount;
  m_stride = stride;
  return 0;
}

KtErrorCode SimpleMesh::create(const SimpleMeshData& data) {
  // The vector counts floats, not vertices: a quad's 12 floats make 48 bytes, four strides of 12.
  return create(data.vertices.begin(), data.vertices.count() * uint32_t(sizeof(float)), SimpleMeshData::kStride,
                data.indices.begin(), data.indices.count());
}

bool SimpleMesh::record(KtRnRenderCommandWriter& w, uint32_t count) const {
  if (m_vertices == nullptr || count < 3) return true;
  // The count is capped at the mesh's own and rounded down to whole triangles: 7 of 36 indices
  // draw 2 triangles, 100 of 36 draw 12.
  return w.putIndexedDraw(m_vertices, m_stride, m_indices, (count < m_indexCount ? count : m_indexCount) / 3);
}

