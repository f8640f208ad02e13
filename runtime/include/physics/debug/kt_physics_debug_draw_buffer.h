// Coloured lines and triangles that shapes of the physics world are tessellated into for the
// debug renderer: two rings that overwrite their oldest entries, and precomputed unit shapes.
#pragma once

#include "base/core/kt_error.h"
#include "base/math/kt_matrix4.h"
#include "base/math/kt_vector4.h"
#include "render/kt_transient_draw_store.h"

#include <cstdint>

class KtIAllocPool;

struct KtPhysicsDebugDrawDesc {
  uint32_t triangleCapacity = 0;
  uint32_t lineCapacity = 0;
  uint32_t cylinderPoints = 0;
  uint32_t hemisphereMeridians = 0;
  uint32_t hemisphereRows = 0;
  uint32_t conePoints = 0;
  KtIAllocPool* allocator = nullptr;  // serves every table
  uint32_t drawStoreSize = 0;         // bytes of the transient draw store
};

struct KtPhysicsDebugTriangle {
  KtVector4 corners[3];
  uint32_t colours[3];
};

struct KtPhysicsDebugLine {
  KtVector4 ends[2];
  uint32_t colours[2];
};

class KtPhysicsDebugDrawBuffer {
public:
  static constexpr int32_t kModeLines = 1;

  KtPhysicsDebugDrawBuffer() = default;
  ~KtPhysicsDebugDrawBuffer();
  KtPhysicsDebugDrawBuffer(const KtPhysicsDebugDrawBuffer&) = delete;
  KtPhysicsDebugDrawBuffer& operator=(const KtPhysicsDebugDrawBuffer&) = delete;

  // Allocates every table and ring and fills the unit shapes; 12 with nothing kept when an
  // allocation fails.
  [[nodiscard]] KtErrorCode init(const KtPhysicsDebugDrawDesc& desc);
  // Both rings empty, written again from their start.
  void reset();
  // The same, for each ring only when it holds something.
  void clear();

  // Along the transform's y axis, half height h; mode 1 lines, otherwise shaded triangles.
  void drawCylinder(const KtMatrix4& transform, float halfHeight, float radius, uint32_t colour, int32_t mode);
  // Apex at y1, base at y0 along the transform's y axis.
  void drawCone(const KtMatrix4& transform, float top, float bottom, float radius, uint32_t colour, int32_t mode);

  // Shade of f = i / n: 0.3 at the seam rising to 1.0 opposite it.
  static float shade(float f);
  // Red, green and blue scaled by s and truncated; alpha kept.
  static uint32_t shadeColour(uint32_t colour, float s);

  uint32_t getTriangleCount() const { return m_triangleCount; }
  uint32_t getLineCount() const { return m_lineCount; }
  uint32_t getTriangleWritePosition() const { return m_triangleWrite; }
  uint32_t getLineWritePosition() const { return m_lineWrite; }
  const KtPhysicsDebugTriangle* getTriangles() const { return m_triangles; }
  const KtPhysicsDebugLine* getLines() const { return m_lines; }
  const KtVector4* getCubeCorners() const { return m_cube; }

  void appendTriangle(const KtVector4& a, const KtVector4& b, const KtVector4& c, uint32_t ca, uint32_t cb,
                      uint32_t cc);
  void appendLine(const KtVector4& a, const KtVector4& b, uint32_t ca, uint32_t cb);

private:
  void* take(uint32_t count, uint32_t size);
  void release();
  void fillTables();

  KtIAllocPool* m_allocator = nullptr;
  KtPhysicsDebugTriangle* m_triangles = nullptr;
  KtPhysicsDebugLine* m_lines = nullptr;
  uint32_t m_triangleCapacity = 0;
  uint32_t m_lineCapacity = 0;
  uint32_t m_triangleWrite = 0;
  uint32_t m_triangleCount = 0;
  uint32_t m_lineWrite = 0;
  uint32_t m_lineCount = 0;
  KtVector4 m_cube[8];
  uint32_t m_cylinderPoints = 0;
  KtVector4* m_cylinderCircle = nullptr;
  float* m_cylinderShades = nullptr;
  uint32_t m_conePoints = 0;
  KtVector4* m_coneCircle = nullptr;
  float* m_coneShades = nullptr;
  uint32_t m_meridians = 0;
  uint32_t m_rows = 0;
  KtVector4* m_hemisphere = nullptr;
  float* m_hemisphereShades = nullptr;
  KtVector4* m_rowScratch = nullptr;      // two rows of M points
  float* m_rowShadeScratch = nullptr;     // and their shades
  KtVector4* m_meridianScratch = nullptr;  // M meridians of R points
  float* m_meridianShadeScratch = nullptr;
  KtTransientDrawStore m_store;
};
