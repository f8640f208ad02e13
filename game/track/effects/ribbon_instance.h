// One ribbon on the render side: records its emitter's position once a frame in a ring of
// control points while started, and draws a static strip (or tube) whose vertices index that
// ring in the vertex shader. Built once per template change; per frame only the ring and a few
// parameters change.
#pragma once

#include "base/containers/kt_vector.h"
#include "base/core/kt_error.h"
#include "base/math/kt_matrix4.h"
#include "track/effects/ribbon_point_history.h"

#include <cstdint>

class RibbonTemplate;

struct RibbonVertex {
  float angle;       // strip 1.0; tube: around the circumference
  float pointCoord;  // which ring point, with the blend to the next
  float side;
  float u, v;
  float r, g, b;
  float alpha;
};
static_assert(sizeof(RibbonVertex) == 36, "the vertex stride");

// What one draw of an instance needs: its vertex range, the ring as one or two ranges (oldest
// first) and the material's three parameters.
struct RibbonDrawCall {
  const RibbonVertex* vertices;
  uint32_t firstVertex;
  uint32_t vertexCount;  // drawn as a triangle strip
  RibbonPointHistory::Range points[2];
  float uvScroll[4];     // "m_uvScroll": u, v offset, newest point index, alpha factor
  float orientation[4];  // "m_ribbonOrientation"
  const void* material;
};

class RibbonInstance {
public:
  explicit RibbonInstance(KtIAllocPool* allocator) : m_history(allocator), m_vertices(allocator), m_allocator(allocator) {}
  // N from the template, the camera-axis mode and the geometry; 22 for a template that would
  // build nothing, 12 without room (no instance then).
  [[nodiscard]] KtErrorCode initialise(const RibbonTemplate* ribbonTemplate, const void* material);
  void start();
  // The trail then shrinks by one point a frame.
  void stop();
  void setTransform(const KtMatrix4& world);
  void update(float dt);
  // Null while fewer than two points are recorded.
  bool getDrawCall(RibbonDrawCall& out) const;

  // Vertex pairs for every (i, j) of the N x D strip.
  [[nodiscard]] static KtErrorCode buildStrip(const RibbonTemplate& t, uint32_t n, uint32_t d, KtVector<RibbonVertex>& out);
  // Near- and far-ring pairs for every (k, c) of the tube; sized for N x C pairs.
  [[nodiscard]] static KtErrorCode buildTube(const RibbonTemplate& t, uint32_t n, uint32_t c, KtVector<RibbonVertex>& out);

  bool isActive() const { return m_active; }
  const RibbonPointHistory& history() const { return m_history; }
  const KtVector<RibbonVertex>& vertices() const { return m_vertices; }
  uint32_t getMaxVertexCount() const { return m_maxVertexCount; }
  uint32_t getFirstVertex() const { return m_firstVertex; }
  uint32_t getVertexCount() const { return m_vertexCount; }
  int32_t getCameraAxisMode() const { return m_cameraAxisMode; }
  const KtVector4& getOrientation() const { return m_orientation; }
  const float* getUvScroll() const { return m_uvScroll; }
  const KtVector4& getBoundsMin() const { return m_boundsMin; }
  const KtVector4& getBoundsMax() const { return m_boundsMax; }
  const RibbonTemplate* getTemplate() const { return m_template; }
  float getAge() const { return m_age; }

private:
  [[nodiscard]] KtErrorCode build();
  void orient(const KtVector4& direction);
  void computeBounds();

  bool m_active = false;
  bool m_firstFrame = false;
  KtVector4 m_boundsMin{3.4e38f, 3.4e38f, 3.4e38f, 0.0f};
  KtVector4 m_boundsMax{-3.4e38f, -3.4e38f, -3.4e38f, 0.0f};
  uint32_t m_firstVertex = 0;
  uint32_t m_vertexCount = 0;
  RibbonPointHistory m_history;
  KtMatrix4 m_transform;
  KtVector4 m_position{0, 0, 0, 0};
  KtVector4 m_previous{0, 0, 0, 0};
  KtVector4 m_lastOrientation{0, 1, 0, 0};
  KtVector4 m_orientation{0, 1, 0, 0};
  float m_uvScroll[4] = {0, 0, 0, 1.0f};
  const RibbonTemplate* m_template = nullptr;
  KtVector<RibbonVertex> m_vertices;  // the static vertex buffer's contents
  KtIAllocPool* m_allocator;
  uint32_t m_maxVertexCount = 0;
  const void* m_material = nullptr;
  float m_age = 0.0f;
  uint32_t m_sequence = 0;
  int32_t m_cameraAxisMode = 0;
};
