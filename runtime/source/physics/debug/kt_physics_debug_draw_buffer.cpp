// Tessellation of physics shapes into the debug rings.
#include "physics/debug/kt_physics_debug_draw_buffer.h"

#include "base/core/memory/kt_ialloc_pool.h"

#include <cmath>

namespace {

// Turns cylinders and cones into coloured triangles or lines stored in two fixed-size arrays. The
// tables of unit circles and shades are filled once in init, so a draw call only scales a copy of
// its transform, walks a table and hands each piece to the append methods. Triangles and lines
// each have their own write position and count, which move together. A size of zero marks an
// absent table or array: release sets the sizes to zero, and the draw and append methods return
// early when they find one.
constexpr float kDegreesToRadians = 0.017453292f;

// Scales w as well, which is harmless for the axis columns of a rigid transform, where w is 0.
KtVector4 scaled(const KtVector4& v, float s) { return KtVector4{v.x * s, v.y * s, v.z * s, v.w * s}; }

// Keeps the w of p whatever d holds, so a point stays a point when it is pushed along an axis
// column.
KtVector4 moved(const KtVector4& p, const KtVector4& d, float s) {
  return KtVector4{p.x + d.x * s, p.y + d.y * s, p.z + d.z * s, p.w};
}

KtVector4 transformed(const KtMatrix4& m, const KtVector4& v) {
  KtVector4 out;
  KtMatrix4::transformVector4(out, m, v);
  return out;
}

}  // namespace

KtPhysicsDebugDrawBuffer::~KtPhysicsDebugDrawBuffer() { release(); }

// Triangle wave over one turn, from 0.3 at f = 0 up to 1.0 at f = 0.5 and back down. Both 0.25 and
// 0.75 give 0.65, so the brightness meets itself where the circle closes. It expects f in 0 to 1.
float KtPhysicsDebugDrawBuffer::shade(float f) { return 0.3f + 0.7f * (f < 0.5f ? 2.0f * f : 2.0f - 2.0f * f); }

// Scales the three low bytes and leaves the top byte as it is. The cast truncates: 0xff804020 at
// 0.5 becomes 0xff402010. Shades from the tables are at most 1, so a channel can't outgrow its
// byte.
uint32_t KtPhysicsDebugDrawBuffer::shadeColour(uint32_t colour, float s) {
  uint32_t out = colour & 0xff000000u;
  for (uint32_t shift = 0; shift < 24; shift += 8) {
    const uint32_t channel = static_cast<uint32_t>(static_cast<float>((colour >> shift) & 0xffu) * s);
    out |= (channel & 0xffu) << shift;
  }
  return out;
}

// A zero count returns null without asking the allocator, so null alone doesn't mean failure; init
// compares it with the requested count.
void* KtPhysicsDebugDrawBuffer::take(uint32_t count, uint32_t size) {
  if (count == 0) {
    return nullptr;
  }
  return m_allocator->allocateAligned(count * size, 16);
}

