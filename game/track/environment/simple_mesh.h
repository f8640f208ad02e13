// Small position-only meshes (three floats a vertex, 16-bit indices) for the sky, the sun and
// ribbons, and the rain's drop layout: the data built in memory and the device buffers made
// from it.
#pragma once

#include "base/containers/kt_vector.h"
#include "base/core/kt_error.h"

#include <cstdint>

class KtGfx;
class KtGfxIndexBuffer;
class KtGfxVertexBuffer;
struct KtRnRenderCommandWriter;

struct SimpleMeshData {
  explicit SimpleMeshData(KtIAllocPool* pool) : vertices(pool), indices(pool) {}
  KtVector<float> vertices;  // x, y, z per vertex
  KtVector<uint16_t> indices;
  static constexpr uint32_t kStride = 12;

  // 2(n + 1) vertices (0, 0, i) and (1, 0, i); two triangles a segment.
  [[nodiscard]] KtErrorCode buildStrip(uint32_t segments);
  // (0,0,0), (1,0,0), (1,0,1), (0,0,1): triangles (0,1,2) and (0,2,3).
  [[nodiscard]] KtErrorCode buildQuad();
  // (across + 1)(down + 1) vertices (k / across, j / down, 0); two triangles a cell. 34 when
  // the vertices do not fit 16-bit indices.
  [[nodiscard]] KtErrorCode buildGrid(uint32_t across, uint32_t down);

private:
  [[nodiscard]] KtErrorCode vertex(float x, float y, float z);
  [[nodiscard]] KtErrorCode triangle(uint32_t a, uint32_t b, uint32_t c);
  [[nodiscard]] KtErrorCode reset(uint32_t vertexCount, uint32_t indexCount);
};

// A rain mesh's drops: per drop four vertices of six floats (x, height, z, phase, corner u, v)
// and six indices. Every mesh draws from the same seed, so all share one layout.
struct RainDropLayout {
  static constexpr uint32_t kSeed = 888572331u;
  static constexpr uint32_t kFloatsPerVertex = 6;
  [[nodiscard]] static KtErrorCode build(uint32_t drops, float extent, float height, KtVector<float>& vertices,
                                         KtVector<uint16_t>& indices);
};

// A vertex and index buffer pair on the device (16-bit indices, triangle lists).
class SimpleMesh {
public:
  explicit SimpleMesh(KtGfx& device) : m_device(device) {}
  virtual ~SimpleMesh();
  SimpleMesh(const SimpleMesh&) = delete;
  SimpleMesh& operator=(const SimpleMesh&) = delete;

  // Copies the data into new device buffers; 14 when the device refuses one (nothing is kept).
  [[nodiscard]] KtErrorCode create(const void* vertices, uint32_t vertexBytes, uint32_t stride, const uint16_t* indices,
                                   uint32_t indexCount);
  [[nodiscard]] KtErrorCode create(const SimpleMeshData& data);
  // The draw of the whole triangles within the first count indices as commands into w (its
  // buffers bound, triangle lists); false when they do not fit, nothing written for fewer than
  // three indices or no buffers.
  bool record(KtRnRenderCommandWriter& w, uint32_t count) const;
  uint32_t indexCount() const { return m_indexCount; }
  uint32_t stride() const { return m_stride; }

private:
  void destroy();

  KtGfx& m_device;
  KtGfxVertexBuffer* m_vertices = nullptr;
  KtGfxIndexBuffer* m_indices = nullptr;
  uint32_t m_indexCount = 0;
  uint32_t m_stride = SimpleMeshData::kStride;
};