KtErrorCode KtPhysicsDebugDrawBuffer::init(const KtPhysicsDebugDrawDesc& desc) {
  // Must come before m_allocator is replaced, because the old blocks have to go back to the
  // allocator that supplied them. It also lets init be called again on a buffer already in use.
  release();
  KT_FAIL_IF(desc.allocator == nullptr, KtErr::kInvalid, "debug draw buffer: no allocator");
  m_allocator = desc.allocator;
  m_triangleCapacity = desc.triangleCapacity;
  m_lineCapacity = desc.lineCapacity;
  m_cylinderPoints = desc.cylinderPoints;
  m_conePoints = desc.conePoints;
  m_meridians = desc.hemisphereMeridians;
  m_rows = desc.hemisphereRows;
  // One entry per meridian and row; 8 meridians of 5 rows make 40. The meridian scratch has the
  // same size, while the row scratch holds two rows of one entry per meridian.
  const uint32_t grid = m_meridians * m_rows;
  m_triangles = static_cast<KtPhysicsDebugTriangle*>(take(m_triangleCapacity, sizeof(KtPhysicsDebugTriangle)));
  m_lines = static_cast<KtPhysicsDebugLine*>(take(m_lineCapacity, sizeof(KtPhysicsDebugLine)));
  m_cylinderCircle = static_cast<KtVector4*>(take(m_cylinderPoints, sizeof(KtVector4)));
  m_cylinderShades = static_cast<float*>(take(m_cylinderPoints, sizeof(float)));
  m_coneCircle = static_cast<KtVector4*>(take(m_conePoints, sizeof(KtVector4)));
  m_coneShades = static_cast<float*>(take(m_conePoints, sizeof(float)));
  m_hemisphere = static_cast<KtVector4*>(take(grid, sizeof(KtVector4)));
  m_hemisphereShades = static_cast<float*>(take(grid, sizeof(float)));
  m_rowScratch = static_cast<KtVector4*>(take(2 * m_meridians, sizeof(KtVector4)));
  m_rowShadeScratch = static_cast<float*>(take(2 * m_meridians, sizeof(float)));
  m_meridianScratch = static_cast<KtVector4*>(take(grid, sizeof(KtVector4)));
  m_meridianShadeScratch = static_cast<float*>(take(grid, sizeof(float)));
  // A null table counts as missing only if its size is not zero, so a desc may leave out a shape
  // by asking for no points.
  const bool missing = (m_triangleCapacity != 0 && m_triangles == nullptr) ||
                       (m_lineCapacity != 0 && m_lines == nullptr) ||
                       (m_cylinderPoints != 0 && (m_cylinderCircle == nullptr || m_cylinderShades == nullptr)) ||
                       (m_conePoints != 0 && (m_coneCircle == nullptr || m_coneShades == nullptr)) ||
                       (grid != 0 && (m_hemisphere == nullptr || m_hemisphereShades == nullptr ||
                                      m_meridianScratch == nullptr || m_meridianShadeScratch == nullptr)) ||
                       (m_meridians != 0 && (m_rowScratch == nullptr || m_rowShadeScratch == nullptr));
  if (missing) {
    // Gives back whichever blocks did succeed, so a failed init leaves no partly built tables
    // behind.
    release();
    return KT_FAIL(KtErr::kNoMemory, "debug draw buffer: tables do not fit");
  }
  const KtErrorCode store = m_store.init(desc.allocator, desc.drawStoreSize);
  if (store != KtErr::kOk) {
    release();
    return store;
  }
  fillTables();
  reset();
  return KtErr::kOk;
}

void KtPhysicsDebugDrawBuffer::fillTables() {
  static const KtVector4 kCube[8] = {{-1, 1, -1, 1},  {1, 1, -1, 1},  {1, 1, 1, 1},  {-1, 1, 1, 1},
                                     {-1, -1, -1, 1}, {1, -1, -1, 1}, {1, -1, 1, 1}, {-1, -1, 1, 1}};
  for (int i = 0; i < 8; ++i) {
    m_cube[i] = kCube[i];
  }
  for (uint32_t i = 0; i < m_cylinderPoints; ++i) {
    const float a = 6.2831853f * static_cast<float>(i) / static_cast<float>(m_cylinderPoints);
    // The ring lies at y = 1, the top rim. drawCylinder derives the bottom rim from it, so one
    // ring is enough.
    m_cylinderCircle[i] = KtVector4{std::cos(a), 1.0f, std::sin(a), 1.0f};
    m_cylinderShades[i] = shade(static_cast<float>(i) / static_cast<float>(m_cylinderPoints));
  }
  for (uint32_t i = 0; i < m_conePoints; ++i) {
    const float a = 360.0f * static_cast<float>(i) / static_cast<float>(m_conePoints) * kDegreesToRadians;
    // The ring lies at y = -1, the base of the cone; the apex is added by drawCone at y = 1.
    m_coneCircle[i] = KtVector4{std::sin(a), -1.0f, std::cos(a), 1.0f};
    m_coneShades[i] = shade(static_cast<float>(i) / static_cast<float>(m_conePoints));
  }
  for (uint32_t i = 0; i < m_meridians; ++i) {
    const float p = 360.0f * static_cast<float>(i) / static_cast<float>(m_meridians) * kDegreesToRadians;
    const float s = shade(static_cast<float>(i) / static_cast<float>(m_meridians));
    for (uint32_t j = 0; j < m_rows; ++j) {
      // Row 0 is the pole and the last row is the equator: 5 rows give 0, 22.5, 45, 67.5 and 90
      // degrees. A single row would divide by zero, so it is placed at the pole.
      const float t = m_rows > 1 ? 90.0f * static_cast<float>(j) / static_cast<float>(m_rows - 1) * kDegreesToRadians
                                 : 0.0f;
      // The rows of one meridian lie next to each other, so the stride between meridians is
      // m_rows. The last meridian stops short of 360 degrees, and a reader has to wrap to index 0
      // to close the dome.
      m_hemisphere[i * m_rows + j] =
          KtVector4{std::sin(t) * std::cos(p), std::cos(t), std::sin(t) * std::sin(p), 1.0f};
      m_hemisphereShades[i * m_rows + j] = s;
    }
  }
}

// Can be called repeatedly: the pointers are null after the first pass, so a second one frees
// nothing. m_allocator itself is kept, and init overwrites it.
void KtPhysicsDebugDrawBuffer::release() {
  m_store.release();
  if (m_allocator != nullptr) {
    void* blocks[] = {m_triangles,      m_lines,           m_cylinderCircle,  m_cylinderShades,
                      m_coneCircle,     m_coneShades,      m_hemisphere,      m_hemisphereShades,
                      m_rowScratch,     m_rowShadeScratch, m_meridianScratch, m_meridianShadeScratch};
    for (void* block : blocks) {
      if (block != nullptr) {
        // Blocks this buffer took from its allocator are always accepted back.
        (void)m_allocator->deallocate(block);
      }
    }
  }
  m_triangles = nullptr;
  m_lines = nullptr;
  m_cylinderCircle = nullptr;
  m_cylinderShades = nullptr;
  m_coneCircle = nullptr;
  m_coneShades = nullptr;
  m_hemisphere = nullptr;
  m_hemisphereShades = nullptr;
  m_rowScratch = nullptr;
  m_rowShadeScratch = nullptr;
  m_meridianScratch = nullptr;
  m_meridianShadeScratch = nullptr;
  m_triangleCapacity = m_lineCapacity = 0;
  m_cylinderPoints = m_conePoints = m_meridians = m_rows = 0;
  reset();
}

void KtPhysicsDebugDrawBuffer::reset() {
  m_triangleCount = 0;
  m_triangleWrite = 0;
  m_lineCount = 0;
  m_lineWrite = 0;
}

// Writes only to the side that holds something. Since count and write position advance and return
// to zero together, a zero count means the position is zero too.
void KtPhysicsDebugDrawBuffer::clear() {
  if (m_triangleCount != 0) {
    m_triangleCount = 0;
    m_triangleWrite = 0;
  }
  if (m_lineCount != 0) {
    m_lineCount = 0;
    m_lineWrite = 0;
  }
}

void KtPhysicsDebugDrawBuffer::appendTriangle(const KtVector4& a, const KtVector4& b, const KtVector4& c, uint32_t ca,
                                              uint32_t cb, uint32_t cc) {
  // With no capacity m_triangles is null, so this check has to precede the store.
  if (m_triangleCapacity == 0) {
    return;
  }
  KtPhysicsDebugTriangle& t = m_triangles[m_triangleWrite];
  t.corners[0] = a;
  t.corners[1] = b;
  t.corners[2] = c;
  t.colours[0] = ca;
  t.colours[1] = cb;
  t.colours[2] = cc;
  ++m_triangleWrite;
  ++m_triangleCount;
  // Brings the position back to zero as soon as it reaches the capacity, which keeps the next
  // store inside the array.
  if (m_triangleCount >= m_triangleCapacity) {
    m_triangleWrite = 0;
    m_triangleCount = 0;
  }
}

void KtPhysicsDebugDrawBuffer::appendLine(const KtVector4& a, const KtVector4& b, uint32_t ca, uint32_t cb) {
  if (m_lineCapacity == 0) {
    return;
  }
  KtPhysicsDebugLine& l = m_lines[m_lineWrite];
  l.ends[0] = a;
  l.ends[1] = b;
  l.colours[0] = ca;
  l.colours[1] = cb;
  ++m_lineWrite;
  ++m_lineCount;
  if (m_lineCount >= m_lineCapacity) {
    m_lineWrite = 0;
    m_lineCount = 0;
  }
}

void KtPhysicsDebugDrawBuffer::drawCylinder(const KtMatrix4& transform, float halfHeight, float radius, uint32_t colour,
                                            int32_t mode) {
  const uint32_t n = m_cylinderPoints;
  // Also protects the read of entry 0 and the modulo by n below.
  if (n == 0) {
    return;
  }
  KtMatrix4 m = transform;
  // Scaling the axes of the copy fits the unit cylinder to the requested size, so the shared table
  // stays untouched.
  m.col[0] = scaled(m.col[0], radius);
  m.col[1] = scaled(m.col[1], halfHeight);
  m.col[2] = scaled(m.col[2], radius);
  const KtVector4 topCentre = transformed(m, KtVector4{0.0f, 1.0f, 0.0f, 1.0f});
  // Two half-heights down the scaled axis lead from the top to the bottom: with halfHeight 3 the
  // centres are at 3 and 3 - 6 = -3. This saves a second transform per point.
  const KtVector4 bottomCentre = moved(topCentre, m.col[1], -2.0f);
  KtVector4 prevTop = transformed(m, m_cylinderCircle[0]);
  KtVector4 prevBottom = moved(prevTop, m.col[1], -2.0f);
  uint32_t prevColour = colour;
  for (uint32_t i = 1; i <= n; ++i) {
    // The last step wraps to point 0 and closes the ring; with 8 points, i = 8 gives k = 0.
    const uint32_t k = i % n;
    const KtVector4 top = transformed(m, m_cylinderCircle[k]);
    const KtVector4 bottom = moved(top, m.col[1], -2.0f);
    const uint32_t shaded = shadeColour(colour, m_cylinderShades[k]);
    // Each segment costs three lines or four triangles, so 8 points append 24 lines or 32
    // triangles. The caps are flat, and only the side is shaded from corner to corner.
    if (mode == kModeLines) {
      appendLine(prevTop, top, colour, colour);
      appendLine(prevBottom, bottom, colour, colour);
      appendLine(prevTop, prevBottom, colour, colour);
    } else {
      appendTriangle(topCentre, top, prevTop, colour, colour, colour);
      appendTriangle(prevBottom, bottom, bottomCentre, colour, colour, colour);
      appendTriangle(prevTop, top, prevBottom, prevColour, shaded, prevColour);
      appendTriangle(top, bottom, prevBottom, shaded, shaded, prevColour);
    }
    prevTop = top;
    prevBottom = bottom;
    prevColour = shaded;
  }
}

void KtPhysicsDebugDrawBuffer::drawCone(const KtMatrix4& transform, float top, float bottom, float radius,
                                        uint32_t colour, int32_t mode) {
  const uint32_t n = m_conePoints;
  if (n == 0) {
    return;
  }
  // Half the height, used both to find the centre and to scale the axis. With top 3 and bottom -1
  // it is 2, the centre is at 1, the apex at 3 and the base at -1. If top is below bottom it turns
  // negative and the cone points the other way.
  const float c = (top - bottom) * 0.5f;
  KtMatrix4 m = transform;
  // Has to run before col[1] is scaled, since the offset is measured along the original axis.
  m.col[3] = moved(m.col[3], m.col[1], bottom + c);
  m.col[0] = scaled(m.col[0], radius);
  m.col[1] = scaled(m.col[1], c);
  m.col[2] = scaled(m.col[2], radius);
  const KtVector4 apex = transformed(m, KtVector4{0.0f, 1.0f, 0.0f, 1.0f});
  const KtVector4 baseCentre = transformed(m, KtVector4{0.0f, -1.0f, 0.0f, 1.0f});
  KtVector4 prev = transformed(m, m_coneCircle[0]);
  uint32_t prevColour = colour;
  for (uint32_t i = 1; i <= n; ++i) {
    const uint32_t k = i % n;
    const KtVector4 cur = transformed(m, m_coneCircle[k]);
    const uint32_t shaded = shadeColour(colour, m_coneShades[k]);
    if (mode == kModeLines) {
      appendLine(prev, cur, colour, colour);
      appendLine(prev, apex, colour, colour);
    } else {
      appendTriangle(prev, cur, apex, prevColour, shaded, prevColour);
      appendTriangle(prev, cur, baseCentre, colour, colour, colour);
    }
    prev = cur;
    prevColour = shaded;
  }
}
